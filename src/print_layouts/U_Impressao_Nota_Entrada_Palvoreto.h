// U_Impressao_Nota_Entrada_Palvoreto.h - the Palvoreto firm's entry-invoice layout
// imprime_nota_entrada_palvoreto, addressed to the customer of the print dialog.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// The printer dialog first (cancelled: the silent abort, nothing numbered); the invoice numbered
/// (NumeraNotaEntrada) and printed over pages of 14 items; no customer or carrier: nothing printed.
void imprime_nota_entrada_palvoreto(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                    double SequencialNota);

}  // namespace print_layouts
