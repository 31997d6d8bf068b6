// U_Nota_Entrada_Detalhe_Item_Despesa_Novo.cpp - the trip-expense list and its import.
//
// Rules:
//   1. marks and edited values live in Q_ViagemDespesa's cache; a search that
//      changes the statement reloads it and drops them;
//   2. the import writes the lines and the links in one transaction;
//   3. a link is written only where the expense has none; a changed row that
//      was not imported keeps whatever link it has;
//   4. an expense linked by another session meanwhile rolls the whole import
//      back with a message naming it.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Despesa_Novo.h"

#include "core/ConsultasMantidas.h"
#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "entry_invoice/CriaControle.h"

#include <vector>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// The list is a join wrapped in an outer SELECT, so each result column has one plain name, the
// same name the grid columns and the search conditions use. The vehicle and the cost object are
// outer-joined: an expense without either is still listed. The ledger account is inner-joined,
// which is what limits the list to the given company. SELECIONADO is a constant 0 here, so the
// marks exist only in the dataset and each opening starts without them.
constexpr const char* kDespesas =
    "SELECT * FROM (\n"
    "SELECT /*PRG #1757*/ D.ID_CTE_VIAGEM, D.ID_CTE_VIAGEM_DESPESA, D.ID_OBJETO_CUSTO_ITEM_ENTRADA, D.QUANTIDADE,\n"
    "       D.DESPESA_VALOR, D.ID_BEM, B.DESCRICAO DESCRICAO_BEM, D.CODIGO_CONTA_CONTABIL,\n"
    "       CC.CONTA CONTA_CONTABIL, CC.DESCRICAO DESCRICAO_CONTA, D.CODIGO_OBJETO_CUSTO,\n"
    "       OC.DESCRICAO DESCRICAO_OBJ_CUSTO, 0 SELECIONADO\n"
    "  FROM TALVO_FIS.CTE_VIAGEM_DESPESA D, TALVO_FIS.BEM B, TALVO_FIS.CONTA_CONTABIL CC, TALVO_GER.OBJETO_CUSTO OC\n"
    " WHERE D.CODIGO_FORNECEDOR = :codigo_fornecedor\n"
    "   AND CC.CODIGO_CONTA_CONTABIL = D.CODIGO_CONTA_CONTABIL\n"
    "   AND CC.CODIGO_EMPRESA = :codigo_empresa\n"
    "   AND D.ID_OBJETO_CUSTO_ITEM_ENTRADA IS NULL\n"
    "   AND B.ID_BEM (+) = D.ID_BEM\n"
    "   AND OC.CODIGO_OBJETO_CUSTO (+) = D.CODIGO_OBJETO_CUSTO\n"
    ") ORDER BY ID_CTE_VIAGEM, ID_CTE_VIAGEM_DESPESA";

constexpr const char* kParametro = "PESQUISA_VALOR";

// These texts are both the items of ComboBox2 and the values Predicado compares with, letter by
// letter; changing one here without changing it there turns that operator into the fallback, a
// "contains" search. FormShow preselects the first.
const char* const kOperadores[] = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};

// Null counts as 0: an expense without a value adds nothing to the total, and a null mark reads as
// unmarked.
double numero(const Variant& v) { return v.IsClear() ? 0 : v.AsFloat(); }

}  // namespace

// Holds the data objects that the public pointers Q_ViagemDespesa and ds_ViagemDespesa point to,
// so those pointers are valid only as long as the form. despesas comes before ds because ds takes
// its address when it is built.
struct TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::Impl {
  TQuery despesas;
  platform::db::TUpdateSQL upd;
  platform::db::TDataSource ds{&despesas};
  /// The item's keys at Abre.
  Variant nota, material, almoxarifado;
  /// The condition and bound value of the search last applied.
  std::string condicao, valor;
};

// Sets up the query and its events first and the controls afterwards, since the grid view needs
// the data source. The list is not opened here; that is left to Abre, which supplies the company
// and the supplier.
TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::TF_Nota_Entrada_Detalhe_Item_Despesa_Novo(TComponent* owner)
    : TF_EntryGrid2(owner), d(std::make_unique<Impl>()) {
  SetName("F_Nota_Entrada_Detalhe_Item_Despesa_Novo");
  SetCaption("Distribuição Financiera de Despesa");
  SetBounds(0, 0, 900, 500);
  Q_ViagemDespesa = &d->despesas;
  ds_ViagemDespesa = &d->ds;
  Q_ViagemDespesa->Name = "Q_ViagemDespesa";
  Q_ViagemDespesa->DatabaseName = "Data_Base";
  Q_ViagemDespesa->SQL.SetText(kDespesas);
  d->upd.Name = "UpdateSQL1";
  // The link only where there is none; a row changed but not imported keeps its link.
  d->upd.ModifySQL.SetText(
      "UPDATE /*PRG #1757*/ talvo_fis.cte_viagem_despesa\n"
      "   SET id_objeto_custo_item_entrada = NVL(:ID_OBJETO_CUSTO_ITEM_ENTRADA, id_objeto_custo_item_entrada)\n"
      " WHERE id_cte_viagem_despesa = :OLD_ID_CTE_VIAGEM_DESPESA\n"
      "   AND (id_objeto_custo_item_entrada IS NULL OR :ID_OBJETO_CUSTO_ITEM_ENTRADA IS NULL)");
  // The update object has only a modify statement, and that one sets only the link column. A mark
  // or an edited DESPESA_VALOR is therefore never written back to the expense; the edited value
  // reaches the database only as VALOR of the new cost line.
  Q_ViagemDespesa->UpdateObject = &d->upd;
  // With cached updates a Post stays in memory, so the user can mark and edit freely; the database
  // sees nothing until btnGravarClick calls ApplyUpdates.
  Q_ViagemDespesa->SetCachedUpdates(true);
  ds_ViagemDespesa->Name = "ds_ViagemDespesa";
  // Runs at each opening, including the reopening done by a search. The test of lblTotal covers an
  // opening before the label exists, as it is created near the end of the constructor.
  Q_ViagemDespesa->AfterOpen = [this](TDataSet& ds) {
    if (platform::db::TField* f = ds.FindField("DESPESA_VALOR")) f->DisplayFormat = "0.00";
    if (lblTotal) AtualizaTotal();  // a reopened list has no marks
  };
  // Each Post comes through here, whether from the grid, from marca or from the import loop, so
  // the total follows both the marks and the edited values.
  Q_ViagemDespesa->AfterPost = [this](TDataSet&) { AtualizaTotal(); };

  for (TControl* c : std::initializer_list<TControl*>{B_Novo, B_Altera, B_Exclui, B_Filtro, B_Print, ToolButton1,
                                                      ToolButton2})
    c->SetVisible(false);
  btnGravar = CriaControle<TSpeedButton>(this, ToolBar1, "btnGravar", 0, 0, 70, 26);  // as high as the toolbar
  btnGravar->SetCaption("&Grava");
  btnLocalizar = CriaControle<TSpeedButton>(this, ToolBar1, "btnLocalizar", 70, 0, 70, 26);
  btnLocalizar->SetCaption("&Localizar");

  Panel2 = CriaControle<TPanel>(this, this, "Panel2", 0, 40, 900, 48);
  auto rotulo = [this](TWinControl* p, const char* nome, const char* texto, int x, int y) {
    auto* l = CriaControle<TLabel>(this, p, nome, x, y, 120, 13);
    l->SetCaption(texto);
    return l;
  };
  rotulo(Panel2, "Label1", "&Campo", 8, 4);
  ComboCampo = CriaControle<TComboBox>(this, Panel2, "ComboCampo", 8, 20, 180, 21);
  ComboCampo->Style = TComboBoxStyle::csDropDownList;
  rotulo(Panel2, "Label2", "&Operador", 196, 4);
  ComboBox2 = CriaControle<TComboBox>(this, Panel2, "ComboBox2", 196, 20, 100, 21);
  ComboBox2->Style = TComboBoxStyle::csDropDownList;
  for (const char* o : kOperadores) ComboBox2->Items().Add(o);
  rotulo(Panel2, "Label3", "Co&nteúdo", 304, 4);
  edPesquisa = CriaControle<TEdit>(this, Panel2, "edPesquisa", 304, 20, 300, 21);

  grdClientes = CriaControle<TcxGrid>(this, this, "grdClientes", 0, 88, 900, 340);
  grdClientesDBBandedTableView1 = new TcxGridDBBandedTableView(this);
  TcxGridDBBandedTableView& v = *grdClientesDBBandedTableView1;
  v.SetName("grdClientesDBBandedTableView1");
  v.DataController.DataSource = ds_ViagemDespesa;
  v.DataController.KeyFieldNames = "ID_CTE_VIAGEM_DESPESA";
  // Rows can only be changed: the update object has no statement for an inserted or deleted row.
  v.OptionsData.Inserting = v.OptionsData.Deleting = false;
  v.OptionsView.GroupByBox = false;
  v.OptionsView.Footer = true;
  // The position in this list is the number used as banda in the columns below: band 1, "Veículo",
  // groups ID_BEM and DESCRICAO_BEM, while bands 0 and 4 have no title.
  v.Bands = {"", "Veículo", "Conta contábil", "Objeto de Custo", ""};
  struct Coluna {
    const char* campo;
    const char* titulo;
    int banda;
    bool editavel;
  };
  // The order and the titles matter beyond the display. FormShow copies the titles to ComboCampo
  // in column order and preselects index 2, here "Cód. Veiculo", and btnLocalizarClick finds the
  // column again by its title, taking the first match, so titles must stay distinct.
  const Coluna colunas[] = {
      {"SELECIONADO", "Selecionado", 0, true},
      {"ID_CTE_VIAGEM", "Viagem", 0, false},
      {"ID_BEM", "Cód. Veiculo", 1, false},
      {"DESCRICAO_BEM", "Descrição Veiculo", 1, false},
      {"CONTA_CONTABIL", "Conta", 2, false},
      {"DESCRICAO_CONTA", "Descrição Conta", 2, false},
      {"CODIGO_OBJETO_CUSTO", "Cód. Obj. Custo", 3, false},
      {"DESCRICAO_OBJ_CUSTO", "Descrição Objeto Custo", 3, false},
      {"DESPESA_VALOR", "Valor Despesa", 4, true},
  };
  for (const Coluna& c : colunas) {
    TcxGridDBColumn* col = v.CreateColumn(std::string("grdClientesDBBandedTableView1") + c.campo, c.titulo, c.campo, c.editavel);
    col->BandIndex = c.banda;
    // The mark is a number in the dataset, so the box is mapped to 1 and 0, the values that marca,
    // AtualizaTotal and the import test.
    if (std::string(c.campo) == "SELECIONADO") {
      col->Kind = TcxColumnKind::CheckBox;
      col->Properties.ValueChecked = "1";
      col->Properties.ValueUnchecked = "0";
    }
    // A changed cell is posted at once instead of when the row is left, which lets AfterPost
    // refresh the total right after a click on the box.
    col->Properties.ImmediatePost = true;
  }
  // This footer item has no condition on the mark; the total of the marked expenses is kept apart,
  // in lblTotal.
  TcxGridSummaryItem soma;
  soma.Column = v.GetColumnByFieldName("DESPESA_VALOR");
  soma.Format = " ,0.00;- ,0.00";
  v.FooterSummaryItems.push_back(soma);
  grdClientes->AddLevel(&v);

  auto* rodape = CriaControle<TPanel>(this, this, "Panel3", 0, 428, 900, 40);
  rotulo(rodape, "Label4", "Total Selecionado:", 8, 12);
  lblTotal = CriaControle<TLabel>(this, rodape, "lblTotal", 110, 12, 120, 13);
  lblTotal->SetAlignment(TAlignment::taRightJustify);
  btnInverterTodosImportar = CriaControle<TSpeedButton>(this, rodape, "btnInverterTodosImportar", 480, 6, 130, 28);
  btnInverterTodosImportar->SetCaption("Inverter Seleção");
  btnDesmarcarTodosImportar = CriaControle<TSpeedButton>(this, rodape, "btnDesmarcarTodosImportar", 614, 6, 130, 28);
  btnDesmarcarTodosImportar->SetCaption("Desmarcar Todos");
  btnMarcarTodosImportar = CriaControle<TSpeedButton>(this, rodape, "btnMarcarTodosImportar", 748, 6, 130, 28);
  btnMarcarTodosImportar->SetCaption("Selecionar Todos");

  btnGravar->OnClick = [this](TObject* s) { btnGravarClick(s); };
  btnLocalizar->OnClick = [this](TObject* s) { btnLocalizarClick(s); };
  edPesquisa->OnExit = [this](TObject* s) { edPesquisaExit(s); };
  btnMarcarTodosImportar->OnClick = [this](TObject* s) { btnMarcarTodosImportarClick(s); };
  btnDesmarcarTodosImportar->OnClick = [this](TObject* s) { btnDesmarcarTodosImportarClick(s); };
  btnInverterTodosImportar->OnClick = [this](TObject* s) { btnInverterTodosImportarClick(s); };
}

// Defined here and not in the header because the unique_ptr can only delete Impl where the type is
// complete.
TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::~TF_Nota_Entrada_Detalhe_Item_Despesa_Novo() = default;

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::FormCreate(TObject* Sender) {
  TF_EntryGrid2::FormCreate(Sender);
  // Tells the inherited grid form which dataset it works on.
  MainTable = Q_ViagemDespesa;
}

// Copies the item's keys now, so the import writes its lines to the item that was current at this
// call, even if the caller's dataset moves to another row later. The query is closed before its
// parameters change and reopened to read the new supplier's expenses.
void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::Abre(double CodigoEmpresa, double CodigoFornecedor,
                                                     const TDataSet& item) {
  d->nota = item.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
  d->material = item.FieldByName("CODIGO_MATERIAL").Value();
  d->almoxarifado = item.FieldByName("CODIGO_ALMOXARIFADO").Value();
  Q_ViagemDespesa->Close();
  Q_ViagemDespesa->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
  Q_ViagemDespesa->ParamByName("codigo_fornecedor").SetAsFloat(CodigoFornecedor);
  Q_ViagemDespesa->Open();
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::FormShow(TObject* Sender) {
  TF_EntryGrid2::FormShow(Sender);
  // The form may be shown more than once; without the Clear the titles would be added again each
  // time.
  ComboCampo->Items().Clear();
  TcxGridDBBandedTableView& v = *grdClientesDBBandedTableView1;
  for (int i = 0; i < v.ColumnCount(); ++i) ComboCampo->Items().Add(v.Columns(i)->Caption);
  ComboCampo->SetItemIndex(2);
  ComboBox2->SetItemIndex(0);
  lblTotal->SetCaption(platform::FormatFloat(",0000000000.00", 0));
}

// ---- search -----------------------------------------------------------------------------------------

std::string TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::Predicado(const std::string& Operador,
                                                                 const std::string& Campo) {
  // Campo goes into the statement as it stands and so must be a column name of the list, while the
  // searched text enters only through the parameter. The column is upper-cased, so the caller must
  // bind an upper-case value. "Iniciado" on DESCRICAO_BEM gives "UPPER(DESCRICAO_BEM) LIKE
  // :PESQUISA_VALOR || '%'".
  const std::string coluna = "UPPER(" + Campo + ")";
  const std::string p = std::string(":") + kParametro;
  if (Operador == "Contendo") return coluna + " LIKE '%' || " + p + " || '%'";
  if (Operador == "Iniciado") return coluna + " LIKE " + p + " || '%'";
  if (Operador == "Finalizado") return coluna + " LIKE '%' || " + p;
  for (const char* o : {"=", "<", "<=", ">", ">=", "<>"})
    if (Operador == o) return coluna + " " + o + " " + p;
  // Any other operator text, an empty one included, searches as "Contendo".
  return coluna + " LIKE '%' || " + p + " || '%'";
}

// Turns the three search controls into a condition and a value for AplicaFiltro: the title gives
// the column, the column its field, and the field's type decides how the text is prepared.
void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::btnLocalizarClick(TObject*) {
  TcxGridDBBandedTableView& v = *grdClientesDBBandedTableView1;
  const TcxGridColumn* coluna = nullptr;
  for (int i = 0; i < v.ColumnCount() && !coluna; ++i)
    if (v.Columns(i)->Caption == ComboCampo->Text()) coluna = v.Columns(i);
  if (!coluna) return;
  TCursorGuard ampulheta;
  const std::string texto = platform::Trim(edPesquisa->Text());
  // An empty text takes the search away and brings back the supplier's whole list.
  if (texto.empty()) {
    AplicaFiltro("", "");
    return;
  }
  const std::string campo = coluna->DataBinding.FieldName;
  const platform::db::TField* f = Q_ViagemDespesa->FindField(campo);
  std::string valor;
  // A column without a field in the dataset is treated as text, so its value is not checked as a
  // number.
  if (!f || f->DataType() == platform::db::TFieldType::ftString || f->DataType() == platform::db::TFieldType::ftMemo) {
    valor = platform::AnsiUpperCase(texto);
  } else {
    double n = 0;
    if (!platform::TryStrToFloat(texto, n)) {
      MessageDlg("Valor Inválido!", TMsgDlgType::mtError, mbOK);
      // Abort ends the click without a second message, before AplicaFiltro, so the current list
      // and its marks stay as they are.
      platform::Abort();
    }
    // The number is written back in its plain form, so "0150" is searched as "150".
    valor = platform::FloatToStr(n);
  }
  AplicaFiltro(Predicado(ComboBox2->Text(), campo), platform::Trim(platform::AnsiUpperCase(valor)));
}

// Leaving the edit empty does not clear a search; only the button does that. Leaving it with an
// unchanged text is harmless to the marks, because AplicaFiltro returns early for the same
// condition and value.
void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::edPesquisaExit(TObject* Sender) {
  if (!platform::Trim(edPesquisa->Text()).empty()) btnLocalizarClick(Sender);
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::AplicaFiltro(const std::string& Condicao, const std::string& Valor) {
  // The value is bound: a new value under the same condition leaves the statement as it was,
  // so the search runs whenever condition or value differ from the last ones, compared exactly.
  if (Condicao == d->condicao && Valor == d->valor && Q_ViagemDespesa->Active()) return;
  // The inherited method puts the condition into the statement. The new search is remembered only
  // after it returns, so an exception there leaves the previous one on record. If the Open below
  // fails, the query stays inactive and the same search can be run again.
  TF_EntryGrid2::AplicaFiltro(Condicao);
  d->condicao = Condicao;
  d->valor = Valor;
  // Without a condition there is no value to bind.
  if (Condicao.empty()) return;
  platform::db::TParam* p = Q_ViagemDespesa->Params().FindParam(kParametro);
  if (!p) return;
  TCursorGuard ampulheta;
  // A bound value takes effect only on a new Open, which reads the rows again and so discards
  // marks and edits not yet imported.
  Q_ViagemDespesa->Close();
  p->SetAsString(Valor);
  Q_ViagemDespesa->Open();
}

// ---- marks and total --------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::marca(int como) {
  TcxGridDBBandedTableView& v = *grdClientesDBBandedTableView1;
  TQuery& q = *Q_ViagemDespesa;
  if (!q.Active() || q.IsEmpty()) return;
  // the keys of the listed rows, in display order
  std::vector<Variant> chaves;
  {
    const platform::db::TBookmark b = q.GetBookmark();
    std::vector<Variant> todas;
    for (q.First(); !q.Eof(); q.Next()) todas.push_back(q.FieldByName("ID_CTE_VIAGEM_DESPESA").Value());
    q.GotoBookmark(b);
    for (int r : v.ViewOrder())
      if (r >= 0 && r < static_cast<int>(todas.size())) chaves.push_back(todas[static_cast<std::size_t>(r)]);
  }
  for (const Variant& k : chaves) {
    if (!q.Locate("ID_CTE_VIAGEM_DESPESA", k)) continue;
    const int atual = static_cast<int>(numero(q.FieldByName("SELECIONADO").Value()));
    const int novo = como == 2 ? 1 - atual : como;
    // A row that already has the wanted mark is not posted, which keeps it out of the cached
    // updates and spares a recalculation of the total.
    if (novo == atual) continue;
    if (q.State() != TDataSetState::dsEdit) q.Edit();
    q.FieldByName("SELECIONADO").SetAsInteger(novo);
    q.Post();
  }
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::btnMarcarTodosImportarClick(TObject*) { marca(1); }
void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::btnDesmarcarTodosImportarClick(TObject*) { marca(0); }
void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::btnInverterTodosImportarClick(TObject*) { marca(2); }

// Walks the whole dataset and adds the value of the marked rows: 100.00 marked, 50.00 unmarked and
// 25.50 marked give 125.50. A closed or empty list shows zero. It must return to the row it
// started from, since it also runs from the Post inside the import loop, which then goes on with
// Next.
void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::AtualizaTotal() {
  TQuery& q = *Q_ViagemDespesa;
  double total = 0;
  if (q.Active() && !q.IsEmpty()) {
    const platform::db::TBookmark b = q.GetBookmark();
    q.DisableControls();
    for (q.First(); !q.Eof(); q.Next())
      if (numero(q.FieldByName("SELECIONADO").Value()) == 1) total += numero(q.FieldByName("DESPESA_VALOR").Value());
    q.GotoBookmark(b);
    q.EnableControls();
  }
  lblTotal->SetCaption(platform::FormatFloat(",00000000.00", total));
}

// ---- import -----------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::btnGravarClick(TObject*) {
  TQuery& q = *Q_ViagemDespesa;
  // Closes the form on each way out, whether the import succeeded, failed or had nothing to do. As
  // the first guard declared it is the last to act, after the transaction has ended and the
  // controls are enabled again.
  struct Fecha {
    TF_Nota_Entrada_Detalhe_Item_Despesa_Novo& f;
    ~Fecha() { f.Close(); }
  } fecha{*this};
  // 1.
  if (q.State() == TDataSetState::dsEdit) q.Post();
  if (!q.Active() || q.IsEmpty()) return;
  // 2., 3., 4. Lines and links together.
  platform::db::TDatabase* banco = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!banco) throw platform::Exception("Banco de dados \"Data_Base\" não encontrado.");
  q.DisableControls();
  struct Libera {
    TQuery& q;
    ~Libera() { q.EnableControls(); }
  } libera{q};
  // From here on, any exception leaves before Commit, and the guard then undoes the lines and
  // links written so far.
  platform::db::TransactionGuard tx(*banco);
  const core::ConsultasMantidas consultas;  // the sequence and the commitment, read for every line
  auto insere = core::NovaQuery();
  insere->SQL.SetText(
      "INSERT /*PRG #1757*/ INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA,\n"
      "  SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ID_BEM, CODIGO_MATERIAL,\n"
      "  CODIGO_ALMOXARIFADO, QUANTIDADE_COMBUSTIVEL)\n"
      "VALUES (:ID, :NOTA, :OBJETO, :EMPENHO, :VALOR, :BEM, :MATERIAL, :ALMOXARIFADO, :QUANTIDADE)");
  // The statement and the list's columns stay as they are through the loop: parameters and fields are found once.
  platform::db::TParam &pId = insere->ParamByName("ID"), &pNota = insere->ParamByName("NOTA"),
                       &pObjeto = insere->ParamByName("OBJETO"), &pEmpenho = insere->ParamByName("EMPENHO"),
                       &pValor = insere->ParamByName("VALOR"), &pBem = insere->ParamByName("BEM"),
                       &pMaterial = insere->ParamByName("MATERIAL"),
                       &pAlmoxarifado = insere->ParamByName("ALMOXARIFADO"),
                       &pQuantidade = insere->ParamByName("QUANTIDADE");
  // The invoice, material and warehouse are the same for each line, so they are bound once; the
  // other parameters are set again for each expense.
  pNota.SetValue(d->nota);
  pMaterial.SetValue(d->material);
  pAlmoxarifado.SetValue(d->almoxarifado);
  // These references stay on the same fields while the cursor moves, so Value() gives the content
  // of the current row at each pass.
  const platform::db::TField &selecionado = q.FieldByName("SELECIONADO"), &objeto = q.FieldByName("CODIGO_OBJETO_CUSTO"),
                             &conta = q.FieldByName("CODIGO_CONTA_CONTABIL"), &valor = q.FieldByName("DESPESA_VALOR"),
                             &bem = q.FieldByName("ID_BEM"), &quantidade = q.FieldByName("QUANTIDADE"),
                             &despesa = q.FieldByName("ID_CTE_VIAGEM_DESPESA");
  platform::db::TField& ligacao = q.FieldByName("ID_OBJETO_CUSTO_ITEM_ENTRADA");
  std::vector<std::pair<Variant, double>> importadas;  // expense, its new line
  for (q.First(); !q.Eof(); q.Next()) {
    if (numero(selecionado.Value()) != 1) continue;
    // The number is obtained before the insert because it is used twice: as the key of the new
    // line and as the link stored in the expense.
    const double id = core::BuscaSequencia("talvo_mat.Sq_Objeto_Custo_Item_Entrada");
    pId.SetAsFloat(id);
    pObjeto.SetValue(objeto.Value());
    // The list does not carry the commitment; it is looked up by the expense's ledger account.
    pEmpenho.SetValue(
        core::BuscaValorCampo("TALVO_GER.EMPENHO", "CODIGO_EMPENHO", "CODIGO_CONTA_CONTABIL", "", conta.Value()));
    // This is the value as shown in the list, with the user's change if there was one.
    pValor.SetValue(valor.Value());
    pBem.SetValue(bem.Value());
    pQuantidade.SetValue(quantidade.Value());
    insere->ExecSQL();
    // The link is only cached here and is sent by ApplyUpdates after the loop, when each line it
    // may point to has already been inserted.
    q.Edit();
    ligacao.SetAsFloat(id);
    q.Post();
    importadas.emplace_back(despesa.Value(), id);
  }
  try {
    // The modify statement finds no row for an expense that already has a link, and the handler
    // below counts on that arriving as a database error.
    q.ApplyUpdates();
  } catch (const platform::db::EDatabaseError&) {
    // An expense linked by another session since the list was read stops the whole import
    // (a link to a line of this import is this import's own, written before the failure).
    for (const auto& [despesa, linha] : importadas) {
      const Variant ligada = core::BuscaValorCampo("TALVO_FIS.CTE_VIAGEM_DESPESA", "ID_OBJETO_CUSTO_ITEM_ENTRADA",
                                                   "ID_CTE_VIAGEM_DESPESA", "", despesa);
      if (!ligada.IsClear() && ligada.AsFloat() != linha)
        throw platform::Exception("A despesa " + despesa.AsString() +
                                  " já foi distribuída por outro usuário. Nenhuma despesa foi importada.");
    }
    // No expense was taken by someone else, so the original error goes on unchanged.
    throw;
  }
  // The database commit comes first: the cached changes are dropped only once they are permanent.
  tx.Commit();
  q.CommitUpdates();
}

}  // namespace entry_invoice
