// deps: integrations suite platform_db platform_oracle platform_base
// checkout_bench.cpp - the card-payment checkout's order query (TPedido) on
// an order of 500 items of three kinds (by weight, shipped units of a weighed
// packing, units of the product's net weight) with 20 receivables and 10
// history rows, every field read, against the very statement the query sent,
// replayed through the raw SQLite API on the same connection
// (bench::Reproducao): the pre-authorisation amount is the suite's routine on
// both sides.
//
// The ratio Pedido_500 / Sqlite_500 is the dataset layer's overhead (aim:
// within 1.5x).
#include "BancoBench.h"

#include "integrations/rest/Cielo_API_Checkout.h"
#include "platform/db/Query.h"

#include <benchmark/benchmark.h>

namespace {

using platform::Variant;

const int kItens = bench::Tamanho(500, 10);
constexpr int kPedido = 8001;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("checkout_bench", false) {
    session->StartTransaction();
    for (const char* sql : {
             "INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO_INTEGRACAO_API, "
             "ID_INTEGRACAO_API, PERCENTUAL_PRE_AUTORIZACAO) VALUES (31, 'Cartão', 1, 9, 10)",
             "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA, CODIGO_EMPRESA, "
             "ID_LINK, ORDER_NUMBER_LINK, CARTAO_SITUACAO, PERCENTUAL_PRE_AUTORIZACAO) "
             "VALUES (801, 8001, 31, 1, 'lnk-1', 'ord-1', 'P', 10)",
             "INSERT INTO TALVO_VEN.EMBALAGEM (CODIGO_EMBALAGEM, DESCRICAO, EMBALAGEM) VALUES (1, 'Caixa', 'L')",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO) VALUES (71, 'FILE MIGNON BOVINO RESFRIADO')",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_PESO, CODIGO_EMBALAGEM) "
             "VALUES (72, 'COSTELA', 'KG', 1)",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, PESO_LIQUIDO, CODIGO_UNIDADE_MEDIDA) "
             "VALUES (73, 'LINGUICA', 1.5, 'KG')",
         }) {
      platform::oracle::Binds none;
      session->Execute(sql, none);
    }
    for (int i = 1; i <= kItens; ++i) {
      const int tipo = i % 3;
      platform::oracle::Binds b{{"s", Variant(i)},
                                {"p", Variant(71 + tipo)},
                                {"t", Variant(tipo == 0 ? "K" : "U")},
                                {"q", Variant(1.0 + i % 7)},
                                {"e", Variant(tipo == 1 ? 1 : 0)},
                                {"w", tipo == 1 ? Variant(4.2 + i % 5) : Variant::Null()},
                                {"v", Variant(10.0 + i % 40)}};
      session->Execute(
          "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, TIPO_UNIDADE, QUANTIDADE, "
          "SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, EXPEDIDO, QUANTIDADE_PESO, VALOR_UNITARIO) "
          "VALUES (801, :p, :t, :q, :s, 8001, :e, :w, :v)",
          b);
    }
    for (int i = 1; i <= 20; ++i) {
      platform::oracle::Binds b{{"s", Variant(i)}, {"v", Variant(50.0 + i)}};
      session->Execute("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR) VALUES (:s, :v)", b);
      session->Execute("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                       "SEQUENCIAL_PEDIDO) VALUES (:s, 8001)",
                       b);
    }
    for (int i = 1; i <= 10; ++i) {
      platform::oracle::Binds b{{"s", Variant(i)}, {"v", Variant(1000.0 + i)}};
      session->Execute("INSERT INTO TALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, "
                       "SEQUENCIAL_PEDIDO, OPERACAO, DATA, VALOR, STATUS) VALUES (:s, 8001, 'A', SYSDATE, :v, 1)",
                       b);
    }
    session->Commit();
    Liga();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

std::size_t g_descricao = 0;

/// TPedido as an operation opens it: bound, opened, every field read.
void lePedido() {
  auto q = integrations::NovaTPedido("Data_Base");
  q->ParamByName("SEQUENCIAL_PEDIDO").SetValue(Variant(kPedido));
  q->Open();
  std::size_t n = 0;
  for (q->First(); !q->Eof(); q->Next())
    for (int i = 0; i < q->FieldCount(); ++i) n += q->Fields(i).AsString().size();
  benchmark::DoNotOptimize(n);
  g_descricao = q->FieldByName("DESCRICAO_PRODUTOS").AsString().size();
}

void Pedido_500(benchmark::State& state) {
  dados();
  lePedido();  // warm, as the raw side's capture is
  for (auto _ : state) lePedido();
  state.counters["descricao"] = double(g_descricao);
}
BENCHMARK(Pedido_500)->Unit(benchmark::kMillisecond);

void Sqlite_500(benchmark::State& state) {
  dados();
  const auto replay = bench::Captura(*dados().session, [] { lePedido(); });
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_500)->Unit(benchmark::kMillisecond);

}  // namespace
