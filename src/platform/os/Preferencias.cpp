// Preferencias.cpp - the user's preferences file: sections of name=value lines.
#include "platform/os/Preferencias.h"

#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/os/AtomicFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace platform::os {

namespace {

// Unset and empty variables both come back as "", so callers only test for empty.
std::string ambiente(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? std::string(v) : std::string();
}

/// Makes every folder of `pasta` that is missing, mode 0700.
bool criaPastas(const std::string& pasta) {
  // Starting at 1 skips the root slash, which would otherwise give an empty first part. "/a/b"
  // stops at p = 2 and p = 4, making "/a" and then "/a/b", parents first.
  for (std::size_t p = 1; p <= pasta.size(); ++p) {
    if (p < pasta.size() && pasta[p] != '/') continue;
    const std::string parte = pasta.substr(0, p);
    if (::mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // mkdir's EEXIST also covers a plain file of that name, so the finished path is checked here.
  // stat follows links, so a link to a folder is accepted.
  return ::stat(pasta.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string semEspacos(std::string_view s) { return platform::Trim(std::string(s)); }

// Tells whether the line is the header of section `chave`; blanks around and inside the brackets
// are ignored, so " [ Abc ] " matches "abc". The size test comes first because front() and back()
// need a non-empty string.
bool secao(const std::string& linha, std::string_view chave) {
  const std::string l = semEspacos(linha);
  return l.size() >= 2 && l.front() == '[' && l.back() == ']' &&
         platform::SameText(semEspacos(std::string_view(l).substr(1, l.size() - 2)), chave);
}

/// The line's value when it is `nome`=...; false otherwise.
bool valorDe(const std::string& linha, std::string_view nome, std::string& valor) {
  const std::size_t igual = linha.find('=');
  if (igual == std::string::npos || !platform::SameText(semEspacos(linha.substr(0, igual)), nome)) return false;
  // Only the name is trimmed. The value is everything after the first '=', blanks and further '='
  // included: "a = b=c" yields " b=c".
  valor = linha.substr(igual + 1);
  return true;
}

}  // namespace

std::string ArquivoPreferencias() {
  if (std::string f = ambiente("TALVO_PREFERENCIAS"); !f.empty()) return f;
  std::string base = ambiente("XDG_CONFIG_HOME");
  if (base.empty()) {
    const std::string home = ambiente("HOME");
    if (home.empty()) return {};
    base = JoinPath(home, ".config");
  }
  return JoinPath(JoinPath(base, "talvo"), "preferencias.ini");
}

// Scans from the top and returns the first match, so when a section or name is repeated the
// earliest one counts; GravaPreferencia edits that same first section.
std::string LePreferencia(std::string_view chave, std::string_view nome) {
  const std::string arquivo = ArquivoPreferencias();
  TStringList linhas;
  if (arquivo.empty() || !linhas.LoadFromFile(arquivo)) return {};
  bool dentro = false;
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const std::string l = linhas[i];
    // Headers are recognised before values, so a bracketed line containing '=' is not taken for a
    // preference.
    if (!semEspacos(l).empty() && semEspacos(l).front() == '[') {
      dentro = secao(l, chave);
      continue;
    }
    std::string valor;
    if (dentro && valorDe(l, nome, valor)) return valor;
  }
  return {};
}

bool GravaPreferencia(std::string_view chave, std::string_view nome, std::string_view valor) {
  const std::string arquivo = ArquivoPreferencias();
  if (arquivo.empty()) return false;
  std::string linhaNova = std::string(nome) + "=";
  // A line break kept here would come back on the next load as a separate line, possibly as a
  // section header.
  for (char c : valor)
    if (c != '\r' && c != '\n') linhaNova += c;
  TStringList linhas;
  linhas.LoadFromFile(arquivo);  // a missing file starts empty
  // the key's section: from the line after its header to the next header
  std::size_t inicio = 0, fim = linhas.Count();
  bool achou = false;
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const std::string l = semEspacos(linhas[i]);
    if (l.empty() || l.front() != '[') continue;
    if (achou) {
      // With "[A]", "x=1", "[B]", key A gives inicio 0 and fim 2, so a new line inserted at fim
      // falls just before "[B]". For the last section fim stays at Count().
      fim = i;
      break;
    }
    if (secao(linhas[i], chave)) {
      achou = true;
      inicio = i;
    }
  }
  if (!achou) {
    linhas.Add("[" + std::string(chave) + "]");
    linhas.Add(linhaNova);
  } else {
    bool trocou = false;
    for (std::size_t i = inicio + 1; i < fim && !trocou; ++i) {
      std::string antigo;
      if (valorDe(linhas[i], nome, antigo)) {
        linhas[i] = linhaNova;
        trocou = true;
      }
    }
    if (!trocou) linhas.Insert(fim, linhaNova);
  }
  const std::size_t barra = arquivo.find_last_of('/');
  // The folder step is skipped for a bare file name (no slash) and for a file directly under the
  // root (slash at 0), where there is nothing to create.
  if (barra != std::string::npos && barra > 0 && !criaPastas(arquivo.substr(0, barra))) return false;
  return static_cast<bool>(SaveLinesAtomically(linhas, arquivo));
}

}  // namespace platform::os
