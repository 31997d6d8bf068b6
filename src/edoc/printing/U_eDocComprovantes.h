// U_eDocComprovantes.h - the delivery receipts of the selected NF-e
// ("Comprovantes"): the dialog "Impressão Comprovantes", the refusal of
// notes neither authorised nor cancelled (a note in typing passes when its
// sales-order category makes documents without fiscal validity, and a
// contingency note always), and the receipt report: 13 item lines a
// receipt, two receipts a sheet ("1a. Via" for the upper one, "2a. Via" for
// the lower), the invoice's totals, receivables and (when the company asks
// for it) the payment receipt "RECIBO" on its last receipt only.
#pragma once

#include "core/forms/C_Print_Form5.h"

#include <memory>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TppDBPipeline;
class TppLabel;
class TppMemo;
class TppReport;
}  // namespace platform::print
namespace platform::vcl {
class TCheckBox;
}

namespace edoc {

class TF_eDoc;

/// "Impressão Comprovantes": what to print, and whether on screen (vVisualiza).
class TF_eDoc_Impressao_Comprovantes : public core::TF_Print_Form5 {
 public:
  explicit TF_eDoc_Impressao_Comprovantes(platform::vcl::TComponent* owner = nullptr);
  VCL_CLASS(TF_eDoc_Impressao_Comprovantes, TF_Print_Form5)
  platform::vcl::TCheckBox* cbxComprovanteEntrega;  ///< "Comprovante de Entrega", ticked
  platform::vcl::TCheckBox* cbxRelacaoCanhotos;     ///< "Relação de Canhotos", ticked
  bool vVisualiza = false;
  void FormShow(platform::vcl::TObject* Sender) override;
  void B_ImprimeClick(platform::vcl::TObject* Sender) override;
  void B_VisualizaClick(platform::vcl::TObject* Sender) override;
  void B_SairClick(platform::vcl::TObject* Sender) override;

 private:
  void fecha(bool visualiza);
};

class TComprovantesEDoc : public platform::vcl::TComponent {
 public:
  explicit TComprovantesEDoc(TF_eDoc& form);
  ~TComprovantesEDoc() override;
  VCL_CLASS(TComprovantesEDoc, TComponent)

  /// The handler of both receipt buttons; a failure is shown (never swallowed).
  void btnComprovanteClick(platform::vcl::TObject* Sender);
  /// The receipts of the work set, `linhas` items a receipt, on screen or printer.
  void imprimeComprovante(int linhas, bool Visualiza);
  /// The receipt pages of the work set reopened and their orders put in set 13 (the traceability's);
  /// false when there are none. Printing generates ppComprovante after it.
  bool preparaComprovante(int linhas);
  /// The stub list of the work set's outgoing NF-e.
  void imprimirRelacaoCanhotos(bool Visualiza);

  /// One row per receipt: QUEBRA of QUEBRA_FINAL, INICIO_SELECAO..FIM_SELECAO (parameter LINHAS).
  std::unique_ptr<platform::db::TQuery> Q_ComprovanteQuebra;
  /// The items of one receipt (ID_NOTA_FISCAL, INICIO, FIM) and the invoice's totals.
  std::unique_ptr<platform::db::TQuery> Q_Comprovante, Q_ComprovanteTotal;
  /// The invoice's receivables (ID_NOTA_FISCAL), under "Vencimentos" on its last receipt.
  std::unique_ptr<platform::db::TQuery> Q_ComprovanteTitulos;
  std::unique_ptr<platform::db::TQuery> Q_Canhotos;
  /// The slaughter traceability of the receipts' orders (set 13), in the summary on a page of its own.
  std::unique_ptr<platform::db::TQuery> Q_ComprovanteRastreabilidade;
  std::unique_ptr<platform::db::TDataSource> DS_ComprovanteQuebra, DS_Canhotos;
  platform::print::TppReport *ppComprovante, *ppCanhotos;
  platform::print::TppLabel *ppLabel387, *ppLabel366, *ppLabel369, *ppLabelTotal, *ppLabelPagina;
  platform::print::TppMemo *ppMemoItens, *ppMemoTitulos;
  /// "Vencimentos"; the payment receipt: "RECIBO", dados_recibo and the company.
  platform::print::TppLabel *ppLabelVencimentos, *ppLabelRecibo, *ppLabelDadosRecibo, *ppLabelEmpresaRecibo;
  /// The traceability summary: its header, rows and sums.
  platform::print::TppLabel *ppLabelRastreabilidadeCliente, *ppLabelRastreabilidadeEndereco,
      *ppLabelRastreabilidadeNota, *ppLabelRastreabilidadeTotal;
  platform::print::TppMemo* ppMemoRastreabilidade;

 private:
  void ppDetailBand8BeforePrint();
  void montaComprovante();
  void montaCanhotos();
  void montaRastreabilidade();
  void ppSummaryBand5BeforePrint();
  void emite(platform::print::TppReport& r, bool visualiza);
  TF_eDoc& f;
  int m_recibosNaFolha = 0;
  bool m_rastreabilidade = false;
};

/// The receipt buttons: btnComprovanteClick on a helper of the form's, freed after.
void ImprimeComprovantes(TF_eDoc& form, platform::vcl::TObject* Sender);

}  // namespace edoc
