// U_Inutilizacao_eDoc.cpp - the voiding dialog: the range's checks, the
// request through a client of the company's manager settings, the reply's
// check and the history row written with its protocol.
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"

#include "core/ConexaoEDoc.h"
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/utils/Texto.h"
#include "edoc/ClienteManager.h"
#include "edoc/U_eDoc.h"
#include "edoc/dialogs/U_Inutilizacao_CTe.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/http/Http.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

// Points to the NF-e and NFS-e dialog only while inutilizarFacade shows it; the protocol, the
// return text and the document kind live in the file-level values below and survive the form.
TF_Inutilizacao_eDoc* F_Inutilizacao_eDoc = nullptr;

namespace {

// What the unit keeps of the last voiding, and whether it voids NFS-e.
double g_notaServico = 0;
// Written by validaRetornoInutilizacao after an accepted reply, and left unchanged by a refused or
// failed request.
std::string g_protocolo, g_retorno;

// With :NFSE = 0 the series is not restricted, so ranges of the NFS-e series are listed too; with
// 1 only the company's SERIE_NFSE is. If that parameter is null or has no row, the comparison is
// not true and the NFS-e history is empty.
constexpr const char* kSqlHistorico =
    "SELECT I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO, I.DATA_CRIACAO,\n"
    "       I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO, I.INDICADOR_OPERACAO\n"
    "  FROM TALVO_MAT.INUTILIZACAO_NFE I\n"
    " WHERE I.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND I.NUMERO_PROTOCOLO IS NOT NULL\n"
    "   AND (:NFSE = 0 OR I.SERIE = (SELECT P.SERIE_NFSE FROM TALVO_VEN.PARAMETROS P\n"
    "                                 WHERE P.CODIGO_EMPRESA = I.CODIGO_EMPRESA))\n"
    " ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC";

// The company's manager settings, its CNPJ and the server's year in two digits.
constexpr const char* kSqlParametros =
    "SELECT P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA, P.EDOC_DELIMITADOR,\n"
    "       TALVO.SO_NUMERO(E.CGC) CNPJ, TO_CHAR(SYSDATE, 'YY') ANO\n"
    "  FROM TALVO_NFE.PARAMETROS P, TALVO_FIS.EMPRESA E\n"
    " WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
    "   AND E.CODIGO_EMPRESA = :EMPRESA";

// The first five binds are filled by GravaFaixaInutilizada, while :EMPRESA, :PROTOCOLO and
// :OPERACAO come from the caller's list; renaming one here means renaming it there.
constexpr const char* kSqlGrava =
    "INSERT INTO TALVO_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, DATA_CRIACAO,\n"
    "       USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, INDICADOR_OPERACAO)\n"
    "VALUES (:ID, :SERIE, :INICIAL, :FINAL, SYSDATE, USER, :MOTIVO, :EMPRESA, :PROTOCOLO, :OPERACAO)";

// At most nine digits and nothing else, so std::stoll can neither fail nor overflow on a value
// that passed. "12a" is refused because its digits alone, "12", differ from the input; signs and
// inner blanks fail the same way.
bool numero(const std::string& s) { return !s.empty() && s.size() <= 9 && core::SomenteNumeros(s) == s; }

/// Characters of a UTF-8 text.
std::size_t caracteres(const std::string& s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "ção" is 5 bytes but 3
  // characters.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

/// The text after the n-th `sep` (after the last one when there are fewer; all when none).
std::string depoisDe(const std::string& s, char sep, int n) {
  // p is the position of the last separator found, npos until there is one. For "a,b,c" and n = 2
  // it goes to 1, then 3, and the result is "c"; "a,b" stops at 1 and gives "b".
  std::size_t p = std::string::npos;
  for (int i = 0; i < n; ++i) {
    const std::size_t q = s.find(sep, p == std::string::npos ? 0 : p + 1);
    if (q == std::string::npos) break;
    p = q;
  }
  return p == std::string::npos ? s : s.substr(p + 1);
}

}  // namespace

// Builds the history grid for both voiding dialogs, which select the same column names. The view
// is returned and the grid is handed back through the reference, so a caller fills two members
// with one call. The grid's bounds suit the NF-e dialog; the CT-e one moves it afterwards.
TcxGridDBTableView* MontaHistoricoInutilizacao(TCustomForm& f, platform::db::TDataSource* ds, bool operacao,
                                               TcxGrid*& grid) {
  grid = core::CriaControle<TcxGrid>(&f, &f, "cxGridHistorico", 0, 96, 750, 310);
  auto* v = new TcxGridDBTableView(&f);
  v->SetName("cxGridHistoricoView");
  v->DataController.DataSource = ds;
  v->OptionsView.GroupByBox = false;
  // Read-only: the rows record what the authority accepted and are added only by
  // GravaFaixaInutilizada.
  v->OptionsData.Inserting = false;
  v->OptionsData.Deleting = false;
  v->OptionsData.Editing = false;
  const std::pair<const char*, const char*> colunas[] = {
      {"SERIE", "Série"},          {"NUMERO_INICIAL", "Faixa Inicial"},   {"NUMERO_FINAL", "Faixa Final"},
      {"MOTIVO_FORMATADO", "Motivo"}, {"DATA_CRIACAO", "Data"},          {"NUMERO_PROTOCOLO", "Protocolo"},
      {"USUARIO_CRIACAO", "Usuário"}, {"INDICADOR_OPERACAO", "Operação"}};
  // The name is wrapped in a string_view because comparing two const char* would compare
  // addresses, not text.
  for (const auto& [nome, titulo] : colunas)
    if (operacao || std::string_view(nome) != "INDICADOR_OPERACAO")
      v->CreateColumn(std::string("cxGridHistoricoView") + nome, titulo, nome, false);
  grid->AddLevel(v);
  return v;
}

// Trimming here lets the check treat a field of blanks as empty and accept " 10 " as "10". It is
// called twice per voiding, before the request and again for the insert, so the edits must not
// change in between.
FaixaInutilizacao LeFaixaInutilizacao(TEdit& serie, TEdit& inicial, TEdit& final_, TEdit& motivo) {
  return {platform::Trim(serie.Text()), platform::Trim(inicial.Text()), platform::Trim(final_.Text()),
          platform::Trim(motivo.Text())};
}

// Stops at the first failure and shows one message. The order matters: emptiness is tested before
// the digits, and the digits before the numeric comparison. A null emitente means the dialog has
// no emitter to ask for.
bool ConfereFaixaInutilizacao(const FaixaInutilizacao& f, const bool* emitente) {
  const auto erro = [](const char* texto) {
    MessageDlg(texto, TMsgDlgType::mtError, mbOK);
    return false;
  };
  if (f.inicial.empty()) return erro("O Campo faixa inicial deve ser preenchido!");
  if (f.final_.empty()) return erro("O Campo faixa final deve ser preenchido!");
  if (f.serie.empty()) return erro("O Campo Série deve ser preenchido!");
  if (emitente && !*emitente) return erro("O Emitente deve ser preenchido!");
  // Must precede the comparison below, since std::stoll throws on text without a number and
  // ignores letters after one. The series is not required to be numeric.
  if (!numero(f.inicial) || !numero(f.final_)) return erro("A faixa de numeração deve ser numérica!");
  // Compared as numbers because as text "9" would come after "10". Equal ends are allowed and void
  // a single number: 10 to 10 passes, 10 to 9 does not.
  if (std::stoll(f.final_) < std::stoll(f.inicial)) {
    MessageDlg("O campo faixa inicial não pode ser maior que o campo faixa final!", TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  // Counted in characters, not bytes, so accents do not help a short motive pass; 14 are refused
  // and 15 accepted.
  if (caracteres(f.motivo) < 15) return erro("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!");
  return true;
}

// Runs the request and checks its reply under one handler, so a connection error, missing settings
// and a rejection by the authority look alike to the user. The caller gets the raw reply, or
// nullopt once the error box has been shown, and must then write nothing.
std::optional<std::string> EnviaInutilizacao(const std::function<std::string()>& envia) {
  try {
    std::string retorno = envia();
    TF_Inutilizacao_eDoc::validaException(retorno);
    return retorno;
  } catch (const platform::EAbort&) {
    // The silent abort is passed on without a message, which is why its handler stands before the
    // general one.
    throw;
  } catch (const std::exception& e) {
    MessageDlg(std::string("Problemas ao inutilizar faixa de numeração!\r") + e.what(), TMsgDlgType::mtError, mbOK);
    return std::nullopt;
  }
}

// Splits off the protocol. "135|102|X,Homologado" becomes "135 102 X,Homologado" and yields "135"
// and "102 X,Homologado". Commas are left alone because the NF-e dialog later splits the rest at
// one.
std::pair<std::string, std::string> SeparaProtocolo(const std::string& retorno) {
  std::string t = platform::Trim(retorno);
  for (char& ch : t)
    if (ch == '|' || ch == ';') ch = ' ';
  const std::size_t branco = t.find(' ');
  // With no blank, substr(0, npos) takes the whole text as the protocol and the rest is empty.
  return {t.substr(0, branco), branco == std::string::npos ? std::string() : t.substr(branco + 1)};
}

// Writes one accepted range. The range must have passed ConfereFaixaInutilizacao, because the
// numbers are converted without a further check, and outros must supply the binds of the insert
// that are not set here.
void GravaFaixaInutilizada(const char* insercao, const char* sequencia, const FaixaInutilizacao& f,
                           const std::vector<std::pair<const char*, Variant>>& outros) {
  // The pointer is dereferenced at once, so a database named "Data_Base" must be registered.
  // Commit is the last step: an error in the sequence, a bind or the insert leaves before it is
  // reached.
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  auto q = core::NovaQuery();
  q->SQL.SetText(insercao);
  q->ParamByName("ID").SetValue(Variant(core::BuscaSequencia(sequencia)));
  q->ParamByName("SERIE").SetAsString(f.serie);
  // Stored as a number, so "0010" is recorded as 10, although the request carried the text as
  // typed.
  q->ParamByName("INICIAL").SetValue(Variant(static_cast<std::int64_t>(std::stoll(f.inicial))));
  q->ParamByName("FINAL").SetValue(Variant(static_cast<std::int64_t>(std::stoll(f.final_))));
  q->ParamByName("MOTIVO").SetAsString(f.motivo);
  for (const auto& [nome, valor] : outros) q->ParamByName(nome).SetValue(valor);
  q->ExecSQL();
  tx.Commit();
}

// Needs an open query standing on a row with the EDOC_ settings and a CNPJ column. The CNPJ column
// decides who the request is made for: the company in the NF-e query, the chosen emitter in the
// CT-e one.
std::string PostaInutilizacao(TQuery& p, const std::string& caminho,
                              const std::vector<std::pair<std::string, std::string>>& campos) {
  core::TConfiguracaoEDoc c;
  c.Host = p.FieldByName("EDOC_HOST").Value();
  c.Porta = p.FieldByName("EDOC_PORTA").Value();
  c.Grupo = p.FieldByName("EDOC_GRUPO").Value();
  c.Usuario = p.FieldByName("EDOC_USUARIO").Value();
  c.Senha = p.FieldByName("EDOC_SENHA").Value();
  c.Delimitador = p.FieldByName("EDOC_DELIMITADOR").Value();
  c.Cnpj = core::SomenteNumeros(p.FieldByName("CNPJ").AsString());
  // Declared before the connection that uses it, so it is also destroyed after it. Both are local,
  // so each request starts with a new client.
  platform::http::TIdHTTP http;
  TConexaoManager conexao(http);
  conexao.Configura(c);
  return conexao.Post(caminho, campos);
}

// Zero means NF-e, another value NFS-e. It must be set before the dialog is shown, because
// FormShow already filters the history by it; it keeps its value between dialogs, so
// inutilizarFacade sets it at each opening.
void TF_Inutilizacao_eDoc::setarTipoInutilizacao(double pnota_servico_eletronica) {
  g_notaServico = pnota_servico_eletronica;
}
void TF_Inutilizacao_eDoc::setarProtocolo(const std::string& numero_protocolo) { g_protocolo = numero_protocolo; }
void TF_Inutilizacao_eDoc::setarRetorno(const std::string& retorno_edoc) { g_retorno = retorno_edoc; }
const std::string& TF_Inutilizacao_eDoc::Protocolo() { return g_protocolo; }
const std::string& TF_Inutilizacao_eDoc::Retorno() { return g_retorno; }

// Creates the controls and prepares the history query without opening it, since its parameters are
// set in abreHistorico.
TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(TF_eDoc& manager)
    : TF_DetailGrid5(&manager),
      Q_Historico(core::NovaQuery()),
      DS_Historico(std::make_unique<platform::db::TDataSource>()),
      m_manager(manager) {
  SetName("F_Inutilizacao_eDoc");
  SetCaption("Inutilização");
  SetBounds(0, 0, 760, 420);
  B_Novo->SetVisible(false);
  B_Grava->SetCaption("&Inutilizar");
  B_Grava->SetHint("Inutiliza faixa de numeração");

  const auto rotulo = [&](const char* nome, const char* caption, int x, int y, int w) {
    core::CriaControle<TLabel>(this, this, nome, x, y, w, 16)->SetCaption(caption);
  };
  const auto campo = [&](const char* nome, const char* caption, int x, int w) {
    rotulo((std::string("lbl") + nome).c_str(), caption, x, 42, w);
    auto* e = core::CriaControle<TEdit>(this, this, nome, x, 60, w, 21);
    e->SetHint(caption);
    return e;
  };
  edtSerie = campo("edtSerie", "Série", 8, 60);
  edtFaixaInicial = campo("edtFaixaInicial", "Faixa Inicial", 76, 100);
  edtFaixaFinal = campo("edtFaixaFinal", "Faixa Final", 184, 100);
  DBEdit4 = campo("DBEdit4", "Motivo", 292, 320);
  DBEdit4->MaxLength = 60;
  rotulo("lblOperacao", "Operação", 620, 42, 120);
  cmbOperacao = core::CriaControle<TComboBox>(this, this, "cmbOperacao", 620, 60, 120, 21);
  cmbOperacao->SetHint("Operação");
  cmbOperacao->Style = TComboBoxStyle::csDropDownList;
  // The position in the list is the operation code: index 0 is stored as 0 for entry and index 1
  // as 1 for exit. Reordering or inserting items would change what validaRetornoInutilizacao
  // writes.
  cmbOperacao->Items().Add("0 - Entrada");
  cmbOperacao->Items().Add("1 - Saída");
  cmbOperacao->SetItemIndex(1);
  FirstTabField = edtSerie;

  Q_Historico->Name = "Q_Historico";
  Q_Historico->SQL.SetText(kSqlHistorico);
  DS_Historico->SetDataSet(Q_Historico.get());
  cxGridHistoricoView = MontaHistoricoInutilizacao(*this, DS_Historico.get(), true, cxGridHistorico);
}

TF_Inutilizacao_eDoc::~TF_Inutilizacao_eDoc() = default;

// Called when the form is shown and after each accepted voiding. Company and document kind are
// bound anew each time, with the kind reduced to the 0 or 1 the SQL tests.
void TF_Inutilizacao_eDoc::abreHistorico() {
  Q_Historico->Close();
  Q_Historico->ParamByName("EMPRESA").SetValue(core::BuscaEmpresaAtual());
  Q_Historico->ParamByName("NFSE").SetAsInteger(g_notaServico != 0 ? 1 : 0);
  Q_Historico->Open();
}

void TF_Inutilizacao_eDoc::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  abreHistorico();
}

void TF_Inutilizacao_eDoc::B_GravaClick(TObject*) {
  ExecutaOnExit();
  if (MessageDlg("Deseja realmente Inutilizar essa faixa de numeração?", TMsgDlgType::mtConfirmation, mbYesNo) ==
      mrYes)
    inutiliza();
}

void TF_Inutilizacao_eDoc::inutiliza() {
  const FaixaInutilizacao f = LeFaixaInutilizacao(*edtSerie, *edtFaixaInicial, *edtFaixaFinal, *DBEdit4);
  // No emitter is asked for here: the current company itself is the emitter.
  if (!ConfereFaixaInutilizacao(f, nullptr)) return;
  const Variant empresa = core::BuscaEmpresaAtual();
  const std::optional<std::string> retorno = EnviaInutilizacao([&] {
    auto p = core::NovaQuery();
    p->SQL.SetText(kSqlParametros);
    p->ParamByName("EMPRESA").SetValue(empresa);
    p->Open();
    // The query joins settings and company, so it is empty when either row is missing. The
    // exception is caught by EnviaInutilizacao and shown in its error box.
    if (p->IsEmpty())
      throw platform::Exception("Parâmetros não cadastrados para empresa " + empresa.AsString() +
                                "! Por Favor verifique!");
    // NF-e and NFS-e send the same fields and differ only in the path. The operation chosen in
    // cmbOperacao is not part of the request; it goes only to the history row.
    return PostaInutilizacao(*p, g_notaServico != 0 ? "/ManagerAPIWeb/nfse/inutiliza" : "/ManagerAPIWeb/nfe/inutiliza",
                             {{"Grupo", platform::Trim(p->FieldByName("EDOC_GRUPO").AsString())},
                              {"CNPJ", core::SomenteNumeros(p->FieldByName("CNPJ").AsString())},
                              {"Ano", p->FieldByName("ANO").AsString()},
                              {"Serie", f.serie},
                              {"NFIni", f.inicial},
                              {"NFFin", f.final_},
                              {"Justificativa", f.motivo}});
  });
  if (retorno) validaRetornoInutilizacao(*retorno);
}

// Accepts a reply only on positive evidence: "|102|" must be there and neither error word may be.
// An empty reply is thus refused as well. "EXCEPTION" is matched as written, "REJEICAO" in either
// case. The CT-e dialog uses the same test.
void TF_Inutilizacao_eDoc::validaException(const std::string& retorno) {
  if (retorno.find("EXCEPTION") == std::string::npos &&
      platform::UpperCase(retorno).find("REJEICAO") == std::string::npos && retorno.find("|102|") != std::string::npos)
    return;
  // The message is what follows the second comma: "EXCEPTION,5,Falha, tente" gives "Falha, tente",
  // and a reply without commas is shown whole.
  throw platform::Exception(depoisDe(retorno, ',', 2));
}

// Expects a reply that passed validaException. From "135|102|X,Homologado" the protocol is "135"
// and the text, after the first comma of the rest, "Homologado". Without a comma the text is the
// whole rest, code included.
void TF_Inutilizacao_eDoc::validaRetornoInutilizacao(const std::string& retorno) {
  const auto [protocolo, resto] = SeparaProtocolo(retorno);
  const std::size_t virgula = resto.find(',');
  const std::string texto = virgula == std::string::npos ? resto : resto.substr(virgula + 1);
  setarProtocolo(protocolo);
  setarRetorno(texto);
  // Reads the range from the edits again, so it must run before they are cleared. The operation is
  // 0 only for the first item; index 1, or no selection at all, is stored as 1.
  GravaFaixaInutilizada(kSqlGrava, "TALVO_MAT.SQ_INUTILIZACAO_NFE",
                        LeFaixaInutilizacao(*edtSerie, *edtFaixaInicial, *edtFaixaFinal, *DBEdit4),
                        {{"EMPRESA", core::BuscaEmpresaAtual()},
                         {"PROTOCOLO", Variant(protocolo)},
                         {"OPERACAO", Variant(cmbOperacao->ItemIndex() == 0 ? 0 : 1)}});
  // The operation is left as chosen, since the dialog stays open for another range.
  for (TEdit* e : {edtSerie, edtFaixaInicial, edtFaixaFinal, DBEdit4}) e->Clear();
  MessageDlg(texto, TMsgDlgType::mtInformation, mbOK);
  abreHistorico();
}

// ---- the manager's button ------------------------------------------------------------------

void TF_eDoc::btnInutilizaClick(TObject*) {
  RichProgresso->Clear();
  inutilizarFacade();
}

// Picks the dialog from the manager's active tab, testing MDF-e and CT-e first; other tabs fall
// through to the NF-e dialog. The call returns only after the modal dialog is closed.
void TF_eDoc::inutilizarFacade() {
  if (abaMDFeAtiva()) {
    MessageDlg("Falta Desenvolver!", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  if (abaCTeAtiva()) {
    F_Inutilizacao_CTe = Create<TF_Inutilizacao_CTe>(*this);
    // Frees the dialog and nulls the global on leaving the block, also when ShowModal throws, so
    // the pointer does not outlive the form.
    struct Libera {
      ~Libera() { FreeAndNil(F_Inutilizacao_CTe); }
    } libera;
    F_Inutilizacao_CTe->ShowModal();
    return;
  }
  F_Inutilizacao_eDoc = Create<TF_Inutilizacao_eDoc>(*this);
  struct Libera {
    ~Libera() { FreeAndNil(F_Inutilizacao_eDoc); }
  } libera;
  // Set before ShowModal because showing the form opens the history, and the later request picks
  // its path from the same value.
  TF_Inutilizacao_eDoc::setarTipoInutilizacao(abaNFSeAtiva() ? 1 : 0);
  F_Inutilizacao_eDoc->ShowModal();
}

}  // namespace edoc
