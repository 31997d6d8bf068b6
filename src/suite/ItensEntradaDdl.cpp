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

#include <set>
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

// The file's tables and views with their columns, read once ("OWNER.TABLE"
// for the object, "OWNER.TABLE.COLUMN" for each column) and kept up to date
// as the statements add to them.
class Catalogo {
 public:
  explicit Catalogo(Session& s) {
    Binds none;
    auto c = s.Query("SELECT OWNER, TABLE_NAME, COLUMN_NAME FROM ALL_TAB_COLUMNS", none);
    while (c->Next()) {
      const std::string objeto = c->Value(0).AsString() + "." + c->Value(1).AsString();
      m_nomes.insert(objeto);
      m_nomes.insert(objeto + "." + c->Value(2).AsString());
    }
  }
  /// coluna "" asks for the table or view itself.
  bool existe(const std::string& dono, const std::string& tabela, const std::string& coluna) const {
    return m_nomes.count(dono + "." + tabela + (coluna.empty() ? "" : "." + coluna)) > 0;
  }
  void acrescenta(const std::string& dono, const std::string& tabela, const std::string& coluna) {
    m_nomes.insert(dono + "." + tabela);
    if (!coluna.empty()) m_nomes.insert(dono + "." + tabela + "." + coluna);
  }

 private:
  std::set<std::string> m_nomes;
};

// The column names of a CREATE TABLE's list, or of an ALTER ... ADD, in upper case.
std::vector<std::string> colunas(const Tokens& t) {
  std::vector<std::string> r;
  if (t[0].Is("ALTER")) {
    if (t.size() > 6) r.push_back(t[6].upper);
    return r;
  }
  int nivel = 0;
  bool inicio = false;
  for (std::size_t i = 5; i < t.size(); ++i) {
    if (t[i].IsOp("(")) {
      if (++nivel == 1) inicio = true;
      continue;
    }
    if (t[i].IsOp(")")) {
      --nivel;
      continue;
    }
    if (t[i].IsOp(",") && nivel == 1) {
      inicio = true;
      continue;
    }
    if (inicio && nivel == 1) {
      if (!t[i].Is("PRIMARY") && !t[i].Is("UNIQUE") && !t[i].Is("CONSTRAINT") && !t[i].Is("FOREIGN") &&
          !t[i].Is("CHECK"))
        r.push_back(t[i].upper);
      inicio = false;
    }
  }
  return r;
}

std::string junta(const Tokens& t, std::size_t de, std::size_t ate) {
  std::string r;
  for (std::size_t i = de; i < ate && i < t.size(); ++i) r += (r.empty() ? "" : " ") + t[i].text;
  return r;
}

// Adds the columns of a CREATE TABLE's list that the table lacks.
void completaTabela(Session& s, Catalogo& cat, const Tokens& t, const std::string& dono,
                    const std::string& nome) {
  Binds none;
  auto coluna = [&](std::size_t de, std::size_t ate) {
    const Tokens def(t.begin() + std::ptrdiff_t(de), t.begin() + std::ptrdiff_t(ate));
    if (def.size() < 2 || def[0].Is("PRIMARY") || def[0].Is("UNIQUE") || def[0].Is("CONSTRAINT") ||
        def[0].Is("FOREIGN") || def[0].Is("CHECK") || cat.existe(dono, nome, def[0].upper))
      return;
    std::size_t fimTipo = 2;
    while (fimTipo < def.size() && !def[fimTipo].Is("NOT") && !def[fimTipo].Is("PRIMARY") &&
           !def[fimTipo].Is("DEFAULT"))
      ++fimTipo;
    s.Execute("ALTER TABLE " + dono + "." + nome + " ADD " + junta(def, 0, fimTipo), none);
    cat.acrescenta(dono, nome, def[0].upper);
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

void garante(Session& s, Catalogo& cat, const Comando& c) {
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
  const bool altera = t[0].Is("ALTER") && t.size() > 6 && t[5].Is("ADD");
  if (cria && t[1].Is("VIEW")) {
    if (cat.existe(dono, nome, "")) return;
    s.Execute(c.texto, none);
    cat.acrescenta(dono, nome, "");
  } else if (altera) {
    if (cat.existe(dono, nome, t[6].upper)) return;
    s.Execute(c.texto, none);
    cat.acrescenta(dono, nome, t[6].upper);
  } else if (cria && t[1].Is("TABLE")) {
    if (cat.existe(dono, nome, "")) return completaTabela(s, cat, t, dono, nome);
    s.Execute(c.texto, none);
    cat.acrescenta(dono, nome, "");
    for (const std::string& col : colunas(t)) cat.acrescenta(dono, nome, col);
  } else {
    s.Execute(c.texto, none);
  }
}

}  // namespace

/// Brings the file's item and rule objects up to the statements above.
void AplicaDdlItensEntrada(Session& s) {
  Catalogo cat(s);
  for (const Comando& c : comandos()) {
    try {
      garante(s, cat, c);
    } catch (const OracleError& e) {
      throw OracleError(std::string(e.what()) + " [itens: " + platform::Trim(c.texto).substr(0, 80) + "]");
    }
  }
}

}  // namespace suite
