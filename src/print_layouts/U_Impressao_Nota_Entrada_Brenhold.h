// U_Impressao_Nota_Entrada_Brenhold.h - entry-invoice print layout imprime_nota_entrada_brenhold.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key with the list row's customer and carrier through the preview
/// (ImpressaoClienteTransportadora.h); more than 11 items end with the silent abort.
void imprime_nota_entrada_brenhold(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint, double SequencialNota);

}  // namespace print_layouts
