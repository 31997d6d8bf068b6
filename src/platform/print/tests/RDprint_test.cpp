// RDprint_test.cpp - the dot-matrix component: the grid of cells, the
// printer's bytes (read back by LeitorEscP.h) and the job's road to lp.
#include "platform/print/RDprint.h"

#include "platform/os/Settings.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/Devices.h"
#include "platform/print/Render.h"
#include "platform/print/Viewer.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/print/tests/LeitorEscP.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace {

using platform::print::TRDprint;
using platform::print::teste::LeEscP;

class RDprint : public ::testing::Test {
 protected:
  void SetUp() override {
    char modelo[] = "/tmp/rdprint-teste-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    pasta = modelo;
    platform::os::SetSettingForTest("PastaImpressaoMatricial", pasta);
  }
  void TearDown() override {
    platform::os::SetSettingForTest("PastaImpressaoMatricial", std::nullopt);
    platform::os::SetSettingForTest("FilaImpressoraLPT1", std::nullopt);
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
  }
  std::string pasta;
  platform::os::FakeShell shell;
};

TEST_F(RDprint, SobrescreveEGuardaOQuePassaDaLargura) {
  TRDprint rd;
  rd.TamanhoQteColunas = 10;
  rd.TamanhoQteLinhas = 3;
  rd.Abrir();
  rd.Imp(1, 1, "ABCDEFGH");
  rd.Imp(1, 3, "xy");           // overwrites C and D
  rd.Imp(1, 9, "123456");       // past column 10: kept
  rd.Imp(5, 2, "fora");         // past line 3: kept
  rd.Imp(2, 4, "  ");           // blanks overwrite too
  rd.Imp(2, 1, "PQRSTU");
  rd.Imp(2, 3, "  ");
  ASSERT_TRUE(rd.Fechar());
  ASSERT_EQ(shell.impressos.size(), 1u);
  const auto l = LeEscP(shell.impressos[0]);
  EXPECT_TRUE(l.ok);
  EXPECT_EQ(l.Linha(1, 1), "ABxyEFGH123456");
  EXPECT_EQ(l.Linha(1, 2), "PQ  TU");
  EXPECT_EQ(l.Linha(1, 5), " fora");
}

TEST_F(RDprint, BytesDaPagina) {
  TRDprint rd;
  rd.TamanhoQteColunas = 40;
  rd.TamanhoQteLinhas = 12;
  rd.TamanhoQteLPP = platform::print::TQteLpp::Oito;
  rd.FonteTamanhoPadrao = platform::print::TTamanhoFonte::S12cpp;
  rd.Abrir();
  rd.Imp(1, 3, "AB");
  rd.ImpF(2, 5, "N", platform::print::negrito | platform::print::expandido);
  rd.Novapagina();
  rd.ImpF(1, 1, "c", platform::print::comp20);
  rd.Novapagina();
  ASSERT_TRUE(rd.Fechar());
  // reset, PC437, 8 lpi, 12 lines, 12 cpi; column 3 at 2 * 5/60 inch; the second page's
  // condensed run puts the default pitch back; the trailing empty page is not fed
  const std::string esperado = std::string("\x1b@\x1bt\x01\x1b" "0\x1b" "C\x0c\x1bM\x12", 13) +
                               std::string("\x1b$\x0a\x00" "AB\r\n", 8) +
                               std::string("\x1b$\x14\x00\x1b" "E\x1bW1N\x1b" "F\x1bW0\f", 16) +
                               std::string("\x1b$\x00\x00\x1bM\x0f" "c\x1bM\x12\f", 12);
  ASSERT_EQ(shell.impressos.size(), 1u);
  EXPECT_EQ(shell.impressos[0], esperado);
  const auto l = LeEscP(shell.impressos[0]);
  EXPECT_EQ(l.texto,
            "ESC/P lpp=8 linhas=12 cpi=12 tabela=1\n"
            "=== página 1 ===\n0001|  AB\n0002|    N\n"
            "=== página 2 ===\n0001|c\n"
            "--- estilos\n2,5 negrito expandido \"N\"\n1,1 comp20 \"c\"\n");
}

TEST_F(RDprint, TabelaDeCodigos) {
  TRDprint rd;
  rd.Transliteracao = [](std::string_view t) {
    std::string r(t);
    if (r == "AÇÃO") r = "ACAO";
    return r;
  };
  rd.Abrir();
  rd.Imp(1, 1, "AÇÃO");       // transliterated first
  rd.Imp(2, 1, "nº 5, 1ª, 20°");  // left by the transliteration: PC437
  rd.Imp(3, 1, "€\t");          // outside the table: '?'
  ASSERT_TRUE(rd.Fechar());
  const std::string& b = shell.impressos.at(0);
  EXPECT_NE(b.find("n\xa7 5, 1\xa6, 20\xf8"), std::string::npos);
  const auto l = LeEscP(b);
  EXPECT_EQ(l.Linha(1, 1), "ACAO");
  EXPECT_EQ(l.Linha(1, 2), "nº 5, 1ª, 20°");
  EXPECT_EQ(l.Linha(1, 3), "??");
}

TEST_F(RDprint, TransliteracaoDeAsciiEmTrechoLongo) {
  // a printable character the transliteration changes is found at any place of a long ASCII run
  TRDprint rd;
  rd.Transliteracao = [](std::string_view t) {
    std::string r(t);
    for (char& c : r)
      if (c == '"' || c == '\'') c = ' ';
    return r;
  };
  rd.Abrir();
  rd.Imp(1, 1, "ABCDEFGHIJKLMNOP\"QRSTUVWXYZ");
  rd.Imp(2, 1, "ABCDEFG'HIJKLMNOPQRSTUVWXYZ0123456789");
  rd.Imp(3, 5, "SEM ASPAS NESTA LINHA LONGA");
  rd.Imp(4, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\"");
  ASSERT_TRUE(rd.Fechar());
  const auto l = LeEscP(shell.impressos.at(0));
  EXPECT_EQ(l.Linha(1, 1), "ABCDEFGHIJKLMNOP QRSTUVWXYZ");
  EXPECT_EQ(l.Linha(1, 2), "ABCDEFG HIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_EQ(l.Linha(1, 3), "    SEM ASPAS NESTA LINHA LONGA");
  EXPECT_EQ(l.Linha(1, 4), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
}

TEST_F(RDprint, TextoSobreCaracteresLargos) {
  // a text past ASCII over cells past ASCII: a cell a character, a broken sequence U+FFFD a byte,
  // the cells written lose their old characters and the ones beyond keep theirs
  TRDprint rd;
  rd.Abrir();
  rd.Imp(1, 1, "çççççççç");
  rd.Imp(1, 2, "a\xC3z\xC1\x81é");
  const auto& linha = rd.Paginas().at(0).linhas.at(0);
  const std::u32string esperado = U"ça\uFFFDzAéçç";
  ASSERT_GE(linha.size(), esperado.size());
  for (std::size_t k = 0; k < esperado.size(); ++k) EXPECT_EQ(linha.Celula(k).ponto, esperado[k]) << k;
  EXPECT_EQ(linha.Fim(), esperado.size());
  EXPECT_EQ(linha.Largos().size(), 5u);  // ç, U+FFFD, é, ç, ç
  rd.Cancelar();
}

TEST_F(RDprint, CaminhoAteOLp) {
  TRDprint rd;
  // nothing placed: no job
  rd.Abrir();
  EXPECT_FALSE(rd.Fechar());
  EXPECT_FALSE(rd.Fechar());
  EXPECT_TRUE(shell.chamadas.empty());
  // the queue of the port's setting, the file private to its owner
  platform::os::SetSettingForTest("FilaImpressoraLPT1", "matricial");
  rd.Abrir();
  rd.Imp(1, 1, "x");
  ASSERT_TRUE(rd.Fechar());
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_EQ(shell.chamadas[0], "start lp -d matricial -o raw " + rd.UltimoArquivo());
  EXPECT_EQ(rd.UltimoArquivo().rfind(pasta + "/", 0), 0u);
  struct stat st{};
  ASSERT_EQ(::stat(rd.UltimoArquivo().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // lp that does not start: an error, the document closed
  shell.naoInicia = true;
  rd.Abrir();
  rd.Imp(1, 1, "y");
  EXPECT_THROW(rd.Fechar(), platform::Exception);
  EXPECT_FALSE(rd.Aberto());
}

TEST_F(RDprint, CancelarEAbrirDeNovoDescartamOTrabalho) {
  {
    TRDprint rd;
    rd.Abrir();
    rd.Imp(1, 1, "perdido");
    rd.Abrir();  // the open job is cancelled
    EXPECT_TRUE(rd.Paginas().at(0).linhas.empty());
    rd.Imp(1, 1, "valido");
    rd.Cancelar();
    EXPECT_FALSE(rd.Aberto());
    EXPECT_FALSE(rd.Fechar());
    EXPECT_THROW(rd.Imp(1, 1, "fechado"), platform::Exception);
    rd.Abrir();
    rd.Imp(1, 1, "no fim");
  }  // destroyed open: cancelled
  EXPECT_TRUE(shell.chamadas.empty());
}

TEST_F(RDprint, TrabalhoSeguinteNaoHerdaCelulasDoAnterior) {
  // the second job on a component that printed and cancelled long, styled lines holds the same
  // cells as on a new component: the rows it takes over come blank
  auto segundo = [](TRDprint& rd) {
    rd.Abrir();
    rd.Imp(1, 3, "curto");
    rd.ImpF(2, 1, "ação", platform::print::negrito);
    rd.Novapagina();
    rd.Imp(3, 70, "fim");
  };
  TRDprint novo;
  segundo(novo);
  TRDprint usado;
  for (bool envia : {true, false}) {
    usado.Abrir();
    for (int l = 1; l <= 4; ++l) usado.ImpF(l, 1, std::string(120, 'X') + "çé", platform::print::expandido);
    usado.Novapagina();
    usado.Imp(3, 1, std::string(90, 'Y'));
    if (envia)
      ASSERT_TRUE(usado.Fechar());
    else
      usado.Cancelar();
  }
  segundo(usado);
  ASSERT_EQ(usado.Paginas().size(), novo.Paginas().size());
  for (std::size_t p = 0; p < novo.Paginas().size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(usado.Paginas()[p].linhas, novo.Paginas()[p].linhas);
  }
}

TEST_F(RDprint, SetupDizSeConfirmou) {
  TRDprint rd;
  platform::vcl::TScriptedDriver script;
  script.Reply(platform::vcl::mrOk).Reply(platform::vcl::mrCancel);
  EXPECT_TRUE(rd.Setup());
  rd.CaptionSetup = "Configuração da Impressora";
  EXPECT_FALSE(rd.Setup());
  const auto& t = platform::vcl::Transcript();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[t.size() - 2].caption, "Imprimir");
  EXPECT_EQ(t.back().caption, "Configuração da Impressora");
}

}  // namespace

// ---- the preview --------------------------------------------------------------------------

namespace {

/// Each line with its runs of blanks made one and a page's leading empty lines dropped (pdftotext
/// -layout spaces columns by its own measure and starts a page at its first text).
std::string semBrancosRepetidos(const std::string& t) {
  std::string r;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool inicio = r.empty() || r.back() == '\n' || r.back() == '\f';
    if (t[i] == ' ' && (inicio || r.back() == ' ')) continue;
    if (t[i] == '\n' && (r.empty() || r.back() == '\f')) continue;
    r += t[i];
  }
  std::string s;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (!(r[i] == ' ' && (i + 1 == r.size() || r[i + 1] == '\n'))) s += r[i];
  return s;
}

/// The readable lines of the bytes (without the heading and the style list), one page after another.
std::string linhasLidas(const platform::print::teste::LeituraEscP& l) {
  std::string r;
  for (const auto& [pagina, linhas] : l.linhas) {
    int ultima = 0;
    for (const auto& [n, texto] : linhas) {
      for (; ultima + 1 < n; ++ultima) r += "\n";
      r += texto + "\n";
      ultima = n;
    }
    r += "\f";
  }
  return r;
}

}  // namespace

// The preview's PDF reads as the printer's bytes do; its columns fall at the page's pitch.
TEST_F(RDprint, PreviewDesenhaComoAImpressora) {
  using namespace platform::print;
  TRDprint rd;
  rd.TamanhoQteColunas = 80;
  rd.TamanhoQteLinhas = 20;
  rd.FonteTamanhoPadrao = TTamanhoFonte::S10cpp;
  rd.Abrir();
  rd.Imp(1, 1, "NOTA FISCAL DE ENTRADA");
  rd.Imp(2, 41, "X");
  rd.Imp(3, 5, "CODIGO  DESCRICAO          QTDE");
  rd.ImpF(4, 10, "004520", negrito);
  rd.Novapagina();
  rd.Imp(2, 3, "SEGUNDA PAGINA");
  const std::vector<TPaginaMatricial> paginas = rd.Paginas();
  const TFormatoMatricial formato{80, 20, TQteLpp::Seis, TTamanhoFonte::S10cpp};
  const TReportDocument doc = DocumentoMatricial(paginas, formato, {});
  ASSERT_EQ(doc.PageCount(), 2);
  EXPECT_NEAR(doc.pages[0].WidthPx(), 8 * 96, 1e-6);
  EXPECT_NEAR(doc.pages[0].HeightPx(), 20.0 / 6 * 96, 1e-6);
  // the glyph of column 41 at 40 columns of 1/10 inch
  const TDrawOp& x = doc.pages[0].ops[1];
  EXPECT_EQ(doc.pages[0].TextOf(x), "X");
  EXPECT_NEAR(doc.pages[0].glyphs[x.firstGlyph].x, 384, 1e-6);
  // a run keeps its blanks, one glyph a character
  EXPECT_EQ(doc.pages[0].TextOf(doc.pages[0].ops[2]), "CODIGO  DESCRICAO          QTDE");
  EXPECT_EQ(doc.pages[0].ops[2].glyphCount, 31u);

  if (!platform::print::teste::Have("pdftotext") || !platform::print::teste::Have("pdftoppm"))
    GTEST_FAIL() << "poppler-utils is not installed";
  const std::string pdf = pasta + "/previa.pdf";
  SavePDF(doc, pdf);
  ASSERT_TRUE(rd.Fechar());
  EXPECT_EQ(semBrancosRepetidos(platform::print::teste::PdfText(pdf, true)),
            semBrancosRepetidos(linhasLidas(LeEscP(shell.impressos.at(0)))));
  // page one at 96 dpi: ink in the cell of column 41 on line 2 (x 384-393, y 16-31), none left of it
  platform::print::teste::Run("pdftoppm -r 96 -gray -f 1 -l 1 '" + pdf + "' '" + pasta + "/p'");
  std::string pgm;
  for (const auto& e : std::filesystem::directory_iterator(pasta))
    if (e.path().extension() == ".pgm") pgm = platform::print::teste::Slurp(e.path());
  ASSERT_FALSE(pgm.empty());
  int largura = 0, altura = 0, maximo = 0, lidos = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &largura, &altura, &maximo, &lidos), 3);
  const unsigned char* px = reinterpret_cast<const unsigned char*>(pgm.data()) + lidos + 1;
  ASSERT_EQ(largura, 768);
  auto tinta = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += px[y * largura + x] < 128;
    return n;
  };
  EXPECT_GT(tinta(384, 394, 16, 32), 5);
  EXPECT_EQ(tinta(0, 383, 16, 32), 0);
  EXPECT_EQ(tinta(395, largura, 16, 32), 0);
}

// Fechar with the preview on: closing the window sends nothing (false); its print button sends the job.
TEST_F(RDprint, PreviewFechadaNaoEnvia) {
  for (const char* botao : {"ExitButton", "Print"}) {
    SCOPED_TRACE(botao);
    shell.impressos.clear();
    TRDprint rd;
    rd.OpcoesPreview.Preview = true;
    rd.Abrir();
    rd.Imp(1, 1, "PREVIA");
    platform::vcl::TScriptedDriver script;
    int paginas = 0;
    script.On("RDprintPreview", [&](platform::vcl::TCustomForm& f) {
      paginas = static_cast<platform::print::TReportPreview&>(f).Viewer->PageCount();
      platform::vcl::UserClick(f, botao);
    });
    const bool enviado = rd.Fechar();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(enviado, std::string_view(botao) == "Print");
    EXPECT_EQ(shell.impressos.size(), enviado ? 1u : 0u);
    EXPECT_FALSE(rd.Aberto());
  }
}
