// Host_test.cpp - the host stand-in run as an operator runs it.
//
// Each case starts the host executable in a fresh data folder with its own
// environment and reads its exit status and messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Saida {
  int status = -1;  ///< exit code; -1 when it did not exit normally
  std::string texto;  ///< stdout and stderr
};

/// Runs the host with args and exactly the environment env; entrada is what
/// a person types (with none, nothing reads the terminal).
Saida roda(const std::vector<std::string>& args, const std::vector<std::string>& env,
           const std::string& entrada = {}) {
  int fds[2];
  int in[2];
  if (::pipe(fds) != 0) return {};
  if (::pipe(in) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(in[1]);
    if (entrada.empty()) ::close(0);
    else ::dup2(in[0], 0);
    ::close(in[0]);
    std::vector<char*> argv{const_cast<char*>(HOST_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(HOST_EXE, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(in[0]);
  // Small enough for the pipe's buffer: written whole before the host reads.
  if (!entrada.empty() && ::write(in[1], entrada.data(), entrada.size()) != ssize_t(entrada.size())) {
    ::close(in[1]);
    ::kill(pid, SIGKILL);
  }
  ::close(in[1]);
  Saida s;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) s.texto.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  s.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("host_test_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    dados = base / "dados";
    ajustes = base / "talvo.ini";
    std::ofstream(ajustes) << "SenhaBanco = " << kSenha << "\nSenhaRoleAplicacao = papel-do-teste\n";
  }
  void TearDown() override { fs::remove_all(base); }

  std::vector<std::string> ambiente(const std::string& settings) const {
    std::vector<std::string> env{"TALVO_SETTINGS=" + settings};
    for (const char* k : {"PATH", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* v = std::getenv(k)) env.push_back(std::string(k) + "=" + v);
    return env;
  }
  /// Files of the data folder holding text.
  std::vector<std::string> guardam(const std::string& text) const {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(dados)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      if (bytes.find(text) != std::string::npos) r.push_back(e.path().string());
    }
    return r;
  }

  static constexpr const char* kSenha = "senha-do-host-1234";
  fs::path base, dados, ajustes;
};

}  // namespace

// A settings file that cannot be read stops the host at once, naming it,
// rather than leaving it to run on defaults or to wait on it for ever.
TEST_F(Host, ASettingsFileThatCannotBeReadStopsItNamingTheFile) {
  const fs::path fifo = base / "ajustes.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(base / "pasta");
  struct Caso {
    const char* nome;
    std::string arquivo;
  };
  const Caso kCasos[] = {
      {"missing", (base / "nao-existe.ini").string()},
      {"a folder", (base / "pasta").string()},
      {"a named pipe", fifo.string()},
      {"a device without end", "/dev/zero"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    const Saida s = roda({"--data", dados.string()}, ambiente(c.arquivo));
    EXPECT_GT(s.status, 0) << s.texto;
    EXPECT_NE(s.texto.find(c.arquivo), std::string::npos) << s.texto;
    EXPECT_FALSE(fs::exists(dados / "suite.db")) << "went on to open the database";
  }
}

// The hand-over password is never left in a file of the data folder, whether
// the library loads or not, and what the host makes there is its owner's only.
TEST_F(Host, NoPasswordInTheDataFolderWhetherTheLibraryLoadsOrNot) {
  struct Caso {
    const char* nome;
    std::vector<std::string> args;
    bool sai0;
  };
  const Caso kCasos[] = {
      {"a library that does not load", {"--lib", (base / "nao-existe.so").string()}, false},
      {"a whole run", {}, true},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    fs::remove_all(dados);
    std::vector<std::string> args{"--data", dados.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Saida s = roda(args, ambiente(ajustes.string()));
    EXPECT_EQ(s.status == 0, c.sai0) << s.texto;
    ASSERT_TRUE(fs::exists(dados / "suite.db")) << s.texto;
    EXPECT_EQ(guardam(kSenha), std::vector<std::string>{});
    EXPECT_EQ(s.texto.find(kSenha), std::string::npos) << "printed";
    EXPECT_EQ(fs::status(dados).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const auto& e : fs::directory_iterator(dados))
      EXPECT_EQ(e.status().permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
          << e.path();
  }
}

// The library's list comes to the person through the window system the host
// handed over at DBSync: the commands typed reach the list's own handlers
// (a search by supplier name, a delete declined) and its dialogs, and the
// next drawing shows what they did.
TEST_F(Host, ThePersonDrivesTheLibrarysListThroughTheHostsWindows) {
  const Saida s = roda({"--data", dados.string(), "--console", "--interactive"}, ambiente(ajustes.string()),
                       "select ComboCampo 4\n"
                       "type Word_Search d'avila\n"
                       "key Enter\n"
                       "click B_Exclui\n"
                       "no\n"
                       "click B_Sair\n");
  EXPECT_EQ(s.status, 0) << s.texto;
  // The list as the search left it: the last drawing before the question.
  const std::size_t pergunta = s.texto.find("Deseja excluir registro?");
  ASSERT_NE(pergunta, std::string::npos) << s.texto;
  const std::size_t desenho = s.texto.rfind("=== Notas Entrada", pergunta);
  ASSERT_NE(desenho, std::string::npos) << s.texto;
  const std::string lista = s.texto.substr(desenho, pergunta - desenho);
  EXPECT_NE(lista.find("Word_Search: D'AVILA"), std::string::npos) << lista;
  EXPECT_NE(lista.find("D'AVILA INSUMOS"), std::string::npos) << lista;
  EXPECT_EQ(lista.find("AGROPECUARIA BOA VISTA"), std::string::npos) << lista;
  EXPECT_NE(s.texto.find("=== Notas Entrada", pergunta), std::string::npos) << "the list closed on the answer";
}

// A clerk's road through the record editor on the demo data: an untouched new invoice closes
// without the saving question, a stored invoice shows the dates the list shows, and closing it
// turns the screen read-only at once.
TEST_F(Host, TheEditorShowsStoredDatesAndFollowsTheClosingAtOnce) {
  const Saida s = roda({"--data", dados.string(), "--console", "--interactive"}, ambiente(ajustes.string()),
                       "click B_Novo\n"
                       "close\n"
                       "type Word_Search 1501\n"
                       "key Enter\n"
                       "cell cxGrid1 1 0\n"
                       "click B_Altera\n"
                       "click b_conferir_nota\n"
                       "close\n"
                       "click B_Sair\n");
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_EQ(s.texto.find("Dados alterados"), std::string::npos) << "nothing was changed";
  // The list's row of 1501: its issue and entry dates.
  const std::size_t linha = s.texto.find("| 1501 |");
  ASSERT_NE(linha, std::string::npos) << s.texto;
  std::vector<std::string> colunas;
  const std::size_t fim = s.texto.find('\n', linha);
  for (std::size_t p = s.texto.rfind('\n', linha) + 1; p < fim;) {
    const std::size_t q = std::min(s.texto.find('|', p), fim);
    colunas.push_back(s.texto.substr(p, q - p));
    p = q + 1;
  }
  ASSERT_GT(colunas.size(), 13u) << s.texto.substr(linha, fim - linha);
  const std::string emissao = colunas[11].substr(1, 10), entrada = colunas[12].substr(1, 10);
  const std::size_t editor = s.texto.find("=== Detalhes Nota Entrada", linha);
  ASSERT_NE(editor, std::string::npos) << s.texto;
  EXPECT_NE(s.texto.find("DBDateEdit1: " + entrada, editor), std::string::npos) << s.texto.substr(editor);
  EXPECT_NE(s.texto.find("dbDataEmissao: " + emissao, editor), std::string::npos) << s.texto.substr(editor);
  EXPECT_NE(s.texto.find("[Fechar Nota] [Protocolo (off)]", editor), std::string::npos) << s.texto.substr(editor);
  EXPECT_NE(s.texto.find("[Reabrir Nota] [Protocolo]", editor), std::string::npos) << s.texto.substr(editor);
}
