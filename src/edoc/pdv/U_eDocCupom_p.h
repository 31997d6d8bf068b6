// U_eDocCupom_p.h - what the NFC-e and CF-e SAT operations share of a
// coupon: its row, its state setters, the cancellation columns, the cash
// closing and the coupon's log lines. Private to src/edoc/pdv.
#pragma once

#include "edoc/U_eDoc.h"

#include <cstdint>
#include <functional>
#include <vector>
#include <string>

namespace edoc::cupom {

const std::string kSeparador(40, '-');

/// Q_NFCe on the coupon, reopened; raises for an unknown coupon.
platform::db::TQuery& abreCupom(TF_eDoc& f, double id);
void setarCupomProcessamento(double id);
void setarCupomDigitacao(double id);
void setarCupomNaoTransmitido(double id);
void setarCupomAutorizado(const TRetornoManager& r);
/// G with the reply's authorised data.
void setarCupomDenegado(const TRetornoManager& r);
/// C with date ("dd/mm/yyyy hh:nn:ss"), reason and user; committed only when `confirma`
/// (else the caller's transaction decides).
void gravarCancelamentoCupom(double id, const std::string& data, const std::string& motivo, const std::string& usuario,
                             bool confirma = false);
/// Q_Cancelamento_NFCe on the coupon, reopened (empty for an unknown coupon).
platform::db::TQuery& abreCancelamento(TF_eDoc& f, double id);
/// A cash closing of the point of sale at or after the coupon's creation.
bool existeFechamentoCaixa(const platform::Variant& pdv, const platform::Variant& criacao);
/// The cancellation of an authorised coupon (`aviso` refuses any other), all or nothing: refused after
/// the point of sale's cash closing; the coupon's columns, then `pedido` asks the service and says
/// whether it confirmed (else its text in `recusa`, logged red). Errors: a dialog, a red line and a
/// silent abort.
void cancelarCupom(TF_eDoc& f, double id, platform::vcl::TRichEdit* fita, const std::string& rotulo,
                   const std::string& aviso, const std::string& justificativa, const std::string& usuario,
                   const std::function<bool(std::string& recusa)>& pedido);
/// The reply's text before the first delimiter, between the first and the second, and the rest.
std::vector<std::string> tresCampos(const std::string& r, const std::string& d);
/// One line of the coupon's log in a colour (bold unless black).
void linha(TF_eDoc& f, platform::vcl::TRichEdit* fita, const std::string& t, std::int32_t cor, double id);

}  // namespace edoc::cupom
