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
#include <vector>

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

/// A one-page PDF showing `texto` in Helvetica (ASCII only), with its cross-reference table.
inline std::string PdfDeTexto(const std::string& texto) {
  const std::string conteudo = "BT /F1 12 Tf 72 720 Td (" + texto + ") Tj ET";
  const std::vector<std::string> objetos = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> posicoes;
  for (std::size_t i = 0; i < objetos.size(); ++i) {
    posicoes.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objetos.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t p : posicoes) {
    char linha[32];
    std::snprintf(linha, sizeof linha, "%010zu 00000 n \n", p);
    pdf += linha;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace platform::print::teste
