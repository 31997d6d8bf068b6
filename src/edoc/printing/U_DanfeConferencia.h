// U_DanfeConferencia.h - the DANFE conference report of the fiscal documents
// of one IN-list set: a page per NF-e with its issuer (and logo), number and
// series, recipient, instalments, tax totals, carrier and volumes, items and
// additional data, under the three watermark labels its caller fills. The
// NF-e TXT writer shows it for the documents it marked (set 2); the manager
// previews and prints it for the documents it cannot fetch (set 5).
#pragma once

#include "platform/vcl/Classes.h"

#include <memory>
#include <string>

namespace platform::db {
class TQuery;
}
namespace platform::print {
class TppImage;
class TppLabel;
class TppReport;
}  // namespace platform::print

namespace edoc {

class TDanfeConferencia : public platform::vcl::TComponent {
 public:
  TDanfeConferencia(platform::vcl::TComponent* owner, int conjunto);
  ~TDanfeConferencia() override;
  VCL_CLASS(TDanfeConferencia, TComponent)

  /// Reopens the documents of the set; how many there are.
  int Abrir();
  /// The watermark's three lines.
  void Tarja(const std::string& a, const std::string& b, const std::string& c);
  /// On the screen, in TF_Preview (released afterwards).
  void Visualizar();
  /// On the default printer, without the print dialog.
  void Imprimir();

  platform::print::TppReport* Relatorio = nullptr;
  std::unique_ptr<platform::db::TQuery> Q_DanfeConferencia, Q_DanfeConferenciaItem, Q_DanfeConferenciaFatura;
  platform::print::TppLabel* ppLabel75 = nullptr;
  platform::print::TppLabel* ppLabel76 = nullptr;
  platform::print::TppLabel* ppLabel77 = nullptr;
  platform::print::TppImage* ppImage2 = nullptr;  ///< the company's logo, loaded once

 private:
  void montar();
  int m_conjunto;
};

}  // namespace edoc
