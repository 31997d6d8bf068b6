// C_DetailGrid2.h - the record editor base of generation 2.
//
// A list form (or a parent editor) owns a cached query with an update
// object and hands it to the editor through an entry operation; the editor
// edits the query's current row in place, in a modal loop, and saves it in
// one unit of work (Gravacao.h) with the commit callback inside:
//
//   NovoRegistro(Q)     restrictions read; recorded states restored; Novo
//                       (Insert, the dataset's defaults); modal; a pending
//                       insert or edit cancelled afterwards
//   AlteraRegistro(Q)   restrictions read; Altera (Edit); modal, read-only
//                       when NO_Update: every speed button but B_Sair, menu
//                       item but Sair1 and TDBGrid (exact class names) is
//                       disabled at the first activation and stays so until
//                       the next NovoRegistro
//   ExcluiRegistro(Q)   "Deseja excluir registro?"; Delete, ApplyUpdates,
//                       OnCommit(true), commit; the editor is not shown
//   ConsultaRegistro(Q) modal with B_Grava, B_Novo, Grava1, Novo1 disabled
//   Grava               ExecutaOnExit, Post, ApplyUpdates, OnCommit(false),
//                       commit, CommitUpdates; on failure rolled back, the
//                       row back in edit state with the user's values, the
//                       error passed on (the editor stays open)
//
// Novo and Grava are virtual: a derived editor may replace them (the
// payment-modality editor replaces Grava). Every other operation is fixed.
// The published handlers are virtual too, so a derived form's handler of the
// same name is the one the events reach; derived handlers call the base's.
// Entered through AlteraRegistro by a user with NO_Insert, the editor keeps
// B_Novo and Novo1 (save, then insert) disabled while it is open.
//
// Deriving: construct with the owner, SetName("F_X"), put the data controls
// on the form, install OnCommit in FormShow, set FirstTabField; validations
// belong in the dataset's BeforePost. Create it with Create<T> or
// Application->CreateForm so that FormCreate runs.
#pragma once

#include "platform/vcl/Forms.h"

#include <functional>
#include <memory>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TBevel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TToolBar;
class TsiLang;
}  // namespace platform::vcl

namespace core {

class TF_DetailGrid2 : public platform::vcl::TForm {
 public:
  explicit TF_DetailGrid2(platform::vcl::TComponent* owner = nullptr);
  ~TF_DetailGrid2() override;
  VCL_CLASS(TF_DetailGrid2, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TBevel* Bevel_Panel;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TSpeedButton* B_Novo;   ///< "&Novo": save, then a new row
  platform::vcl::TSpeedButton* B_Grava;  ///< "&Grava": save and close
  platform::vcl::TSpeedButton* B_Sair;   ///< "&Sair": close (the closing question applies)
  platform::vcl::TPopupMenu* PopupMenu1;  ///< the form's menu
  platform::vcl::TMenuItem* Novo1;        ///< Insert
  platform::vcl::TMenuItem* Grava1;       ///< Ctrl+S
  platform::vcl::TMenuItem* N1;           ///< separator
  platform::vcl::TMenuItem* Sair1;        ///< Esc
  /// For derived forms' detail grids; no handlers in the base.
  platform::vcl::TPopupMenu* PopupMenu2;
  platform::vcl::TMenuItem* Adiciona1;  ///< Insert
  platform::vcl::TMenuItem* Modifica1;  ///< Alt+Enter
  platform::vcl::TMenuItem* Exclui1;    ///< Ctrl+Del
  platform::vcl::TsiLang* siLang_F_DetailGrid2;

  /// The dataset being edited (not owned); set by every entry operation.
  platform::db::TQuery* MainTable = nullptr;
  /// Focused when the editor shows (if enabled and focusable); set by derived forms.
  platform::vcl::TWinControl* FirstTabField = nullptr;
  /// The user's restrictions, read by NovoRegistro and AlteraRegistro.
  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;
  /// Called inside the save's unit after ApplyUpdates, before the commit:
  /// false after a save, true after a delete; a throw rolls the whole back.
  std::function<void(bool)> OnCommit;
  /// Installed at creation; the base never calls it.
  std::function<void()> OnCancel;

  /// A new row, modal. NO_Insert is not checked here: the list disables its button.
  void NovoRegistro(platform::db::TQuery& MTable);
  /// The current row in edit state, modal; read-only when NO_Update.
  void AlteraRegistro(platform::db::TQuery& MTable);
  /// Deletes the current row after the question; NO_Delete is not checked here.
  void ExcluiRegistro(platform::db::TQuery& MTable);
  /// The current row shown, saving disabled; no restrictions read, no Edit.
  void ConsultaRegistro(platform::db::TQuery& MTable);
  /// Insert on MainTable.
  virtual void Novo();
  /// Edit on MainTable.
  void Altera();
  /// The save sequence (above).
  virtual void Grava();
  /// CancelUpdates on MainTable.
  void Cancela();
  /// The pending exit of a focused data edit runs (EditorComum.h).
  void ExecutaOnExit();

  /// Grava; Novo; then the form's OnShow with the button as sender.
  virtual void B_NovoClick(platform::vcl::TObject* Sender);
  /// Grava, then close.
  virtual void B_GravaClick(platform::vcl::TObject* Sender);
  virtual void B_SairClick(platform::vcl::TObject* Sender);
  virtual void Novo1Click(platform::vcl::TObject* Sender);
  virtual void Grava1Click(platform::vcl::TObject* Sender);
  virtual void Sair1Click(platform::vcl::TObject* Sender);
  virtual void FormCreate(platform::vcl::TObject* Sender);
  /// Focuses FirstTabField; any failure on the way is ignored.
  virtual void FormShow(platform::vcl::TObject* Sender);
  /// The read-only recording requested by AlteraRegistro.
  virtual void FormActivate(platform::vcl::TObject* Sender);
  /// "Dados alterados. Deseja gravar o registro?" when changes are pending.
  virtual void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action);
  /// Enter as Tab: next column in a TDBGrid, a memo keeps it, else the next control.
  virtual void FormKeyPress(platform::vcl::TObject* Sender, char& Key);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace core
