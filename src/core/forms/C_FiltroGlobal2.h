// C_FiltroGlobal2.h - the criteria-grid dialog ("Filtro") of generation 5.
//
// The generation-5 list (C_EntryGrid5.h) copies its stored criteria rows into
// Q_Criterio and calls Filtro. The user edits one row per criterion in the
// control grid (connector "E"/"OU", field, operator, one or two values) and
// adds or removes rows with the navigator. On OK the list query's lines
// after its last "/* Clausula WHERE */" are replaced by
//   /* Clausula WHERE */
//   WHERE
//     "CAMPO" = :CRITERIO_FILTRO_1
//   AND  "OUTRO" BETWEEN :CRITERIO_FILTRO_2 AND :CRITERIO_FILTRO_3
// followed by its old ordering lines, tested with "AND 1 = 0" and reopened.
// Every value is bound, never written into the text: LIKE patterns, both
// ENTRE values and each DENTRO element (a number, or a quoted literal). The
// list's own parameters keep their positions and values; the criteria's
// follow them. A field that is not the query's, an unknown operator or
// connector, a DENTRO list of anything but numbers and quoted literals, a
// number that is none, or a statement the database refuses: "Erro no
// Critério de Seleção!" and the list keeps its SQL.
#pragma once

#include "platform/Variant.h"
#include "platform/vcl/Forms.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::vcl {
class TDBComboBox;
class TDBCtrlGrid;
class TDBEdit;
class TDBNavigator;
class TLabel;
class TPanel;
class TSpeedButton;
class TToolBar;
}  // namespace platform::vcl

namespace core {

class TF_FiltroGlobal2 : public platform::vcl::TForm {
 public:
  explicit TF_FiltroGlobal2(platform::vcl::TComponent* owner = nullptr);
  ~TF_FiltroGlobal2() override;
  VCL_CLASS(TF_FiltroGlobal2, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TSpeedButton* B_OK;
  platform::vcl::TSpeedButton* B_Cancela;
  platform::vcl::TLabel* Label1;  ///< "Critério de Seleção"
  platform::vcl::TLabel* Label2;  ///< "Campo"
  platform::vcl::TLabel* Label3;  ///< "Operador"
  platform::vcl::TLabel* Label4;  ///< "Valor"
  /// One panel per criterion, 8 shown.
  platform::vcl::TDBCtrlGrid* DBCtrlGrid1;
  platform::vcl::TDBComboBox* DBComboBox3;  ///< CONECTOR: "E", "OU"
  platform::vcl::TDBComboBox* DBComboBox1;  ///< CAMPO: the query's field names
  platform::vcl::TDBComboBox* DBComboBox2;  ///< OPERADOR: the twelve operators, sorted
  platform::vcl::TDBEdit* DBEdit1;          ///< VALOR1
  platform::vcl::TDBEdit* DBEdit2;          ///< VALOR2 (ENTRE only)
  /// Insert and delete only; deletes without asking.
  platform::vcl::TDBNavigator* DBNavigator1;
  /// The criteria: CONECTOR (2), CAMPO (30), OPERADOR (15), VALOR1 (40),
  /// VALOR2 (40), opened empty ("where 1 = 0"); changes stay in the cache.
  std::unique_ptr<platform::db::TQuery> Q_Criterio;
  std::unique_ptr<platform::db::TUpdateSQL> Upd_Criterio;
  std::unique_ptr<platform::db::TDataSource> DS_Criterio;
  /// The test query on "Data_Base".
  std::unique_ptr<platform::db::TQuery> QryTeste;

  /// True once OK applied a new filter.
  bool OK = false;

  /// Shows the criteria of Q_Criterio for the query; on OK rewrites and reopens it (above).
  void Filtro(platform::db::TQuery& MTable);

  /// Modal result OK.
  virtual void B_OK1Click(platform::vcl::TObject* Sender);
  /// Modal result Cancel.
  virtual void B_Cancela1Click(platform::vcl::TObject* Sender);
  /// A new row: CONECTOR "E", OPERADOR "IGUAL", CAMPO the query's first field when empty.
  virtual void Q_CriterioAfterInsert(platform::db::TDataSet& DataSet);
  /// VALOR1 read-only for "NULO".
  virtual void DBEdit1Click(platform::vcl::TObject* Sender);
  /// VALOR2 editable only for "ENTRE" (click, double-click and enter).
  virtual void DBEdit2Click(platform::vcl::TObject* Sender);
  /// "NULO" clears both values; anything but "ENTRE" clears VALOR2.
  virtual void DBComboBox2Change(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// The criteria store's statement: one blank-padded row of the five columns, never fetched.
extern const char* const kSQLCriterio;

}  // namespace core
