// AtomicFile_test.cpp - whole-or-nothing saves: content, replacement, and
// failures while writing or renaming leaving the target as it was.
#include "platform/os/AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/StringList.h"
#include "platform/os/Paths.h"

namespace fs = std::filesystem;
using namespace platform::os;

namespace {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string modelo = JoinPath(TempDir(), "atomic_XXXXXX");
    ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
    m_dir = modelo;
  }
  void TearDown() override {
    FailNthFileWrite(0);
    fs::remove_all(m_dir);
  }
  std::string caminho(const char* nome) const { return (m_dir / nome).string(); }
  static std::string conteudo(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t arquivos() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {}));
  }
  fs::path m_dir;
};

platform::TStringList linhas(std::size_t n, std::size_t largura) {
  platform::TStringList l;
  for (std::size_t i = 0; i < n; ++i) l.Add(std::string(largura, static_cast<char>('a' + i % 26)));
  return l;
}

TEST_F(AtomicFile, WritesLinesEndedByCrLfAndReplaces) {
  const std::string p = caminho("remessa.txt");
  platform::TStringList l;
  l.Add("um");
  l.Add("");
  l.Add("tres");
  ASSERT_TRUE(SaveLinesAtomically(l, p));
  EXPECT_EQ(conteudo(p), "um\r\n\r\ntres\r\n");
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::owner_write, fs::perms::owner_write);

  // a second save replaces the whole file, also with a shorter text
  l.Clear();
  l.Add("x");
  ASSERT_TRUE(SaveLinesAtomically(l, p));
  EXPECT_EQ(conteudo(p), "x\r\n");
  EXPECT_EQ(arquivos(), 1u);

  // a text longer than one block arrives whole
  const platform::TStringList grande = linhas(1000, 400);
  ASSERT_TRUE(SaveLinesAtomically(grande, p));
  EXPECT_EQ(conteudo(p), grande.Text());
}

TEST_F(AtomicFile, FailureLeavesTargetAsItWas) {
  const std::string p = caminho("remessa.txt");
  const platform::TStringList grande = linhas(1000, 400);  // about seven blocks

  // no file before: none after
  FailNthFileWrite(3);
  SaveResult r = SaveLinesAtomically(grande, p);
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("remessa.txt"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(arquivos(), 0u);

  // an older file stays untouched
  platform::TStringList antigo;
  antigo.Add("antigo");
  ASSERT_TRUE(SaveLinesAtomically(antigo, p));
  FailNthFileWrite(2);
  EXPECT_FALSE(SaveLinesAtomically(grande, p));
  EXPECT_EQ(conteudo(p), "antigo\r\n");
  EXPECT_EQ(arquivos(), 1u);
}

TEST_F(AtomicFile, RefusedTargets) {
  platform::TStringList l;
  l.Add("x");
  // a folder under the name: the rename fails and the temporary goes away
  fs::create_directory(caminho("pasta"));
  EXPECT_FALSE(SaveLinesAtomically(l, caminho("pasta")));
  EXPECT_EQ(arquivos(), 1u);
  EXPECT_FALSE(SaveLinesAtomically(l, caminho("nao/existe.txt")));
  EXPECT_FALSE(SaveLinesAtomically(l, ""));
  EXPECT_FALSE(SaveLinesAtomically(l, caminho("pasta") + "/"));
}

TEST_F(AtomicFile, TempFileBesideCommitsOrLeavesNothing) {
  const std::string p = caminho("livro.xls");
  std::ofstream(p) << "antigo";
  {
    TempFileBeside t(p);
    EXPECT_EQ(fs::path(t.Path()).parent_path(), fs::path(p).parent_path());
    EXPECT_EQ(::write(t.Fd(), "novo", 4), 4);
  }  // dropped: the target stays, the temporary goes
  EXPECT_EQ(conteudo(p), "antigo");
  EXPECT_EQ(arquivos(), 1u);
  {
    TempFileBeside t(p);
    EXPECT_EQ(::write(t.Fd(), "novo", 4), 4);
    t.Commit();
  }
  EXPECT_EQ(conteudo(p), "novo");
  EXPECT_EQ(arquivos(), 1u);
  // a folder that is not there is named in the user's words
  try {
    TempFileBeside t(caminho("nao/existe.xls"));
    ADD_FAILURE() << "made";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "A pasta \"" + caminho("nao") + "\" não existe.");
  }
}

}  // namespace
