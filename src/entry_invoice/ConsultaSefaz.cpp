// ConsultaSefaz.cpp - the access key's check at the tax authority: the
// settings, the synchronisation (POST /ManagerAPIWeb/nfe/envia), the query
// (ISDM.ConsultaNotasDestinadas) and the label's timer.
#include "entry_invoice/ConsultaSefaz.h"

#include "core/RotinasBanco.h"
#include "core/utils/Texto.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/ManagerEDoc.h"
#include "entry_invoice/WS_MDE.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;

namespace {

// Written by the check and compared by SefazImpedeGravacao; sharing one constant keeps the two
// spellings equal.
constexpr const char* kNaoLocalizada = "NÃO LOCALIZADA";
constexpr int kPausaMs = 300;

// The comparison fails as soon as SomenteNumeros drops a character. ConsultaChaveSefaz puts the
// key between quotes in a filter text, so this test must come before that.
bool chaveValida(const std::string& chave) {
  return chave.size() == 44 && core::SomenteNumeros(chave) == chave;
}

}  // namespace

// Owns the query and the HTTP client that the public pointers Q_ParametrosEDoc and IdHTTP1 refer
// to, so those are valid only while d lives. The invoice row is merely referenced and must outlive
// the component.
struct TConsultaSefaz::Impl {
  explicit Impl(platform::db::TDataSet& n) : nota(n) {}
  platform::db::TDataSet& nota;
  platform::db::TQuery parametros;
  platform::http::TIdHTTP http;
  std::string delimitador = "|";
};

// The match is exact after trimming. "N" and the empty text of a check not yet made both answer
// false.
bool SefazImpedeGravacao(const std::string& erro) {
  const std::string e = platform::Trim(erro);
  return e == "CANCELADA" || e == "DENEGADA" || e == kNaoLocalizada;
}

TConsultaSefaz::TConsultaSefaz(TComponent* owner, TWinControl* parent, platform::db::TDataSet& nota)
    : TComponent(owner), d(std::make_unique<Impl>(nota)) {
  SetName("ConsultaSefaz");
  Q_ParametrosEDoc = &d->parametros;
  IdHTTP1 = &d->http;
  Q_ParametrosEDoc->Name = "Q_ParametrosEDoc";
  Q_ParametrosEDoc->DatabaseName = "Data_Base";
  // Only stored here; ConfiguraGerenciadorDocumentos opens it. The outer joins return the
  // company's row even when it has no parameters, so the CNPJ is still there for the message about
  // missing settings.
  Q_ParametrosEDoc->SQL.SetText(
      "SELECT /*PRG#1753*/ P.XML_USUARIO, LOWER(TRIM(P.XML_HOST)) XML_HOST, P.XML_PORTA, P.XML_GRUPO,\n"
      "       P.XML_SENHA, P.EDOC_SERIE_SCAN, P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR,\n"
      "       P.IDENTIFICACAO_AMBIENTE_NFE, TALVO.SO_NUMERO(E.CGC) CNPJ, ES.FUSO_HORARIO\n"
      "  FROM TALVO_FIS.EMPRESA E, TALVO_NFE.PARAMETROS P, TALVO_MAT.ESTADO ES\n"
      " WHERE E.CODIGO_EMPRESA = TALVO.PKG_TALVO.GET_EMPRESA\n"
      "   AND P.CODIGO_EMPRESA(+) = E.CODIGO_EMPRESA\n"
      "   AND ES.UF(+) = E.UF");
  PnConsultaChaveAcesso = CriaControle<TPanel>(owner, parent, "PnConsultaChaveAcesso", 0, 0, 420, 26);
  // A null acao leaves the button without a click handler, as for the two result icons, and an
  // empty hint turns hint display off.
  auto botao = [&](const char* nome, const char* hint, int x, void (TConsultaSefaz::*acao)(TObject*)) {
    auto* b = CriaControle<TSpeedButton>(owner, PnConsultaChaveAcesso, nome, x, 1, 24, 24);
    b->SetHint(hint);
    b->SetShowHint(*hint != 0);
    if (acao) b->OnClick = [this, acao](TObject* s) { (this->*acao)(s); };
    return b;
  };
  SBConsultaSEFAZ = botao("SBConsultaSEFAZ", "Consultar situação da Nota na SEFAZ.", 0,
                          &TConsultaSefaz::SBConsultaSEFAZClick);
  SBSinconizaSEFAZ = botao("SBSinconizaSEFAZ", "Sincronizar com SEFAZ.", 26, &TConsultaSefaz::SBSinconizaSEFAZClick);
  // Both icons occupy the same spot, so code that shows one must hide the other.
  SBResultadoSefazOk = botao("SBResultadoSefazOk", "", 52, nullptr);
  SBResultadoSefazErro = botao("SBResultadoSefazErro", "", 52, nullptr);
  SBResultadoSefazOk->SetVisible(false);
  SBResultadoSefazErro->SetVisible(false);
  LblResultadoSefaz = CriaControle<TLabel>(owner, PnConsultaChaveAcesso, "LblResultadoSefaz", 80, 5, 340, 16);
  TimerSefaz = new TTimer(owner);
  TimerSefaz->SetName("TimerSefaz");
  // Starts disabled; the checks enable it when they end, so a result stays readable for up to 6
  // seconds.
  TimerSefaz->SetInterval(6000);
  TimerSefaz->SetEnabled(false);
  TimerSefaz->OnTimer = [this](TObject* s) { TimerSefazTimer(s); };
  IdHTTP1->Request.Accept = "text/html, */*";
  IdHTTP1->Request.ContentType = "*/*";
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
TConsultaSefaz::~TConsultaSefaz() = default;

// Changes colour and text but not visibility: a caller whose label may be hidden has to show it as
// well.
void TConsultaSefaz::resultado(const std::string& texto, std::int32_t cor) {
  LblResultadoSefaz->Font().Color = cor;
  LblResultadoSefaz->SetCaption(texto);
}

// Blanks the label before the next result. Messages are processed here, so the caller must have
// stopped TimerSefaz beforehand, as SincronizaDocumentosSefaz does.
void TConsultaSefaz::pausa() {
  LblResultadoSefaz->SetCaption("");
  Application->AdvanceTime(kPausaMs);
  Application->ProcessMessages();
}

// ---- buttons ---------------------------------------------------------------------------

void TConsultaSefaz::SBConsultaSEFAZClick(TObject*) {
  // The previous outcome is cleared first because ConsultaChaveSefaz returns at once on an empty
  // key and would otherwise leave an old icon showing.
  SBResultadoSefazOk->SetVisible(false);
  SBResultadoSefazErro->SetVisible(false);
  LblResultadoSefaz->SetCaption("");
  LblResultadoSefaz->SetVisible(false);
  ConsultaChaveSefaz();
}

void TConsultaSefaz::SBSinconizaSEFAZClick(TObject*) {
  SBResultadoSefazOk->SetVisible(false);
  SBResultadoSefazErro->SetVisible(false);
  LblResultadoSefaz->SetCaption("");
  LblResultadoSefaz->SetVisible(false);
  SincronizaDocumentosSefaz();
}

// ---- settings ---------------------------------------------------------------------------

void TConsultaSefaz::ConfiguraGerenciadorDocumentos() {
  // Closing first makes each check read the settings again, so a change takes effect without
  // reopening the editor.
  Q_ParametrosEDoc->Close();
  Q_ParametrosEDoc->Open();
  TConfiguracaoEDoc c;
  // With no row every setting reads as Null and is reported as missing by the check below.
  auto valor = [&](const char* campo) {
    return Q_ParametrosEDoc->IsEmpty() ? Variant::Null() : Q_ParametrosEDoc->FieldByName(campo).Value();
  };
  c.Host = valor("XML_HOST");
  c.Porta = valor("XML_PORTA");
  c.Grupo = valor("XML_GRUPO");
  c.Usuario = valor("XML_USUARIO");
  c.Senha = valor("XML_SENHA");
  c.Delimitador = valor("EDOC_DELIMITADOR");
  c.Cnpj = valor("CNPJ").IsClear() ? std::string() : valor("CNPJ").AsString();
  const std::vector<std::string> ausentes = ParametrosAusentes(c);
  // The label shows only the first missing setting, while the exception raised further down
  // carries the CNPJ.
  if (!ausentes.empty()) resultado(ausentes.front(), clRed);
  else resultado("", clBtnFace);
  d->delimitador = DelimitadorEDoc(c);
  if (!ausentes.empty()) throw platform::Exception(MensagemNaoConfigurado(c.Cnpj));
  // Must run before PreparaCredenciais, which puts these values in the cookie.
  const std::string invalido = core::CampoCookieInvalido(c, {"CNPJ", "XML_GRUPO", "XML_USUARIO", "XML_SENHA"});
  if (!invalido.empty()) throw platform::Exception(core::MensagemCookieInvalido(invalido));
  ServerURL = EnderecoBase(c.Host.AsString(), c.Porta.AsString());
  platform::http::AplicaAjustes(*IdHTTP1);
  PreparaCredenciais(*IdHTTP1, c, TFormaCredencial::Cookie);
}

// ---- synchronisation ---------------------------------------------------------------------

void TConsultaSefaz::SincronizaDocumentosSefaz() {
  SBResultadoSefazOk->SetVisible(false);
  SBResultadoSefazErro->SetVisible(false);
  TimerSefaz->SetEnabled(false);
  LblResultadoSefaz->SetVisible(true);
  ConfiguraGerenciadorDocumentos();
  // Set up after the settings are read: if they raise on a run started by the button, the timer
  // stays off and the red text remains. From here on, leaving the method restarts the timer.
  platform::UndoGuard relogio([this] { TimerSefaz->SetEnabled(true); });
  // Assumed until a query proves otherwise, so a failed or refused synchronisation leaves the
  // invoice blocked.
  ErroChaveAcessoSefaz = kNaoLocalizada;
  resultado("Enviando solicitação a Sefaz...(esse processo demora um pouco)", clBlack);
  // Lets the label be painted before the long request holds the thread.
  Application->ProcessMessages();
  const TEnvioEDoc r = TManagerEDoc(*IdHTTP1, ServerURL, d->delimitador).Envia();
  // Must be set before the queries below. With 0, a query that finds nothing would call this
  // method again, and the two would keep calling each other.
  SincronizaTecnoSpeed = 1;
  pausa();
  switch (r.Status) {
    // The key may be among the documents just received, so this case and the next one query again.
    // Their text stays on the label only if that query writes or hides nothing.
    case TEnvioStatus::MaisDocumentos:
      resultado("Existem mais documentos, por favor repita a operação.", clRed);
      ConsultaChaveSefaz();
      return;
    case TEnvioStatus::NadaMais:
      resultado("Sincronismo OK. Não existem mais documentos para sincronizar.", clBlue);
      ConsultaChaveSefaz();
      return;
    // No new query here: ErroChaveAcessoSefaz keeps the "not found" set above.
    case TEnvioStatus::ConsumoIndevido:
      resultado("Consumo indevido, tente mais tarde.", clRed);
      return;
    case TEnvioStatus::Excecao:
    case TEnvioStatus::Outra:
      resultado(r.Texto, clRed);
      SBResultadoSefazErro->SetVisible(true);
      SBResultadoSefazOk->SetVisible(false);
      return;
  }
}

// ---- the query ------------------------------------------------------------------------------

void TConsultaSefaz::ConsultaChaveSefaz() {
  TimerSefaz->SetEnabled(false);
  TCursorGuard ampulheta;
  // Created before the first return, so an empty key, an invalid key or an exception also restarts
  // the timer.
  platform::UndoGuard relogio([this] { TimerSefaz->SetEnabled(true); });
  const std::string chave = platform::Trim(d->nota.FieldByName("CHAVE_ACESSO_NFE").AsString());
  // Nothing to ask; ErroChaveAcessoSefaz keeps its earlier value.
  if (chave.empty()) return;
  if (!chaveValida(chave)) {
    LblResultadoSefaz->SetVisible(true);
    resultado("Chave de acesso inválida!", clRed);
    ErroChaveAcessoSefaz = kNaoLocalizada;
    return;
  }
  // Also reopens Q_ParametrosEDoc, whose XML_GRUPO and CNPJ are read for the query below.
  ConfiguraGerenciadorDocumentos();
  const std::shared_ptr<ISDM> sdm = CriaProxyISDM(false);
  const platform::TDateTime entrada = d->nota.FieldByName("DATA_ENTRADA").AsDateTime();
  const bool comEmissao = !d->nota.FieldByName("DATA_ENTRADA").IsNull() && !d->nota.FieldByName("DATA_EMISSAO").IsNull();
  // The period starts at the emission date, or 15 days before entry when that is unknown. For an
  // entry on 20/03, an emission on 02/03 asks for 02/03 to 20/03; without it, 05/03 to 20/03.
  const platform::TDateTime inicio = comEmissao ? d->nota.FieldByName("DATA_EMISSAO").AsDateTime() : entrada - 15;
  const NFeStructArray notas =
      sdm->ConsultaNotasDestinadas(Q_ParametrosEDoc->FieldByName("XML_GRUPO").AsString(),
                                   Q_ParametrosEDoc->FieldByName("CNPJ").AsString(),
                                   platform::FormatDateTime("dd/mm/yyyy", inicio),
                                   platform::FormatDateTime("dd/mm/yyyy", entrada), 50, " chave like '" + chave + "'");
  for (const NFeStruct& n : notas) {
    // Rows are compared again with both keys trimmed, so padding in the reply does no harm and
    // another key's row is ignored.
    if (platform::Trim(n.chave) != chave) continue;
    LblResultadoSefaz->SetVisible(true);
    // Any text other than "AUTORIZADA" counts as a problem and is kept as received. "DENEGADA"
    // shows "Nota DENEGADA na SEFAZ!" and makes SefazImpedeGravacao answer true.
    if (n.situacao != "AUTORIZADA") {
      resultado(n.situacao == "CANCELADA" ? std::string("Nota Cancelada na SEFAZ!") : "Nota " + n.situacao + " na SEFAZ!",
                clRed);
      ErroChaveAcessoSefaz = n.situacao;
      MessageDlg("Não é permitido gravar essa Nota pois ela se encontra " + n.situacao +
                     " na SEFAZ! Por favor, verifique!",
                 TMsgDlgType::mtError, mbOK);
    } else {
      // Success is shown by the icon alone; hiding the label also removes a message left by the
      // synchronisation.
      LblResultadoSefaz->SetVisible(false);
      SBResultadoSefazErro->SetVisible(false);
      SBResultadoSefazOk->SetVisible(true);
      ErroChaveAcessoSefaz = "N";
    }
  }
  if (!notas.empty()) return;
  // First miss, flag 0: synchronise, which sets 1 and may query again. Second miss, flag 1: skip
  // this branch and report below.
  if (SincronizaTecnoSpeed == 0) {
    SincronizaDocumentosSefaz();
    return;
  }
  LblResultadoSefaz->SetVisible(true);
  resultado("Nota não localizada na SEFAZ! Tente a opção Sincronizar!", clRed);
  MessageDlg("Nota não localizada na SEFAZ! Pode ser que existam Documentos que não foram sincronizados!\r\n"
             "Por favor, informe a Data de Entrada e Emissão da nota, verifique clicando no botão\r\n"
             "\"Sincronizar com SEFAZ\" e repita a operação! ",
             TMsgDlgType::mtError, mbOK);
  ErroChaveAcessoSefaz = kNaoLocalizada;
  // Back to 0, so the next check that finds nothing may synchronise once more.
  SincronizaTecnoSpeed = 0;
}

void TConsultaSefaz::TimerSefazTimer(TObject*) {
  // The timer is not stopped here, so later ticks find the label hidden and end at once. The
  // result icons are left alone and stay until the next check.
  if (!LblResultadoSefaz->Visible()) return;
  LblResultadoSefaz->SetCaption("");
  LblResultadoSefaz->SetVisible(false);
  LblResultadoSefaz->Font().Color = clWindowText;
}

}  // namespace entry_invoice
