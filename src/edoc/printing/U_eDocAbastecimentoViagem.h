// U_eDocAbastecimentoViagem.h - the fuel vouchers ("ORDEM DE ABASTECIMENTO")
// of the trips of the selected CT-e of the document manager: one voucher per
// fuel order of TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO, two to a sheet, the
// dividing line under the odd-numbered ones. The CT-e documents dialog
// starts it with print or preview.
#pragma once

#include "platform/vcl/Forms.h"

#include <memory>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TppImage;
class TppLine;
class TppReport;
}  // namespace platform::print

namespace edoc {

class TF_eDoc;

class TAbastecimentoViagemEDoc : public platform::vcl::TComponent {
 public:
  explicit TAbastecimentoViagemEDoc(TF_eDoc& form);
  ~TAbastecimentoViagemEDoc() override;
  VCL_CLASS(TAbastecimentoViagemEDoc, TComponent)

  /// The vouchers of the trips of the selected CT-e (set 5): true prints (no print dialog), false previews.
  void previewAbastecimentoViagem(bool p_imprimir);

  /// The fuel orders of the trips of the CT-e of set 5, PAG_PAR_IMPAR 1 on the odd-numbered ones.
  std::unique_ptr<platform::db::TQuery> Q_CTE_Viagem_Abastecimento;
  platform::print::TppReport* ppRViagemAbastecimento;
  platform::print::TppImage* ppImage1;
  platform::print::TppLine* ppLinhaDivisoria;

 private:
  void ppRViagemAbastecimentoBeforePrint();
  void ppDetailBand12BeforePrint();
  void montaRelatorio();
  TF_eDoc& f;
};

}  // namespace edoc
