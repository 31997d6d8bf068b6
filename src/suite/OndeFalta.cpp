// OndeFalta.cpp - DDL applied only where the file lacks it (OndeFalta.h).
#include "suite/OndeFalta.h"

#include "platform/SysUtils.h"
#include "platform/oracle/ForeignKeys.h"
#include "platform/oracle/Session.h"

#include <set>

namespace suite {

namespace {

using platform::oracle::Binds;
using platform::oracle::OracleError;
using platform::oracle::Session;
using Tokens = std::vector<platform::oracle::Token>;

// The file's tables with their columns ("OWNER.TABLE" for the table,
// "OWNER.TABLE.COLUMN" for each column) and its sequences ("OWNER.NAME"),
// read once and kept up to date as the statements add to them. Views are
// left out: one left without its table by an earlier version could not be
// described, and a view is made or found to exist by its own statement.
class Catalogo {
 public:
  explicit Catalogo(Session& s) {
    Binds none;
    auto t = s.Query("SELECT OWNER, TABLE_NAME FROM ALL_TABLES", none);
    while (t->Next()) m_nomes.insert(t->Value(0).AsString() + "." + t->Value(1).AsString());
    // Filtered on the table before its columns are read, so no view is described.
    auto c = s.Query("SELECT OWNER, TABLE_NAME, COLUMN_NAME FROM ALL_TAB_COLUMNS "
                     "WHERE OWNER || '.' || TABLE_NAME IN (SELECT OWNER || '.' || TABLE_NAME FROM ALL_TABLES)",
                     none);
    while (c->Next())
      m_nomes.insert(c->Value(0).AsString() + "." + c->Value(1).AsString() + "." + c->Value(2).AsString());
    auto q = s.Query("SELECT NAME FROM ORA__SEQUENCES", none);
    while (q->Next()) m_sequencias.insert(q->Value(0).AsString());
  }
  /// coluna "" asks for the table itself.
  bool existe(const std::string& dono, const std::string& tabela, const std::string& coluna) const {
    return m_nomes.count(dono + "." + tabela + (coluna.empty() ? "" : "." + coluna)) > 0;
  }
  void acrescenta(const std::string& dono, const std::string& tabela, const std::string& coluna) {
    m_nomes.insert(dono + "." + tabela);
    if (!coluna.empty()) m_nomes.insert(dono + "." + tabela + "." + coluna);
  }
  bool existeSequencia(const std::string& nome) const { return m_sequencias.count(nome) > 0; }
  void acrescentaSequencia(const std::string& nome) { m_sequencias.insert(nome); }

 private:
  std::set<std::string> m_nomes, m_sequencias;
};

bool restricao(const platform::oracle::Token& t) {
  return t.Is("PRIMARY") || t.Is("UNIQUE") || t.Is("CONSTRAINT") || t.Is("FOREIGN") || t.Is("CHECK");
}

// The tokens as one text, spaced as the DDL is written: "NUMBER(15,2)", not "NUMBER ( 15 , 2 )".
std::string junta(const Tokens& t, std::size_t de, std::size_t ate) {
  std::string r;
  for (std::size_t i = de; i < ate && i < t.size(); ++i) {
    const bool junto = i == de || t[i].IsOp("(") || t[i].IsOp(")") || t[i].IsOp(",") || t[i - 1].IsOp("(") ||
                       t[i - 1].IsOp(",");
    r += (junto ? "" : " ") + t[i].text;
  }
  return r;
}

// Each column definition of a CREATE TABLE's list (depth 1, split on commas),
// as the [from, to) range of its tokens; constraints are left out.
template <class F>
void cadaColuna(const Tokens& t, F&& f) {
  int nivel = 0;
  std::size_t de = 0;
  auto coluna = [&](std::size_t ate) {
    if (ate > de && !restricao(t[de])) f(de, ate);
  };
  for (std::size_t i = 5; i < t.size(); ++i) {
    if (t[i].IsOp("(")) {
      if (++nivel == 1) de = i + 1;
    } else if (t[i].IsOp(")")) {
      if (nivel-- == 1) return coluna(i);
    } else if (t[i].IsOp(",") && nivel == 1) {
      coluna(i);
      de = i + 1;
    }
  }
}

void garante(Session& s, Catalogo& cat, const ComandoDdl& c) {
  Binds none;
  const Tokens& t = c.sig;
  const bool cria = !t.empty() && t[0].Is("CREATE");
  // CREATE UNIQUE INDEX names its owner one word later.
  const std::size_t u = cria && t.size() > 2 && t[1].Is("UNIQUE") && t[2].Is("INDEX") ? 1 : 0;
  if (t.size() < 5 + u || !t[3 + u].IsOp(".")) return;
  const std::string dono = t[2 + u].upper, nome = t[4 + u].upper;
  if (cria && (t[1 + u].Is("INDEX") || t[1].Is("VIEW"))) {
    try {
      s.Execute(c.texto, none);
    } catch (const OracleError& e) {
      const std::string m = e.what();
      if (m.find("already exists") != std::string::npos || m.find("ORA-00955") != std::string::npos) return;
      // Rows the file already holds twice keep it from having a unique index: they stay as they are.
      if (u && m.find("ORA-00001") != std::string::npos) return;
      throw;
    }
  } else if (cria && t[1].Is("SEQUENCE")) {
    // Its number lives on; the definition is made once.
    if (cat.existeSequencia(dono + "." + nome)) return;
    s.Execute(c.texto, none);
    cat.acrescentaSequencia(dono + "." + nome);
  } else if (t[0].Is("ALTER") && t[1].Is("TABLE") && t.size() > 6 && t[5].Is("ADD")) {
    if (cat.existe(dono, nome, t[6].upper)) return;
    s.Execute(c.texto, none);
    cat.acrescenta(dono, nome, t[6].upper);
  } else if (cria && t[1].Is("TABLE")) {
    if (!cat.existe(dono, nome, "")) {
      // Its keys only where their parents can hold them: a parent of an earlier file may lack its key.
      s.Execute(platform::oracle::WithoutForeignKeys(c.texto), none);
      platform::oracle::AddForeignKeys(s, c.texto);
      cat.acrescenta(dono, nome, "");
      cadaColuna(t, [&](std::size_t de, std::size_t) { cat.acrescenta(dono, nome, t[de].upper); });
      return;
    }
    cadaColuna(t, [&](std::size_t de, std::size_t ate) {
      if (ate - de < 2 || cat.existe(dono, nome, t[de].upper)) return;
      std::size_t fimTipo = de + 2;
      while (fimTipo < ate && !t[fimTipo].Is("NOT") && !t[fimTipo].Is("PRIMARY") && !t[fimTipo].Is("DEFAULT"))
        ++fimTipo;
      s.Execute("ALTER TABLE " + dono + "." + nome + " ADD " + junta(t, de, fimTipo), none);
      cat.acrescenta(dono, nome, t[de].upper);
    });
    // Keys declared since: its stored definition gains them, its rows stay as they are.
    platform::oracle::AddForeignKeys(s, c.texto);
  }
}

}  // namespace

std::vector<ComandoDdl> ComandosDdl(const char* texto) {
  std::vector<ComandoDdl> out;
  ComandoDdl cur;
  for (auto& t : platform::oracle::Tokenize(texto)) {
    if (t.IsOp(";")) {
      if (!cur.sig.empty()) out.push_back(std::move(cur));
      cur = ComandoDdl{};
      continue;
    }
    cur.texto += t.text;
    if (!t.Trivia()) cur.sig.push_back(std::move(t));
  }
  if (!cur.sig.empty()) out.push_back(std::move(cur));
  return out;
}

void AplicaOndeFalta(Session& s, std::span<const SecaoDdl> secoes) {
  Catalogo cat(s);
  for (const SecaoDdl& secao : secoes)
    for (const ComandoDdl& c : ComandosDdl(secao.texto)) {
      try {
        garante(s, cat, c);
      } catch (const OracleError& e) {
        throw OracleError(std::string(e.what()) + " [" + secao.nome + ": " +
                          platform::Trim(c.texto).substr(0, 80) + "]");
      }
    }
}

}  // namespace suite
