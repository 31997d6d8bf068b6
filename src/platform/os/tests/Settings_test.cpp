#include "platform/os/Settings.h"

#include "platform/os/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace platform::os;

namespace {

// Points TALVO_SETTINGS at a temporary file for one test.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = JoinPath(TempDir(), "talvo_settings_test_" + std::to_string(::getpid()) + ".ini");
    setenv("TALVO_SETTINGS", m_path.c_str(), 1);
  }
  void TearDown() override {
    std::remove(m_path.c_str());
    unsetenv("TALVO_SETTINGS");
    unsetenv("TALVO_SENHAROLEAPLICACAO");
    unsetenv("TALVO_BOLETO_CHAVE");
    SetSettingForTest("SenhaRoleAplicacao", std::nullopt);
    ReloadSettings();
  }
  void write(const char* text) {
    std::ofstream(m_path, std::ios::binary) << text;
    ReloadSettings();
  }
  std::string m_path;
};

}  // namespace

TEST_F(SettingsTest, FileLinesAndSections) {
  write("\xEF\xBB\xBF# comentario\n"
        "; outro comentario\n"
        "SenhaRoleAplicacao = segredo \r\n"
        "Vazio=\n"
        "Url=http://h/x?a=b\n"
        "Espacos=\"  dentro  \"\n"
        "linha sem igual\n"
        "=sem nome\n"
        "[Boleto]\n"
        "Chave=abc123\n"
        "[ ]\n"
        "Duplicado=1\n"
        "Duplicado=2\n");
  struct Caso { const char* nome; const char* esperado; };
  constexpr Caso kCasos[] = {
      {"SenhaRoleAplicacao", "segredo"}, {"senharoleaplicacao", "segredo"},
      {"Url", "http://h/x?a=b"}, {"Espacos", "  dentro  "}, {"Vazio", ""},
      {"boleto.chave", "abc123"}, {"Duplicado", "1"},
      // absent: section keys need their prefix, malformed lines are skipped
      {"Chave", "<def>"}, {"linha sem igual", "<def>"}, {"", "<def>"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(Setting(c.nome, "<def>"), c.esperado);
  }
  EXPECT_TRUE(HasSetting("Vazio"));
  EXPECT_FALSE(HasSetting("Chave"));
  EXPECT_EQ(SettingsFilePath(), m_path);
}

TEST_F(SettingsTest, SourcesInOrder) {
  write("SenhaRoleAplicacao=do-arquivo\n[boleto]\nchave=arquivo\n");
  EXPECT_EQ(Setting("SenhaRoleAplicacao"), "do-arquivo");
  setenv("TALVO_SENHAROLEAPLICACAO", "do-ambiente", 1);
  setenv("TALVO_BOLETO_CHAVE", "ambiente", 1);
  EXPECT_EQ(Setting("SenhaRoleAplicacao"), "do-ambiente");
  EXPECT_EQ(Setting("boleto.chave"), "ambiente");
  SetSettingForTest("SenhaRoleAplicacao", "do-teste");
  EXPECT_EQ(Setting("SenhaRoleAplicacao"), "do-teste");
  SetSettingForTest("SenhaRoleAplicacao", std::nullopt);
  EXPECT_EQ(Setting("SenhaRoleAplicacao"), "do-ambiente");
}

TEST_F(SettingsTest, MissingFileGivesDefaults) {
  std::remove(m_path.c_str());
  ReloadSettings();
  EXPECT_EQ(Setting("Qualquer", "padrao"), "padrao");
  EXPECT_EQ(Setting("Qualquer"), "");
  EXPECT_EQ(SettingsFilePath(), "");
}

TEST_F(SettingsTest, FileIsReadOnce) {
  write("Valor=1\n");
  EXPECT_EQ(Setting("Valor"), "1");
  std::ofstream(m_path, std::ios::binary) << "Valor=2\n";
  EXPECT_EQ(Setting("Valor"), "1");
  ReloadSettings();
  EXPECT_EQ(Setting("Valor"), "2");
}
