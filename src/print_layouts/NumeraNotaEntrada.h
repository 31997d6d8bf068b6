// NumeraNotaEntrada.h - the numbering step of the pre-printed, numbered
// invoice forms: the invoice takes the company's next form number at its
// first print, in one transaction, before anything of it is printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::db {
class TDataSet;
}
namespace platform::vcl {
class TComponent;
}

namespace print_layouts {

/// The next-number statement; `marca` "" for the untagged one.
std::string SqlProximaNota(std::string_view marca);
/// The update block; the property assignment (bound :id_propriedade_rural) only when `comPropriedade`.
std::string SqlNumeracao(std::string_view marca, bool comPropriedade);

/// The invoice's form number. A reprint (USO_INTERNO of `Cabecalho` not null) returns NOTA_ENTRADA
/// and runs nothing. Otherwise, under the exclusive lock of TALVO_MAT.NOTA_SAIDA_SEQUENCIA: the
/// company's max + 1 (a six-digit tail of zeros skipped), the list row of `Owner` (the entry-invoice
/// list; another owner has none) edited and posted, the table, the invoice (USO_INTERNO 'I', the
/// number, the property when given) and its stock movements written, committed. A company with no
/// form number raises a clear message; any failure rolls back, cancels the list's cached updates and
/// raises again: nothing numbered.
double NumeraNotaEntrada(platform::vcl::TComponent* Owner, platform::db::TDataSet& Cabecalho,
                         std::optional<double> Propriedade, std::string_view Marca);
/// The same with the list row given (nullptr: none).
double NumeraNotaEntrada(platform::db::TDataSet* Lista, platform::db::TDataSet& Cabecalho,
                         std::optional<double> Propriedade, std::string_view Marca);

/// The list's invoice query when `Owner` is the entry-invoice list; nullptr otherwise.
platform::db::TDataSet* ListaDoOwner(platform::vcl::TComponent* Owner);

}  // namespace print_layouts
