// RDprint.cpp - the dot-matrix component: a grid of cells per page, made
// into Epson ESC/P bytes and handed to the spooler raw.
//
// The bytes of a document, in this order:
//
//   BYTES           WHAT
//   ESC @           reset
//   ESC t 1         code table PC437 (the characters 0x80-0xFF below)
//   ESC 0 | ESC 2   8 or 6 lines per inch
//   ESC C n         page length, n = the configured lines (1-127)
//   pitch           the default pitch (table below)
//   per page: for each line from 1 to the last used, the runs of the line,
//   then CR LF to the next line; FF after the page.
//   run:            ESC $ nL nH (absolute column, 1/60 inch from the left
//                   margin: (column - 1) * 60 / cpi, rounded), style on,
//                   the text, style off.
//
//   PITCH   ON              1/60 INCH PER COLUMN
//   10 cpi  ESC P DC2       6
//   12 cpi  ESC M DC2       5
//   17 cpi  ESC P SI        3.5 (condensed 10 cpi: 17.14 cpi)
//   20 cpi  ESC M SI        3   (condensed 12 cpi)
//
//   STYLE       ON          OFF
//   negrito     ESC E       ESC F
//   italico     ESC 4       ESC 5
//   sublinhado  ESC - 1     ESC - 0
//   expandido   ESC W 1     ESC W 0
//   comp12      ESC M DC2   the default pitch again
//   comp15      ESC g DC2   the default pitch again
//   comp17      ESC P SI    the default pitch again
//   comp20      ESC M SI    the default pitch again
//   normal      -           -
//
// Code table: after the transliteration, ASCII 0x20-0x7E is sent as it
// stands; the characters of kPC437 as their PC437 codes; every other
// character (controls included) as '?'.
//
// A run of the characters the transliteration keeps as they stand is copied
// from the line's bytes into the output at once; any other run goes through
// the transliteration and the table above.
#include "platform/print/RDprint.h"

#include "platform/print/Devices.h"
#include "platform/print/Fonts_p.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/os/Shell.h"
#include "platform/print/Report.h"
#include "platform/vcl/Dialogs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace platform::print {

namespace {

constexpr char ESC = 0x1B;

struct CodigoPC437 {
  char32_t ponto;
  unsigned char codigo;
};
// What RemoveAcentos leaves of the text that the forms print.
constexpr CodigoPC437 kPC437[] = {
    {U'Ç', 0x80}, {U'ü', 0x81}, {U'é', 0x82}, {U'â', 0x83}, {U'ä', 0x84}, {U'à', 0x85},
    {U'ç', 0x87}, {U'ê', 0x88}, {U'è', 0x8A}, {U'í', 0x8D}, {U'É', 0x90}, {U'ô', 0x93},
    {U'ó', 0xA2}, {U'ú', 0xA3}, {U'á', 0xA0}, {U'ñ', 0xA4}, {U'Ñ', 0xA5}, {U'ª', 0xA6},
    {U'º', 0xA7}, {U'½', 0xAB}, {U'°', 0xF8}, {U'²', 0xFD},
};

/// The next code point of `s` from `i` (advanced); U+FFFD for a broken sequence.
char32_t proximoPonto(std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (n < 0 || (n > 0 && i + std::size_t(n) >= s.size())) {
    ++i;
    return 0xFFFD;
  }
  char32_t p = n == 0 ? c : c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t >> 6) != 2) {
      ++i;
      return 0xFFFD;
    }
    p = (p << 6) | (t & 0x3F);
  }
  i += std::size_t(n) + 1;
  return p;
}

/// The code point in UTF-8, appended to `r`.
void acrescentaUtf8(std::string& r, char32_t p) {
  if (p < 0x80) {
    r += char(p);
  } else if (p < 0x800) {
    r += char(0xC0 | (p >> 6));
    r += char(0x80 | (p & 0x3F));
  } else if (p < 0x10000) {
    r += char(0xE0 | (p >> 12));
    r += char(0x80 | ((p >> 6) & 0x3F));
    r += char(0x80 | (p & 0x3F));
  } else {
    r += char(0xF0 | (p >> 18));
    r += char(0x80 | ((p >> 12) & 0x3F));
    r += char(0x80 | ((p >> 6) & 0x3F));
    r += char(0x80 | (p & 0x3F));
  }
}

/// The printer's code of one character.
char codigoPonto(char32_t p) {
  if (p >= 0x20 && p <= 0x7E) return char(p);
  for (const CodigoPC437& k : kPC437)
    if (k.ponto == p) return char(k.codigo);
  return '?';
}

bool imprimivel(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

/// True when the 8 bytes from `p` are all printable ASCII (none below 0x20, none from 0x7F up).
bool oitoImprimiveis(const char* p) {
  constexpr std::uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const std::uint64_t abaixo = (w - kUns * 0x20) & ~w & kAltos;  // a byte below 0x20
  const std::uint64_t acima = ((w + kUns * 0x01) | w) & kAltos;  // a byte from 0x7F up
  return (abaixo | acima) == 0;
}

/// True when no byte of the text is past ASCII (eight bytes checked at once).
bool soAscii(std::string_view texto) {
  std::uint64_t todos = 0;
  const std::size_t n = texto.size();
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) todos |= static_cast<unsigned char>(texto[i]);
  } else {
    std::uint64_t w;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&w, texto.data() + i, sizeof w);
      todos |= w;
    }
    // the last eight bytes, over some already read
    std::memcpy(&w, texto.data() + n - 8, sizeof w);
    todos |= w;
  }
  return (todos & 0x8080808080808080ULL) == 0;
}

void acrescentaCodigo(std::string& r, std::string_view texto) {
  for (std::size_t i = 0; i < texto.size();) {
    // printable ASCII goes as it stands, a stretch at a time
    std::size_t fim = i;
    while (fim + 8 <= texto.size() && oitoImprimiveis(texto.data() + fim)) fim += 8;
    while (fim < texto.size() && imprimivel(static_cast<unsigned char>(texto[fim]))) ++fim;
    r.append(texto, i, fim - i);
    i = fim;
    if (i < texto.size()) r += codigoPonto(proximoPonto(texto, i));
  }
}

/// The cells [de, ate) of a line in UTF-8, into `texto` (cleared first).
void textoDasCelulas(std::string& texto, const TLinhaMatricial& linha, std::size_t de, std::size_t ate) {
  const std::string_view bytes = linha.Bytes();
  texto.clear();
  // ASCII cells a stretch at a time, up to the next cell past ASCII
  std::size_t k = de;
  for (const auto& [coluna, ponto] : linha.Largos()) {
    if (coluna < k) continue;
    if (coluna >= ate) break;
    texto.append(bytes, k, coluna - k);
    acrescentaUtf8(texto, ponto);
    k = coluna + 1;
  }
  texto.append(bytes, k, ate - k);
}

std::string passo(TTamanhoFonte f) {
  switch (f) {
    case TTamanhoFonte::S10cpp: return {ESC, 'P', 0x12};
    case TTamanhoFonte::S12cpp: return {ESC, 'M', 0x12};
    case TTamanhoFonte::S17cpp: return {ESC, 'P', 0x0F};
    case TTamanhoFonte::S20cpp: return {ESC, 'M', 0x0F};
  }
  return {};
}

double unidadesPorColuna(TTamanhoFonte f) {
  switch (f) {
    case TTamanhoFonte::S10cpp: return 6;
    case TTamanhoFonte::S12cpp: return 5;
    case TTamanhoFonte::S17cpp: return 3.5;
    case TTamanhoFonte::S20cpp: return 3;
  }
  return 6;
}

std::string ligaEstilos(TFonte e) {
  std::string r;
  if (e & negrito) r += {ESC, 'E'};
  if (e & italico) r += {ESC, '4'};
  if (e & sublinhado) r += {ESC, '-', '1'};
  if (e & expandido) r += {ESC, 'W', '1'};
  if (e & comp12) r += {ESC, 'M', 0x12};
  if (e & comp15) r += {ESC, 'g', 0x12};
  if (e & comp17) r += {ESC, 'P', 0x0F};
  if (e & comp20) r += {ESC, 'M', 0x0F};
  return r;
}

std::string desligaEstilos(TFonte e, TTamanhoFonte padrao) {
  std::string r;
  if (e & negrito) r += {ESC, 'F'};
  if (e & italico) r += {ESC, '5'};
  if (e & sublinhado) r += {ESC, '-', '0'};
  if (e & expandido) r += {ESC, 'W', '0'};
  if (e & (comp12 | comp15 | comp17 | comp20)) r += passo(padrao);
  return r;
}

/// Calls f(from, textEnd, styles) for every run of a line: the cells of one style from one that is
/// not a blank of no style; textEnd leaves out trailing blanks of a run of no style.
template <class F>
void paraCadaTrecho(const TLinhaMatricial& linha, F&& f) {
  const std::string_view bytes = linha.Bytes();
  const std::size_t estilizadas = linha.Estilizadas();
  auto vazia = [&](std::size_t k) { return bytes[k] == ' ' && linha.Estilo(k) == 0; };
  // past the last cell that holds something, nothing is written (past Fim, only blanks)
  std::size_t usadas = std::min(linha.Fim(), bytes.size());
  while (usadas > estilizadas && bytes[usadas - 1] == ' ') --usadas;
  while (usadas > 0 && vazia(usadas - 1)) --usadas;
  for (std::size_t c = 0; c < usadas;) {
    if (c >= estilizadas) {
      // no style from here on: one run from the next character to the last one
      while (bytes[c] == ' ') ++c;
      f(c, usadas, TFonte(0));
      return;
    }
    if (vazia(c)) {
      ++c;
      continue;
    }
    const TFonte e = linha.Estilo(c);
    std::size_t fim = c + 1;
    if (e != 0) {
      while (fim < usadas && linha.Estilo(fim) == e) ++fim;
      f(c, fim, e);
    } else {
      // a plain run: to the next styled cell, or to the last used one when no style follows
      if (fim < estilizadas)
        while (fim < usadas && fim < estilizadas && linha.Estilo(fim) == 0) ++fim;
      if (fim >= estilizadas) fim = usadas;
      std::size_t ate = fim;
      while (bytes[ate - 1] == ' ') --ate;
      f(c, ate, e);
    }
    c = fim;
  }
}

}  // namespace

std::string GeraEscP(const std::vector<TPaginaMatricial>& paginas, const TFormatoMatricial& formato,
                     const std::function<std::string(std::string_view)>& translitera) {
  std::size_t tamanho = 16;
  for (const TPaginaMatricial& p : paginas) {
    tamanho += 2 * p.linhas.size() + 1;
    for (const TLinhaMatricial& linha : p.linhas) tamanho += linha.size() + 4;
  }
  std::string r;
  r.reserve(tamanho);
  r += {ESC, '@', ESC, 't', 1};
  r += formato.lpp == TQteLpp::Oito ? std::string{ESC, '0'} : std::string{ESC, '2'};
  r += {ESC, 'C', char(std::clamp(formato.linhas, 1, 127))};
  r += passo(formato.fonte);
  const double upc = unidadesPorColuna(formato.fonte);
  // The bytes the transliteration keeps as they are (printable ASCII that it leaves; it works a
  // character at a time, so all of them at once when it leaves them all): a run made only of
  // them goes from the line straight into the output.
  std::array<bool, 256> mantido{};
  // the printable bytes it changes, when they are few: eight bytes then checked at once
  std::string fora;
  {
    std::string todos;
    for (int ch = 0x20; ch <= 0x7E; ++ch) todos += char(ch);
    const bool todosMantidos = !translitera || translitera(todos) == todos;
    for (int ch = 0x20; ch <= 0x7E; ++ch) {
      const char um[] = {char(ch)};
      mantido[std::size_t(ch)] = todosMantidos || translitera(std::string_view(um, 1)) == std::string_view(um, 1);
      if (!mantido[std::size_t(ch)]) fora += char(ch);
    }
  }
  const bool poucosFora = fora.size() <= 4;
  auto oitoMantidos = [&fora](const char* p) {
    if (!oitoImprimiveis(p)) return false;
    constexpr std::uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    for (const char b : fora) {
      const std::uint64_t x = w ^ (kUns * static_cast<unsigned char>(b));
      if (((x - kUns) & ~x & kAltos) != 0) return false;  // a byte equal to b
    }
    return true;
  };
  std::string texto;
  for (const TPaginaMatricial& p : paginas) {
    for (std::size_t l = 0; l < p.linhas.size(); ++l) {
      const TLinhaMatricial& linha = p.linhas[l];
      const std::string_view bytes = linha.Bytes();
      paraCadaTrecho(linha, [&](std::size_t c, std::size_t ate, TFonte e) {
        const long pos = std::lround(double(c) * upc);
        const char salto[] = {ESC, '$', char(pos & 0xFF), char((pos >> 8) & 0xFF)};
        r.append(salto, sizeof salto);
        if (e) r += ligaEstilos(e);
        std::size_t k = c;
        // every printable byte kept: eight of them checked at once
        if (poucosFora)
          while (k + 8 <= ate && oitoMantidos(bytes.data() + k)) k += 8;
        while (k < ate && mantido[static_cast<unsigned char>(bytes[k])]) ++k;
        if (k == ate) {
          r.append(bytes, c, ate - c);
        } else if (translitera) {
          textoDasCelulas(texto, linha, c, ate);
          acrescentaCodigo(r, translitera(texto));
        } else {
          for (k = c; k < ate; ++k) r += codigoPonto(linha.Celula(k).ponto);
        }
        if (e) r += desligaEstilos(e, formato.fonte);
      });
      if (l + 1 < p.linhas.size()) r += "\r\n";
    }
    r += '\f';
  }
  return r;
}

namespace {

double cpi(TTamanhoFonte f) {
  switch (f) {
    case TTamanhoFonte::S10cpp: return 10;
    case TTamanhoFonte::S12cpp: return 12;
    case TTamanhoFonte::S17cpp: return 120.0 / 7;
    case TTamanhoFonte::S20cpp: return 20;
  }
  return 10;
}

/// The characters per inch of a run in these styles on a page of `padrao`.
double cpiDoEstilo(TFonte e, TTamanhoFonte padrao) {
  double c = cpi(padrao);
  if (e & comp12) c = 12;
  if (e & comp15) c = 15;
  if (e & comp17) c = 120.0 / 7;
  if (e & comp20) c = 20;
  return (e & expandido) ? c / 2 : c;
}

/// The Mono font whose advance is `avanco` design pixels.
std::uint32_t fonteMono(TReportDocument& doc, double avanco, bool negrito) {
  static const double kAvanco10pt = FontFor(TFontSpec{TFontFamily::Mono, 10, false, false}).Glyph(U'M').advance;
  const TFontSpec spec{TFontFamily::Mono, 10 * avanco / kAvanco10pt, negrito, false};
  for (std::size_t i = 0; i < doc.fonts.size(); ++i)
    if (doc.fonts[i] == spec) return std::uint32_t(i);
  doc.fonts.push_back(spec);
  return std::uint32_t(doc.fonts.size() - 1);
}

}  // namespace

TReportDocument DocumentoMatricial(const std::vector<TPaginaMatricial>& paginas, const TFormatoMatricial& formato,
                                   const std::function<std::string(std::string_view)>& translitera) {
  TReportDocument doc;
  const double coluna = kPixelsPerInch / cpi(formato.fonte);
  const double linhaPx = kPixelsPerInch / (formato.lpp == TQteLpp::Oito ? 8 : 6);
  std::string texto;
  for (const TPaginaMatricial& p : paginas) {
    std::size_t largura = std::size_t(std::max(formato.colunas, 1));
    for (const TLinhaMatricial& l : p.linhas) {
      std::size_t fim = l.Fim();
      while (fim > 0 && l.Bytes()[fim - 1] == ' ' && l.Estilo(fim - 1) == 0) --fim;
      largura = std::max(largura, fim);
    }
    TPageLayout& pagina = doc.pages.emplace_back();
    pagina.widthMM = PixelsToMM(double(largura) * coluna);
    pagina.heightMM = PixelsToMM(std::max(formato.linhas, 1) * linhaPx);
    for (std::size_t l = 0; l < p.linhas.size(); ++l) {
      const TLinhaMatricial& linha = p.linhas[l];
      paraCadaTrecho(linha, [&](std::size_t c, std::size_t ate, TFonte e) {
        textoDasCelulas(texto, linha, c, ate);
        if (translitera) texto = translitera(texto);
        const double avanco = kPixelsPerInch / cpiDoEstilo(e, formato.fonte);
        TDrawOp op;
        op.kind = TDrawKind::Text;
        op.resource = fonteMono(doc, avanco, (e & negrito) != 0);
        TFontEntry& f = FontFor(doc.fonts[op.resource]);
        op.x = float(double(c) * coluna);
        op.y = float(double(l) * linhaPx);
        op.h = float(linhaPx);
        op.firstGlyph = std::uint32_t(pagina.glyphs.size());
        op.textStart = std::uint32_t(pagina.text.size());
        const double base = op.y + (linhaPx + f.Ascent() - f.Descent()) / 2;
        double x = op.x;
        for (std::size_t i = 0; i < texto.size();) {
          const std::size_t de = i;
          // blanks too: glyphs and characters one to one, as the text output reads them
          const TGlyphInfo& g = f.Glyph(NextCodePoint(texto, i));
          pagina.glyphs.push_back({g.index, x, base});
          pagina.text.append(texto, de, i - de);
          x += g.advance;
        }
        op.w = float(x - op.x);
        op.glyphCount = std::uint32_t(pagina.glyphs.size()) - op.firstGlyph;
        op.textLength = std::uint32_t(pagina.text.size()) - op.textStart;
        if (op.glyphCount) pagina.ops.push_back(op);
      });
    }
  }
  return doc;
}

// ---- a line ------------------------------------------------------------------------

TCelula TLinhaMatricial::Celula(std::size_t k) const {
  if (k >= m_bytes.size()) return {};
  const unsigned char b = static_cast<unsigned char>(m_bytes[k]);
  char32_t ponto = b;
  if (b >= 0x80) {
    const auto it = std::lower_bound(m_largos.begin(), m_largos.end(), k,
                                     [](const auto& l, std::size_t c) { return l.first < c; });
    assert(it != m_largos.end() && it->first == k && "a cell past ASCII without its character");
    ponto = it->second;
  }
  return {ponto, Estilo(k)};
}

void TLinhaMatricial::estiliza(std::size_t de, std::size_t ate, TFonte estilos) {
  if (estilos != 0) {
    if (m_estilos.size() < ate) m_estilos.resize(ate, 0);
    std::fill(m_estilos.begin() + std::ptrdiff_t(de), m_estilos.begin() + std::ptrdiff_t(ate), estilos);
  } else if (de < m_estilos.size()) {
    std::fill(m_estilos.begin() + std::ptrdiff_t(de),
              m_estilos.begin() + std::ptrdiff_t(std::min(ate, m_estilos.size())), TFonte(0));
  }
}

void TLinhaMatricial::tiraLargos(std::size_t de, std::size_t ate) {
  auto menor = [](const auto& l, std::size_t c) { return l.first < c; };
  const auto i = std::lower_bound(m_largos.begin(), m_largos.end(), de, menor);
  m_largos.erase(i, std::lower_bound(i, m_largos.end(), ate, menor));
}

void TLinhaMatricial::Escreve(std::size_t k, std::string_view texto, TFonte estilos) {
  if (texto.empty()) return;
  if (soAscii(texto)) {
    // one cell a byte: copied in as it stands
    const std::size_t ate = k + texto.size();
    // grown to its storage (a line taken over from a job done has room for one of its lines), else
    // by half again: a line written left to right is not grown at every text
    if (m_bytes.size() < ate) m_bytes.resize(std::max({ate, m_bytes.size() * 3 / 2, m_bytes.capacity()}), ' ');
    m_fim = std::max(m_fim, ate);
    std::memcpy(m_bytes.data() + k, texto.data(), texto.size());
    if (estilos != 0 || !m_estilos.empty()) estiliza(k, ate, estilos);
    if (!m_largos.empty()) tiraLargos(k, ate);
    return;
  }
  // a cell a byte at most: room for them all at once, grown as above
  const std::size_t teto = k + texto.size();
  if (m_bytes.size() < teto) m_bytes.resize(std::max({teto, m_bytes.size() * 3 / 2, m_bytes.capacity()}), ' ');
  thread_local std::vector<std::pair<std::uint32_t, char32_t>> largos;
  largos.clear();
  std::size_t c = k;
  for (std::size_t i = 0; i < texto.size(); ++c) {
    if (const unsigned char b = static_cast<unsigned char>(texto[i]); b < 0x80) {
      m_bytes[c] = char(b);
      ++i;
      continue;
    }
    const char32_t ponto = proximoPonto(texto, i);
    m_bytes[c] = ponto < 0x80 ? char(ponto) : char(kLargo);
    if (ponto >= 0x80) largos.emplace_back(std::uint32_t(c), ponto);
  }
  m_fim = std::max(m_fim, c);
  estiliza(k, c, estilos);
  tiraLargos(k, c);
  const auto onde = std::lower_bound(m_largos.begin(), m_largos.end(), k,
                                     [](const auto& l, std::size_t col) { return l.first < col; });
  m_largos.insert(onde, largos.begin(), largos.end());
}

void TLinhaMatricial::Limpa() {
  m_fim = 0;
  m_bytes.clear();
  m_estilos.clear();
  m_largos.clear();
}

bool TLinhaMatricial::operator==(const TLinhaMatricial& o) const {
  for (std::size_t k = 0, n = std::max(size(), o.size()); k < n; ++k)
    if (Celula(k) != o.Celula(k)) return false;
  return true;
}

// ---- the component -------------------------------------------------------------------

struct TRDprint::Impl {
  bool aberto = false;
  std::vector<TPaginaMatricial> paginas;
  bool algoColocado = false;
  std::string ultimoArquivo;
  /// The lines of the jobs done, emptied with their storage kept: the next job's lines take them
  /// (as many as the longest job had, released with the component).
  std::vector<TLinhaMatricial> livres;

  /// The pages' lines into `livres`; the pages cleared.
  void recicla(std::vector<TPaginaMatricial>& ps) {
    for (TPaginaMatricial& p : ps)
      for (TLinhaMatricial& l : p.linhas)
        if (l.size()) {
          l.Limpa();
          livres.push_back(std::move(l));
        }
    ps.clear();
  }
};

TRDprint::TRDprint(vcl::TComponent* owner) : TComponent(owner), d(std::make_unique<Impl>()) {}
TRDprint::~TRDprint() { Cancelar(); }

void TRDprint::Abrir() {
  Cancelar();
  d->aberto = true;
  d->paginas.assign(1, {});
  d->paginas.back().linhas.reserve(std::size_t(std::clamp(TamanhoQteLinhas, 1, 256)));
}

void TRDprint::Imp(int linha, int coluna, std::string_view texto) { ImpF(linha, coluna, texto, 0); }

void TRDprint::ImpF(int linha, int coluna, std::string_view texto, TFonte estilos) {
  if (!d->aberto) throw EPrintError("A impressão não foi aberta.");
  if (linha < 1 || coluna < 1)
    throw EPrintError("Posição de impressão inválida: linha " + std::to_string(linha) + ", coluna " +
                      std::to_string(coluna) + ".");
  TPaginaMatricial& p = d->paginas.back();
  if (p.linhas.size() < std::size_t(linha)) p.linhas.resize(std::size_t(linha));
  if (texto.empty()) return;
  TLinhaMatricial& row = p.linhas[std::size_t(linha) - 1];
  if (row.size() == 0 && !d->livres.empty()) {
    row = std::move(d->livres.back());
    d->livres.pop_back();
  }
  row.Escreve(std::size_t(coluna) - 1, texto, estilos);
  d->algoColocado = true;
}

void TRDprint::Novapagina() {
  if (!d->aberto) throw EPrintError("A impressão não foi aberta.");
  d->paginas.emplace_back().linhas.reserve(std::size_t(std::clamp(TamanhoQteLinhas, 1, 256)));
}

bool TRDprint::Setup() {
  vcl::TPrintDialog dlg;
  dlg.Title = CaptionSetup;
  return dlg.Execute();
}

namespace {

/// A new file of mode 0600 in `pasta` holding `bytes`; its path.
std::string gravaArquivo(const std::string& pasta, const std::string& bytes) {
  std::string pattern = platform::os::JoinPath(pasta, "nota-XXXXXX.prn");
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0)
    throw EPrintError("Não foi possível criar o arquivo de impressão em " + pasta + ": " + std::strerror(errno));
  std::size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + feito, bytes.size() - feito);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(pattern.c_str());
      throw EPrintError("Não foi possível gravar o arquivo de impressão: " + std::string(std::strerror(e)));
    }
    feito += std::size_t(w);
  }
  ::close(fd);
  return pattern;
}

/// How long lp may take to copy the file into the spool.
constexpr int kEsperaSpoolerMs = 120000;

}  // namespace

bool TRDprint::Fechar() {
  if (!d->aberto) return false;
  std::vector<TPaginaMatricial> paginas = std::move(d->paginas);
  struct Recicla {
    Impl& d;
    std::vector<TPaginaMatricial>& paginas;
    ~Recicla() {
      try {
        d.recicla(paginas);
      } catch (const std::bad_alloc&) {  // rows that find no room are freed instead
      }
    }
  } recicla{*d, paginas};
  const bool algo = d->algoColocado;
  d->aberto = false;
  d->algoColocado = false;
  d->paginas.clear();
  if (!algo) return false;
  // A page started and left empty at the end (Novapagina before Fechar) is not fed.
  while (!paginas.empty() && paginas.back().linhas.empty()) paginas.pop_back();
  const TFormatoMatricial formato{TamanhoQteColunas, TamanhoQteLinhas, TamanhoQteLPP, FonteTamanhoPadrao};
  const std::function<std::string(std::string_view)> translitera =
      Acentuacao ? Transliteracao : std::function<std::string(std::string_view)>();
  if (OpcoesPreview.Preview) {
    // The window's print button only closes it: the job goes from here, so its errors reach the caller.
    bool imprimir = false;
    PreviewDocument(std::make_shared<const TReportDocument>(DocumentoMatricial(paginas, formato, translitera)),
                    "RDprintPreview", [&imprimir](TReportPreview& janela) {
                      janela.OnPrint = [&imprimir, &janela] {
                        imprimir = true;
                        janela.Close();
                      };
                    });
    if (!imprimir) return false;
  }
  const std::string bytes = GeraEscP(paginas, formato, translitera);
  std::string pasta = platform::os::Setting("PastaImpressaoMatricial");
  if (pasta.empty()) pasta = platform::os::PrivateTempDir();
  const std::string arquivo = gravaArquivo(pasta, bytes);
  d->ultimoArquivo = arquivo;
  std::vector<std::string> args;
  const std::string fila = platform::os::Setting("FilaImpressora" + PortaComunicacao);
  if (!fila.empty()) args.insert(args.end(), {"-d", fila});
  args.insert(args.end(), {"-o", "raw", arquivo});
  platform::os::TShell& shell = platform::os::Shell();
  const std::optional<platform::os::ProcessId> lp = shell.Start("lp", args, false);
  if (!lp) throw EPrintError("Não foi possível enviar a nota à impressora: lp não pôde ser iniciado.");
  shell.Wait(*lp, kEsperaSpoolerMs);
  return true;
}

void TRDprint::Cancelar() {
  d->aberto = false;
  d->algoColocado = false;
  d->recicla(d->paginas);
}

bool TRDprint::Aberto() const { return d->aberto; }
const std::vector<TPaginaMatricial>& TRDprint::Paginas() const { return d->paginas; }
const std::string& TRDprint::UltimoArquivo() const { return d->ultimoArquivo; }

}  // namespace platform::print
