// U_Titulo_Pagar.h - the payable list form TF_Titulo_Pagar ("Título a Pagar"),
// host of the one payable title record.
//
// The entry-invoice editor creates the form (never shown) for each due-date
// action, opens Q_TituloPagar on one title and drives the record editor
// F_Titulo_Pagar_Detalhe, which binds every title control to DS_TituloPagar.
// Q_TituloPagar holds cached updates written by UpdateSQL1; its events
// carry the title's defaults, the checks before a post (in their order,
// each aborting silently after its box), the re-reads after an edit and the
// delete rules. Shown, the list has its search panel (company, field,
// operator, letter case, state boxes; the value bound, the field's section
// comparing with the operator) over its coloured grid, the listing report
// (B_Print), the cheque request of the selected titles (hidden button) and
// their payment receipts (B_Recibo).
#pragma once

#include "core/forms/C_EntryGrid2.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TDataSet;
class TDataSource;
class TUpdateSQL;
}  // namespace platform::db

namespace platform::print {
class TppImage;
class TppLabel;
class TppReport;
}  // namespace platform::print
namespace platform::vcl {
class TCheckBox;
class TComboBox;
class TEdit;
class TRadioButton;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar_Detalhe;

class TF_Titulo_Pagar : public core::TF_EntryGrid2 {
 public:
  explicit TF_Titulo_Pagar(platform::vcl::TComponent* owner = nullptr);
  ~TF_Titulo_Pagar() override;
  VCL_CLASS(TF_Titulo_Pagar, TF_EntryGrid2)

  platform::db::TQuery* Q_TituloPagar;  ///< the title list and record, cached
  platform::db::TUpdateSQL* UpdateSQL1;
  platform::db::TDataSource* DS_TituloPagar;
  platform::db::TQuery* Q_Empresa;  ///< the companies the user may see, with 0 "<Todas>"
  platform::db::TQuery* Q_BloqueiaAlteracaoTitulo;  ///< ALTERA_TITULO_PAGAR for :CODIGO_EMPRESA
  platform::db::TQuery* Q_Ocorrencias;  ///< the abatement occurrences' sum for :sequencial_titulo_pagar
  platform::db::TQuery* Q_ValidaEmpresa;  ///< a row when :codigo_empresa is permitted

  // the search panel
  platform::vcl::TPanel* Panel_Pesquisa;
  platform::vcl::TComboBox* Combo_Empresa;  ///< "E&mpresa": Q_Empresa's names, 0 "<Todas>"
  platform::vcl::TComboBox* ComboBox1;      ///< "&Campo", the field searched
  platform::vcl::TComboBox* ComboBox2;      ///< "&Operador"
  platform::vcl::TEdit* Word_Search;        ///< "Co&nteúdo"
  platform::vcl::TRadioButton *RadioMaiuscula, *RadioMinuscula, *RadioIdentico;
  platform::vcl::TSpeedButton* B_Pesquisa;  ///< also F9
  platform::vcl::TCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;  ///< Abertos, Liquidados, Vencidos, PagFor
  /// The titles, read-only: red text when due before today and not settled, blue when not settled,
  /// white on the current row of the focused grid; a double click changes the title.
  platform::vcl::TDBGrid* DBGrid1;

  // the listing and the cheque request (U_Titulo_Pagar_Listagem.cpp)
  platform::vcl::TSpeedButton* b_solicitacao = nullptr;  ///< "Solicitação de C&heque"; nothing shows it
  /// "Listagem de Títulos a Pagar": the listed titles, their totals, the state boxes, the user.
  platform::print::TppReport* ppRelatorio = nullptr;
  platform::print::TppImage* ppImage1 = nullptr;
  platform::print::TppLabel *ppEmpresa = nullptr, *ppUsuario = nullptr;
  platform::print::TppLabel* ppCaixas[4] = {};  ///< Abertos, Liquidados, Vencidos, PagFor as ticked
  platform::print::TppLabel* ppTotais[4] = {};  ///< original, open, updated and paid values
  /// The state boxes copied into the report; from B_Print, the report in the preview.
  void B_PrintClick(platform::vcl::TObject* Sender) override;
  /// The logo (once), the company, the user and the totals.
  void ppRelatorioBeforePrint();
  /// "&Recibo": the payment receipt of the selected titles (U_Titulo_Pagar_DataPagamento.cpp);
  /// visible when RECIBO_TITULO_PAGAR is 1.
  platform::vcl::TSpeedButton* B_Recibo = nullptr;
  /// The grid's titles (the cursor's among them) into TALVO.CLAUSULA_IN key 0, then the layout
  /// of IMPRIME_RECIBO_PAGAR, previewed from the button, else printed.
  void B_ReciboClick(platform::vcl::TObject* Sender);
  /// The grid's selected titles printed after the printer dialog, then marked PEDIDO_CHEQUE in one
  /// unit; a failed print marks none.
  void b_solicitacaoClick(platform::vcl::TObject* Sender);
  /// Q_TituloPagar's SQL as designed, written back before every search.
  std::string sql_titulo_pagar;
  /// "O" from creation, "T" once shown; the delete rules apply only when not "O".
  std::string v_origem = "O";
  bool titulo = false;
  bool v_CadastroContrato = false;
  double v_ValorContrato = 0;
  bool vCapitalGiro = false;
  bool v_atualiza_modalidade = false;
  int utiliza_devolucao = 0;
  int v_EmpresaDevolucao = 0, v_ClienteDevolucao = 0;
  double v_ValorDevolucao = 0;

  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormDestroy(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  /// Full editing unless the title is approved or vistado and its company forbids changes.
  void B_AlteraClick(platform::vcl::TObject* Sender) override;
  void B_ExcluiClick(platform::vcl::TObject* Sender) override;

  /// Reopens the list for the panel: company, the state boxes, PagFor and, when Word_Search is
  /// not empty, the field's section with the operator and the value bound (the value's case as chosen).
  void B_PesquisaClick(platform::vcl::TObject* Sender);
  /// The comparison operators only for the key, the dates and the value; the first one selected.
  void ComboBox1Change(platform::vcl::TObject* Sender);
  /// "PagFor" ticked: "Abertos" and "Vencidos" ticked, "Liquidados" cleared.
  void CheckBox4Click(platform::vcl::TObject* Sender);
  /// "Liquidados" clicked: "PagFor" cleared.
  void CheckBox2Click(platform::vcl::TObject* Sender);
  /// The company chosen reopens the list by the state boxes, without the search value.
  void Combo_EmpresaCloseUp(platform::vcl::TObject* Sender);
  /// The company of the selector (0 for "<Todas>" or none).
  double EmpresaSelecionada() const;

  /// True only for a new title of origin "D" while the emission window (days) is above 0.
  bool habilitarDataEmissao(platform::db::TDataSet& dataSet);
  /// Writes `log` to TALVO.LOG_TALVO (values bound) when auditing is on, then empties it; never fails.
  void Registra_Log_Talvo(std::string& log, std::string_view action, std::string_view form);
  /// Shows "Teste"; nothing else.
  void InserirTituloPagar(double Id_Titulo_Pagar);

  // Q_TituloPagar's events
  void Q_TituloPagarBeforeOpen(platform::db::TDataSet& DataSet);
  void Q_TituloPagarAfterInsert(platform::db::TDataSet& DataSet);
  void Q_TituloPagarBeforePost(platform::db::TDataSet& DataSet);
  void Q_TituloPagarAfterPost(platform::db::TDataSet& DataSet);
  void Q_TituloPagarAfterEdit(platform::db::TDataSet& DataSet);
  void Q_TituloPagarBeforeDelete(platform::db::TDataSet& DataSet);

  /// VALOR_N of "p$dias_emissao_titulo_avulso"; 0 without a row.
  static int DiasEmissaoAvulso();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void origens();
  void montaPesquisa();
  void montaListagem();
  /// Q_TituloPagar opened with the panel's company, state boxes and PagFor.
  void abreParaPainel(platform::db::TQuery& q);
  /// The pending search's section, operator and value on the text being opened.
  void aplicaPesquisa(platform::db::TQuery& q);
};

/// The invoice editor's due-date actions are registered (Vencimentos.cpp); a static link of the
/// area names it so that its registration is linked in.
bool VencimentosRegistrados();

/// The list of the current due-date action (nil between actions).
extern TF_Titulo_Pagar* F_Titulo_Pagar;
/// The record editor of the most recently created list.
extern TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe;

namespace sql_titulo {
/// Q_TituloPagar's statement, every criterion section on.
std::string TituloPagar();
std::string Insert();
std::string Modify();
std::string Delete();
/// The twenty criterion sections, all switched off before every open.
std::vector<std::string> Secoes();
/// The state sections of the flags ABERTO, LIQUIDADO and VENCIDO ("S" or "N"); none for all titles.
std::vector<std::string> SecoesEstado(const std::string& aberto, const std::string& liquidado,
                                      const std::string& vencido);
}  // namespace sql_titulo

}  // namespace payables
