// ImpressaoNota.h - the contract of the entry-invoice print procedures, as
// the list form calls them.
//
// A print procedure takes the owner (the list form), the list form's
// dot-matrix component and the invoice key (SEQUENCIAL_NOTA_ENTRADA as a
// double) and returns nothing. The library's procedures are found by name
// in its export table, which the print layouts install
// (DefineExportacoes); a name that does not resolve raises
// ErroCarregandoDll, "erro tratado", which each caller catches at once and
// shows in its own words.
#pragma once

#include "platform/Exception.h"

#include <string_view>

namespace platform::vcl {
class TComponent;
}
namespace platform::print {
class TRDprint;
}

namespace entry_invoice {

class TF_Nota_Entrada_Novo;

/// A print procedure named by a configuration column could not be resolved; always "erro tratado".
class ErroCarregandoDll : public platform::Exception {
 public:
  using Exception::Exception;
};

using TProcedimentoImpressao = void (*)(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                        double SequencialNota);
/// The export of that exact name (case-sensitive); nullptr when there is none.
using TProcuraExportacao = TProcedimentoImpressao (*)(std::string_view nome);

/// Installs the library's export table; nullptr takes it away (the library has no module then).
void DefineExportacoes(TProcuraExportacao procura);

/// The print dialog the list shows before it prints: true when confirmed.
using TDialogoImpressao = bool (*)(TF_Nota_Entrada_Novo& lista);
/// Installs the print dialog; nullptr: the list prints without one.
void DefineDialogoImpressao(TDialogoImpressao dialogo);

/// The procedure of the export `nome` (blanks around it ignored): ErroCarregandoDll
/// "erro tratado" when the name is empty, no export table is installed or the name is not exported.
TProcedimentoImpressao ProcuraProcedimentoImpressao(std::string_view nome);

/// The list form's print component: Epson on "LPT1", accents transliterated, no preview,
/// margins 10, one copy, 80 columns, 66 lines, 6 lines per inch, 10 cpi, Tag 0.
platform::print::TRDprint* NovoRDprint(platform::vcl::TComponent* owner);

}  // namespace entry_invoice
