// U_Nota_Entrada_Detalhe_Item_Novo_Localizacao.cpp - where the assets of an
// item go (page "Localização" of the tab "Patrimônio"): the locations grid
// by cost object ("Objeto Custo", operations A and T), the general location
// ("Geral": the general cost object for R, the place, the person
// responsible, remarks) and, at close, the hand-out of the item's assets to
// the grid's locations.
//
// Rules:
//   1. the locations grid writes each post and each delete at once; its
//      footer warns of a sum above the purchase quantity once per change of
//      the sum, and the close compares the sum the footer last showed;
//   2. a cost object, chosen or typed, in the grid or in general, is
//      described only while it is active;
//   3. the places offered are those of the item's cost objects (the general
//      one while its edit is enabled, else the grid's) and those of none;
//   4. the hand-out gives each location as many assets as its quantity
//      (none for 0), in one transaction.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/cxGrid.h"

#include <cmath>
#include <vector>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Shared by the search of the general field and that of the grid, so both offer the same rows.
// descricaoObjetoAtivo puts the same ATIVO = 1 test to typed codes; a change of the condition
// belongs in both places.
constexpr const char* kObjetosAtivos =
    "SELECT /*PRG #1757*/ DESCRICAO \"Objeto Custo\", CODIGO_OBJETO_CUSTO \"Código\"\n"
    "  FROM TALVO_GER.OBJETO_CUSTO WHERE ATIVO = 1 ORDER BY DESCRICAO";

/// DESCRICAO of the active cost object; Null for an inactive or missing one, or no code.
Variant descricaoObjetoAtivo(const Variant& codigo) {
  // An emptied cell may arrive as a clear value or as an empty text. Both count as no code and
  // blank the description without a query.
  if (codigo.IsClear() || codigo.AsString().empty()) return Variant::Null();
  // An inactive code only loses its description here. The callers have their own hold on the code
  // field, and this result does not clear it.
  return core::BuscaValorCampo("TALVO_GER.OBJETO_CUSTO", "DESCRICAO", "CODIGO_OBJETO_CUSTO", "ATIVO = 1", codigo);
}

/// A whole number as the literal a lookup's statement takes.
std::string literal(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaLocalizacao() {
  // Runs first because it creates pcLocalizacao and moves TabObjetoCusto into it; the grid and
  // buttons built below take that sheet as their parent.
  montaLocalizacaoGeral();
  // The query is a member of d and this pointer only refers to it, so it must not be deleted and
  // is valid only as long as d is.
  Q_Localizacao_Bem = &d->localizacaoBem;
  TQuery& q = *Q_Localizacao_Bem;
  q.Name = "Q_Localizacao_Bem";
  q.DatabaseName = "Data_Base";
  // The join is an inner one: a location whose code has no row in OBJETO_CUSTO is not listed,
  // though FechaPatrimonio, which reads the table alone, still counts it. O.DESCRICAO is for
  // display and appears in none of the write statements. The order by ID is also the order of the
  // hand-out at close.
  q.SQL.SetText("SELECT /*PRG #1757*/ L.ID_LOCALIZACAO_BEM, L.SEQUENCIAL_ITEM_ENTRADA, L.CODIGO_OBJETO_CUSTO,\n"
                "       L.QUANTIDADE, O.DESCRICAO\n"
                "  FROM TALVO_FIS.LOCALIZACAO_BEM L, TALVO_GER.OBJETO_CUSTO O\n"
                " WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
                "   AND O.CODIGO_OBJETO_CUSTO = L.CODIGO_OBJETO_CUSTO\n"
                " ORDER BY L.ID_LOCALIZACAO_BEM");
  platform::db::TUpdateSQL& upd = d->updLocalizacaoBem;
  upd.Name = "Upd_Localizacao_Bem";
  upd.InsertSQL.SetText(
      "INSERT /*PRG #1757*/ INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA,\n"
      "  CODIGO_OBJETO_CUSTO, QUANTIDADE)\n"
      "VALUES (:ID_LOCALIZACAO_BEM, :SEQUENCIAL_ITEM_ENTRADA, :CODIGO_OBJETO_CUSTO, :QUANTIDADE)");
  // OLD_ binds the value the key had before the edit, so the row is found whatever the edit did to
  // the field. The item's key is left out of SET: a location stays with its item.
  upd.ModifySQL.SetText(
      "UPDATE /*PRG #1757*/ TALVO_FIS.LOCALIZACAO_BEM\n"
      "   SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, QUANTIDADE = :QUANTIDADE\n"
      " WHERE ID_LOCALIZACAO_BEM = :OLD_ID_LOCALIZACAO_BEM");
  upd.DeleteSQL.SetText(
      "DELETE /*PRG #1757*/ FROM TALVO_FIS.LOCALIZACAO_BEM WHERE ID_LOCALIZACAO_BEM = :OLD_ID_LOCALIZACAO_BEM");
  q.UpdateObject = &upd;
  // With cached updates a Post or Delete changes only the cache. The write happens in the
  // AfterPost and AfterDelete handlers set below; without them no row would reach the table.
  q.SetCachedUpdates(true);
  q.AfterInsert = [this](TDataSet& ds) { Q_Localizacao_BemAfterInsert(ds); };
  q.AfterPost = [this](TDataSet& ds) { Q_Localizacao_BemAfterPost(ds); };
  q.AfterDelete = [this](TDataSet& ds) { Q_Localizacao_BemAfterDelete(ds); };

  cxGrid1 = item_editor::novo<TcxGrid>(this, TabObjetoCusto, "cxGrid1", 0, 0, 600, 160);
  cxGrid1DBTableView1 = new TcxGridDBTableView(this);
  TcxGridDBTableView& v = *cxGrid1DBTableView1;
  v.SetName("cxGrid1DBTableView1");
  v.DataController.DataSource = &d->dsLocalizacaoBem;
  v.DataController.KeyFieldNames = "ID_LOCALIZACAO_BEM";
  v.OptionsView.Footer = true;
  v.OptionsView.GroupByBox = false;
  // The third value tells whether the column can be edited. DESCRICAO cannot, as it is derived
  // from the code by the two handlers of the code column.
  const std::tuple<const char*, const char*, bool> colunas[] = {
      {"CODIGO_OBJETO_CUSTO", "Objeto Custo", true},
      {"DESCRICAO", "Descrição", false},
      {"QUANTIDADE", "Quantidade", true},
  };
  // Each column is named after the view plus its field, for example cxGrid1DBTableView1QUANTIDADE.
  for (const auto& [campo, titulo, editavel] : colunas)
    v.CreateColumn(std::string("cxGrid1DBTableView1") + campo, titulo, campo, editavel);
  TcxEditProperties& objeto = v.GetColumnByFieldName("CODIGO_OBJETO_CUSTO")->Properties;
  objeto.OnButtonClick = [this](TObject* s, int botao) {
    cxGrid1DBTableView1CODIGO_OBJETO_CUSTOPropertiesButtonClick(s, botao);
  };
  // Covers the typed code; the button's handler above covers the chosen one. Both set the code and
  // its description together, so that the two cells agree.
  objeto.OnValidate = [this](TObject* s, Variant& valor, std::string& texto, bool& erro) {
    cxGrid1DBTableView1CODIGO_OBJETO_CUSTOPropertiesValidate(s, valor, texto, erro);
  };
  // This is item 0 of the footer, and the GetText method reads the sum by that index. Another
  // summary item has to go after it, or qtde_objeto would take a different figure.
  TcxGridSummaryItem soma;
  soma.Column = v.GetColumnByFieldName("QUANTIDADE");
  soma.Format = "0";
  v.FooterSummaryItems.push_back(soma);
  cxGrid1->AddLevel(&v);
  // F3 anywhere in the grid opens the cost object search, whichever column has the focus. The
  // tests on the grid and on the column's Editing option keep the key from changing a code the
  // mouse could not change.
  cxGrid1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState) {
    TcxGridColumn* c = cxGrid1DBTableView1->GetColumnByFieldName("CODIGO_OBJETO_CUSTO");
    if (k == VK_F3 && cxGrid1->Enabled() && c->Options.Editing)
      cxGrid1DBTableView1CODIGO_OBJETO_CUSTOPropertiesButtonClick(s, 0);
  };
  b_AdicionaHistorico = item_editor::novo<TSpeedButton>(this, TabObjetoCusto, "b_AdicionaHistorico", 605, 0, 80, 25);
  b_AdicionaHistorico->SetCaption("Adiciona");
  b_ExcluiHistorico = item_editor::novo<TSpeedButton>(this, TabObjetoCusto, "b_ExcluiHistorico", 605, 27, 80, 25);
  b_ExcluiHistorico->SetCaption("Exclui");
  b_AdicionaHistorico->OnClick = [this](TObject* s) { b_AdicionaHistoricoClick(s); };
  b_ExcluiHistorico->OnClick = [this](TObject* s) { b_ExcluiHistoricoClick(s); };
  // The menu items share the handlers of the two buttons, so both ways save the item first.
  // Deleting takes Ctrl, which leaves the plain Delete key to the cell being edited.
  AdicionaLocalizacao->ShortCut = ShortCut(VK_INSERT, 0);
  ExcluiLocalizacao->ShortCut = ShortCut(VK_DELETE, ssCtrl);
  AdicionaLocalizacao->OnClick = [this](TObject* s) { b_AdicionaHistoricoClick(s); };
  ExcluiLocalizacao->OnClick = [this](TObject* s) { b_ExcluiHistoricoClick(s); };
  // Found by name. Should no popup menu of that name exist, the cast gives null and the grid
  // simply goes without one.
  if (auto* menu = dynamic_cast<TPopupMenu*>(FindComponent("PopupMenuLocalizacao"))) cxGrid1->SetPopupMenu(menu);
}

// Builds the page "Localização" with its inner page control, then the fields of "Geral".
// montaLocalizacao calls it before building the grid. The field names bound here are the ones the
// exit and click handlers look up in MainTable, so a renamed field has to change in both.
void TF_Nota_Entrada_Detalhe_Item_Novo::montaLocalizacaoGeral() {
  // "Objeto Custo" moves into the page "Localização", beside "Geral".
  TabLocalizacao = item_editor::novo<TTabSheet>(this, nullptr, "TabLocalizacao", 0, 0, 0, 0);
  TabLocalizacao->SetCaption("Localização");
  TabLocalizacao->SetPageControl(PageControl2);
  // Has to exist before the two sheets are attached to it. "Objeto Custo" is attached first and
  // "Geral" second, which gives the order of the tabs.
  pcLocalizacao = item_editor::novo<TPageControl>(this, TabLocalizacao, "pcLocalizacao", 0, 0, 1000, 172);
  TabObjetoCusto->SetPageControl(pcLocalizacao);
  TabLocalizacaoGeral = item_editor::novo<TTabSheet>(this, nullptr, "TabLocalizacaoGeral", 0, 0, 0, 0);
  TabLocalizacaoGeral->SetCaption("Geral");
  TabLocalizacaoGeral->SetPageControl(pcLocalizacao);

  auto rotulo = [this](TWinControl* pai, const char* nome, const char* texto, int x, int y) {
    item_editor::novo<TLabel>(this, pai, nome, x, y, 90, 13)->SetCaption(texto);
  };
  // Creates the edit, binds it to its field through Liga and hands the same control back, so one
  // call does for creation, binding and assignment to the member.
  auto edit = [this](TWinControl* pai, const char* nome, const char* campo, int x, int y, int w) {
    return item_editor::Liga(d->liga, item_editor::novo<TDBEdit>(this, pai, nome, x, y, w, 21), campo);
  };
  auto texto = [this](TWinControl* pai, const char* nome, const char* campo, int x, int y) {
    return item_editor::Liga(d->liga, item_editor::novo<TDBText>(this, pai, nome, x, y, 300, 13), campo);
  };
  auto botao = [this](TWinControl* pai, const char* nome, int x, int y) {
    return item_editor::novo<TSpeedButton>(this, pai, nome, x, y, 23, 22);
  };
  // The cost object has a panel of its own so that mostraLocalizacao can hide and disable it as
  // one, while the place, the person responsible and the remarks below stay usable.
  PnlLocalizacaoObjetoGeral =
      item_editor::novo<TPanel>(this, TabLocalizacaoGeral, "PnlLocalizacaoObjetoGeral", 0, 0, 990, 30);
  rotulo(PnlLocalizacaoObjetoGeral, "Label_ObjetoCustoGeral", "Objeto Custo", 8, 8);
  DBEdit23 = edit(PnlLocalizacaoObjetoGeral, "DBEdit23", "CODIGO_OBJETO_CUSTO_BEM", 100, 4, 80);
  SpeedButton7 = botao(PnlLocalizacaoObjetoGeral, "SpeedButton7", 182, 4);
  DBText8 = texto(PnlLocalizacaoObjetoGeral, "DBText8", "DESC_OBJETO_CUSTO", 210, 8);
  rotulo(TabLocalizacaoGeral, "Label_Local", "Local", 8, 38);
  DBEdit28 = edit(TabLocalizacaoGeral, "DBEdit28", "ID_LOCAL_BEM", 100, 34, 80);
  SpeedButton5 = botao(TabLocalizacaoGeral, "SpeedButton5", 182, 34);
  DBText11 = texto(TabLocalizacaoGeral, "DBText11", "DESC_LOCAL", 210, 38);
  rotulo(TabLocalizacaoGeral, "Label_Responsavel", "Responsável", 8, 64);
  DBEdit33 = edit(TabLocalizacaoGeral, "DBEdit33", "RESPONSAVEL_BEM", 100, 60, 400);
  SpeedButton6 = botao(TabLocalizacaoGeral, "SpeedButton6", 502, 60);
  rotulo(TabLocalizacaoGeral, "Label_Observacoes", "Observações", 8, 90);
  DBMemo3 = item_editor::Liga(d->liga, item_editor::novo<TDBMemo>(this, TabLocalizacaoGeral, "DBMemo3", 100, 86, 600, 60),
                              "OBSERVACAO_LOCAL_BEM");

  SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
  SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
  SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
  // Leaving the field looks up the description. The search buttons call the same handlers after a
  // choice, so a typed and a chosen code are treated alike.
  DBEdit23->OnExit = [this](TObject* s) { DBEdit23Exit(s); };
  DBEdit28->OnExit = [this](TObject* s) { DBEdit28Exit(s); };
  DBEdit23->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { DBEdit23KeyDown(s, k, sh); };
  DBEdit28->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { DBEdit28KeyDown(s, k, sh); };
  DBEdit33->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { DBEdit33KeyDown(s, k, sh); };
}

// ---- show -------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraLocalizacao() {
  // The letter decides the layout. A and T show the grid's tab and hide the general cost object; R
  // does the reverse and also hides the series tab; another letter shows both tabs and the general
  // cost object.
  const std::string& op = vOperacaoControlePatrimonial;
  const bool novos = op == "A" || op == "T";
  // Only the value 1 turns the asset pages on. Otherwise the grid's tab goes and the series query
  // is closed, and the remaining settings are skipped.
  if (controle_patrimonial != 1) {
    TabObjetoCusto->SetTabVisible(false);
    Q_SeriePlaca->Close();
    return;
  }
  // Each show starts from the designed layout: another letter keeps it.
  const bool r = op == "R";
  // Set on every show, in both directions, because the form may have been left in another letter's
  // layout by the show before.
  TabObjetoCusto->SetTabVisible(!r);
  PnlLocalizacaoObjetoGeral->SetVisible(!novos);
  PnlLocalizacaoObjetoGeral->SetEnabled(!novos);
  // More than a display setting: SpeedButton5Click reads DBEdit23's enabled state to decide whose
  // cost objects limit the places. Enabling the edit for A or T would switch that list to the
  // general code.
  item_editor::Habilita(*DBEdit23, !novos);
  SpeedButton7->SetEnabled(!novos);
  TabSeriePlaca->SetTabVisible(!r);
  // The locations are read only for A and T. ReabreLocalizacao also clears the sums kept from the
  // item shown before.
  if (novos) {
    ReabreLocalizacao();
    PageControl2->SetActivePage(TabLocalizacao);
    pcLocalizacao->SetActivePage(TabObjetoCusto);
  } else if (r) {
    pcLocalizacao->SetActivePage(TabLocalizacaoGeral);
  }
  // In situation "F" the series rows can be seen but not changed.
  dbgSeriePlaca->ReadOnly = hs("SITUACAO") == "F";
  if (inserindo())
    Q_SeriePlaca->Close();
  else
    ReabreSeriePlaca();
}

// ---- general location -------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton7Click(TObject* Sender) {
  // The search puts the code into CODIGO_OBJETO_CUSTO_BEM, then the callback runs the exit
  // handler, which fills the description.
  pesquisa(*DBEdit23, kObjetosAtivos, 2, 1, {"CODIGO_OBJETO_CUSTO_BEM"}, [&] { DBEdit23Exit(Sender); });
}

// Copies the description of the current code into DESC_OBJETO_CUSTO, or Null if the cost object is
// not active.
void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit23Exit(TObject*) {
  platform::db::TField& codigo = MainTable->FieldByName("CODIGO_OBJETO_CUSTO_BEM");
  // Merely passing through the field must not write: a dataset field takes a value only while its
  // record is in edit or insert.
  if (codigo.IsNull() || !editando()) return;
  MainTable->FieldByName("DESC_OBJETO_CUSTO").SetValue(descricaoObjetoAtivo(codigo.Value()));
}

// Builds the list of places in two steps: first the inner part of an IN list, then the statement
// around it. With general cost object 12 the condition becomes IS NULL OR IN (12); with the grid
// in use it becomes IS NULL OR IN (the codes stored for this item).
void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton5Click(TObject* Sender) {
  // Both keys are the item's own numbers, written in as literals.
  std::string objetos;
  // The enabled state set by mostraLocalizacao tells which of the two holds. With the edit enabled
  // but no general code, objetos stays empty and only places without a cost object are offered.
  if (DBEdit23->Enabled()) {
    platform::db::TField& geral = MainTable->FieldByName("CODIGO_OBJETO_CUSTO_BEM");
    // literal rounds to a whole number before making text, since std::to_string on the double
    // itself would give 12.000000.
    if (!geral.IsNull()) objetos = literal(geral.AsFloat());
  } else {
    // The subselect reads the table, not the grid, so a location counts once it is posted; a row
    // still being typed does not.
    objetos = "SELECT LB.CODIGO_OBJETO_CUSTO FROM TALVO_FIS.LOCALIZACAO_BEM LB\n"
              "                                 WHERE LB.SEQUENCIAL_ITEM_ENTRADA = " +
              literal(f("SEQUENCIAL_ITEM_ENTRADA"));
  }
  // The OR part is left out when objetos is empty, because IN () with nothing inside is not valid
  // SQL.
  pesquisa(*DBEdit28,
           "SELECT /*PRG #1757*/ DESCRICAO \"Local\", ID_LOCAL \"Código\"\n"
           "  FROM TALVO_FIS.LOCAL\n"
           " WHERE CODIGO_OBJETO_CUSTO IS NULL" +
               (objetos.empty() ? std::string() : " OR CODIGO_OBJETO_CUSTO IN (" + objetos + ")") +
               "\n ORDER BY DESCRICAO",
           2, 1, {"ID_LOCAL_BEM"}, [&] { DBEdit28Exit(Sender); });
}

// Same pattern as DBEdit23Exit, for the place. The empty argument stands where the cost object
// lookup passes ATIVO = 1: a place is found by its code alone.
void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit28Exit(TObject*) {
  platform::db::TField& local = MainTable->FieldByName("ID_LOCAL_BEM");
  if (local.IsNull() || !editando()) return;
  MainTable->FieldByName("DESC_LOCAL").SetValue(
      core::BuscaValorCampo("TALVO_FIS.LOCAL", "DESCRICAO", "ID_LOCAL", "", local.Value()));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton6Click(TObject*) {
  // The callback is empty because this field has no description beside it to be filled, unlike the
  // cost object and the place.
  pesquisa(*DBEdit33,
           "SELECT /*PRG #1757*/ CODIGO_FUNCIONARIO \"Código\", NOME \"Nome\"\n"
           "  FROM TALVO_RH.FUNCIONARIO ORDER BY NOME",
           2, 2, {"RESPONSAVEL_BEM"}, [] {});
}

// F3 goes through the button, so disabling the button in mostraLocalizacao also turns the key off.
// The two handlers below work the same way.
void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit23KeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F3 && SpeedButton7->Enabled()) SpeedButton7->Click();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit28KeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F3 && SpeedButton5->Enabled()) SpeedButton5->Click();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit33KeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F3 && SpeedButton6->Enabled()) SpeedButton6->Click();
}

// ---- locations by cost object ----------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreLocalizacao() {
  // The order matters: the rows are read again, then the sum and the last warned sum are dropped,
  // and only then is the footer evaluated. The new sum is thus that of the new rows, and a sum
  // that is too high is announced once more after reopening.
  item_editor::Reabre(*Q_Localizacao_Bem, {{"SEQUENCIAL_ITEM_ENTRADA", Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"))}});
  qtde_objeto.reset();
  d->somaAvisada.reset();
  cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText();
}

// Saves the item before a location is started, so that the location can refer to a stored item.
void TF_Nota_Entrada_Detalhe_Item_Novo::b_AdicionaHistoricoClick(TObject*) {
  if (editando()) {
    Grava();
    // The save may take the record out of edit. It is put back so that the user can go on changing
    // the item.
    if (!editando()) MainTable->Edit();
  }
  TQuery& l = *Q_Localizacao_Bem;
  if (!l.Active()) ReabreLocalizacao();
  item_editor::Foca(cxGrid1);
  // Insert fires Q_Localizacao_BemAfterInsert, which supplies the key and the item; the user
  // enters only the code and the quantity.
  l.Insert();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_ExcluiHistoricoClick(TObject*) {
  if (editando()) {
    Grava();
    if (!editando()) MainTable->Edit();
  }
  TQuery& l = *Q_Localizacao_Bem;
  // Nothing to delete, so no question. The item has been saved by then, and it stays saved if the
  // question below is answered with No.
  if (!l.Active() || l.IsEmpty()) return;
  if (MessageDlg("Deseja excluir registro?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  // Needs no write of its own: AfterDelete applies the cached delete at once.
  l.Delete();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::cxGrid1DBTableView1CODIGO_OBJETO_CUSTOPropertiesButtonClick(TObject*, int) {
  TQuery& l = *Q_Localizacao_Bem;
  // While the first row is being inserted the set may still count as empty, so an empty set is
  // refused only outside insert.
  if (!l.Active() || (l.IsEmpty() && l.State() != TDataSetState::dsInsert)) return;
  const Variant codigo = core::F_PesquisaGlobal2->Open(kObjetosAtivos, 2, 1, 1, core::pgStyle::pgWordSearch);
  // A search closed without a choice leaves the row as it was, and in the state it was in.
  if (codigo.IsClear()) return;
  // A row already in edit or insert takes the values directly; only a browsed one has to be opened
  // first.
  if (l.State() == TDataSetState::dsBrowse) l.Edit();
  l.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(codigo);
  l.FieldByName("DESCRICAO").SetValue(descricaoObjetoAtivo(codigo));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::cxGrid1DBTableView1CODIGO_OBJETO_CUSTOPropertiesValidate(
    TObject*, Variant& DisplayValue, std::string&, bool&) {
  TQuery& l = *Q_Localizacao_Bem;
  // Validation can run when no row is open, and the fields could not be assigned then.
  if (l.State() != TDataSetState::dsEdit && l.State() != TDataSetState::dsInsert) return;
  // The code is written here rather than left to the editor, so that it and the description change
  // together. The error flag is not touched: an unknown code is kept, with a blank description.
  l.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(DisplayValue);
  l.FieldByName("DESCRICAO").SetValue(descricaoObjetoAtivo(DisplayValue));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Localizacao_BemAfterInsert(TDataSet& ds) {
  // The key is drawn when the row starts because the insert statement needs it at Post. A row
  // cancelled afterwards leaves a gap in the sequence.
  ds.FieldByName("ID_LOCALIZACAO_BEM").SetAsFloat(core::BuscaSequencia("talvo_fis.sq_localizacao_bem"));
  ds.FieldByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA")));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Localizacao_BemAfterPost(TDataSet&) {
  TQuery& l = *Q_Localizacao_Bem;
  {
    // The inner block ends the transaction before the cache is touched. If ApplyUpdates throws,
    // neither Commit nor CommitUpdates is reached, and the change remains pending in the cache.
    platform::db::TransactionGuard tx(item_editor::Banco());
    l.ApplyUpdates();
    tx.Commit();
  }
  l.CommitUpdates();
  // Evaluates the sum right after the write, so a sum above the purchase is announced with the
  // post that caused it.
  cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText();
}

// A cached delete is applied by the same steps as a post, and it changes the sum just as well.
void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Localizacao_BemAfterDelete(TDataSet& ds) { Q_Localizacao_BemAfterPost(ds); }

// Returns the footer's text and, on the way, keeps qtde_objeto up to date for the close and warns
// of a sum that is too high. It can therefore open a dialog while the footer is being drawn.
// ReabreLocalizacao and the post handler call it for these effects and ignore the text.
std::string TF_Nota_Entrada_Detalhe_Item_Novo::cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText() {
  const TcxGridDBTableView& v = *cxGrid1DBTableView1;
  const Variant soma = v.FooterSummaryValue(0);
  // No sum is kept apart from a sum of 0: with qtde_objeto empty, FechaPatrimonio does not ask
  // about a difference.
  if (soma.IsClear()) {
    qtde_objeto.reset();
    return v.FooterSummaryText(0);
  }
  qtde_objeto = soma.AsFloat();
  TQuery* item = itemCiap();
  platform::db::TField* compra = item ? item->FindField("QUANTIDADE_CONVERSAO") : nullptr;
  // Without a known purchase quantity there is no warning. With a purchase of 10, rows of 6 and 5
  // give 11 and warn; 6 and 4 give 10 and do not.
  const bool acima = *qtde_objeto > 0 && compra && !compra->IsNull() && *qtde_objeto > compra->AsFloat();
  // Drawn again with the same sum, the footer says nothing new.
  if (acima && d->somaAvisada != qtde_objeto) {
    // Noted before the dialog opens, because the footer may be drawn again behind it, and would
    // then open a second one. After a warning at 11, 11 stays silent and 12 warns.
    d->somaAvisada = qtde_objeto;
    MessageDlg("A soma das quantidades não poderá ultrapassar a quantidade Compra do Item da Nota! ",
               TMsgDlgType::mtError, mbOK);
    item_editor::Foca(cxGrid1);
  } else if (!acima) {
    // Back within the limit the memory is cleared, so going from 11 to 9 and again to 11 warns a
    // second time.
    d->somaAvisada.reset();
  }
  return v.FooterSummaryText(0);
}

// ---- close: the assets handed out to the locations --------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Item_Novo::FechaPatrimonio() {
  const std::string op = operacaoCiap();
  // For other letters the grid's locations are not used, so there is nothing to compare or hand
  // out.
  if (op != "A" && op != "T") return true;
  const Variant chave(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"));
  // Read afresh from the table, so the hand-out follows what was written and not an unposted row
  // of the grid.
  auto locais = item_editor::Consulta("SELECT /*PRG #1757*/ ID_LOCALIZACAO_BEM, CODIGO_OBJETO_CUSTO, QUANTIDADE\n"
                         "  FROM TALVO_FIS.LOCALIZACAO_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM\n"
                         " ORDER BY ID_LOCALIZACAO_BEM",
                         {{"ITEM", chave}});
  // The sum the footer last showed, asked about only while its page is shown.
  const bool desenhada = TabObjetoCusto->TabVisible() && qtde_objeto.has_value();
  const double soma = qtde_objeto.value_or(0);
  TQuery* item = itemCiap();
  platform::db::TField* compra = item ? item->FindField("QUANTIDADE_CONVERSAO") : nullptr;
  // Here a sum below the purchase is questioned too, while the footer warns only above it: 8 of 10
  // asks, 10 of 10 does not. Any answer but Yes stops the close before an asset is changed.
  if (desenhada && compra && !compra->IsNull() && soma != compra->AsFloat() &&
      MessageDlg("A soma das quantidades informada na aba Patrimônio->Localização->Objeto Custo deverá ser igual a "
                 "quantidade Compra do Item da Nota! Deseja continuar?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return false;
  if (locais->IsEmpty()) return true;
  // The fixed order makes the hand-out repeatable: the same locations and assets give the same
  // result at each close.
  auto bens = item_editor::Consulta("SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM\n"
                       " ORDER BY ID_BEM",
                       {{"ITEM", chave}});
  // Covers all the updates below. An exception in one of them leaves before Commit, so no part of
  // the hand-out is kept.
  platform::db::TransactionGuard tx(item_editor::Banco());
  bens->First();
  // The assets are not rewound between locations; each location goes on where the one before
  // stopped. With assets 101 to 105 and quantities 2, 0 and 2, the first gets 101 and 102, the
  // second none, the third 103 and 104, and 105 keeps its code.
  for (locais->First(); !locais->Eof() && !bens->Eof(); locais->Next()) {
    // The cast drops a fraction, so a quantity of 2.7 takes two assets.
    const long quantidade = static_cast<long>(item_editor::Numero(locais->FieldByName("QUANTIDADE").Value()));
    // The count and the asset cursor advance together. When the assets run out both loops end, and
    // the locations left over get none.
    for (long n = 0; n < quantidade && !bens->Eof(); ++n, bens->Next())
      item_editor::Executa("UPDATE /*PRG #1757*/ talvo_fis.bem SET codigo_objeto_custo = :CODIGO_OBJETO_CUSTO WHERE id_bem = :ID_BEM",
              {{"CODIGO_OBJETO_CUSTO", locais->FieldByName("CODIGO_OBJETO_CUSTO").Value()},
               {"ID_BEM", bens->FieldByName("ID_BEM").Value()}});
  }
  tx.Commit();
  return true;
}

}  // namespace entry_invoice
