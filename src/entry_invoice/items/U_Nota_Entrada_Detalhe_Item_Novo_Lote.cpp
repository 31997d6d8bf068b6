// U_Nota_Entrada_Detalhe_Item_Novo_Lote.cpp - the item editor's tab "Lote
// Validade": the item's lots (TALVO_MAT.LOTE_VALIDADE) and the lots
// transferred to it (TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA, with the
// transferred quantity), added, changed and deleted row by row.
//
// Rules of the lots:
//   1. the total is the sum of the rows the grid lists, each converted into
//      the item's stock unit: a lot transferred to its own item counts once,
//      with the transferred quantity;
//   2. a posted row is written and its total compared in one transaction:
//      a total above the item's stock quantity is rolled back and the row
//      stays in edit;
//   3. the row checks (quantity, validity, factory lot) apply to every post
//      but the placeholder row "Adiciona" posts itself; ClickAdiciona is set
//      only while "Adiciona" saves the item and posts that row;
//   4. a row is only inserted by "Adiciona" or after the item was stored.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"

#include <cmath>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Columns of each part: the lot's, then the product's and its unit's.
#define LOTE_COLUNAS                                                                                         \
  "L.ID_LOTE_VALIDADE, L.SEQUENCIAL_PRODUTO, L.DATA_VALIDADE, L.NUMERO_LOTE_FABRICA, L.DOCUMENTO,\n"         \
  "       L.REFERENCIA, L.REFERENCIA2, L.ID_ITEM_COMPRA, L.ID_DEVOLUCAO_CLIENTE_ITEM, L.ETIQUETA_IMPRESSA,\n" \
  "       P.CODIGO_PRODUTO, P.DESCRICAO, U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA"

// The first half lists the item's own lots, the second those transferred to it. NOT EXISTS removes
// a lot from the first half if the second will bring it: lot 7 with quantity 10, of which 4 went
// to its own item, appears once, with 4. The outer joins keep a lot whose product is missing.
// ORDER BY 3 means the lot's ID by position, so a column added before it would change the order
// that "Adiciona" relies on.
constexpr const char* kLotes =
    "SELECT /*PRG #1757*/ L.SEQUENCIAL_ITEM_ENTRADA, L.QUANTIDADE, " LOTE_COLUNAS "\n"
    "  FROM TALVO_MAT.LOTE_VALIDADE L, TALVO_VEN.PRODUTO P, TALVO_MAT.UNIDADE_MEDIDA U\n"
    " WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
    "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA T\n"
    "                    WHERE T.ID_LOTE_VALIDADE = L.ID_LOTE_VALIDADE\n"
    "                      AND T.SEQUENCIAL_ITEM_ENTRADA = L.SEQUENCIAL_ITEM_ENTRADA)\n"
    "   AND P.SEQUENCIAL_PRODUTO (+) = L.SEQUENCIAL_PRODUTO\n"
    "   AND U.CODIGO_UNIDADE_MEDIDA (+) = P.CODIGO_UNIDADE_MEDIDA\n"
    "UNION ALL\n"
    "SELECT NVL(L.SEQUENCIAL_ITEM_ENTRADA, T.SEQUENCIAL_ITEM_ENTRADA) SEQUENCIAL_ITEM_ENTRADA, T.QUANTIDADE,\n"
    "       " LOTE_COLUNAS "\n"
    "  FROM TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA T, TALVO_MAT.LOTE_VALIDADE L, TALVO_VEN.PRODUTO P,\n"
    "       TALVO_MAT.UNIDADE_MEDIDA U\n"
    " WHERE T.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
    "   AND L.ID_LOTE_VALIDADE = T.ID_LOTE_VALIDADE\n"
    "   AND P.SEQUENCIAL_PRODUTO (+) = L.SEQUENCIAL_PRODUTO\n"
    "   AND U.CODIGO_UNIDADE_MEDIDA (+) = P.CODIGO_UNIDADE_MEDIDA\n"
    " ORDER BY 3";

#undef LOTE_COLUNAS

// The rows kLotes lists, each converted into the item's stock unit.
constexpr const char* kTotalLote =
    "SELECT /*PRG #1757*/ NVL(SUM(TALVO_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(\n"
    "           X.SEQUENCIAL_PRODUTO, X.QUANTIDADE)), 0) QUANTIDADE\n"
    "  FROM (SELECT L.SEQUENCIAL_PRODUTO, L.QUANTIDADE FROM TALVO_MAT.LOTE_VALIDADE L\n"
    "         WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
    "           AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA T\n"
    "                            WHERE T.ID_LOTE_VALIDADE = L.ID_LOTE_VALIDADE\n"
    "                              AND T.SEQUENCIAL_ITEM_ENTRADA = L.SEQUENCIAL_ITEM_ENTRADA)\n"
    "        UNION ALL\n"
    "        SELECT L.SEQUENCIAL_PRODUTO, T.QUANTIDADE\n"
    "          FROM TALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA T, TALVO_MAT.LOTE_VALIDADE L\n"
    "         WHERE T.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
    "           AND L.ID_LOTE_VALIDADE = T.ID_LOTE_VALIDADE) X";

// Used for items of any origin but "R". The lot's ID and its item are not in SET, so an edit
// cannot move a lot to another item.
constexpr const char* kModificaTudo =
    "UPDATE /*PRG #1757*/ TALVO_MAT.LOTE_VALIDADE\n"
    "   SET SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO, QUANTIDADE = :QUANTIDADE, DATA_VALIDADE = :DATA_VALIDADE,\n"
    "       NUMERO_LOTE_FABRICA = :NUMERO_LOTE_FABRICA, DOCUMENTO = :DOCUMENTO, REFERENCIA = :REFERENCIA,\n"
    "       REFERENCIA2 = :REFERENCIA2\n"
    " WHERE ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE";
// Used for origin "R": whatever else was changed in the row, only the validity reaches the table.
// mostraLotes locks the other columns to match.
constexpr const char* kModificaValidade =
    "UPDATE /*PRG #1757*/ TALVO_MAT.LOTE_VALIDADE SET DATA_VALIDADE = :DATA_VALIDADE\n"
    " WHERE ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE";

// Positions, from 0, in the column list of montaLotes: QUANTIDADE is the fifth entry, hence 4.
// Moving or adding a column there means changing these numbers, since ColExit, the row checks and
// mostraLotes all use them.
constexpr int kColQtde = 4, kColValidade = 5, kColLoteFabrica = 6, kColGerminacao = 9;

}  // namespace

namespace item_editor {

// Finds the database by the name the queries carry, so that a transaction opened on it covers
// their writes. It throws when there is none, and callers can use the reference without a test.
platform::db::TDatabase& Banco() {
  platform::db::TDatabase* b = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!b) throw platform::Exception("Banco de dados \"Data_Base\" não encontrado.");
  return *b;
}

// Does not return: Abort raises the silent EAbort after the message. In a dataset event this stops
// the operation under way, and FechaLotes catches it to keep the form open.
void RecusaErro(const std::string& texto) {
  MessageDlg(texto, TMsgDlgType::mtError, mbOK);
  platform::Abort();
}

}  // namespace item_editor

// ---- construction -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaLotes() {
  Q_LoteValidade->SQL.SetText(kLotes);
  // Has to list the same rows as kLotes, or the total shown would not fit the grid. Its NVL gives
  // 0 instead of Null for an item without lots.
  Q_TotalLote->SQL.SetText(kTotalLote);
  platform::db::TUpdateSQL& upd = d->updLoteValidade;
  upd.Name = "Upd_LoteValidade";
  upd.InsertSQL.SetText(
      "INSERT /*PRG #1757*/ INTO TALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA,\n"
      "  SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_VALIDADE, NUMERO_LOTE_FABRICA, DOCUMENTO, REFERENCIA, REFERENCIA2)\n"
      "VALUES (:ID_LOTE_VALIDADE, :SEQUENCIAL_ITEM_ENTRADA, :SEQUENCIAL_PRODUTO, :QUANTIDADE, :DATA_VALIDADE,\n"
      "  :NUMERO_LOTE_FABRICA, :DOCUMENTO, :REFERENCIA, :REFERENCIA2)");
  // Only a starting value; mostraLotes picks the statement again for each item shown.
  upd.ModifySQL.SetText(kModificaTudo);
  upd.DeleteSQL.SetText(
      "DELETE /*PRG #1757*/ FROM TALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE");
  Q_LoteValidade->UpdateObject = &upd;
  // Post leaves the change in the cache. AfterPost can then write it, compare the total and roll
  // back, with the user's row still at hand.
  Q_LoteValidade->SetCachedUpdates(true);
  Q_LoteValidade->AfterOpen = [this](TDataSet& ds) { Q_LoteValidadeAfterOpen(ds); };
  // An inserted row gets the same mask and format as an opened set, so the one handler serves both
  // events.
  Q_LoteValidade->AfterInsert = [this](TDataSet& ds) { Q_LoteValidadeAfterOpen(ds); };
  Q_LoteValidade->BeforeInsert = [this](TDataSet& ds) { Q_LoteValidadeBeforeInsert(ds); };
  Q_LoteValidade->BeforePost = [this](TDataSet& ds) { Q_LoteValidadeBeforePost(ds); };
  Q_LoteValidade->AfterPost = [this](TDataSet& ds) { Q_LoteValidadeAfterPost(ds); };
  Q_LoteValidade->AfterDelete = [this](TDataSet& ds) { Q_LoteValidadeAfterDelete(ds); };
  Q_TotalLote->AfterOpen = [](TDataSet& ds) {
    if (platform::db::TField* q = ds.FindField("QUANTIDADE")) q->DisplayFormat = "###,###,##0.000";
  };

  // panel, grid, buttons and menu
  pnlTotalLote = item_editor::novo<TPanel>(this, TabLoteValidade, "pnlTotalLote", 100, 2, 400, 25);
  auto* rotulo = item_editor::novo<TLabel>(this, pnlTotalLote, "LabelTotalLote", 4, 6, 80, 13);
  rotulo->SetCaption("Total do Lote");
  DBTextTotalLote = item_editor::novo<TDBText>(this, pnlTotalLote, "DBTextTotalLote", 90, 6, 120, 13);
  DBTextTotalLote->SetDataSource(&d->dsTotalLote);
  DBTextTotalLote->SetDataField("QUANTIDADE");
  DBTextUnidadeLote = item_editor::Liga(
      d->liga, item_editor::novo<TDBText>(this, pnlTotalLote, "DBTextUnidadeLote", 215, 6, 60, 13),
      "CODIGO_UNIDADE_MEDIDA");
  DBGrid2 = item_editor::novo<TDBGrid>(this, TabLoteValidade, "DBGrid2", 0, 30, 920, 170);
  DBGrid2->SetDataSource(&d->dsLoteValidade);
  // The order of this list fixes the kCol numbers above.
  const std::pair<const char*, const char*> colunas[] = {
      {"ID_LOTE_VALIDADE", "Nº Lote"},
      {"CODIGO_PRODUTO", "Código"},
      {"DESCRICAO", "Produto"},
      {"DESCRICAO_UNIDADE_MEDIDA", "Unidade"},
      {"QUANTIDADE", "Qtde"},
      {"DATA_VALIDADE", "Validade"},
      {"NUMERO_LOTE_FABRICA", "N° Lote Fábrica"},
      {"DOCUMENTO", "At./Cert."},
      {"REFERENCIA", "Pureza"},
      {"REFERENCIA2", "Germinação"},
  };
  for (const auto& [campo, titulo] : colunas) DBGrid2->AddColumn(campo, titulo);
  // These columns come from the sequence and the chosen product, so they are not typed.
  // mostraLotes repeats the limit because it sets the flag of every column anew.
  for (int i = 0; i < 3; ++i) DBGrid2->Columns(i).ReadOnly = true;
  // The column being left is still the selected one while its exit runs.
  DBGrid2->OnColExit = [this](TObject*) { DBGrid2ColExit(DBGrid2->SelectedIndex()); };
  const std::tuple<TSpeedButton*, const char*, const char*> botoes[] = {
      {b_add_lote, "b_AdicionaLote", "Adiciona"},
      {b_mod_lote, "b_ModificaLote", "Modifica"},
      {b_exc_lote, "b_ExcluiLote", "Exclui"},
  };
  // Stacks the buttons at 30, 57 and 84: each is 25 high, with a gap of 2.
  int y = 30;
  for (const auto& [b, nome, texto] : botoes) {
    b->SetName(nome);
    b->SetCaption(texto);
    b->SetBounds(925, y, 80, 25);
    y += 27;
  }
  b_add_lote->OnClick = [this](TObject* s) { b_AdicionaLoteClick(s); };
  b_mod_lote->OnClick = [this](TObject* s) { b_ModificaLoteClick(s); };
  b_exc_lote->OnClick = [this](TObject* s) { b_ExcluiLoteClick(s); };
  auto* menu = new TPopupMenu(this);
  menu->SetName("PopupMenuLote");
  Adiciona2 = new TMenuItem(this);
  Adiciona2->SetName("Adiciona2");
  Adiciona2->Caption = "Adiciona";
  Adiciona2->ShortCut = ShortCut(VK_INSERT, 0);
  Exclui2 = new TMenuItem(this);
  Exclui2->SetName("Exclui2");
  Exclui2->Caption = "Exclui";
  Exclui2->ShortCut = ShortCut(VK_DELETE, ssCtrl);
  menu->Items().Add(Adiciona2);
  menu->Items().Add(Exclui2);
  // The menu goes through the button and checks it first, so disabling the button for origin "R"
  // also stops the menu item and its shortcut.
  Adiciona2->OnClick = [this](TObject*) {
    if (b_add_lote->Enabled()) b_add_lote->Click();
  };
  Exclui2->OnClick = [this](TObject*) {
    if (b_exc_lote->Enabled()) b_exc_lote->Click();
  };
  DBGrid2->SetPopupMenu(menu);
}

// ---- show and reading -------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraLotes() {
  TabLoteValidade->SetTabVisible(loteNaAba());
  const bool recepcao = hs("ORIGEM") == "R";
  // The statement and the read-only columns set below go together: with origin "R" only the
  // validity can be edited, and only the validity is written.
  d->updLoteValidade.ModifySQL.SetText(recepcao ? kModificaValidade : kModificaTudo);
  ReabreLotes();
  // Leaves the row checks in force from the start of each show.
  ClickAdiciona = false;
  b_add_lote->SetEnabled(!recepcao);
  b_exc_lote->SetEnabled(!recepcao);
  b_mod_lote->SetEnabled(true);
  // Every column gets its flag on each show, so nothing remains from the item before. Otherwise
  // than with "R" the columns from 3 on are open; with "R" only column 5 is.
  for (int i = 0; i < DBGrid2->ColumnCount(); ++i) DBGrid2->Columns(i).ReadOnly = i < 3 || (recepcao && i != kColValidade);
  if (recepcao && TabLoteValidade->TabVisible()) PageControl1->SetActivePage(TabLoteValidade);
}

// Decides both whether the tab is shown and whether FechaLotes checks anything, so an item without
// the tab is not held back by its lots. A missing UTILIZA_LOTE_VALIDADE field counts as no, and an
// empty SITUACAO passes the three letter tests.
bool TF_Nota_Entrada_Detalhe_Item_Novo::loteNaAba() {
  const std::string sit = hs("SITUACAO").substr(0, 1);
  platform::db::TField* lote = MainTable->FindField("UTILIZA_LOTE_VALIDADE");
  return lote && lote->AsString() == "S" && h("TRANSFERENCIA") == 0 && sit != "C" && sit != "R" &&
         sit != "O";
}

void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreLotes() {
  // One key for both queries, so the rows and the total belong to the same item.
  const Variant chave(f("SEQUENCIAL_ITEM_ENTRADA"));
  item_editor::Reabre(*Q_LoteValidade, {{"SEQUENCIAL_ITEM_ENTRADA", chave}});
  item_editor::Reabre(*Q_TotalLote, {{"SEQUENCIAL_ITEM_ENTRADA", chave}});
}

// Reads the sum from the database every time, not from the grid. Called inside the transaction of
// AfterPost it includes the row just applied, before the commit. Callers pass the quantity they
// compare through Redonda with the same 4, so both sides have the same form.
double TF_Nota_Entrada_Detalhe_Item_Novo::TotalLote() {
  item_editor::Reabre(*Q_TotalLote, {{"SEQUENCIAL_ITEM_ENTRADA", Variant(f("SEQUENCIAL_ITEM_ENTRADA"))}});
  return Redonda(4, item_editor::Numero(Q_TotalLote->FieldByName("QUANTIDADE").Value()));
}

// Joins the material's products with those of them that have the material's own unit and a box
// quantity of 1, so the count is the product of both numbers. Three products with one such among
// them give 3; with none such the result is 0, however many products there are. "Adiciona" only
// asks whether it exceeds 1.
double TF_Nota_Entrada_Detalhe_Item_Novo::QuantidadeProdutosMaterial() {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT /*PRG #1757*/ COUNT(*) QTDE\n"
      "  FROM TALVO_MAT.MATERIAL M, TALVO_VEN.PRODUTO P, TALVO_VEN.PRODUTO PU\n"
      " WHERE M.CODIGO_MATERIAL = :MATERIAL\n"
      "   AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
      "   AND PU.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
      "   AND PU.CODIGO_UNIDADE_MEDIDA = M.CODIGO_UNIDADE_MEDIDA\n"
      "   AND PU.QUANTIDADE_CAIXA = 1");
  q->ParamByName("MATERIAL").SetValue(Variant(f("CODIGO_MATERIAL")));
  q->Open();
  return item_editor::Numero(q->FieldByName("QTDE").Value());
}

// ---- buttons ----------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::b_AdicionaLoteClick(TObject*) {
  if (!editando()) return;
  // Only the item's save and the placeholder's post go without the lot rules.
  struct Adicionando {
    bool& flag;
    // Raised for the whole click. The destructor lowers it on every way out, an exception from the
    // save or the post included; otherwise later rows would skip their checks.
    explicit Adicionando(bool& f) : flag(f) { flag = true; }
    ~Adicionando() { flag = false; }
  } adicionando(ClickAdiciona);
  // The item is stored first, as the new lot carries its key. Edit is then restored if the save
  // ended it.
  Grava();
  if (!editando()) MainTable->Edit();
  // Opens the gate in BeforeInsert, which aborts every insert while this is 0.
  TagLoteValidade = 1;
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  // Up to 1, all the material's products are offered. Above that, those in the material's own unit
  // are left out, and so are those without a unit, since a comparison with Null is not true in
  // SQL.
  if (QuantidadeProdutosMaterial() <= 1)
    p.Query->SQL.SetText(
        "SELECT /*PRG #1757*/ P.CODIGO_PRODUTO \"Código\", P.DESCRICAO \"Descrição\", U.DESCRICAO \"Unidade Medida\"\n"
        "  FROM TALVO_VEN.PRODUTO P, TALVO_MAT.UNIDADE_MEDIDA U\n"
        " WHERE P.CODIGO_MATERIAL = :material\n"
        "   AND U.CODIGO_UNIDADE_MEDIDA (+) = P.CODIGO_UNIDADE_MEDIDA\n"
        "   AND UPPER(P.DESCRICAO) LIKE UPPER(:WordSearch)\n"
        " ORDER BY P.DESCRICAO");
  else
    p.Query->SQL.SetText(
        "SELECT /*PRG #1757*/ P.CODIGO_PRODUTO \"Codigo\", P.DESCRICAO \"Descrição\", U.DESCRICAO \"Unidade Medida\"\n"
        "  FROM TALVO_VEN.PRODUTO P, TALVO_MAT.UNIDADE_MEDIDA U, TALVO_MAT.MATERIAL M\n"
        " WHERE P.CODIGO_MATERIAL = :material\n"
        "   AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n"
        "   AND P.CODIGO_UNIDADE_MEDIDA <> M.CODIGO_UNIDADE_MEDIDA\n"
        "   AND U.CODIGO_UNIDADE_MEDIDA (+) = P.CODIGO_UNIDADE_MEDIDA\n"
        "   AND UPPER(P.DESCRICAO) LIKE UPPER(:WordSearch)\n"
        " ORDER BY P.DESCRICAO");
  // Set after the text, because it is the text that defines the parameters.
  p.Query->ParamByName("material").SetValue(Variant(f("CODIGO_MATERIAL")));
  p.ResultField = 1;
  p.WordSearch = true;
  const Variant codigo = p.Open();
  // Without a choice no row is added, but the focus still goes to the grid below if it has lots.
  if (!codigo.IsClear()) {
    // One statement brings the product's data and draws the lot's number, so the number is used up
    // only once a product has been chosen.
    auto prod = core::NovaQuery();
    prod->SQL.SetText(
        "SELECT /*PRG #1757*/ P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO, U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA,\n"
        "       TALVO_MAT.SQ_LOTE_VALIDADE.NEXTVAL ID_LOTE_VALIDADE\n"
        "  FROM TALVO_VEN.PRODUTO P, TALVO_MAT.UNIDADE_MEDIDA U\n"
        " WHERE P.CODIGO_PRODUTO = :CODIGO_PRODUTO\n"
        "   AND U.CODIGO_UNIDADE_MEDIDA (+) = P.CODIGO_UNIDADE_MEDIDA");
    prod->ParamByName("CODIGO_PRODUTO").SetValue(codigo);
    prod->Open();
    if (!prod->IsEmpty()) {
      TQuery& l = *Q_LoteValidade;
      l.Last();
      l.Insert();
      l.FieldByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(Variant(f("SEQUENCIAL_ITEM_ENTRADA")));
      // The names are the same in both sets, which is why the copy can go by name. CODIGO_PRODUTO
      // must be among them: AfterPost deletes a row that has none.
      for (const char* c : {"ID_LOTE_VALIDADE", "SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO",
                            "DESCRICAO_UNIDADE_MEDIDA"})
        l.FieldByName(c).SetValue(prod->FieldByName(c).Value());
      // A placeholder the user overwrites in the grid. The zero passes BeforePost only because
      // ClickAdiciona is set, and it adds nothing to the total. If it is never filled in,
      // FechaLotes removes the row.
      l.FieldByName("QUANTIDADE").SetAsFloat(0);
      l.Post();
      // The rows come back in order of lot ID, so Last reaches the new row as long as its fresh
      // number is the highest.
      ReabreLotes();
      l.Last();
      item_editor::Foca(DBGrid2);
    }
  }
  if (!Q_LoteValidade->IsEmpty()) {
    item_editor::Foca(DBGrid2);
    // Places the user on the quantity, the first value to be filled in.
    DBGrid2->SetSelectedIndex(kColQtde);
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_ModificaLoteClick(TObject*) {
  // A change by the user is to pass the row checks in BeforePost.
  ClickAdiciona = false;
  if (Q_LoteValidade->Active() && !Q_LoteValidade->IsEmpty()) Q_LoteValidade->Edit();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_ExcluiLoteClick(TObject*) {
  if (!Q_LoteValidade->Active() || Q_LoteValidade->IsEmpty()) return;
  if (MessageDlg("Deseja excluir registro?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  Q_LoteValidade->Delete();
  // The delete has been written by AfterDelete at this point, so the sum read again leaves the lot
  // out. If that write fails, the exception skips this line.
  TotalLote();
}

// ---- the lot's events -------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_LoteValidadeAfterOpen(TDataSet& ds) {
  // FindField gives null for a missing field, so the handler can serve a set without these
  // columns.
  if (platform::db::TField* v = ds.FindField("DATA_VALIDADE")) v->EditMask = "!99/99/0000;1;_";
  if (platform::db::TField* q = ds.FindField("QUANTIDADE")) q->DisplayFormat = "###,###,##0.000";
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_LoteValidadeBeforeInsert(TDataSet&) {
  // Stops inserts the grid starts by itself, such as moving down past the last row. Abort is
  // silent, so the user sees no message.
  if (TagLoteValidade == 0) platform::Abort();
}

// Checks the values in column order and stops at the first one that fails, with the cursor already
// in its cell.
void TF_Nota_Entrada_Detalhe_Item_Novo::Q_LoteValidadeBeforePost(TDataSet& ds) {
  // Called before RecusaErro, never after it, as that function does not return.
  auto coluna = [this](int c) {
    item_editor::Foca(DBGrid2);
    DBGrid2->SetSelectedIndex(c);
  };
  if (!ClickAdiciona) {
    if (item_editor::Numero(ds.FieldByName("QUANTIDADE").Value()) == 0) {
      coluna(kColQtde);
      item_editor::RecusaErro("Quantidade do Lote não pode ser zero! ");
    }
    if (ds.FieldByName("DATA_VALIDADE").IsNull()) {
      coluna(kColValidade);
      item_editor::RecusaErro("Data de Validade não pode ser nula! ");
    }
    if (ds.FieldByName("NUMERO_LOTE_FABRICA").IsNull()) {
      coluna(kColLoteFabrica);
      item_editor::RecusaErro("Número do Lote não pode ser nulo! ");
    }
    // Comes after the Null test, so there is a date to compare. The moment the server gives is
    // itself refused: the validity has to lie beyond it.
    if (core::BuscaDataServidor() >= ds.FieldByName("DATA_VALIDADE").AsDateTime()) {
      coluna(kColValidade);
      item_editor::RecusaErro("Data de Validade tem que ser maior que a Data Atual !");
    }
  }
  // Outside the condition above, so it holds for the placeholder too: a lot without an item would
  // appear in neither the list nor the total.
  if (ds.FieldByName("SEQUENCIAL_ITEM_ENTRADA").IsNull()) item_editor::RecusaErro("Sequencial Item Entrada não pode ser nulo !");
}

// Writes the posted row and keeps it only if the item's lots still fit its quantity. A total below
// the quantity is accepted, since lots are entered one at a time; FechaLotes asks for equality.
void TF_Nota_Entrada_Detalhe_Item_Novo::Q_LoteValidadeAfterPost(TDataSet& ds) {
  // A row without a product is taken out again, and Abort ends the handling before anything of it
  // is compared.
  if (ds.FieldByName("CODIGO_PRODUTO").IsNull()) {
    ds.Delete();
    platform::Abort();
  }
  TQuery& l = *Q_LoteValidade;
  bool acima = false;
  {
    // The block sets the guard's life: leaving it without Commit rolls back, so the transaction is
    // over before the message waits for the user.
    platform::db::TransactionGuard tx(item_editor::Banco());
    l.ApplyUpdates();
    // Applied first and summed second, within one transaction. With a quantity of 100 and a stored
    // lot of 60, a new lot of 50 gives 110, and the commit is skipped.
    acima = TotalLote() > Redonda(4, f("QUANTIDADE_UND"));
    if (!acima) {
      // The database is committed before the cache is cleared. The other way round, a failed
      // commit would lose the pending change.
      tx.Commit();
      l.CommitUpdates();
    }
  }
  if (acima) {
    // Reads the sum again after the rollback, so the total goes back to the stored rows, 60 in the
    // example above.
    TotalLote();
    // The change stays in the cache, unwritten: the row back in edit to lower it.
    l.Edit();
    item_editor::RecusaErro("Quantidade do Lote não pode ser maior que a Quantidade da Nota !");
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_LoteValidadeAfterDelete(TDataSet&) {
  TQuery& l = *Q_LoteValidade;
  try {
    // The guard lives inside the try, so by the time the handler below runs it is destroyed and
    // the transaction has ended.
    platform::db::TransactionGuard tx(item_editor::Banco());
    l.ApplyUpdates();
    tx.Commit();
  } catch (...) {
    // A refused delete (a lot another item took part of) shows the lot again.
    l.CancelUpdates();
    // Passed on so that the caller stops and the user sees the database's message.
    throw;
  }
  // Reached only after a commit; it drops the applied delete from the cache.
  l.CommitUpdates();
}

// Saves the row as the user moves through it. Leaving the factory lot or the last column posts an
// open row outright; leaving the quantity or the validity posts only a row that is already
// complete.
void TF_Nota_Entrada_Detalhe_Item_Novo::DBGrid2ColExit(int coluna) {
  TQuery& l = *Q_LoteValidade;
  // With no row there is no cell to leave, and the move is aborted. A first row still being
  // inserted is let through.
  if (!l.Active() || (l.IsEmpty() && l.State() != TDataSetState::dsInsert)) platform::Abort();
  const bool editandoLinha = l.State() == TDataSetState::dsEdit || l.State() == TDataSetState::dsInsert;
  if (coluna == kColLoteFabrica || coluna == kColGerminacao) {
    // A row without a product cannot be kept. One still being inserted is simply cancelled, an
    // existing one is deleted, and the move is aborted in both cases.
    if (l.FieldByName("CODIGO_PRODUTO").IsNull()) {
      if (l.State() == TDataSetState::dsInsert)
        l.Cancel();
      else
        l.Delete();
      platform::Abort();
    }
    // Posted even when values are missing: BeforePost then names the first one and puts the cursor
    // there.
    if (editandoLinha) l.Post();
  } else if ((coluna == kColQtde || coluna == kColValidade) && l.State() == TDataSetState::dsEdit) {
    // Lets a new lot be filled in without complaints. After the quantity of a fresh placeholder
    // the date is still Null, so nothing is posted; the row is written when the factory lot is
    // left.
    if (!l.FieldByName("DATA_VALIDADE").IsNull() && !l.FieldByName("QUANTIDADE").IsNull() &&
        !l.FieldByName("NUMERO_LOTE_FABRICA").IsNull())
      l.Post();
  }
}

// ---- close ------------------------------------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Item_Novo::FechaLotes() {
  // The tab's own condition, so items that do not show lots close without this comparison.
  if (!loteNaAba()) return true;
  TQuery& l = *Q_LoteValidade;
  // A row still open is posted first, so that the total compared is the one stored.
  if (l.Active() && (l.State() == TDataSetState::dsEdit || l.State() == TDataSetState::dsInsert)) {
    // The post runs the row checks and the total comparison. A refusal arrives as EAbort with its
    // message already shown, so the close is only stopped; other exceptions pass through.
    try {
      l.Post();
    } catch (const platform::EAbort&) {
      return false;
    }
  }
  // At close the total has to match exactly: lots of 60 for a quantity of 100 were accepted row by
  // row, but stop the form here.
  if (TotalLote() != Redonda(4, f("QUANTIDADE_UND"))) {
    MessageDlg("Quantidade da Nota divergente da Quantidade do Lote!", TMsgDlgType::mtError, mbOK);
    // Back in edit, so that the user can correct the quantity or the lots.
    if (!editando()) MainTable->Edit();
    return false;
  }
  // Clears away the placeholders that never got a quantity. It runs after the comparison, which
  // they cannot affect, and NVL treats a missing quantity as 0.
  platform::db::TransactionGuard tx(item_editor::Banco());
  auto q = core::NovaQuery();
  q->SQL.SetText("DELETE /*PRG #1757*/ FROM TALVO_MAT.LOTE_VALIDADE\n"
                 " WHERE SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA AND NVL(QUANTIDADE, 0) = 0");
  q->ParamByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(Variant(f("SEQUENCIAL_ITEM_ENTRADA")));
  q->ExecSQL();
  tx.Commit();
  return true;
}

}  // namespace entry_invoice
