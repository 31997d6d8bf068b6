// U_Impressao_Nota_Entrada_Zentaro_Lumbra.h - entry-invoice print layout imprime_nota_entrada_zentaro_lumbra.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key on as many pages as it needs (ImpressaoPaginada.h).
void imprime_nota_entrada_zentaro_lumbra(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint, double SequencialNota);

}  // namespace print_layouts
