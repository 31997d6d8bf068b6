// C_EntryGrid2.h - the list form base of generation 2.
//
// A list shows one query of the derived form (MainTable) in a grid, reads
// the user's restrictions when shown, and hands the current row to a record
// editor (C_DetailGrid2.h) from the derived form's button handlers:
//
//   FormShow        MainTableFiltro defaults to MainTable; its SQL is kept
//                   as SQL_INICIAL_Filtro; restrictions read: B_Novo off
//                   with NO_Insert, B_Exclui off with NO_Delete, B_Altera
//                   reads "&Visualiza" with NO_Update; MainTable opened
//   B_FiltroClick   TF_FiltroGlobal on MainTableFiltro with the last
//                   criterion, ordering and extra condition; reopened only
//                   when the statement changed (compared exactly)
//   AplicaFiltro    the same without the dialog, with a new extra condition
//   OnCliqueTitulo  a grid title click: ordered by the column, ascending,
//                   then descending on the next click of the same column
//
// Deriving: in the constructor (or FormCreate, after the base's) assign
// MainTable and, when it prints, Grid or a grid view; bind B_Novo's,
// B_Altera's and B_Exclui's handlers (override B_NovoClick, B_AlteraClick,
// B_ExcluiClick, calling the base's) to the record editor's entry
// operations; bind the grid's title click to OnCliqueTitulo. Create it with
// Create<T> or Application->CreateForm so that FormCreate runs.
#pragma once

#include "platform/vcl/Forms.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TBevel;
class TColumn;
class TDBGrid;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TToolBar;
class TToolButton;
class TcxGridDBBandedTableView;
class TcxGridTableView;
}  // namespace platform::vcl

namespace core {

class TF_EntryGrid2 : public platform::vcl::TForm {
 public:
  explicit TF_EntryGrid2(platform::vcl::TComponent* owner = nullptr);
  ~TF_EntryGrid2() override;
  VCL_CLASS(TF_EntryGrid2, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TBevel* Bevel_Panel;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TSpeedButton* B_Novo;    ///< "&Novo": bound by the derived form
  platform::vcl::TSpeedButton* B_Altera;  ///< "&Altera", or "&Visualiza" with NO_Update
  platform::vcl::TSpeedButton* B_Exclui;  ///< "&Exclui"
  platform::vcl::TToolButton* ToolButton1;
  platform::vcl::TSpeedButton* B_Filtro;  ///< "&Filtro"
  platform::vcl::TSpeedButton* B_Print;   ///< "&Imprime", disabled in the base
  platform::vcl::TToolButton* ToolButton2;
  platform::vcl::TSpeedButton* B_Sair;    ///< "&Sair"
  platform::vcl::TPopupMenu* PopupMenu1;  ///< the form's menu
  platform::vcl::TMenuItem* Novo1;        ///< Insert
  platform::vcl::TMenuItem* Altera1;      ///< Alt+Enter
  platform::vcl::TMenuItem* Exclui1;      ///< Ctrl+Del
  platform::vcl::TMenuItem* Filtro1;      ///< Ctrl+F
  platform::vcl::TMenuItem* Imprime1;     ///< Ctrl+P
  platform::vcl::TMenuItem* Sair1;        ///< Alt+F4
  platform::vcl::TMenuItem* Permisses1;   ///< "Permissões", no behaviour

  /// The listed dataset; assigned by the derived form before the first show.
  platform::db::TQuery* MainTable = nullptr;
  /// The dataset whose SQL the filter rewrites; MainTable unless set before the first show.
  platform::db::TQuery* MainTableFiltro = nullptr;
  /// MainTableFiltro's SQL text at show time, before any filter.
  std::string SQL_INICIAL_Filtro;
  /// The last criterion accepted in the filter dialog.
  std::string ULTIMO_CRITERIO_Filtro;
  /// The last ordering: comma text of field names, each optionally followed by " desc".
  std::string ULTIMO_ORDER_BY_Filtro;
  /// The last extra condition applied through AplicaFiltro.
  std::string ULTIMA_CONDICAO_EXTRA;
  bool NO_Insert = false;
  bool NO_Update = false;
  bool NO_Delete = false;
  /// The grid B_PrintClick prints, when the derived form assigns one (else a grid view).
  platform::vcl::TDBGrid* Grid = nullptr;
  platform::vcl::TcxGridTableView* cxGridTV = nullptr;
  platform::vcl::TcxGridDBBandedTableView* cxGridBandTV = nullptr;
  /// Audit text that derived forms pass to GravaLogAuditoria.
  std::string Log_Talvo;

  void SetMaintableFiltro(platform::db::TQuery* Query) { MainTableFiltro = Query; }
  const std::string& GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
  const std::string& GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }
  /// Applies an extra condition (SQL text of the derived form, "" removes it)
  /// together with the stored criterion and ordering, without the dialog.
  void AplicaFiltro(std::string_view Condicao);
  /// Re-reads the current row (by the unique field pChaveUnica) from the
  /// database into MainTable without reopening it; nothing when the key finds no row.
  void AtualizaValueFields(std::string_view pChaveUnica);
  /// A TDBGrid title click: ascending, then descending on the same column.
  virtual void OnCliqueTitulo(platform::vcl::TColumn* Column);

  /// Sets EntryGridCriado.
  virtual void FormCreate(platform::vcl::TObject* Sender);
  virtual void FormShow(platform::vcl::TObject* Sender);
  /// Closes MainTable.
  virtual void FormDestroy(platform::vcl::TObject* Sender);
  /// Enter moves to the next control, whatever the active control is.
  virtual void FormKeyPress(platform::vcl::TObject* Sender, char& Key);
  virtual void B_NovoClick(platform::vcl::TObject* Sender);
  virtual void B_AlteraClick(platform::vcl::TObject* Sender);
  virtual void B_ExcluiClick(platform::vcl::TObject* Sender);
  virtual void B_FiltroClick(platform::vcl::TObject* Sender);
  /// Grid (TF_Listagem), else cxGridTV, else cxGridBandTV (TF_Listagem5)
  /// as a listing titled "Listagem " + the caption, previewed; none: nothing.
  virtual void B_PrintClick(platform::vcl::TObject* Sender);
  virtual void B_SairClick(platform::vcl::TObject* Sender);
  virtual void Novo1Click(platform::vcl::TObject* Sender);
  virtual void Altera1Click(platform::vcl::TObject* Sender);
  virtual void Exclui1Click(platform::vcl::TObject* Sender);
  virtual void Filtro1Click(platform::vcl::TObject* Sender);
  virtual void Imprime1Click(platform::vcl::TObject* Sender);
  virtual void Sair1Click(platform::vcl::TObject* Sender);

 private:
  /// B_FiltroClick and AplicaFiltro: the dialog, shown or not.
  void filtra(bool oculto, std::string_view condicao);
};

/// Ascending ordering by the column for any grid (the grid is not used; the
/// dataset is the column's field's): the text before the first
/// "/* Clausula ORDER BY */" stays, a text without it is wrapped once as
/// "SELECT * FROM (" text ") X"; a list form filtering that query keeps the ordering.
void CliqueTituloGrid(platform::vcl::TDBGrid* Grid, platform::vcl::TColumn* Column);

}  // namespace core
