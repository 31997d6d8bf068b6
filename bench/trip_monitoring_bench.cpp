// deps: integrations core suite platform_xml platform_db platform_oracle platform_base pugixml::static
// trip_monitoring_bench.cpp - the trip of a manifest of 50 stops x 10 invoices
// x 20 product lines: built by CarregarViagemRomaneio and written as its
// request copy by GerarXMLViagem, against its statements replayed on the raw
// SQLite API (bench::Reproducao) plus the same element tree built and
// written with raw pugixml. Carregar_* / Raw_* is the overhead (aim: 1.5x).
#include "BancoBench.h"

#include "integrations/trip_monitoring/U_IntegracaoMonitoramento.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <sstream>
#include <string>

namespace {

// Every loop over stops, in the seeded rows, the item counter and the raw tree, takes its bound
// from here, so both benchmarks keep the same size whichever one Tamanho picks.
int paradas() { return bench::Tamanho(50, 5); }
constexpr int kNotas = 10;
constexpr int kItens = 20;

// Seeds one manifest, number 10, whose stops, invoices and lines all hang from the keys written
// here. Both benchmarks share the one instance, and neither adds rows to it directly.
struct Dados : bench::BancoBench {
  Dados() : BancoBench("trip_monitoring_bench", false) {
    session->SetUser("DEMO", 1);
    // The rows are tied by literal keys: company 1 has the CEP that leads to city 5, and manifest
    // 10 names company 1 and region 3. The orders below use manifest 10 and representative 7, so a
    // number changed here must change there too.
    const char* linhas[] = {
        "INSERT INTO TALVO_VEN.PARAMETROS (CODIGO_EMPRESA, TEMPERATURA_MINIMA, TEMPERATURA_MAXIMA, TIPO_MONITORAMENTO)"
        " VALUES (1, -18, -12, 'CONGELADO')",
        "INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, CGC, CEP) VALUES (1, '12.345.678/0001-90', '78000000')",
        "INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, CODIGO_MUNICIPIO_IBGE) VALUES (5, 'Cuiabá', '5103403')",
        "INSERT INTO TALVO_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('78000000', 5)",
        "INSERT INTO TALVO_FIN.REGIAO_VENDA (SEQUENCIAL_REGIAO_VENDA, NOME) VALUES (3, 'Norte')",
        "INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, SEQUENCIAL_REGIAO_VENDA, PLACA_VEICULO)"
        " VALUES (10, 1, 3, 'ABC1D23')",
        "INSERT INTO TALVO_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, RAZAO_SOCIAL) VALUES (7, 'Vendedor Um')",
        "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('KG', 'Quilograma')",
    };
    platform::oracle::Binds none;
    for (const char* l : linhas) session->Execute(l, none);
    for (int p = 1; p <= kItens; ++p) {
      platform::oracle::Binds b{{"p", platform::Variant(p)}};
      // SEQUENCIAL_PRODUTO is the code plus 100, so product 1 is 101 and product 20 is 120; the
      // invoice and order lines below refer to products by that number.
      session->Execute("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, DESCRICAO,"
                       " CODIGO_UNIDADE_MEDIDA) VALUES (:p, 100 + :p, 'PRODUTO ' || :p, 'KG')",
                       b);
    }
    int nota = 0, linha = 0;
    for (int c = 1; c <= paradas(); ++c) {
      platform::oracle::Binds b{{"c", platform::Variant(c)}};
      session->Execute("INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ENDERECO, NUMERO, CIDADE)"
                       " VALUES (:c, 'Cliente ' || :c, '00.000.000/0001-' || :c, 'Rua', :c, 'Cuiabá')",
                       b);
      // One order per stop, with the stop number as order, client and loading position at once.
      session->Execute("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, CODIGO_CLIENTE,"
                       " SEQUENCIAL_ROMANEIO, ORDEM_CARREGAMENTO, CODIGO_REPRESENTANTE, DATA_ENTREGA)"
                       " VALUES (:c, :c, :c, 10, :c, 7, SYSDATE + 1)",
                       b);
      for (int n = 0; n < kNotas; ++n) {
        ++nota;
        platform::oracle::Binds bn{{"n", platform::Variant(nota)}, {"c", platform::Variant(c)}};
        session->Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SERIE, SEQUENCIAL_PEDIDO,"
                         " SITUACAO, SEQUENCIAL_ROMANEIO, VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO)"
                         " VALUES (:n, 7000 + :n, '1', :c, 'I', 10, 10.04, 100.5, 95)",
                         bn);
        for (int i = 1; i <= kItens; ++i) {
          platform::oracle::Binds bi{{"l", platform::Variant(++linha)}, {"n", platform::Variant(nota)},
                                     {"p", platform::Variant(100 + i)}};
          session->Execute("INSERT INTO TALVO_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA,"
                           " SEQUENCIAL_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (:l, :n, :p, 2, 5.02, 20)",
                           bi);
        }
      }
      for (int i = 1; i <= kItens; ++i) {
        // The key c * 100 + i stays distinct only while kItens is at most 100: stop 3, item 20
        // gives 320, but an item 101 of stop 1 would give 201, the key of stop 2's first item.
        platform::oracle::Binds bi{{"c", platform::Variant(c)}, {"i", platform::Variant(c * 100 + i)},
                                   {"p", platform::Variant(100 + i)}};
        session->Execute("INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO,"
                         " SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE, QUANTIDADE_PESO_BRUTO)"
                         " VALUES (:c, :p, :i, :c, :p, 'B', 22.5)",
                         bi);
      }
    }
    Liga();
  }
};

Dados& dados() {
  // Built on the first call, by whichever benchmark runs first, and kept until exit.
  static Dados d;
  return d;
}

// Timed by one benchmark and captured by the other, so the replayed statements come from the very
// work being measured. It takes no session, so dados() has to have run first. Each call fills a
// new Viagem, so nothing carries over between rounds.
void carregaEEscreve() {
  integrations::ravex::Viagem v;
  integrations::CarregarViagemRomaneio(v, 10);
  benchmark::DoNotOptimize(integrations::GerarXMLViagem(integrations::TServico::ImportarViagem, v, "http://ravex", "u"));
}

void Carregar_Viagem50x10x20(benchmark::State& state) {
  // Called ahead of the loop to keep the seeding out of the measured time.
  dados();
  for (auto _ : state) carregaEEscreve();
  // Product lines per iteration, not a rate: 50 x 10 x 20 = 10000 at the full size.
  state.counters["itens"] = paradas() * kNotas * kItens;
}
BENCHMARK(Carregar_Viagem50x10x20)->Unit(benchmark::kMillisecond);

/// The request copy's tree as pugixml builds it from plain values.
std::string arvore() {
  pugi::xml_document doc;
  pugi::xml_node env = doc.append_child("soap:Envelope");
  pugi::xml_node op = env.append_child("Body").append_child("ImportarViagem");
  op.append_attribute("xmlns") = "http://ravex";
  // Empty text is not set, so the element stays without children and is written in its short,
  // self-closed form, as happens with Senha.
  auto filho = [](pugi::xml_node n, const char* nome, const char* t) {
    pugi::xml_node c = n.append_child(nome);
    if (*t) c.text().set(t);
  };
  filho(op, "Login", "u");
  filho(op, "Senha", "");
  pugi::xml_node v = op.append_child("Viagem");
  // Only the number of leaves matters here, so they share one name and value. At 50 stops the
  // product lines dominate, with 10000 x 15 = 150000 leaves against 500 x 36 = 18000 for the
  // invoices.
  for (int k = 0; k < 31; ++k) filho(v, "Campo", "10");
  pugi::xml_node es = v.append_child("Entregas");
  for (int c = 1; c <= paradas(); ++c) {
    pugi::xml_node e = es.append_child("Entrega");
    for (int k = 0; k < 20; ++k) filho(e, "Campo", "Cliente");
    pugi::xml_node ns = e.append_child("NotasFiscais");
    for (int n = 0; n < kNotas; ++n) {
      pugi::xml_node nf = ns.append_child("NotaFiscal");
      for (int k = 0; k < 36; ++k) filho(nf, "Campo", "7001");
      pugi::xml_node is = nf.append_child("Itens");
      for (int i = 0; i < kItens; ++i) {
        pugi::xml_node it = is.append_child("Item");
        for (int k = 0; k < 15; ++k) filho(it, "Campo", "5.02");
      }
    }
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

void Raw_Viagem50x10x20(benchmark::State& state) {
  // The argument dados() builds the fixture before the capture runs the load, and both happen
  // outside the timed loop.
  const auto replay = bench::Captura(*dados().session, carregaEEscreve);
  for (auto _ : state) {
    // A false result ends the loop before a tree is built for that round.
    if (!bench::Executa(state, *replay)) break;
    benchmark::DoNotOptimize(arvore());
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Raw_Viagem50x10x20)->Unit(benchmark::kMillisecond);

}  // namespace
