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

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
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

// Why the folder would not take a new file, in the user's words for the
// usual reasons; the system's text for the others.
std::string pastaRecusa(const std::string& pasta, const std::string& alvo, int erro) {
  switch (erro) {
    case ENOENT:
    case ENOTDIR:
      return "A pasta \"" + pasta + "\" não existe.";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Sem permissão para gravar na pasta \"" + pasta + "\".";
    case ENOSPC:
    case EDQUOT:
      return "Não há espaço para gravar na pasta \"" + pasta + "\".";
    default:
      return motivo(alvo, erro);
  }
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

}  // namespace

void FailNthFileWrite(int n) {
  g_failAt = n;
  g_seen = 0;
}

SaveResult SaveLinesAtomically(const TStringList& lines, const std::string& path) {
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
  if (!escreveLinhas(fd, lines) || ::fdatasync(fd) != 0) erro = errno;
  if (::close(fd) != 0 && erro == 0) erro = errno;
  if (erro == 0 && ::rename(temp.c_str(), path.c_str()) != 0) erro = errno;
  if (erro != 0) {
    ::unlink(temp.c_str());
    return {motivo(path, erro)};
  }
  return {};
}

TempFileBeside::TempFileBeside(const std::string& target) : m_target(target) {
  const std::filesystem::path alvo(target);
  if (alvo.filename().empty()) throw EInOutError(target + ": não é um nome de arquivo");
  const std::filesystem::path pasta = alvo.has_parent_path() ? alvo.parent_path() : ".";
  std::string modelo = (pasta / ("." + alvo.filename().string() + ".XXXXXX")).string();
  m_fd = ::mkostemp(modelo.data(), O_CLOEXEC);
  if (m_fd < 0) throw EInOutError(pastaRecusa(pasta.string(), target, errno));
  // mkostemp makes the file 0600: give it the mode a new file would have.
  const mode_t mascara = ::umask(0);
  ::umask(mascara);
  ::fchmod(m_fd, 0666 & ~mascara);
  m_path = modelo;
}

TempFileBeside::~TempFileBeside() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_committed) ::unlink(m_path.c_str());
}

int TempFileBeside::Release() {
  const int fd = m_fd;
  m_fd = -1;
  return fd;
}

void TempFileBeside::Commit() {
  const int fd = m_fd >= 0 ? m_fd : ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
  int erro = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
  if (fd >= 0 && ::close(fd) != 0 && erro == 0) erro = errno;
  m_fd = -1;
  if (erro == 0 && ::rename(m_path.c_str(), m_target.c_str()) != 0) erro = errno;
  if (erro != 0) throw EInOutError(motivo(m_target, erro));
  m_committed = true;
}

}  // namespace platform::os
