// U_Impressao_Nota_Entrada_Tuvarro.h - entry-invoice print layout imprime_nota_entrada_tuvarro.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key (ImpressaoNotaEntrada.h); overflow ends with the silent abort.
/// No export: the Calvessa and Dravin layouts hand it company 3.
void imprime_nota_entrada_tuvarro(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint, double SequencialNota);

}  // namespace print_layouts
