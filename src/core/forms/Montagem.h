// Montagem.h - pieces every base form of the framework is built from.
//
// The toolbar strip at the top of each base, its speed buttons and menu
// items, Enter as Tab in the variants the bases differ by, the user's
// insert, update and delete restrictions, the title ordering of a data
// grid. For the base forms' own units; screens derive from the bases and
// do not include this.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class TStringList;
}
namespace platform::vcl {
class TBevel;
class TColumn;
class TComponent;
class TControl;
class TCustomForm;
class TObject;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TToolBar;
class TToolButton;
class TWinControl;
}  // namespace platform::vcl

namespace core::forms {

/// The strip every base lays across its top.
struct TBarraFerramentas {
  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TPanel* Panel_TopToolBar;  ///< the 5-pixel strip at the top
  platform::vcl::TToolBar* ToolBar1;        ///< buttons 26 pixels high
  platform::vcl::TBevel* Bevel_Panel;       ///< the bottom line
};
/// Panel_ToolBar (white, `altura` pixels) with its strip, toolbar and line; centres the form.
TBarraFerramentas MontaBarra(platform::vcl::TCustomForm& form, int altura = 37);

/// MontaBarra into the form's own Panel_ToolBar, Panel_TopToolBar, ToolBar1 and Bevel_Panel.
template <class F>
void RecebeBarra(F& form, int altura = 37) {
  const TBarraFerramentas b = MontaBarra(form, altura);
  form.Panel_ToolBar = b.Panel_ToolBar;
  form.Panel_TopToolBar = b.Panel_TopToolBar;
  form.ToolBar1 = b.ToolBar1;
  form.Bevel_Panel = b.Bevel_Panel;
}

/// A speed button on the toolbar, after the ones already there (60 pixels unless `largura`); the
/// toolbar grows to hold it.
platform::vcl::TSpeedButton* NovoBotao(platform::vcl::TCustomForm& form,
                                       platform::vcl::TToolBar& barra, const char* nome,
                                       const char* caption, const char* hint, int largura = 60);
/// The toolbar and the panels that hold it grow to a control placed on it (a button moved along it too):
/// a toolbar is as wide as its buttons, whatever the form's width was when it was made. The strips that
/// spanned a panel (its top line, its bevel) still span it.
void CabeNaBarra(platform::vcl::TToolBar& barra, const platform::vcl::TControl& controle);
/// A divider on the toolbar, after the buttons already there.
platform::vcl::TToolButton* NovoDivisor(platform::vcl::TCustomForm& form,
                                        platform::vcl::TToolBar& barra, const char* nome);
platform::vcl::TPopupMenu* NovoMenu(platform::vcl::TCustomForm& form, const char* nome);
/// An item at the end of the menu; `atalho` as the platform writes it ("Ctrl+S", "" for none).
platform::vcl::TMenuItem* NovoItem(platform::vcl::TCustomForm& form,
                                   platform::vcl::TPopupMenu& menu, const char* nome,
                                   const char* caption, const char* atalho);

/// What Enter does when the active control is a data grid (a TDBGrid or descendant) ...
enum class EnterNaGrade { ProximaColuna, ProximoControle };
/// ... and when it is a memo (TCustomMemo or descendant: TMemo, TDBMemo, rich edits).
enum class EnterNoMemo { FicaNoMemo, ProximoControle };

/// A form's OnKeyPress for Enter: the next column (the first after the
/// last) in a grid, the key left alone in a memo, or the key swallowed and
/// the focus moved to the next control in tab order, as the rules say.
/// Other keys are left alone. A failure of the move (an exit that refuses) propagates.
void EnterComoTab(platform::vcl::TCustomForm& form, char& key, EnterNaGrade grade,
                  EnterNoMemo memo);

/// The connected user's restrictions.
struct TRestricoes {
  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;
};
/// TALVO.PKG_TALVO's get_NO_INSERT, get_NO_UPDATE and get_NO_DELETE in one
/// query, NULL as 0; a flag is set when its value is exactly 1. A failure propagates.
TRestricoes LeRestricoes();

/// Frees a component (its destruction events run) when a unique_ptr lets it go.
struct Libera {
  void operator()(platform::vcl::TComponent* c) const;
};

/// When "/* Clausula WHERE */" is added to a statement whose ordering is replaced.
enum class MarcadorWhere {
  SemOrdem,  ///< whenever it had no ordering marker (the record editor)
  SemWhere,  ///< only when its text holds no WHERE marker (the list)
};
/// Replaces the ordering of a statement held as lines: the last line holding
/// "/* Clausula ORDER BY */" (a marker on the first line does not count) and
/// every line after it are dropped; the WHERE marker line is added as
/// `quando` says; then the marker line and `ordem` ("ORDER BY ...").
void TrocaOrdem(platform::TStringList& sql, const std::string& ordem, MarcadorWhere quando);

/// A data grid's title click: its query ordered by the column, ascending
/// (TrocaOrdem with SemOrdem), reopened under the hourglass.
void OrdenaPelaColuna(platform::vcl::TColumn* coluna);

/// The name in double quotes, inner double quotes doubled: an SQL identifier.
std::string NomeEntreAspas(std::string_view nome);

/// The close button and PopupMenu3 with Sair1 (Esc) of the single forms,
/// and their handlers bound (B_Sair, Sair1, creation, show, destruction, keys).
template <class F>
void MontaFormaSimples(F& form, const char* dicaSair, const char* legendaSair1) {
  form.KeyPreview = true;
  form.B_Sair = NovoBotao(form, *form.ToolBar1, "B_Sair", "&Sair", dicaSair);
  form.PopupMenu3 = NovoMenu(form, "PopupMenu3");
  form.Sair1 = NovoItem(form, *form.PopupMenu3, "Sair1", legendaSair1, "Esc");
  form.SetPopupMenu(form.PopupMenu3);
  form.B_Sair->OnClick = [&form](platform::vcl::TObject* s) { form.B_SairClick(s); };
  form.Sair1->OnClick = [&form](platform::vcl::TObject* s) { form.Sair1Click(s); };
  form.OnCreate = [&form](platform::vcl::TObject* s) { form.FormCreate(s); };
  form.OnShow = [&form](platform::vcl::TObject* s) { form.FormShow(s); };
  form.OnDestroy = [&form](platform::vcl::TObject* s) { form.FormDestroy(s); };
  form.OnKeyPress = [&form](platform::vcl::TObject* s, char& k) { form.FormKeyPress(s, k); };
}

}  // namespace core::forms
