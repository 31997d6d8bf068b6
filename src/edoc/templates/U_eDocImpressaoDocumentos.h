// U_eDocImpressaoDocumentos.h - "Impressão de Documentos" of the selected
// CT-e (IN-list set 16): the service contract and the carrier declarations
// from their templates, the carta frete and the trip's fuel vouchers. Each
// box is enabled, and ticked, only when the selection has a document of it.
#pragma once

#include "core/forms/C_Print_Form5.h"
#include "edoc/templates/U_ModelosDocumento.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TQuery;
}
namespace platform::print {
class TOfficeDocument;
}
namespace platform::vcl {
class TCheckBox;
}

namespace edoc {

class TF_eDoc;

class TF_eDocImpressaoDocumentos : public core::TF_Print_Form5 {
 public:
  TF_eDocImpressaoDocumentos(platform::vcl::TComponent* owner, TF_eDoc& manager);
  ~TF_eDocImpressaoDocumentos() override;
  VCL_CLASS(TF_eDocImpressaoDocumentos, TF_Print_Form5)

  platform::vcl::TCheckBox *chkContrato, *chkDeclaracao, *chkCartaFrete, *chkAbastecimento;
  /// One row per document of the CT-e of set 16: TIPO "CO" contract, "DE" declaration, "CA" carta frete,
  /// "AB" trip fuelling; ordered by ID_CTE and TIPO.
  std::unique_ptr<platform::db::TQuery> ppQ_Reports;
  std::string Software;

  void FormShow(platform::vcl::TObject* Sender) override;
  void B_VisualizaClick(platform::vcl::TObject* Sender) override;
  void B_ImprimeClick(platform::vcl::TObject* Sender) override;

 private:
  void produzirModelo(bool imprimir);
  TF_eDoc& m_manager;
  TModelosDocumento m_modelo;
  std::vector<std::unique_ptr<platform::print::TOfficeDocument>> m_abertos;
};

/// The CT-e documents dialog on the manager `owner` (core::DocumentosModeloCTe): shown modally, released.
void DocumentosModeloCTe(platform::vcl::TComponent* owner);

}  // namespace edoc
