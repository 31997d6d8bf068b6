// Suite.cpp - schemas, installation and the demo data set.
//
// The DDL of each schema is compiled in (ddl/<SCHEMA>.ddl.h): nothing is read
// from disk at run time. Statements are split on ";" tokens, so a ";" inside
// a literal or comment does not split.
#include "suite/Suite.h"

#include "platform/SysUtils.h"
#include "platform/oracle/Rewriter.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "suite/DemoNotas.h"
#include "suite/OndeFalta.h"
#include "suite/Registry.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

// Schemas in dependency order.
const SecaoDdl kSchemas[] = {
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
    {"TALVO_COOP",
#include "suite/ddl/TALVO_COOP.ddl.h"
    },
    {"TALVO_FRO",
#include "suite/ddl/TALVO_FRO.ddl.h"
    },
    {"TALVO_MAN",
#include "suite/ddl/TALVO_MAN.ddl.h"
    },
    {"TALVO_ACAD",
#include "suite/ddl/TALVO_ACAD.ddl.h"
    },
};

// The master database that the link MASTER reaches (the transfer of shipped
// products) is, in this stand-in, a copy of these objects inside the same
// file, in the link's copy schemas (TALVO_VEN_MASTER, ...: see
// platform::oracle::LinkCopySchema): their statements above made again under
// the copy's schema, so local and master commit together. Tests fill it.
constexpr const char* kLinkMaster = "MASTER";
constexpr const char* kObjetosMaster[] = {
    "TALVO_VEN.PEDIDO",      "TALVO_VEN.ITEM_PEDIDO",   "TALVO_VEN.ITEM_PEDIDO_LOTE",
    "TALVO_VEN.PRODUTO",     "TALVO_VEN.COMPOSICAO",    "TALVO_VEN.GRUPO_PRODUTO",
    "TALVO_VEN.CONSISTENCIA_ITEM_RECEPCAO", "TALVO_FIN.CLIENTE", "TALVO_VEN.SQ_ITEM_PEDIDO_LOTE",
};

// CREATE TABLE / SEQUENCE / INDEX of the listed objects, with the owner
// replaced; an index goes with its table.
std::string TextoMaster() {
  std::string r;
  auto listado = [](const std::string& dono, const std::string& nome) {
    for (const char* o : kObjetosMaster)
      if (dono + "." + nome == o) return true;
    return false;
  };
  for (const SecaoDdl& d : kSchemas)
    for (const ComandoDdl& c : ComandosDdl(d.texto)) {
      const auto& t = c.sig;
      if (t.size() < 5 || !t[0].Is("CREATE")) continue;
      std::size_t nome = 0;  // significant position of the owner
      if ((t[1].Is("TABLE") || t[1].Is("SEQUENCE")) && t[3].IsOp(".")) {
        if (!listado(t[2].upper, t[4].upper)) continue;
        nome = 2;
      } else if (t[1].Is("INDEX") && t.size() > 9 && t[5].Is("ON") && t[7].IsOp(".")) {
        if (!listado(t[6].upper, t[8].upper)) continue;
        nome = 2;
      } else {
        continue;
      }
      // Tokens rejoined: owners of the object (and of an index's table) renamed, the rest as written.
      std::string texto;
      for (std::size_t k = 0; k < t.size(); ++k) {
        const bool dono = (k == nome || (t[1].Is("INDEX") && k == 6)) && k + 1 < t.size() && t[k + 1].IsOp(".");
        const bool junto = k == 0 || t[k].IsOp(".") || t[k - 1].IsOp(".");
        texto += (junto ? "" : " ") + (dono ? platform::oracle::LinkCopySchema(t[k].upper, kLinkMaster) : t[k].text);
      }
      r += texto + ";\n";
    }
  return r;
}

const std::vector<SecaoDdl>& Secoes() {
  static const std::string master = TextoMaster();
  static const std::vector<SecaoDdl> secoes = [] {
    std::vector<SecaoDdl> v(std::begin(kSchemas), std::end(kSchemas));
    v.push_back({"MASTER", master.c_str()});
    return v;
  }();
  return secoes;
}

}  // namespace

bool HasSchemas(platform::oracle::Session& s) {
  Binds none;
  auto c = s.Query("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'TALVO' AND TABLE_NAME = 'CONFIG_TALVO'", none);
  return c->Next() && c->Value(0).AsInteger() > 0;
}

void ApplySchemas(platform::oracle::Session& s) {
  Binds none;
  for (const SecaoDdl& d : Secoes())
    for (const ComandoDdl& c : ComandosDdl(d.texto)) {
      try {
        s.Execute(c.texto, none);
      } catch (const OracleError& e) {
        throw OracleError(std::string(e.what()) + " [" + d.nome + ": " + platform::Trim(c.texto).substr(0, 80) + "]");
      }
    }
}

void UpgradeSchemas(platform::oracle::Session& s) {
  // Tables made plain by an earlier version that are now session tables:
  // their rows were only ever transient (hand-over rows, IN lists).
  Binds none;
  for (const SecaoDdl& d : kSchemas)
    for (const ComandoDdl& c : ComandosDdl(d.texto)) {
      const auto& sig = c.sig;
      if (sig.size() < 7 || !sig[1].Is("GLOBAL") || !sig[2].Is("TEMPORARY") || !sig[5].IsOp("."))
        continue;
      Binds b{{"o", Variant(sig[4].upper)}, {"t", Variant(sig[6].upper)}};
      auto temporary = [&] {
        auto q = s.Query("SELECT TEMPORARY FROM ALL_TABLES WHERE OWNER = :o AND TABLE_NAME = :t", b);
        return q->Next() ? q->Value(0).AsString() : std::string();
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
        s.Execute(c.texto, none);
      } catch (const OracleError&) {
        if (temporary() != "Y") throw;  // another session made it meanwhile
      }
    }
  // What the file lacks of the schema files, against one reading of its catalogue; their other
  // statements (reference rows) ran when the file was made.
  AplicaOndeFalta(s, Secoes());
}

void Install(platform::oracle::Session& s) {
  for (const Routine& r : AllRoutines()) s.Register(r);
  s.SetRolePassword("TALVO_USER", platform::os::Setting("SenhaRoleAplicacao"));
  if (HasSchemas(s)) InstallEffects(s);
}

namespace {

// Applying the schemas costs about a second: a new database is a copy of the
// one this process made first.
const std::string& ImagemNova() {
  static const std::string imagem = [] {
    auto s = platform::oracle::Session::Open(":memory:");
    Install(*s);
    ApplySchemas(*s);
    return s->Snapshot();
  }();
  return imagem;
}

// Writes the new database image to path when no file is there; false leaves
// the file to be made by applying the schemas.
bool CopiaParaArquivoNovo(const std::string& path) {
  std::error_code ec;
  if (path.empty() || path.rfind("file:", 0) == 0 || std::filesystem::exists(path, ec) || ec)
    return false;
  auto copia = platform::oracle::Session::OpenCopy(ImagemNova());
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(copia->NativeHandle(), "VACUUM INTO ?1", -1, &st, nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
  const bool ok = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  // The database holds sequences: their marks file goes with it, empty.
  if (ok && std::ofstream(path + "-seq", std::ios::app)) return true;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(path + "-seq", ec);
  return false;
}

}  // namespace

std::unique_ptr<platform::oracle::Session> CreateDatabase(const std::string& path) {
  if (path == ":memory:") {
    auto s = platform::oracle::Session::OpenCopy(ImagemNova());
    Install(*s);
    return s;
  }
  const bool copiado = CopiaParaArquivoNovo(path);
  auto s = platform::oracle::Session::Open(path);
  Install(*s);
  if (!copiado) {
    if (!HasSchemas(*s)) ApplySchemas(*s);
    else UpgradeSchemas(*s);
  }
  InstallEffects(*s);
  return s;
}

void LoadDemoData(platform::oracle::Session& s) {
  Binds none;
  auto conta = [&](const char* sql) {
    auto c = s.Query(sql, none);
    return c->Next() ? c->Value(0).AsInteger() : 0;
  };
  if (conta("SELECT COUNT(*) FROM TALVO.CONFIG_TALVO") > 0) {
    // A demo database made before the demo invoices (or the item data) existed gets them once, one made
    // with older demo rows gets them as they are now.
    if (conta("SELECT COUNT(*) FROM TALVO.PARAMETERS WHERE NAME = 'DEMONSTRACAO'") == 0) return;
    const bool notas = conta("SELECT COUNT(*) FROM TALVO_FIS.PAIS") == 0;
    s.StartTransaction();
    try {
      if (notas) {
        LoadDemoInvoices(s);
      } else {
        UpdateDemoInvoices(s);
        LoadDemoItens(s);
        LoadDemoAreas(s);
        LoadDemoBancos(s);
        LoadDemoTitulos(s);
        LoadDemoNotificacoes(s);
        LoadDemoFreteMultiCTe(s);
      }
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
