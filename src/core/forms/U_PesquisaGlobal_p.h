// U_PesquisaGlobal_p.h - what the lookup dialogs share: the search panel,
// their menus, the wrapped statement's markers and the search condition.
#pragma once

#include "core/forms/U_PesquisaGlobal.h"
#include "platform/vcl/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TField;
}
namespace platform::vcl {
class TCustomForm;
class TWinControl;
}  // namespace platform::vcl

namespace core::pesquisa {

inline constexpr const char* kMarcadorWhere = "/* Clausula WHERE */";
inline constexpr const char* kMarcadorOrdem = "/* Clausula ORDER BY */";
/// The parameter the typed value is bound to.
inline constexpr const char* kParametro = "PESQUISA_VALOR";

enum class Geracao { G2, G5 };

/// The panel (Panel1) at the top of the client area: column, operator, text, case options.
TPainelPesquisa MontaPainel(platform::vcl::TCustomForm& form, Geracao geracao);
/// The search button at the panel's right.
platform::vcl::TSpeedButton* MontaBotao(platform::vcl::TCustomForm& form, TPainelPesquisa& p,
                                        const char* nome, const char* caption, const char* hint);

/// The dialog's three pop-up menus, their items bound to the given actions:
/// the form's (Pesquisar1, F3), the grid's (OK1 Enter, Cancela1 Esc) and the
/// search box's (Localizar1 Enter: search, then the focus to the grid).
struct Menus {
  platform::vcl::TPopupMenu* forma;
  platform::vcl::TMenuItem* pesquisar;
  platform::vcl::TPopupMenu* grade;
  platform::vcl::TPopupMenu* busca;
};
Menus MontaMenus(platform::vcl::TCustomForm& form, platform::vcl::TControl& grade,
                 platform::vcl::TControl* caixa, std::function<void()> ok,
                 std::function<void()> cancela, std::function<void()> pesquisa);

/// MontaMenus for a dialog with the search panel: OK, Cancel and `pesquisa`
/// (also the search button's click) bound to its handlers, the menus kept in
/// its PopupMenu1, Pesquisar1, PopupMenu2 and PopupMenu3, FormShow on showing.
template <class F>
void LigaBusca(F& f, platform::vcl::TControl& grade, platform::vcl::TControl& botao,
               void (F::*pesquisa)(platform::vcl::TObject*)) {
  const Menus m = MontaMenus(
      f, grade, f.Painel.Word_Search, [&f] { f.B_OKClick(&f); }, [&f] { f.B_CancelaClick(&f); },
      [&f, pesquisa] { (f.*pesquisa)(&f); });
  f.PopupMenu1 = m.forma;
  f.Pesquisar1 = m.pesquisar;
  f.PopupMenu2 = m.grade;
  f.PopupMenu3 = m.busca;
  botao.OnClick = [&f, pesquisa](platform::vcl::TObject* s) { (f.*pesquisa)(s); };
  f.OnShow = [&f](platform::vcl::TObject* s) { f.FormShow(s); };
}
/// "&Localizar" enabled only while something is typed.
void LigaLocalizar(TPainelPesquisa& p, platform::vcl::TSpeedButton& botao);

/// The comparison for an operator of either order ("Contendo" ... "<>").
TPredicado Predicado(std::string_view operador, std::string_view valor);

/// Lines of SQL wrapped as the search expects: the head, SQL, the tail, the two markers.
std::vector<std::string> Envolve(std::string_view head, std::string_view sql, std::string_view tail);

/// Refuses (with a message naming the column, then a silent abort) a typed
/// text that ConfereValorDigitado refuses; the statement is left as it is.
void ConfereBusca(const TPainelPesquisa& p);
/// Rewrites the statement between the last WHERE marker and the last ORDER BY
/// marker into the panel's condition and binds its value; does not open.
/// Refuses (with a message, then a silent abort) a search without column or
/// operator, and a typed text ConfereBusca refuses.
void InsereCondicao(platform::db::TQuery& q, const TPainelPesquisa& p);

/// The open query's column names into ComboBox1.
void ListaColunas(platform::vcl::TComboBox& combo, platform::db::TQuery& q);
/// Selects item `umBase` (1-based); none when out of range.
void Seleciona(platform::vcl::TComboBox& combo, int umBase);
/// Removes the items equal to `nome` but for letter case; the selected item stays selected (or none).
void RemoveItem(platform::vcl::TComboBox& combo, std::string_view nome);
/// Shows or hides, enables or disables the panel, its button and the search menu item.
void MostraPesquisa(TPainelPesquisa& p, platform::vcl::TSpeedButton& botao,
                    platform::vcl::TMenuItem& item, bool mostra);

/// The dialog's query on "Data_Base" and its data source.
void MontaConsulta(std::unique_ptr<platform::db::TQuery>& q,
                   std::unique_ptr<platform::db::TDataSource>& ds);
/// The read-only data grid DBGrid1 under the panel.
platform::vcl::TDBGrid* MontaGrade(platform::vcl::TCustomForm& form, platform::db::TDataSource& ds);
/// Caption "Pesquisa " and the dialogs' size.
void Dimensiona(platform::vcl::TCustomForm& form);
/// Where the grid goes: below the toolbar and the panel.
inline constexpr int kLargura = 640, kAltura = 440, kTopoGrade = 112;

/// The query's field at 0-based `posicao`; EListError "List index out of bounds (n)" outside.
platform::db::TField& Campo(platform::db::TQuery& q, int posicao);

/// A Variant argument read as an integer; `padrao` when it is not one.
int Inteiro(const platform::Variant& v, int padrao);

}  // namespace core::pesquisa
