/*
 * Checks the path helpers in two ways: tables of plain strings for joining and for plain file
 * names, and real entries on disk for the private temporary folder. For the latter, the fixture
 * points TMPDIR at a scratch root of its own, so PrivateTempDir works there and can be given a
 * link, an open folder or a file in its place. The previous TMPDIR comes back before the scratch
 * root is deleted.
 */
#include "platform/os/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform::os;
namespace fs = std::filesystem;

TEST(Paths, Folders) {
  const std::string exe = ExecutableDir();
  EXPECT_TRUE(std::filesystem::exists(JoinPath(exe, "platform_os_tests")));
  EXPECT_EQ(HostFile("talvo.ini"), exe + "/talvo.ini");
  EXPECT_TRUE(std::filesystem::is_directory(TempDir()));
}

TEST(Paths, JoinPath) {
  struct Caso { const char* dir; const char* nome; const char* esperado; };
  // Slashes at the seam collapse to one, so "/a//" with "/b" gives "/a/b". An empty side adds no
  // separator: "" with "b" stays "b" and does not turn into the absolute "/b".
  constexpr Caso kCasos[] = {
      {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a//", "/b", "/a/b"}, {"/", "b", "/b"},
      {"", "b", "b"}, {"/a", "", "/a"}, {"a", "b/c", "a/b/c"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(std::string(c.dir) + " + " + c.nome);
    EXPECT_EQ(JoinPath(c.dir, c.nome), c.esperado);
  }
}

TEST(Paths, PlainFileNames) {
  for (const char* ok : {"nota.xml", "a b.txt", ".oculto", "..x"}) EXPECT_TRUE(IsPlainFileName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "../etc/passwd", "a/b", "a\\b", "/abs"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  // The explicit length 3 keeps the NUL inside the view; built from the literal alone, the view
  // would end at "a" and be a plain name.
  EXPECT_FALSE(IsPlainFileName(std::string_view("a\0b", 3)));
}

// ---- the private temporary folder ------------------------------------------------

namespace {

class PastaPrivada : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz = fs::temp_directory_path() / ("privada_" + std::to_string(::getpid()));
    fs::remove_all(raiz);
    fs::create_directories(raiz);
    const char* t = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one are both kept as "", and TearDown unsets the variable for
    // both.
    tmpAntes = t ? t : "";
    ::setenv("TMPDIR", raiz.c_str(), 1);
    esperada = raiz / ("talvo-" + std::to_string(::geteuid()));
  }
  void TearDown() override {
    if (tmpAntes.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", tmpAntes.c_str(), 1);
    fs::remove_all(raiz);
  }
  fs::path raiz, esperada;
  std::string tmpAntes;
};

TEST_F(PastaPrivada, CriadaSoParaODono) {
  EXPECT_EQ(PrivateTempDir(), esperada.string());
  struct stat st {};
  ASSERT_EQ(::lstat(esperada.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(PrivateTempDir(), esperada.string());  // already there
}

// The three refused entries take the same name in turn, so each is removed before the next is
// made.
TEST_F(PastaPrivada, LinkOuPastaAbertaRecusados) {
  fs::create_directories(raiz / "alheia");
  fs::create_directory_symlink(raiz / "alheia", esperada);
  EXPECT_THROW(PrivateTempDir(), EInOutError);
  fs::remove(esperada);
  fs::create_directory(esperada);
  fs::permissions(esperada, fs::perms::owner_all | fs::perms::others_all);
  EXPECT_THROW(PrivateTempDir(), EInOutError);
  fs::remove(esperada);
  std::ofstream(esperada.string()) << "x";
  EXPECT_THROW(PrivateTempDir(), EInOutError);
}

}  // namespace
