// Triagem.cpp - the size, DOCTYPE, parse and root checks of a supplier
// document, and the conversion of its decimal and date texts.
#include "xml_import/Triagem.h"

#include "documents/cte/CteNamespace.h"
#include "documents/nfe400/procNFe_v400.h"
#include "platform/os/Settings.h"
#include "platform/xml/XMLDocument.h"

#include <algorithm>
#include <charconv>

namespace xml_import {

namespace {

constexpr std::size_t kTamanhoPadrao = 16u * 1024u * 1024u;

/// "<!DOCTYPE" in any letter case, anywhere (a declaration inside a comment is refused too).
bool temDoctype(std::string_view texto) {
  // Kept in upper case because the comparison clears bit 0x20 of the text's letter: 'd' (0x64)
  // becomes 'D' (0x44). Near the end of the text substr returns fewer characters, which the size
  // test rejects before comparing.
  constexpr std::string_view kDoctype = "DOCTYPE";
  for (std::size_t p = texto.find("<!"); p != std::string_view::npos; p = texto.find("<!", p + 2)) {
    const std::string_view resto = texto.substr(p + 2, kDoctype.size());
    if (resto.size() == kDoctype.size() &&
        std::equal(resto.begin(), resto.end(), kDoctype.begin(),
                   [](char a, char b) { return (a & ~0x20) == b; }))
      return true;
  }
  return false;
}

TriagemResult falha(TriagemStatus status, std::string motivo) {
  TriagemResult r;
  r.status = status;
  r.motivo = std::move(motivo);
  return r;
}

bool soDigitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The setting must be a plain decimal byte count. Anything left after the digits ("16MB"), an
// empty text, an overflow or 0 falls back to kTamanhoPadrao, so a bad setting never removes the
// limit.
std::size_t TamanhoMaximoXML() {
  const std::string s = platform::os::Setting("xml_import.tamanho_maximo");
  std::size_t n = 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (erro != std::errc() || fim != s.data() + s.size() || n == 0) return kTamanhoPadrao;
  return n;
}

// The checks run from cheap to costly, and size and DOCTYPE must be settled before the parser sees
// the text. doc is deactivated first so that an early refusal does not leave a previously loaded
// document active; on success it stays loaded for the caller.
TriagemResult Triagem(platform::xml::TXMLDocument& doc, std::string_view texto, TipoDocumento tipo) {
  doc.SetActive(false);
  if (texto.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return falha(TriagemStatus::Vazio, "documento vazio");
  const std::size_t limite = TamanhoMaximoXML();
  // The limit itself is still accepted; only a larger text is refused.
  if (texto.size() > limite)
    return falha(TriagemStatus::Grande, "documento com " + std::to_string(texto.size()) +
                                            " bytes, acima do limite de " + std::to_string(limite) + " bytes");
  if (temDoctype(texto)) return falha(TriagemStatus::Doctype, "documento com DOCTYPE não é aceito");
  platform::xml::XMLLoadResult carga = doc.TryLoadFromXML(texto);
  if (!carga) {
    TriagemResult r = falha(TriagemStatus::Malformado, "XML mal formado na linha " + std::to_string(carga.line) +
                                                           ", coluna " + std::to_string(carga.column) + ": " +
                                                           carga.reason);
    r.linha = carga.line;
    r.coluna = carga.column;
    return r;
  }
  const bool nfe = tipo == TipoDocumento::NFe;
  const char* raiz = nfe ? "nfeProc" : "cteProc";
  const std::string_view ns = nfe ? documents::nfe400::kNFeNamespace : documents::cte::kCTeNamespace;
  // A missing root gives empty names and so fails the comparison below. The local name is
  // compared, so a namespace prefix makes no difference, but the namespace must match exactly.
  platform::xml::TXMLNode* elemento = doc.DocumentElement();
  const std::string achado = elemento ? elemento->LocalName() : std::string();
  const std::string achadoNs = elemento ? elemento->NamespaceURI() : std::string();
  if (achado != raiz || achadoNs != ns) {
    // The parse succeeded here, so the document has to be deactivated again before the refusal.
    doc.SetActive(false);
    return falha(TriagemStatus::RaizInvalida, std::string("o documento não é ") + raiz + " (" + std::string(ns) +
                                                  "), e sim " + (achado.empty() ? "vazio" : achado) +
                                                  (achadoNs.empty() ? "" : " (" + achadoNs + ")"));
  }
  return {};
}

// For callers that need only the verdict: the parsed document is discarded on return.
TriagemResult Triagem(std::string_view texto, TipoDocumento tipo) {
  platform::xml::TXMLDocument doc;
  return Triagem(doc, texto, tipo);
}

std::string MensagemErroImportacao(std::string_view motivo, std::string_view chave) {
  return "Erro ao importar XML: " + std::string(motivo) + " - Chave de Acesso: " + std::string(chave);
}

// Accepts an optional sign, digits, and optionally a point with digits on both sides: "-12.50"
// loses its sign, reads as 12.5 and returns -12.5. Empty text, ".5", "5." and "1,5" give nullopt,
// which callers must keep apart from 0.
std::optional<double> NumeroXML(std::string_view texto) {
  std::string_view s = texto;
  bool negativo = false;
  // The sign is taken off by hand because from_chars does not accept a leading '+'. Only one is
  // removed, so "+-5" fails the digit test.
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negativo = s.front() == '-';
    s.remove_prefix(1);
  }
  const std::size_t ponto = s.find('.');
  const std::string_view inteira = s.substr(0, ponto);
  const std::string_view fracao = ponto == std::string_view::npos ? std::string_view() : s.substr(ponto + 1);
  // This test comes before from_chars, which would also read exponents and "inf". In "1.2.3" the
  // fraction is "2.3", which is not all digits.
  if (!soDigitos(inteira) || (ponto != std::string_view::npos && !soDigitos(fracao))) return std::nullopt;
  double v = 0;
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return negativo ? -v : v;
}

// Turns "2024-03-15T10:00:00-03:00" into "15/03/2024", keeping the date as written with no time
// zone shift. An empty text is no error and gives "//", a date with blank parts.
std::optional<std::string> DataXML(std::string_view texto) {
  if (texto.empty()) return std::string("//");
  // The length test must stay first: it makes the fixed positions read after it valid.
  if (texto.size() < 10 || texto[4] != '-' || texto[7] != '-' || !soDigitos(texto.substr(0, 4)) ||
      !soDigitos(texto.substr(5, 2)) || !soDigitos(texto.substr(8, 2)))
    return std::nullopt;
  const int mes = (texto[5] - '0') * 10 + (texto[6] - '0');
  const int dia = (texto[8] - '0') * 10 + (texto[9] - '0');
  if (mes < 1 || mes > 12 || dia < 1 || dia > 31) return std::nullopt;
  // A bare ten-character date passes; anything longer must go on with 'T', and what follows that
  // letter is not examined.
  if (texto.size() > 10 && texto[10] != 'T') return std::nullopt;
  return std::string(texto.substr(8, 2)) + "/" + std::string(texto.substr(5, 2)) + "/" +
         std::string(texto.substr(0, 4));
}

}  // namespace xml_import
