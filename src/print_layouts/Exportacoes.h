// Exportacoes.h - the library's print exports by name: one table serves the
// shared object's C exports and the list form's lookup.
#pragma once

#include "entry_invoice/ImpressaoNota.h"

#include <string_view>
#include <vector>

namespace print_layouts {

/// One export: its name and the procedure it calls.
struct TExportacao {
  const char* nome;
  entry_invoice::TProcedimentoImpressao procedimento;
};

/// Every export, in the order of Exportacoes.def.
const std::vector<TExportacao>& Exportacoes();
/// The procedure of the export of exactly that name (letter case counts); nullptr when none.
entry_invoice::TProcedimentoImpressao ProcuraExportacao(std::string_view nome);
/// Installs the table for the list form's lookup (entry_invoice::DefineExportacoes), its print dialog and
/// the certificate form's contract (core::ImprimeCertificadoInspecao).
void InstalaExportacoes();

/// What an export does with its arguments: the procedure of `nome` on them (on a component of
/// its own, set up as the list form's, when RDprint is null); the silent abort ends quietly,
/// any other error goes to the error form.
void ExecutaExportacao(std::string_view nome, void* Owner, void* RDprint, double SequencialNota);

}  // namespace print_layouts
