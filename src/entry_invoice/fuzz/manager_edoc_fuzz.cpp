// libFuzzer target: the document manager's replies, any bytes, any
// delimiter (the first byte chooses it: none, "|", ";" or a two-byte one).
// Nothing may throw; a stored reply's first field is "OK", an error's text
// is part of the reply.
#include "entry_invoice/ManagerEDoc.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kDelimitadores[] = {"", "|", ";", "||"};
  const std::string delimitador = kDelimitadores[data[0] % 4];
  const std::string_view resposta(reinterpret_cast<const char*>(data + 1), size - 1);
  using namespace entry_invoice;
  const TImportacaoEDoc i = LeRespostaImporta(resposta, delimitador);
  Check(i.Resposta == resposta);
  if (i.Armazenado) Check(resposta.find("OK") != std::string_view::npos);
  const TEnvioEDoc e = LeRespostaEnvia(resposta, delimitador);
  if (e.Status == TEnvioStatus::Excecao) Check(e.Texto.size() <= resposta.size());
  const TXmlEDoc x = LeRespostaXml(resposta, delimitador);
  if (x.Status != TXmlStatus::Ok) Check(x.Texto.size() <= resposta.size());
  else Check(x.Texto == resposta);
  Check(EnderecoBase(resposta, delimitador).find(':') != std::string::npos);
  return 0;
}
