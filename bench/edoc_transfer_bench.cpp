// deps: edoc core suite platform_vcl platform_db platform_oracle platform_os platform_base
// edoc_transfer_bench.cpp - the transfer of shipped products: 2,000 boxes of
// a local sales order moved with ">>" to an order of the master database
// (the link MASTER), as a clerk does it on the free-standing form (both
// orders and all items typed, the question answered Yes): each box's
// receiving item looked up, copied to the master and deleted here under the
// replication switch, its items recounted, its control row written, one
// transaction, both lists read again. Against the very statements it sent,
// captured from the connection and replayed through the raw SQLite API as
// bench::Reproducao runs it (each text prepared once, values bound, the rows
// the screen read, the transaction as it made it; the master's sequence
// among them). Before each round, outside the timing, the boxes are put back
// on the local order with their ids and the lists opened again, so that both
// sides move the same boxes.
// Transferencia_* / Sqlite_* is the form's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

using platform::Variant;
using namespace platform::vcl;

constexpr int kOrigem = 980001;       ///< local order, item 9800011
constexpr int kDestino = 980002;      ///< master order, item 9800021
constexpr int kPrimeiraCaixa = 980000000;

int caixas() { return bench::Tamanho(2000, 20); }

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_transfer_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->StartTransaction();
    const char* inicio[] = {
        "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, DESCRICAO) VALUES (98001, 9801, 'ALCATRA')",
        "INSERT INTO TALVO_VEN.PRODUTO@MASTER (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, DESCRICAO) "
        "VALUES (98001, 9801, 'ALCATRA')",
        "INSERT INTO TALVO_FIN.CLIENTE@MASTER (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES (98, 'CLIENTE DA MATRIZ')",
        "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
        "DATA_EMISSAO) VALUES (980001, 980001, 'A', 1, 20, SYSDATE)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
        "SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (980001, 98001, 9800011, 980001, 9801, 'L')",
        "INSERT INTO TALVO_VEN.PEDIDO@MASTER (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, SITUACAO, CODIGO_EMPRESA, "
        "CODIGO_CLIENTE, DATA_EMISSAO) VALUES (980002, 980002, 'A', 1, 98, SYSDATE)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO@MASTER (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, "
        "SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (980002, 98001, 9800021, 980002, 9801, 'L')",
    };
    for (const char* s : inicio) session->Execute(s, none);
    session->Commit();
    Limpa();
    Liga();
  }
  /// The boxes on the local order again with their ids; none on the master's, no control row.
  void Limpa() {
    platform::oracle::Binds none;
    session->StartTransaction();
    session->Execute("DELETE FROM TALVO_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE SEQUENCIAL_ITEM_PEDIDO = 9800021", none);
    session->Execute("DELETE FROM TALVO_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 9800011", none);
    session->Execute("DELETE FROM TALVO_VEN.CONTROLE_ETIQUETA WHERE SEQUENCIAL_PEDIDO_ORIGEM IN (980001, 980002)",
                     none);
    for (int i = 0; i < caixas(); ++i) {
      platform::oracle::Binds b{{"i", Variant(kPrimeiraCaixa + i)}, {"c", Variant("CX" + std::to_string(i))},
                                {"p", Variant(10.0 + i / 8.0)}};
      session->Execute("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                       "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, LIBERADO, DATA_PRODUCAO) "
                       "VALUES (:i, 9800011, :c, 9801, :p, 1, 0, SYSDATE - 1)",
                       b);
    }
    session->Commit();
  }
  int Contagem(const char* sql) {
    platform::oracle::Binds none;
    auto c = session->Query(sql, none);
    return c->Next() ? c->Value(0).AsInteger() : -1;
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

/// The free-standing form with both orders typed, `corpo` run on it, then closed.
void naTela(const std::function<void(TCustomForm&)>& corpo) {
  dados();
  TScriptedDriver script;
  script.On("F_ExportacaoProdutosExpedidos", [&](TCustomForm& f) {
    UserType(f, "nedtPedOrigem", std::to_string(kOrigem));
    UserType(f, "Edt_ItemOrigem", "0");
    UserType(f, "nedtPedDestino", std::to_string(kDestino));
    UserType(f, "Edt_ItemDestino", "0");
    UserFocus(f, "nedtPedOrigem");
    corpo(f);
    UserClick(f, "B_Sair");
  });
  auto* t = Create<edoc::TF_ExportacaoProdutosExpedidos>(nullptr);
  t->ShowModal();
  delete t;
}

/// The boxes put back, and both lists opened again as a person reopens them (the items typed again).
void prepara(TCustomForm& f) {
  dados().Limpa();
  UserType(f, "Edt_ItemOrigem", "0");
  UserType(f, "Edt_ItemDestino", "0");
  UserFocus(f, "nedtPedOrigem");
}

void move(TCustomForm& f) {
  TScriptedDriver d;
  d.Reply(mrYes, "Deseja transferir todas caixas");
  UserClick(f, "btnOrigemDestinoTodos");
}

void confere(benchmark::State& state) {
  const int n = dados().Contagem("SELECT COUNT(*) FROM TALVO_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE "
                                 "SEQUENCIAL_ITEM_PEDIDO = 9800021 AND LIBERADO = 1");
  const int c = dados().Contagem("SELECT COUNT(*) FROM TALVO_VEN.CONTROLE_ETIQUETA WHERE "
                                 "SEQUENCIAL_PEDIDO_ORIGEM = 980001 AND SEQUENCIAL_PEDIDO_DESTINO = 980002");
  if (n != caixas() || c != caixas())
    state.SkipWithError(("the round moved " + std::to_string(n) + " boxes with " + std::to_string(c) +
                         " control rows")
                            .c_str());
}

void Transferencia_DuasMilCaixasParaMaster(benchmark::State& state) {
  naTela([&](TCustomForm& f) {
    for (auto _ : state) {
      state.PauseTiming();
      prepara(f);
      state.ResumeTiming();
      move(f);
    }
    confere(state);
  });
  dados().Limpa();
}
BENCHMARK(Transferencia_DuasMilCaixasParaMaster)->Unit(benchmark::kMillisecond);

void Sqlite_DuasMilCaixasParaMaster(benchmark::State& state) {
  naTela([&](TCustomForm& f) {
    std::unique_ptr<bench::Reproducao> replay;
    try {
      replay = bench::Captura(*dados().session, [&f] { move(f); }, [&f] { prepara(f); });
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    confere(state);
    for (auto _ : state) {
      state.PauseTiming();
      dados().Limpa();  // the captured boxes are back where the screen found them
      state.ResumeTiming();
      if (!bench::Executa(state, *replay)) break;
    }
    if (!state.error_occurred()) confere(state);
    bench::Conta(state, *replay);
  });
  dados().Limpa();
}
BENCHMARK(Sqlite_DuasMilCaixasParaMaster)->Unit(benchmark::kMillisecond);

}  // namespace
