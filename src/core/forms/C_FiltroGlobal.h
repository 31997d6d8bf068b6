// C_FiltroGlobal.h - the expression-building criteria dialog ("Filtro").
//
// The generation-2 list (C_EntryGrid2.h) opens it on its query. The page
// "Critério de Seleção" builds a free-text criterion in MemoWhere from the
// query's fields (ListFieldWhere) and operator buttons; the page
// "Classificação" builds an ordering (ListFieldOrderSelect). OK builds
//   SELECT * FROM ( <SQL_MAINTABLE>) X where (<criterion>) AND (<CONDICAO_EXTRA>)
//   /* Clausula ORDER BY */ order by <ordering>
// tests it against the database with "and 1 = 0" (no rows) and returns it.
//
// Values typed for the buttons become sound SQL literals: text in quotes
// with inner quotes doubled (O'BRIEN stays one value; a quote cannot end
// the literal), dates as TO_DATE('dd/mm/yyyy', 'DD-MM-YYYY') and numbers read
// in the library's settings and written as SQL numbers; a value that is no
// date or number for its field is refused with a message. The memo itself
// is SQL text the user may edit, as the list keeps it.
#pragma once

#include "platform/Variant.h"
#include "platform/db/DBTypes.h"
#include "platform/vcl/Forms.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TBevel;
class TCheckBox;
class TGroupBox;
class TLabel;
class TListBox;
class TMemo;
class TPageControl;
class TPanel;
class TSpeedButton;
class TTabSheet;
class TToolBar;
}  // namespace platform::vcl

namespace core {

/// One parameter of the filtered query: value, name, data type.
struct TParametroFiltro {
  platform::Variant Valor;
  std::string Nome;
  platform::db::TFieldType Tipo = platform::db::TFieldType::ftUnknown;
};

class TF_FiltroGlobal : public platform::vcl::TForm {
 public:
  explicit TF_FiltroGlobal(platform::vcl::TComponent* owner = nullptr);
  ~TF_FiltroGlobal() override;
  VCL_CLASS(TF_FiltroGlobal, TForm)

  platform::vcl::TPanel* Panel_ToolBar;
  platform::vcl::TToolBar* ToolBar1;
  platform::vcl::TSpeedButton* B_OK;
  platform::vcl::TSpeedButton* B_Cancela;
  platform::vcl::TPageControl* PageControl1;
  platform::vcl::TTabSheet* TabSheet1;  ///< "Critério de Seleção"
  platform::vcl::TListBox* ListFieldWhere;  ///< "Campos disponíveis", sorted
  platform::vcl::TMemo* MemoWhere;          ///< "Critério"
  platform::vcl::TSpeedButton* SpeedButton1;  ///< "&Limpar"
  platform::vcl::TSpeedButton* SpeedButton2;  ///< "&Restaurar"
  platform::vcl::TGroupBox* GroupBox1;        ///< "Operadores"
  platform::vcl::TSpeedButton* B_Igual;
  platform::vcl::TSpeedButton* B_Diferente;
  platform::vcl::TSpeedButton* B_Menor;
  platform::vcl::TSpeedButton* B_Maior;
  platform::vcl::TSpeedButton* B_MenorIgual;
  platform::vcl::TSpeedButton* B_MaiorIgual;
  platform::vcl::TSpeedButton* B_Iniciado;    ///< "Iniciado por"
  platform::vcl::TSpeedButton* B_Contendo;    ///< "Contendo"
  platform::vcl::TSpeedButton* B_Finalizado;  ///< "Finalizado por"
  platform::vcl::TSpeedButton* B_Periodo;     ///< "Período"
  platform::vcl::TSpeedButton* B_E;
  platform::vcl::TSpeedButton* B_OU;
  platform::vcl::TSpeedButton* B_AbreParentese;
  platform::vcl::TSpeedButton* B_FechaParentese;
  platform::vcl::TTabSheet* TabSheet2;  ///< "Classificação"
  platform::vcl::TListBox* ListFieldOrder;        ///< "Campos disponíveis", sorted
  platform::vcl::TListBox* ListFieldOrderSelect;  ///< "Classificar por", in the user's order
  platform::vcl::TCheckBox* ckDesc;               ///< "Decrescente"
  platform::vcl::TSpeedButton* B_adiciona;        ///< "&Adiciona >>"
  platform::vcl::TSpeedButton* B_Remove;          ///< "<< &Remove"
  /// The test query on "Data_Base".
  std::unique_ptr<platform::db::TQuery> Query1;

  /// The list's initial SQL, set by the caller.
  std::string SQL_MAINTABLE;
  /// An extra condition set by the caller (SQL text of the program).
  std::string CONDICAO_EXTRA;
  /// The statement built by B_OKClick.
  std::string ResultCommand;
  int ParametersCount = 0;
  /// One entry per parameter of the query, in order.
  std::vector<TParametroFiltro> ParametersValues;

  /// Prepares the dialog for the query and returns the statement to use:
  /// hidden (Oculto), built at once from the memo, CONDICAO_EXTRA and the
  /// ordering as the caller set them (a statement the database refuses
  /// aborts); shown, the statement on OK or the query's current SQL text otherwise.
  std::string Filtro(platform::db::TQuery& MainTable, bool Oculto);

  /// Builds and tests the statement; on the database's refusal shows "Erro no filtro!" and aborts.
  virtual void B_OKClick(platform::vcl::TObject* Sender);
  virtual void B_CancelaClick(platform::vcl::TObject* Sender);
  /// Comparisons: an input box for the value, then field, operator and literal.
  virtual void B_IgualClick(platform::vcl::TObject* Sender);
  virtual void B_DiferenteClick(platform::vcl::TObject* Sender);
  virtual void B_MenorClick(platform::vcl::TObject* Sender);
  virtual void B_MaiorClick(platform::vcl::TObject* Sender);
  virtual void B_MenorIgualClick(platform::vcl::TObject* Sender);
  virtual void B_MaiorIgualClick(platform::vcl::TObject* Sender);
  /// like 'text%', '%text%', '%text'; "Nenhum campo foi selecionado !" without a field.
  virtual void B_IniciadoClick(platform::vcl::TObject* Sender);
  virtual void B_ContendoClick(platform::vcl::TObject* Sender);
  virtual void B_FinalizadoClick(platform::vcl::TObject* Sender);
  /// BETWEEN the "Valor Inicial" and the "Valor Final".
  virtual void B_PeriodoClick(platform::vcl::TObject* Sender);
  virtual void B_EClick(platform::vcl::TObject* Sender);
  virtual void B_OUClick(platform::vcl::TObject* Sender);
  virtual void B_AbreParenteseClick(platform::vcl::TObject* Sender);
  virtual void B_FechaParenteseClick(platform::vcl::TObject* Sender);
  /// The selected field to the end of "Classificar por" (" desc" when Decrescente).
  virtual void B_adicionaClick(platform::vcl::TObject* Sender);
  /// The selected ordering back to the available fields, without " desc".
  virtual void B_RemoveClick(platform::vcl::TObject* Sender);
  virtual void ListFieldOrderDblClick(platform::vcl::TObject* Sender);
  virtual void ListFieldOrderSelectDblClick(platform::vcl::TObject* Sender);
  /// "&Limpar": empties the criterion.
  virtual void SpeedButton1Click(platform::vcl::TObject* Sender);
  /// "&Restaurar": the criterion as it was when the dialog opened.
  virtual void SpeedButton2Click(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

extern TF_FiltroGlobal* F_FiltroGlobal;

}  // namespace core
