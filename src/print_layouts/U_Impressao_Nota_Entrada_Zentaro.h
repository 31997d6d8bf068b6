// U_Impressao_Nota_Entrada_Zentaro.h - entry-invoice print layout imprime_nota_entrada_zentaro.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key (ImpressaoNotaEntrada.h); overflow ends with the silent abort.
void imprime_nota_entrada_zentaro(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint, double SequencialNota);

}  // namespace print_layouts
