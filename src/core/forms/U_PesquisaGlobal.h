// U_PesquisaGlobal.h - the shared lookup dialogs, created at load and reused.
//
// Each is a TFilter (OK/Cancel) over a query on "Data_Base" and lets the
// user pick a row of the statement its caller supplies:
//   TF_PesquisaGlobal         the caller writes the query and its WordSearch
//                             parameter; the dialog fills the parameter from
//                             the typed text and orders by a clicked title;
//   TF_PesquisaGlobal2, 5     the dialog wraps the caller's statement
//                               SELECT * FROM ( <SQL> ) /* Clausula WHERE */ /* Clausula ORDER BY */
//                             and puts a condition between the markers from
//                             a column, an operator and the typed value;
//   TF_PesquisaGlobal5Report  the same search with multiple selection (a
//                             leading column SEL) and the active/inactive
//                             filter, returning a list of values.
// A typed value reaches the statement only as a bound parameter; one holding
// a control character, or longer than a text column holds, is refused first.
//
// Keys: F3 searches; on the grid Enter is OK and Esc Cancel (its pop-up
// menu); Enter in the search box searches and moves to the grid; a double
// click on the grid is OK.
#pragma once

#include "core/forms/C_Filter.h"
#include "platform/StringList.h"
#include "platform/Variant.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TDataSource;
class TQuery;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::vcl {
class TCheckBox;
class TColumn;
class TComboBox;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TDBGrid;
class TEdit;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TRadioButton;
class TSpeedButton;
}  // namespace platform::vcl

namespace core {

/// Without or with the search panel.
enum class pgStyle { pgSingle, pgWordSearch };

/// A comparison as the search writes it: the text after the column and the value bound to it.
struct TPredicado {
  std::string Texto;  ///< "LIKE :PESQUISA_VALOR", "<= :PESQUISA_VALOR" ...
  std::string Valor;  ///< the trimmed value, with the percent signs of LIKE
};

/// The search panel of TF_PesquisaGlobal2, 5 and 5Report.
struct TPainelPesquisa {
  platform::vcl::TPanel* Panel1;
  platform::vcl::TComboBox* ComboBox1;  ///< the query's column names
  platform::vcl::TComboBox* ComboBox2;  ///< the operators, in the dialog's order
  platform::vcl::TEdit* Word_Search;
  platform::vcl::TRadioButton* RadioMaiuscula;  ///< "&Maiúsculas" (at start)
  platform::vcl::TRadioButton* RadioMinuscula;  ///< "Mi&núsculas"
  platform::vcl::TRadioButton* RadioIdentico;   ///< "&Idêntico"
};

class TF_PesquisaGlobal : public TFilter {
 public:
  explicit TF_PesquisaGlobal(platform::vcl::TComponent* owner = nullptr);
  ~TF_PesquisaGlobal() override;
  VCL_CLASS(TF_PesquisaGlobal, TFilter)

  platform::vcl::TPanel* Panel1;  ///< the search panel
  platform::vcl::TEdit* Word_Search;
  platform::vcl::TSpeedButton* B_Pesquisa;
  platform::vcl::TLabel* Label1;              ///< "Modo de Pesquisa:"
  platform::vcl::TRadioButton* RadioButton1;  ///< "Conteúdo" (at start)
  platform::vcl::TRadioButton* RadioButton2;  ///< "Iniciado por"
  platform::vcl::TRadioButton* RadioButton3;  ///< "Finalizado por"
  platform::vcl::TDBGrid* DBGrid1;
  platform::vcl::TPopupMenu* PopupMenu1;  ///< the form's: Pesquisar1 (F3)
  platform::vcl::TMenuItem* Pesquisar1;
  platform::vcl::TPopupMenu* PopupMenu2;  ///< the grid's: OK1 (Enter), Cancela1 (Esc)
  platform::vcl::TMenuItem* OK1;
  platform::vcl::TMenuItem* Cancela1;
  platform::vcl::TPopupMenu* PopupMenu3;  ///< the search box's: Localizar1 (Enter)
  platform::vcl::TMenuItem* Localizar1;
  /// The caller writes its SQL (with the parameter WordSearch when WordSearch is set).
  std::unique_ptr<platform::db::TQuery> Query;
  std::unique_ptr<platform::db::TDataSource> DataSource1;

  /// 1-based column Open returns.
  int ResultField = 1;
  /// Show the search panel.
  bool WordSearch = false;
  /// Every column of the row chosen by the last OK.
  std::vector<platform::Variant> Results;

  /// Shows the dialog: the ResultField-th column of the chosen row, or Null on Cancel.
  platform::Variant Open();
  /// Column Index (1-based) of the chosen row; Null when there is none.
  platform::Variant GetResults(int Index) const;
  /// Orders the grid's query by the column, ascending, then descending on a
  /// second click; a statement the database refuses shows "Erro no filtro!",
  /// puts the old one back and aborts.
  void OrdenaPorTitulo(platform::vcl::TDBGrid& Grid, platform::vcl::TColumn& Column);

  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void B_PesquisaClick(platform::vcl::TObject* Sender);
  void B_OKClick(platform::vcl::TObject* Sender) override;
  void B_CancelaClick(platform::vcl::TObject* Sender) override;
};

class TF_PesquisaGlobal2 : public TFilter {
 public:
  explicit TF_PesquisaGlobal2(platform::vcl::TComponent* owner = nullptr);
  ~TF_PesquisaGlobal2() override;
  VCL_CLASS(TF_PesquisaGlobal2, TFilter)

  TPainelPesquisa Painel;
  platform::vcl::TSpeedButton* B_Pesquisa;  ///< "&Pesquisar"
  platform::vcl::TDBGrid* DBGrid1;
  platform::vcl::TPopupMenu* PopupMenu1;  ///< the form's: Pesquisar1 (F3)
  platform::vcl::TMenuItem* Pesquisar1;
  platform::vcl::TPopupMenu* PopupMenu2;  ///< the grid's: OK1 (Enter), Cancela1 (Esc)
  platform::vcl::TPopupMenu* PopupMenu3;  ///< the search box's: Localizar1 (Enter)
  std::unique_ptr<platform::db::TQuery> Query;
  std::unique_ptr<platform::db::TDataSource> DataSource1;

  /// Wraps SQL, shows the dialog: column ResultField (1-based) of the chosen row, or Null.
  /// DefaultField and DefaultOperator are 1-based: operators "Contendo", "Iniciado",
  /// "Finalizado", "=", "<", "<=", ">", ">=", "<>".
  platform::Variant Open(std::string_view SQL, int ResultField, int DefaultField,
                         int DefaultOperator, pgStyle Style);
  TPredicado Predicado(std::string_view Operador, std::string_view Valor) const;

  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void B_PesquisaClick(platform::vcl::TObject* Sender);
  void B_OKClick(platform::vcl::TObject* Sender) override;
  void B_CancelaClick(platform::vcl::TObject* Sender) override;
};

class TF_PesquisaGlobal5 : public TFilter {
 public:
  explicit TF_PesquisaGlobal5(platform::vcl::TComponent* owner = nullptr);
  ~TF_PesquisaGlobal5() override;
  VCL_CLASS(TF_PesquisaGlobal5, TFilter)

  TPainelPesquisa Painel;
  platform::vcl::TSpeedButton* B_Localiza;  ///< "&Localizar", disabled while Word_Search is empty
  platform::vcl::TDBGrid* DBGrid1;
  platform::vcl::TPopupMenu* PopupMenu1;  ///< the form's: Pesquisar1 (F3)
  platform::vcl::TMenuItem* Pesquisar1;
  platform::vcl::TPopupMenu* PopupMenu2;  ///< the grid's: OK1 (Enter), Cancela1 (Esc)
  platform::vcl::TPopupMenu* PopupMenu3;  ///< the search box's: Localizar1 (Enter)
  std::unique_ptr<platform::db::TQuery> Query;
  std::unique_ptr<platform::db::TDataSource> DataSource1;

  /// As TF_PesquisaGlobal2.Open, ordered by OrderField when not empty; operators
  /// "Iniciado", "Finalizado", "Contendo", then the six symbols. A search that
  /// finds exactly one row takes it at once, as OK.
  platform::Variant Open(std::string_view SQL, int ResultField, int DefaultField,
                         int DefaultOperator, pgStyle Style, std::string_view OrderField);
  TPredicado Predicado(std::string_view Operador, std::string_view Valor) const;

  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void B_LocalizaClick(platform::vcl::TObject* Sender);
  void B_OKClick(platform::vcl::TObject* Sender) override;
  void B_CancelaClick(platform::vcl::TObject* Sender) override;

 private:
  bool m_pesquisa = false;
};

struct TParametrosPesquisa {
  std::string Sql;
  platform::Variant ResultField = 1;
  platform::Variant DefaultField = 2;
  platform::Variant DefaultOperator = 3;
  std::string nomeCampoAtivo;
  pgStyle Style = pgStyle::pgWordSearch;
  bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TFilter {
 public:
  explicit TF_PesquisaGlobal5Report(platform::vcl::TComponent* owner = nullptr);
  ~TF_PesquisaGlobal5Report() override;
  VCL_CLASS(TF_PesquisaGlobal5Report, TFilter)

  TPainelPesquisa Painel;
  platform::vcl::TSpeedButton* B_Localiza;
  platform::vcl::TPanel* pnlAtivo;
  platform::vcl::TCheckBox* chkAtivos;    ///< "Ativos" (ticked)
  platform::vcl::TCheckBox* chkInativos;  ///< "Inativos"
  platform::vcl::TPanel* pnlMultiplasSelecao;
  platform::vcl::TSpeedButton* b_SelecionarTodos;
  platform::vcl::TSpeedButton* b_DesmarcarTodos;
  platform::vcl::TSpeedButton* b_InverterSelecao;
  platform::vcl::TcxGrid* cxGrid1;
  platform::vcl::TcxGridDBTableView* cxGrid1DBTableView1;
  /// The check column: "1" ticked, "0" not.
  platform::vcl::TcxGridDBColumn* grdColunSelecionado;
  /// cxGrid1DBTableView1Column2 to cxGrid1DBTableView1Column10.
  std::array<platform::vcl::TcxGridDBColumn*, 9> Colunas;
  /// Hidden; bound to the active field.
  platform::vcl::TcxGridDBColumn* grdAtivo;
  platform::vcl::TPopupMenu* PopupMenu1;  ///< the form's: Pesquisar1 (F3)
  platform::vcl::TMenuItem* Pesquisar1;
  platform::vcl::TPopupMenu* PopupMenu2;  ///< the grid's: OK1 (Enter), Cancela1 (Esc)
  platform::vcl::TPopupMenu* PopupMenu3;  ///< the search box's: Localizar1 (Enter)
  /// Cached updates over an update object that writes nothing: the marks stay in memory.
  std::unique_ptr<platform::db::TQuery> Query;
  std::unique_ptr<platform::db::TUpdateSQL> UpdateSQL1;
  std::unique_ptr<platform::db::TDataSource> DataSource1;

  /// Back to the defaults after every Open.
  TParametrosPesquisa parametrosPesquisa;

  /// Shows the dialog on parametrosPesquisa: a new list of the chosen values
  /// (as text), or nullptr on Cancel or when the lookup fails (the error is
  /// shown through the application's handler).
  std::unique_ptr<platform::TStringList> Open();
  TPredicado Predicado(std::string_view Operador, std::string_view Valor) const;

  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void B_LocalizaClick(platform::vcl::TObject* Sender);
  void B_OKClick(platform::vcl::TObject* Sender) override;
  void B_CancelaClick(platform::vcl::TObject* Sender) override;
  virtual void b_SelecionarTodosClick(platform::vcl::TObject* Sender);
  virtual void b_DesmarcarTodosClick(platform::vcl::TObject* Sender);
  virtual void b_InverterSelecaoClick(platform::vcl::TObject* Sender);
  virtual void chkAtivosClick(platform::vcl::TObject* Sender);

 private:
  std::vector<std::string> montaBase() const;
  /// The search; true when the single-row rule took the row.
  bool localiza();
  void marca(int modo);
  bool m_montando = false;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

}  // namespace core
