// Host_test.cpp - the host stand-in run as an operator runs it.
//
// Each case starts the host executable in a fresh data folder with its own
// environment and reads its exit status and messages.
#include "host/JanelasTexto.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Saida {
  int status = -1;  ///< exit code; -1 when it did not exit normally
  std::string texto;  ///< stdout and stderr
  bool parado = false;  ///< killed for still running at the limit
};

/// Runs the host with args and exactly the environment env; entrada is what
/// a person types (with none, nothing reads the terminal), or the file
/// `comandos` names when that is given. A host still running after `limite`
/// is killed, its output kept to that point.
Saida roda(const std::vector<std::string>& args, const std::vector<std::string>& env,
           const std::string& entrada = {}, const std::string& comandos = {},
           std::chrono::seconds limite = std::chrono::seconds(180)) {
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
    if (!comandos.empty()) {
      const int arquivo = ::open(comandos.c_str(), O_RDONLY);
      if (arquivo < 0) ::_exit(126);
      ::dup2(arquivo, 0);
      ::close(arquivo);
    } else if (entrada.empty()) {
      ::close(0);
    } else {
      ::dup2(in[0], 0);
    }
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
  const auto fim = std::chrono::steady_clock::now() + limite;
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (resta.count() <= 0 || ::poll(&p, 1, int(resta.count())) == 0) {
      s.parado = true;
      ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    if (s.texto.size() < (1u << 20)) s.texto.append(buf, static_cast<std::size_t>(n));
  }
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

// The "MDe" cell of the focused imported invoice shows its button; "button" clicks it and the
// manifest history opens.
TEST_F(Host, TheManifestHistoryOpensFromTheListsMdeButton) {
  const Saida s = roda({"--data", dados.string(), "--console", "--interactive"}, ambiente(ajustes.string()),
                       "cell cxGrid1 5 4\n"
                       "button cxGrid1 5 16\n");
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("| Confirmação da Operação [...] |"), std::string::npos) << s.texto.substr(0, 6000);
  EXPECT_NE(s.texto.find("=== Histórico de Manifestação do Destinatário"), std::string::npos)
      << s.texto.substr(0, 6000);
}

// When the input ends, the host ends the session in whatever state the
// editor is: a close that a question keeps open (divergences, changed data,
// a new invoice) does not draw the form again for ever.
TEST_F(Host, AtTheEndOfInputTheSessionEndsInEveryStateOfTheEditor) {
  struct Caso {
    const char* nome;
    const char* entrada;
  };
  const Caso kCasos[] = {
      {"an invoice with divergences, browsed", "cell cxGrid1 5 4\nclick B_Altera\n"},
      {"an invoice with divergences, a field changed", "cell cxGrid1 5 4\nclick B_Altera\ntype DBEdit2 NF\n"},
      {"an open invoice", "cell cxGrid1 7 4\nclick B_Altera\n"},
      {"a new invoice", "click B_Novo\n"},
      {"a question left unanswered", "cell cxGrid1 5 4\nclick B_Altera\nclick B_Sair\n"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    fs::remove_all(dados);
    const Saida s = roda({"--data", dados.string(), "--console", "--interactive"}, ambiente(ajustes.string()),
                         c.entrada);
    EXPECT_FALSE(s.parado) << s.texto.substr(0, 4000);
    EXPECT_EQ(s.status, 0) << s.texto.substr(0, 4000);
    EXPECT_NE(s.texto.find("=== Detalhes Nota Entrada"), std::string::npos) << s.texto.substr(0, 4000);
  }
}

namespace {

/// Days since the epoch of a civil date (proleptic Gregorian).
long diasDesde1970(int a, unsigned m, unsigned d) {
  a -= m <= 2;
  const long era = (a >= 0 ? a : a - 399) / 400;
  const unsigned ano = unsigned(a - era * 400);
  const unsigned dia = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned eraDia = ano * 365 + ano / 4 - ano / 100 + dia;
  return era * 146097 + long(eraDia) - 719468;
}

/// The session's text with what changes by day and by run made fixed: the run's folder as <pasta>,
/// each date dd/mm/yyyy as <hoje>, <hoje-N> or <hoje+N>, each time hh:mm or hh:mm:ss as <hora>.
std::string normaliza(std::string texto, const std::string& pasta) {
  for (std::size_t p; (p = texto.find(pasta)) != std::string::npos;) texto.replace(p, pasta.size(), "<pasta>");
  const std::time_t agora = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&agora, &local);
  const long hoje = diasDesde1970(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
  auto digitos = [&](std::size_t i, std::size_t n) {
    if (i + n > texto.size()) return false;
    for (std::size_t k = i; k < i + n; ++k)
      if (texto[k] < '0' || texto[k] > '9') return false;
    return true;
  };
  auto numero = [&](std::size_t i, std::size_t n) { return std::stoi(texto.substr(i, n)); };
  std::string r;
  for (std::size_t i = 0; i < texto.size();) {
    const bool inicio = i == 0 || texto[i - 1] < '0' || texto[i - 1] > '9';
    if (inicio && digitos(i, 2) && i + 10 <= texto.size() && texto[i + 2] == '/' && digitos(i + 3, 2) &&
        texto[i + 5] == '/' && digitos(i + 6, 4)) {
      const long n = diasDesde1970(numero(i + 6, 4), unsigned(numero(i + 3, 2)), unsigned(numero(i, 2))) - hoje;
      r += n == 0 ? "<hoje>" : "<hoje" + std::string(n > 0 ? "+" : "") + std::to_string(n) + ">";
      i += 10;
    } else if (inicio && digitos(i, 2) && i + 5 <= texto.size() && texto[i + 2] == ':' && digitos(i + 3, 2)) {
      r += "<hora>";
      i += 5;
      if (i + 3 <= texto.size() && texto[i] == ':' && digitos(i + 1, 2)) i += 3;
    } else {
      r += texto[i++];
    }
  }
  return r;
}

std::string leTudo(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// The first line where two texts differ, for the reader of a failure (a session is thousands of lines).
std::string primeiraDiferenca(const std::string& obtido, const std::string& esperado) {
  std::istringstream a(obtido), b(esperado);
  for (int n = 1;; ++n) {
    std::string la, lb;
    const bool temA = bool(std::getline(a, la)), temB = bool(std::getline(b, lb));
    if (!temA && !temB) return "";
    if (la != lb || temA != temB)
      return "line " + std::to_string(n) + ":\n  got:      " + la + "\n  expected: " + lb;
  }
}

class RoteiroConsole : public Host {
 protected:
  /// The road's commands (roteiro_balconista.comandos) run by the host at the console; the session's text
  /// normalised. TALVO_GRAVA_ROTEIRO=1 writes it to roteiro_balconista.esperado first.
  std::string Sessao() {
    std::string comandos = leTudo(fs::path(ROTEIRO_DIR) / "roteiro_balconista.comandos");
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&agora, &local);
    char hoje[16];
    std::strftime(hoje, sizeof hoje, "%d/%m/%Y", &local);
    for (const auto& [marca, valor] : {std::pair<std::string, std::string>{"<pasta>", base.string()}, {"<hoje>", hoje}})
      for (std::size_t p; (p = comandos.find(marca)) != std::string::npos;) comandos.replace(p, marca.size(), valor);
    const fs::path arquivo = base / "comandos";
    std::ofstream(arquivo, std::ios::binary) << comandos;
    const Saida s = roda({"--data", dados.string(), "--console", "--interactive"}, ambiente(ajustes.string()), {},
                         arquivo.string());
    EXPECT_EQ(s.status, 0) << s.texto;
    EXPECT_TRUE(fs::exists(base / "notas.xlsx")) << "the list exported, the filter's extension added";
    const std::string texto = normaliza(s.texto, base.string());
    if (const char* grava = std::getenv("TALVO_GRAVA_ROTEIRO"); grava && std::string(grava) == "1")
      std::ofstream(Esperado(), std::ios::binary) << texto;
    return texto;
  }
  static fs::path Esperado() { return fs::path(ROTEIRO_DIR) / "roteiro_balconista.esperado"; }
};

}  // namespace

// The clerk's road as a console session of the host, its commands read from a file: the list, invoice 1501
// opened and left, a new invoice of a stock item typed and saved (which closes it), the closed invoices listed
// and the new one reopened, a new invoice of an asset item typed and saved, that invoice deleted, the list
// exported. Every screen and dialog of it (the list, the record editor, the item editor, the cost line's
// editor) as the expected text (roteiro_balconista.esperado), dates and times as they stand from the day of
// the run.
TEST_F(RoteiroConsole, EveryScreenAlongTheClerksRoad) {
  const std::string texto = Sessao();
  const std::string espera = leTudo(Esperado());
  ASSERT_FALSE(espera.empty()) << Esperado() << " is missing";
  EXPECT_TRUE(texto == espera) << primeiraDiferenca(texto, espera);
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
  EXPECT_NE(s.texto.find("Data Entrada (DBDateEdit1): " + entrada, editor), std::string::npos) << s.texto.substr(editor);
  EXPECT_NE(s.texto.find("Emissão (dbDataEmissao): " + emissao, editor), std::string::npos) << s.texto.substr(editor);
  EXPECT_NE(s.texto.find("[Fechar Nota] (b_conferir_nota) [Protocolo (off)] (btnProtocolo)", editor), std::string::npos) << s.texto.substr(editor);
  EXPECT_NE(s.texto.find("[Reabrir Nota] (b_conferir_nota) [Protocolo] (btnProtocolo)", editor), std::string::npos) << s.texto.substr(editor);
}

// ---- The text window system on a form given as data -------------------------------------------------

namespace {

using namespace platform::vcl;

struct SemLinhas : TRowSource {
  std::vector<GridRow> linhas;
  bool Row(int, int p, GridRow& r) override {
    if (p < 0 || std::size_t(p) >= linhas.size()) return false;
    r = linhas[std::size_t(p)];
    return true;
  }
};

ControlView controle(const std::string& nome, WidgetKind tipo, int pai, const std::string& legenda = {}) {
  ControlView c;
  c.name = nome;
  c.kind = tipo;
  c.parent = pai;
  c.caption = legenda;
  return c;
}

/// A form with a toolbar (one button disabled, a page box beside its buttons), a combo, a long lookup, a radio group, a list, a grid
/// with a tick column, a hidden panel and a page not shown.
FormView formulario() {
  FormView f;
  f.id = 7;
  f.name = "F_Teste";
  f.caption = "Teste";
  f.controls.push_back(controle("ToolBar1", WidgetKind::ToolBar, -1));          // 0
  f.controls.push_back(controle("B_Grava", WidgetKind::SpeedButton, 0, "&Grava"));  // 1
  f.controls.back().left = 40;
  f.controls.push_back(controle("B_Novo", WidgetKind::SpeedButton, 0, "&Novo"));  // 2
  f.controls.push_back(controle("B_Fecha", WidgetKind::SpeedButton, 0, "Fechar Nota"));  // 3
  f.controls.back().left = 80;
  f.controls.back().enabled = false;
  ControlView combo = controle("CB_Tipo", WidgetKind::ComboBox, -1);  // 4
  combo.items = {"Entrada", "Saída", "Devolução"};
  combo.itemIndex = 1;
  combo.text = "Saída";
  f.controls.push_back(combo);
  ControlView longa = controle("LC_Cfop", WidgetKind::ComboBox, -1);  // 5
  for (int k = 1; k <= 30; ++k) longa.items.push_back("C" + std::to_string(k));
  longa.itemIndex = 19;
  longa.text = "C20";
  f.controls.push_back(longa);
  ControlView radio = controle("RG_Frete", WidgetKind::RadioGroup, -1, "Frete");  // 6
  radio.items = {"Emitente", "Destinatário"};
  radio.itemIndex = 0;
  f.controls.push_back(radio);
  ControlView lista = controle("LB_Series", WidgetKind::ListBox, -1);  // 7
  lista.items = {"1", "2", "3"};
  lista.selected = {false, true, true};
  f.controls.push_back(lista);
  ControlView grade = controle("G_Itens", WidgetKind::TableGrid, -1);  // 8
  grade.grid = 0;
  f.controls.push_back(grade);
  f.controls.push_back(controle("P_Oculto", WidgetKind::Panel, -1));  // 9
  f.controls.back().visible = false;
  f.controls.push_back(controle("E_Dentro", WidgetKind::Edit, 9));  // 10
  f.controls.push_back(controle("PC_Abas", WidgetKind::PageControl, -1));  // 11
  f.controls.back().activePage = 12;
  f.controls.push_back(controle("TS_Um", WidgetKind::TabSheet, 11, "Um"));  // 12
  f.controls.push_back(controle("TS_Dois", WidgetKind::TabSheet, 11, "Dois"));  // 13
  f.controls.push_back(controle("E_Dois", WidgetKind::Edit, 13));  // 14
  f.controls.push_back(controle("P_Desligado", WidgetKind::Panel, -1));  // 15
  f.controls.back().enabled = false;
  f.controls.push_back(controle("E_Desligado", WidgetKind::Edit, 15));  // 16
  f.controls.push_back(controle("L_Pagina", WidgetKind::Label, 0, "Página"));  // 17
  f.controls.push_back(controle("E_Pagina", WidgetKind::Edit, 0));  // 18
  f.controls.back().text = "3";
  GridView g;
  g.control = 8;
  g.columns = {{0, "Produto"}, {1, "Ativo"}};
  g.columns[1].check = true;
  g.rowCount = 2;
  f.grids.push_back(g);
  MenuItemView arquivo, sair;
  arquivo.name = "M_Arquivo";
  sair.name = "M_Sair";
  sair.enabled = false;
  arquivo.items.push_back(sair);
  f.menus.push_back({arquivo});
  f.mainMenu = 0;
  return f;
}

SemLinhas linhasDaGrade() {
  SemLinhas r;
  GridRow a, b;
  a.record = 1;
  a.current = true;
  a.cells.resize(2);
  a.cells[0].text = "Milho";
  a.cells[1].check = 1;
  b.record = 2;
  b.cells.resize(2);
  b.cells[0].text = "Soja";
  b.cells[1].check = 0;
  r.linhas = {a, b};
  return r;
}

}  // namespace

// Toolbar buttons from the left with the names to type (what else the bar holds under them), combos and lists with their items (the chosen ones
// in brackets, a long list cut around its choice), radio groups with the chosen item, grid ticks.
TEST(JanelasTexto, DrawsTheNamesToTypeTheItemsAndTheTicks) {
  SemLinhas linhas = linhasDaGrade();
  const std::string texto = host::DesenhaFormulario(formulario(), linhas);
  EXPECT_EQ(texto,
            "=== Teste (F_Teste) ===\n"
            "[Novo] (B_Novo) [Grava] (B_Grava) [Fechar Nota (off)] (B_Fecha) \n"
            "  Página\n"
            "  E_Pagina: 3\n"
            "CB_Tipo: Saída  {Entrada | [Saída] | Devolução}\n"
            "LC_Cfop: C20  {... 14 antes | C15 | C16 | C17 | C18 | C19 | [C20] | C21 | C22 | C23 | C24 | ... 6 mais}\n"
            "Frete RG_Frete: (*) Emitente ( ) Destinatário\n"
            "LB_Series: {1 | [2] | [3]}\n"
            "G_Itens (2 linhas)\n"
            "    | Produto | Ativo |\n"
            "  > | Milho | [x] |\n"
            "    | Soja | [ ] |\n"
            "abas: [Um](TS_Um) Dois(TS_Dois)\n"
            "  E_Desligado:  (off)\n");
}

// A command naming no control of the form, a hidden one (itself, inside a hidden panel, on a page not shown)
// or a disabled one (itself or its container, a menu item) prints why and the next command is read.
TEST(JanelasTexto, ACommandThatCannotBeDoneSaysWhy) {
  std::istringstream comandos(
      "click B_Nada\n"
      "type E_Dentro x\n"
      "focus E_Dois\n"
      "click B_Fecha\n"
      "type E_Desligado y\n"
      "click M_Sair\n"
      "tab TS_Dois\n");
  std::ostringstream saida;
  host::TJanelasTexto janelas(&comandos, saida);
  SemLinhas linhas = linhasDaGrade();
  UserAction a;
  ASSERT_TRUE(janelas.NextAction(formulario(), linhas, a));
  EXPECT_EQ(a.kind, ActionKind::SelectTab);
  EXPECT_EQ(a.name, "TS_Dois");
  const std::string texto = saida.str();
  const std::string avisos = texto.substr(texto.find("! "));
  EXPECT_EQ(avisos,
            "! nenhum controle B_Nada neste formulário\n"
            "! E_Dentro está oculto\n"
            "! E_Dois está oculto\n"
            "! B_Fecha está desabilitado\n"
            "! E_Desligado está desabilitado\n"
            "! M_Sair está desabilitado\n");
}
