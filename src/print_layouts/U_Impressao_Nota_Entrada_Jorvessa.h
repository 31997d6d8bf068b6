// U_Impressao_Nota_Entrada_Jorvessa.h - entry-invoice print layout imprime_nota_entrada_jorvessa.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key, goods and services on as many pages as they need, through the
/// preview; no printer dialog, no item limit.
void imprime_nota_entrada_jorvessa(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                   double SequencialNota);

}  // namespace print_layouts
