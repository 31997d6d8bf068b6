// U_Relatorio_Recibo_Nota.h - the materials receipt of an entry invoice
// ("Recibo Materiais", TF_Relatorio_Recibo_Nota): number, supplier and entry
// date, the purchase orders the invoice delivered, who authorised and who
// executed them, who received the goods, and each material with the
// invoiced and the counted quantity. A4 landscape.
//
// The header band (QRBand1) rebuilds its three lists at the top of every
// page: "number/year; " per order, "user; " per authoriser and executor,
// each list with its final "; ".
#pragma once

#include "core/forms/U_Relatorio_Default.h"

#include <memory>

namespace platform::db {
class TQuery;
}
namespace entry_invoice {
class TF_Nota_Entrada_Novo;
}

namespace print_layouts {

class TF_Relatorio_Recibo_Nota : public core::TF_Relatorio_Default {
 public:
  explicit TF_Relatorio_Recibo_Nota(platform::vcl::TComponent* owner = nullptr);
  ~TF_Relatorio_Recibo_Nota() override;
  VCL_CLASS(TF_Relatorio_Recibo_Nota, TF_Relatorio_Default)

  /// One row per item (parameter sequencial_nota); the report's data.
  std::unique_ptr<platform::db::TQuery> Q_Recibo, Q_Ordem_Compra, Q_Autorizante, Q_Executor;
  platform::print::TQRBand *QRBand1, *QRBand3;
  /// Purchase orders, authorisers, executors, the receiving user.
  platform::print::TQRLabel *QRLabel9, *QRLabel20, *QRLabel21, *QRLabel22;

  void QRBand1BeforePrint(platform::print::TQRCustomBand* Sender, bool& PrintBand);
};

extern TF_Relatorio_Recibo_Nota* F_Relatorio_Recibo_Nota;

/// The list's receipt command (bound to no control): the receiving user confirms his password
/// (the user box disabled), the printer dialog, then the receipt of the list's current invoice
/// printed without preview in the copies chosen. Nothing when either dialog is not confirmed.
void ImprimeReciboNota(entry_invoice::TF_Nota_Entrada_Novo& lista);

}  // namespace print_layouts
