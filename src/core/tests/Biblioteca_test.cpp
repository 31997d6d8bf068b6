// Biblioteca_test.cpp - the shared object as the host loads it.
//
// Each scenario runs in a child process (a death-test fork) that loads the
// real libNotasEntrada.so with dlopen, so every scenario starts from a fresh
// load, and unloads it at the end: the child then exits through the leak
// check, so whatever the library leaves allocated after dlclose fails the
// scenario. The child reports the first failed check on stderr and exits 1.
#include "platform/oracle/Session.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::Session;

#define VERIFICA(cond)                                                          \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "falhou na linha %d: %s\n", __LINE__, #cond);        \
      std::fflush(stderr);                                                      \
      _exit(1);                                                                 \
    }                                                                           \
  } while (0)

struct Biblioteca {
  void* handle = nullptr;
  void (*DBSync)(void*, void*, void*) = nullptr;
  void (*LibExit)() = nullptr;
  void (*DBXConnectionSync)(void*) = nullptr;
  const char* (*Estado)() = nullptr;
  const char* (*Sessao)() = nullptr;

  static Biblioteca Carrega() {
    Biblioteca b;
    b.handle = dlopen(NOTAS_ENTRADA_SO, RTLD_NOW | RTLD_LOCAL);
    if (!b.handle) std::fprintf(stderr, "dlopen: %s\n", dlerror());
    VERIFICA(b.handle);
    b.DBSync = reinterpret_cast<void (*)(void*, void*, void*)>(dlsym(b.handle, "DBSync"));
    b.LibExit = reinterpret_cast<void (*)()>(dlsym(b.handle, "LibExit"));
    b.DBXConnectionSync = reinterpret_cast<void (*)(void*)>(dlsym(b.handle, "DBXConnectionSync"));
    b.Estado = reinterpret_cast<const char* (*)()>(dlsym(b.handle, "NotasEntrada_Estado"));
    b.Sessao = reinterpret_cast<const char* (*)()>(dlsym(b.handle, "NotasEntrada_Sessao"));
    VERIFICA(b.DBSync && b.LibExit && b.DBXConnectionSync && b.Estado && b.Sessao);
    return b;
  }
  void Descarrega() { VERIFICA(dlclose(handle) == 0); }
};

/// Name=Value lines; repeated names (Parametro) collect in order.
std::multimap<std::string, std::string> Linhas(const char* texto) {
  std::multimap<std::string, std::string> r;
  std::istringstream in(texto);
  std::string l;
  while (std::getline(in, l)) {
    const auto eq = l.find('=');
    if (eq != std::string::npos) r.emplace(l.substr(0, eq), l.substr(eq + 1));
  }
  return r;
}
std::string Um(const std::multimap<std::string, std::string>& m, const std::string& k) {
  auto it = m.find(k);
  return it == m.end() ? "<ausente>" : it->second;
}
std::vector<std::string> Parametros(const std::multimap<std::string, std::string>& m) {
  std::vector<std::string> r;
  auto [a, b] = m.equal_range("Parametro");
  for (; a != b; ++a) r.push_back(a->second);
  return r;
}

/// A suite database file in a fresh folder, as the host keeps it.
class Host {
 public:
  Host() {
    dir = std::filesystem::temp_directory_path() /
          ("notasentrada_" + std::to_string(getpid()) + "_" + std::to_string(++contador));
    std::filesystem::create_directories(dir);
    path = (dir / "suite.db").string();
    setenv("TALVO_SENHAROLEAPLICACAO", "papel-de-teste", 1);
    session = suite::CreateDatabase(path);
    session->SetUser("JOAO", 7);
  }
  ~Host() {
    session.reset();
    std::error_code e;
    std::filesystem::remove_all(dir, e);
  }
  void Linha(const std::string& nome, int ordem, const std::string& valor) {
    Binds b{{"n", Variant(nome)}, {"o", Variant(ordem)}, {"v", Variant(valor)}};
    session->Execute("INSERT INTO TALVO.TALVO_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:n, :o, :v)", b);
  }
  int Conta(const std::string& where) {
    Binds b;
    auto c = session->Query("SELECT COUNT(*) FROM TALVO.TALVO_SESSION WHERE " + where, b);
    c->Next();
    return c->Value(0).AsInteger();
  }

  std::filesystem::path dir;
  std::string path;
  std::unique_ptr<Session> session;
  static inline int contador = 0;
};

void EntregaDosParametros() {
  Host host;
  host.Linha("*BDE*USER NAME", 2, "JOAO");
  host.Linha("*BDE*LANGUAGE", 1, "3");
  host.Linha("*BDE*PASSWORD", 3, "segredo-do-host");
  host.Linha("X*BDE*MEIO", 4, "fica");
  host.Linha("OUTRA", 5, "fica");
  Biblioteca lib = Biblioteca::Carrega();
  auto antes = Linhas(lib.Estado());
  VERIFICA(Um(antes, "Conectado") == "0");  // nothing connects at load
  VERIFICA(Um(antes, "Idioma") == "1");
  VERIFICA(Um(antes, "ShortDateFormat") == "dd/mm/yyyy");
  VERIFICA(Um(antes, "Localizador") == "0");  // no traducaodevexpress.ini

  lib.DBSync(nullptr, host.session.get(), nullptr);
  const std::string texto = lib.Estado();
  auto depois = Linhas(texto.c_str());
  const std::vector<std::string> esperado{"LANGUAGE=3", "USER NAME=JOAO", "PASSWORD=***"};
  VERIFICA(Parametros(depois) == esperado);
  VERIFICA(texto.find("segredo-do-host") == std::string::npos);
  VERIFICA(Um(depois, "Idioma") == "3");
  VERIFICA(Um(depois, "NomeIdioma") == "English");
  VERIFICA(host.Conta("NAME LIKE '*BDE*%'") == 0);
  VERIFICA(host.Conta("NAME = 'X*BDE*MEIO'") == 1);  // mid-name: neither read nor deleted
  VERIFICA(host.Conta("NAME = 'OUTRA'") == 1);

  // the library now works inside the host's session, where no connect event ran
  auto sessao = Linhas(lib.Sessao());
  VERIFICA(Um(sessao, "Usuario") == "JOAO");
  VERIFICA(Um(sessao, "Role") == "0");
  VERIFICA(Um(sessao, "NLS") == "");
  VERIFICA(Um(sessao, "Empresa") == "0");
  lib.Descarrega();  // without LibExit: the unload frees everything
}

// Each hand-over row is one parameter: a line break inside a value adds none,
// and the password is masked whole.
void QuebraDeLinhaNumValor() {
  Host host;
  host.Linha("*BDE*PASSWORD", 1, "segredo\r\nLANGUAGE=3\r\nresto-do-segredo");
  host.Linha("*BDE*LANGUAGE", 2, "1");
  host.Linha("*BDE*USER NAME", 3, "JOAO\nIdioma=3");
  Biblioteca lib = Biblioteca::Carrega();
  lib.DBSync(nullptr, host.session.get(), nullptr);
  const std::string texto = lib.Estado();
  auto e = Linhas(texto.c_str());
  VERIFICA(Um(e, "Idioma") == "1");
  VERIFICA(Parametros(e) == (std::vector<std::string>{"PASSWORD=***", "LANGUAGE=1", "USER NAME=JOAO\\nIdioma=3"}));
  VERIFICA(texto.find("segredo") == std::string::npos);
  VERIFICA(texto.find("LANGUAGE=3") == std::string::npos);
  lib.LibExit();
  lib.Descarrega();
}

void ConexaoPropriaAntesDoDBSync() {
  Host host;
  setenv("TALVO_SERVIDORBANCO", host.path.c_str(), 1);
  setenv("TALVO_USUARIOBANCO", "demo", 1);
  setenv("TALVO_SENHABANCO", "senha-do-demo", 1);
  suite::DefineSenha(*host.session, "DEMO", "senha-do-demo");
  Biblioteca lib = Biblioteca::Carrega();
  auto sessao = Linhas(lib.Sessao());  // a screen's dataset opened before DBSync
  if (sessao.count("Erro")) std::fprintf(stderr, "%s\n", Um(sessao, "Erro").c_str());
  VERIFICA(Um(sessao, "Role") == "1");
  VERIFICA(Um(sessao, "NLS") == "1");
  VERIFICA(Um(sessao, "Empresa") == "1");
  VERIFICA(Um(sessao, "Usuario") == "DEMO");
  VERIFICA(Um(Linhas(lib.Estado()), "Conectado") == "1");
  // the hand-over then closes that connection and adopts the host's
  lib.DBSync(nullptr, host.session.get(), nullptr);
  sessao = Linhas(lib.Sessao());
  VERIFICA(Um(sessao, "Usuario") == "JOAO");
  VERIFICA(Um(sessao, "Role") == "0");
  lib.LibExit();
  lib.Descarrega();
}

void IdiomaAusenteOuInvalido() {
  Host host;
  Biblioteca lib = Biblioteca::Carrega();
  host.Linha("*BDE*LANGUAGE", 1, "2");
  lib.DBSync(nullptr, host.session.get(), nullptr);
  VERIFICA(Um(Linhas(lib.Estado()), "Idioma") == "2");
  host.Linha("*BDE*USER NAME", 1, "JOAO");  // no LANGUAGE row
  lib.DBSync(nullptr, host.session.get(), nullptr);
  auto e = Linhas(lib.Estado());
  VERIFICA(Um(e, "Idioma") == "1");
  VERIFICA(Parametros(e) == std::vector<std::string>{"USER NAME=JOAO"});
  host.Linha("*BDE*LANGUAGE", 1, "inglês");
  lib.DBSync(nullptr, host.session.get(), nullptr);
  VERIFICA(Um(Linhas(lib.Estado()), "Idioma") == "1");
  lib.DBSync(nullptr, host.session.get(), nullptr);  // no rows at all
  e = Linhas(lib.Estado());
  VERIFICA(Parametros(e).empty());
  VERIFICA(Um(e, "Idioma") == "1");
  lib.LibExit();
  lib.Descarrega();
}

void ErroDaEntregaChegaAoHost() {
  std::unique_ptr<Session> vazia = Session::Open(":memory:");  // no suite tables
  Biblioteca lib = Biblioteca::Carrega();
  bool falhou = false;
  try {
    lib.DBSync(nullptr, vazia.get(), nullptr);
  } catch (const std::exception& e) {
    VERIFICA(std::string(e.what()).find("TALVO_SESSION") != std::string::npos);
    falhou = true;
  }
  VERIFICA(falhou && "DBSync did not fail");
  lib.Descarrega();
}

void LibExitLiberaOsCompartilhados() {
  Host host;
  Biblioteca lib = Biblioteca::Carrega();
  lib.DBSync(nullptr, host.session.get(), nullptr);
  lib.LibExit();
  auto e = Linhas(lib.Estado());
  for (const char* nome :
       {"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5", "F_Erro", "DataModule_Library"})
    VERIFICA(Um(e, nome) == "0");
  VERIFICA(Um(e, "F_PesquisaGlobal5Report") == "1");
  VERIFICA(Um(Linhas(lib.Sessao()), "Erro") != "<ausente>");
  bool recusou = false;
  try {
    lib.DBSync(nullptr, host.session.get(), nullptr);
  } catch (const std::exception&) {
    recusou = true;  // a clear error rather than a crash
  }
  VERIFICA(recusou);
  VERIFICA(dlclose(lib.handle) == 0);
}

void LocalizadorDaPastaDoHost() {
  const auto ini = std::filesystem::canonical("/proc/self/exe").parent_path() / "traducaodevexpress.ini";
  {
    std::ofstream f(ini);
    f << "[Portuguese]\ncxSGridNoDataInfo=<Nenhum dado>\n[English]\ncxSGridNoDataInfo=<No data>\n";
  }
  Biblioteca lib = Biblioteca::Carrega();
  const std::string localizador = Um(Linhas(lib.Estado()), "Localizador");
  std::filesystem::remove(ini);
  VERIFICA(localizador == "1");
  lib.Descarrega();
}

// The point of sale's second session: held after DBXConnectionSync, released by nullptr, and
// freed by the unload when still held.
void SegundaConexaoDoPontoDeVenda() {
  Host host;
  Biblioteca lib = Biblioteca::Carrega();
  VERIFICA(Um(Linhas(lib.Estado()), "ConexaoPDV") == "0");
  lib.DBXConnectionSync(host.session.get());
  VERIFICA(Um(Linhas(lib.Estado()), "ConexaoPDV") == "1");
  lib.DBXConnectionSync(nullptr);
  VERIFICA(Um(Linhas(lib.Estado()), "ConexaoPDV") == "0");
  lib.DBXConnectionSync(host.session.get());
  lib.Descarrega();  // still held: the unload frees it
}

/// Runs a scenario, then exits through the normal exit path (and the leak
/// check of a sanitized build); an escaping exception fails it with its message.
void Roda(void (*cenario)()) {
  try {
    cenario();
    std::exit(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exceção: %s\n", e.what());
    std::fflush(stderr);
    _exit(2);
  }
}

struct Cenario {
  const char* nome;
  void (*roda)();
};
void PrintTo(const Cenario& c, std::ostream* os) { *os << c.nome; }
const Cenario kCenarios[] = {
    {"EntregaDosParametrosPeloHost", EntregaDosParametros},
    {"QuebraDeLinhaNumValorNaoCriaParametros", QuebraDeLinhaNumValor},
    {"ConexaoPropriaAntesDoDBSyncRodaRoleNlsEEmpresa", ConexaoPropriaAntesDoDBSync},
    {"IdiomaAusenteOuInvalidoDa1", IdiomaAusenteOuInvalido},
    {"ErroDaEntregaChegaAoHost", ErroDaEntregaChegaAoHost},
    {"LibExitLiberaTudoMenosF_PesquisaGlobal5Report", LibExitLiberaOsCompartilhados},
    {"LocalizadorCarregaOArquivoDaPastaDoHost", LocalizadorDaPastaDoHost},
    {"SegundaConexaoDoPontoDeVendaTomadaESolta", SegundaConexaoDoPontoDeVenda},
};

/// One scenario per test, each in its own child process.
class CargaDaBiblioteca : public ::testing::TestWithParam<Cenario> {};

TEST_P(CargaDaBiblioteca, Cenario) {
  EXPECT_EXIT(Roda(GetParam().roda), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cenarios, CargaDaBiblioteca, ::testing::ValuesIn(kCenarios),
                         [](const ::testing::TestParamInfo<Cenario>& i) { return i.param.nome; });

}  // namespace
