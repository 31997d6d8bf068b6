// Exportacoes.cpp - the table of the print exports (Exportacoes.def), the
// lookup by name and the body every C export runs.
#include "print_layouts/Exportacoes.h"

#include "platform/Exception.h"
#include "platform/print/RDprint.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "print_layouts/U_ImpressaoNotaEntradaDravin.h"
#include "print_layouts/U_ImpressaoNotaEntradaOstrevoKalinde.h"
#include "print_layouts/U_ImpressaoNotaEntradaVelmora.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Brenhold.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Calvessa.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Felisca.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Jorvessa.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Palvoreto.h"
#include "print_layouts/U_Impressao_Nota_Entrada_QuenvarCP.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Tesmira.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Vaskerel.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Continuo.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Lumbra.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Sorvel.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Taquen.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Wendal.h"
#include "print_layouts/forms/U_Nota_Entrada_Impressao.h"
#include "print_layouts/forms/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"

#include <memory>
#include <string>

namespace print_layouts {

// Turns an export's name into the layout procedure behind it and runs that procedure for callers
// that cannot take a C++ exception. The table is built once, on the first request, and a linear
// search with an exact comparison resolves a name in it. Installation hands that same search to
// the list form, so both routes reach the same procedures. A run resolves the name, settles which
// print component to use, calls the layout and sorts whatever it throws.
const std::vector<TExportacao>& Exportacoes() {
  static const std::vector<TExportacao> t = {
#define IMPRESSAO(exportacao, layout) {#exportacao, &layout},
#include "print_layouts/Exportacoes.def"
#undef IMPRESSAO
  };
  return t;
}

entry_invoice::TProcedimentoImpressao ProcuraExportacao(std::string_view nome) {
  for (const TExportacao& e : Exportacoes())
    if (nome == e.nome) return e.procedimento;
  return nullptr;
}

// Passes on function addresses and runs none of them; a name is resolved when the other side calls
// back.
void InstalaExportacoes() {
  entry_invoice::DefineExportacoes(&ProcuraExportacao);
  entry_invoice::DefineDialogoImpressao(&MostraDialogoImpressao);
  core::ImprimeCertificadoInspecao().Registra(&MostraCertificadoInspecao);
}

void ExecutaExportacao(std::string_view nome, void* Owner, void* RDprint, double SequencialNota) {
  try {
    entry_invoice::TProcedimentoImpressao p = ProcuraExportacao(nome);
    // Thrown inside the try, so an unknown name ends in the handlers below like a failing layout
    // does.
    if (!p) throw entry_invoice::ErroCarregandoDll("erro tratado");
    // Holds a component only when the call had to make one, and frees it on return or throw; the
    // caller's own component is not deleted here.
    std::unique_ptr<platform::print::TRDprint> proprio;
    auto* rd = static_cast<platform::print::TRDprint*>(RDprint);
    if (!rd) {
      proprio.reset(entry_invoice::NovoRDprint(nullptr));
      rd = proprio.get();
    }
    p(static_cast<platform::vcl::TComponent*>(Owner), rd, SequencialNota);
  } catch (const platform::EAbort&) {
    // the dispatch's and the overflow's silent abort: the caller ignores it
  } catch (...) {
    // The error stops here: the handler receives it and the export returns normally to its C
    // caller.
    platform::vcl::Application->HandleException(nullptr);
  }
}

}  // namespace print_layouts
