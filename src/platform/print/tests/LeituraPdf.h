// LeituraPdf.h - reading the print layer's PDFs back in its tests with
// poppler's pdftotext and pdfinfo (poppler-utils), which know nothing of how
// the file was written. (The core's tests have core/tests/Externos.h.)
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::print::teste {

/// What a shell command writes to its standard output.
inline std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline bool Have(const char* program) {
  return !Run(std::string("command -v ") + program).empty();
}

/// A file's bytes ("" when it cannot be read).
inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// pdftotext of a file; `layout` keeps the columns in place.
inline std::string PdfText(const std::filesystem::path& pdf, bool layout = false) {
  return Run(std::string("pdftotext ") + (layout ? "-layout '" : "'") + pdf.string() + "' -");
}

/// The value of a "Name:   value" line of pdfinfo ("" when absent).
inline std::string PdfInfo(const std::filesystem::path& pdf, const std::string& name) {
  const std::string info = Run("pdfinfo '" + pdf.string() + "'");
  const std::size_t at = info.find(name + ":");
  if (at == std::string::npos) return {};
  const std::size_t v = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(v, info.find('\n', v) - v);
}

}  // namespace platform::print::teste
