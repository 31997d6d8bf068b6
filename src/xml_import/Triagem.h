// Triagem.h - the check every supplier document passes before any read.
//
// A document is refused, in this order, when its text is larger than the
// setting "xml_import.tamanho_maximo" (bytes; default 16 MiB, far above real
// documents), when it carries a DOCTYPE (entities are never expanded), when
// it does not parse (line and column named), or when its root is not the
// processed document of the kind asked (nfeProc or cteProc in the fiscal
// namespace). Nothing is bound or read from a refused text.
//
// Numbers and dates of the documents are read here too, as plain values:
// a text that does not convert is reported with the element it came from.
#pragma once

#include "platform/Exception.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::xml {
class TXMLDocument;
}

namespace xml_import {

/// A supplier document refused or unreadable; what() is the text for the user.
class EImportacaoXML : public platform::Exception {
 public:
  using Exception::Exception;
};

enum class TipoDocumento { NFe, CTe };

enum class TriagemStatus { Ok, Vazio, Grande, Doctype, Malformado, RaizInvalida };

/// Outcome of Triagem: the status, where a parse failed (1-based) and a Portuguese reason.
struct TriagemResult {
  TriagemStatus status = TriagemStatus::Ok;
  int linha = 0;
  int coluna = 0;
  std::string motivo;
  explicit operator bool() const { return status == TriagemStatus::Ok; }
};

/// The limit in force, from the setting (a non-numeric or zero setting gives the default).
std::size_t TamanhoMaximoXML();
/// Checks the text as the kind, leaving it parsed in doc (empty when refused
/// before the parse); never throws for bad text.
TriagemResult Triagem(platform::xml::TXMLDocument& doc, std::string_view texto, TipoDocumento tipo);
/// The same on a scratch document.
TriagemResult Triagem(std::string_view texto, TipoDocumento tipo);
/// "Erro ao importar XML: " + motivo + " - Chave de Acesso: " + chave.
std::string MensagemErroImportacao(std::string_view motivo, std::string_view chave);

/// The document's decimal text ("." as separator, optional sign) as a number;
/// nullopt for "" or for any other text (thousands separators, commas, letters).
std::optional<double> NumeroXML(std::string_view texto);
/// "dd/mm/yyyy" from a date or date-time "yyyy-mm-dd..."; "//" for ""; nullopt
/// when the text is not such a date.
std::optional<std::string> DataXML(std::string_view texto);

}  // namespace xml_import
