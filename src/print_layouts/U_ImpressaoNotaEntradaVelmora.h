// U_ImpressaoNotaEntradaVelmora.h - entry-invoice print layout ImpressaoNotaEntradaVelmora.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key (ImpressaoNotaEntrada.h); overflow ends with the silent abort.
void ImpressaoNotaEntradaVelmora(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                 double SequencialNota);

}  // namespace print_layouts
