#include "platform/os/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform::os;

TEST(Paths, Folders) {
  const std::string exe = ExecutableDir();
  EXPECT_TRUE(std::filesystem::exists(JoinPath(exe, "platform_os_tests")));
  EXPECT_EQ(HostFile("talvo.ini"), exe + "/talvo.ini");
  EXPECT_TRUE(std::filesystem::is_directory(TempDir()));
}

TEST(Paths, JoinPath) {
  struct Caso { const char* dir; const char* nome; const char* esperado; };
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
  EXPECT_FALSE(IsPlainFileName(std::string_view("a\0b", 3)));
}
