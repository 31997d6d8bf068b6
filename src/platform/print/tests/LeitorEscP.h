// LeitorEscP.h - reads the Epson ESC/P bytes of a dot-matrix job back into
// readable text, for tests; written from the printer's command set, not
// from the writer (RDprint.cpp).
//
//   ESC/P lpp=8 linhas=86 cpi=20 tabela=1
//   === página 1 ===
//   0001|text of line 1, right-trimmed
//   ...
//   --- estilos
//   6,117 expandido "000123"
//
// Each page lists the lines up to the last one with text; a column comes
// from the last ESC $ (1/60 inch) at the current pitch. Bytes 0x80-0xFF come
// back as their PC437 characters where the table below has them, else as
// "\xNN". A command it does not know is written into the text as "<ESC x>".
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace platform::print::teste {

struct LeituraEscP {
  std::string texto;      ///< the readable form above
  int paginas = 0;
  bool ok = true;         ///< false when a command was cut short or unknown
  /// Line `linha` (1-based) of page `pagina` (1-based), right-trimmed; "" past the end.
  std::string Linha(int pagina, int linha) const {
    auto p = linhas.find(pagina);
    if (p == linhas.end()) return "";
    auto l = p->second.find(linha);
    return l == p->second.end() ? "" : l->second;
  }
  std::map<int, std::map<int, std::string>> linhas;
};

inline LeituraEscP LeEscP(const std::string& b) {
  LeituraEscP r;
  struct Celula {
    std::string c = " ";
  };
  std::map<int, std::map<int, std::vector<Celula>>> grade;  // page, line, cells
  std::vector<std::string> estilos;
  int lpp = 6, linhasPagina = 66, tabela = 0;
  bool condensado = false;
  double cpiBase = 10;  // 10 (ESC P), 12 (ESC M), 15 (ESC g)
  auto cpi = [&] { return condensado ? (cpiBase == 10 ? 17.14 : cpiBase == 12 ? 20 : cpiBase) : cpiBase; };
  double cpiPadrao = 0;
  bool padraoLido = false;
  int pagina = 1, linha = 1, coluna = 1;
  std::string ativos;  // the styles on, for the style list
  bool bold = false, ital = false, sub = false, exp = false;
  auto nomeEstilos = [&] {
    std::string n;
    auto add = [&](bool on, const char* s) {
      if (on) n += (n.empty() ? "" : " ") + std::string(s);
    };
    add(bold, "negrito");
    add(ital, "italico");
    add(sub, "sublinhado");
    add(exp, "expandido");
    if (padraoLido && cpi() != cpiPadrao) {
      const double c = cpi();
      add(true, c == 12 ? "comp12" : c == 15 ? "comp15" : c == 20 ? "comp20" : c > 17 && c < 17.2 ? "comp17" : "comp?");
    }
    return n;
  };
  std::string trecho;
  int trechoLinha = 0, trechoColuna = 0;
  auto fechaTrecho = [&] {
    if (!trecho.empty() && !ativos.empty())
      estilos.push_back(std::to_string(trechoLinha) + "," + std::to_string(trechoColuna) + " " + ativos +
                        " \"" + trecho + "\"");
    trecho.clear();
  };
  auto poe = [&](const std::string& ch) {
    const std::string agora = nomeEstilos();
    if (agora != ativos || trecho.empty()) {
      fechaTrecho();
      ativos = agora;
      trechoLinha = linha;
      trechoColuna = coluna;
    }
    trecho += ch;
    auto& cells = grade[pagina][linha];
    if (int(cells.size()) < coluna) cells.resize(std::size_t(coluna));
    cells[std::size_t(coluna) - 1].c = ch;
    ++coluna;
  };
  static const std::map<unsigned char, const char*> pc437 = {
      {0x80, "Ç"}, {0x81, "ü"}, {0x82, "é"}, {0x83, "â"}, {0x84, "ä"}, {0x85, "à"}, {0x87, "ç"},
      {0x88, "ê"}, {0x8A, "è"}, {0x8D, "í"}, {0x90, "É"}, {0x93, "ô"}, {0xA0, "á"}, {0xA2, "ó"},
      {0xA3, "ú"}, {0xA4, "ñ"}, {0xA5, "Ñ"}, {0xA6, "ª"}, {0xA7, "º"}, {0xAB, "½"}, {0xF8, "°"},
      {0xFD, "²"}};
  auto desconhecido = [&](std::string s) {
    r.ok = false;
    for (char c : s) poe(std::string(1, c));
  };
  for (std::size_t i = 0; i < b.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    auto arg = [&](std::size_t k) -> int {
      if (i + k >= b.size()) {
        r.ok = false;
        return 0;
      }
      return static_cast<unsigned char>(b[i + k]);
    };
    if (c == 0x1B) {
      const int x = arg(1);
      switch (x) {
        case '@': lpp = 6; linhasPagina = 66; cpiBase = 10; condensado = false; i += 1; break;
        case 't': tabela = arg(2); i += 2; break;
        case '0': lpp = 8; i += 1; break;
        case '2': lpp = 6; i += 1; break;
        case 'C': linhasPagina = arg(2); i += 2; break;
        case 'P': cpiBase = 10; i += 1; break;
        case 'M': cpiBase = 12; i += 1; break;
        case 'g': cpiBase = 15; i += 1; break;
        case 'E': bold = true; i += 1; break;
        case 'F': bold = false; i += 1; break;
        case '4': ital = true; i += 1; break;
        case '5': ital = false; i += 1; break;
        case '-': sub = arg(2) == '1' || arg(2) == 1; i += 2; break;
        case 'W': exp = arg(2) == '1' || arg(2) == 1; i += 2; break;
        case '$': {
          const int u = arg(2) + 256 * arg(3);
          coluna = int(std::lround(u * cpi() / 60.0)) + 1;
          i += 3;
          break;
        }
        default: desconhecido("<ESC " + std::string(1, char(x)) + ">"); i += 1; break;
      }
      continue;
    }
    switch (c) {
      case 0x0F:
        condensado = true;
        if (!padraoLido) {
          cpiPadrao = cpi();
          padraoLido = true;
        }
        continue;
      case 0x12:
        condensado = false;
        if (!padraoLido) {
          cpiPadrao = cpi();
          padraoLido = true;
        }
        continue;
      case '\r': coluna = 1; continue;
      case '\n': ++linha; continue;
      case '\f':
        fechaTrecho();
        ++pagina;
        linha = 1;
        coluna = 1;
        continue;
      default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
      poe(std::string(1, char(c)));
    } else if (c >= 0x80) {
      auto k = pc437.find(c);
      if (k != pc437.end()) {
        poe(k->second);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        poe(hex);
      }
    } else {
      desconhecido("<" + std::to_string(c) + ">");
    }
  }
  fechaTrecho();
  r.paginas = b.empty() || b.back() != '\f' ? pagina : pagina - 1;
  char cab[96];
  std::snprintf(cab, sizeof cab, "ESC/P lpp=%d linhas=%d cpi=%g tabela=%d\n", lpp, linhasPagina,
                std::round(cpiPadrao * 100) / 100, tabela);
  r.texto = cab;
  for (int p = 1; p <= r.paginas; ++p) {
    r.texto += "=== página " + std::to_string(p) + " ===\n";
    int ultima = 0;
    for (auto& [l, cells] : grade[p]) {
      std::string s;
      for (auto& ce : cells) s += ce.c;
      while (!s.empty() && s.back() == ' ') s.pop_back();
      if (!s.empty()) {
        r.linhas[p][l] = s;
        ultima = l;
      }
    }
    for (int l = 1; l <= ultima; ++l) {
      char n[16];
      std::snprintf(n, sizeof n, "%04d|", l);
      r.texto += n + r.Linha(p, l) + "\n";
    }
  }
  r.texto += "--- estilos\n";
  for (const std::string& e : estilos) r.texto += e + "\n";
  return r;
}

}  // namespace platform::print::teste
