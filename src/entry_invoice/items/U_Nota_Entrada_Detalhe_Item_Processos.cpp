// U_Nota_Entrada_Detalhe_Item_Processos.cpp - the processes of an item's
// retention: the grid, the owner company's suspension lookup, and each row
// written as it is posted or deleted.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Processos.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;

namespace {

/// The owner company of :codigo_empresa: the head company of which it is a non-affiliated
/// branch, else itself.
constexpr const char* kEmpresaDona =
    "NVL((SELECT MIN(FI.CODIGO_EMPRESA) FROM TALVO_FIS.FILIAL FI\n"
    "      WHERE FI.CODIGO_EMPRESA_FILIAL = :codigo_empresa AND FI.COLIGADA = 0), :codigo_empresa)";

// DECODE has no default, so a process type other than 1 or 2 gives a null description. The lookup
// and the refill of the chosen row use this text, while the grid's own query takes the description
// from V_REINF_TIPO_PROCESSO.
constexpr const char* kTipoProcesso = "DECODE(P.CODIGO_TIPO_PROCESSO, 1, 'Administrativo', 2, 'Judicial')";

// A null counts as zero, so an empty VALOR adds nothing to the total and fails the "greater than
// zero" check in BeforePost.
double numero(const Variant& v) { return v.IsClear() ? 0 : v.AsFloat(); }

}  // namespace

// The data source takes the address of itemProcesso, so the query must stay declared before it.
// Members are destroyed in reverse order, which means the query also outlives both the source and
// the update object.
struct TF_Nota_Entrada_Detalhe_Item_Processos::Impl {
  platform::db::TQuery itemProcesso;
  platform::db::TUpdateSQL upd;
  platform::db::TDataSource ds{&itemProcesso};
};

// Builds the query, its write statements and the controls, but reads no rows. The item, type and
// company are only stored here; FormShow binds them and opens the query.
TF_Nota_Entrada_Detalhe_Item_Processos::TF_Nota_Entrada_Detalhe_Item_Processos(TComponent* AOwner,
                                                                               double pSequencialItemEntrada,
                                                                               const std::string& pTipo,
                                                                               double pCodigoEmpresa)
    : TF_Single_Form5(AOwner), d(std::make_unique<Impl>()) {
  SetName("F_Nota_Entrada_Detalhe_Item_Processos");
  SetCaption("Valores não retidos por Processos Administrativos/Judiciais");
  SetBounds(0, 0, 860, 360);
  FSequencialItemEntrada = pSequencialItemEntrada;
  FTipo = pTipo;
  FCodigoEmpresa = pCodigoEmpresa;

  qryItemProcesso = &d->itemProcesso;
  updItemProcesso = &d->upd;
  dsrItemProcesso = &d->ds;
  platform::db::TQuery& q = *qryItemProcesso;
  q.Name = "qryItemProcesso";
  q.DatabaseName = "Data_Base";
  // The suspension and its process are inner joins, so a row needs both to be listed; the two
  // description views are outer joined, so a missing description leaves the row in place. The
  // company filter resolves the owner: if 12 is a non-affiliated branch of 3, processes of 3 are
  // listed, otherwise those of 12. The :codigo_empresa name occurs twice in that expression and is
  // set once by name.
  q.SQL.SetText(std::string(
                    "SELECT /*PRG #1757*/ P.NUMERO_PROCESSO, P.CODIGO_TIPO_PROCESSO,\n"
                    "       TP.DESCRICAO DESCRICAO_TIPO_PROCESSO, S.CODIGO_SUSPENSAO, S.CODIGO_INDICATIVO_SUSPENSAO,\n"
                    "       INS.DESCRICAO DESCRICAO_INDICATIVO_SUSPENSAO, S.DATA_DECISAO, IP.VALOR,\n"
                    "       IP.ID_ITEM_ENTRADA_PROCESSO, IP.ID_REINF_PROCESSO_SUSPENSAO, IP.TIPO,\n"
                    "       IP.SEQUENCIAL_ITEM_ENTRADA\n"
                    "  FROM TALVO_MAT.ITEM_ENTRADA_PROCESSO IP, TALVO_FIS.REINF_PROCESSO_SUSPENSAO S,\n"
                    "       TALVO_FIS.V_REINF_INDICATIVO_SUSPENSAO INS, TALVO_FIS.REINF_PROCESSO P,\n"
                    "       TALVO_FIS.V_REINF_TIPO_PROCESSO TP\n"
                    " WHERE IP.SEQUENCIAL_ITEM_ENTRADA = :sequencial_item_entrada\n"
                    "   AND IP.TIPO = :tipo\n"
                    "   AND S.ID_REINF_PROCESSO_SUSPENSAO = IP.ID_REINF_PROCESSO_SUSPENSAO\n"
                    "   AND INS.CODIGO (+) = S.CODIGO_INDICATIVO_SUSPENSAO\n"
                    "   AND P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO\n"
                    "   AND TP.CODIGO (+) = P.CODIGO_TIPO_PROCESSO\n"
                    "   AND P.CODIGO_EMPRESA = ") +
                kEmpresaDona + "\n ORDER BY IP.ID_ITEM_ENTRADA_PROCESSO");
  // With cached updates a Post or Delete only changes the local cache. Nothing reaches the table
  // until qryItemProcessoAfterPost applies it.
  q.SetCachedUpdates(true);
  d->upd.Name = "updItemProcesso";
  d->upd.InsertSQL.SetText(
      "INSERT /*PRG #1757*/ INTO TALVO_MAT.ITEM_ENTRADA_PROCESSO (VALOR, ID_ITEM_ENTRADA_PROCESSO,\n"
      "  ID_REINF_PROCESSO_SUSPENSAO, TIPO, SEQUENCIAL_ITEM_ENTRADA)\n"
      "VALUES (:VALOR, :ID_ITEM_ENTRADA_PROCESSO, :ID_REINF_PROCESSO_SUSPENSAO, :TIPO, :SEQUENCIAL_ITEM_ENTRADA)");
  // OLD_ binds the key as it was fetched, so the row is still found if the key field itself were
  // changed.
  d->upd.ModifySQL.SetText(
      "UPDATE /*PRG #1757*/ TALVO_MAT.ITEM_ENTRADA_PROCESSO\n"
      "   SET VALOR = :VALOR, ID_ITEM_ENTRADA_PROCESSO = :ID_ITEM_ENTRADA_PROCESSO,\n"
      "       ID_REINF_PROCESSO_SUSPENSAO = :ID_REINF_PROCESSO_SUSPENSAO, TIPO = :TIPO,\n"
      "       SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
      " WHERE ID_ITEM_ENTRADA_PROCESSO = :OLD_ID_ITEM_ENTRADA_PROCESSO");
  d->upd.DeleteSQL.SetText(
      "DELETE /*PRG #1757*/ FROM TALVO_MAT.ITEM_ENTRADA_PROCESSO\n"
      " WHERE ID_ITEM_ENTRADA_PROCESSO = :OLD_ID_ITEM_ENTRADA_PROCESSO");
  // The select joins several tables, so the writes come from these three statements. They name
  // only the columns of ITEM_ENTRADA_PROCESSO; the process and suspension fields in the row are
  // for display.
  q.UpdateObject = &d->upd;
  q.AfterOpen = [this](TDataSet& ds) { qryItemProcessoAfterOpen(ds); };
  q.AfterInsert = [this](TDataSet& ds) { qryItemProcessoAfterInsert(ds); };
  q.BeforePost = [this](TDataSet& ds) { qryItemProcessoBeforePost(ds); };
  q.AfterPost = [this](TDataSet& ds) { qryItemProcessoAfterPost(ds); };
  // A delete is flushed by the same handler as a post, since both leave one pending change in the
  // cache.
  q.AfterDelete = [this](TDataSet& ds) { qryItemProcessoAfterPost(ds); };

  pnlBotoes = CriaControle<TPanel>(this, this, "pnlBotoes", 0, 40, 860, 30);
  b_add_obj_custo_empenho = CriaControle<TSpeedButton>(this, pnlBotoes, "b_add_obj_custo_empenho", 4, 3, 80, 24);
  b_add_obj_custo_empenho->SetCaption("Adiciona");
  b_add_obj_custo_empenho->SetHint("Adiciona um novo registro");
  b_exc_obj_custo_empenho = CriaControle<TSpeedButton>(this, pnlBotoes, "b_exc_obj_custo_empenho", 88, 3, 80, 24);
  b_exc_obj_custo_empenho->SetCaption("Exclui");
  b_exc_obj_custo_empenho->SetHint("Exclui o registro corrente");
  for (TSpeedButton* b : {b_add_obj_custo_empenho, b_exc_obj_custo_empenho}) b->SetShowHint(true);
  b_add_obj_custo_empenho->OnClick = [this](TObject* s) { b_add_obj_custo_empenhoClick(s); };
  b_exc_obj_custo_empenho->OnClick = [this](TObject* s) { b_exc_obj_custo_empenhoClick(s); };

  grdProcessosItemEntrada = CriaControle<TcxGrid>(this, this, "grdProcessosItemEntrada", 0, 70, 860, 290);
  grdProcessosItemEntradaDBTableView1 = new TcxGridDBTableView(this);
  TcxGridDBTableView& v = *grdProcessosItemEntradaDBTableView1;
  v.SetName("grdProcessosItemEntradaDBTableView1");
  v.DataController.DataSource = dsrItemProcesso;
  // The key identifies a grid row by its own id, as the same process may be listed in more than
  // one row.
  v.DataController.KeyFieldNames = "ID_ITEM_ENTRADA_PROCESSO";
  v.OptionsView.GroupByBox = false;
  v.OptionsView.Footer = true;
  struct Coluna {
    const char* campo;
    const char* titulo;
    bool editavel;
  };
  // Only VALOR is typed by the user; the other columns are filled from the suspension chosen in
  // the lookup. The order matters: the first entry becomes Column1, the column that
  // Column1PropertiesButtonClick is named after.
  const Coluna colunas[] = {
      {"NUMERO_PROCESSO", "Processo", false},
      {"DESCRICAO_TIPO_PROCESSO", "Tipo", false},
      {"CODIGO_SUSPENSAO", "Código Indicativo", false},
      {"DESCRICAO_INDICATIVO_SUSPENSAO", "Indicativo de Suspensão", false},
      {"DATA_DECISAO", "Data Decisão", false},
      {"VALOR", "Valor Retido", true},
  };
  int n = 0;
  for (const Coluna& c : colunas) {
    TcxGridDBColumn* col =
        v.CreateColumn("grdProcessosItemEntradaDBTableView1Column" + std::to_string(++n), c.titulo, c.campo, c.editavel);
    col->Properties.ReadOnly = !c.editavel;
  }
  // "Processo" is read-only but keeps its ellipsis, which opens the lookup.
  v.GetColumnByFieldName("VALOR")->Properties.DisplayFormat = "R$ ,0.00";
  // The footer sums VALOR on screen, in the same format as the cells. valorTotalDosProcessos
  // computes the total separately, from the dataset.
  TcxGridSummaryItem soma;
  soma.Column = v.GetColumnByFieldName("VALOR");
  soma.Format = "R$ ,0.00";
  v.FooterSummaryItems.push_back(soma);
  grdProcessosItemEntrada->AddLevel(&v);
}

TF_Nota_Entrada_Detalhe_Item_Processos::~TF_Nota_Entrada_Detalhe_Item_Processos() = default;

// The query is closed first so that each show reads again with the current parameters. All three
// must be bound before Open.
void TF_Nota_Entrada_Detalhe_Item_Processos::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  platform::db::TQuery& q = *qryItemProcesso;
  q.Close();
  q.ParamByName("sequencial_item_entrada").SetAsFloat(FSequencialItemEntrada);
  q.ParamByName("codigo_empresa").SetAsFloat(FCodigoEmpresa);
  q.ParamByName("tipo").SetAsString(FTipo);
  q.Open();
}

// The field settings are applied after each open. In the mask the dots are literals and the "0"
// part keeps them out of the stored value: 20 digits such as 00012345620238260100 show as
// 0001234.56.2023.8.26.0100.
void TF_Nota_Entrada_Detalhe_Item_Processos::qryItemProcessoAfterOpen(TDataSet& ds) {
  ds.FieldByName("NUMERO_PROCESSO").EditMask = "9999999\\.99\\.9999\\.9\\.99\\.9999;0;_";
  ds.FieldByName("VALOR").DisplayFormat = "R$ ,0.00";
}

// Walks the dataset itself, so the current row moves and the cursor ends after the last one. A
// closed query gives 0, and null values count as 0.
double TF_Nota_Entrada_Detalhe_Item_Processos::valorTotalDosProcessos() {
  platform::db::TQuery& q = *qryItemProcesso;
  double total = 0;
  if (!q.Active()) return total;
  for (q.First(); !q.Eof(); q.Next()) total += numero(q.FieldByName("VALOR").Value());
  return total;
}

void TF_Nota_Entrada_Detalhe_Item_Processos::b_add_obj_custo_empenhoClick(TObject* Sender) {
  platform::db::TQuery& q = *qryItemProcesso;
  // A row still being edited is posted first, which also writes it to the database. If BeforePost
  // rejects it, the abort leaves this method and no new row is appended.
  if (q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert) q.Post();
  // Append runs AfterInsert, so the new row already has its id, item and type when the lookup
  // opens. Giving up the lookup cancels this row again.
  q.Append();
  grdProcessosItemEntradaDBTableView1Column1PropertiesButtonClick(Sender);
}

void TF_Nota_Entrada_Detalhe_Item_Processos::b_exc_obj_custo_empenhoClick(TObject*) {
  platform::db::TQuery& q = *qryItemProcesso;
  // A first row not yet posted may leave the dataset counted as empty, so the insert state is let
  // through and that row can still be dropped.
  if (q.IsEmpty() && q.State() != TDataSetState::dsInsert) return;
  q.Delete();
  if (grdProcessosItemEntrada->CanFocus()) grdProcessosItemEntrada->SetFocus();
}

// Serves both the grid's ellipsis and the Adiciona button. It asks for a suspension, stores its id
// in the current row and fills the display fields, but does not post: the user still has to enter
// VALOR.
void TF_Nota_Entrada_Detalhe_Item_Processos::grdProcessosItemEntradaDBTableView1Column1PropertiesButtonClick(
    TObject*) {
  platform::db::TQuery& q = *qryItemProcesso;
  // Only the owner company's suspensions: the grid lists no other, so a row of another
  // company's process would vanish on reopening while still counted by nobody.
  const std::string empresa = std::to_string(static_cast<long long>(FCodigoEmpresa));
  // The lookup receives finished SQL text, so the company number is written into it in place of
  // the parameter. The loop replaces both occurrences and ends because the digits put in never
  // contain the marker; company 12.0 becomes "12".
  std::string dona = kEmpresaDona;
  for (std::size_t p; (p = dona.find(":codigo_empresa")) != std::string::npos;)
    dona.replace(p, std::string(":codigo_empresa").size(), empresa);
  const Variant id = core::F_PesquisaGlobal5->Open(
      std::string("SELECT /*PRG #1757*/ S.ID_REINF_PROCESSO_SUSPENSAO \"ID\", P.NUMERO_PROCESSO \"Numero Processo\",\n"
                  "       S.CODIGO_INDICATIVO_SUSPENSAO \"Indicativo Suspensão\", ") +
          kTipoProcesso +
          " \"Tipo Processo\",\n"
          "       P.INICIO_VALIDADE \"Inicio Validade\", P.FIM_VALIDADE \"Fim Validade\"\n"
          "  FROM TALVO_FIS.REINF_PROCESSO_SUSPENSAO S, TALVO_FIS.REINF_PROCESSO P\n"
          " WHERE P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO\n"
          "   AND P.CODIGO_EMPRESA = " +
          dona,
      1, 2, 1, core::pgStyle::pgWordSearch, "");
  // No choice means cancel: a newly appended row disappears, and a row in edit loses its other
  // unposted changes too, such as a typed VALOR. A row that is only being browsed is left as it
  // is.
  if (id.IsClear()) {
    if (q.State() == TDataSetState::dsInsert || q.State() == TDataSetState::dsEdit) q.Cancel();
    return;
  }
  // The ellipsis on an existing row arrives in browse state, where fields cannot be assigned, so
  // the row is put into edit first. A new row is already in insert state.
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
  q.FieldByName("ID_REINF_PROCESSO_SUSPENSAO").SetValue(id);
  // The lookup returns only the id, so the descriptive fields are read separately. Copying them
  // lets the grid show the chosen process at once, without reopening the query and losing the
  // unposted row.
  auto l = core::NovaQuery();
  l->SQL.SetText(std::string("SELECT /*PRG #1757*/ P.NUMERO_PROCESSO, ") + kTipoProcesso +
                 " DESCRICAO_TIPO_PROCESSO,\n"
                 "       S.CODIGO_SUSPENSAO, INS.DESCRICAO DESCRICAO_INDICATIVO_SUSPENSAO, S.DATA_DECISAO\n"
                 "  FROM TALVO_FIS.REINF_PROCESSO_SUSPENSAO S, TALVO_FIS.REINF_PROCESSO P,\n"
                 "       TALVO_FIS.V_REINF_INDICATIVO_SUSPENSAO INS\n"
                 " WHERE S.ID_REINF_PROCESSO_SUSPENSAO = :id\n"
                 "   AND P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO\n"
                 "   AND INS.CODIGO (+) = S.CODIGO_INDICATIVO_SUSPENSAO");
  l->ParamByName("id").SetValue(id);
  l->Open();
  for (const char* c : {"NUMERO_PROCESSO", "DESCRICAO_TIPO_PROCESSO", "CODIGO_SUSPENSAO",
                        "DESCRICAO_INDICATIVO_SUSPENSAO", "DATA_DECISAO"})
    q.FieldByName(c).SetValue(l->FieldByName(c).Value());
}

// The id is drawn from the sequence at insert, before any post, so cancelling the row leaves a gap
// in the numbering. Item and type come from the constructor's arguments and tie the row to what
// FormShow selects.
void TF_Nota_Entrada_Detalhe_Item_Processos::qryItemProcessoAfterInsert(TDataSet& ds) {
  ds.FieldByName("ID_ITEM_ENTRADA_PROCESSO").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_ITEM_ENTRADA_PROCESSO"));
  ds.FieldByName("SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(FSequencialItemEntrada);
  ds.FieldByName("TIPO").SetAsString(FTipo);
}

// With a process chosen, a null, 0 or negative VALOR stops the post: the user sees the message and
// Abort leaves the row in edit. A row without a process number is not checked here.
void TF_Nota_Entrada_Detalhe_Item_Processos::qryItemProcessoBeforePost(TDataSet& ds) {
  if (numero(ds.FieldByName("VALOR").Value()) <= 0 && !ds.FieldByName("NUMERO_PROCESSO").IsNull()) {
    MessageDlg("O valor retido não foi informado", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
}

// Writes the pending change in its own transaction, one per posted or deleted row. CommitUpdates
// comes last because it clears the cache: if applying or committing throws, it is not reached and
// the change stays pending.
void TF_Nota_Entrada_Detalhe_Item_Processos::qryItemProcessoAfterPost(TDataSet&) {
  platform::db::TDatabase* banco = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!banco) throw platform::Exception("Banco de dados \"Data_Base\" não encontrado.");
  platform::db::TransactionGuard tx(*banco);
  qryItemProcesso->ApplyUpdates();
  tx.Commit();
  qryItemProcesso->CommitUpdates();
}

// Leaving posts a row that was changed, with the same check and write as any other post. If
// BeforePost aborts, the base class is not called and the form does not go on to close. An
// unmodified row is not posted.
void TF_Nota_Entrada_Detalhe_Item_Processos::B_SairClick(TObject* Sender) {
  platform::db::TQuery& q = *qryItemProcesso;
  if ((q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert) && q.Modified()) q.Post();
  TF_Single_Form5::B_SairClick(Sender);
}

}  // namespace entry_invoice
