/*
 * Checks how a setting is looked up: a value set for tests wins over the environment, which wins
 * over the settings file, which wins over the caller's default. The file's content is cached on
 * first use, so the fixture's write helper saves the text and then calls ReloadSettings.
 * Overrides, environment and cache belong to the whole process, and TearDown therefore resets them
 * after each test. A file that is named but cannot be used raises ESettingsError at the lookup
 * instead of falling back to defaults.
 */
#include "platform/os/Settings.h"

#include "platform/os/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace platform::os;

namespace {

// Points TALVO_SETTINGS at a temporary file for one test.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the path is set here; a test that needs a file calls write.
    m_path = JoinPath(TempDir(), "talvo_settings_test_" + std::to_string(::getpid()) + ".ini");
    setenv("TALVO_SETTINGS", m_path.c_str(), 1);
  }
  void TearDown() override {
    std::remove(m_path.c_str());
    unsetenv("TALVO_SETTINGS");
    unsetenv("TALVO_SENHAROLEAPLICACAO");
    unsetenv("TALVO_BOLETO_CHAVE");
    // An empty optional removes the override, so it cannot hide the file or the environment in a
    // later test.
    SetSettingForTest("SenhaRoleAplicacao", std::nullopt);
    ReloadSettings();
  }
  void write(const char* text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the reload.
    std::ofstream(m_path, std::ios::binary) << text;
    ReloadSettings();
  }
  std::string m_path;
};

}  // namespace

TEST_F(SettingsTest, FileLinesAndSections) {
  // The blank section "[ ]" ends [Boleto], which is why Duplicado is found without a prefix, and
  // its first value wins. Url is split at its first "=" only, and the quotes keep the spaces of
  // Espacos that trimming would remove.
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
    // The "<def>" marker tells an absent name from one present but empty, such as Vazio.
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
  // The variable's name is TALVO_ plus the setting's name in capitals, with the dot of a section
  // turned into an underscore: boleto.chave becomes TALVO_BOLETO_CHAVE.
  setenv("TALVO_BOLETO_CHAVE", "ambiente", 1);
  EXPECT_EQ(Setting("SenhaRoleAplicacao"), "do-ambiente");
  EXPECT_EQ(Setting("boleto.chave"), "ambiente");
  SetSettingForTest("SenhaRoleAplicacao", "do-teste");
  EXPECT_EQ(Setting("SenhaRoleAplicacao"), "do-teste");
  SetSettingForTest("SenhaRoleAplicacao", std::nullopt);
  EXPECT_EQ(Setting("SenhaRoleAplicacao"), "do-ambiente");
}

TEST_F(SettingsTest, WithoutAFileTheDefaultsHold) {
  unsetenv("TALVO_SETTINGS");  // and no talvo.ini beside the test
  ReloadSettings();
  EXPECT_EQ(Setting("Qualquer", "padrao"), "padrao");
  EXPECT_EQ(Setting("Qualquer"), "");
  EXPECT_EQ(SettingsFilePath(), "");
}

// A named file that cannot be read as settings is refused, naming it, and
// never read endlessly: the deployment would otherwise run on defaults.
TEST_F(SettingsTest, AFileThatCannotBeReadIsRefusedNamingIt) {
  const std::string dir = JoinPath(TempDir(), "talvo_settings_test.d");
  const std::string fifo = JoinPath(TempDir(), "talvo_settings_test.fifo");
  const std::string big = JoinPath(TempDir(), "talvo_settings_test.big");
  std::filesystem::create_directories(dir);
  // mkfifo fails on a name that exists, so a pipe left by an interrupted run has to go first.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 2 << 20 is 2 MiB, twice the limit the message names. The valid first line would let a reader
  // that merely cut the file short return "1".
  std::ofstream(big, std::ios::binary) << "Valor=1\n" << std::string(2 << 20, '#');
  const std::string locked = JoinPath(TempDir(), "talvo_settings_test.locked");
  std::ofstream(locked) << "Valor=1\n";
  ::chmod(locked.c_str(), 0);
  struct Caso {
    const char* nome;
    std::string path;
    const char* motivo;
  };
  std::vector<Caso> casos = {
      {"missing", JoinPath(TempDir(), "talvo_settings_test.absent"), "No such file"},
      {"a folder", dir, "folder"},
      {"a named pipe", fifo, "not a regular file"},
      {"a device without end", "/dev/zero", "not a regular file"},
      {"too large", big, "1 MiB"},
  };
  if (::access(locked.c_str(), R_OK) != 0)  // the superuser reads it all the same
    casos.push_back({"unreadable", locked, "Permission denied"});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    setenv("TALVO_SETTINGS", c.path.c_str(), 1);
    ReloadSettings();
    try {
      // The refusal is expected from this first lookup; ReloadSettings stands outside the try and
      // must not throw.
      Setting("Valor");
      ADD_FAILURE() << "read";
    } catch (const ESettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << e.what();
    }
    // The failure is not used up by the first lookup: later calls throw as well.
    EXPECT_THROW(SettingsFilePath(), ESettingsError);
    EXPECT_THROW(SettingsFilePath(), platform::Exception);  // one of the family
  }
  for (const std::string& p : {fifo, big, locked, dir}) std::filesystem::remove(p);
}

TEST_F(SettingsTest, FileIsReadOnce) {
  write("Valor=1\n");
  EXPECT_EQ(Setting("Valor"), "1");
  // Written straight to the file, because the write helper would also reload and hide the caching
  // under test.
  std::ofstream(m_path, std::ios::binary) << "Valor=2\n";
  EXPECT_EQ(Setting("Valor"), "1");
  ReloadSettings();
  EXPECT_EQ(Setting("Valor"), "2");
}
