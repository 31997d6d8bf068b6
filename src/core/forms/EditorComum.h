// EditorComum.h - what the two record-editor bases share: the control
// states a read-only opening records, the pending exit before a save, and
// the question asked when an editor with changes closes. For C_DetailGrid2
// and C_DetailGrid5 only.
#pragma once

#include "core/forms/Montagem.h"
#include "platform/vcl/Classes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TControl;
class TCustomForm;
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
class TsiLang;
enum class TCloseAction;
}  // namespace platform::vcl

namespace core::forms {

/// The components both editors carry (their form file).
struct TComponentesEditor {
  TBarraFerramentas Barra;
  platform::vcl::TSpeedButton* B_Novo;
  platform::vcl::TSpeedButton* B_Grava;
  platform::vcl::TSpeedButton* B_Sair;
  platform::vcl::TPopupMenu* PopupMenu1;
  platform::vcl::TMenuItem* Novo1;
  platform::vcl::TMenuItem* Grava1;
  platform::vcl::TMenuItem* N1;
  platform::vcl::TMenuItem* Sair1;
  platform::vcl::TPopupMenu* PopupMenu2;
  platform::vcl::TMenuItem* Adiciona1;
  platform::vcl::TMenuItem* Modifica1;
  platform::vcl::TMenuItem* Exclui1;
  platform::vcl::TsiLang* siLang;
};
/// Toolbar (37 pixels) with B_Novo, B_Grava, B_Sair and their hints,
/// PopupMenu1 (the form's) and PopupMenu2, the language component; key
/// preview, centred. Modifica1 takes `atalhoModifica`.
TComponentesEditor MontaEditor(platform::vcl::TCustomForm& form, const char* const (&dicas)[3],
                               const char* atalhoModifica, const char* nomeSiLang);

/// Cancels a pending insert or edit of the table.
void CancelaPendente(platform::db::TQuery& tabela);

/// A menu item's click reaches its toolbar button only as a person's would: when the button shows and
/// is enabled (a form that hides "Novo" hides its Ctrl+N too).
void ClicaComoBotao(platform::vcl::TControl& botao);

/// The value being typed reaches its field and its exit validation runs:
/// generation 2 only when the active control is a data-aware edit (TDBEdit
/// or a descendant); generation 5 clears the active control whatever it is
/// (other controls run their own exit). A data edit's OnExit is taken off,
/// the active control cleared, the handler called with the edit as sender,
/// then the handler put back and the control focused again when it can be,
/// also when the handler fails (its failure propagates).
void ExecutaOnExit(platform::vcl::TCustomForm& form, bool qualquerControle);

/// The closing question of both generations (the caller checks NO_Update):
/// asked only when MainTable is set and has cached updates and either updates
/// are pending or RegistroAlterado reports a changed row. Yes runs `grava` (its
/// failure propagates and the form stays open), No runs `cancela`, Cancel refuses the close.
void PerguntaAoFechar(platform::db::TQuery* MainTable, const std::string& pergunta,
                      platform::vcl::TCloseAction& Action, const std::function<void()>& grava,
                      const std::function<void()>& cancela);

/// One recorded control state; only entry 0 uses OnShow.
struct TSavedObject {
  platform::vcl::TComponent* SavedObject = nullptr;
  std::weak_ptr<void> Vivo;  ///< expires when the component is freed meanwhile
  std::string SavedClass;    ///< "TSpeedButton", "TMenuItem" or "TDBGrid"
  bool Enabled = false;      ///< buttons and menu items
  bool ReadOnly = false;     ///< grids
  platform::vcl::TNotifyEvent OnShow;
};

/// The read-only opening of an editor (AlteraRegistro with NO_Update):
///  1. Grava, at the next activation: the form's OnShow moves to entry 0 and
///     the form is left without one; then, in component order, every
///     component whose class name is exactly "TSpeedButton" (but B_Sair),
///     "TMenuItem" (but Sair1) or "TDBGrid" is recorded and disabled or made
///     read-only; subclasses are left alone. However many there are, all are
///     recorded: past 512 (where the original's array ended) none stays usable.
///  2. Restaura (NovoRegistro): OnShow back, every recorded state back, count 0.
///  3. RecolocaOnShow (AlteraRegistro): OnShow back when the form has none;
///     the recorded states stay until the next Restaura.
struct TSavedObjects {
  std::vector<TSavedObject> Entradas{1};
  /// 0 when nothing is recorded; else 1 + the number of recorded entries.
  int SavedObjectsCount = 0;
  /// Set by AlteraRegistro: record at the next activation.
  bool SaveObjectsNow = false;

  void Grava(platform::vcl::TCustomForm& form, const platform::vcl::TComponent* B_Sair,
             const platform::vcl::TComponent* Sair1);
  void Restaura(platform::vcl::TCustomForm& form);
  void RecolocaOnShow(platform::vcl::TCustomForm& form);
  /// When `c` is recorded, the Enabled it gets back at Restaura := enabled; false when it is not recorded.
  bool TrocaGravado(const platform::vcl::TComponent* c, bool enabled);
};

/// ShowModal for AlteraRegistro: with `semNovo` (NO_Insert) B_Novo and Novo1
/// are disabled while the editor is open and get their own state back
/// afterwards (through the recorded states when a read-only opening recorded them).
void MostraAlteracao(platform::vcl::TCustomForm& form, TSavedObjects& salvos, bool semNovo,
                     platform::vcl::TSpeedButton& B_Novo, platform::vcl::TMenuItem& Novo1);

// ---- the steps both editors share, on their own members ---------------------------

/// MontaEditor into the editor's own members, with the empty OnCommit and
/// OnCancel and every handler bound to the editor's (virtual) handlers.
template <class E>
void MontaEditorEm(E& e, const char* const (&dicas)[3], const char* atalhoModifica,
                   const char* nomeSiLang, platform::vcl::TsiLang*& siLang) {
  using platform::vcl::TObject;
  const TComponentesEditor c = MontaEditor(e, dicas, atalhoModifica, nomeSiLang);
  e.Panel_ToolBar = c.Barra.Panel_ToolBar;
  e.Bevel_Panel = c.Barra.Bevel_Panel;
  e.Panel_TopToolBar = c.Barra.Panel_TopToolBar;
  e.ToolBar1 = c.Barra.ToolBar1;
  e.B_Novo = c.B_Novo;
  e.B_Grava = c.B_Grava;
  e.B_Sair = c.B_Sair;
  e.PopupMenu1 = c.PopupMenu1;
  e.Novo1 = c.Novo1;
  e.Grava1 = c.Grava1;
  e.N1 = c.N1;
  e.Sair1 = c.Sair1;
  e.PopupMenu2 = c.PopupMenu2;
  e.Adiciona1 = c.Adiciona1;
  e.Modifica1 = c.Modifica1;
  e.Exclui1 = c.Exclui1;
  siLang = c.siLang;
  e.OnCommit = [](bool) {};
  e.OnCancel = [] {};
  e.B_Novo->OnClick = [&e](TObject* s) { e.B_NovoClick(s); };
  e.B_Grava->OnClick = [&e](TObject* s) { e.B_GravaClick(s); };
  e.B_Sair->OnClick = [&e](TObject* s) { e.B_SairClick(s); };
  e.Novo1->OnClick = [&e](TObject* s) { e.Novo1Click(s); };
  e.Grava1->OnClick = [&e](TObject* s) { e.Grava1Click(s); };
  e.Sair1->OnClick = [&e](TObject* s) { e.Sair1Click(s); };
  e.OnCreate = [&e](TObject* s) { e.FormCreate(s); };
  e.OnShow = [&e](TObject* s) { e.FormShow(s); };
  e.OnActivate = [&e](TObject* s) { e.FormActivate(s); };
  e.OnClose = [&e](TObject* s, platform::vcl::TCloseAction& a) { e.FormClose(s, a); };
  e.OnKeyPress = [&e](TObject* s, char& k) { e.FormKeyPress(s, k); };
}

/// AlteraRegistro of both generations: restrictions, the OnShow handler
/// back, read-only recording requested with NO_Update, Altera, the modal
/// loop (MostraAlteracao), a pending insert or edit cancelled afterwards.
template <class E>
void AlteraRegistroEm(E& e, TSavedObjects& salvos, platform::db::TQuery& tabela) {
  e.MainTable = &tabela;
  const TRestricoes r = LeRestricoes();
  e.NO_Insert = r.NO_Insert;
  e.NO_Update = r.NO_Update;
  e.NO_Delete = r.NO_Delete;
  salvos.RecolocaOnShow(e);
  salvos.SaveObjectsNow = e.NO_Update;
  e.Altera();
  // A user who may not insert gets no "save, then insert" here either.
  MostraAlteracao(e, salvos, e.NO_Insert, *e.B_Novo, *e.Novo1);
  CancelaPendente(tabela);
}

}  // namespace core::forms
