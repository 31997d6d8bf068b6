// U_Impressao_Nota_Entrada_Felisca.h - the Felisca firm's entry-invoice layouts on its
// numbered pre-printed form: imprime_nota_entrada_felisca and its newer twin
// ImprimeNotaEntradaFeliscaNovo (IPI rate and value on the item line).
#pragma once

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace print_layouts {

/// Numbers the invoice (NumeraNotaEntrada) and prints it over as many pages as its items need;
/// no customer on the list row: nothing printed or numbered.
void imprime_nota_entrada_felisca(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                  double SequencialNota);
/// The same with the newer item line.
void ImprimeNotaEntradaFeliscaNovo(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                   double SequencialNota);

}  // namespace print_layouts
