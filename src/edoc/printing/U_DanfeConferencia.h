// U_DanfeConferencia.h - the conference reports of the fiscal documents of
// one IN-list set, a page per document with its items and instalments as
// sub-reports reopened for each one:
//   DANFE (Relatorio): issuer (and logo), number and series, recipient,
//     instalments, tax totals, carrier and volumes, items and additional
//     data, under the three watermark labels its caller fills. The NF-e TXT
//     writer shows it for the documents it marked (set 2); the manager
//     previews and prints it for the documents it cannot fetch (set 5).
//   NFS-e (RelatorioNFSe): the issuer as labelled texts, the recipient and
//     totals as the DANFE's, the total in words, the situation and the
//     service taxes; no watermark. The NFS-e preview shows it (set 5).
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

enum class TConferencia { Danfe, NFSe };

class TDanfeConferencia : public platform::vcl::TComponent {
 public:
  TDanfeConferencia(platform::vcl::TComponent* owner, int conjunto, TConferencia tipo = TConferencia::Danfe);
  ~TDanfeConferencia() override;
  VCL_CLASS(TDanfeConferencia, TComponent)

  /// Reopens the documents of the set; how many there are.
  int Abrir();
  /// The watermark's three lines (the DANFE's only).
  void Tarja(const std::string& a, const std::string& b, const std::string& c);
  /// On the screen, in TF_Preview (released afterwards).
  void Visualizar();
  /// On the default printer, without the print dialog.
  void Imprimir();

  platform::print::TppReport* Relatorio = nullptr;  ///< "Relatorio", or "RelatorioNFSe"
  /// The documents (named Q_DanfeConferenciaNFSe for the NFS-e), their items and instalments.
  std::unique_ptr<platform::db::TQuery> Q_DanfeConferencia, Q_DanfeConferenciaItem, Q_DanfeConferenciaFatura;
  /// The watermark (null on the NFS-e's).
  platform::print::TppLabel* ppLabel75 = nullptr;
  platform::print::TppLabel* ppLabel76 = nullptr;
  platform::print::TppLabel* ppLabel77 = nullptr;
  platform::print::TppImage* ppImage2 = nullptr;  ///< the company's logo, loaded once (ppImage5 on the NFS-e's)

 private:
  void montar();
  int m_conjunto;
  TConferencia m_tipo;
};

}  // namespace edoc
