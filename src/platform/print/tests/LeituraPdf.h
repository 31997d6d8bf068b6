// LeituraPdf.h - reading outputs back in tests with outside programs:
// poppler's pdftotext and pdfinfo (poppler-utils) for PDFs, Python's
// zipfile for spreadsheets. Each knows nothing of how the file was written.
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

/// pdftotext of PDF bytes.
inline std::string PdfTextOf(const std::string& bytes, bool layout = false) {
  const std::filesystem::path f =
      std::filesystem::temp_directory_path() / ("leitura-" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(f, std::ios::binary) << bytes;
  std::string text = PdfText(f, layout);
  std::filesystem::remove(f);
  return text;
}

/// The value of a "Name:   value" line of pdfinfo ("" when absent).
inline std::string PdfInfo(const std::filesystem::path& pdf, const std::string& name) {
  const std::string info = Run("pdfinfo '" + pdf.string() + "'");
  const std::size_t at = info.find(name + ":");
  if (at == std::string::npos) return {};
  const std::size_t v = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(v, info.find('\n', v) - v);
}

/// A member of a zip file (a spreadsheet's sheet XML), "" when absent.
inline std::string ZipMember(const std::filesystem::path& zip, const std::string& name) {
  return Run("python3 -c \"import sys, zipfile; "
             "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())\" '" +
             zip.string() + "' '" + name + "' 2>/dev/null");
}

}  // namespace platform::print::teste
