// U_eDocContingenciaEPEC.cpp - the EPEC dialog: the list of the manager's
// company, the ticks, the counters and the run through the manager's resolve
// over the ticked notes only.
#include "edoc/dialogs/U_eDocContingenciaEPEC.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "edoc/U_eDoc.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <string>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

// Lets the user transmit or resolve EPEC notes chosen from a list, by way of the manager's own
// routine. Showing the form binds the company and opens Q_Nota, whose SEL column holds the ticks.
// A run copies the ticked ids into the shared CLAUSULA_IN table under two keys, one feeding the
// manager's work set and the other keeping those notes in this list. It then reopens that work
// set, hands it to the manager and copies the manager's log here. Resolving differs from
// transmitting in one step: each ticked note is first regenerated from its source document.
TF_eDocContingenciaEPEC* F_eDocContingenciaEPEC = nullptr;

namespace {

// Key of the manager's work set; emptied at the start of each run, so it holds the ticks of the
// current run only.
constexpr int kChaveSelecao = 1;
// Must match the literal 2 in kSqlNota. It is cleared when the dialog is built but not between
// runs, so notes from earlier runs stay listed after their status changes.
constexpr int kChaveMarcadas = 2;
constexpr int kChaveTitulos = 10;

// A row qualifies by being pending under emission form 4 or by having its id under key 2. A note
// that reaches status 'A' therefore remains through key 2, but its SEL comes back as 0, so the
// next run leaves it out unless it is ticked again. The three QTD_ subqueries do not depend on the
// row, so each row carries the same totals. They repeat the list's conditions, and a change to the
// WHERE clause has to be made in them too.
constexpr const char* kSqlNota =
    "SELECT DECODE(NF.SITUACAO, 'P', 1, 'D', 1, 'R', 1, 0) SEL, NVL(M.CODIGO, '55') MODELO, NF.ESPECIE, NF.SERIE,\n"
    "       NF.NUMERO_DOCUMENTO, SUBSTR(TALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(TALVO_NFE.DESCRICAO_FORMA_EMISSAO(NF.FORMA_EMISSAO), 1, 100) MODO, NF.CATEGORIA,\n"
    "       NF.ID_ENTIDADE_DEST, NF.ID_ENTIDADE_DEST CODIGO_ENTIDADE_DEST, NF.NOME_DEST, NF.DATA_EMISSAO,\n"
    "       NF.VALOR_TOTAL, NF.USUARIO_CRIACAO || ' ' || TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY') CRIACAO,\n"
    "       NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.SITUACAO, NF.CODIGO_EMPRESA, NF.TIPO_DOCUMENTO,\n"
    "       NF.FORMA_EMISSAO, NF.NOME_DEST RAZAO,\n"
    "       (SELECT COUNT(*) FROM TALVO_NFE.NOTA_FISCAL X WHERE X.CODIGO_EMPRESA = :EMPRESA AND X.SITUACAO IN ('R', 'P')\n"
    "           AND ((X.FORMA_EMISSAO = 4 AND X.SITUACAO IN ('P', 'R'))\n"
    "                OR X.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 2))) QTD_ERROS,\n"
    "       (SELECT COUNT(*) FROM TALVO_NFE.NOTA_FISCAL X WHERE X.CODIGO_EMPRESA = :EMPRESA AND X.SITUACAO = 'A'\n"
    "           AND X.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 2)) QTD_AUTORIZADOS,\n"
    "       (SELECT COUNT(*) FROM TALVO_NFE.NOTA_FISCAL X WHERE X.CODIGO_EMPRESA = :EMPRESA\n"
    "           AND ((X.FORMA_EMISSAO = 4 AND X.SITUACAO IN ('P', 'R'))\n"
    "                OR X.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 2))) QTD_TOTAL\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_FIS.MODELO_DOCUMENTO_EFD M\n"
    " WHERE NF.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND ((NF.FORMA_EMISSAO = 4 AND NF.SITUACAO IN ('P', 'R'))\n"
    "        OR NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 2))\n"
    "   AND M.ID_MODELO_DOCUMENTO_EFD(+) = NF.ID_MODELO_DOCUMENTO_EFD\n"
    " ORDER BY NF.NUMERO_DOCUMENTO, NF.ID_NOTA_FISCAL";

}  // namespace

// The manager is both the form's owner and the reference used by each run, so it must outlive the
// dialog.
TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(TF_eDoc& manager)
    : TF_DetailGrid5(&manager),
      Q_Nota(core::NovaQuery()),
      DS_Nota(std::make_unique<platform::db::TDataSource>()),
      m_manager(manager) {
  SetName("F_eDocContingenciaEPEC");
  SetCaption("Documentos em Contingência EPEC não Autorizados");
  SetBounds(0, 0, 900, 520);
  B_Novo->SetVisible(false);
  B_Novo->SetEnabled(false);
  B_Grava->SetCaption("&Transmitir");
  B_Grava->SetHint("Transmitir NFe");
  Q_Nota->Name = "Q_Nota";
  Q_Nota->SQL.SetText(kSqlNota);
  // SEL is computed by the query and has no column behind it. Cached updates let the ticks be
  // edited and posted in memory, without an UPDATE being sent.
  Q_Nota->SetCachedUpdates(true);
  Q_Nota->AfterOpen = [this](platform::db::TDataSet&) { contadores(); };
  // While a run is on, each move of the cursor counts one more document, capped at QTD_TOTAL so
  // that the label can't read 6 / 5. Outside a run, scrolling only redraws the counters.
  Q_Nota->AfterScroll = [this](platform::db::TDataSet&) {
    if (vEnviandoSefaz && Q_Nota->Active() && !Q_Nota->IsEmpty() &&
        qtdEnvio < Q_Nota->FieldByName("QTD_TOTAL").AsInteger())
      ++qtdEnvio;
    contadores();
  };
  DS_Nota->SetDataSet(Q_Nota.get());

  auto botao = [&](const char* nome, const char* caption, const char* dica, int x, int y) {
    auto* b = core::CriaControle<TBitBtn>(this, this, nome, x, y, 110, 24);
    b->SetCaption(caption);
    b->SetHint(dica);
    return b;
  };
  b_Resolver = botao("b_Resolver", "&Resolver", "Resolver NFe", 200, 4);
  b_Resolver->OnClick = [this](TObject* s) { b_ResolverClick(s); };
  b_localiza = botao("b_localiza", "&Localiza", "Localizar NFe", 320, 4);
  // Runs the query again with the company already bound. Ticks set by hand are lost, since SEL is
  // computed afresh from the status.
  b_localiza->OnClick = [this](TObject*) {
    Q_Nota->Close();
    Q_Nota->Open();
  };
  b_SelecionarTodos = botao("b_SelecionarTodos", "Selecionar Todos", "Selecionar Todos", 8, 300);
  b_SelecionarTodos->OnClick = [this](TObject*) { marcarSelecaoEPEC(1); };
  b_DesmarcarTodos = botao("b_DesmarcarTodos", "Desmarcar Todos", "Desmarcar Todos", 128, 300);
  b_DesmarcarTodos->OnClick = [this](TObject*) { marcarSelecaoEPEC(0); };
  b_InverterSelecao = botao("b_InverterSelecao", "Inverter Seleção", "Inverter Seleção", 248, 300);
  b_InverterSelecao->OnClick = [this](TObject*) { marcarSelecaoEPEC(2); };

  cxGridNFe = core::CriaControle<TcxGrid>(this, this, "cxGridNFe", 0, 40, 890, 250);
  DBTVNFe = new TcxGridDBTableView(this);
  DBTVNFe->SetName("DBTVNFe");
  DBTVNFe->DataController.DataSource = DS_Nota.get();
  DBTVNFe->OptionsView.GroupByBox = false;
  DBTVNFe->OptionsData.Inserting = false;
  DBTVNFe->OptionsData.Deleting = false;
  const struct {
    const char* campo;
    const char* titulo;
  } colunas[] = {{"SEL", "Sel"},
                 {"MODELO", "Mod."},
                 {"ESPECIE", "Esp."},
                 {"SERIE", "Serie "},
                 {"NUMERO_DOCUMENTO", "Documento"},
                 {"ID_NOTA_FISCAL", "Chave"},
                 {"MODO", "Modo "},
                 {"SITUACAO_NOTA", "Situação"},
                 {"CODIGO_ENTIDADE_DEST", "Destinatário"},
                 {"RAZAO", "Razão Social"},
                 {"DATA_EMISSAO", "Emissão"},
                 {"VALOR_TOTAL", "Valor Total"},
                 {"CATEGORIA", "Categoria "},
                 {"CRIACAO", "Usuário Criação"},
                 {"CHAVE_ACESSO", "Chave de Acesso"}};
  // The field name goes through std::string because comparing two char pointers would compare
  // addresses, not text.
  for (const auto& c : colunas)
    DBTVNFe->CreateColumn(std::string("DBTVNFe") + c.campo, c.titulo, c.campo, std::string(c.campo) == "SEL");
  cxGridNFe->AddLevel(DBTVNFe);

  auto rotulo = [&](const char* nome, const char* caption, int x, int y) {
    auto* l = core::CriaControle<TLabel>(this, this, nome, x, y, 120, 16);
    l->SetCaption(caption);
    return l;
  };
  rotulo("lblTransm", "Documentos Enviados:", 8, 332);
  lblTransmQTD = rotulo("lblTransmQTD", "", 140, 332);
  rotulo("lblAutorizados", "Autorizados:", 260, 332);
  lblAutorizadosQTD = rotulo("lblAutorizadosQTD", "", 340, 332);
  rotulo("lblErros", "Com Erro:", 420, 332);
  lblErrosQTD = rotulo("lblErrosQTD", "", 490, 332);
  RichProgresso = core::CriaControle<TRichEdit>(this, this, "RichProgresso", 8, 356, 880, 150);
  RichProgresso->SetReadOnly(true);
  RichProgresso->SetHint("Progresso");
  // Drops ids left under this key earlier, so the first opening in FormShow lists just the pending
  // notes.
  core::LimpaClausulaIn(kChaveMarcadas);
}

TF_eDocContingenciaEPEC::~TF_eDocContingenciaEPEC() = default;

// The query is closed first so that a dialog shown again fetches rows for the manager's current
// company. The parameter must be set before any Open, including those in the other methods.
void TF_eDocContingenciaEPEC::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  Q_Nota->Close();
  Q_Nota->ParamByName("EMPRESA").SetValue(m_manager.Q_Parametros->FieldByName("CODIGO_EMPRESA").Value());
  Q_Nota->Open();
}

// Totals are read from the current row, which is enough because all rows hold the same ones. A
// closed or empty list shows zeros, as reading a field would have no row to use.
void TF_eDocContingenciaEPEC::contadores() {
  const bool linhas = Q_Nota->Active() && !Q_Nota->IsEmpty();
  auto valor = [&](const char* c) { return linhas ? Q_Nota->FieldByName(c).AsString() : std::string("0"); };
  lblTransmQTD->SetCaption(std::to_string(qtdEnvio) + " / " + valor("QTD_TOTAL"));
  lblAutorizadosQTD->SetCaption(valor("QTD_AUTORIZADOS"));
  lblErrosQTD->SetCaption(valor("QTD_ERROS"));
}

// Modes: 1 ticks all rows, 0 unticks all, 2 inverts. The cursor is left on the first row.
void TF_eDocContingenciaEPEC::marcarSelecaoEPEC(int modo) {
  if (!Q_Nota->Active()) Q_Nota->Open();
  for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
    const int atual = Q_Nota->FieldByName("SEL").AsInteger();
    Q_Nota->Edit();
    // With modo 2 a row at 1 becomes 0 and any other value becomes 1; with 0 or 1 the mode itself
    // is the value stored.
    Q_Nota->FieldByName("SEL").SetAsInteger(modo == 2 ? (atual == 1 ? 0 : 1) : modo);
    Q_Nota->Post();
  }
  Q_Nota->First();
}

void TF_eDocContingenciaEPEC::B_GravaClick(TObject*) { processarEPEC(false); }

void TF_eDocContingenciaEPEC::b_ResolverClick(TObject*) { processarEPEC(true); }

void TF_eDocContingenciaEPEC::habilitarBotoesEPEC(bool habilitar) {
  B_Grava->SetEnabled(habilitar);
  b_Resolver->SetEnabled(habilitar);
}

// Shared body of both buttons; regerar is true for resolving.
void TF_eDocContingenciaEPEC::processarEPEC(bool regerar) {
  habilitarBotoesEPEC(false);
  vEnviandoSefaz = true;
  // The destructor restores the buttons and lowers the flag on every way out, exceptions included.
  // A flag left up would make ordinary scrolling count as sending.
  struct Fim {
    TF_eDocContingenciaEPEC& f;
    ~Fim() {
      f.habilitarBotoesEPEC(true);
      f.vEnviandoSefaz = false;
    }
  } fim{*this};
  if (!Q_Nota->Active()) Q_Nota->Open();
  core::LimpaClausulaIn(kChaveSelecao);
  core::LimpaClausulaIn(kChaveTitulos);
  for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
    if (Q_Nota->FieldByName("SEL").AsInteger() != 1) continue;
    const Variant id = Q_Nota->FieldByName("ID_NOTA_FISCAL").Value();
    // Regeneration comes before the manager reads the note. An exception here ends the run before
    // anything is resolved, though notes already regenerated stay committed, one block each.
    if (regerar) regerarNFe(id.AsFloat());
    core::InsereClausulaIn(kChaveSelecao, id);
    // The key is read through IN, so an id stored again by a second run does not list its note
    // twice.
    core::InsereClausulaIn(kChaveMarcadas, id);
  }
  // The loop above moved the cursor with the flag up and so raised the counter; it has to restart
  // here.
  qtdEnvio = 0;
  RichProgresso->Clear();
  RichProgresso->SelAttributes.Color = clRed;
  RichProgresso->SelAttributes.Style = fsBold;
  RichProgresso->AddLine("Aguarde o processamento em vermelho");
  // The manager resolves the ticked notes only (its work set of key 1).
  TQuery& trabalho = *m_manager.Q_NFeSelecionada;
  // Reopening is what makes the work set see the ids just stored; an open dataset would keep its
  // former rows.
  trabalho.Close();
  trabalho.Open();
  trabalho.First();
  m_manager.resolverNFeFacade(trabalho);
  // Replaces the scroll count with the real size of the work set: three notes ticked in a list of
  // five show as 3 / 5.
  qtdEnvio = trabalho.RecordCount();
  contadores();
  copiarLogGerenciador();
  // The copied log leaves the attributes of its last line in force, so colour and style are reset
  // before the closing line.
  RichProgresso->SelAttributes.Color = clBlack;
  RichProgresso->SelAttributes.Style = 0;
  RichProgresso->AddLine("Processo Concluído");
}

// Replaces the waiting message with the manager's log. Attributes are set before each line is
// added, so colours and styles carry over line by line.
void TF_eDocContingenciaEPEC::copiarLogGerenciador() {
  RichProgresso->Clear();
  const TRichEdit& origem = *m_manager.RichProgresso;
  const auto& linhas = origem.Lines().Lines();
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    RichProgresso->SelAttributes = origem.LineAttributes(static_cast<int>(i));
    RichProgresso->AddLine(linhas[i]);
  }
}

// One replication-mode block per note: the header from its source, then
// every source item (entry invoices: their items).
void TF_eDocContingenciaEPEC::regerarNFe(double id) {
  auto nota = core::NovaQuery();
  nota->SQL.SetText("SELECT SEQUENCIAL_NOTA, ORIGEM FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID");
  nota->ParamByName("ID").SetValue(Variant(id));
  nota->Open();
  // A note that no longer exists is skipped silently; the caller still stores its id.
  if (nota->IsEmpty()) return;
  const Variant sequencial = nota->FieldByName("SEQUENCIAL_NOTA").Value();
  const std::string origem = nota->FieldByName("ORIGEM").AsString();
  std::vector<Variant> itens;
  // Items are gathered for origin ES alone; for other origins the list stays empty and the block
  // holds just the header call.
  if (origem == "ES") {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT SEQUENCIAL_ITEM_ENTRADA FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQ "
                   "ORDER BY SEQUENCIAL_ITEM_ENTRADA");
    q->ParamByName("SEQ").SetValue(sequencial);
    for (q->Open(); !q->Eof(); q->Next()) itens.push_back(q->Fields(0).Value());
  }
  std::string bloco =
      "BEGIN\n"
      "  TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
      "  TALVO_NFE.PKG_NOTA_FISCAL.GERAR_NFE(:SEQUENCIAL, :ORIGEM, 1);\n";
  // One numbered parameter per item: two items give :ITEM0 and :ITEM1, bound below by the same
  // index. Both loops must keep the same numbering.
  for (std::size_t i = 0; i < itens.size(); ++i)
    bloco += "  TALVO_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE(:ITEM" + std::to_string(i) + ", :ORIGEM, 1);\n";
  // Replication mode is switched off on both paths. On failure the COMMIT is not reached, and
  // RAISE passes the error on to the caller.
  bloco +=
      "  TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
      "  COMMIT;\n"
      "EXCEPTION\n"
      "  WHEN OTHERS THEN\n"
      "    TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
      "    RAISE;\n"
      "END;";
  auto q = core::NovaQuery();
  q->SQL.SetText(bloco);
  q->ParamByName("SEQUENCIAL").SetValue(sequencial);
  q->ParamByName("ORIGEM").SetAsString(origem);
  for (std::size_t i = 0; i < itens.size(); ++i) q->ParamByName("ITEM" + std::to_string(i)).SetValue(itens[i]);
  q->ExecSQL();
}

}  // namespace edoc
