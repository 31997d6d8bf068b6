// ExportacoesBiblioteca.cpp - the print exports of libNotasEntrada.so, one
// C export per row of Exportacoes.def:
//
//   ex_...(Owner, RDprint, SequencialNota)
//       Owner: a platform::vcl::TComponent* (or nullptr); RDprint: the caller's
//       platform::print::TRDprint* (nullptr: a component of the call's own, set
//       up as the list form's); SequencialNota: the invoice key, an 8-byte double.
//       Errors go to the error form; the silent abort returns quietly.
//
// Loading the object installs the table for the list form's lookup.
#include "print_layouts/Exportacoes.h"

#define NOTAS_ENTRADA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void instalaExportacoes() { print_layouts::InstalaExportacoes(); }

}  // namespace

#define IMPRESSAO(exportacao, layout)                                                   \
  NOTAS_ENTRADA_EXPORT void exportacao(void* Owner, void* RDprint, double SequencialNota) { \
    print_layouts::ExecutaExportacao(#exportacao, Owner, RDprint, SequencialNota);        \
  }
#include "print_layouts/Exportacoes.def"
#undef IMPRESSAO
