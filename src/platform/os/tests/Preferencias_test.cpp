// Preferencias_test.cpp - a user's preferences kept between runs.
#include "platform/os/Preferencias.h"

#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace platform::os;

namespace {

// SetUp only names a path with the process id in it and creates nothing, so the first write has to
// make both folder levels.
class Preferencias : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pasta = "/tmp/preferencias_test_" + std::to_string(::getpid());
    m_arquivo = m_pasta + "/sub/preferencias.ini";
    ::setenv("TALVO_PREFERENCIAS", m_arquivo.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TALVO_PREFERENCIAS");
    // The order runs from the inside out, because rmdir removes only empty folders.
    std::remove(m_arquivo.c_str());
    ::rmdir((m_pasta + "/sub").c_str());
    ::rmdir(m_pasta.c_str());
  }
  std::string m_pasta, m_arquivo;
};

}  // namespace

TEST_F(Preferencias, KeptPerKeyAndNameAcrossWrites) {
  EXPECT_EQ(ArquivoPreferencias(), m_arquivo);
  // nothing there yet: empty, and the first write makes the folders
  EXPECT_EQ(LePreferencia("NotaEntradaImportacaoXML", "caminho"), "");
  ASSERT_TRUE(GravaPreferencia("NotaEntradaImportacaoXML", "caminho", "/srv/cte/entrada"));
  ASSERT_TRUE(GravaPreferencia("NotaEntradaImportacaoXML", "caminhoBackup", "/srv/cte/lidos"));
  ASSERT_TRUE(GravaPreferencia("Outra", "caminho", "/x"));
  // a second write replaces the value; names and keys ignore case; a line break cannot split a value
  ASSERT_TRUE(GravaPreferencia("notaentradaimportacaoxml", "CAMINHO", "/srv/cte/novo\r\n[Outra]"));
  // Only the CR and LF are dropped: the text after them stays in the value and opens no section,
  // which the next checks on "Outra" confirm.
  EXPECT_EQ(LePreferencia("NotaEntradaImportacaoXML", "caminho"), "/srv/cte/novo[Outra]");
  EXPECT_EQ(LePreferencia("NotaEntradaImportacaoXML", "caminhoBackup"), "/srv/cte/lidos");
  EXPECT_EQ(LePreferencia("Outra", "caminho"), "/x");
  EXPECT_EQ(LePreferencia("Outra", "caminhoBackup"), "");
  platform::TStringList linhas;
  ASSERT_TRUE(linhas.LoadFromFile(m_arquivo));
  // Three entries under two names fit in five lines. A second write that appended instead of
  // replacing, or a value broken in two, would raise the count.
  EXPECT_EQ(linhas.Count(), 5);
}

TEST_F(Preferencias, UnwritablePlaceKeepsNothing) {
  ::setenv("TALVO_PREFERENCIAS", "/proc/nao/pode/preferencias.ini", 1);
  // /proc accepts no new folders, so the write fails whoever runs the test. It reports false, and
  // the read that follows gives an empty value instead of throwing.
  EXPECT_FALSE(GravaPreferencia("K", "caminho", "/x"));
  EXPECT_EQ(LePreferencia("K", "caminho"), "");
}
