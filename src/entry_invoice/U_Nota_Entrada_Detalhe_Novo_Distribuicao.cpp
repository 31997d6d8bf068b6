// U_Nota_Entrada_Detalhe_Novo_Distribuicao.cpp - the financial distribution
// of an entry invoice on its record editor: the group GrCusto of the
// "Fin&anceiro" tab (rows over commitments, cost objects and ledger accounts,
// what is still to distribute, the payable lock, generation from a
// distribution table) and the header's own account and cost object on the
// "Contábil" tab.
//
// Rows are edited by the row editor TF_Nota_Entrada_Detalhe_Custo_Novo
// through the record-editor protocol; Q_DistribuicaoCustoBeforePost holds
// the checks every stored row passes. Rows of origin 'A' and rows whose
// commitment an item distribution uses are not changed here. Values typed
// by the user reach statements as bound parameters; the lookups' statements
// carry only the program's own keys.
#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Custo_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "platform/SysUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <algorithm>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;
namespace dist = distribuicao;

namespace sql_editor {

// The three outer joins keep a distribution row in the grid even when it has no commitment, cost
// object or ledger account; the matching description is then null. CONTA, the account number
// people type, comes from the joined account, while the row itself stores only
// CODIGO_CONTA_CONTABIL. Ordering by the key keeps the rows in place from one reopening to the
// next.
std::string DistribuicaoCusto() {
  return "SELECT /*PRG #1754*/ C.ID_NOTA_ENTRADA_CUSTO, C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_OBJETO_CUSTO,\n"
         "       C.CODIGO_EMPENHO, C.CODIGO_CONTA_CONTABIL, C.VALOR, C.ORIGEM,\n"
         "       E.DESCRICAO DESCRICAO_EMPENHO, O.DESCRICAO DESCRICAO_OBJETO_CUSTO,\n"
         "       CC.DESCRICAO DESCRICAO_CONTA_CONTABIL, CC.CONTA\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA_CUSTO C, TALVO_GER.EMPENHO E, TALVO_GER.OBJETO_CUSTO O,\n"
         "       TALVO_FIS.CONTA_CONTABIL CC\n"
         " WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND E.CODIGO_EMPENHO(+) = C.CODIGO_EMPENHO\n"
         "   AND O.CODIGO_OBJETO_CUSTO(+) = C.CODIGO_OBJETO_CUSTO\n"
         "   AND CC.CODIGO_CONTA_CONTABIL(+) = C.CODIGO_CONTA_CONTABIL\n"
         " ORDER BY C.ID_NOTA_ENTRADA_CUSTO";
}

// Rounded to cents: the remainder is exactly 0 when the rows make the total.
std::string TotalCusto() {
  // The outer join and NVL make an invoice without rows still answer one line. With VALOR_TOTAL
  // 1000 and no rows it gives 0 distributed and 1000 left; with rows of 600 and 150 it gives 750
  // and 250. More than the total gives a negative remainder. The sum sees only rows already in the
  // table, not one still being edited.
  return "SELECT /*PRG #1754*/ ROUND(NVL(SUM(C.VALOR), 0), 2) VALOR_DISTRIBUIDO,\n"
         "       ROUND(N.VALOR_TOTAL - NVL(SUM(C.VALOR), 0), 2) A_DISTRIBUIR\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.NOTA_ENTRADA_CUSTO C\n"
         " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND C.SEQUENCIAL_NOTA_ENTRADA(+) = N.SEQUENCIAL_NOTA_ENTRADA\n"
         " GROUP BY N.VALOR_TOTAL";
}

// Answers a row when the invoice distributes this commitment and an item of the same invoice uses
// it too. Since nothing equals null in SQL, a distribution row without a commitment never matches
// and so is not held back by this test.
std::string ValidaAlteracaoDistribuicao() {
  return "SELECT /*PRG #1754*/ C.ID_NOTA_ENTRADA_CUSTO\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA_CUSTO C\n"
         " WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND C.CODIGO_EMPENHO = :CODIGO_EMPENHO\n"
         "   AND EXISTS (SELECT 1 FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA I\n"
         "                WHERE I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA\n"
         "                  AND I.CODIGO_EMPENHO = C.CODIGO_EMPENHO)";
}

}  // namespace sql_editor

namespace {

TLabel* rotulo(TComponent* owner, TWinControl* parent, const char* nome, const char* texto, int x, int y) {
  auto* l = CriaControle<TLabel>(owner, parent, nome, x, y, 120, 16);
  l->SetCaption(texto);
  return l;
}

// An empty caption or hint is passed as "", not as a null pointer, because the first character of
// the hint is read to decide whether there is one.
TSpeedButton* botao(TComponent* owner, TWinControl* parent, const char* nome, const char* caption,
                    const char* dica, int x, int y, int w = 70) {
  auto* b = CriaControle<TSpeedButton>(owner, parent, nome, x, y, w, 24);
  b->SetCaption(caption);
  if (*dica) {
    b->SetHint(dica);
    b->SetShowHint(true);
  }
  return b;
}

TMenuItem* item(TComponent* owner, TPopupMenu& menu, const char* nome, const char* caption, const char* atalho) {
  auto* i = new TMenuItem(owner);
  i->SetName(nome);
  i->Caption = caption;
  i->ShortCut = TextToShortCut(atalho);
  menu.Items().Add(i);
  return i;
}

// The handler keeps a reference to the button, so the button must live as long as the edit, and it
// replaces any key handler the edit had. A disabled button ignores F3, which keeps the cost object
// lookup shut while verifica_conta_contabil has it locked.
void f3(TWinControl& edit, TSpeedButton& b) {
  edit.OnKeyDown = [&b](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && b.Enabled()) b.Click();
  };
}

// Callers may pass a control that is missing, hidden or disabled: it is skipped, since asking such
// a control for focus would raise an error in place of the message being shown.
void foca(TWinControl* c) {
  if (c && c->CanFocus()) c->SetFocus();
}

// Runs a statement with its named parameters and hands the opened query to the caller, who owns it
// and reads the first row directly. A name that is not in the statement is skipped in silence, so
// names here and markers in the SQL must be kept in step when either is changed.
std::unique_ptr<TQuery> consulta(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> p) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  // A parameter the statement's optional section does not use is left out.
  for (const auto& [nome, valor] : p)
    if (platform::db::TParam* par = q->Params().FindParam(nome)) par->SetValue(valor);
  q->Open();
  return q;
}

// A missing setting reads as 0, so comparing the result with 1 treats an absent option as switched
// off. The number is cut to its whole part.
int configuracao(const char* coluna) {
  const Variant v = core::BuscaConfiguracao(coluna);
  return v.IsClear() ? 0 : static_cast<int>(v.AsFloat());
}

/// A right of the connected user's employee row; 0 without a row or a value.
int direito(const char* tag, const char* coluna) {
  auto q = core::NovaQuery();
  // A column name cannot be a bound parameter, so it is joined into the text; callers pass only
  // literals written in this code. The tag is an SQL comment and does not change the result.
  q->SQL.Add(std::string("SELECT ") + tag + " " + coluna + " FROM TALVO_RH.FUNCIONARIO");
  q->SQL.Add(" WHERE USERNAME = USER");
  q->Open();
  return q->IsEmpty() || q->Fields(0).IsNull() ? 0 : q->Fields(0).AsInteger();
}

constexpr int kLinha = 19;  ///< a grid row (header, group, data) in pixels

}  // namespace

// ---- construction ---------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::montaDistribuicao() {
  // Building needs m_lista, TabSheetCusto and PnlOBjCustoEmpenho in place beforehand: the first
  // gives the header's data source and the other two are the parents of the controls made here.
  platform::db::TDataSource* dsNota = m_lista->DS_Nota_Entrada;
  // datasets
  Q_DistribuicaoCusto = &d->distribuicao;
  // These pointers only name objects held inside d, which keeps them alive; nothing here may
  // delete them.
  Q_Total_Custo = &d->totalCusto;
  Q_validaAlteracaoDistribuicao = &d->validaDistribuicao;
  Upd_DistribuicaoCusto = &d->updDistribuicao;
  DS_DistribuicaoCusto = &d->dsDistribuicao;
  DS_Total_Custo = &d->dsTotalCusto;
  const std::pair<TQuery*, std::pair<const char*, std::string>> qs[] = {
      {Q_DistribuicaoCusto, {"Q_DistribuicaoCusto", sql_editor::DistribuicaoCusto()}},
      {Q_Total_Custo, {"Q_Total_Custo", sql_editor::TotalCusto()}},
      {Q_validaAlteracaoDistribuicao, {"Q_validaAlteracaoDistribuicao", sql_editor::ValidaAlteracaoDistribuicao()}},
  };
  // Names and statements are set while the queries are still closed. Opening them is left to the
  // tab's own methods, once there is an invoice key to bind.
  for (const auto& [q, def] : qs) {
    q->Name = def.first;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(def.second);
  }
  DS_DistribuicaoCusto->Name = "DS_DistribuicaoCusto";
  DS_Total_Custo->Name = "DS_Total_Custo";
  // The insert names only columns of NOTA_ENTRADA_CUSTO. The descriptions and CONTA that the
  // SELECT brings from other tables are for display, so a column added to the grid by a join must
  // not be added here.
  Upd_DistribuicaoCusto->InsertSQL.Add(
      "INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
      "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM) VALUES (:ID_NOTA_ENTRADA_CUSTO, "
      ":SEQUENCIAL_NOTA_ENTRADA, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :CODIGO_CONTA_CONTABIL, :VALOR, :ORIGEM)");
  // The invoice key and ORIGEM are left out of the update, so a stored row cannot move to another
  // invoice or change origin. The OLD_ prefix gives the key as it was read, so the right row is
  // found whatever was edited.
  Upd_DistribuicaoCusto->ModifySQL.Add(
      "UPDATE TALVO_MAT.NOTA_ENTRADA_CUSTO SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, "
      "CODIGO_EMPENHO = :CODIGO_EMPENHO, CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL, VALOR = :VALOR "
      "WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO");
  Upd_DistribuicaoCusto->DeleteSQL.Add(
      "DELETE FROM TALVO_MAT.NOTA_ENTRADA_CUSTO WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO");
  Q_DistribuicaoCusto->UpdateObject = Upd_DistribuicaoCusto;
  // With cached updates a Post stays in memory and the three statements run when the updates are
  // applied. BeforePost therefore checks a row before any of it reaches the table.
  Q_DistribuicaoCusto->SetCachedUpdates(true);
  Q_DistribuicaoCusto->AfterInsert = [this](TDataSet& ds) { Q_DistribuicaoCustoAfterInsert(ds); };
  Q_DistribuicaoCusto->AfterOpen = [this](TDataSet& ds) { Q_DistribuicaoCustoAfterOpen(ds); };
  Q_DistribuicaoCusto->AfterScroll = [this](TDataSet& ds) { Q_DistribuicaoCustoAfterScroll(ds); };
  Q_DistribuicaoCusto->BeforePost = [this](TDataSet& ds) { Q_DistribuicaoCustoBeforePost(ds); };
  Q_Total_Custo->AfterOpen = [this](TDataSet& ds) { Q_Total_CustoAfterOpen(ds); };

  // the group: top panel (distribution table), buttons, grid, totals
  GrCusto = CriaControle<TGroupBox>(this, TabSheetCusto, "GrCusto", 0, 0, 1000, 150);
  GrCusto->SetCaption(" Distribuição Financeira ");
  pnDistribuicaoFinanceiraTopo = CriaControle<TPanel>(this, GrCusto, "pnDistribuicaoFinanceiraTopo", 0, 14, 920, 28);
  Label38 = rotulo(this, pnDistribuicaoFinanceiraTopo, "Label38", "Tabela", 4, 6);
  Edit2 = CriaControle<TEdit>(this, pnDistribuicaoFinanceiraTopo, "Edit2", 50, 3, 60, 21);
  SpeedButton2 = botao(this, pnDistribuicaoFinanceiraTopo, "SpeedButton2", "", "", 112, 2, 23);
  SpeedButton3 = botao(this, pnDistribuicaoFinanceiraTopo, "SpeedButton3", "Gerar", "", 138, 2);
  Label39 = rotulo(this, pnDistribuicaoFinanceiraTopo, "Label39", "", 212, 6);
  Label39->SetCaption("");
  Panel16 = CriaControle<TPanel>(this, GrCusto, "Panel16", 920, 14, 80, 110);
  b_AdicionaCusto = botao(this, Panel16, "b_AdicionaCusto", "Adiciona", "Adiciona registro ", 4, 0);
  b_ModificaCusto = botao(this, Panel16, "b_ModificaCusto", "Modifica", "Modifica registro ", 4, 26);
  b_ExcluiCusto = botao(this, Panel16, "b_ExcluiCusto", "Exclui", "Exclui registro ", 4, 52);
  grd_DistribuicaoCusto = CriaControle<TcxGrid>(this, GrCusto, "grd_DistribuicaoCusto", 0, 42, 920, 80);
  view_DistribuicaoCusto = new TcxGridDBTableView(this);
  view_DistribuicaoCusto->SetName("view_DistribuicaoCusto");
  view_DistribuicaoCusto->DataController.DataSource = DS_DistribuicaoCusto;
  view_DistribuicaoCusto->DataController.KeyFieldNames = "ID_NOTA_ENTRADA_CUSTO";
  // The grid itself never edits, inserts or deletes. Each change goes through the buttons, whose
  // handlers hold the tests on rights, origin and approved titles.
  view_DistribuicaoCusto->OptionsData.Editing = false;
  view_DistribuicaoCusto->OptionsData.Inserting = false;
  view_DistribuicaoCusto->OptionsData.Deleting = false;
  view_DistribuicaoCusto->OptionsView.Footer = true;
  view_DistribuicaoCusto->OptionsView.GroupByBox = false;
  const std::pair<const char*, std::pair<const char*, int>> colunas[] = {
      {"CODIGO_EMPENHO", {"Cód.", 60}},          {"DESCRICAO_EMPENHO", {"Emprenho", 200}},
      {"CODIGO_OBJETO_CUSTO", {"Cód.", 60}},     {"DESCRICAO_OBJETO_CUSTO", {"Objeto Custo", 200}},
      {"CONTA", {"Cód.", 60}},                   {"DESCRICAO_CONTA_CONTABIL", {"Conta Contábil", 200}},
      {"VALOR", {"Valor", 90}},
  };
  // The order of this table fixes the column positions. The lines below pick columns by index, 1,
  // 4 and 5 for those that colunasDistribuicao changes and 6 for VALOR in the footer, so inserting
  // or moving an entry means changing those numbers too.
  for (const auto& [campo, def] : colunas) {
    TcxGridDBColumn* col = view_DistribuicaoCusto->CreateColumn();
    col->SetName(std::string("view_DistribuicaoCusto") + campo);
    col->Caption = def.first;
    col->DataBinding.FieldName = campo;
    col->Width = def.second;
    col->Options.Editing = false;
  }
  view_DistribuicaoCustoDESCRICAO_EMPENHO = static_cast<TcxGridDBColumn*>(view_DistribuicaoCusto->Columns(1));
  view_DistribuicaoCustoCONTA = static_cast<TcxGridDBColumn*>(view_DistribuicaoCusto->Columns(4));
  view_DistribuicaoCustoDESCRICAO_CONTA_CONTABIL = static_cast<TcxGridDBColumn*>(view_DistribuicaoCusto->Columns(5));
  TcxGridSummaryItem soma;
  soma.Column = view_DistribuicaoCusto->Columns(6);
  soma.Format = ",0.00";
  view_DistribuicaoCusto->FooterSummaryItems.push_back(soma);
  grd_DistribuicaoCusto->AddLevel(view_DistribuicaoCusto);
  // Double click, menu and shortcuts all go through the button's Click, so there is one path with
  // one set of checks. The handlers test Enabled themselves and do not count on the caller having
  // done so.
  view_DistribuicaoCusto->OnDblClick = [this](TObject*) { b_ModificaCusto->Click(); };
  PopupMenu8 = new TPopupMenu(this);
  PopupMenu8->SetName("PopupMenu8");
  MenuItem2 = item(this, *PopupMenu8, "MenuItem2", "Adiciona", "Ins");
  MenuItem4 = item(this, *PopupMenu8, "MenuItem4", "Modifica", "Enter");
  MenuItem5 = item(this, *PopupMenu8, "MenuItem5", "Exclui", "Ctrl+Del");
  MenuItem2->OnClick = [this](TObject*) { b_AdicionaCusto->Click(); };
  MenuItem4->OnClick = [this](TObject*) { b_ModificaCusto->Click(); };
  MenuItem5->OnClick = [this](TObject*) { b_ExcluiCusto->Click(); };
  grd_DistribuicaoCusto->SetPopupMenu(PopupMenu8);
  auto* rodape = CriaControle<TPanel>(this, GrCusto, "Panel17", 0, 122, 920, 24);
  // Places a caption at x and its bound value 80 pixels to the right, so 200 puts the label at 200
  // and the figure at 280.
  auto valor = [&](const char* nomeRotulo, const char* texto, const char* nome, platform::db::TDataSource* ds,
                   const char* campo, int x) {
    rotulo(this, rodape, nomeRotulo, texto, x, 4);
    auto* t = CriaControle<TDBText>(this, rodape, nome, x + 80, 4, 100, 16);
    t->SetDataSource(ds);
    t->SetDataField(campo);
    return t;
  };
  // The invoice value is read from the header's dataset and shows what is being typed, while the
  // two figures beside it come from the stored rows and stored total. They can disagree until the
  // header is saved and Q_Total_Custo is reopened.
  DBText14 = valor("Label40", "Valor Nota", "DBText14", dsNota, "VALOR_TOTAL", 4);
  DBText13 = valor("Label41", "Distribuído", "DBText13", DS_Total_Custo, "VALOR_DISTRIBUIDO", 200);
  DBText12 = valor("Label42", "A Distribuir", "DBText12", DS_Total_Custo, "A_DISTRIBUIR", 400);
  b_AdicionaCusto->OnClick = [this](TObject* s) { b_AdicionaCustoClick(s); };
  b_ModificaCusto->OnClick = [this](TObject* s) { b_ModificaCustoClick(s); };
  b_ExcluiCusto->OnClick = [this](TObject* s) { b_ExcluiCustoClick(s); };
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  Edit2->OnExit = [this](TObject* s) { Edit2Exit(s); };
  f3(*Edit2, *SpeedButton2);

  // the header's account and cost object (tab Contábil)
  TPanel* p = PnlOBjCustoEmpenho;
  L_Empenho = rotulo(this, p, "L_Empenho", "Conta Contábil", 4, 2);
  DBEdit23 = CriaControle<TDBEdit>(this, p, "DBEdit23", 4, 20, 80, 21);
  b_empenho = botao(this, p, "b_empenho", "", "", 86, 19, 23);
  DBText4 = CriaControle<TDBText>(this, p, "DBText4", 112, 22, 300, 16);
  L_Objeto = rotulo(this, p, "L_Objeto", "Código Objeto Custo", 420, 2);
  DBEdit24 = CriaControle<TDBEdit>(this, p, "DBEdit24", 420, 20, 80, 21);
  b_objeto_custo = botao(this, p, "b_objeto_custo", "", "", 502, 19, 23);
  DBText5 = CriaControle<TDBText>(this, p, "DBText5", 528, 22, 300, 16);
  // Codes and descriptions are all fields of the header's dataset. The descriptions do not follow
  // a typed code by themselves; the exit handlers below fill them.
  for (auto [e, campo] : {std::pair{DBEdit23, "CODIGO_EMPENHO"}, std::pair{DBEdit24, "CODIGO_OBJETO_CUSTO"}}) {
    e->SetDataSource(dsNota);
    e->SetDataField(campo);
  }
  for (auto [t, campo] : {std::pair{DBText4, "DESCRICAO_EMPENHO"}, std::pair{DBText5, "DESCRICAO_OBJETO_CUSTO"}}) {
    t->SetDataSource(dsNota);
    t->SetDataField(campo);
  }
  // The lookups call these same exit handlers after choosing a code, so a picked value passes the
  // checks a typed one does.
  DBEdit23->OnExit = [this](TObject* s) { DBEdit23Exit(s); };
  DBEdit24->OnExit = [this](TObject* s) { DBEdit24Exit(s); };
  b_empenho->OnClick = [this](TObject* s) { b_empenhoClick(s); };
  b_objeto_custo->OnClick = [this](TObject* s) { b_objeto_custoClick(s); };
  f3(*DBEdit23, *b_empenho);
  f3(*DBEdit24, *b_objeto_custo);
}

// ---- the tab's life ---------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::gravaCabecalho(bool editarAntes) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto editando = [&] { return nota.State() == TDataSetState::dsEdit || nota.State() == TDataSetState::dsInsert; };
  // Without editarAntes a header that is only being browsed is left alone and nothing is saved.
  // With it, the header is put into edit first, so the save always takes place.
  if (editarAntes && !editando()) nota.Edit();
  if (!editando()) return;
  Grava();
  // The header goes back into edit so the user can go on typing after the save. If Grava raises,
  // this is not reached and the exception stops the caller before it opens an editor or runs a
  // block on a header that was not stored.
  nota.Edit();
}

void TF_Nota_Entrada_Detalhe_Novo::abreDistribuicao() {
  reabreComChave(*Q_DistribuicaoCusto);
  // Called here as well as from the scroll event, because that event returns at once when the
  // situation is 'F' and the delete button would then keep its earlier state.
  botoesDistribuicao();
  reabreComChave(*Q_Total_Custo);
}

void TF_Nota_Entrada_Detalhe_Novo::colunasDistribuicao() {
  // With the unified chart a commitment's code is also the account number, as the joins of
  // CODIGO_EMPENHO to CONTA in this code show. One column is then enough: it takes the account's
  // caption and the separate account columns are hidden. Any value other than 1 shows both.
  const bool unificado = plano_contas_unificado == 1;
  view_DistribuicaoCustoDESCRICAO_EMPENHO->Caption = unificado ? "Conta Contábil" : "Empenho";
  view_DistribuicaoCustoCONTA->Visible = !unificado;
  view_DistribuicaoCustoDESCRICAO_CONTA_CONTABIL->Visible = !unificado;
}

void TF_Nota_Entrada_Detalhe_Novo::abreAbaFinanceiro() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // The block and the total below read the invoice from the database, so pending changes to the
  // header are stored first. An invoice in situation 'F' is not saved, and its group is still
  // shown and filled.
  if (situacao() != "F") {
    if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
    Grava();
    nota.Edit();
  }
  const Variant custoNE = core::BuscaConfiguracao("DATA_SISTEMA_CUSTO_NE");
  const Variant entrada = nota.FieldByName("DATA_ENTRADA").Value();
  // The group shows only when both dates are known and the cost system started no later than the
  // entry. Equal dates show it; a start one day after the entry hides it, and so does a missing
  // date.
  GrCusto->SetVisible(!custoNE.IsClear() && !entrada.IsClear() && custoNE.AsDateTime() <= entrada.AsDateTime());
  if (GrCusto->Visible()) {
    // Runs on each opening of the tab with the group visible. The block commits by itself, so what
    // it writes stays even if the user later cancels the header, and anything else pending in the
    // same database session is committed with it.
    auto b = core::NovaQuery();
    b->SQL.Add("BEGIN");
    b->SQL.Add("  talvo_mat.pkg_nota_entrada_custo.Gera_Custo_Nota_Frete(:sequencial_nota);");
    b->SQL.Add("  COMMIT;");
    b->SQL.Add("END;");
    b->ParamByName("sequencial_nota").SetAsFloat(chaveNota());
    b->ExecSQL();
  }
  // Read again only after the block, so that rows it has written appear. Opening the total last
  // also sets the payable buttons from the final remainder.
  reabreComChave(*Q_DistribuicaoCusto);
  reabreComChave(*Q_Total_Custo);
}

/// The delete button and menu item: a stored row not of origin 'A', while the
/// invoice is editable and the user may delete.
void TF_Nota_Entrada_Detalhe_Novo::botoesDistribuicao() {
  const std::string sit = situacao();
  // Only these four situations lock the rows; any other value, an empty one included, counts as
  // editable.
  const bool editavel = sit != "F" && sit != "C" && sit != "R" && sit != "O";
  // The order of the tests matters: the query must be open and hold a row before ORIGEM of the
  // current row is read.
  const bool exclui = editavel && !NO_Delete && Q_DistribuicaoCusto->Active() && !Q_DistribuicaoCusto->IsEmpty() &&
                      Q_DistribuicaoCusto->FieldByName("ORIGEM").AsString() != "A";
  // Button and menu item change together, otherwise Ctrl+Del could be offered while the button is
  // off.
  b_ExcluiCusto->SetEnabled(exclui);
  MenuItem5->Enabled = exclui;
}

// ---- the dataset's events ------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Q_DistribuicaoCustoAfterInsert(TDataSet& ds) {
  // The key is taken from the sequence at insertion, before the row is stored, because the grid
  // finds rows by it and the update and delete statements search by it. A cancelled row leaves a
  // gap in the numbers.
  ds.FieldByName("ID_NOTA_ENTRADA_CUSTO").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_NOTA_ENTRADA_CUSTO"));
  ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  // 'M' sets a row entered here apart from those of origin 'A', which the modify and delete paths
  // refuse.
  ds.FieldByName("ORIGEM").SetAsString("M");
  // The total is reopened first so that the proposed value is the current remainder. With a total
  // of 1000 and 600 stored, the new row starts at 400; it is not in the table yet, so it does not
  // reduce its own proposal. Reopening also sets the payable buttons again.
  reabreComChave(*Q_Total_Custo);
  ds.FieldByName("VALOR").SetValue(Q_Total_Custo->FieldByName("A_DISTRIBUIR").Value());
}

void TF_Nota_Entrada_Detalhe_Novo::Q_DistribuicaoCustoAfterOpen(TDataSet& ds) {
  ds.FieldByName("VALOR").DisplayFormat = ",0.00";
  // Without rows the group takes half the tab. With rows the height grows with them: given the top
  // panel's 28 pixels it is 126 + 19 per row, so 3 rows give 183. From 10 rows on it stays at 316
  // and the rest is reached by scrolling.
  int altura = TabSheetCusto->Height() / 2;
  const int linhas = ds.IsEmpty() ? 0 : ds.RecordCount();
  if (linhas > 0)
    altura = kLinha + pnDistribuicaoFinanceiraTopo->Height() + kLinha * 2 + kLinha * std::min(linhas, 10) +
             kLinha + 24 - 2;
  // The floor matters for the empty case on a low tab: a tab of 200 would give 100 and is raised
  // to 115, so the buttons and totals keep some room.
  GrCusto->SetHeight(std::max(altura, 115));
}

void TF_Nota_Entrada_Detalhe_Novo::Q_DistribuicaoCustoAfterScroll(TDataSet&) {
  // An invoice in situation 'F' skips the work, so moving through its rows costs no extra query.
  if (situacao() == "F") return;
  // Each move to another row reads the total again, which picks up what was stored meanwhile, and
  // then sets the delete button, since that depends on the ORIGEM of the row now current.
  reabreComChave(*Q_Total_Custo);
  botoesDistribuicao();
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Total_CustoAfterOpen(TDataSet& ds) {
  ds.FieldByName("VALOR_DISTRIBUIDO").DisplayFormat = ",0.00";
  ds.FieldByName("A_DISTRIBUIR").DisplayFormat = ",0.00";
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const Variant custoNE = core::BuscaConfiguracao("DATA_SISTEMA_CUSTO_NE");
  const Variant entrada = nota.FieldByName("DATA_ENTRADA").Value();
  // Before the cost system applies, or with either date missing, the payable controls keep the
  // state other code gave them. From here on they depend on the remainder.
  if (custoNE.IsClear() || entrada.IsClear() || custoNE.AsDateTime() > entrada.AsDateTime()) return;
  grd_Titulo_Pagar->SetEnabled(true);
  const bool credito = v_credito_icms_ativo_permanente == 0;
  // While anything is left to distribute, no title can be added, changed or deleted. The test is
  // for any difference, so an excess blocks as well: 1000 against rows of 1200 leaves -200. It can
  // compare with exactly 0 because the statement rounds to cents.
  if (ds.FieldByName("A_DISTRIBUIR").AsFloat() != 0) {
    for (TSpeedButton* b : {b_add_vencimento, b_modifica_vencimento, b_exclui_vencimento}) b->SetEnabled(false);
    for (TMenuItem* m : {Adiciona2, Modifica2, Exclui2}) m->Enabled = false;
  } else if (situacao() != "F" && vObrigatorioTituloPagar != 2) {
    // Fully distributed and open: all three buttons follow credito, which is true only when
    // v_credito_icms_ativo_permanente is 0.
    for (TSpeedButton* b : {b_add_vencimento, b_modifica_vencimento, b_exclui_vencimento}) b->SetEnabled(credito);
  } else {
    // Reached fully distributed in situation 'F', or when vObrigatorioTituloPagar is 2: titles can
    // then be neither added nor removed, and changing one remains possible if credito holds.
    b_add_vencimento->SetEnabled(false);
    b_exclui_vencimento->SetEnabled(false);
    b_modifica_vencimento->SetEnabled(credito);
  }
}

void TF_Nota_Entrada_Detalhe_Novo::Q_DistribuicaoCustoBeforePost(TDataSet& ds) {
  // The row editor may not exist. The first three checks still run then, only without moving the
  // focus to its fields, while the fourth needs the editor's own query and is skipped.
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Custo_Novo*>(F_Nota_Entrada_Detalhe_Custo_Novo);
  auto F = [&](const char* n) -> platform::db::TField& { return ds.FieldByName(n); };
  const Variant empresa = m_lista->Q_Nota_Entrada->FieldByName("CODIGO_EMPRESA").Value();
  const Variant nota(chaveNota());
  const int referenciada = Q_VerificaNotasReferenciadas->Active() && !Q_VerificaNotasReferenciadas->IsEmpty()
                               ? Q_VerificaNotasReferenciadas->FieldByName("REFERENCIADA").AsInteger()
                               : 0;
  // This text is appended to some of the statements below and may or may not mention :NOTA. The
  // value is offered each time, and consulta drops it when the statement has no such parameter.
  const std::string condicao = dist::CondicaoReferenciada(referenciada, ":NOTA", ":EMPRESA");
  // 1: the cost object allowed for the user
  if (!F("CODIGO_EMPENHO").IsNull() && !F("CODIGO_OBJETO_CUSTO").IsNull()) {
    std::unique_ptr<TQuery> q;
    // Both forms require the cost object to be assigned to the connected user. With the unified
    // chart the commitment must also match a ledger account without children that the company may
    // use; otherwise the pair must be registered for the company in EMPENHO_CONTA.
    if (plano_contas_unificado != 0) {
      q = consulta("SELECT /*PRG #1754*/ O.DESCRICAO, C.CODIGO_OBJETO_CUSTO\n"
                   "  FROM TALVO_GER.OBJETO_CUSTO O, TALVO_GER.OBJETO_CUSTO_FUNCIONARIO C, TALVO_FIS.CONTA_CONTABIL CC,\n"
                   "       TALVO_RH.FUNCIONARIO F, TALVO_GER.EMPENHO EM\n"
                   " WHERE O.CODIGO_OBJETO_CUSTO = :OBJETO AND C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
                   "   AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO AND F.USERNAME = USER AND O.ATIVO = 1\n"
                   "   AND EM.CODIGO_EMPENHO = CC.CONTA AND NVL(EM.CODIGO_EMPENHO, :EMPENHO) = :EMPENHO\n"
                   "   AND " + dist::EmpresaOuFilial("CC", ":EMPRESA") +
                       "\n   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0" + condicao,
                   {{"OBJETO", F("CODIGO_OBJETO_CUSTO").Value()},
                    {"EMPENHO", F("CODIGO_EMPENHO").Value()},
                    {"EMPRESA", empresa},
                    {"NOTA", nota}});
    } else {
      q = consulta("SELECT /*PRG #1754*/ O.DESCRICAO, C.CODIGO_OBJETO_CUSTO\n"
                   "  FROM TALVO_GER.OBJETO_CUSTO O, TALVO_GER.OBJETO_CUSTO_FUNCIONARIO C, TALVO_RH.FUNCIONARIO F,\n"
                   "       TALVO_GER.EMPENHO_CONTA EC\n"
                   " WHERE O.CODIGO_OBJETO_CUSTO = :OBJETO AND C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
                   "   AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO AND F.USERNAME = USER\n"
                   "   AND EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND EC.CODIGO_EMPENHO = :EMPENHO\n"
                   "   AND EC.CODIGO_EMPRESA = :EMPRESA",
                   {{"OBJETO", F("CODIGO_OBJETO_CUSTO").Value()},
                    {"EMPENHO", F("CODIGO_EMPENHO").Value()},
                    {"EMPRESA", empresa}});
    }
    if (q->IsEmpty()) {
      // With separate charts an empty answer always refuses the row.
      if (plano_contas_unificado == 0) {
        MessageDlg("Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!", TMsgDlgType::mtWarning,
                   mbOK);
        // The message comes first, then the focus goes to the field to correct, and Abort ends the
        // Post without a second message, so the row stays in edit.
        if (editor) foca(editor->DBEdit1);
        platform::Abort();
      }
      // With the unified chart it refuses only if the account loaded in this form's
      // Q_ContaContabil has more than one cost object: 2 refuses, 1 passes on to the fourth check.
      if (plano_contas_unificado == 1 && Q_ContaContabil->Active() && !Q_ContaContabil->IsEmpty() &&
          Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() > 1) {
        MessageDlg("Objeto Custo e Conta Contábil não cadastrados ou não permitido para o usuário!",
                   TMsgDlgType::mtWarning, mbOK);
        if (editor) foca(editor->DBEdit1);
        platform::Abort();
      }
    }
  }
  // 2: the commitment's group
  if (!F("CODIGO_EMPENHO").IsNull()) {
    // Only groups of type 'D' or 'I' may be distributed. The inner join means a commitment without
    // a group is refused in the same way as one of another type.
    auto g = consulta("select /*PRG #1754*/ g.tipo from talvo_ger.empenho e, talvo_ger.grupo_empenho g\n"
                      " where e.codigo_empenho = :codigo_empenho\n"
                      "   and g.codigo_grupo_empenho = e.codigo_grupo_empenho\n"
                      "   and g.tipo in ('D','I')",
                      {{"codigo_empenho", F("CODIGO_EMPENHO").Value()}});
    if (g->IsEmpty())
      Recusa("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !",
             TMsgDlgType::mtError);
  }
  // 3: the ledger account
  if (!F("CONTA").IsNull()) {
    // The user types the account number, which may exist for more than one company. The DECODE
    // sorts the invoice company's own account first: for company 5, a row of company 5 gets 0 and
    // comes before a row of company 1, which gets 1. Only the first row is used.
    auto c = consulta("SELECT /*PRG #1754*/ CC.CODIGO_CONTA_CONTABIL,\n"
                      "       TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) POSSUI_FILHOS\n"
                      "  FROM TALVO_FIS.CONTA_CONTABIL CC\n"
                      " WHERE CC.CONTA = :CONTA AND " + dist::EmpresaOuFilial("CC", ":EMPRESA") +
                          "\n ORDER BY DECODE(CC.CODIGO_EMPRESA, :EMPRESA, 0, 1), CC.CODIGO_CONTA_CONTABIL",
                      {{"CONTA", F("CONTA").Value()}, {"EMPRESA", empresa}});
    if (c->IsEmpty()) {
      MessageDlg("Conta Contábil inválida !", TMsgDlgType::mtError, mbOK);
      if (editor) foca(editor->DBEdit3);
      platform::Abort();
    }
    // Values may be booked only on an account without children, so a grouping account is refused
    // even though it exists.
    if (c->FieldByName("POSSUI_FILHOS").AsInteger() == 1) {
      MessageDlg("Conta Contábil não é do último nível !", TMsgDlgType::mtError, mbOK);
      if (editor) foca(editor->DBEdit3);
      platform::Abort();
    }
    // The insert and update statements store this key and not the number typed, so without this
    // line a changed CONTA would not reach the table. A row with no CONTA skips the whole step and
    // keeps the key it has.
    F("CODIGO_CONTA_CONTABIL").SetValue(c->FieldByName("CODIGO_CONTA_CONTABIL").Value());
  }
  // 4: the unified chart
  if (editor && editor->plano_contas_unificado == 1) {
    // Loads the editor's own Q_ContaContabil for this row's commitment before its columns are
    // read. It is a different query from the one of the same name in this form, which follows the
    // header's commitment.
    editor->verifica_conta_contabil(F("CODIGO_EMPENHO").AsFloat());
    TQuery& conta = *editor->Q_ContaContabil;
    // When the account has linked cost objects, the row must carry one of them and it must be
    // active. An empty cost object matches nothing in the comparison, so it is refused here too.
    if (conta.FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() >= 1) {
      auto oc = consulta("SELECT /*PRG #1754*/ 1 FROM TALVO_GER.OBJETO_CUSTO O, talvo_fis.conta_contabil_objeto_custo CO\n"
                         " WHERE O.CODIGO_OBJETO_CUSTO = :OBJETO AND O.ATIVO = 1\n"
                         "   AND CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
                         "   AND CO.CODIGO_CONTA_CONTABIL = :CONTA",
                         {{"OBJETO", F("CODIGO_OBJETO_CUSTO").Value()},
                          {"CONTA", conta.FieldByName("CODIGO_CONTA_CONTABIL").Value()}});
      if (oc->IsEmpty())
        Recusa("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ",
               TMsgDlgType::mtError);
    }
    // The reverse rule: an account without a cost centre must have no cost object on the row.
    if (conta.FieldByName("POSSUI_CENTRO_CUSTO").AsInteger() == 0 && !F("CODIGO_OBJETO_CUSTO").IsNull())
      Recusa("Objeto de Custo não Permitido! A Conta Contábil " + F("CODIGO_EMPENHO").AsString() +
                 " não requer Objeto de Custo! Verifique o Cadastro de Plano de Contas !",
             TMsgDlgType::mtError);
    // Last, the commitment itself must be active, enabled for the financial module and match an
    // account without children that the company may use, under the same reference condition as in
    // the first check.
    if (!F("CODIGO_EMPENHO").IsNull()) {
      auto e = consulta(" SELECT /*PRG #1754*/ E.CODIGO_EMPENHO \n"
                        "  FROM TALVO_GER.EMPENHO E, TALVO_FIS.CONTA_CONTABIL CC\n"
                        " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND E.CODIGO_EMPENHO = CC.CONTA\n"
                        "   AND " + dist::EmpresaOuFilial("CC", ":EMPRESA") +
                            "\n   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n"
                            "   AND E.CODIGO_EMPENHO = :EMPENHO" + condicao,
                        {{"EMPENHO", F("CODIGO_EMPENHO").Value()}, {"EMPRESA", empresa}, {"NOTA", nota}});
      if (e->IsEmpty())
        Recusa("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É "
               "necessário configurá-la no cadastro de Plano de Contas! ",
               TMsgDlgType::mtError);
    }
  }
}

// ---- the buttons -------------------------------------------------------------------------------------

namespace {

/// The cost system starts after the invoice's entry: nothing is distributed.
void testaDataCusto(const TQuery& nota) {
  const Variant custoNE = core::BuscaConfiguracao("DATA_SISTEMA_CUSTO_NE");
  const Variant entrada = nota.FieldByName("DATA_ENTRADA").Value();
  // Only a start strictly after the entry stops the action. A missing date passes here, while on
  // opening the tab it hides the group, so the two tests are not opposites of each other.
  if (!custoNE.IsClear() && !entrada.IsClear() && custoNE.AsDateTime() > entrada.AsDateTime())
    Recusa("Data de Entrada menor que a Data do Sistema de Custo!!!", TMsgDlgType::mtWarning);
}

/// Some title of the invoice approved or visaed and not of origin 'P'; the grid is not moved.
bool tituloAprovado(TQuery& titulos) {
  if (!titulos.Active()) return false;
  // RowValue reads by row number, counted from 1, so the user's current title stays selected.
  for (int r = 1; r <= titulos.RecordCount(); ++r) {
    const std::string sit = titulos.RowValue(r, "SITUACAO_APROVACAO").AsString();
    // Either letter is enough, but a title of origin 'P' does not count: 'A' with origin 'P' is
    // passed over, 'V' with another origin answers true at once.
    if ((sit == "A" || sit == "V") && titulos.RowValue(r, "ORIGEM").AsString() != "P") return true;
  }
  return false;
}

/// The shared lookup over the caller's statement, without search panel: its second column.
Variant pesquisa(const std::string& sql) {
  // The lookup form is shared, so statement, result column and search mode are all set before each
  // use rather than trusted from the last one. Callers must have checked that F_PesquisaGlobal
  // exists, and their SELECT must put the code in the second column, since that is the value
  // returned.
  core::F_PesquisaGlobal->Query->Close();
  core::F_PesquisaGlobal->Query->SQL.SetText(sql);
  core::F_PesquisaGlobal->ResultField = 2;
  core::F_PesquisaGlobal->WordSearch = false;
  return core::F_PesquisaGlobal->Open();
}

/// ALTERAR_DISTRIBUICAO of the user is 0 (a row without it passes, as no row does).
bool naoAlteraAprovados() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #4044*/ ALTERAR_DISTRIBUICAO FROM TALVO_RH.FUNCIONARIO");
  q->SQL.Add("WHERE USERNAME = USER");
  q->Open();
  // Only an explicit 0 answers true. This differs from direito, where a missing row or value also
  // reads as 0 and so refuses.
  return !q->IsEmpty() && !q->Fields(0).IsNull() && q->Fields(0).AsInteger() == 0;
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::b_AdicionaCustoClick(TObject*) {
  // The menu item and its Ins key come through here as well, so the button's state is tested again
  // before anything is saved.
  if (!b_AdicionaCusto->Enabled()) return;
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Custo_Novo*>(F_Nota_Entrada_Detalhe_Custo_Novo);
  // The editor is used below without another test, so execution must not continue past
  // Indisponivel when it is missing.
  if (!editor) core::Indisponivel("A distribuição financeira");
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  testaDataCusto(nota);
  // A header that fails to save ends the action here, before a row is begun.
  gravaCabecalho();
  // The header just stored is the total the remainder is read against.
  reabreComChave(*Q_Total_Custo);
  // Both conditions are needed. An invoice of total 0 with no rows has nothing left either, yet
  // may still receive a row; a total of 500 with 500 distributed is refused.
  if (Q_Total_Custo->FieldByName("A_DISTRIBUIR").AsFloat() == 0 &&
      Q_Total_Custo->FieldByName("VALOR_DISTRIBUIDO").AsFloat() > 0)
    Recusa("Não há mais Saldo a ser Distribuído!!!", TMsgDlgType::mtWarning);
  // Starting the new row fires AfterInsert, which fills key, invoice, origin and proposed value
  // before the user sees it.
  editor->NovoRegistro(*Q_DistribuicaoCusto);
  reabreComChave(*Q_Total_Custo);
}

void TF_Nota_Entrada_Detalhe_Novo::b_ModificaCustoClick(TObject*) {
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Custo_Novo*>(F_Nota_Entrada_Detalhe_Custo_Novo);
  if (!editor) core::Indisponivel("A distribuição financeira");
  if (!Q_DistribuicaoCusto->Active() || Q_DistribuicaoCusto->IsEmpty()) return;
  // 1, 2: rows that come from the items' distributions
  Q_validaAlteracaoDistribuicao->Close();
  // The values belong to the row now current, so they are bound again at each attempt, with the
  // query closed before and opened after.
  Q_validaAlteracaoDistribuicao->ParamByName("CODIGO_EMPENHO")
      .SetValue(Q_DistribuicaoCusto->FieldByName("CODIGO_EMPENHO").Value());
  Q_validaAlteracaoDistribuicao->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  Q_validaAlteracaoDistribuicao->Open();
  if (!Q_validaAlteracaoDistribuicao->IsEmpty())
    Recusa("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição do item. "
           "Por favor, altere a distribuição pelo item !",
           TMsgDlgType::mtInformation);
  // This and the test above come before the one on the button's state, so a double click on a row
  // made from the items explains the refusal even while the button is off.
  if (Q_DistribuicaoCusto->FieldByName("ORIGEM").AsString() == "A")
    Recusa("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição do item.\r"
           "Caso deseje alterá-lo, verifique as configurações de Conta Contábil e Objeto de Custo do Material!",
           TMsgDlgType::mtInformation);
  // 3
  if (!b_ModificaCusto->Enabled()) return;
  NotaImportadaXML = false;
  // 4, 5: the user's rights
  if (direito("/*PRG #4050*/", "PERMITE_EXCLUIR_DISTRIB_FIN") == 0)
    Recusa("Usuário não possui permissão para alterar a Distribuição Financeira !", TMsgDlgType::mtInformation);
  // All three must hold to refuse: the approval setting is 1, some title counts as approved, and
  // the user's ALTERAR_DISTRIBUICAO is 0. They run in that order, so the user's right is read only
  // when the first two are true.
  if (configuracao("APROVACAO_PAGAMENTO") == 1 && tituloAprovado(*Q_Titulo_Pagar) && naoAlteraAprovados())
    Recusa("Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados ou Vistados !",
           TMsgDlgType::mtInformation);
  // 6: the header stored first; a failed save keeps it as typed and opens nothing
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // A header being browsed has nothing to store, and one in situation 'F' is not saved; in both
  // cases the row editor opens directly.
  if ((nota.State() == TDataSetState::dsEdit || nota.State() == TDataSetState::dsInsert) && situacao() != "F") {
    try {
      gravaCabecalho();
    } catch (const platform::EAbort&) {
      throw;  // the refusal showed its own message
    } catch (const platform::Exception& e) {
      Application->MessageBox(e.Message(), "Atenção", MB_OK | MB_ICONWARNING);
      // Stops before the row editor opens, so no row is changed against a header that is not
      // stored.
      platform::Abort();
    }
  }
  editor->vchecaFormShow = false;
  editor->AlteraRegistro(*Q_DistribuicaoCusto);
  // Read again after the editor closes, so the remainder and the payable buttons reflect the value
  // just changed.
  reabreComChave(*Q_Total_Custo);
}

void TF_Nota_Entrada_Detalhe_Novo::b_ExcluiCustoClick(TObject*) {
  if (!b_ExcluiCusto->Enabled()) return;
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Custo_Novo*>(F_Nota_Entrada_Detalhe_Custo_Novo);
  if (!editor) core::Indisponivel("A distribuição financeira");
  // The button follows the row; the screen's enabling may have turned it on meanwhile.
  botoesDistribuicao();
  // The second test uses the state just worked out for the current row, so a row of origin 'A' or
  // a locked invoice ends here quietly.
  if (!b_ExcluiCusto->Enabled()) platform::Abort();
  // Deleting and modifying depend on the same column of the employee's row, so granting one grants
  // the other.
  if (direito("/*PRG #4050*/", "PERMITE_EXCLUIR_DISTRIB_FIN") == 0)
    Recusa("Usuário não possui permissão para excluir a Distribuição Financeira !", TMsgDlgType::mtInformation);
  if (configuracao("APROVACAO_PAGAMENTO") == 1 && tituloAprovado(*Q_Titulo_Pagar) && naoAlteraAprovados())
    Recusa("Usuário não possui permissão para excluir a Distribuição Financeira de Títulos Aprovados ou Vistados !",
           TMsgDlgType::mtInformation);
  editor->ExcluiRegistro(*Q_DistribuicaoCusto);
  reabreComChave(*Q_Total_Custo);
}

// ---- the distribution table ------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton2Click(TObject*) {
  // A speed button does not take the focus, so the field the user was in has not been left yet.
  // Moving to Edit2 makes that field run its exit handling before the lookup opens.
  foca(Edit2);
  if (!core::F_PesquisaGlobal5) core::Indisponivel("A pesquisa de tabelas de rateio");
  const Variant v = core::F_PesquisaGlobal5->Open(
      "select /*PRG #1754*/ id_tabela_rateio Tabela, descricao \"Descrição\" from talvo_ger.tabela_rateio", 1, 2, 1,
      core::pgStyle::pgWordSearch, "");
  if (v.IsClear()) return;
  Edit2->SetText(v.AsString());
  // Setting the text by code does not fire the exit event, so it is called here to bring the
  // description into Label39.
  Edit2Exit(Edit2);
}

void TF_Nota_Entrada_Detalhe_Novo::Edit2Exit(TObject*) {
  const Variant d = core::BuscaValorCampo("TALVO_GER.TABELA_RATEIO", "DESCRICAO", "ID_TABELA_RATEIO", "",
                                          Variant(Edit2->Text()));
  // An unknown or blank number clears the label, so the name of an earlier table does not stay
  // beside a new number. SpeedButton3Click quotes this label in its question.
  Label39->SetCaption(d.IsClear() ? "" : d.AsString());
}

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton3Click(TObject*) {
  testaDataCusto(*m_lista->Q_Nota_Entrada);
  // The header is stored before the table number is looked at, so it is saved even when Edit2 is
  // blank and the action ends on the next test.
  gravaCabecalho();
  const std::string tabela = platform::Trim(Edit2->Text());
  if (tabela.empty()) return;
  if (MessageDlg("Deseja incluir a Distribuição Financeira com base na Tabela " + Label39->Caption() + "?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  double id = 0;
  // The number is checked before the block runs, because the value is bound as a number; text such
  // as "12A" ends here with a message.
  if (!platform::TryStrToFloat(tabela, id))
    Recusa("'" + tabela + "' não é um número de tabela válido.", TMsgDlgType::mtError);
  // The commit is inside the block, so the generated rows are final once it returns and cancelling
  // the header does not remove them.
  auto b = core::NovaQuery();
  b->SQL.Add(" begin     ");
  b->SQL.Add("   talvo_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo(:p_id_tabela_rateio, "
             ":p_sequencial_nota_entrada); ");
  b->SQL.Add("   commit; ");
  b->SQL.Add(" end;      ");
  b->ParamByName("p_id_tabela_rateio").SetAsFloat(id);
  b->ParamByName("p_sequencial_nota_entrada").SetAsFloat(chaveNota());
  b->ExecSQL();
  // Needed because the rows were written by the database and not through this dataset. The total
  // is not reopened here directly; it follows from the query's scroll event.
  reabreComChave(*Q_DistribuicaoCusto);
}

// ---- the header's account and cost object --------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::verifica_conta_contabil(double codigoEmpenho) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // The query is closed before its parameters change and opened again, so the columns read below
  // belong to the commitment passed in and the header's company.
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName("CODIGO_EMPENHO").SetAsFloat(codigoEmpenho);
  Q_ContaContabil->ParamByName("CODIGO_EMPRESA").SetAsFloat(nota.FieldByName("CODIGO_EMPRESA").AsFloat());
  Q_ContaContabil->Open();
  // The branches below write to the header's fields, which the dataset allows only while in edit.
  if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
  const int centro = Q_ContaContabil->FieldByName("POSSUI_CENTRO_CUSTO").AsInteger();
  // With exactly one cost object there is nothing to choose: it is filled in with its description,
  // and both the field and its lookup are locked.
  if (centro == 1 && Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() == 1) {
    nota.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(Q_ContaContabil->FieldByName("CODIGO_OBJETO_CUSTO").Value());
    nota.FieldByName("DESCRICAO_OBJETO_CUSTO").SetValue(Q_ContaContabil->FieldByName("DESCRICAO").Value());
    b_objeto_custo->SetEnabled(false);
    DBEdit24->SetReadOnly(true);
  } else if (centro != 0) {
    // A cost centre with no single object, for example 3 linked ones, leaves the choice to the
    // user. The field is unlocked only if the situation is not 'F', and what it already holds is
    // kept.
    if (situacao() != "F") {
      b_objeto_custo->SetEnabled(true);
      DBEdit24->SetReadOnly(false);
    }
  } else {
    // Without a cost centre the header may not carry a cost object, so one left from an earlier
    // account is cleared before the field is locked.
    nota.FieldByName("CODIGO_OBJETO_CUSTO").Clear();
    nota.FieldByName("DESCRICAO_OBJETO_CUSTO").Clear();
    b_objeto_custo->SetEnabled(false);
    DBEdit24->SetReadOnly(true);
  }
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit23Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Leaving the field while only browsing must do nothing, since the next statement writes to the
  // dataset.
  if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) return;
  // The description is set before the blank test, so emptying the code also removes the
  // description of the previous one.
  nota.FieldByName("DESCRICAO_EMPENHO")
      .SetValue(core::BuscaValorCampo("TALVO_ger.Empenho", "Descricao", "Codigo_Empenho", "",
                                      nota.FieldByName("CODIGO_EMPENHO").Value()));
  if (platform::Trim(DBEdit23->Text()).empty()) return;
  const bool unificado = plano_contas_unificado == 1;
  // The cost object field is adjusted before the code is checked, so a commitment refused further
  // down has already changed the cost object and its lock.
  if (unificado) verifica_conta_contabil(nota.FieldByName("CODIGO_EMPENHO").AsFloat());
  auto q = consulta(" Select /*PRG #1754*/ ativo, tipo_empenho_financeiro from talvo_ger.empenho \n"
                    "  Where codigo_empenho = :codigo_empenho",
                    {{"codigo_empenho", Variant(DBEdit23->Text())}});
  if (q->IsEmpty()) return;
  if (q->FieldByName("ativo").AsInteger() == 0) {
    MessageDlg(unificado ? "Conta Contábil Desativada!!" : "Empenho Desativado!!", TMsgDlgType::mtWarning, mbOK);
    // The focus returns to the code and Abort stops whatever was under way, such as the rest of
    // the lookup that called this handler.
    foca(DBEdit23);
    platform::Abort();
  }
  if (q->FieldByName("tipo_empenho_financeiro").AsInteger() == 0) {
    MessageDlg(unificado ? "Conta Contábil não ativada para Financeiro!!" : "Empenho não ativado para Financeiro!!",
               TMsgDlgType::mtWarning, mbOK);
    foca(DBEdit23);
    platform::Abort();
  }
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit24Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) return;
  nota.FieldByName("DESCRICAO_OBJETO_CUSTO")
      .SetValue(core::BuscaValorCampo("TALVO_GER.Objeto_Custo", "Descricao", "Codigo_Objeto_Custo", "",
                                      nota.FieldByName("CODIGO_OBJETO_CUSTO").Value()));
  if (platform::Trim(DBEdit24->Text()).empty()) return;
  auto q = consulta("SELECT ativo from TALVO_ger.objeto_custo\n"
                    "where codigo_objeto_custo = :codigo_objeto_custo ",
                    {{"codigo_objeto_custo", Variant(DBEdit24->Text())}});
  // An unknown code and an inactive one get the same refusal, whereas DBEdit23Exit ends without a
  // message on a code it does not find.
  if (q->IsEmpty() || q->FieldByName("ativo").AsInteger() == 0) {
    MessageDlg("Objeto de Custo não esta Ativo!!", TMsgDlgType::mtWarning, mbOK);
    foca(DBEdit24);
    platform::Abort();
  }
}

void TF_Nota_Entrada_Detalhe_Novo::b_empenhoClick(TObject*) {
  foca(DBEdit23);
  if (!core::F_PesquisaGlobal) core::Indisponivel("A pesquisa de empenhos");
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // The description comes first and the code second, as pesquisa returns the second column. The
  // inner SELECT is closed as X so that the unified chart can add its join and WHERE after it.
  std::string sql = "SELECT * FROM (SELECT /*PRG #1754*/ descricao \"Descrição\", Codigo_Empenho \"Código\"\n"
                    "  FROM TALVO_ger.Empenho WHERE ativo = 1 AND tipo_empenho_financeiro = 1) X";
  if (plano_contas_unificado == 1) {
    // The shared lookup receives finished text and not parameters, so the company is written into
    // the statement as a literal made from a numeric field.
    const std::string empresa = dist::Literal(nota.FieldByName("CODIGO_EMPRESA").AsFloat());
    sql += ", talvo_fis.conta_contabil cc\n WHERE X.\"Código\" = cc.conta\n   AND " +
           dist::EmpresaOuFilial("cc", empresa) +
           "\n   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(cc.codigo_conta_contabil) = 0";
  }
  const Variant v = pesquisa(sql);
  // Closing the lookup without a choice leaves the header as it was and does not put it into edit.
  if (v.IsClear()) return;
  if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
  nota.FieldByName("CODIGO_EMPENHO").SetValue(v);
  // The field is set before the call because the handler reads both the field and the text shown
  // in the edit.
  DBEdit23Exit(DBEdit23);
}

void TF_Nota_Entrada_Detalhe_Novo::b_objeto_custoClick(TObject*) {
  foca(DBEdit24);
  if (!core::F_PesquisaGlobal) core::Indisponivel("A pesquisa de objetos de custo");
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const bool unificado = plano_contas_unificado == 1;
  // Loads the account of the header's current commitment, so the filter below does not use the one
  // from an earlier code. The call may also put the header into edit and fill or clear its cost
  // object.
  if (unificado) verifica_conta_contabil(nota.FieldByName("CODIGO_EMPENHO").AsFloat());
  std::string sql = "SELECT /*PRG #1754*/ O.descricao \"Descrição\", O.Codigo_Objeto_Custo \"Código\"\n"
                    "  FROM TALVO_ger.Objeto_Custo O WHERE O.Ativo = 1";
  // Only an account with more than one linked cost object narrows the list: with 3 links only
  // those 3 are offered, if active. In the other cases every active cost object is listed.
  if (unificado && !Q_ContaContabil->IsEmpty() && Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() > 1)
    sql += "\n   AND O.Codigo_Objeto_Custo IN (SELECT CO.CODIGO_OBJETO_CUSTO FROM talvo_fis.conta_contabil_objeto_custo CO"
           " WHERE CO.CODIGO_CONTA_CONTABIL = " +
           dist::Literal(Q_ContaContabil->FieldByName("CODIGO_CONTA_CONTABIL").AsFloat()) + ")";
  const Variant v = pesquisa(sql);
  if (v.IsClear()) return;
  if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
  nota.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(v);
  // Fills in the description and applies the same active test as for a typed code.
  DBEdit24Exit(DBEdit24);
}

}  // namespace entry_invoice
