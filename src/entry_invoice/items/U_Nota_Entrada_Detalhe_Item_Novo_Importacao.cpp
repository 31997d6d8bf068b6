// U_Nota_Entrada_Detalhe_Item_Novo_Importacao.cpp - the item editor's tab
// "Importação": the import declaration, its values, the intermediation and
// the declaration's additions.
//
// All but the additions are columns of the item. The additions are rows of
// TALVO_MAT.ITEM_ENTRADA_ADICAO (Q_Adicao), read-only in the grid and edited
// in the addition editor, which saves each in its own transaction; adding one
// stores the item first, so that the row can refer to it.
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_NotaEntradaDetalheItemAdicao_Novo.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "platform/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using item_editor::Foca;
using item_editor::novo;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;

namespace {

// The supplier's name and code come from subqueries and not from a join, so an addition stays one
// row. If suppliers 10 and 25 share the entity, MIN gives 10; if there is none, both columns are
// null and the addition is still listed. The two columns are for display and do not appear in the
// insert or update statements.
constexpr const char* kAdicoes =
    "SELECT /*PRG #1757*/ A.ID_ITEM_ENTRADA_ADICAO, A.SEQUENCIAL_ITEM_ENTRADA, A.NUMERO_ADICAO,\n"
    "       A.CODIGO_FABRICANTE, A.DESCONTO,\n"
    "       (SELECT MIN(F.RAZAO_SOCIAL) FROM TALVO_MAT.FORNECEDOR F\n"
    "         WHERE F.ID_ENTIDADE = A.CODIGO_FABRICANTE) RAZAO_SOCIAL_FABRICANTE,\n"
    "       (SELECT MIN(F.CODIGO_FORNECEDOR) FROM TALVO_MAT.FORNECEDOR F\n"
    "         WHERE F.ID_ENTIDADE = A.CODIGO_FABRICANTE) CODIGO_FORNECEDOR\n"
    "  FROM TALVO_MAT.ITEM_ENTRADA_ADICAO A\n"
    " WHERE A.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
    " ORDER BY A.ID_ITEM_ENTRADA_ADICAO";

// The position is the stored value: montaImportacao numbers the entries from 1, so the first is
// stored as 1 and the last as 13. Inserting or moving an entry would change the meaning of stored
// items, and MostraViaTransporte relies on the first place.
const char* const kVias[] = {"Marítima", "Fluvial", "Lacustre", "Aérea", "Postar", "Ferroviária", "Rodoviária",
                             "Conduto / Rede Transmissão", "Meios Próprios", "Entrada / Saída Ficta", "Courier",
                             "Em mãos", "Por reboque"};

}  // namespace

// Offers active suppliers under the same condition as FornecedorAtivo, so that a code picked from
// this list is also found when the exit looks it up.
std::string TF_Nota_Entrada_Detalhe_Item_Novo::sqlFornecedoresAtivos() {
  return "SELECT /*PRG #1757*/ CODIGO_FORNECEDOR \"Código\", RAZAO_SOCIAL \"Razão Social\", CGC \"CGC\",\n"
         "       NOME_FANTASIA \"Fantasia\"\n"
         "  FROM TALVO_MAT.FORNECEDOR WHERE SITUACAO = 'A' ORDER BY RAZAO_SOCIAL";
}

// Returns the name and the entity of an active supplier, or null for both if the code is unknown
// or the supplier is not active. Callers can store the pair as it is, which clears the old values
// when nothing is found.
std::pair<Variant, Variant> TF_Nota_Entrada_Detalhe_Item_Novo::FornecedorAtivo(const std::string& Codigo) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT /*PRG #1757*/ RAZAO_SOCIAL, ID_ENTIDADE FROM TALVO_MAT.FORNECEDOR\n"
      " WHERE CODIGO_FORNECEDOR = :codigo AND SITUACAO = 'A'");
  q->ParamByName("codigo").SetAsString(platform::Trim(Codigo));
  q->Open();
  if (q->IsEmpty()) return {Variant::Null(), Variant::Null()};
  return {q->FieldByName("RAZAO_SOCIAL").Value(), q->FieldByName("ID_ENTIDADE").Value()};
}

void TF_Nota_Entrada_Detalhe_Item_Novo::montaImportacao() {
  auto campo = [this](auto* c, const char* nomeCampo) { return item_editor::Liga(d->liga, c, nomeCampo); };
  int rotulos = 0;
  // The y here is already the label's own. The edit helper passes its y less 15, so an edit at 24
  // has its label at 9, and the loose label of the AFRMM edit uses the same 9.
  auto rotulo = [&](TWinControl* pai, const char* titulo, int x, int y, int w = 150) {
    auto* l = novo<TLabel>(this, pai, ("Label_Importacao_" + std::to_string(++rotulos)).c_str(), x, y, w, 13);
    l->SetCaption(titulo);
    return l;
  };
  auto edit = [&](TWinControl* pai, const char* nome, const char* nomeCampo, const char* titulo, int x, int y,
                  int w = 100) {
    rotulo(pai, titulo, x, y - 15, w);
    return campo(novo<TDBEdit>(this, pai, nome, x, y, w, 21), nomeCampo);
  };
  auto botao = [this](TWinControl* pai, const char* nome, int x, int y) {
    // The button is 22 high and goes one above the given y, so it can be given the same y as the
    // edit of 21 beside it.
    auto* b = novo<TSpeedButton>(this, pai, nome, x, y - 1, 23, 22);
    b->SetHint("Pesquisa (F3)");
    b->SetShowHint(true);
    return b;
  };
  auto radio = [&](TWinControl* pai, const char* nome, const char* nomeCampo, const char* titulo, int x, int y, int w,
                   int h, std::initializer_list<const char*> itens, int primeiro) {
    auto* r = campo(novo<TDBRadioGroup>(this, pai, nome, x, y, w, h), nomeCampo);
    r->SetCaption(titulo);
    // Stored values count up from primeiro, while ItemIndex counts from 0. The declaration type
    // stores 0 and 1; the intermediation type stores 1, 2 and 3, so its second entry has index 1
    // but value 2.
    int valor = primeiro;
    for (const char* i : itens) {
      r->Items().Add(i);
      // Items and Values are matched by position and have to grow together.
      r->Values.push_back(std::to_string(valor++));
    }
    return r;
  };
  auto pagina = [this](const char* nome, const char* titulo) {
    auto* t = new TTabSheet(this);
    t->SetName(nome);
    t->SetCaption(titulo);
    t->SetPageControl(PageControlImportacao);
    return t;
  };
  PageControlImportacao = novo<TPageControl>(this, TS_Importacao, "PageControlImportacao", 0, 0, 1010, 200);
  tsDeclaracaoImportacao = pagina("tsDeclaracaoImportacao", "Declaração de Importação");
  tsValoresImportacao = pagina("tsValoresImportacao", "Valores");
  tsIntermediador = pagina("tsIntermediador", "Intermediador");
  tsAdicao = pagina("tsAdicao", "Adição");

  // "Declaração de Importação"
  rgTipoDI = radio(tsDeclaracaoImportacao, "rgTipoDI", "TIPO_DI", "Tipo DI", 8, 4, 260, 60,
                   {"Declaração de Importação", "Declaração Simplificada de Importação"}, 0);
  DBEditNumeroDI = edit(tsDeclaracaoImportacao, "DBEditNumeroDI", "NUMERO_DI", "Número DI", 280, 24, 120);
  DBEditAtoDrawback =
      edit(tsDeclaracaoImportacao, "DBEditAtoDrawback", "NUMERO_ACDRAW", "Ato Concessório Drawback", 410, 24, 140);
  DBEditDataRegistroDI =
      edit(tsDeclaracaoImportacao, "DBEditDataRegistroDI", "DATA_REGISTRO_DI", "Data Registro DI", 560, 24);
  DBEdit66 = edit(tsDeclaracaoImportacao, "DBEdit66", "UF_DESEMBARACO", "UF Desembaraço", 8, 90, 40);
  // The state is looked up by equality, so sp is turned into SP while typing; otherwise its
  // description might not be found.
  DBEdit66->SetCharCase(TEditCharCase::ecUpperCase);
  B_UF_Desembaracao = botao(tsDeclaracaoImportacao, "B_UF_Desembaracao", 50, 90);
  DBTextUFDesembaraco = campo(novo<TDBText>(this, tsDeclaracaoImportacao, "DBTextUFDesembaraco", 76, 93, 200, 17),
                              "UF_DESEMBARACO_DESCRICAO");
  DBEditLocalDesembaraco =
      edit(tsDeclaracaoImportacao, "DBEditLocalDesembaraco", "LOCAL_DESEMBARACO", "Local Desembaraço", 280, 90, 270);
  DBEditDataDesembaraco =
      edit(tsDeclaracaoImportacao, "DBEditDataDesembaraco", "DATA_DESEMBARACO", "Data Desembaraço", 560, 90);
  DBEdtExportador =
      edit(tsDeclaracaoImportacao, "DBEdtExportador", "CODIGO_FORNECEDOR_EXPORTADOR", "Exportador", 8, 140, 80);
  B_exportador = botao(tsDeclaracaoImportacao, "B_exportador", 90, 140);
  DBTxtEsportador = campo(novo<TDBText>(this, tsDeclaracaoImportacao, "DBTxtEsportador", 116, 143, 400, 17),
                          "RAZAO_FORNECEDOR_EXPORTADOR");
  // "Valores"
  DBEditBaseImportacao =
      edit(tsValoresImportacao, "DBEditBaseImportacao", "BASE_CALCULO_IMPORTACAO", "Base Cálculo Imposto", 8, 24);
  DBEditDespesasAduaneiras =
      edit(tsValoresImportacao, "DBEditDespesasAduaneiras", "DESPESAS_ADUANEIRAS", "Despesas Aduaneiras", 160, 24);
  DBEditImpostoImportacao = edit(tsValoresImportacao, "DBEditImpostoImportacao", "VALOR_IMPOSTO_IMPORTACAO",
                                 "Valor Imposto Importação", 312, 24);
  DBEditIOF = edit(tsValoresImportacao, "DBEditIOF", "IOF", "Valor IOF", 464, 24);
  // "Intermediador"
  rgViaTransporteIntermediador =
      campo(novo<TDBRadioGroup>(this, tsIntermediador, "rgViaTransporteIntermediador", 8, 4, 420, 170),
            "TPVIA_TRANSPORTE_INTERMEDIARIO");
  rgViaTransporteIntermediador->SetCaption("Via Transporte Intermediador");
  rgViaTransporteIntermediador->Columns = 2;
  for (std::size_t i = 0; i < std::size(kVias); ++i) {
    rgViaTransporteIntermediador->Items().Add(kVias[i]);
    rgViaTransporteIntermediador->Values.push_back(std::to_string(i + 1));
  }
  // Kept in a member, unlike the other labels of this page, because MostraViaTransporte hides it
  // together with its edit. LabelIntermediador is kept for the same reason.
  LabelAFRMM = rotulo(tsIntermediador, "Valor Adicional Renovação M. Mercante", 440, 9, 220);
  DBEditAFRMM = campo(novo<TDBEdit>(this, tsIntermediador, "DBEditAFRMM", 440, 24, 100, 21),
                      "IMPORT_VALOR_ADICIONAL_RENOV");
  rgTipoIntermediador = radio(tsIntermediador, "rgTipoIntermediador", "IMPORT_TIPO_INTERMEDIADOR", "Tipo Intermediador",
                              440, 54, 300, 76,
                              {"Importação por conta própria", "Importação por conta e ordem",
                               "Importação por encomenda"},
                              1);
  LabelIntermediador = rotulo(tsIntermediador, "Intermediador", 440, 135, 100);
  DBIntermediador = campo(novo<TDBEdit>(this, tsIntermediador, "DBIntermediador", 440, 150, 80, 21),
                          "IMPORT_ID_ENTIDADE_INTER");
  b_Intermediador = botao(tsIntermediador, "b_Intermediador", 522, 150);
  DBTxtIntermediador =
      campo(novo<TDBText>(this, tsIntermediador, "DBTxtIntermediador", 548, 153, 300, 17), "NOME_INTERMEDIADOR");
  // "Adição"
  auto* grupo = novo<TGroupBox>(this, tsAdicao, "GroupBoxAdicao", 0, 0, 1000, 170);
  grupo->SetCaption("Adição");
  SpeedButton12 = botao(grupo, "SpeedButton12", 8, 18);
  // The helper gives each button the search hint. The three buttons of the additions have another
  // task, so it is replaced.
  SpeedButton12->SetHint("Adiciona");
  SpeedButton13 = botao(grupo, "SpeedButton13", 34, 18);
  SpeedButton13->SetHint("Modifica");
  SpeedButton14 = botao(grupo, "SpeedButton14", 60, 18);
  SpeedButton14->SetHint("Exclui");
  // Query and data source are members of the editor's private part. These pointers only refer to
  // them and must not be deleted.
  Q_Adicao = &d->adicao;
  DS_Adicao = &d->dsAdicao;
  Q_Adicao->Name = "Q_Adicao";
  Q_Adicao->DatabaseName = "Data_Base";
  Q_Adicao->SQL.SetText(kAdicoes);
  // With cached updates a post stays in the query until the updates are applied, and then the
  // statements of updAdicao below write it. The query itself, with its subqueries, is not what
  // gets updated.
  Q_Adicao->SetCachedUpdates(true);
  d->updAdicao.Name = "Upd_Adiciao";
  d->updAdicao.InsertSQL.SetText(
      "INSERT /*PRG #1757*/ INTO TALVO_MAT.ITEM_ENTRADA_ADICAO (ID_ITEM_ENTRADA_ADICAO, SEQUENCIAL_ITEM_ENTRADA,\n"
      "  NUMERO_ADICAO, CODIGO_FABRICANTE, DESCONTO)\n"
      "VALUES (:ID_ITEM_ENTRADA_ADICAO, :SEQUENCIAL_ITEM_ENTRADA, :NUMERO_ADICAO, :CODIGO_FABRICANTE, :DESCONTO)");
  // The OLD_ parameter carries the key as it was read, so the row is found although the statement
  // also sets the key column. The delete uses the same parameter.
  d->updAdicao.ModifySQL.SetText(
      "UPDATE /*PRG #1757*/ TALVO_MAT.ITEM_ENTRADA_ADICAO\n"
      "   SET ID_ITEM_ENTRADA_ADICAO = :ID_ITEM_ENTRADA_ADICAO, SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA,\n"
      "       NUMERO_ADICAO = :NUMERO_ADICAO, CODIGO_FABRICANTE = :CODIGO_FABRICANTE, DESCONTO = :DESCONTO\n"
      " WHERE ID_ITEM_ENTRADA_ADICAO = :OLD_ID_ITEM_ENTRADA_ADICAO");
  d->updAdicao.DeleteSQL.SetText(
      "DELETE /*PRG #1757*/ FROM TALVO_MAT.ITEM_ENTRADA_ADICAO WHERE ID_ITEM_ENTRADA_ADICAO = :OLD_ID_ITEM_ENTRADA_ADICAO");
  Q_Adicao->UpdateObject = &d->updAdicao;
  Q_Adicao->AfterOpen = [this](TDataSet& ds) { Q_AdicaoAfterOpen(ds); };
  Q_Adicao->AfterInsert = [this](TDataSet& ds) { Q_AdicaoAfterInsert(ds); };
  Q_Adicao->BeforePost = [this](TDataSet& ds) { Q_AdicaoBeforePost(ds); };
  cxGrid2 = novo<TcxGrid>(this, grupo, "cxGrid2", 4, 44, 990, 120);
  cxGrid2DBTableView1 = new TcxGridDBTableView(this);
  TcxGridDBTableView& v = *cxGrid2DBTableView1;
  v.SetName("cxGrid2DBTableView1");
  v.DataController.DataSource = DS_Adicao;
  v.DataController.KeyFieldNames = "ID_ITEM_ENTRADA_ADICAO";
  // The grid offers no way to edit, insert or delete in place. Changes therefore go through the
  // buttons and the addition editor.
  v.OptionsData.Editing = v.OptionsData.Inserting = v.OptionsData.Deleting = false;
  v.OptionsView.GroupByBox = false;
  const std::pair<const char*, const char*> colunas[] = {
      {"NUMERO_ADICAO", "Número Adição"}, {"CODIGO_FABRICANTE", "Código Fabricante"}, {"DESCONTO", "Desconto"}};
  for (const auto& [nomeCampo, titulo] : colunas)
    v.CreateColumn(std::string("cxGrid2DBTableView1") + nomeCampo, titulo, nomeCampo);
  v.OnDblClick = [this](TObject* s) { SpeedButton13Click(s); };
  cxGrid2->AddLevel(&v);
  auto* menu = new TPopupMenu(this);
  menu->SetName("PopupMenuAdicao");
  // Sets the member passed by reference and ties the menu entry to a button. The entry clicks the
  // button and does not repeat its work, so the tests in the button's handler hold for the menu
  // and its shortcuts too. The button pointer is captured by value, because the parameter is gone
  // when the menu is used.
  auto item = [&](TMenuItem*& m, const char* nome, const char* titulo, const char* atalho, TSpeedButton* b) {
    m = new TMenuItem(this);
    m->SetName(nome);
    m->Caption = titulo;
    m->ShortCut = TextToShortCut(atalho);
    m->OnClick = [b](TObject*) { b->Click(); };
    menu->Items().Add(m);
  };
  item(Adiciona4, "Adiciona4", "Adiciona", "Ins", SpeedButton12);
  item(Modifica4, "Modifica4", "Modifica", "Enter", SpeedButton13);
  item(Exclui4, "Exclui4", "Exclui", "Ctrl+Del", SpeedButton14);
  cxGrid2->SetPopupMenu(menu);
  // Created here once and used again for each addition. The BeforePost handler and the three
  // buttons use the pointer without testing it.
  F_NotaEntradaDetalheItemAdicao_Novo = Create<TF_NotaEntradaDetalheItemAdicao_Novo>(*this);

  B_UF_Desembaracao->OnClick = [this](TObject* s) { B_UF_DesembaracaoClick(s); };
  DBEdit66->OnExit = [this](TObject* s) { DBEdit66Exit(s); };
  B_exportador->OnClick = [this](TObject* s) { B_exportadorClick(s); };
  DBEdtExportador->OnExit = [this](TObject* s) { DBEdtExportadorExit(s); };
  b_Intermediador->OnClick = [this](TObject* s) { b_IntermediadorClick(s); };
  DBIntermediador->OnExit = [this](TObject* s) { DBIntermediadorExit(s); };
  const std::pair<TDBEdit*, TSpeedButton*> f3[] = {
      {DBEdit66, B_UF_Desembaracao}, {DBEdtExportador, B_exportador}, {DBIntermediador, b_Intermediador}};
  // Gives the three searchable edits their F3 key. The button is captured by copy, since the array
  // is local to this method, and a disabled button makes the key do nothing.
  for (const auto& [e, b] : f3)
    e->OnKeyDown = [b](TObject*, WORD& k, TShiftState) {
      if (k == VK_F3 && b->Enabled()) b->Click();
    };
  rgTipoIntermediador->OnClick = [this](TObject* s) { rgTipoIntermediadorClick(s); };
  rgViaTransporteIntermediador->OnClick = [this](TObject* s) { rgViaTransporteIntermediadorClick(s); };
  SpeedButton12->OnClick = [this](TObject* s) { SpeedButton12Click(s); };
  SpeedButton13->OnClick = [this](TObject* s) { SpeedButton13Click(s); };
  SpeedButton14->OnClick = [this](TObject* s) { SpeedButton14Click(s); };
}

// ---- declaration ------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::B_UF_DesembaracaoClick(TObject* Sender) {
  // Leaves out EX, as does the lookup in DBEdit66Exit, so that list and lookup know the same
  // states. The exit is passed along so that the description follows the picked state.
  pesquisa(*DBEdit66,
           "SELECT /*PRG #1757*/ UF \"UF\", DESCRICAO \"Descrição\" FROM TALVO_MAT.ESTADO\n"
           " WHERE UF <> 'EX' ORDER BY UF",
           1, 2, {"UF_DESEMBARACO"}, [&] { DBEdit66Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit66Exit(TObject*) {
  if (!editando()) return;
  platform::db::TField& descricao = MainTable->FieldByName("UF_DESEMBARACO_DESCRICAO");
  // A cleared state empties the description without a query; otherwise the old state's name would
  // remain beside an empty code.
  if (MainTable->FieldByName("UF_DESEMBARACO").IsNull()) {
    descricao.SetAsString("");
    return;
  }
  descricao.SetValue(core::BuscaValorCampo("TALVO_MAT.ESTADO", "DESCRICAO", "UF", "UF <> 'EX'",
                                           MainTable->FieldByName("UF_DESEMBARACO").Value()));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::B_exportadorClick(TObject* Sender) {
  // The search fills just the supplier's code. Name and entity are derived from it by the exit
  // passed as the callback.
  pesquisa(*DBEdtExportador, sqlFornecedoresAtivos(), 1, 2, {"CODIGO_FORNECEDOR_EXPORTADOR"},
           [&] { DBEdtExportadorExit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdtExportadorExit(TObject*) {
  if (!editando()) return;
  // Starts from the edit's text and fills both derived columns from one lookup, so name and entity
  // belong to the same supplier. With an unknown or inactive code both become null, while the
  // typed code stays visible.
  const auto [razao, entidade] = FornecedorAtivo(DBEdtExportador->Text());
  MainTable->FieldByName("RAZAO_FORNECEDOR_EXPORTADOR").SetValue(razao);
  MainTable->FieldByName("ID_ENTIDADE_EXPORTADOR").SetValue(entidade);
}

// ---- intermediation ----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::MostraIntermediador() {
  const int tipo = rgTipoIntermediador->ItemIndex();
  // Index 1 is the import by account and order, index 2 the import by commission. For index 0, the
  // import on own account, and for no choice at all, which is -1, the intermediary is hidden.
  const bool mostra = tipo == 1 || tipo == 2;
  for (TControl* c : std::initializer_list<TControl*>{LabelIntermediador, DBIntermediador, b_Intermediador,
                                                      DBTxtIntermediador})
    c->SetVisible(mostra);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::rgTipoIntermediadorClick(TObject*) {
  // Has to run first: the visibility it sets is what the next line tests. An item whose type needs
  // no intermediary then loses the stored one, so that a hidden column does not keep a value the
  // user cannot see.
  MostraIntermediador();
  if (DBIntermediador->Visible() || !editando()) return;
  MainTable->FieldByName("NOME_INTERMEDIADOR").Clear();
  MainTable->FieldByName("IMPORT_ID_ENTIDADE_INTER").Clear();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_IntermediadorClick(TObject* Sender) {
  pesquisa(*DBIntermediador,
           "SELECT /*PRG #1757*/ ID_ENTIDADE \"Código\", NOME \"Nome\" FROM TALVO_VEN.ENTIDADE ORDER BY NOME", 1, 2,
           {"IMPORT_ID_ENTIDADE_INTER"}, [&] { DBIntermediadorExit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBIntermediadorExit(TObject*) {
  if (!editando()) return;
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT /*PRG #1757*/ ID_ENTIDADE, NOME FROM TALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = :id");
  // The entity is searched by the trimmed text of the edit. Unlike the exporter's exit, this one
  // also writes the code column: an entity that is not found clears the code together with the
  // name.
  q->ParamByName("id").SetAsString(platform::Trim(DBIntermediador->Text()));
  q->Open();
  MainTable->FieldByName("NOME_INTERMEDIADOR").SetValue(q->IsEmpty() ? Variant::Null() : q->FieldByName("NOME").Value());
  MainTable->FieldByName("IMPORT_ID_ENTIDADE_INTER")
      .SetValue(q->IsEmpty() ? Variant::Null() : q->FieldByName("ID_ENTIDADE").Value());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::MostraViaTransporte() {
  // Index 0 is the first entry of kVias, the sea route. Any other route, or none, hides the
  // additional value and its label.
  const bool maritima = rgViaTransporteIntermediador->ItemIndex() == 0;
  LabelAFRMM->SetVisible(maritima);
  DBEditAFRMM->SetVisible(maritima);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::rgViaTransporteIntermediadorClick(TObject*) {
  MostraViaTransporte();
  // The visibility has just been set by the line before. When the route is not by sea, the hidden
  // amount is set to 0 and not to null, and only while the item is edited.
  if (!DBEditAFRMM->Visible() && editando()) MainTable->FieldByName("IMPORT_VALOR_ADICIONAL_RENOV").SetAsFloat(0);
}

// ---- additions ---------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreAdicoes() {
  // Lists the additions by the item's current key, so it has to run again whenever the item
  // receives one or another item is shown.
  item_editor::Reabre(*Q_Adicao, {{"SEQUENCIAL_ITEM_ENTRADA", Variant(f("SEQUENCIAL_ITEM_ENTRADA"))}});
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_AdicaoAfterOpen(TDataSet& ds) {
  // Set on each opening, when the query's fields exist. It concerns the display only: 1234.5
  // appears with thousands separated and two decimals, and the stored value stays the same.
  ds.FieldByName("DESCONTO").DisplayFormat = "###,###,##0.00";
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_AdicaoAfterInsert(TDataSet& ds) {
  // The key is drawn as soon as the row is inserted, before the user has filled in anything. An
  // abandoned addition uses up its number, so gaps in the keys are normal.
  ds.FieldByName("ID_ITEM_ENTRADA_ADICAO").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_ITEM_ENTRADA_ADICAO"));
  // Ties the addition to the item's key. A new item has to be stored before the insert, which
  // SpeedButton12Click sees to.
  ds.FieldByName("SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(f("SEQUENCIAL_ITEM_ENTRADA"));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_AdicaoBeforePost(TDataSet& ds) {
  // Shows the message, returns the focus to the addition editor if that is open, and then aborts.
  // Abort leaves by an exception, so the post does not take place, the row stays open for
  // correction and the code after a call of recusa is not reached.
  const auto recusa = [this](const char* texto) {
    MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
    if (F_NotaEntradaDetalheItemAdicao_Novo->Showing()) F_NotaEntradaDetalheItemAdicao_Novo->SetFocus();
    platform::Abort();
  };
  // A number of blanks counts as missing. The refusal ends the handler, so the user sees one
  // message at a time, with the number before the manufacturer.
  if (platform::Trim(ds.FieldByName("NUMERO_ADICAO").AsString()).empty())
    recusa("O campo número adição deve ser informado!");
  if (ds.FieldByName("CODIGO_FABRICANTE").IsNull()) recusa("Código do Fabricante inválido ou não informado!");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton12Click(TObject*) {
  // An item in browse state already has its key and goes straight on. One being edited or inserted
  // is stored first; if that raises an exception, no addition is begun.
  if (editando()) {
    // The addition refers to the stored item: a new one gets its key here.
    GravaItemPrimeiro();
    // Storing may have given the item its key, and until now the list was opened for the previous
    // one. The reopened query is the one the new row is inserted into.
    ReabreAdicoes();
  }
  // Tested after the storing, so it goes by the state in which that has left the button.
  if (!SpeedButton12->Enabled()) return;
  F_NotaEntradaDetalheItemAdicao_Novo->NovoRegistro(*Q_Adicao);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton13Click(TObject*) {
  // The double click and the menu entry arrive here too. On an empty list there is no current row
  // to hand to the editor, so nothing happens.
  if (!SpeedButton13->Enabled() || Q_Adicao->IsEmpty()) return;
  F_NotaEntradaDetalheItemAdicao_Novo->AlteraRegistro(*Q_Adicao);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton14Click(TObject*) {
  // The same two tests as for modifying: a closed button or an empty list leaves nothing to
  // delete.
  if (!SpeedButton14->Enabled() || Q_Adicao->IsEmpty()) return;
  F_NotaEntradaDetalheItemAdicao_Novo->ExcluiRegistro(*Q_Adicao, true, 0);
}

}  // namespace entry_invoice
