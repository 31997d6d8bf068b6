// PreviewDocumento.cpp - the DANFE preview: the manager's address, the
// download without credentials into a private file, the PDF check.
#include "xml_import/PreviewDocumento.h"

#include "core/RotinasArquivo.h"
#include "entry_invoice/ManagerEDoc.h"
#include "platform/SysUtils.h"
#include "platform/http/Http.h"
#include "platform/os/Paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace xml_import {

namespace {

bool comecaSemCaixa(std::string_view s, std::string_view prefixo) {
  return s.size() >= prefixo.size() && platform::SameText(s.substr(0, prefixo.size()), prefixo);
}

/// Writes the bytes whole into a new 0600 file of the private temporary
/// folder; "" when it cannot (nothing is left behind).
std::string gravaPrivado(std::string_view chave, std::string_view bytes) {
  // The mask becomes the file's real name: mkstemps replaces the six X in place, and the 4 passed
  // with it is the length of ".pdf", which must stay behind them. The key goes into the path as it
  // is, so it has to be checked beforehand, as AbreDanfe does.
  std::string modelo = platform::os::PrivateTempDir() + "/danfe-" + std::string(chave) + "-XXXXXX.pdf";
  const int fd = ::mkstemps(modelo.data(), 4);
  if (fd < 0) return {};
  std::size_t escrito = 0;
  // write may take fewer bytes than asked, so each turn resumes at escrito. An error or a zero
  // count ends the loop early and shows up below as a size mismatch.
  while (escrito < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + escrito, bytes.size() - escrito);
    if (n <= 0) break;
    escrito += static_cast<std::size_t>(n);
  }
  // close comes first in the test so that the descriptor is released even after a short write, and
  // its own failure also counts, since a write error may be reported only there.
  const bool ok = ::close(fd) == 0 && escrito == bytes.size();
  if (!ok) {
    ::unlink(modelo.c_str());
    return {};
  }
  return modelo;
}

}  // namespace

bool ChaveAcessoValida(std::string_view chave) {
  return chave.size() == 44 && std::all_of(chave.begin(), chave.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EnderecoDanfeValido(std::string_view endereco) {
  std::string_view resto;
  if (comecaSemCaixa(endereco, "http://"))
    resto = endereco.substr(7);
  else if (comecaSemCaixa(endereco, "https://"))
    resto = endereco.substr(8);
  else
    return false;
  if (resto.empty() || resto.front() == '/' || resto.front() == ':') return false;
  // The cast keeps bytes from 0x80 up out of the control range where char is signed.
  return std::none_of(endereco.begin(), endereco.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; });
}

// Each step returns its own reason at the first failure, so nothing is written before the reply
// passed the PDF check. Only EIdException is turned into a text; other exceptions reach the
// caller.
std::string AbreDanfe(platform::http::TIdHTTP& gerenciador, const std::string& base, const std::string& delimitador,
                      std::string_view chave) {
  if (!ChaveAcessoValida(chave)) return "Chave de acesso inválida para o DANFE: \"" + std::string(chave) + "\".";
  std::string endereco;
  try {
    // Trimmed because EnderecoDanfeValido refuses a blank or line break anywhere, even one that
    // merely ends the manager's reply.
    endereco = platform::Trim(entry_invoice::TManagerEDoc(gerenciador, base, delimitador).Imprime(chave));
  } catch (const platform::http::EIdException& e) {
    return std::string("Não foi possível obter o endereço do DANFE: ") + e.what();
  }
  if (endereco.empty()) return "O gerenciador não informou o endereço do DANFE.";
  if (!EnderecoDanfeValido(endereco)) return "Endereço do DANFE inválido: " + endereco;
  std::string pdf;
  try {
    platform::http::TIdHTTP download;  // a fresh client: none of the manager's credentials
    platform::http::AplicaAjustes(download);
    pdf = download.Get(endereco);
  } catch (const platform::http::EIdException& e) {
    return std::string("Não foi possível baixar o DANFE: ") + e.what();
  }
  // A reply shorter than four bytes, even an empty one, compares unequal instead of throwing.
  if (pdf.compare(0, 4, "%PDF") != 0) return "O arquivo recebido não é um PDF.";
  const std::string arquivo = gravaPrivado(chave, pdf);
  if (arquivo.empty()) return "Não foi possível gravar o DANFE em arquivo temporário.";
  if (!core::AbreArquivo(arquivo)) return "Não foi possível abrir o DANFE.";
  return {};
}

}  // namespace xml_import
