// SampleForm.cpp - the console demo's product form.
#include "platform/vcl/console/demo/SampleForm.h"

#include "platform/db/DataSet.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace platform::vcl {

using platform::db::TDataSource;
using platform::db::TDataSetState;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;

// Builds a product form entirely in code, with no form resource: the constructor fills an
// in-memory table, creates the controls bound to it through one data source, then attaches the
// handlers. Control edits travel through the data source to the table's current row. The buttons
// carry the actions, and the popup menu items only click them, so each action has one handler. The
// table's state decides what saving and closing do: dsBrowse means nothing is pending, while other
// states lead to a post, a cancel or a question.
struct TF_Produtos::Impl {
  // Declared before source, whose initializer takes its address; members are destroyed in reverse
  // order, so source goes first.
  TRxMemoryData table;
  TDataSource source{&table};
};

TF_Produtos::TF_Produtos(TComponent* owner) : TForm(owner), d(std::make_unique<Impl>()) {
  SetName("F_Produtos");
  SetCaption("Cadastro de Produtos");
  SetBounds(0, 0, 400, 316);
  // Lets the form's OnKeyPress see Enter before the focused control does.
  KeyPreview = true;
  d->table.Name = "Q_Produto";
  d->source.Name = "DS_Produto";
  d->table.AddField("CODIGO", TFieldType::ftInteger);
  d->table.AddField("NOME", TFieldType::ftString, 40);
  d->table.AddField("PRECO", TFieldType::ftFloat).DisplayFormat = "#,##0.00";
  d->table.AddField("ATIVO", TFieldType::ftString, 1);
  // The fields have to exist before the table opens, and it has to be open before rows are
  // appended.
  d->table.Open();
  d->table.AppendRecord({1, "Arroz", 25.9, "S"});
  d->table.AppendRecord({2, "Feijão", 8.5, "S"});
  d->table.AppendRecord({3, "Farinha", 4.75, "N"});
  // Appending leaves the last row current; this makes "Arroz" the row the controls first show.
  d->table.First();

  auto* bar = new TPanel(this);
  bar->SetName("Panel_ToolBar");
  bar->SetParent(this);
  bar->SetBounds(0, 0, 400, 30);
  // Takes the member pointer by reference so the new button lands in the form's field. Lefts 4, 60
  // and 116 are a 55-wide button plus a gap of 1.
  auto button = [&](TSpeedButton*& b, const char* name, const char* caption, int left) {
    b = new TSpeedButton(this);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetParent(bar);
    b->SetBounds(left, 4, 55, 22);
  };
  button(B_Novo, "B_Novo", "&Novo", 4);
  button(B_Grava, "B_Grava", "&Grava", 60);
  button(B_Sair, "B_Sair", "&Sair", 116);

  DBGrid1 = new TDBGrid(this);
  DBGrid1->SetName("DBGrid1");
  DBGrid1->SetParent(this);
  DBGrid1->SetBounds(8, 38, 384, 150);
  DBGrid1->SetDataSource(&d->source);
  DBGrid1->AddColumn("CODIGO", "Código", 60);
  DBGrid1->AddColumn("NOME", "Nome", 200);
  DBGrid1->AddColumn("PRECO", "Preço", 80);

  auto edit = [&](TDBEdit*& e, const char* name, const char* label, const char* field, int top,
                  int width) {
    auto* l = new TLabel(this);
    l->SetName(std::string("Label_") + field);
    l->SetCaption(label);
    l->SetParent(this);
    l->SetBounds(8, top, 60, 21);
    e = new TDBEdit(this);
    e->SetName(name);
    e->SetParent(this);
    e->SetBounds(72, top, width, 21);
    e->SetDataSource(&d->source);
    e->SetDataField(field);
  };
  edit(DBEdit_Codigo, "DBEdit_Codigo", "Código", "CODIGO", 196, 80);
  edit(DBEdit_Nome, "DBEdit_Nome", "Nome", "NOME", 220, 240);
  // No member keeps this edit; the form owns it and it can be found by name.
  TDBEdit* preco = nullptr;
  edit(preco, "DBEdit_Preco", "Preço", "PRECO", 244, 80);
  auto* ativo = new TDBCheckBox(this);
  ativo->SetName("DBCheckBox_Ativo");
  ativo->SetCaption("Ativo");
  ativo->SetParent(this);
  ativo->SetBounds(72, 270, 97, 17);
  ativo->SetDataSource(&d->source);
  ativo->SetDataField("ATIVO");
  // These must match the one-character values stored in ATIVO, otherwise the box would not show as
  // checked for "S".
  ativo->ValueChecked = "S";
  ativo->ValueUnchecked = "N";
  L_Status = new TLabel(this);
  L_Status->SetName("L_Status");
  L_Status->SetParent(this);
  L_Status->SetBounds(8, 294, 384, 13);

  auto* menu = new TPopupMenu(this);
  menu->SetName("PopupMenu1");
  auto item = [&](const char* name, const char* caption, const char* key, TSpeedButton* b) {
    auto* i = new TMenuItem(this);
    i->SetName(name);
    i->Caption = caption;
    i->ShortCut = TextToShortCut(key);
    // Captures the button pointer by value because the handler outlives this call. The button's
    // own OnClick is assigned further down, which works since it is looked up at click time.
    i->OnClick = [b](TObject*) { b->Click(); };
    menu->Items().Add(i);
  };
  item("Novo1", "&Novo", "Ins", B_Novo);
  item("Grava1", "&Grava", "Ctrl+S", B_Grava);
  item("Sair1", "&Sair", "Esc", B_Sair);
  SetPopupMenu(menu);

  DBEdit_Codigo->OnExit = [this](TObject*) {
    L_Status->SetCaption("Código " + DBEdit_Codigo->Text() + " conferido");
  };
  // A title click names the column; a double click on a row goes to its name.
  DBGrid1->OnTitleClick = [this](TColumn* column) {
    L_Status->SetCaption("Coluna " + column->Title.Caption);
  };
  DBGrid1->OnDblClick = [this](TObject*) { DBEdit_Nome->SetFocus(); };
  B_Novo->OnClick = [this](TObject*) { d->table.Append(); };
  B_Grava->OnClick = [this](TObject*) {
    SetActiveControl(nullptr);  // the field being edited reaches the dataset
    // Tested after the focus is dropped, and skipped in dsBrowse, where there is no record to
    // post.
    if (d->table.State() != TDataSetState::dsBrowse) d->table.Post();
  };
  B_Sair->OnClick = [this](TObject*) { Close(); };
  OnKeyPress = [this](TObject*, char& key) {
    if (key == '\r') {
      // Clearing the key consumes Enter, which then acts as Tab: forward, tab stops only.
      key = 0;
      SelectNext(ActiveControl(), true, true);
    }
  };
  OnCloseQuery = [this](TObject*, bool& canClose) {
    if (d->table.State() == TDataSetState::dsBrowse) return;
    switch (MessageDlg("Dados alterados. Deseja gravar o registro?", TMsgDlgType::mtConfirmation,
                       mbYesNoCancel)) {
      case mrYes: d->table.Post(); break;
      case mrNo: d->table.Cancel(); break;
      // Anything but Yes or No, including a dismissed dialog, keeps the form open with the edit
      // still pending.
      default: canClose = false; break;
    }
  };
}

// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
TF_Produtos::~TF_Produtos() = default;

TRxMemoryData& TF_Produtos::Q_Produto() { return d->table; }
TDataSource& TF_Produtos::DS_Produto() { return d->source; }

}  // namespace platform::vcl
