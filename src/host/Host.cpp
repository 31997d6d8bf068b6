// Host.cpp - the host application's stand-in.
//
//   host --data DIR [--language 1|2|3] [--lib PATH] [--interactive] [--console] [--banco]
//   host --data DIR [--language 1|2|3] [--lib PATH] [--interactive] [--console]
//        [--imprime EXPORT KEY]
//
// Opens the suite database DIR/suite.db (creating it with the demo data on
// first use), logs its own session in, loads libNotasEntrada.so, writes its
// connection parameters and the chosen language into TALVO.TALVO_SESSION
// as "*BDE*" rows, calls DBSync with its session and its window system,
// prints what the library reports of itself (interface language, current
// company, the server's date from the library's own routines) and opens the
// entry-invoice list modally, the main job. With a display and without
// --console the list is a window (Qt) until the person closes it; else it is
// drawn as text, taking commands when the terminal is one (or with
// --interactive) and drawn once otherwise. With --imprime, the print export
// EXPORT (a name beginning with "ex_") is called on the invoice KEY instead
// of the list, with no owner and no print component of the host's (the
// export makes its own); the demo's printable invoice is 1901. Then LibExit,
// and the library is unloaded.
//
// The deployment settings (DIR/talvo.ini unless TALVO_SETTINGS names another
// file) are made on first use with generated passwords; a settings file that
// cannot be read stops the host with a message naming it. Everything the
// host makes (DIR, the database and its companions, talvo.ini) is for its
// owner only. The hand-over rows, which hold the connection password, live
// only in the session (a temporary table), are written once the library is
// loaded and are deleted on every way out. Passwords are never printed.
#include "platform/SysUtils.h"
#include "platform/os/Settings.h"
#include "platform/oracle/Session.h"
#include "host/JanelasTexto.h"
#include "platform/vcl/qt/QtWindows.h"
#include "suite/DemoNotas.h"
#include "suite/Suite.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::Session;

struct Opcoes {
  std::string data = "data";
  int idioma = 1;
  std::string biblioteca = NOTAS_ENTRADA_SO;
  bool interativo = false;
  bool console = false;
  /// --banco: the bank registry's list instead of the entry-invoice list.
  bool bancos = false;
  std::string exportacao;  ///< --imprime: the print export, "" for the list
  double nota = 0;
};

bool leOpcoes(int argc, char** argv, Opcoes& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto valor = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--data") {
      if (!valor(o.data)) return false;
    } else if (a == "--lib") {
      if (!valor(o.biblioteca)) return false;
    } else if (a == "--language") {
      if (!valor(v) || !platform::TryStrToInt(v, o.idioma) || o.idioma < 1 || o.idioma > 3)
        return false;
    } else if (a == "--interactive") {
      o.interativo = true;
    } else if (a == "--console") {
      o.console = true;
    } else if (a == "--banco") {
      o.bancos = true;
    } else if (a == "--imprime") {
      // Only the library's print exports share the signature called below.
      if (!valor(o.exportacao) || o.exportacao.rfind("ex_", 0) != 0 || !valor(v) ||
          !platform::TryStrToFloat(v, o.nota))
        return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string senhaGerada() {
  std::ifstream r("/dev/urandom", std::ios::binary);
  unsigned char b[16] = {};
  r.read(reinterpret_cast<char*>(b), sizeof b);
  if (!r) throw platform::Exception("não foi possível gerar a senha da instalação");
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    s += hex[c >> 4];
    s += hex[c & 15];
  }
  return s;
}

/// The settings file of the demo installation; made on first use.
void preparaAjustes(const fs::path& dir, const fs::path& banco) {
  const char* escolhido = std::getenv("TALVO_SETTINGS");
  if (escolhido && *escolhido) return;
  const fs::path arquivo = dir / "talvo.ini";
  if (!fs::exists(arquivo)) {
    const mode_t antes = umask(077);
    std::ofstream f(arquivo);
    umask(antes);
    f << "# Deployment settings of this demo installation, made on first use.\n"
      << "ServidorBanco = " << fs::absolute(banco).string() << "\n"
      << "UsuarioBanco = " << suite::kDemoUser << "\n"
      << "SenhaBanco = " << senhaGerada() << "\n"
      << "SenhaRoleAplicacao = " << senhaGerada() << "\n";
    if (!f) throw platform::Exception("não foi possível gravar " + arquivo.string());
  }
  setenv("TALVO_SETTINGS", arquivo.c_str(), 1);
}

/// Deletes the hand-over rows the library has not consumed.
void apagaEntrega(Session& s) {
  Binds nenhum;
  s.Execute("DELETE FROM TALVO.TALVO_SESSION WHERE NAME LIKE '*BDE*%'", nenhum);
  if (s.InTransaction()) s.Commit();
}

/// The hand-over rows: the host's connection parameters and the language.
void gravaEntrega(Session& s, const std::string& banco, int idioma) {
  const std::pair<std::string, std::string> linhas[] = {
      {"SERVER NAME", banco},
      {"USER NAME", platform::os::Setting("UsuarioBanco", suite::kDemoUser)},
      {"PASSWORD", platform::os::Setting("SenhaBanco")},
      {"DEFAULT COMPANY", std::to_string(suite::kDemoCompany)},
      {"LANGUAGE", std::to_string(idioma)},
  };
  apagaEntrega(s);
  int ordem = 0;
  for (const auto& [nome, valor] : linhas) {
    Binds b{{"n", Variant("*BDE*" + nome)}, {"o", Variant(++ordem)}, {"v", Variant(valor)}};
    s.Execute("INSERT INTO TALVO.TALVO_SESSION (NAME, N_VALUE, C_VALUE) VALUES (:n, :o, :v)", b);
  }
  if (s.InTransaction()) s.Commit();
}

std::map<std::string, std::string> linhas(const char* texto) {
  std::map<std::string, std::string> r;
  std::istringstream in(texto ? texto : "");
  std::string l;
  while (std::getline(in, l)) {
    const auto eq = l.find('=');
    if (eq != std::string::npos) r.emplace(l.substr(0, eq), l.substr(eq + 1));
  }
  return r;
}

/// What the library reports of itself, as lines.
std::string relato(const std::map<std::string, std::string>& estado,
                   const std::map<std::string, std::string>& sessao) {
  auto valor = [](const std::map<std::string, std::string>& m, const char* k) {
    auto it = m.find(k);
    return it == m.end() ? std::string("?") : it->second;
  };
  std::string r = "Biblioteca conectada à sessão do host\n";
  r += "Idioma da interface: " + valor(estado, "NomeIdioma") + " (" + valor(estado, "Idioma") + ")\n";
  if (sessao.count("Erro")) return r + "Erro: " + valor(sessao, "Erro") + "\n";
  r += "Empresa atual: " + valor(sessao, "Empresa") + " - " + valor(sessao, "NomeEmpresa") + "\n";
  r += "Data do servidor: " + valor(sessao, "DataServidor") + "\n";
  r += "Usuário do banco: " + valor(sessao, "Usuario") + "\n";
  return r;
}

int roda(const Opcoes& o) {
  // The folder, the database and its companion files: for the owner only.
  umask(077);
  const fs::path dir = o.data;
  fs::create_directories(dir);
  const fs::path banco = dir / "suite.db";
  preparaAjustes(dir, banco);
  platform::os::SettingsFilePath();  // a settings file that cannot be read stops here, named

  std::unique_ptr<Session> sessao = suite::CreateDatabase(banco.string());
  suite::LoadDemoData(*sessao);
  sessao->StartTransaction();
  try {
    suite::LoadDemoImpressao(*sessao);
    sessao->Commit();
  } catch (...) {
    sessao->Rollback();
    throw;
  }
  sessao->SetUser(platform::AnsiUpperCase(platform::os::Setting("UsuarioBanco", suite::kDemoUser)), 1);
  Binds empresa{{"e", Variant(suite::kDemoCompany)}};
  sessao->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(:e); END;", empresa);

  void* lib = dlopen(o.biblioteca.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::cerr << "host: " << dlerror() << "\n";
    return 1;
  }
  auto DBSync = reinterpret_cast<void (*)(void*, void*, void*)>(dlsym(lib, "DBSync"));
  auto LibExit = reinterpret_cast<void (*)()>(dlsym(lib, "LibExit"));
  auto Estado = reinterpret_cast<const char* (*)()>(dlsym(lib, "NotasEntrada_Estado"));
  auto Sessao = reinterpret_cast<const char* (*)()>(dlsym(lib, "NotasEntrada_Sessao"));
  auto ListaNotas = reinterpret_cast<void (*)(void*, bool)>(dlsym(lib, "Ex_F_Nota_Entrada_Novo"));
  auto ListaBancos = reinterpret_cast<void (*)(void*)>(dlsym(lib, "Ex_F_Banco"));
  if (!DBSync || !LibExit || !Estado || !Sessao || !ListaNotas || (o.bancos && !ListaBancos)) {
    std::cerr << "host: the library lacks its exports\n";
    dlclose(lib);
    return 1;
  }
  void (*Imprime)(void*, void*, double) = nullptr;
  if (!o.exportacao.empty()) {
    Imprime = reinterpret_cast<void (*)(void*, void*, double)>(dlsym(lib, o.exportacao.c_str()));
    if (!Imprime) {
      std::cerr << "host: the library has no export " << o.exportacao << "\n";
      dlclose(lib);
      return 1;
    }
  }
  // The library's forms show through the host's window system: desktop
  // windows with a display, else text on the terminal (commands read from it
  // only when asked or when it is a terminal).
  std::unique_ptr<platform::vcl::TWindowSystem> janelas;
  if (!o.console && platform::vcl::WindowDisplayAvailable())
    janelas = std::make_unique<platform::vcl::TQtWindowSystem>();
  else
    janelas = std::make_unique<host::TJanelasTexto>(o.interativo || ::isatty(0) ? &std::cin : nullptr,
                                                    std::cout);
  int rc = 0;
  try {
    {
      // Whatever the library did not consume goes, whichever way the hand-over ends.
      struct Apaga {
        Session& s;
        ~Apaga() {
          try {
            apagaEntrega(s);
          } catch (const std::exception& e) {
            std::cerr << "host: " << e.what() << "\n";
          }
        }
      } apaga{*sessao};
      gravaEntrega(*sessao, fs::absolute(banco).string(), o.idioma);
      DBSync(janelas.get(), sessao.get(), nullptr);
    }
    const auto resumo = linhas(Sessao());
    std::cout << relato(linhas(Estado()), resumo) << std::flush;
    if (resumo.count("Erro")) rc = 1;
    else if (o.bancos) ListaBancos(nullptr);
    else if (Imprime) Imprime(nullptr, nullptr, o.nota);
    else ListaNotas(nullptr, true);
  } catch (const std::exception& e) {
    std::cerr << "host: " << e.what() << "\n";
    rc = 1;
  }
  LibExit();
  dlclose(lib);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Opcoes o;
  if (!leOpcoes(argc, argv, o)) {
    std::cerr << "usage: host --data DIR [--language 1|2|3] [--lib PATH] [--interactive] "
                 "[--console] [--banco] [--imprime EXPORT KEY]\n";
    return 2;
  }
  try {
    return roda(o);
  } catch (const std::exception& e) {
    std::cerr << "host: " << e.what() << "\n";
    return 1;
  }
}
