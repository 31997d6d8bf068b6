// U_Inutilizacao_CTe.cpp - the CT-e voiding dialog: the company and its
// default emitter, the emitter typed or searched, the range's checks, the
// request through a client of the company's manager settings with the
// emitter's CNPJ, the reply's check and the history row written with its
// protocol, company and emitter.
#include "edoc/dialogs/U_Inutilizacao_CTe.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/Texto.h"
#include "edoc/U_eDoc.h"
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <optional>
#include <utility>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

// Points to the CT-e dialog only while it is on screen: TF_eDoc::inutilizarFacade creates it,
// shows it modally and frees it again. Whatever must outlive the dialog is therefore kept in the
// file-level values below, not in the form.
TF_Inutilizacao_CTe* F_Inutilizacao_CTe = nullptr;

namespace {

// Filled by validaRetornoInutilizacao and not reset when a dialog opens, so they hold the last
// accepted voiding until the next one. The NF-e dialog has its own pair under the same names; the
// anonymous namespaces keep the two apart.
std::string g_protocolo, g_retorno;
// The ID_ENTIDADE found by setarEmitenteDefault for the chosen company. It may differ from
// m_idEmitente, which follows the code in the edit.
double g_emitenteDefault = 0;

// The two-digit code leads the description, so sorting on column 2 gives code order: company 3
// appears as "(03) ..." ahead of "(12) ...".
constexpr const char* kSqlEmpresas =
    "SELECT E.CODIGO_EMPRESA, '(' || TO_CHAR(E.CODIGO_EMPRESA, 'FM09') || ') ' || E.RAZAO_SOCIAL DESCRICAO\n"
    "  FROM TALVO_FIS.EMPRESA E\n"
    " WHERE E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM TALVO.EMPRESAS_PERMITIDAS P)\n"
    " ORDER BY 2";

// A null :ID_ENTIDADE_EMIT equals no row in SQL, so the history is empty while no emitter is
// chosen. The id breaks ties between rows created in the same second.
constexpr const char* kSqlHistorico =
    "SELECT I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO, I.DATA_CRIACAO,\n"
    "       I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO\n"
    "  FROM TALVO_FIS.CTE_INUTILIZACAO I\n"
    " WHERE I.NUMERO_PROTOCOLO IS NOT NULL AND I.ID_ENTIDADE_EMIT = :ID_ENTIDADE_EMIT\n"
    " ORDER BY I.DATA_CRIACAO DESC, I.ID_CTE_INUTILIZACAO DESC";

// the company's own carrier entity: its CNPJ, a carrier that issues CT-e
constexpr const char* kSqlEmitenteDefault =
    "SELECT EN.ID_ENTIDADE, EN.CODIGO_ENTIDADE\n"
    "  FROM TALVO_FIS.EMPRESA E, TALVO_VEN.ENTIDADE EN, TALVO_VEN.TRANSPORTADORA T\n"
    " WHERE E.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND TALVO.SO_NUMERO(EN.CPF_CNPJ) = TALVO.SO_NUMERO(E.CGC)\n"
    "   AND T.ID_ENTIDADE = EN.ID_ENTIDADE AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1\n"
    " ORDER BY EN.ID_ENTIDADE";

// EXISTS instead of a join keeps one row per entity even when it has several carrier rows. A code
// whose entity does not issue CT-e gives no row and counts as unknown.
constexpr const char* kSqlEmitente =
    "SELECT EN.ID_ENTIDADE, EN.NOME FROM TALVO_VEN.ENTIDADE EN\n"
    " WHERE EN.CODIGO_ENTIDADE = :CODIGO\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_VEN.TRANSPORTADORA T\n"
    "                WHERE T.ID_ENTIDADE = EN.ID_ENTIDADE AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1)\n"
    " ORDER BY EN.ID_ENTIDADE";

// The carrier condition is the same as in kSqlEmitente, so an emitter picked in the search is also
// accepted when edtEmitenteExit looks up its code. Change both together.
constexpr const char* kSqlPesquisaEmitente =
    "SELECT EN.CODIGO_ENTIDADE \"Emitente\", EN.NOME \"Razão Social\", EN.ID_ENTIDADE\n"
    "  FROM TALVO_VEN.ENTIDADE EN\n"
    " WHERE EXISTS (SELECT 1 FROM TALVO_VEN.TRANSPORTADORA T\n"
    "                WHERE T.ID_ENTIDADE = EN.ID_ENTIDADE AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1)\n"
    " ORDER BY EN.NOME";

// The company's manager settings, the emitter's CNPJ and the server's year in two digits.
constexpr const char* kSqlParametros =
    "SELECT P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA, P.EDOC_DELIMITADOR,\n"
    "       TALVO.SO_NUMERO(EN.CPF_CNPJ) CNPJ, TO_CHAR(SYSDATE, 'YY') ANO\n"
    "  FROM TALVO_NFE.PARAMETROS P, TALVO_VEN.ENTIDADE EN\n"
    " WHERE P.CODIGO_EMPRESA = :EMPRESA AND EN.ID_ENTIDADE = :EMITENTE";

// GravaFaixaInutilizada binds :ID, :SERIE, :INICIAL, :FINAL and :MOTIVO itself; :EMPRESA,
// :PROTOCOLO and :EMITENTE come from the list passed by validaRetornoInutilizacao. The names must
// match on both sides. Date and user are taken from the database session, not from the
// workstation.
constexpr const char* kSqlGrava =
    "INSERT INTO TALVO_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, NUMERO_FINAL, DATA_CRIACAO,\n"
    "       USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, ID_ENTIDADE_EMIT)\n"
    "VALUES (:ID, :SERIE, :INICIAL, :FINAL, SYSDATE, USER, :MOTIVO, :EMPRESA, :PROTOCOLO, :EMITENTE)";

}  // namespace

void TF_Inutilizacao_CTe::setarProtocolo(const std::string& numero_protocolo) { g_protocolo = numero_protocolo; }
void TF_Inutilizacao_CTe::setarRetorno(const std::string& retorno_edoc) { g_retorno = retorno_edoc; }
const std::string& TF_Inutilizacao_CTe::Protocolo() { return g_protocolo; }
const std::string& TF_Inutilizacao_CTe::Retorno() { return g_retorno; }
double TF_Inutilizacao_CTe::EmitenteDefault() { return g_emitenteDefault; }

// Builds the controls and sets the SQL texts without opening a query: the companies open in
// FormShow, the history in atualizaGrid. The emitter starts as null, so a range cannot be sent
// before one has been resolved.
TF_Inutilizacao_CTe::TF_Inutilizacao_CTe(TF_eDoc& manager)
    : TF_DetailGrid5(&manager),
      Q_Empresas(core::NovaQuery()),
      DS_Empresas(std::make_unique<platform::db::TDataSource>()),
      Q_Historico(core::NovaQuery()),
      DS_Historico(std::make_unique<platform::db::TDataSource>()),
      m_idEmitente(Variant::Null()) {
  SetName("F_Inutilizacao_CTe");
  SetCaption("Inutilização CTe");
  SetBounds(0, 0, 760, 460);
  // There is no "new" action because history rows come only from an accepted voiding; the base
  // form's save button is reused to start one.
  B_Novo->SetVisible(false);
  B_Grava->SetCaption("&Inutilizar");
  B_Grava->SetHint("Inutiliza faixa de numeração");

  const auto rotulo = [&](const char* nome, const char* caption, int x, int y, int w) {
    auto* l = core::CriaControle<TLabel>(this, this, nome, x, y, w, 16);
    l->SetCaption(caption);
    return l;
  };
  // The label's name is "lbl" plus the full field name, so the caption over edtEmitente is
  // "lbledtEmitente" and does not clash with "lblEmitente", which shows the emitter's name.
  const auto campo = [&](const char* nome, const char* caption, int x, int y, int w) {
    rotulo((std::string("lbl") + nome).c_str(), caption, x, y - 18, w);
    auto* e = core::CriaControle<TEdit>(this, this, nome, x, y, w, 21);
    e->SetHint(caption);
    return e;
  };
  Q_Empresas->Name = "Q_Empresas";
  Q_Empresas->SQL.SetText(kSqlEmpresas);
  DS_Empresas->SetDataSet(Q_Empresas.get());
  rotulo("lblEmpresa", "Empresa", 8, 42, 300);
  DBLookupComboBox1 = core::CriaControle<TDBLookupComboBox>(this, this, "DBLookupComboBox1", 8, 60, 360, 21);
  DBLookupComboBox1->SetHint("Empresa");
  DBLookupComboBox1->ListSource = DS_Empresas.get();
  DBLookupComboBox1->KeyField = "CODIGO_EMPRESA";
  DBLookupComboBox1->ListField = "DESCRICAO";
  DBLookupComboBox1->OnClick = [this](TObject* s) { DBLookupComboBox1CloseUp(s); };
  edtEmitente = campo("edtEmitente", "Emitente", 376, 60, 80);
  edtEmitente->OnExit = [this](TObject* s) { edtEmitenteExit(s); };
  edtEmitente->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) sbEmitente->Click();
  };
  sbEmitente = core::CriaControle<TSpeedButton>(this, this, "sbEmitente", 458, 60, 21, 21);
  sbEmitente->SetHint("Pesquisa Emitente");
  sbEmitente->OnClick = [this](TObject* s) { sbEmitenteClick(s); };
  lblEmitente = rotulo("lblEmitente", "", 484, 62, 270);
  edtSerie = campo("edtSerie", "Série", 8, 110, 60);
  edtFaixaInicial = campo("edtFaixaInicial", "Faixa Inicial", 76, 110, 100);
  edtFaixaFinal = campo("edtFaixaFinal", "Faixa Final", 184, 110, 100);
  DBEdit4 = campo("DBEdit4", "Motivo", 292, 110, 450);
  // This is the upper limit of the motive; the lower one, 15 characters, is checked by
  // ConfereFaixaInutilizacao.
  DBEdit4->MaxLength = 60;
  FirstTabField = DBLookupComboBox1;

  Q_Historico->Name = "Q_Historico";
  Q_Historico->SQL.SetText(kSqlHistorico);
  DS_Historico->SetDataSet(Q_Historico.get());
  // False leaves out the operation column, which this kSqlHistorico does not select.
  cxGridHistoricoView = MontaHistoricoInutilizacao(*this, DS_Historico.get(), false, cxGridHistorico);
  // The shared builder places the grid at 96, but this dialog has a second row of fields ending at
  // 110 + 21 = 131, so the grid is moved down to 140.
  cxGridHistorico->SetBounds(0, 140, 750, 300);
}

TF_Inutilizacao_CTe::~TF_Inutilizacao_CTe() = default;

Variant TF_Inutilizacao_CTe::empresa() const { return DBLookupComboBox1->KeyValue(); }

// The company list is opened before the key is set, so that the current company can be found in
// it.
void TF_Inutilizacao_CTe::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  Q_Empresas->Open();
  DBLookupComboBox1->SetKeyValue(core::BuscaEmpresaAtual());
}

// The history is reopened first because setarEmitenteDefault returns early for a company without a
// carrier entity; when it finds one, edtEmitenteExit reopens the history again for the resolved
// emitter.
void TF_Inutilizacao_CTe::DBLookupComboBox1CloseUp(TObject*) {
  atualizaGrid();
  setarEmitenteDefault();
}

// Looks up the company's carrier entity, taking the lowest ID_ENTIDADE when several match. Without
// one, the default is 0 and the emitter in use stays as it was.
void TF_Inutilizacao_CTe::setarEmitenteDefault() {
  g_emitenteDefault = 0;
  auto q = core::NovaQuery();
  q->SQL.SetText(kSqlEmitenteDefault);
  q->ParamByName("EMPRESA").SetValue(empresa());
  q->Open();
  if (q->IsEmpty()) return;
  m_idEmitente = q->FieldByName("ID_ENTIDADE").Value();
  g_emitenteDefault = q->FieldByName("ID_ENTIDADE").AsFloat();
  // A code already in the edit is kept. With 57 typed and a default of code 12, the edit stays at
  // 57 and edtEmitenteExit replaces the id set above with that of 57, while g_emitenteDefault
  // still holds the company's entity.
  if (platform::StrToIntDef(platform::Trim(edtEmitente->Text()), 0) == 0)
    edtEmitente->SetText(q->FieldByName("CODIGO_ENTIDADE").AsString());
  edtEmitenteExit(edtEmitente);
}

// Turns the typed code into m_idEmitente, the value that the history, the request and the insert
// use. Blank or non-numeric text counts as code 0. When no carrier matches, the id becomes null,
// which empties the history and makes ConfereFaixaInutilizacao refuse the range.
void TF_Inutilizacao_CTe::edtEmitenteExit(TObject*) {
  const int codigo = platform::StrToIntDef(platform::Trim(edtEmitente->Text()), 0);
  auto q = core::NovaQuery();
  q->SQL.SetText(kSqlEmitente);
  q->ParamByName("CODIGO").SetAsInteger(codigo);
  q->Open();
  if (codigo != 0) lblEmitente->SetCaption(q->IsEmpty() ? std::string() : q->FieldByName("NOME").AsString());
  m_idEmitente = q->IsEmpty() ? Variant::Null() : q->FieldByName("ID_ENTIDADE").Value();
  atualizaGrid();
}

void TF_Inutilizacao_CTe::sbEmitenteClick(TObject*) {
  if (edtEmitente->CanFocus()) edtEmitente->SetFocus();
  // The search form is a shared global, created on first use and not freed here.
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  const Variant id = core::F_PesquisaGlobal5->Open(kSqlPesquisaEmitente, 3, 2, 3, core::pgStyle::pgWordSearch, "");
  // The search result is used as an ID_ENTIDADE, whereas the edit holds a CODIGO_ENTIDADE, hence
  // the second lookup. A clear result leaves the edit untouched.
  if (!id.IsClear()) {
    const Variant codigo =
        core::BuscaValorCampo("TALVO_VEN.ENTIDADE", "CODIGO_ENTIDADE", "ID_ENTIDADE", "", Variant(id.AsInteger()));
    edtEmitente->SetText(codigo.IsClear() ? std::string() : codigo.AsString());
  }
  // Called directly so that the id, the name and the history follow the new code without the user
  // having to leave the edit.
  edtEmitenteExit(edtEmitente);
}

// The query is closed before its parameter changes, since an open one would keep showing the
// previous emitter's rows.
void TF_Inutilizacao_CTe::atualizaGrid() {
  Q_Historico->Close();
  Q_Historico->ParamByName("ID_ENTIDADE_EMIT").SetValue(m_idEmitente);
  Q_Historico->Open();
}

void TF_Inutilizacao_CTe::gerenciaChamadaInutilizacao(double, double) {}

void TF_Inutilizacao_CTe::B_GravaClick(TObject*) {
  // Runs before the question and before inutiliza reads the fields, because m_idEmitente is only
  // brought up to date by the emitter's exit handler.
  ExecutaOnExit();
  if (MessageDlg("Deseja realmente Inutilizar essa faixa de numeração?", TMsgDlgType::mtConfirmation, mbYesNo) ==
      mrYes)
    inutiliza();
}

// Reads and checks the range, sends it, and records it only if the manager accepted it. A failed
// check sends nothing; a failed request writes nothing and leaves the fields filled for another
// try.
void TF_Inutilizacao_CTe::inutiliza() {
  const FaixaInutilizacao f = LeFaixaInutilizacao(*edtSerie, *edtFaixaInicial, *edtFaixaFinal, *DBEdit4);
  // Passed by address: the check skips the emitter when the pointer is null, as the NF-e dialog
  // needs, and refuses when it points to false.
  const bool emitente = !m_idEmitente.IsClear();
  if (!ConfereFaixaInutilizacao(f, &emitente)) return;
  const Variant codigoEmpresa = empresa();
  // The settings are read inside the callback so that a database error or missing settings end in
  // the same error box as a failed request.
  const std::optional<std::string> retorno = EnviaInutilizacao([&] {
    auto p = core::NovaQuery();
    p->SQL.SetText(kSqlParametros);
    p->ParamByName("EMPRESA").SetValue(codigoEmpresa);
    p->ParamByName("EMITENTE").SetValue(m_idEmitente);
    p->Open();
    if (p->IsEmpty())
      throw platform::Exception("Parâmetros não cadastrados para empresa " + codigoEmpresa.AsString() +
                                "! Por Favor verifique!");
    // The order of this list is also the order of the lines in "arquivo". The names differ from
    // those of the NF-e request, which sends "CNPJ", "NFIni" and "NFFin".
    std::vector<std::pair<std::string, std::string>> campos = {
        {"Ano", p->FieldByName("ANO").AsString()},
        {"cnpj", core::SomenteNumeros(p->FieldByName("CNPJ").AsString())},
        {"Serie", f.serie},
        {"CTIni", f.inicial},
        {"CTFin", f.final_},
        {"Justificativa", f.motivo},
    };
    // the six lines again as one field, encoded here and once more by the form
    std::string arquivo;
    // Joined before "arquivo" is added to the list, so the field does not contain itself. Series
    // 1, numbers 10 to 20 give "Serie=1", "CTIni=10" and "CTFin=20", each ended by CR LF.
    for (const auto& [nome, valor] : campos) arquivo += nome + "=" + valor + "\r\n";
    campos.emplace_back("arquivo", platform::http::UrlEncode(arquivo));
    return PostaInutilizacao(*p, "/ManagerAPIWeb/cte/inutiliza", campos);
  });
  if (retorno) validaRetornoInutilizacao(*retorno);
}

void TF_Inutilizacao_CTe::validaException(const std::string& retorno) { TF_Inutilizacao_eDoc::validaException(retorno); }

// Expects a reply that already passed validaException. For "135|102|Inutilizacao homologada",
// SeparaProtocolo gives "135" and "102 Inutilizacao homologada"; dropping the code leaves
// "Inutilizacao homologada" as the text.
void TF_Inutilizacao_CTe::validaRetornoInutilizacao(const std::string& retorno) {
  const auto [protocolo, resto] = SeparaProtocolo(retorno);
  // the next word (the code) and its blank dropped
  const std::size_t palavra = resto.find(' ');
  const std::string texto = palavra == std::string::npos ? std::string() : resto.substr(palavra + 1);
  // Kept before the insert, so the protocol of a range already voided at the authority can still
  // be read if the insert throws. Such an error is raised outside EnviaInutilizacao and is not
  // turned into its error box.
  setarProtocolo(protocolo);
  setarRetorno(texto);
  // the company kept, also when it has no default emitter
  GravaFaixaInutilizada(kSqlGrava, "TALVO_FIS.SQ_CTE_INUTILIZACAO",
                        LeFaixaInutilizacao(*edtSerie, *edtFaixaInicial, *edtFaixaFinal, *DBEdit4),
                        {{"EMPRESA", empresa()}, {"PROTOCOLO", Variant(protocolo)}, {"EMITENTE", m_idEmitente}});
  MessageDlg(texto, TMsgDlgType::mtInformation, mbOK);
  // Must come after the insert, which reads the range from these edits again. Company and emitter
  // stay for the next range.
  for (TEdit* e : {edtSerie, edtFaixaInicial, edtFaixaFinal, DBEdit4}) e->Clear();
  atualizaGrid();
}

}  // namespace edoc
