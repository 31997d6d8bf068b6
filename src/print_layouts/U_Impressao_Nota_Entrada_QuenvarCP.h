// U_Impressao_Nota_Entrada_QuenvarCP.h - entry-invoice print layout imprime_nota_entrada_quenvarCP.
#pragma once

#include <string>

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// The company's next free invoice number: "nota_entrada" (and "ultima_data_faturamento") by its
/// numbering control (1: its own kind and series, else kind 'NF'), 1 when none; :empresa.
std::string SqlProximaNotaQuenvar();

/// Prints the invoice of that key (ImpressaoNotaEntrada.h); more than 13 items end with the silent abort.
void imprime_nota_entrada_quenvarCP(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                    double SequencialNota);

}  // namespace print_layouts
