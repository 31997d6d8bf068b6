// U_Impressao_Nota_Entrada_Calvessa.h - entry-invoice print layout imprime_nota_entrada_calvessa.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key (ImpressaoNotaEntrada.h); company 3 goes to the Tuvarro layout,
/// then the silent abort; overflow ends with the silent abort.
void imprime_nota_entrada_calvessa(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint, double SequencialNota);

}  // namespace print_layouts
