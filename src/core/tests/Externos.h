// Externos.h - independent readers the core tests check files with
// (pdfinfo, pdftotext, Debian's python3 with openpyxl and xlrd), and a
// temporary folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace core::teste {

/// The standard output of a command run by /bin/sh; fails the test when it cannot run or exits non-zero.
inline std::string SaidaDe(const std::string& comando) {
  std::string out;
  FILE* p = ::popen((comando + " 2>&1").c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run: " << comando;
    return out;
  }
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(p);
  if (status != 0) ADD_FAILURE() << comando << " exited with " << status << ":\n" << out;
  return out;
}

/// A path quoted for /bin/sh.
inline std::string Aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

/// Every cell of the file's first sheet as le_planilha.py prints them (scripts/install-deps installs the readers).
inline std::string CelulasDe(const std::string& arquivo, bool resumo = false) {
  return SaidaDe("/usr/bin/python3 tests/data/le_planilha.py " + std::string(resumo ? "--resumo " : "") +
                 Aspas(arquivo));
}

/// A fresh folder under the system's temporary folder, removed with the object.
class PastaDeTeste {
 public:
  explicit PastaDeTeste(const std::string& nome)
      : m_dir(std::filesystem::temp_directory_path() / (nome + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  ~PastaDeTeste() {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  PastaDeTeste(const PastaDeTeste&) = delete;
  PastaDeTeste& operator=(const PastaDeTeste&) = delete;
  std::string operator/(const std::string& nome) const { return (m_dir / nome).string(); }
  const std::filesystem::path& Caminho() const { return m_dir; }

 private:
  std::filesystem::path m_dir;
};

}  // namespace core::teste
