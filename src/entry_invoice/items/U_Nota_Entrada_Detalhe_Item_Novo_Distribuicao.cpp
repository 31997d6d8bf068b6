// U_Nota_Entrada_Detalhe_Item_Novo_Distribuicao.cpp - the item editor's tab
// "Distribuição Financeira": the item's cost lines (TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA,
// keyed by invoice, material and warehouse), their totals, the buttons that
// add, change and delete them, the checks made when a line is posted, the
// distribution table and the trip-expense import.
//
// Every action that adds lines stores the item first (GravaItemPrimeiro): the
// item's own save, with its whole check chain and after-post in one unit of
// work, but without the checks of the lines themselves. A refusal ends the
// action with nothing written.
//
// Rules of the lines:
//   1. every line of the item is listed (outer joins: a line whose commitment
//      is empty or unknown can still be seen and deleted);
//   2. the totals are those of the item's own row: its material and warehouse;
//      two items of one material and warehouse share their lines;
//   3. a line's value may reach, to the cent, the item's value less its other lines;
//   4. deleting a line frees its trip expense in the same transaction.
#include "entry_invoice/items/SqlDistribuicao.h"
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Despesa_Novo.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/cxGrid.h"

#include <cmath>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;
namespace dist = distribuicao;

namespace {

// Lists the lines under one material, warehouse and invoice, with the names from the joined tables
// alongside. NUM_OS_SERVICO folds two columns into one: the fleet order when it is filled,
// otherwise the industrial one, so an empty NUM_OS_FROTAS with NUM_OS_MANUTENCAO_INDUSTRIAL 512
// shows 512. The order by ID keeps the grid in the same sequence after each reopening.
constexpr const char* kLinhas =
    "SELECT /*PRG #1757*/ O.ID_OBJETO_CUSTO_ITEM_ENTRADA, O.SEQUENCIAL_NOTA_ENTRADA, O.CODIGO_MATERIAL,\n"
    "       O.CODIGO_ALMOXARIFADO, O.CODIGO_OBJETO_CUSTO, O.CODIGO_EMPENHO, O.VALOR, O.ID_BEM,\n"
    "       O.QUANTIDADE_COMBUSTIVEL, O.KM_ATUAL, O.QUANTIDADE_OS_MANUTENCAO, O.NUM_OS_MANUTENCAO_INDUSTRIAL,\n"
    "       O.NUM_OS_FROTAS, B.DESCRICAO DESCRICAO_BEM, B.CODIGO_BEM, E.DESCRICAO DESCRICAO_EMPENHO,\n"
    "       OC.DESCRICAO DESCRICAO_OBJETO_CUSTO,\n"
    "       SUBSTR(CASE WHEN OSF.SEQUENCIAL_ORDEM_SERVICO IS NOT NULL THEN TO_CHAR(OSF.DATA_ABERTURA, 'DD/MM/YYYY')\n"
    "                   ELSE OSM.DESCRICAO_ORDEM_SERVICO END, 1, 255) DESC_ORDEM_SERVICO,\n"
    "       NVL(O.NUM_OS_FROTAS, O.NUM_OS_MANUTENCAO_INDUSTRIAL) NUM_OS_SERVICO\n"
    "  FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O, TALVO_FIS.BEM B, TALVO_GER.EMPENHO E, TALVO_GER.OBJETO_CUSTO OC,\n"
    "       TALVO_FRO.ORDEM_SERVICO OSF, TALVO_MAN.ORDEM_SERVICO OSM\n"
    " WHERE O.CODIGO_MATERIAL = :MATERIAL\n"
    "   AND O.CODIGO_ALMOXARIFADO = :ALMOXARIFADO\n"
    "   AND O.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND B.ID_BEM (+) = O.ID_BEM\n"
    "   AND E.CODIGO_EMPENHO (+) = O.CODIGO_EMPENHO\n"
    "   AND OC.CODIGO_OBJETO_CUSTO (+) = O.CODIGO_OBJETO_CUSTO\n"
    "   AND OSF.SEQUENCIAL_ORDEM_SERVICO (+) = O.NUM_OS_FROTAS\n"
    "   AND OSM.SEQUENCIAL_ORDEM_SERVICO (+) = O.NUM_OS_MANUTENCAO_INDUSTRIAL\n"
    " ORDER BY O.ID_OBJETO_CUSTO_ITEM_ENTRADA";

// Each bind carries the name of a dataset field, so the update object can fill it from the row.
// The joined columns of kLinhas (descriptions, CODIGO_BEM, NUM_OS_SERVICO) are left out because
// they belong to other tables; a new stored column must be added here, in kAlteraLinha and in
// kLinhas.
constexpr const char* kInsereLinha =
    "INSERT /*PRG #1757*/ INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA,\n"
    "  SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR,\n"
    "  ID_BEM, QUANTIDADE_COMBUSTIVEL, KM_ATUAL, QUANTIDADE_OS_MANUTENCAO, NUM_OS_MANUTENCAO_INDUSTRIAL, NUM_OS_FROTAS)\n"
    "VALUES (:ID_OBJETO_CUSTO_ITEM_ENTRADA, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_MATERIAL, :CODIGO_ALMOXARIFADO,\n"
    "  :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :VALOR, :ID_BEM, :QUANTIDADE_COMBUSTIVEL, :KM_ATUAL,\n"
    "  :QUANTIDADE_OS_MANUTENCAO, :NUM_OS_MANUTENCAO_INDUSTRIAL, :NUM_OS_FROTAS)";

// The row is found by the OLD_ value, the key as it was read, while the SET list takes the current
// values. The invoice, material and warehouse are written too, so a change of those fields in the
// dataset would move the line to another item.
constexpr const char* kAlteraLinha =
    "UPDATE /*PRG #1757*/ TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
    "   SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL = :CODIGO_MATERIAL,\n"
    "       CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO, CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO,\n"
    "       CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR, ID_BEM = :ID_BEM,\n"
    "       QUANTIDADE_COMBUSTIVEL = :QUANTIDADE_COMBUSTIVEL, KM_ATUAL = :KM_ATUAL,\n"
    "       QUANTIDADE_OS_MANUTENCAO = :QUANTIDADE_OS_MANUTENCAO,\n"
    "       NUM_OS_MANUTENCAO_INDUSTRIAL = :NUM_OS_MANUTENCAO_INDUSTRIAL, NUM_OS_FROTAS = :NUM_OS_FROTAS\n"
    " WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA";

// The item's own row: its lines are those of its material and warehouse.
constexpr const char* kTotais =
    "SELECT /*PRG #1757*/ D VALOR_DISTRIBUIDO,\n"
    "       NVL(ROUND(VT + NVL(VALOR_FRETE, 0) - DECODE(PERC_DESCONTO, 0, 0, DESCONTO_NOTA), 2) - D, 0) A_DISTRIBUIR\n"
    "  FROM (SELECT X.*,\n"
    "               CASE WHEN OD > 0 THEN 0 WHEN NVL(P, 0) = 0 THEN 0 WHEN NVL(DESCONTOS, 0) = 0 THEN 0\n"
    "                    ELSE DESCONTOS * 100 / P END PERC_DESCONTO,\n"
    "               CASE WHEN OD > 0 THEN 0 WHEN NVL(P, 0) = 0 THEN 0\n"
    "                    ELSE ROUND(DESCONTOS * (VALOR_MERCADORIA * 100 / P) / 100, 2) END DESCONTO_NOTA\n"
    "          FROM (SELECT NVL((SELECT SUM(O.VALOR) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O\n"
    "                             WHERE O.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
    "                               AND O.CODIGO_MATERIAL = :MATERIAL\n"
    "                               AND O.CODIGO_ALMOXARIFADO = :ALMOXARIFADO), 0) D,\n"
    "                       NVL(I.VALOR_TOTAL, 0) + NVL(I.DESPESAS_ACESSORIAS, 0) VT,\n"
    "                       N.TOTAL_PRODUTOS + N.VALOR_SERVICO P, N.DESCONTOS, I.VALOR_MERCADORIA, I.VALOR_FRETE,\n"
    "                       NVL((SELECT SUM(NVL(O2.VALOR_DESCONTO_ITEM, 0)) FROM TALVO_MAT.ITEM_ENTRADA O2\n"
    "                             WHERE O2.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
    "                               AND O2.SEQUENCIAL_ITEM_ENTRADA <> I.SEQUENCIAL_ITEM_ENTRADA), 0)\n"
    "                         + NVL(:VALOR_DESCONTO, 0) OD\n"
    "                  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.ITEM_ENTRADA I\n"
    "                 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA_ENTRADA\n"
    "                   AND I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
    "                   AND I.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA) X)";

// Walks from the invoice to its delivered purchase orders, their purchase processes and the
// requests behind them, and keeps the service orders those requests name. DISTINCT is needed
// because several requests may name the same order. A parameter of 0 lists all of them; another
// value, say 512, returns a row only if that order is linked to the invoice.
constexpr const char* kOrdensServico =
    "SELECT /*PRG #1757*/ DISTINCT S.SEQUENCIAL_ORDEM_SERVICO\n"
    "  FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE E, TALVO_MAT.ORDEM_COMPRA OC, TALVO_MAT.PROCESSO_COMPRA P,\n"
    "       TALVO_MAT.SOLICITACAO_COMPRA S\n"
    " WHERE E.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND OC.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA AND OC.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA\n"
    "   AND P.ANO_PROCESSO_COMPRA = OC.ANO_PROCESSO_COMPRA AND P.NUMERO_PROCESSO_COMPRA = OC.NUMERO_PROCESSO_COMPRA\n"
    "   AND S.ANO_PROCESSO_COMPRA = P.ANO_PROCESSO_COMPRA AND S.NUMERO_PROCESSO_COMPRA = P.NUMERO_PROCESSO_COMPRA\n"
    "   AND S.SEQUENCIAL_ORDEM_SERVICO IS NOT NULL\n"
    "   AND (:SEQUENCIAL_ORDEM_SERVICO = 0 OR S.SEQUENCIAL_ORDEM_SERVICO = :SEQUENCIAL_ORDEM_SERVICO)\n"
    " ORDER BY S.SEQUENCIAL_ORDEM_SERVICO";

/// The message, then a silent abort: the action or post ends, nothing written.
[[noreturn]] void recusa(const std::string& texto, TMsgDlgType tipo = TMsgDlgType::mtWarning) {
  // The message has to come first: the abort leaves by exception and shows nothing itself. The
  // function does not return, so callers may rely on the refused condition being false on the
  // following lines.
  MessageDlg(texto, tipo, mbOK);
  platform::Abort();
}

/// Cents with halves to even, as the balance check compares them.
double centavosPar(double v) { return std::nearbyint(v * 100.0) / 100.0; }

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaDistribuicao() {
  // These two pointers refer to objects held inside d, so they are not freed on their own. They
  // must be set before the lines below name the data source and before the table of queries copies
  // the pointer.
  Q_VerificaOrdemServicoIndustrial = &d->verificaOrdemServicoIndustrial;
  DS_Total_Custo = &d->dsTotalCusto;
  DS_Objeto_Custo_Empenho->Name = "DS_Objeto_Custo_Empenho";
  DS_Total_Custo->Name = "DS_Total_Custo";
  // Pairs each query with its name and SQL so the loop can set all of them alike. The pointers are
  // copied here, so one assigned later would not be seen by the loop.
  const std::pair<TQuery*, std::pair<const char*, const char*>> qs[] = {
      {Q_Objeto_Custo_Empenho, {"Q_Objeto_Custo_Empenho", kLinhas}},
      {Q_Total_Custo, {"Q_Total_Custo", kTotais}},
      {Q_VerificaOrdemServicoIndustrial, {"Q_VerificaOrdemServicoIndustrial", kOrdensServico}},
  };
  for (const auto& [q, def] : qs) {
    q->Name = def.first;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(def.second);
  }
  // The listing is a join, so the dataset cannot work out by itself what to write; this object
  // supplies the three statements, all of them limited to the cost line table.
  platform::db::TUpdateSQL& upd = d->updObjetoCusto;
  upd.Name = "UPD_Objeto_Custo_Empenho";
  upd.InsertSQL.SetText(kInsereLinha);
  upd.ModifySQL.SetText(kAlteraLinha);
  upd.DeleteSQL.SetText("DELETE /*PRG #1757*/ FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA"
                        " WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA");
  Q_Objeto_Custo_Empenho->UpdateObject = &upd;
  // With cached updates a post or delete stays in the dataset until the updates are applied. The
  // balance check in BeforePost therefore reads from the table the lines already written there,
  // and leaves out the one being posted by its ID.
  Q_Objeto_Custo_Empenho->SetCachedUpdates(true);
  // Display masks are set again at each opening, and a field the query does not return is simply
  // passed over.
  Q_Objeto_Custo_Empenho->AfterOpen = [](TDataSet& ds) {
    for (const auto& [campo, mascara] : {std::pair{"VALOR", ",0.00"}, std::pair{"QUANTIDADE_COMBUSTIVEL", "##,###,##0.00"},
                                         std::pair{"KM_ATUAL", "##,###,##0"},
                                         std::pair{"QUANTIDADE_OS_MANUTENCAO", "###,###,##0.00"}})
      if (platform::db::TField* f = ds.FindField(campo)) f->DisplayFormat = mascara;
  };
  // These three events carry the rules of a line, whichever form or button starts the change: the
  // insert fills key and defaults, the post validates, the delete releases the trip expense.
  Q_Objeto_Custo_Empenho->AfterInsert = [this](TDataSet& ds) { Q_Objeto_Custo_EmpenhoAfterInsert(ds); };
  Q_Objeto_Custo_Empenho->BeforePost = [this](TDataSet& ds) { Q_Objeto_Custo_EmpenhoBeforePost(ds); };
  Q_Objeto_Custo_Empenho->BeforeDelete = [this](TDataSet& ds) { Q_Objeto_Custo_EmpenhoBeforeDelete(ds); };
  // The trip expense of the current line follows it.
  Q_Viagem_Despesa->DataSource = DS_Objeto_Custo_Empenho;
  // The expense query takes its parameters from the current line, so it is closed and opened again
  // at each move. With no line left it stays closed and cannot go on showing the expense of a line
  // that is gone.
  Q_Objeto_Custo_Empenho->AfterScroll = [this](TDataSet& ds) {
    Q_Viagem_Despesa->Close();
    if (ds.Active() && !ds.IsEmpty()) Q_Viagem_Despesa->Open();
  };
  Q_Total_Custo->AfterOpen = [](TDataSet& ds) {
    for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
      if (platform::db::TField* f = ds.FindField(c)) f->DisplayFormat = ",0.00";
  };

  // grid and buttons
  cxGridDistribuicao = item_editor::novo<TcxGrid>(this, TabSheet2, "cxGridDistribuicao", 0, 30, 920, 170);
  cxGridDistribuicaoDBTableView1 = new TcxGridDBTableView(this);
  TcxGridDBTableView& v = *cxGridDistribuicaoDBTableView1;
  v.SetName("cxGridDistribuicaoDBTableView1");
  v.DataController.DataSource = DS_Objeto_Custo_Empenho;
  v.DataController.KeyFieldNames = "ID_OBJETO_CUSTO_ITEM_ENTRADA";
  // The grid only shows the lines. Editing in place would bypass the buttons, which store the item
  // first and refresh the totals, so a double click is sent to the Modifica button instead.
  v.OptionsData.Editing = v.OptionsData.Inserting = v.OptionsData.Deleting = false;
  v.OptionsSelection.CellSelect = false;
  v.OptionsView.Footer = true;
  v.OptionsView.GroupByBox = false;
  // The flag is the column's visibility at construction. The fuel and service order columns start
  // hidden, and TabSheet2Show decides about them each time it runs.
  const std::pair<const char*, std::pair<const char*, bool>> colunas[] = {
      {"CODIGO_OBJETO_CUSTO", {"Objeto Custo", true}}, {"DESCRICAO_OBJETO_CUSTO", {"Descrição", true}},
      {"CODIGO_EMPENHO", {"Empenho", true}},           {"DESCRICAO_EMPENHO", {"Descrição", true}},
      {"CODIGO_BEM", {"Bem", true}},                   {"VALOR", {"Valor", true}},
      {"QUANTIDADE_COMBUSTIVEL", {"Qtde. Comb", false}}, {"KM_ATUAL", {"Km Atual", false}},
      {"NUM_OS_SERVICO", {"OS", false}},               {"QUANTIDADE_OS_MANUTENCAO", {"Qtde. OS", false}},
  };
  for (const auto& [campo, def] : colunas)
    v.CreateColumn(std::string("cxGridDistribuicaoDBTableView1") + campo, def.first, campo)->Visible = def.second;
  // The footer adds up VALOR over the lines loaded in the grid; it is separate from
  // VALOR_DISTRIBUIDO, which Q_Total_Custo sums in the database.
  TcxGridSummaryItem soma;
  soma.Column = v.GetColumnByFieldName("VALOR");
  soma.Format = ",0.00";
  v.FooterSummaryItems.push_back(soma);
  cxGridDistribuicao->AddLevel(&v);
  // Places and labels a button, creating it only when none is passed. For the two that already
  // exist the name goes unused, which is why they are given an empty one and their result is
  // ignored.
  auto botao = [this](TSpeedButton* b, const char* nome, const char* texto, const char* dica, int y) {
    if (!b) b = item_editor::novo<TSpeedButton>(this, TabSheet2, nome, 0, 0, 0, 0);
    b->SetBounds(925, y, 80, 25);
    b->SetCaption(texto);
    b->SetHint(dica);
    b->SetShowHint(true);
    return b;
  };
  b_add_obj_custo_empenho = botao(nullptr, "b_add_obj_custo_empenho", "Adiciona", "Adiciona um novo registro", 30);
  b_modify_obj_custo_empenho =
      botao(nullptr, "b_modify_obj_custo_empenho", "Modifica", "Edita o registro corrente", 57);
  botao(b_exc_obj_custo_empenho, "", "Exclui", "Exclui o registro corrente", 84);
  botao(btnDespesa, "", "Despesa", "Incluir despesas de viagem", 111);
  b_add_obj_custo_empenho->OnClick = [this](TObject* s) { b_add_obj_custo_empenhoClick(s); };
  b_modify_obj_custo_empenho->OnClick = [this](TObject* s) { b_modify_obj_custo_empenhoClick(s); };
  b_exc_obj_custo_empenho->OnClick = [this](TObject* s) { b_exc_obj_custo_empenhoClick(s); };
  btnDespesa->OnClick = [this](TObject* s) { btnDespesaClick(s); };
  // The double click and the popup entries go through the button's Click, so every route ends in
  // the same handler and a change to an action is made in one place.
  v.OnDblClick = [this](TObject*) { b_modify_obj_custo_empenho->Click(); };
  Despesa1 = new TMenuItem(this);
  Despesa1->SetName("Despesa1");
  Despesa1->Caption = "Despesa";
  PopupMenu2->Items().Add(Despesa1);
  Adiciona1->OnClick = [this](TObject*) { b_add_obj_custo_empenho->Click(); };
  Modifica1->OnClick = [this](TObject*) { b_modify_obj_custo_empenho->Click(); };
  Exclui1->OnClick = [this](TObject*) { b_exc_obj_custo_empenho->Click(); };
  Despesa1->OnClick = [this](TObject*) { btnDespesa->Click(); };
  cxGridDistribuicao->SetPopupMenu(PopupMenu2);

  // the distribution table
  Panel5 = item_editor::novo<TPanel>(this, TabSheet2, "Panel5", 0, 0, 920, 28);
  auto* rotulo = item_editor::novo<TLabel>(this, Panel5, "Label28", 4, 6, 40, 13);
  rotulo->SetCaption("Tabela");
  Edit2 = item_editor::novo<TEdit>(this, Panel5, "Edit2", 50, 3, 60, 21);
  SpeedButton1 = item_editor::novo<TSpeedButton>(this, Panel5, "SpeedButton1", 112, 2, 23, 22);
  SpeedButton2 = item_editor::novo<TSpeedButton>(this, Panel5, "SpeedButton2", 138, 2, 70, 22);
  SpeedButton2->SetCaption("Aplicar");
  Label29 = item_editor::novo<TLabel>(this, Panel5, "Label29", 212, 6, 400, 13);
  Label29->SetCaption("");
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  Edit2->OnExit = [this](TObject* s) { Edit2Exit(s); };
  // F3 opens the table search from the keyboard, but only while the search button is enabled, so
  // the key gives no way round a disabled tab.
  Edit2->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3 && SpeedButton1->Enabled()) SpeedButton1->Click();
  };

  // Decided when this handler runs rather than at construction, because the material and the
  // invoice's category can differ from one item to the next. The fuel columns need both a fuel
  // material and a category with INFORMAR_EQUIPAMENTO_ITEM at 1; the category is looked up only
  // when the first condition holds.
  TabSheet2Show = [this] {
    const bool frotas = MaterialFamiliaCombustivel() &&
                        item_editor::Numero(core::BuscaValorCampo(
                            "TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "INFORMAR_EQUIPAMENTO_ITEM",
                            "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(h("SEQUENCIAL_CATEGORIA_ENTRADA")))) == 1;
    const bool os = h("EXIGE_OS_MNT_APLICACAO_DIRETA") == 1;
    TcxGridDBTableView& g = *cxGridDistribuicaoDBTableView1;
    g.GetColumnByFieldName("QUANTIDADE_COMBUSTIVEL")->Visible = frotas;
    g.GetColumnByFieldName("KM_ATUAL")->Visible = frotas;
    g.GetColumnByFieldName("NUM_OS_SERVICO")->Visible = os;
    g.GetColumnByFieldName("QUANTIDADE_OS_MANUTENCAO")->Visible = os;
  };
  // One detail form serves adding, changing and deleting. The click handlers and BeforePost use
  // this pointer without testing it, so it has to exist before any of them can run.
  F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo =
      Create<TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo>(*this);
}

// ---- show -------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraDistribuicao() {
  // Under this setting CODIGO_EMPENHO holds a ledger account instead of a commitment, so the same
  // column gets another caption. The distribution table panel is shown only in that mode.
  const bool unificado = plano_contas_unificado == 1;
  Panel5->SetVisible(unificado);
  cxGridDistribuicaoDBTableView1->GetColumnByFieldName("CODIGO_EMPENHO")->Caption =
      unificado ? "Conta Contábil" : "Empenho";
}

void TF_Nota_Entrada_Detalhe_Item_Novo::habilitaDespesa() {
  // The category's switch and the tab's editability both: a trip expense is a line like another.
  const bool categoria = item_editor::Numero(core::BuscaValorCampo(
                             "TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "UTILIZA_DESPESA_VIAGEM",
                             "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(h("SEQUENCIAL_CATEGORIA_ENTRADA")))) == 1;
  // The delete button stands in for the tab's editability, so its state must be settled before
  // this method is called. The menu entry copies the result to stay in step with the button.
  btnDespesa->SetEnabled(categoria && b_exc_obj_custo_empenho->Enabled());
  Despesa1->Enabled = btnDespesa->Enabled();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreTotalCusto() {
  item_editor::Reabre(*Q_Total_Custo, {{"VALOR_DESCONTO", Variant(f("VALOR_DESCONTO_ITEM"))},
                                       {"MATERIAL", Variant(f("CODIGO_MATERIAL"))},
                                       {"ALMOXARIFADO", Variant(f("CODIGO_ALMOXARIFADO"))},
                                       {"SEQUENCIAL_ITEM_ENTRADA", Variant(f("SEQUENCIAL_ITEM_ENTRADA"))},
                                       {"NOTA_ENTRADA", Variant(h("SEQUENCIAL_NOTA_ENTRADA"))}});
}

// Uses the same invoice, material and warehouse as the sum in Q_Total_Custo, so the grid and the
// totals speak of the same lines. The values come from the item being edited, which is why callers
// store the item before reopening.
void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreDistribuicao() {
  item_editor::Reabre(*Q_Objeto_Custo_Empenho, {{"MATERIAL", Variant(f("CODIGO_MATERIAL"))},
                                                 {"ALMOXARIFADO", Variant(f("CODIGO_ALMOXARIFADO"))},
                                                 {"SEQUENCIAL_NOTA_ENTRADA", Variant(h("SEQUENCIAL_NOTA_ENTRADA"))}});
}

// Each line keeps its own copy of the item's material code. If the material could be changed while
// lines exist, they would stay under the old code and drop out of this item's list and totals, so
// the field and the button are open only when there are none. The answer depends on the dataset,
// which must already reflect the last change.
void TF_Nota_Entrada_Detalhe_Item_Novo::materialPelasLinhas() {
  const bool semLinhas = Q_Objeto_Custo_Empenho->IsEmpty();
  DBEdit1->SetEnabled(semLinhas);
  b_fornecedor->SetEnabled(semLinhas);
}

// ---- storing the item first -------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::GravaItemPrimeiro() {
  // The row is put into edit when it is not being edited, so the save has a record to post and its
  // checks run even if the user changed nothing.
  TQuery& item = *MainTable;
  if (!editando()) item.Edit();
  // The lines and CIAP installments are what the action is about to change: their sums are
  // checked when the item is saved by the user, not here.
  struct Dependentes {
    // The reference must stay declared before ciap: members are initialised in declaration order,
    // and the initialiser of ciap already reads through e.
    TF_Nota_Entrada_Detalhe_Item_Novo& e;
    std::function<bool()> ciap = std::move(e.validaSomaParcelaCIAPBem);
    Dependentes(TF_Nota_Entrada_Detalhe_Item_Novo& editor) : e(editor) {
      // While this object lives, the installment check answers true and the invoice's item list
      // skips the check of the lines. Without this, an item whose lines do not yet add up could
      // not be stored, and so could never receive the missing line.
      e.validaSomaParcelaCIAPBem = [] { return true; };
      if (e.Nota.Itens) e.Nota.Itens->VerificaRateio = false;
    }
    ~Dependentes() {
      // Runs on success and when the save leaves by exception, so a refused save cannot leave the
      // checks switched off for the next one. VerificaRateio is set to true whatever it held
      // before.
      e.validaSomaParcelaCIAPBem = std::move(ciap);
      if (e.Nota.Itens) e.Nota.Itens->VerificaRateio = true;
      // A save takes the row out of edit; it is put back so the user can go on working on the
      // item. A closed or empty dataset is left alone, and so is a row still in edit or insert
      // after a refusal.
      TQuery& i = *e.MainTable;
      if (i.Active() && i.State() != TDataSetState::dsEdit && i.State() != TDataSetState::dsInsert && !i.IsEmpty())
        i.Edit();
    }
  } dependentes(*this);
  // Must be called while the object above is alive. A refusal passes through as an exception, so
  // the callers' next lines run only when the item has been stored.
  Grava();
}

// ---- the buttons ------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::b_add_obj_custo_empenhoClick(TObject*) {
  // The popup entry also arrives here through Click, so the button's state is tested again in the
  // handler.
  if (!b_add_obj_custo_empenho->Enabled()) return;
  // 1.
  if (f("CODIGO_ALMOXARIFADO") > 0) {
    // The company is taken from the item's row when the dataset has that field, otherwise from the
    // invoice header.
    const double empresa = MainTable->FindField("CODIGO_EMPRESA") ? f("CODIGO_EMPRESA") : h("CODIGO_EMPRESA");
    // An empty answer means the warehouse was not accepted for this company and material. The user
    // is sent back to the material field before the item is stored, so nothing has been written at
    // this point.
    if (ValidaAlmoxarifado(f("CODIGO_ALMOXARIFADO"), empresa, f("CODIGO_MATERIAL")).empty()) {
      if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
      item_editor::Marca(*cbTipoAplicacao, false);
      return;
    }
  }
  // 2., 3.
  GravaItemPrimeiro();
  // Lines and totals are read after the save, because the balance test below needs the stored
  // values. That test wants both a zero balance and something already distributed: an item worth 0
  // with no lines still gets through, while one of 140 with lines of 140 is refused.
  ReabreDistribuicao();
  ReabreTotalCusto();
  // 4.
  if (item_editor::Numero(Q_Total_Custo->FieldByName("A_DISTRIBUIR").Value()) == 0 &&
      item_editor::Numero(Q_Total_Custo->FieldByName("VALOR_DISTRIBUIDO").Value()) > 0)
    recusa("Não há mais Saldo a ser Distribuído!!!");
  // 5.
  if (!ValidaNotaAlmoxarifado()) return;
  // 6., 7.
  struct Material {
    // The destructor sets the material lock again however the detail form ends, by saving,
    // cancelling or an exception. It is declared after the refusals above, where the lines have
    // not changed.
    TF_Nota_Entrada_Detalhe_Item_Novo& e;
    ~Material() { e.materialPelasLinhas(); }
  } material{*this};
  // The insert it makes in this dataset fires AfterInsert, which proposes the values, and each
  // post fires BeforePost, which checks them.
  F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo->NovoRegistro(*Q_Objeto_Custo_Empenho);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_modify_obj_custo_empenhoClick(TObject*) {
  if (!b_modify_obj_custo_empenho->Enabled() || Q_Objeto_Custo_Empenho->IsEmpty()) return;
  // The key is kept before the save, since the save may close the dataset or move it off the
  // chosen line.
  const Variant linha = Q_Objeto_Custo_Empenho->FieldByName("ID_OBJETO_CUSTO_ITEM_ENTRADA").Value();
  GravaItemPrimeiro();
  // Tested a second time because the save can change what the tab allows.
  if (!b_modify_obj_custo_empenho->Enabled()) return;
  // the save may have reopened the lines: back on the chosen one
  if (!Q_Objeto_Custo_Empenho->Active()) ReabreDistribuicao();
  // If the line is no longer there, the action ends quietly instead of opening whichever line
  // happens to be current.
  if (!Q_Objeto_Custo_Empenho->Locate("ID_OBJETO_CUSTO_ITEM_ENTRADA", linha)) return;
  F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo->AlteraRegistro(*Q_Objeto_Custo_Empenho);
  ReabreTotalCusto();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_exc_obj_custo_empenhoClick(TObject*) {
  // Deleting does not store the item first: it only needs a current line, and an item that would
  // fail its own checks can still have lines removed.
  if (!b_exc_obj_custo_empenho->Enabled() || Q_Objeto_Custo_Empenho->IsEmpty()) return;
  // Deleting the last line unlocks the material. This is done in a destructor so that a cancelled
  // or failed delete also leaves the lock matching the lines that remain.
  struct Material {
    TF_Nota_Entrada_Detalhe_Item_Novo& e;
    ~Material() { e.materialPelasLinhas(); }
  } material{*this};
  F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo->ExcluiRegistro(*Q_Objeto_Custo_Empenho);
  ReabreTotalCusto();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::btnDespesaClick(TObject*) {
  GravaItemPrimeiro();
  // The import may have written lines even if the window ends in an exception, so lines, totals
  // and lock are refreshed on every way out. The lines come first because the lock is read from
  // them.
  struct Reabre {
    TF_Nota_Entrada_Detalhe_Item_Novo& e;
    ~Reabre() {
      e.ReabreDistribuicao();
      e.ReabreTotalCusto();
      e.materialPelasLinhas();
    }
  } reabre{*this};
  auto* lista = Create<TF_Nota_Entrada_Detalhe_Item_Despesa_Novo>(this);
  // Declared after reabre so that it is destroyed before it: the window is freed first, and only
  // then are the datasets reopened.
  struct Libera {
    TF_Nota_Entrada_Detalhe_Item_Despesa_Novo* f;
    ~Libera() { f->Free(); }
  } libera{lista};
  lista->Abre(h("CODIGO_EMPRESA"), h("CODIGO_FORNECEDOR"), *MainTable);
  lista->ShowModal();
}

// ---- the line's events ------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Objeto_Custo_EmpenhoAfterInsert(TDataSet& ds) {
  // The key is drawn at insert, not left to the database, so the line can be identified by the
  // balance check and by later updates before it is ever read back.
  ds.FieldByName("ID_OBJETO_CUSTO_ITEM_ENTRADA")
      .SetAsFloat(core::BuscaSequencia("talvo_mat.sq_objeto_custo_item_entrada"));
  // The balance as it stands now: after "&Novo" the totals still show the line just saved.
  ReabreTotalCusto();
  // Proposes the whole remaining balance: with 140 left, a new line starts at 140, and lowering it
  // to 100 makes the next one start at 40. If the totals query finds no row, the proposal is 0.
  ds.FieldByName("VALOR").SetValue(Q_Total_Custo->IsEmpty() ? Variant(0.0)
                                                             : Q_Total_Custo->FieldByName("A_DISTRIBUIR").Value());
  // These three fields tie the line to the item. They must equal the keys used by
  // ReabreDistribuicao, or the new line would not appear in the list.
  ds.FieldByName("CODIGO_MATERIAL").SetValue(Variant(f("CODIGO_MATERIAL")));
  ds.FieldByName("CODIGO_ALMOXARIFADO").SetValue(Variant(f("CODIGO_ALMOXARIFADO")));
  ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(Variant(f("SEQUENCIAL_NOTA_ENTRADA")));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Objeto_Custo_EmpenhoBeforeDelete(TDataSet&) {
  // The expense is offered again exactly when the line is gone: the delete's transaction.
  Q_Viagem_Despesa->Close();
  // Reopened to be sure it holds the expense of the line now being deleted. With no expense there
  // is nothing to free and the delete goes on.
  Q_Viagem_Despesa->Open();
  if (Q_Viagem_Despesa->IsEmpty()) return;
  auto b = core::NovaQuery();
  // The block carries no COMMIT, unlike those of SpeedButton2Click and
  // AtualizarDistribuicaoFinanceira. Adding one would free the expense even when the delete is
  // rolled back afterwards.
  b->SQL.Add("BEGIN /*PRG #1757*/");
  b->SQL.Add("  UPDATE talvo_fis.cte_viagem_despesa SET id_objeto_custo_item_entrada = NULL");
  b->SQL.Add("   WHERE id_cte_viagem_despesa = :id_cte_viagem_despesa;");
  b->SQL.Add("END;");
  b->ParamByName("id_cte_viagem_despesa").SetValue(Q_Viagem_Despesa->FieldByName("ID_CTE_VIAGEM_DESPESA").Value());
  b->ExecSQL();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Objeto_Custo_EmpenhoBeforePost(TDataSet& ds) {
  // The detail form decides which groups of checks apply, through its Mostra methods and its
  // account setting. Each refusal below aborts the post, so the row stays in edit with what was
  // typed.
  TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo& linha = *F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo;
  auto F = [&](const char* n) -> platform::db::TField& { return ds.FieldByName(n); };
  // Text made only of blanks counts as empty too.
  auto vazio = [&](const char* n) { return F(n).IsNull() || platform::Trim(F(n).AsString()).empty(); };
  const Variant nota(h("SEQUENCIAL_NOTA_ENTRADA")), empresa(h("CODIGO_EMPRESA"));

  // 1. Balance.
  {
    // Sums the other lines from the table and leaves out the one being posted, so changing a line
    // from 40 to 45 does not count the old 40 against it. NVL is needed because a comparison with
    // a null ID would match no row and the sum would come out as 0.
    auto q = item_editor::Consulta(
        "SELECT /*PRG #1757*/ NVL(SUM(VALOR), 0) FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
        " WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA AND CODIGO_MATERIAL = :MATERIAL\n"
        "   AND CODIGO_ALMOXARIFADO = :ALMOXARIFADO\n"
        "   AND ID_OBJETO_CUSTO_ITEM_ENTRADA <> NVL(:ID, -1)",
        {{"NOTA", F("SEQUENCIAL_NOTA_ENTRADA").Value()},
         {"MATERIAL", F("CODIGO_MATERIAL").Value()},
         {"ALMOXARIFADO", F("CODIGO_ALMOXARIFADO").Value()},
         {"ID", F("ID_OBJETO_CUSTO_ITEM_ENTRADA").Value()}});
    const double outras = item_editor::Numero(q->Fields(0).Value());
    // Computed from the item's fields, not from A_DISTRIBUIR. Example: goods 100, accessory costs
    // 5, IPI 10, no freight or ICMS-ST and other lines of 60 leave 55, so 55.00 is accepted and
    // 55.01 refused.
    const double limite = f("VALOR_MERCADORIA") + f("DESPESAS_ACESSORIAS") + f("VALOR_IPI") + f("VALOR_FRETE") -
                          outras + f("VALOR_ICMS_ST");
    if (centavosPar(item_editor::Numero(F("VALOR").Value())) > centavosPar(limite))
      recusa("Valor maior que saldo a ser Distribuído!!!");
  }
  // 2. Asset.
  if (linha.MostraBem()) {
    // The user types CODIGO_BEM but the line stores ID_BEM, so the code is translated at each
    // post. A blank code and a code that names no asset both end with ID_BEM null and meet the
    // same refusal.
    if (vazio("CODIGO_BEM"))
      F("ID_BEM").Clear();
    else
      F("ID_BEM").SetValue(core::BuscaValorCampo("TALVO_FIS.BEM", "ID_BEM", "CODIGO_BEM", "", F("CODIGO_BEM").Value()));
    if (F("ID_BEM").IsNull()) {
      // Shown here rather than through recusa because the focus has to move to the asset field
      // between the message and the abort.
      MessageDlg("É obrigatório a escolha um patrimônio.!", TMsgDlgType::mtWarning, mbOK);
      if (linha.DBEdit4->CanFocus()) linha.DBEdit4->SetFocus();
      platform::Abort();
    }
    // A filled DATA_BAIXA means the asset has been written off, which is reason enough to refuse
    // the line.
    if (!core::BuscaValorCampo("TALVO_FIS.BEM", "DATA_BAIXA", "ID_BEM", "", F("ID_BEM").Value()).IsClear())
      recusa("OPERAÇÃO NÃO PERMITIDA! O Bem informado já foi baixado. Por favor verifique.", TMsgDlgType::mtError);
    if (!F("CODIGO_OBJETO_CUSTO").IsNull()) {
      // The cost object may itself be tied to an asset. If it is tied to several, the one with the
      // lowest ID_BEM decides, since only the first row is read.
      auto q = item_editor::Consulta(
          "SELECT /*PRG #1757*/ DATA_BAIXA FROM TALVO_FIS.BEM WHERE CODIGO_OBJETO_CUSTO = :OBJETO"
          " ORDER BY ID_BEM",
          {{"OBJETO", F("CODIGO_OBJETO_CUSTO").Value()}});
      if (!q->IsEmpty() && !q->Fields(0).IsNull())
        recusa("OPERAÇÃO NÃO PERMITIDA! O Objeto de Custo informado está vinculado a um Bem que já foi baixado. Por "
               "favor verifique.",
               TMsgDlgType::mtError);
    }
  }
  // 3. Ledger account.
  if (linha.plano_contas_unificado == 1) {
    // Must run before Q_ContaContabil is read, so that the query answers for the account on this
    // line. When it has no row, both counters below stay 0.
    linha.verifica_conta_contabil(item_editor::Numero(F("CODIGO_EMPENHO").Value()));
    TQuery& conta = *linha.Q_ContaContabil;
    const bool achou = conta.Active() && !conta.IsEmpty();
    const int objetos = achou ? conta.FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() : 0;
    const int centro = achou ? conta.FieldByName("POSSUI_CENTRO_CUSTO").AsInteger() : 0;
    // An account with a list of cost objects accepts only active ones from that list. A line
    // without a cost object finds no row and is refused as well.
    if (objetos >= 1) {
      auto q = item_editor::Consulta(
          "SELECT /*PRG #1757*/ 1 FROM TALVO_GER.OBJETO_CUSTO O, TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO C\n"
          " WHERE O.CODIGO_OBJETO_CUSTO = :OBJETO AND O.ATIVO = 1\n"
          "   AND C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND C.CODIGO_CONTA_CONTABIL = :CONTA",
          {{"OBJETO", F("CODIGO_OBJETO_CUSTO").Value()},
           {"CONTA", conta.FieldByName("CODIGO_CONTA_CONTABIL").Value()}});
      if (q->IsEmpty())
        recusa("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ",
               TMsgDlgType::mtError);
    }
    // An account without cost centres cannot keep a cost object, so code and description are
    // emptied instead of refusing the line. This comes after the check above, which needs the
    // value the user chose.
    if (centro == 0) {
      F("CODIGO_OBJETO_CUSTO").Clear();
      F("DESCRICAO_OBJETO_CUSTO").Clear();
    }
    if (!F("CODIGO_EMPENHO").IsNull()) {
      const int referenciada = linha.Referenciada();
      // The returned text is appended to the WHERE clause and uses the bind names passed in, so
      // they must match the names in params.
      const std::string condicao = dist::CondicaoReferenciada(referenciada, ":NOTA", ":EMPRESA");
      std::string sql =
          "SELECT /*PRG #1754*/ E.CODIGO_EMPENHO\n"
          "  FROM TALVO_GER.EMPENHO E, TALVO_GER.GRUPO_EMPENHO G, TALVO_FIS.CONTA_CONTABIL CC\n"
          " WHERE E.CODIGO_EMPENHO = :EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
          "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
          "   AND CC.CONTA = E.CODIGO_EMPENHO\n"
          "   AND (CC.CODIGO_GRUPO_EMPENHO IS NULL OR CC.CODIGO_GRUPO_EMPENHO = G.CODIGO_GRUPO_EMPENHO)\n"
          "   AND " + dist::EmpresaOuFilial("CC", ":EMPRESA") +
          "\n   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0" + condicao;
      std::vector<std::pair<const char*, Variant>> params{{"EMPENHO", F("CODIGO_EMPENHO").Value()},
                                                          {"EMPRESA", empresa}};
      // Only the extra condition can mention :NOTA, so the value is bound only when there is such
      // a condition.
      if (!condicao.empty()) params.push_back({"NOTA", nota});
      if (item_editor::Consulta(sql, params)->IsEmpty())
        recusa("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É necessário "
               "configurá-la no cadastro de Plano de Contas! ",
               TMsgDlgType::mtError);
    }
  }
  // 4. Fuel.
  if (linha.MostraFrotas() &&
      (item_editor::Numero(F("QUANTIDADE_COMBUSTIVEL").Value()) <= 0 || item_editor::Numero(F("KM_ATUAL").Value()) < 1))
    recusa("O Material pertence a um Grupo da Família combustível. \rOs campos Quantidade e KM Atual são "
           "obrigatórios!");
  // 5. Industrial maintenance.
  if (linha.MostraManutencao() && hs("SITUACAO").substr(0, 1) != "F") {
    // Invoices whose SITUACAO begins with F skip this whole group. For the others the order number
    // comes first and the quantity second, so the user is told about one missing field at a time.
    if (item_editor::Numero(F("NUM_OS_MANUTENCAO_INDUSTRIAL").Value()) == 0)
      recusa("Atenção! A categoria exige que seja informada a ordem de serviço na distribuição financeira do item!");
    if (item_editor::Numero(F("QUANTIDADE_OS_MANUTENCAO").Value()) == 0)
      recusa("Atenção! A categoria exige que seja informada a quantidade executada da ordem de serviço na "
             "distribuição financeira do item!");
    // With 0 as the order, the query brings every service order linked to the invoice's purchase
    // orders. If there is none, any order is accepted; if the list holds 510 and 512, a line with
    // 511 is refused.
    item_editor::Reabre(*Q_VerificaOrdemServicoIndustrial,
                        {{"SEQUENCIAL_NOTA_ENTRADA", Variant(f("SEQUENCIAL_NOTA_ENTRADA"))},
                         {"SEQUENCIAL_ORDEM_SERVICO", Variant(0)}});
    if (!Q_VerificaOrdemServicoIndustrial->IsEmpty() &&
        !Q_VerificaOrdemServicoIndustrial->Locate("SEQUENCIAL_ORDEM_SERVICO", F("NUM_OS_MANUTENCAO_INDUSTRIAL").Value()))
      recusa("Atenção! A categoria exige que seja informada a ordem de serviço na distribuição financeira do item que "
             "esteja relacionado com as Orden(s) de Compra(s) informado(s) na Nota de Entrada!");
  }
}

// ---- the distribution table ---------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton1Click(TObject*) {
  if (Edit2->CanFocus()) Edit2->SetFocus();
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de tabelas de rateio");
  const Variant v = core::F_PesquisaGlobal2->Open(
      "SELECT /*PRG #1757*/ ID_TABELA_RATEIO \"Tabela\", DESCRICAO \"Descrição\" FROM TALVO_GER.TABELA_RATEIO", 1, 2,
      1, core::pgStyle::pgWordSearch);
  // A cancelled search leaves the table field and its description as they were.
  if (v.IsClear()) return;
  Edit2->SetText(v.AsString());
  // Setting the text by code does not fire the exit event, so the handler is called directly to
  // fetch the description.
  Edit2Exit(Edit2);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Edit2Exit(TObject*) {
  if (platform::Trim(Edit2->Text()).empty()) return;
  const Variant descricao = core::BuscaValorCampo("TALVO_GER.TABELA_RATEIO", "DESCRICAO", "ID_TABELA_RATEIO", "",
                                                  Variant(platform::Trim(Edit2->Text())));
  // A key with no table clears the description, so the label cannot go on showing the name of
  // another table.
  Label29->SetCaption(descricao.IsClear() ? "" : descricao.AsString());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton2Click(TObject*) {
  // A key that is no whole number or names no table is refused before anything is written:
  // the block would fail half-way, after the item was stored.
  const std::string texto = platform::Trim(Edit2->Text());
  double tabela = 0;
  if (!texto.empty()) {
    // 12 passes and continues to the lookup; text, or a number with a fraction such as twelve and
    // a half, is refused here.
    if (!platform::TryStrToFloat(texto, tabela) || tabela != std::floor(tabela))
      recusa("'" + texto + "' não é um número de tabela de rateio válido.", TMsgDlgType::mtError);
    if (core::BuscaValorCampo("TALVO_GER.TABELA_RATEIO", "ID_TABELA_RATEIO", "ID_TABELA_RATEIO", "", Variant(tabela))
            .IsClear())
      recusa("Tabela de rateio " + texto + " não cadastrada!", TMsgDlgType::mtError);
  }
  GravaItemPrimeiro();
  // An empty key is no error: the item is stored and the action stops there. Answering no to the
  // question below has the same effect, as the item has already been saved by then.
  if (texto.empty()) return;
  if (MessageDlg("Deseja incluir a Distribuição Financeira com base na Tabela " + Label29->Caption() + "?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  // The block commits by itself: it must not end a save of the caller's.
  item_editor::SemTransacaoAberta();
  auto b = core::NovaQuery();
  b->SQL.Add("BEGIN /*PRG #1757*/");
  b->SQL.Add("  talvo_ger.pkg_tabela_rateio_item.incluir_distribuicao_entrada(:p_id_tabela_rateio,");
  b->SQL.Add("    :p_codigo_almoxarifado, :p_codigo_material, :p_sequencial_nota_entrada);");
  b->SQL.Add("  COMMIT;");
  b->SQL.Add("END;");
  // The lines are created by the database package from the table and the item's keys. They do not
  // pass through this dataset, so AfterInsert and BeforePost do not run for them.
  b->ParamByName("p_id_tabela_rateio").SetAsFloat(tabela);
  b->ParamByName("p_codigo_almoxarifado").SetValue(Variant(f("CODIGO_ALMOXARIFADO")));
  b->ParamByName("p_codigo_material").SetValue(Variant(f("CODIGO_MATERIAL")));
  b->ParamByName("p_sequencial_nota_entrada").SetValue(Variant(h("SEQUENCIAL_NOTA_ENTRADA")));
  b->ExecSQL();
  // The dataset knows nothing of the rows the block wrote, so the lines are read again, then the
  // totals, and last the material lock, which looks at the reopened lines.
  ReabreDistribuicao();
  ReabreTotalCusto();
  materialPelasLinhas();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AtualizarDistribuicaoFinanceira() {
  // The package receives only the item's key and works on the stored row, so pending edits have to
  // be saved first. As in SpeedButton2Click, the block commits, which is why no transaction may be
  // open when it starts.
  GravaItemPrimeiro();
  item_editor::SemTransacaoAberta();
  auto b = core::NovaQuery();
  b->SQL.Add("BEGIN /*PRG #1757*/");
  b->SQL.Add("  TALVO_MAT.PKG_ITEM_ENTRADA.atualizar_distribuicao_financ(:SEQUENCIAL_ITEM_ENTRADA);");
  b->SQL.Add("  COMMIT;");
  b->SQL.Add("END;");
  b->ParamByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(Variant(f("SEQUENCIAL_ITEM_ENTRADA")));
  b->ExecSQL();
  // The package changes the lines in the database behind the dataset, so both queries are reopened
  // to show the result.
  ReabreDistribuicao();
  ReabreTotalCusto();
}

}  // namespace entry_invoice
