// ItensEntradaDdl.cpp - the item record's and the tax rules' objects,
// applied with "ensure" meaning.
//
// The statements of ddl/ItensEntrada.ddl.h run after every schema file, on a
// new file as on one made by an earlier version: a table that is missing is
// created, one that exists gets the columns it lacks (added without NOT NULL
// or key, as the rows already there have no value for them); an index, view
// or sequence that exists stays; ALTER TABLE ... ADD of an existing column
// does nothing. Exports AplicaDdlItensEntrada only.
#include "platform/SysUtils.h"
#include "platform/oracle/Lexer.h"
#include "platform/oracle/Session.h"

#include <string>
#include <vector>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;
using platform::oracle::Session;
using platform::oracle::Token;
using Tokens = std::vector<Token>;

const char* const kDdl =
#include "suite/ddl/ItensEntrada.ddl.h"
    ;

// Significant tokens of each statement (split on ";"), with its text.
struct Comando {
  std::string texto;
  Tokens sig;
};

std::vector<Comando> comandos() {
  std::vector<Comando> out;
  Comando cur;
  for (auto& t : platform::oracle::Tokenize(kDdl)) {
    if (t.IsOp(";")) {
      if (!cur.sig.empty()) out.push_back(std::move(cur));
      cur = Comando{};
      continue;
    }
    cur.texto += t.text;
    if (!t.Trivia()) cur.sig.push_back(std::move(t));
  }
  if (!cur.sig.empty()) out.push_back(std::move(cur));
  return out;
}

// column "" asks for the table or view itself.
bool existe(Session& s, const std::string& dono, const std::string& tabela, const std::string& coluna) {
  Binds b{{"o", Variant(dono)}, {"t", Variant(tabela)}, {"c", Variant(coluna)}};
  auto c = s.Query("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = :o AND TABLE_NAME = :t "
                   "AND (:c IS NULL OR COLUMN_NAME = :c)",
                   b);
  return c->Next() && c->Value(0).AsInteger() > 0;
}

std::string junta(const Tokens& t, std::size_t de, std::size_t ate) {
  std::string r;
  for (std::size_t i = de; i < ate && i < t.size(); ++i) r += (r.empty() ? "" : " ") + t[i].text;
  return r;
}

// Adds the columns of a CREATE TABLE's list that the table lacks.
void completaTabela(Session& s, const Tokens& t, const std::string& dono, const std::string& nome) {
  Binds none;
  auto coluna = [&](std::size_t de, std::size_t ate) {
    const Tokens def(t.begin() + std::ptrdiff_t(de), t.begin() + std::ptrdiff_t(ate));
    if (def.size() < 2 || def[0].Is("PRIMARY") || def[0].Is("UNIQUE") || def[0].Is("CONSTRAINT") ||
        def[0].Is("FOREIGN") || def[0].Is("CHECK") || existe(s, dono, nome, def[0].upper))
      return;
    std::size_t fimTipo = 2;
    while (fimTipo < def.size() && !def[fimTipo].Is("NOT") && !def[fimTipo].Is("PRIMARY") &&
           !def[fimTipo].Is("DEFAULT"))
      ++fimTipo;
    s.Execute("ALTER TABLE " + dono + "." + nome + " ADD " + junta(def, 0, fimTipo), none);
  };
  int nivel = 0;
  std::size_t de = 0;
  for (std::size_t i = 5; i < t.size(); ++i) {
    if (t[i].IsOp("(")) {
      if (++nivel == 1) de = i + 1;
    } else if (t[i].IsOp(")")) {
      if (nivel-- == 1) return coluna(de, i);
    } else if (t[i].IsOp(",") && nivel == 1) {
      coluna(de, i);
      de = i + 1;
    }
  }
}

void garante(Session& s, const Comando& c) {
  Binds none;
  const Tokens& t = c.sig;
  const bool cria = t[0].Is("CREATE");
  if (cria && (t[1].Is("INDEX") || t[1].Is("SEQUENCE"))) {
    try {
      s.Execute(c.texto, none);
    } catch (const OracleError& e) {
      // An existing sequence clashes with its own row of the engine's sequence table.
      const std::string m = e.what();
      if (m.find("already exists") == std::string::npos && m.find("ORA-00955") == std::string::npos &&
          !(t[1].Is("SEQUENCE") && m.find("ORA-00001") != std::string::npos))
        throw;
    }
    return;
  }
  if (t.size() < 5 || !t[3].IsOp(".")) return (void)s.Execute(c.texto, none);
  const std::string dono = t[2].upper, nome = t[4].upper;
  if (cria && t[1].Is("VIEW")) {
    if (!existe(s, dono, nome, "")) s.Execute(c.texto, none);
  } else if (t[0].Is("ALTER") && t.size() > 6 && t[5].Is("ADD")) {
    if (!existe(s, dono, nome, t[6].upper)) s.Execute(c.texto, none);
  } else if (cria && t[1].Is("TABLE")) {
    if (!existe(s, dono, nome, "")) s.Execute(c.texto, none);
    else completaTabela(s, t, dono, nome);
  } else {
    s.Execute(c.texto, none);
  }
}

}  // namespace

/// Brings the file's item and rule objects up to the statements above.
void AplicaDdlItensEntrada(Session& s) {
  for (const Comando& c : comandos()) {
    try {
      garante(s, c);
    } catch (const OracleError& e) {
      throw OracleError(std::string(e.what()) + " [itens: " + platform::Trim(c.texto).substr(0, 80) + "]");
    }
  }
}

}  // namespace suite
