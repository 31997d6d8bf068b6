// AnexoTemporario.cpp - the private temporary copy of an attachment.
#include "entry_invoice/AnexoTemporario.h"

#include "platform/os/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace entry_invoice {

std::string NomeAnexoSeguro(std::string_view nome) {
  const auto barra = nome.find_last_of("/\\");
  std::string r(barra == std::string_view::npos ? nome : nome.substr(barra + 1));
  for (char& c : r)
    if (c == '\0') c = '_';
  if (r.empty() || r == "." || r == "..") r = "anexo";
  return r;
}

std::string GravaAnexoTemporario(std::string_view nome, std::string_view conteudo) {
  using platform::os::EInOutError;
  const std::string pasta = platform::os::PrivateTempDir();
  const std::string destino = platform::os::JoinPath(pasta, NomeAnexoSeguro(nome));
  std::string modelo = platform::os::JoinPath(pasta, ".anexo.XXXXXX");
  std::vector<char> buf(modelo.begin(), modelo.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());  // 0600, made exclusively: nothing planted is opened
  if (fd < 0) throw EInOutError("Não foi possível gravar o arquivo " + destino + ": " + std::strerror(errno));
  const std::string temporario(buf.data());
  auto falha = [&](const char* passo) {
    const int e = errno;
    ::close(fd);
    ::unlink(temporario.c_str());
    throw EInOutError(std::string("Não foi possível gravar o arquivo ") + destino + " (" + passo +
                      "): " + std::strerror(e));
  };
  for (std::size_t feito = 0; feito < conteudo.size();) {
    const ssize_t n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
    if (n < 0) {
      if (errno == EINTR) continue;
      falha("write");
    }
    feito += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temporario.c_str());
    throw EInOutError("Não foi possível gravar o arquivo " + destino + ": " + std::strerror(e));
  }
  // rename replaces whatever the name is (a link included) without following it.
  if (::rename(temporario.c_str(), destino.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporario.c_str());
    throw EInOutError("Não foi possível gravar o arquivo " + destino + ": " + std::strerror(e));
  }
  return destino;
}

}  // namespace entry_invoice
