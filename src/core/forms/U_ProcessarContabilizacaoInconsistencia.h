// U_ProcessarContabilizacaoInconsistencia.h - the accounting inconsistencies
// of a failed on-line accounting run ("Inconsistências Contábeis").
//
// The error form (U_Erro.h) creates it when an error names CTB_ONLINE, after
// the database recorded the run's inconsistencies in the session's
// TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO, shows it when there are rows and
// releases it. The grid lists company, date, key, species, document and the
// first 250 characters of the description, with the row count in the footer.
// B_Imprime prints the report Relatorio of the same rows to the printer:
// A4 upright, the title, company and period in the header, one detail per
// row with the whole error text in a memo that stretches (over pages when
// it must), the date of printing and the page number in the footer.
#pragma once

#include "core/forms/C_Form5.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TppDBMemo;
class TppDBPipeline;
class TppDetailBand;
class TppFooterBand;
class TppHeaderBand;
class TppLabel;
class TppReport;
}  // namespace platform::print
namespace platform::vcl {
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
}  // namespace platform::vcl

namespace core {

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
 public:
  explicit TF_ProcessarContabilizacaoInconsistencia(platform::vcl::TComponent* owner = nullptr);
  ~TF_ProcessarContabilizacaoInconsistencia() override;
  VCL_CLASS(TF_ProcessarContabilizacaoInconsistencia, TF_Single_Form5)

  /// Every column of the table plus DESCRICAO, ordered by DATA, then ESPECIE.
  std::unique_ptr<platform::db::TQuery> Q_Inconsistencia;
  std::unique_ptr<platform::db::TDataSource> DS_Inconsistencia;
  platform::vcl::TcxGrid* cxGrid1;
  platform::vcl::TcxGridDBTableView* cxGrid1DBTableView1;
  platform::vcl::TSpeedButton* B_Imprime;  ///< "&Imprime"

  /// The current company's name, for the report.
  std::string sEmpresaContabil;
  /// The server date, " a ", the server date.
  std::string sPeriodoContabil;

  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  /// The report to the printer (through the print dialog).
  virtual void B_ImprimeClick(platform::vcl::TObject* Sender);
  /// The company and period into the report's header.
  virtual void RelatorioBeforePrint(platform::vcl::TObject* Sender);

  platform::print::TppReport* Relatorio;
  platform::print::TppDBPipeline* Q_Relatorio;  ///< over DS_Inconsistencia
  platform::print::TppHeaderBand* ppHeaderBand1;
  platform::print::TppDetailBand* ppDetailBand1;
  platform::print::TppFooterBand* ppFooterBand1;
  platform::print::TppLabel* pplbEmpresa;
  platform::print::TppLabel* pplbPeriodo;
  platform::print::TppDBMemo* ppDBMemo1;  ///< DESCRICAO_ERRO

 private:
  void montaRelatorio();
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

}  // namespace core
