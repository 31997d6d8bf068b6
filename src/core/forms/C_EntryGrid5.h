// C_EntryGrid5.h - the list form base of generation 5.
//
// The list owns its query MainTable (cached updates, update object
// UPD_MainTable, data source DS_MainTable) and the store of its filter
// criteria Q_Criterio_Filtro2:
//
//   FormShow            the empty criteria store opened; restrictions read;
//                       MainTable opened; Ativa_Desativa_Botoes
//   Ativa_Desativa_Botoes
//                       B_Novo on unless NO_Insert; with a current row
//                       B_Altera, B_Print and (unless NO_Delete) B_Exclui on,
//                       else off (an invisible button keeps its state); the
//                       menu items follow; run after every open, post, delete
//   B_FiltroClick       TF_FiltroGlobal2 with the stored criteria; on OK the
//                       dialog has reopened MainTable and its rows are stored
//   CliqueTitulo        a TDBGrid title click: ordered by the column, ascending
//   CliqueTituloCxGrid  a table view's header click: descending when the
//                       column's sort order is ascending, else ascending
//   FormClose           the criteria store closed (its rows forgotten)
//
// Deriving: set MainTable's SQL (with its "/* Clausula WHERE */" marker)
// and UPD_MainTable's statements in the constructor, bind the grid to
// DS_MainTable and its title click to CliqueTitulo, override B_NovoClick,
// B_AlteraClick, B_ExcluiClick (calling the base's) to reach the editor.
// Create it with Create<T> or Application->CreateForm so that FormCreate runs.
#pragma once

#include "platform/vcl/Forms.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TUpdateSQL;
}  // namespace platform::db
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
class TcxGridColumn;
class TcxGridDBBandedTableView;
class TcxGridTableView;
class TsiLang;
}  // namespace platform::vcl

namespace core {

class TF_FiltroGlobal2;

class TF_EntryGrid5 : public platform::vcl::TForm {
 public:
  explicit TF_EntryGrid5(platform::vcl::TComponent* owner = nullptr);
  ~TF_EntryGrid5() override;
  VCL_CLASS(TF_EntryGrid5, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TBevel* Bevel_Panel;
  platform::vcl::TPanel* Panel_TopToolBar;
  platform::vcl::TSpeedButton* B_Novo;      ///< "&Novo"
  platform::vcl::TSpeedButton* B_Altera;    ///< "&Altera"
  platform::vcl::TSpeedButton* B_Exclui;    ///< "&Exclui"
  platform::vcl::TToolButton* ToolButton1;
  platform::vcl::TSpeedButton* B_Localiza;  ///< "&Localiza"
  platform::vcl::TSpeedButton* B_Pesquisa_Principal;  ///< "&Pesquisa", hidden
  platform::vcl::TSpeedButton* B_Filtro;    ///< "&Filtro"
  platform::vcl::TSpeedButton* B_Print;     ///< "&Imprime", disabled until a row shows
  platform::vcl::TToolButton* ToolButton2;
  platform::vcl::TSpeedButton* B_Sair;      ///< "&Sair"
  platform::vcl::TPopupMenu* PopupMenu1;    ///< the form's menu
  platform::vcl::TMenuItem* Novo1;          ///< Insert
  platform::vcl::TMenuItem* Altera1;        ///< Alt+Enter
  platform::vcl::TMenuItem* Exclui1;        ///< Ctrl+Del
  platform::vcl::TMenuItem* Filtro1;        ///< Ctrl+F
  platform::vcl::TMenuItem* Imprime1;       ///< Ctrl+P
  platform::vcl::TMenuItem* Sair1;          ///< Alt+F4
  /// IDS_0 "Listagem " / "Listado" / "Report": the title of the printed list.
  platform::vcl::TsiLang* siLang_F_EntryGrid5;

  /// The listed query on "Data_Base", cached updates through UPD_MainTable.
  std::unique_ptr<platform::db::TQuery> MainTable;
  std::unique_ptr<platform::db::TUpdateSQL> UPD_MainTable;
  std::unique_ptr<platform::db::TDataSource> DS_MainTable;
  /// The filter's criteria rows between two filters; empty while closed.
  std::unique_ptr<platform::db::TQuery> Q_Criterio_Filtro2;
  std::unique_ptr<platform::db::TUpdateSQL> Upd_Criterio;

  /// The grid printed by B_PrintClick, when the derived form assigns one (else a grid view).
  platform::vcl::TDBGrid* Grid = nullptr;
  platform::vcl::TcxGridTableView* cxGridTV = nullptr;
  platform::vcl::TcxGridDBBandedTableView* cxGridBandTV = nullptr;
  /// Audit text that derived forms pass to GravaLogAuditoria.
  std::string Log_Talvo;

  void Ativa_Desativa_Botoes();
  void CliqueTitulo(platform::vcl::TColumn* Column);
  /// pGrid: the clicked view; the form's view of the same name gives the data source.
  void CliqueTituloCxGrid(platform::vcl::TcxGridTableView* pGrid,
                          platform::vcl::TcxGridColumn* Column);

  /// Sets EntryGridCriado.
  virtual void FormCreate(platform::vcl::TObject* Sender);
  virtual void FormShow(platform::vcl::TObject* Sender);
  virtual void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action);
  /// Closes MainTable.
  virtual void FormDestroy(platform::vcl::TObject* Sender);
  /// Enter: the next column in a TDBGrid, else the next control.
  virtual void FormKeyPress(platform::vcl::TObject* Sender, char& Key);
  virtual void B_NovoClick(platform::vcl::TObject* Sender);
  virtual void B_AlteraClick(platform::vcl::TObject* Sender);
  virtual void B_ExcluiClick(platform::vcl::TObject* Sender);
  virtual void B_FiltroClick(platform::vcl::TObject* Sender);
  /// Clears the active control (a search field's pending exit runs); derived forms search after it.
  virtual void B_LocalizaClick(platform::vcl::TObject* Sender);
  /// TF_Listagem5 from Grid, else cxGridTV, else cxGridBandTV, titled
  /// IDS_0 + the caption, previewed.
  virtual void B_PrintClick(platform::vcl::TObject* Sender);
  virtual void B_SairClick(platform::vcl::TObject* Sender);
  virtual void Novo1Click(platform::vcl::TObject* Sender);
  virtual void Altera1Click(platform::vcl::TObject* Sender);
  virtual void Exclui1Click(platform::vcl::TObject* Sender);
  virtual void Filtro1Click(platform::vcl::TObject* Sender);
  virtual void Imprime1Click(platform::vcl::TObject* Sender);
  virtual void Sair1Click(platform::vcl::TObject* Sender);
  virtual void MainTableAfterOpen(platform::db::TDataSet& DataSet);
  virtual void MainTableAfterPost(platform::db::TDataSet& DataSet);
  virtual void MainTableAfterDelete(platform::db::TDataSet& DataSet);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace core
