// U_Impressao_Nota_Entrada_Tesmira.h - entry-invoice print layout imprime_nota_entrada_tesmira.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key (ImpressaoNotaEntrada.h); more than 13 items end with the silent abort.
void imprime_nota_entrada_tesmira(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                  double SequencialNota);

}  // namespace print_layouts
