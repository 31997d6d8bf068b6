// PaginaPdf.h - what the tests read of a PDF besides its text: the words of
// `pdftotext -bbox` with their boxes, and the first page as a grey picture.
#pragma once

#include "platform/print/tests/LeituraPdf.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace print_layouts::teste {

/// A word of `pdftotext -bbox`, in points from the page's top-left corner.
struct Palavra {
  double x0, y0, x1, y1;
  std::string texto;
};

inline std::vector<Palavra> Palavras(const std::filesystem::path& pdf) {
  const std::string html = platform::print::teste::Run("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null");
  static const std::regex re(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Palavra> r;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
    r.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  return r;
}

/// The first page as a grey picture at 96 dpi (one design pixel a pixel): width, height, bytes.
struct Imagem {
  int w = 0, h = 0;
  std::string px;
  bool escuro(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && (unsigned char)px[y * w + x] < 128; }
};

inline Imagem Pagina(const std::filesystem::path& pdf) {
  const std::filesystem::path base = pdf.parent_path() / "pagina";
  platform::print::teste::Run("pdftoppm -r 96 -gray -f 1 -l 1 -singlefile '" + pdf.string() + "' '" +
                              base.string() + "'");
  const std::string pgm = platform::print::teste::Slurp(base.string() + ".pgm");
  Imagem img;
  std::istringstream in(pgm);
  std::string magia;
  int maximo = 0;
  in >> magia >> img.w >> img.h >> maximo;
  in.get();
  if (magia != "P5") return {};
  img.px = pgm.substr(std::size_t(in.tellg()));
  if (img.px.size() < std::size_t(img.w) * std::size_t(img.h)) return {};
  return img;
}

}  // namespace print_layouts::teste
