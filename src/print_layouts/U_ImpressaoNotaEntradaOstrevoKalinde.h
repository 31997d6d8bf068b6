// U_ImpressaoNotaEntradaOstrevoKalinde.h - entry-invoice print layout ImpressaoNotaEntradaOstrevoKalinde.
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Prints the invoice of that key on as many pages as it needs (ImpressaoPaginada.h).
void ImpressaoNotaEntradaOstrevoKalinde(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint, double SequencialNota);

}  // namespace print_layouts
