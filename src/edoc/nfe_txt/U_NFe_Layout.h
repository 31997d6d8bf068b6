// U_NFe_Layout.h - the records of the NF-e TXT import file of one invoice.
//
// Each record is its identifier, "|", each field followed by "|", and one
// carriage return (no line feed). Field values come from the columns of
// the same name of the kind's queries, as the queries format them; the
// writer adds the identifiers, separators, the NF-e number, the tax-group
// tags and the additional text. A "|", CR or LF inside a value becomes a
// blank so no value shifts the fields of its record; a situation code
// outside its table ends its record after the tag (and the origin).
#pragma once

#include <string>

namespace platform::db {
class TDataSet;
}

namespace edoc::nfe_txt {

/// The invoice's records: the current row of `nf` (its header query), the
/// items of `itens` from the first, the referenced documents (kinds A, DE,
/// DS) and the duplicates (kinds F, A) when given; `numero` goes to record
/// B, `textoAdicional` after infCpl in record Z.
std::string RegistrosNota(platform::db::TDataSet& nf, platform::db::TDataSet& itens,
                          platform::db::TDataSet* referenciadas, platform::db::TDataSet* duplicatas,
                          const std::string& tpnf, const std::string& numero, const std::string& textoAdicional);

/// The additional text of kinds A, DE, DS extended by their referenced
/// documents (label, the rows' observations), trimmed, at most 4344 characters.
std::string TextoComReferenciadas(const std::string& textoAdicional, platform::db::TDataSet& referenciadas,
                                  const std::string& tpnf);

/// UTF-8 text as Windows-1252 bytes; a character that code page lacks becomes "?".
std::string ParaWindows1252(const std::string& utf8);

}  // namespace edoc::nfe_txt
