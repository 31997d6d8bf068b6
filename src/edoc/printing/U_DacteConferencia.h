// U_DacteConferencia.h - the DACTE conference reports, drawn here for the
// CT-e the document manager cannot render: DacteConferencia for electronic
// CT-e not yet authorised (IN-list set 5), ppRCT for CT-e typed by hand
// (set 25). A page per CT-e and driver (a CT-e without a driver has one),
// its page label that CT-e's page of its pages; the documents, the value
// components with the "TARIFA" row and the vehicles as sub-reports reopened
// for each CT-e; insurance and cargo the CT-e's own first rows.
#pragma once

#include "platform/vcl/Classes.h"

#include <memory>

namespace platform::db {
class TQuery;
}
namespace platform::print {
class TppImage;
class TppReport;
}  // namespace platform::print

namespace edoc {

class TDacteConferencia : public platform::vcl::TComponent {
 public:
  /// manual: the CT-e typed by hand (ppRCT, set 25); else DacteConferencia (set 5).
  TDacteConferencia(platform::vcl::TComponent* owner, bool manual);
  ~TDacteConferencia() override;
  VCL_CLASS(TDacteConferencia, TComponent)

  /// Reopens the CT-e of the set; how many rows (CT-e and driver) there are.
  int Abrir();
  /// On the screen, in TF_Preview (released afterwards).
  void Visualizar();

  platform::print::TppReport* Relatorio = nullptr;  ///< "DacteConferencia" or "ppRCT"
  std::unique_ptr<platform::db::TQuery> Q_DacteConferencia, Q_DocDacte, Q_ServicoDacte, Q_DacteTransportador;
  platform::print::TppImage* ppImage1 = nullptr;  ///< the company's logo, loaded once

 private:
  void montar();
  bool m_manual;
};

}  // namespace edoc
