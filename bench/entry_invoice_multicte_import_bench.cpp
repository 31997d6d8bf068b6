// deps: xml_import entry_invoice documents core suite platform_vcl platform_db platform_oracle platform_base
// entry_invoice_multicte_import_bench.cpp - the list's "Multi CTe" tab
// importing 200 CT-e of the demo carrier one after another, as the clerk
// clicks "Importar Multi CTe" on each row: half of layout 3.00 through the
// generation-3 form (which closes each invoice and opens it in the editor,
// left at once), half of 4.00 through the generation-2 form, every one saved
// unattended with the demo's parameters and rules (src/suite/DemoMde.cpp; the
// carrier's entity given its CNPJ and state),
// each click ending with the tab's search. Against it, the very statements
// the 200 clicks sent, captured from the connection and replayed through the
// raw SQLite API (each text prepared once, values bound, the transactions as
// the saves ran them, the rows the screens read). Between rounds the database
// is put back as it was before the first click, so every round saves the
// same 200 invoices.
//
// Tab_Importa200CTe / Sqlite_Importa200CTe is the import's overhead (aim:
// within 1.5x): the forms, their grids and datasets, the editor's checks.
#include "BancoBench.h"

#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using platform::Variant;
using namespace platform::vcl;

const int kCTe = bench::Tamanho(200, 2);

// The import forms register themselves with the list from their own units: linked in as the library links them.
void (*volatile const kFormaV3)(TComponent*, const xml_import::generation3::TImportacaoNFe&) =
    &xml_import::generation3::ImportaNFe;
xml_import::generation2::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* (*volatile const kFormaV2)(
    TComponent*, const xml_import::generation2::TImportacaoCTe&) = &xml_import::generation2::CarregaCTe;

/// The key's check digit (modulus 11 over the first 43 digits).
std::string comDigito(const std::string& k43) {
  int soma = 0, peso = 2;
  for (auto it = k43.rbegin(); it != k43.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int dv = 11 - soma % 11;
  return k43 + std::to_string(dv >= 10 ? 0 : dv);
}

std::string troca(std::string s, const std::string& de, const std::string& para) {
  for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size())) s.replace(p, de.size(), para);
  return s;
}

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_multicte_import_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", none);
    // the demo's CT-e 3001 (3.00) and 3002 (4.00) are the models; the demo's own rows leave the list
    std::string modelo[2], chave[2];
    for (int v = 0; v < 2; ++v) {
      platform::oracle::Binds b{{"id", Variant(2 + v)}};
      auto c = session->Query("SELECT CTE_XML, CTE_CHAVE_ACESSO FROM TALVO_VEN.ITEM_MULTICTE WHERE ID_ITEM_MULTICTE = :id",
                              b);
      if (!c->Next()) throw std::runtime_error("the demo's CT-e are missing");
      modelo[v] = c->Value(0).AsString();
      chave[v] = c->Value(1).AsString();
    }
    session->StartTransaction();
    session->Execute("UPDATE TALVO_VEN.ITEM_MULTICTE SET CTE_FINALIZADO = 1", none);
    session->Execute("UPDATE TALVO_VEN.MULTICTE_COMPLEMENTAR SET CTE_FINALIZADO = 1", none);
    session->Execute("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '77888999000105', UF = 'MS' WHERE ID_ENTIDADE = 112",
                     none);
    for (int i = 0; i < kCTe; ++i) {
      const int v = i % 2, numero = 5001 + i;
      const std::string n = std::to_string(numero);
      const std::string k = comDigito("5024127788899900010557001" + std::string(9 - n.size(), '0') + n + "1" +
                                      std::string(8 - n.size(), '0') + n);
      std::string xml = troca(modelo[v], chave[v], k);
      for (const char* tag : {"nCT", "nFat"})
        xml = troca(xml, std::string("<") + tag + ">" + std::to_string(3001 + v) + "<",
                    std::string("<") + tag + ">" + n + "<");
      platform::oracle::Binds b{{"id", Variant(100 + i)}, {"c", Variant(k)}, {"n", Variant(numero)},
                                {"x", Variant(xml)}};
      session->Execute("INSERT INTO TALVO_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, CODIGO_EMPRESA, INTEGRADO, "
                       "PROTOCOLO_INTEGRACAO, CTE_NUMERO, CTE_SERIE, CTE_CHAVE_ACESSO, CTE_DATA_EMISSAO, CTE_SITUACAO, "
                       "CTE_XML, CTE_FINALIZADO) VALUES (:id, 1, 1, 90000 + :id, :n, '1', :c, TRUNC(SYSDATE), 'A', "
                       ":x, 0)",
                       b);
    }
    session->Commit();
    Liga();
    // the database before the first click, put back before each round
    sqlite3_open(":memory:", &copia);
    copia_de(session->NativeHandle(), copia);
  }
  ~Dados() { sqlite3_close(copia); }

  static void copia_de(sqlite3* de, sqlite3* para) {
    sqlite3_backup* b = sqlite3_backup_init(para, "main", de, "main");
    if (!b || sqlite3_backup_step(b, -1) != SQLITE_DONE) std::fprintf(stderr, "backup: %s\n", sqlite3_errmsg(para));
    sqlite3_backup_finish(b);
  }
  void Restaura() { copia_de(copia, session->NativeHandle()); }

  sqlite3* copia = nullptr;
};

Dados& dados() {
  (void)kFormaV3;
  (void)kFormaV2;
  static Dados d;
  return d;
}

/// The list on its "Multi CTe" tab, as the clerk finds it.
TF_Nota_Entrada_Novo* abreAba() {
  auto* l = Create<TF_Nota_Entrada_Novo>(nullptr);
  l->Show();
  l->pgPrincipal->SetActivePage(l->tsMultiCTe);
  l->pgPrincipalChange(l->pgPrincipal);
  l->btnLocalizaClick(l);
  return l;
}

/// Each row in turn made current and imported; the editor each save opens is left at once.
void importa(TF_Nota_Entrada_Novo& l) {
  platform::db::TQuery& q = *l.Q_MultiCTE;
  TSpeedButton& importar = *entry_invoice::MultiCTeDa(l)->btnImportarMultiCTE;
  for (int i = 0; i < kCTe; ++i) {
    if (!q.Locate("ID_ITEM_MULTICTE", Variant(100 + i))) throw std::runtime_error("row not listed");
    TScriptedDriver script;
    script.AutoOk = true;
    script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& e) { e.Close(); });
    if (i % 2 == 0) script.Reply(mrYes, "Deseja realmente sair?");
    importar.Click();
    Application->ProcessMessages();
  }
}

/// The rows' errors after a round: none may have failed.
bool semErros(benchmark::State& state) {
  platform::oracle::Binds none;
  auto c = dados().session->Query(
      "SELECT MIN(CTE_LOG_ERROS), COUNT(CTE_LOG_ERROS) FROM TALVO_VEN.ITEM_MULTICTE WHERE ID_ITEM_MULTICTE >= 100", none);
  if (c->Next() && c->Value(1).AsInteger() > 0) {
    state.SkipWithError(("import failed: " + c->Value(0).AsString()).c_str());
    return false;
  }
  return true;
}

void Tab_Importa200CTe(benchmark::State& state) {
  dados();
  for (auto _ : state) {
    state.PauseTiming();
    dados().Restaura();
    TF_Nota_Entrada_Novo* l = abreAba();
    state.ResumeTiming();
    importa(*l);
    state.PauseTiming();
    const bool ok = semErros(state);
    l->Free();
    if (!ok) break;
    state.ResumeTiming();
  }
  state.counters["cte"] = kCTe;
}
BENCHMARK(Tab_Importa200CTe)->Unit(benchmark::kMillisecond)->Iterations(bench::Vezes(3));

void Sqlite_Importa200CTe(benchmark::State& state) {
  dados();
  TF_Nota_Entrada_Novo* l = nullptr;
  auto prepara = [&] {
    if (l) l->Free();
    dados().Restaura();
    l = abreAba();
  };
  const auto replay = bench::Captura(*dados().session, [&] { importa(*l); }, prepara);
  if (!semErros(state)) return;
  l->Free();
  for (auto _ : state) {
    state.PauseTiming();
    dados().Restaura();
    state.ResumeTiming();
    if (!bench::Executa(state, *replay)) break;
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Importa200CTe)->Unit(benchmark::kMillisecond)->Iterations(bench::Vezes(3));

}  // namespace
