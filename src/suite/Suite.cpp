// Suite.cpp - schemas, installation and the demo data set.
//
// The DDL of each schema is compiled in (ddl/<SCHEMA>.ddl.h): nothing is read
// from disk at run time. Statements are split on ";" tokens, so a ";" inside
// a literal or comment does not split.
#include "suite/Suite.h"

#include "platform/oracle/Lexer.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "suite/DemoNotas.h"
#include "suite/Registry.h"

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

struct SchemaDdl {
  const char* schema;
  const char* text;
};

// Schemas in dependency order.
const SchemaDdl kSchemas[] = {
    {"TALVO",
#include "suite/ddl/TALVO.ddl.h"
    },
    {"TALVO_RH",
#include "suite/ddl/TALVO_RH.ddl.h"
    },
    {"TALVO_FIS",
#include "suite/ddl/TALVO_FIS.ddl.h"
    },
    {"TALVO_VEN",
#include "suite/ddl/TALVO_VEN.ddl.h"
    },
    {"TALVO_GER",
#include "suite/ddl/TALVO_GER.ddl.h"
    },
    {"TALVO_MAT",
#include "suite/ddl/TALVO_MAT.ddl.h"
    },
    {"TALVO_FIN",
#include "suite/ddl/TALVO_FIN.ddl.h"
    },
    {"TALVO_NFE",
#include "suite/ddl/TALVO_NFE.ddl.h"
    },
    {"TALVO_PDV",
#include "suite/ddl/TALVO_PDV.ddl.h"
    },
    {"TALVO_PCP",
#include "suite/ddl/TALVO_PCP.ddl.h"
    },
    {"TALVO_PEC",
#include "suite/ddl/TALVO_PEC.ddl.h"
    },
};

// Tables more than one area reads, and what the record editor adds to the
// schemas: applied only for what is missing, on every database.
const SchemaDdl kShared[] = {
    {"tributacao do item",
#include "suite/ddl/TributacaoItem.ddl.h"
    },
    {"editor da nota de entrada",
#include "suite/ddl/NotaEntradaEditor.ddl.h"
    },
    {"integracoes",
#include "suite/ddl/Integracao.ddl.h"
    },
};

std::vector<std::string> statements(const char* text) {
  std::vector<std::string> out;
  std::string cur;
  bool any = false;
  for (const auto& t : platform::oracle::Tokenize(text)) {
    if (t.IsOp(";")) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
      continue;
    }
    cur += t.text;
    any = any || !t.Trivia();
  }
  if (any) out.push_back(cur);
  return out;
}

using Tokens = std::vector<platform::oracle::Token>;

Tokens significant(const std::string& st) {
  Tokens sig;
  for (auto& t : platform::oracle::Tokenize(st))
    if (!t.Trivia()) sig.push_back(std::move(t));
  return sig;
}

std::string text(const Tokens& t, std::size_t from, std::size_t to) {
  std::string r;
  for (std::size_t i = from; i < to && i < t.size(); ++i) r += (r.empty() ? "" : " ") + t[i].text;
  return r;
}

bool hasColumn(platform::oracle::Session& s, const std::string& owner, const std::string& table,
               const std::string& column) {
  Binds b{{"o", Variant(owner)}, {"t", Variant(table)}, {"c", Variant(column)}};
  auto c = s.Query("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = :o AND TABLE_NAME = :t "
                   "AND (:c IS NULL OR COLUMN_NAME = :c)",
                   b);
  return c->Next() && c->Value(0).AsInteger() > 0;
}

/// What a file made by an earlier version lacks: tables, views and indexes,
/// columns added to a table since (added without NOT NULL or key, as the rows
/// already there have no value for them).
void addMissingObjects(platform::oracle::Session& s, const std::string& st) {
  Binds none;
  const Tokens t = significant(st);
  if (t.size() < 5 || !t[3].IsOp(".")) return;
  const std::string owner = t[2].upper, name = t[4].upper;
  if (t[0].Is("CREATE") && t[1].Is("VIEW")) {
    if (!hasColumn(s, owner, name, "")) s.Execute(st, none);
    return;
  }
  if (t[0].Is("CREATE") && t[1].Is("SEQUENCE")) {
    // Its number lives on; the definition is made once.
    Binds n{{"n", Variant(owner + "." + name)}};
    auto c = s.Query("SELECT COUNT(*) FROM ORA__SEQUENCES WHERE NAME = :n", n);
    if (!(c->Next() && c->Value(0).AsInteger() > 0)) s.Execute(st, none);
    return;
  }
  if (t[0].Is("CREATE") && t[1].Is("INDEX")) {
    try {
      s.Execute(st, none);
    } catch (const OracleError& e) {
      // A sequence that exists keeps its numbers (the engine refuses a second one as a duplicate).
      const std::string m = e.what();
      const bool existe = m.find("already exists") != std::string::npos || m.rfind("ORA-00955", 0) == 0 ||
                          (t[1].Is("SEQUENCE") && m.rfind("ORA-00001", 0) == 0);
      if (!existe) throw;
    }
    return;
  }
  if (t[0].Is("ALTER") && t[1].Is("TABLE") && t.size() > 6 && t[5].Is("ADD")) {
    if (!hasColumn(s, owner, name, t[6].upper)) s.Execute(st, none);
    return;
  }
  if (!t[0].Is("CREATE") || !t[1].Is("TABLE")) return;
  if (!hasColumn(s, owner, name, "")) {
    s.Execute(st, none);
    return;
  }
  // Each column definition of the table's list (depth 1, split on commas).
  auto column = [&](std::size_t from, std::size_t to) {
    const Tokens def(t.begin() + std::ptrdiff_t(from), t.begin() + std::ptrdiff_t(to));
    if (def.size() < 2 || def[0].Is("PRIMARY") || def[0].Is("UNIQUE") || def[0].Is("CONSTRAINT") ||
        def[0].Is("FOREIGN") || def[0].Is("CHECK") || hasColumn(s, owner, name, def[0].upper))
      return;
    std::size_t typeEnd = 2;
    while (typeEnd < def.size() && !def[typeEnd].Is("NOT") && !def[typeEnd].Is("PRIMARY") &&
           !def[typeEnd].Is("DEFAULT"))
      ++typeEnd;
    s.Execute("ALTER TABLE " + owner + "." + name + " ADD " + text(def, 0, typeEnd), none);
  };
  int depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 5; i < t.size(); ++i) {
    if (t[i].IsOp("(")) {
      if (++depth == 1) from = i + 1;
    } else if (t[i].IsOp(")")) {
      if (depth-- == 1) {
        column(from, i);
        return;
      }
    } else if (t[i].IsOp(",") && depth == 1) {
      column(from, i);
      from = i + 1;
    }
  }
}

void applyShared(platform::oracle::Session& s) {
  for (const SchemaDdl& d : kShared)
    for (const std::string& st : statements(d.text)) {
      try {
        addMissingObjects(s, st);
      } catch (const OracleError& e) {
        throw OracleError(std::string(e.what()) + " [" + d.schema + ": " + platform::Trim(st).substr(0, 80) + "]");
      }
    }
}

}  // namespace

bool HasSchemas(platform::oracle::Session& s) {
  Binds none;
  auto c = s.Query("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'TALVO' AND TABLE_NAME = 'CONFIG_TALVO'", none);
  return c->Next() && c->Value(0).AsInteger() > 0;
}

void ApplySchemas(platform::oracle::Session& s) {
  Binds none;
  for (const SchemaDdl& d : kSchemas)
    for (const std::string& st : statements(d.text)) {
      try {
        s.Execute(st, none);
      } catch (const OracleError& e) {
        throw OracleError(std::string(e.what()) + " [" + d.schema + ": " + platform::Trim(st).substr(0, 80) + "]");
      }
    }
  applyShared(s);
}

void UpgradeSchemas(platform::oracle::Session& s) {
  // Tables made plain by an earlier version that are now session tables:
  // their rows were only ever transient (hand-over rows, IN lists).
  Binds none;
  for (const SchemaDdl& d : kSchemas)
    for (const std::string& st : statements(d.text)) {
      std::vector<platform::oracle::Token> sig;
      for (auto& t : platform::oracle::Tokenize(st))
        if (!t.Trivia()) sig.push_back(std::move(t));
      if (sig.size() < 7 || !sig[1].Is("GLOBAL") || !sig[2].Is("TEMPORARY") || !sig[5].IsOp("."))
        continue;
      Binds b{{"o", Variant(sig[4].upper)}, {"t", Variant(sig[6].upper)}};
      auto temporary = [&] {
        auto c = s.Query("SELECT TEMPORARY FROM ALL_TABLES WHERE OWNER = :o AND TABLE_NAME = :t", b);
        return c->Next() ? c->Value(0).AsString() : std::string();
      };
      const std::string before = temporary();
      if (before == "Y") continue;
      try {
        if (before == "N") {
          // Whatever they held is overwritten, not left in the file's free pages.
          s.Execute("PRAGMA secure_delete = ON", none);
          s.Execute("DROP TABLE " + sig[4].upper + "." + sig[6].upper, none);
          s.Execute("PRAGMA secure_delete = OFF", none);
        }
        s.Execute(st, none);
      } catch (const OracleError&) {
        if (temporary() != "Y") throw;  // another session made it meanwhile
      }
    }
  for (const SchemaDdl& d : kSchemas)
    for (const std::string& st : statements(d.text)) addMissingObjects(s, st);
  applyShared(s);
}

void Install(platform::oracle::Session& s) {
  for (const Routine& r : AllRoutines()) s.Register(r);
  s.SetRolePassword("TALVO_USER", platform::os::Setting("SenhaRoleAplicacao"));
}

// ItensEntradaDdl.cpp: the items' and tax rules' objects, ensured on every file.
void AplicaDdlItensEntrada(platform::oracle::Session& s);

std::unique_ptr<platform::oracle::Session> CreateDatabase(const std::string& path) {
  auto s = platform::oracle::Session::Open(path);
  Install(*s);
  if (!HasSchemas(*s)) ApplySchemas(*s);
  else UpgradeSchemas(*s);
  AplicaDdlItensEntrada(*s);
  return s;
}

void LoadDemoData(platform::oracle::Session& s) {
  Binds none;
  auto conta = [&](const char* sql) {
    auto c = s.Query(sql, none);
    return c->Next() ? c->Value(0).AsInteger() : 0;
  };
  if (conta("SELECT COUNT(*) FROM TALVO.CONFIG_TALVO") > 0) {
    // A demo database made before the demo invoices existed gets them once.
    if (conta("SELECT COUNT(*) FROM TALVO.PARAMETERS WHERE NAME = 'DEMONSTRACAO'") == 0 ||
        conta("SELECT COUNT(*) FROM TALVO_FIS.PAIS") > 0)
      return;
    s.StartTransaction();
    try {
      LoadDemoInvoices(s);
      s.Commit();
    } catch (...) {
      s.Rollback();
      throw;
    }
    return;
  }
  s.StartTransaction();
  try {
    Binds emp{{"c", Variant(kDemoCompany)}, {"u", Variant(kDemoUser)}};
    s.Execute("INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, RAMO_ATIVIDADE) "
              "VALUES (:c, 'Empresa Demonstração Ltda', 'Frigorífico')",
              emp);
    s.Execute("INSERT INTO TALVO_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, IDENTIFICACAO_AMBIENTE_NFE) "
              "VALUES (:c, 0, 2)",
              emp);
    s.Execute("INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CTE_PERMITIR_FATURAR) VALUES (:u, 1)", emp);
    s.Execute("INSERT INTO TALVO.PARAMETERS (NAME, VALUE) VALUES ('DEMONSTRACAO', NULL)", none);
    // The demo user may print from every form.
    s.Execute("INSERT INTO TALVO.PERMISSAO_ACAO (USUARIO, FORMULARIO, ACAO, PERMITIDO) "
              "VALUES (:u, '*', 'print', 1)",
              emp);
    s.Execute("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA, IMPRIME_NOTA_ENTRADA, "
              "ATIVA_LOG_AUDITORIA) VALUES (1, NULL, 0)",
              none);
    LoadDemoInvoices(s);
    const std::string senha = platform::os::Setting("SenhaBanco");
    if (!senha.empty()) DefineSenha(s, kDemoUser, senha);
    s.Commit();
  } catch (...) {
    s.Rollback();
    throw;
  }
}

}  // namespace suite
