// deps: integrations core suite platform_xml platform_db platform_oracle platform_base pugixml::static
// traceability_bench.cpp - the SafeTrace message of one order of 5,000 boxes
// (one animal behind them): filled by GerarRomaneioSafeTrace and stored by
// GravarXMLSafeTrace (manifest and order rows, one transaction), against its
// statements replayed on the raw SQLite API (bench::Reproducao) plus the
// same element tree built and written twice with raw pugixml.
// Gerar_* / Raw_* is the overhead (aim: 1.5x).
#include "BancoBench.h"

#include "integrations/traceability/SafeTraceEnvio.h"
#include "integrations/traceability/WSIntegracaoSafeTrace.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <sstream>
#include <string>

namespace {

// Seeds one order and its boxes in a database, times the integration code that turns them into a
// stored XML message, and times a bare equivalent to compare with. Both benchmarks share the
// fixture behind dados(), and geraEGrava is their common unit of work: one times it directly, the
// other captures it before its loop and replays the statements. The bare side gets its XML from
// arvore, which reads nothing from the database. The box count returned here sizes both the seeded
// rows and that hand-built tree, so the two sides stay comparable only while both use it.
int caixas() { return bench::Tamanho(5000, 50); }

// Seeds the rows once, in the constructor. The keys are literals repeated elsewhere: geraEGrava
// asks for manifest 10 and order 500, and the box loop hangs its rows on item 900 and table 50, so
// a key changed here has to change there too.
struct Dados : bench::BancoBench {
  Dados() : BancoBench("traceability_bench", false) {
    session->SetUser("DEMO", 1);
    // The rows form two chains. Order 500 leads to item 900 and product 71, with its client and
    // outgoing invoice. Entry lot 1 leads through the quartering row to slaughter record 1, and
    // from there to the carcass, the slaughter lot, the cattle purchase, the farm, its owner and
    // its city.
    const char* linhas[] = {
        "INSERT INTO TALVO_VEN.PARAMETROS (CODIGO_EMPRESA, INTEGRA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE)"
        " VALUES (1, 1, 'rastreio@frigo.com.br')",
        "INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, SIF, RAZAO_SOCIAL, CGC, UF, CIDADE)"
        " VALUES (1, '1234', 'Frigorífico Modelo', '12.345.678/0001-90', 'MT', 'Cuiabá')",
        "INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, CGC, ATIVO_SAFE_TRACE) VALUES (100, '98.765.432/0001-10', 1)",
        "INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE,"
        " SEQUENCIAL_ROMANEIO) VALUES (1, 500, 1, 100, 10)",
        "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_BARRA)"
        " VALUES (1, 71, 'PICANHA BOVINA', '7890000000017')",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO,"
        " SEQUENCIAL_PRODUTO) VALUES (1, 1, 900, 500, 71)",
        "INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (1, 7001, 500)",
        "INSERT INTO TALVO_PCP.FAMILIA (ID_FAMILIA, DESCRICAO) VALUES (1, 'DIANTEIRO')",
        "INSERT INTO TALVO_PCP.TABELA_PCP (ID_TABELA_PCP, ID_FAMILIA) VALUES (50, 1)",
        "INSERT INTO TALVO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP) VALUES (70, 50)",
        "INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) VALUES (1, '1234')",
        "INSERT INTO TALVO_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, ID_LOTE_ENTRADA, BANDA) VALUES (1, 1, 1, 1)",
        "INSERT INTO TALVO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_LOTE_ENTRADA, ID_ORDEM_PRODUCAO,"
        " ID_REGISTRO_ABATE, DATA_MOVIMENTO) VALUES (80, 1, 70, 1, SYSDATE)",
        "INSERT INTO TALVO_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (1, 'Mediana')",
        "INSERT INTO TALVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_QUALIDADE_CARCACA, PESO1, PESO2)"
        " VALUES (1, 1, 125.25, 124)",
        "INSERT INTO TALVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, ID_CARCACA_PESAGEM, CODIGO_EMPRESA,"
        " SEQUENCIA_ABATE, SEXO, NUMERO_DENTES) VALUES (1, 1, 1, 1, 7, 'M', 2)",
        "INSERT INTO TALVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA) VALUES (1, 1, SYSDATE, 3)",
        "INSERT INTO TALVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL) VALUES (1, 1)",
        "INSERT INTO TALVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, ID_ENTIDADE, CEP)"
        " VALUES (1, 'Fazenda Boa Vista', 300, '78000000')",
        "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (300, 'João da Silva', '123.456.789-01')",
        "INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (5, 'Cuiabá', 'MT')",
        "INSERT INTO TALVO_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('78000000', 5)",
    };
    platform::oracle::Binds none;
    for (const char* l : linhas) session->Execute(l, none);
    // Weights step by 0.125, which binary floating point holds exactly, and repeat after 97 boxes:
    // box 1 weighs 10.125, box 96 weighs 22 and box 97 is back at 10.
    for (int i = 1; i <= caixas(); ++i) {
      platform::oracle::Binds b{{"i", platform::Variant(i)}, {"peso", platform::Variant(10.0 + i % 97 * 0.125)}};
      session->Execute("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO)"
                       " VALUES (:i, 900, :peso)",
                       b);
      // The offset of 1000 keeps the boxes' lots clear of entry lot 1, the animal's own: box 1
      // becomes lot 1001, numbered CX1 and tied to the item row just inserted.
      session->Execute("INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, ID_ITEM_PEDIDO_LOTE,"
                       " NUMERO_CAIXA, DATA_PRODUCAO, DATA_ABATE, CODIGO_SIF) VALUES (1000 + :i, 50, :i,"
                       " 'CX' || :i, SYSDATE, SYSDATE - 1, '1234')",
                       b);
    }
    Liga();
  }
};

// Built on the first call and then kept, so both benchmarks work on the same database.
Dados& dados() {
  static Dados d;
  return d;
}

// Takes no session, so dados() must have run first; both benchmarks see to that.
void geraEGrava() {
  auto r = integrations::GerarRomaneioSafeTrace(10, 500);
  integrations::GravarXMLSafeTrace(*r, 10);
}

// Calling dados() ahead of the loop keeps the seeding out of the measured time.
void Gerar_Pedido5000Caixas(benchmark::State& state) {
  dados();
  for (auto _ : state) geraEGrava();
  state.counters["caixas"] = caixas();
  // One more generation, after the timed loop, just to report the size of the order's XML.
  auto r = integrations::GerarRomaneioSafeTrace(10, 500);
  state.counters["bytes"] = double(integrations::GerarXMLSafeTrace(*r->pedidos.itens[0]).size());
}
BENCHMARK(Gerar_Pedido5000Caixas)->Unit(benchmark::kMillisecond);

/// The order's tree as pugixml builds it from plain values.
std::string arvore(bool romaneio) {
  // With romaneio true the order sits under a pedidos root; with false the pedido element is
  // itself the root. The content is otherwise the same.
  pugi::xml_document doc;
  pugi::xml_node pai = doc;
  if (romaneio) pai = doc.append_child("pedidos");
  pugi::xml_node p = pai.append_child("pedido");
  // An empty value leaves the element without a text node, as happens with palete below.
  auto filho = [](pugi::xml_node n, const char* nome, const std::string& t) {
    pugi::xml_node c = n.append_child(nome);
    if (!t.empty()) c.text().set(t.c_str());
  };
  filho(p, "tipoProteina", "BOVINO");
  filho(p, "numeroPedido", "500");
  filho(p, "emailRetorno", "rastreio@frigo.com.br");
  filho(p, "sifFrigorifico", "1234");
  filho(p, "siglaWebService", "SAFETRACE");
  pugi::xml_node e = p.append_child("entradas").append_child("entrada");
  for (int k = 0; k < 31; ++k) filho(e, "campoEntrada", std::to_string(k));
  pugi::xml_node cx = p.append_child("caixas");
  // Only idCaixa changes from box to box. Each box adds 14 elements, counting caixa and the nested
  // inter, so 5,000 boxes make 70,000.
  for (int i = 1; i <= caixas(); ++i) {
    pugi::xml_node c = cx.append_child("caixa");
    filho(c, "codigoArquivo", "2");
    filho(c, "numeroPedido", "500");
    filho(c, "codigoProduto", "7890000000017");
    filho(c, "nomeProduto", "PICANHA BOVINA");
    filho(c, "pesoLiquidoProduto", "10.125");
    filho(c, "idCaixa", "CX" + std::to_string(i));
    filho(c, "dataDesossa", "2026-12-16 19:30:00 UTC");
    filho(c.append_child("loteDesossa"), "inter", "2026-12-15 UTC");
    filho(c, "sifFrigorifico", "1234");
    filho(c, "numeroNota", "7001");
    filho(c, "palete", "");
    // The seeded client's CGC with its punctuation removed.
    filho(c, "cnpjDestino", "98765432000110");
  }
  std::ostringstream out;
  // Raw format writes no indentation or line breaks, but pugixml still puts the XML declaration
  // first.
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

void Raw_Pedido5000Caixas(benchmark::State& state) {
  // Captured before the loop, so running the real code is not timed here; dados() in the argument
  // also builds the fixture when this benchmark runs alone.
  const auto replay = bench::Captura(*dados().session, geraEGrava);
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    // Both forms are built from scratch in each round, the manifest and then the single order, so
    // tree building is paid twice as well as writing.
    benchmark::DoNotOptimize(arvore(true));
    benchmark::DoNotOptimize(arvore(false));
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Raw_Pedido5000Caixas)->Unit(benchmark::kMillisecond);

}  // namespace
