// RDprint_test.cpp - the dot-matrix component: the grid of cells, the
// printer's bytes (read back by LeitorEscP.h) and the job's road to lp.
#include "platform/print/RDprint.h"

#include "platform/os/Settings.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/tests/LeitorEscP.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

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

TEST_F(RDprint, SetupDizSeConfirmou) {
  TRDprint rd;
  platform::vcl::TScriptedDriver script;
  script.Reply(platform::vcl::mrOk).Reply(platform::vcl::mrCancel);
  EXPECT_TRUE(rd.Setup());
  EXPECT_FALSE(rd.Setup());
}

}  // namespace
