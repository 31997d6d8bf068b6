// AtomicFile.cpp - temporary file, flush, rename (POSIX).
//
// The temporary is "<target>.<pid>-<n>.tmp" in the target's folder, so the
// rename stays on one file system and replaces the target in one step. It is
// created exclusively with mode 0666 less the umask, as a plain file would be.
// The text goes out through a 64 KiB buffer; the file is flushed with
// fdatasync before the rename so that a crash cannot leave the new name on
// blocks that were never written.
#include "platform/os/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/StringList.h"

namespace platform::os {

namespace {

constexpr std::size_t kBloco = 64 * 1024;

int g_failAt = 0;
int g_seen = 0;

std::string motivo(const std::string& acao, int erro) {
  return acao + ": " + std::strerror(erro);
}

// Writes all of [p, p + n); false with errno set on failure.
bool escreveTudo(int fd, const char* p, std::size_t n) {
  if (g_failAt > 0 && ++g_seen == g_failAt) {
    g_failAt = 0;
    errno = ENOSPC;
    return false;
  }
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Lines ended by CR LF through one buffer; false with errno set on failure.
bool escreveLinhas(int fd, const TStringList& lines) {
  std::vector<char> buf(kBloco);
  std::size_t usado = 0;
  auto poe = [&](const char* p, std::size_t n) {
    while (n > 0) {
      const std::size_t cabe = std::min(n, kBloco - usado);
      std::memcpy(buf.data() + usado, p, cabe);
      usado += cabe;
      p += cabe;
      n -= cabe;
      if (usado == kBloco) {
        if (!escreveTudo(fd, buf.data(), usado)) return false;
        usado = 0;
      }
    }
    return true;
  };
  for (const std::string& s : lines.Lines())
    if (!poe(s.data(), s.size()) || !poe("\r\n", 2)) return false;
  return usado == 0 || escreveTudo(fd, buf.data(), usado);
}

// Bytes in blocks of at most kBloco; false with errno set on failure.
bool escreveBytes(int fd, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += kBloco)
    if (!escreveTudo(fd, bytes.data() + i, std::min(kBloco, bytes.size() - i))) return false;
  return true;
}

template <class Escreve>
SaveResult salva(const std::string& path, Escreve escreve) {
  if (path.empty()) return {"nome de arquivo vazio"};
  if (path.back() == '/') return {path + ": não é um nome de arquivo"};

  static unsigned contador = 0;
  std::string temp;
  int fd = -1;
  for (int tentativa = 0; tentativa < 100 && fd < 0; ++tentativa) {
    temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++contador) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return {motivo(path, errno)};
  }
  if (fd < 0) return {motivo(path, EEXIST)};

  int erro = 0;
  if (!escreve(fd) || ::fdatasync(fd) != 0) erro = errno;
  if (::close(fd) != 0 && erro == 0) erro = errno;
  if (erro == 0 && ::rename(temp.c_str(), path.c_str()) != 0) erro = errno;
  if (erro != 0) {
    ::unlink(temp.c_str());
    return {motivo(path, erro)};
  }
  return {};
}

}  // namespace

void FailNthFileWrite(int n) {
  g_failAt = n;
  g_seen = 0;
}

SaveResult SaveLinesAtomically(const TStringList& lines, const std::string& path) {
  return salva(path, [&](int fd) { return escreveLinhas(fd, lines); });
}

SaveResult SaveBytesAtomically(std::string_view bytes, const std::string& path) {
  return salva(path, [&](int fd) { return escreveBytes(fd, bytes); });
}

}  // namespace platform::os
