// PlanilhaXls.cpp - our XLS writer: one BIFF8 worksheet in a compound file.
//
// The cells are kept until Fecha, which builds the "Workbook" stream (the
// workbook globals, then the sheet) and wraps it in a compound file of
// 512-byte sectors. Texts go to the shared string table (SST) once each;
// numbers and dates are NUMBER records under an XF of their format.
//
// Workbook stream, in order (record = type u16, size u16, data; data <= 8224 bytes):
//   globals  BOF(0x0809 dt=5) CODEPAGE(1200) WINDOW1 DATEMODE(0) FONT x5
//            FORMAT... XF x(16 + ours) STYLE BOUNDSHEET SST[CONTINUE...] EOF
//   sheet    BOF(0x0809 dt=0x10) COLINFO... DIMENSIONS cells... WINDOW2 EOF
//
// XF 0..14 are the style XFs the format requires, 15 the default cell XF;
// ours follow: 16 bold, 17 date, 18 date and time, then one per number mask.
// FONT 4 does not exist in BIFF (the fifth FONT record is font 5): fonts
// 0..3 are Arial 10, font 5 Arial 10 bold.
//
// Compound file (all little-endian), sectors numbered from 0 after the header:
//   OFFSET SIZE FIELD
//   0      8    signature D0 CF 11 E0 A1 B1 1A E1
//   24     2    minor version 0x003E      26  2  major version 3 (512-byte sectors)
//   28     2    byte order 0xFFFE         30  2  sector shift 9
//   32     2    mini sector shift 6       44  4  number of FAT sectors
//   48     4    first directory sector    56  4  mini stream cutoff 4096
//   60     4    first mini FAT (none)     68  4  first DIFAT sector (or none)
//   72     4    number of DIFAT sectors   76  436 first 109 FAT sector numbers
// Sectors: the Workbook stream, one directory sector (Root Entry, Workbook,
// two empty entries), the FAT, the DIFAT sectors when more than 109 FAT
// sectors are needed. The stream is padded to 4096 bytes at least, so it
// never lives in the mini stream.
#include "core/Planilha_p.h"
#include "platform/os/AtomicFile.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

namespace core::planilha {

namespace {

using Bytes = std::vector<unsigned char>;

void u8(Bytes& b, unsigned v) { b.push_back((unsigned char)(v & 0xFF)); }
void u16(Bytes& b, unsigned v) {
  u8(b, v);
  u8(b, v >> 8);
}
void u32(Bytes& b, std::uint32_t v) {
  u16(b, v & 0xFFFF);
  u16(b, v >> 16);
}
void f64(Bytes& b, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  u32(b, std::uint32_t(bits));
  u32(b, std::uint32_t(bits >> 32));
}

constexpr std::size_t kMaxDados = 8224;

void registro(Bytes& out, unsigned tipo, const Bytes& dados) {
  u16(out, tipo);
  u16(out, unsigned(dados.size()));
  out.insert(out.end(), dados.begin(), dados.end());
}

/// Characters as BIFF8 stores them: one byte each when all fit (compressed), else UTF-16LE.
struct Unicode {
  std::vector<std::uint16_t> unidades;
  bool alto = false;  ///< fHighByte
};
Unicode unicode(std::string_view utf8, std::size_t limite = kMaxCaracteres) {
  Unicode u;
  for (char32_t cp : Decodifica(utf8, limite)) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      u.unidades.push_back(std::uint16_t(0xD800 + (cp >> 10)));
      u.unidades.push_back(std::uint16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      u.unidades.push_back(std::uint16_t(cp));
    }
  }
  // A surrogate pair may not be cut by the limit in code units either.
  if (u.unidades.size() > kMaxCaracteres) {
    u.unidades.resize(kMaxCaracteres);
    if (u.unidades.back() >= 0xD800 && u.unidades.back() < 0xDC00) u.unidades.pop_back();
  }
  for (std::uint16_t c : u.unidades)
    if (c > 0xFF) u.alto = true;
  return u;
}
void caracteres(Bytes& b, const Unicode& u, std::size_t de, std::size_t ate) {
  for (std::size_t i = de; i < ate; ++i) u.alto ? u16(b, u.unidades[i]) : u8(b, u.unidades[i]);
}
/// ShortXLUnicodeString: cch u8, fHighByte u8, characters.
void textoCurto(Bytes& b, std::string_view s) {
  const Unicode u = unicode(s, 255);
  u8(b, unsigned(u.unidades.size()));
  u8(b, u.alto ? 1 : 0);
  caracteres(b, u, 0, u.unidades.size());
}
/// XLUnicodeString: cch u16, fHighByte u8, characters.
void textoLongo(Bytes& b, std::string_view s) {
  const Unicode u = unicode(s);
  u16(b, unsigned(u.unidades.size()));
  u8(b, u.alto ? 1 : 0);
  caracteres(b, u, 0, u.unidades.size());
}

enum class Tipo : unsigned char { Texto, Numero, Logico };
struct Celula {
  int linha, coluna;
  Tipo tipo;
  unsigned xf;
  double numero;  ///< the number, the boolean, or the index in the SST
};

constexpr unsigned kXfNormal = 15, kXfNegrito = 16, kXfData = 17, kXfDataHora = 18;
constexpr unsigned kPrimeiroFormato = 164;

class PlanilhaXls final : public TPlanilha {
 public:
  PlanilhaXls(const std::string& arquivo, std::string_view aba)
      : m_temp(arquivo), m_ordem(MaxLinhas(FormatoPlanilha::Xls), MaxColunas(FormatoPlanilha::Xls)),
        m_aba(NomeAba(aba)) {}

  void Texto(int linha, int coluna, std::string_view texto) override {
    texto_(linha, coluna, texto, kXfNormal);
  }
  void Titulo(int linha, int coluna, std::string_view texto) override {
    texto_(linha, coluna, texto, kXfNegrito);
  }
  void Numero(int linha, int coluna, double valor, std::string_view mascara) override {
    m_ordem.Verifica(linha, coluna);
    if (!std::isfinite(valor)) return;
    m_celulas.push_back({linha, coluna, Tipo::Numero, xfDoFormato(mascara), valor});
  }
  void DataHora(int linha, int coluna, platform::TDateTime valor) override {
    const auto serial = SerialData(valor);
    if (!serial) {
      Texto(linha, coluna, platform::DateTimeToStr(valor));
      return;
    }
    m_ordem.Verifica(linha, coluna);
    m_celulas.push_back({linha, coluna, Tipo::Numero, TemHora(valor) ? kXfDataHora : kXfData, *serial});
  }
  void Logico(int linha, int coluna, bool valor) override {
    m_ordem.Verifica(linha, coluna);
    m_celulas.push_back({linha, coluna, Tipo::Logico, kXfNormal, valor ? 1.0 : 0.0});
  }
  void Largura(int coluna, double caracteres) override {
    m_ordem.VerificaColuna(coluna);
    m_larguras[coluna] = caracteres;
  }
  void AcrescentaAba(std::string_view) override {
    throw EPlanilhaError(m_aba + ": uma planilha XLS daqui tem uma aba só");
  }
  void Fecha() override {
    const Bytes livro = pastaDeTrabalho();
    const Bytes arquivo = arquivoComposto(livro);
    const int fd = m_temp.Fd();
    const unsigned char* p = arquivo.data();
    std::size_t n = arquivo.size();
    while (n > 0) {
      const ssize_t w = ::write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) throw EPlanilhaError(m_temp.Path() + ": " + std::strerror(errno));
      p += w;
      n -= std::size_t(w);
    }
    m_temp.Commit();
  }

 private:
  void texto_(int linha, int coluna, std::string_view texto, unsigned xf) {
    m_ordem.Verifica(linha, coluna);
    if (texto.empty()) return;
    auto [it, novo] = m_indices.try_emplace(std::string(texto), unsigned(m_textos.size()));
    if (novo) m_textos.push_back(&it->first);
    ++m_totalTextos;
    m_celulas.push_back({linha, coluna, Tipo::Texto, xf, double(it->second)});
  }
  unsigned xfDoFormato(std::string_view mascara) {
    if (mascara.empty()) return kXfNormal;
    auto it = m_mascaras.find(std::string(mascara));
    if (it == m_mascaras.end())
      it = m_mascaras.emplace(std::string(mascara), unsigned(m_mascaras.size())).first;
    return kXfDataHora + 1 + it->second;
  }

  // ---- records ----

  static Bytes bof(unsigned dt) {
    Bytes d;
    u16(d, 0x0600);  // BIFF8
    u16(d, dt);
    u16(d, 0x0DBB);  // build
    u16(d, 0x07CC);  // year
    u32(d, 0);       // file history
    u32(d, 0x0006);  // lowest version able to read it
    return d;
  }
  static Bytes fonte(bool negrito) {
    Bytes d;
    u16(d, 200);     // 10 points, in twips
    u16(d, negrito ? 1 : 0);  // attributes: bit 0, bold, kept for older readers
    u16(d, 0x7FFF);  // automatic colour
    u16(d, negrito ? 700 : 400);
    u16(d, 0);       // no super/subscript
    u8(d, 0);        // no underline
    u8(d, 0);        // family
    u8(d, 0);        // character set
    u8(d, 0);
    textoCurto(d, "Arial");
    return d;
  }
  /// XF (20 bytes): font, format, flags (bit 2 style, bits 4-15 parent), alignment,
  /// rotation, indent, used attributes, borders (8), fill colours (2).
  static Bytes xf(unsigned fonte_, unsigned formato, bool estilo, unsigned usados) {
    Bytes d;
    u16(d, fonte_);
    u16(d, formato);
    u16(d, estilo ? 0xFFF5 : 0x0001);  // locked; style XFs have no parent
    u8(d, 0x20);                       // general, bottom
    u8(d, 0);
    u8(d, 0);
    u8(d, usados);
    u32(d, 0);
    u32(d, 0);
    u16(d, 0x20C0);  // pattern colours: window text on window
    return d;
  }

  Bytes globais(std::uint32_t posicaoAba) const {
    Bytes g;
    registro(g, 0x0809, bof(0x0005));
    {
      Bytes d;
      u16(d, 1200);  // UTF-16
      registro(g, 0x0042, d);
    }
    {
      Bytes d;
      for (unsigned v : {0u, 0u, 0x3A5Cu, 0x23BEu, 0x0038u, 0u, 0u, 1u, 0x0258u}) u16(d, v);
      registro(g, 0x003D, d);  // WINDOW1
    }
    {
      Bytes d;
      u16(d, 0);  // 1900 date system
      registro(g, 0x0022, d);
    }
    for (int i = 0; i < 4; ++i) registro(g, 0x0031, fonte(false));
    registro(g, 0x0031, fonte(true));  // font 5
    auto formato = [&](unsigned indice, std::string_view mascara) {
      Bytes d;
      u16(d, indice);
      textoLongo(d, mascara);
      registro(g, 0x041E, d);
    };
    formato(kPrimeiroFormato, kFormatoData);
    formato(kPrimeiroFormato + 1, kFormatoDataHora);
    std::vector<const std::string*> mascaras(m_mascaras.size());
    for (const auto& [m, i] : m_mascaras) mascaras[i] = &m;
    for (std::size_t i = 0; i < mascaras.size(); ++i)
      formato(kPrimeiroFormato + 2 + unsigned(i), *mascaras[i]);
    registro(g, 0x00E0, xf(0, 0, true, 0));
    for (int i = 1; i < 15; ++i) registro(g, 0x00E0, xf(0, 0, true, 0xF4));
    registro(g, 0x00E0, xf(0, 0, false, 0));                       // 15
    registro(g, 0x00E0, xf(5, 0, false, 0x08));                    // 16 bold
    registro(g, 0x00E0, xf(0, kPrimeiroFormato, false, 0x04));     // 17 date
    registro(g, 0x00E0, xf(0, kPrimeiroFormato + 1, false, 0x04)); // 18 date and time
    for (std::size_t i = 0; i < mascaras.size(); ++i)
      registro(g, 0x00E0, xf(0, kPrimeiroFormato + 2 + unsigned(i), false, 0x04));
    {
      Bytes d;
      u16(d, 0x8000);  // built-in style of XF 0
      u8(d, 0);        // "Normal"
      u8(d, 0xFF);
      registro(g, 0x0293, d);
    }
    {
      Bytes d;
      u32(d, posicaoAba);
      u16(d, 0);  // visible worksheet
      textoCurto(d, m_aba);
      registro(g, 0x0085, d);
    }
    sst(g);
    registro(g, 0x000A, {});
    return g;
  }

  /// The SST and its CONTINUE records. A text cut between two records carries
  /// its fHighByte again at the start of the next; a text's header never is cut.
  void sst(Bytes& g) const {
    Bytes atual;
    unsigned tipo = 0x00FC;
    u32(atual, std::uint32_t(m_totalTextos));
    u32(atual, std::uint32_t(m_textos.size()));
    auto fecha = [&] {
      registro(g, tipo, atual);
      atual.clear();
      tipo = 0x003C;
    };
    for (const std::string* s : m_textos) {
      const Unicode u = unicode(*s);
      const std::size_t largura = u.alto ? 2 : 1;
      if (atual.size() + 3 + largura > kMaxDados) fecha();
      u16(atual, unsigned(u.unidades.size()));
      u8(atual, u.alto ? 1 : 0);
      std::size_t i = 0;
      while (i < u.unidades.size()) {
        const std::size_t cabem = (kMaxDados - atual.size()) / largura;
        if (cabem == 0) {
          fecha();
          u8(atual, u.alto ? 1 : 0);
          continue;
        }
        const std::size_t ate = std::min(u.unidades.size(), i + cabem);
        caracteres(atual, u, i, ate);
        i = ate;
      }
    }
    fecha();
  }

  Bytes folha() const {
    Bytes f;
    registro(f, 0x0809, bof(0x0010));
    for (const auto& [coluna, largura] : m_larguras) {
      Bytes d;
      u16(d, unsigned(coluna));
      u16(d, unsigned(coluna));
      u16(d, unsigned(std::lround(std::min(255.0, std::max(0.0, largura)) * 256)));
      u16(d, kXfNormal);
      u16(d, 0);
      u16(d, 0);
      registro(f, 0x007D, d);  // COLINFO
    }
    {
      int ultimaLinha = -1, ultimaColuna = -1;
      for (const Celula& c : m_celulas) {
        ultimaLinha = std::max(ultimaLinha, c.linha);
        ultimaColuna = std::max(ultimaColuna, c.coluna);
      }
      Bytes d;
      u32(d, 0);
      u32(d, std::uint32_t(ultimaLinha + 1));
      u16(d, 0);
      u16(d, unsigned(ultimaColuna + 1));
      u16(d, 0);
      registro(f, 0x0200, d);  // DIMENSIONS
    }
    Bytes d;
    for (const Celula& c : m_celulas) {
      d.clear();
      u16(d, unsigned(c.linha));
      u16(d, unsigned(c.coluna));
      u16(d, c.xf);
      switch (c.tipo) {
        case Tipo::Texto:
          u32(d, std::uint32_t(c.numero));
          registro(f, 0x00FD, d);  // LABELSST
          break;
        case Tipo::Numero:
          f64(d, c.numero);
          registro(f, 0x0203, d);  // NUMBER
          break;
        case Tipo::Logico:
          u8(d, c.numero != 0 ? 1 : 0);
          u8(d, 0);
          registro(f, 0x0205, d);  // BOOLERR
          break;
      }
    }
    {
      Bytes w;
      for (unsigned v : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) u16(w, v);
      registro(f, 0x023E, w);  // WINDOW2: selected, grid lines, headers, zeros
    }
    registro(f, 0x000A, {});
    return f;
  }

  Bytes pastaDeTrabalho() const {
    // BOUNDSHEET holds the sheet's offset: build the globals once to learn their size.
    const std::size_t tamanho = globais(0).size();
    Bytes livro = globais(std::uint32_t(tamanho));
    const Bytes f = folha();
    livro.insert(livro.end(), f.begin(), f.end());
    return livro;
  }

  // ---- compound file ----

  static Bytes arquivoComposto(Bytes fluxo) {
    constexpr std::uint32_t kLivre = 0xFFFFFFFF, kFim = 0xFFFFFFFE, kFat = 0xFFFFFFFD,
                            kDifat = 0xFFFFFFFC;
    if (fluxo.size() < 4096) fluxo.resize(4096, 0);
    const std::uint32_t tamanhoFluxo = std::uint32_t(fluxo.size());
    fluxo.resize((fluxo.size() + 511) / 512 * 512, 0);
    const std::uint32_t nFluxo = std::uint32_t(fluxo.size() / 512);
    std::uint32_t nFat = 1, nDifat = 0;
    for (;;) {
      const std::uint32_t total = nFluxo + 1 + nFat + nDifat;
      const std::uint32_t fat = (total + 127) / 128;
      const std::uint32_t difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
      if (fat == nFat && difat == nDifat) break;
      nFat = fat;
      nDifat = difat;
    }
    const std::uint32_t setorDiretorio = nFluxo, primeiroFat = nFluxo + 1,
                        primeiroDifat = primeiroFat + nFat;

    std::vector<std::uint32_t> fat(std::size_t(nFat) * 128, kLivre);
    for (std::uint32_t i = 0; i < nFluxo; ++i) fat[i] = i + 1 < nFluxo ? i + 1 : kFim;
    fat[setorDiretorio] = kFim;
    for (std::uint32_t i = 0; i < nFat; ++i) fat[primeiroFat + i] = kFat;
    for (std::uint32_t i = 0; i < nDifat; ++i) fat[primeiroDifat + i] = kDifat;

    Bytes out;
    out.reserve(512 + fluxo.size() + 512 * (1 + nFat + nDifat));
    for (unsigned v : {0xD0u, 0xCFu, 0x11u, 0xE0u, 0xA1u, 0xB1u, 0x1Au, 0xE1u}) u8(out, v);
    out.resize(24, 0);  // CLSID
    u16(out, 0x003E);
    u16(out, 0x0003);
    u16(out, 0xFFFE);
    u16(out, 9);
    u16(out, 6);
    out.resize(40, 0);
    u32(out, 0);  // directory sectors (version 3: 0)
    u32(out, nFat);
    u32(out, setorDiretorio);
    u32(out, 0);  // transaction signature
    u32(out, 4096);
    u32(out, kFim);  // no mini FAT
    u32(out, 0);
    u32(out, nDifat ? primeiroDifat : kFim);
    u32(out, nDifat);
    for (std::uint32_t i = 0; i < 109; ++i) u32(out, i < nFat ? primeiroFat + i : kLivre);

    out.insert(out.end(), fluxo.begin(), fluxo.end());

    auto entrada = [&](std::u16string_view nome, unsigned tipo, std::uint32_t filho,
                       std::uint32_t inicio, std::uint32_t tamanho) {
      const std::size_t base = out.size();
      for (char16_t c : nome) u16(out, c);
      out.resize(base + 64, 0);
      u16(out, nome.empty() ? 0 : unsigned((nome.size() + 1) * 2));
      u8(out, tipo);
      u8(out, 1);  // black
      u32(out, kLivre);
      u32(out, kLivre);
      u32(out, filho);
      out.resize(out.size() + 16 + 4 + 8 + 8, 0);  // CLSID, state, times
      u32(out, inicio);
      u32(out, tamanho);
      u32(out, 0);
    };
    entrada(u"Root Entry", 5, 1, kFim, 0);
    entrada(u"Workbook", 2, kLivre, 0, tamanhoFluxo);
    entrada(u"", 0, kLivre, 0, 0);
    entrada(u"", 0, kLivre, 0, 0);

    for (std::uint32_t v : fat) u32(out, v);
    for (std::uint32_t d = 0; d < nDifat; ++d) {
      for (std::uint32_t k = 0; k < 127; ++k) {
        const std::uint32_t i = 109 + d * 127 + k;
        u32(out, i < nFat ? primeiroFat + i : kLivre);
      }
      u32(out, d + 1 < nDifat ? primeiroDifat + d + 1 : kFim);
    }
    return out;
  }

  platform::os::TempFileBeside m_temp;
  OrdemCelulas m_ordem;
  std::string m_aba;
  std::vector<Celula> m_celulas;
  std::unordered_map<std::string, unsigned> m_indices;
  std::vector<const std::string*> m_textos;
  std::size_t m_totalTextos = 0;
  std::map<std::string, unsigned> m_mascaras;
  std::map<int, double> m_larguras;
};

}  // namespace

std::unique_ptr<TPlanilha> CriaXls(const std::string& arquivo, std::string_view aba) {
  return std::make_unique<PlanilhaXls>(arquivo, aba);
}

}  // namespace core::planilha
