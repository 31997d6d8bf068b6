// deps: xml_import entry_invoice documents core suite platform_vcl platform_db platform_oracle platform_base
// xml_import_v3_save_bench.cpp - the generation-3 import's save of a supplier
// NF-e 4.00 of 500 items mapped onto 500 materials, half of them of direct
// application with their distribution rows, and 12 payable titles (the
// checks, the header, the supplier codes, the grouping, the learned
// mappings, every item with its credit lookups, the distribution, the
// titles, the box quantities, the stored document, the commit), against the
// very statements it sent, captured from the connection and replayed through
// the raw SQLite API in one transaction (each text prepared once, values
// bound). Form_* / Sqlite_* is the save's overhead (aim: 1.5x).
//     xml_import_v3_save_bench --benchmark_filter=Nfe400
#include "BancoBench.h"
#include "EscritaXml.h"

#include "core/forms/NumEdit.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

using xml_import::generation3::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
using platform::Variant;
using namespace platform::vcl;

// Sets the form's save of a larger invoice, with cost distribution and instalments, against a
// replay of its own SQL. Dados seeds the shared database and keeps the text from documento;
// mapeada loads that text into a form and fills the item grid and the distribution table; grava
// clicks save. The same numbering ties the parts together: item i, material 10000 + i and grid row
// i belong to each other, and odd numbers are the direct-application ones. The replay needs
// ultimaNota to find the captured invoice, which it deletes before each run.
constexpr int kItens = 500, kTitulos = 12;
// Used both in the document's Id, after the prefix "NFe", and as the form's nChaveAcesso, so the
// two agree.
const char* const kChave = "35241112345678000195550010000123451876543219";

std::string documento() {
  bench::Writer w;
  w.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.open("nfeProc", " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"");
  w.open("NFe");
  w.open("infNFe", std::string(" versao=\"4.00\" Id=\"NFe") + kChave + "\"");
  w.open("ide");
  for (auto [t, v] : {std::pair{"mod", "55"}, {"serie", "1"}, {"nNF", "12345"}, {"dhEmi", "2024-11-18T09:42:17-03:00"}})
    w.leaf(t, v);
  w.close("ide");
  w.open("emit");
  w.leaf("CNPJ", "12345678000195");
  w.leaf("xNome", "FRIGORIFICO EXEMPLO LTDA");
  w.close("emit");
  w.open("dest");
  w.leaf("CNPJ", "12345678000100");
  w.close("dest");
  for (int i = 1; i <= kItens; ++i) {
    w.open("det", " nItem=\"" + std::to_string(i) + "\"");
    w.open("prod");
    w.leaf("cProd", "PRD-" + std::to_string(i));
    w.leaf("xProd", "CORTE BOVINO");
    w.leaf("CFOP", "5101");
    w.leaf("uCom", "KG");
    // Quantity and unit price multiply to the item value, 2 * 5.00 = 10.00, and mapeada gives its
    // rows the same quantity and value.
    w.leaf("qCom", "2.0000");
    w.leaf("vUnCom", "5.00");
    w.leaf("vProd", "10.00");
    w.close("prod");
    w.close("det");
  }
  w.open("total");
  w.open("ICMSTot");
  w.leaf("vProd", std::to_string(kItens * 10) + ".00");
  w.leaf("vNF", std::to_string(kItens * 10) + ".00");
  w.close("ICMSTot");
  w.close("total");
  w.open("cobr");
  for (int t = 1; t <= kTitulos; ++t) {
    w.open("dup");
    char venc[16];
    // The title number doubles as the month, giving 2025-01-10 to 2025-12-10. More than 12 titles
    // would produce a month 13. The text needs 11 bytes with its terminator, so 16 are enough.
    std::snprintf(venc, sizeof venc, "2025-%02d-10", t);
    w.leaf("nDup", std::to_string(t));
    w.leaf("dVenc", venc);
    // 5000.00 in twelve: eleven of 416.67 and the last 416.63
    w.leaf("vDup", t < kTitulos ? "416.67" : "416.63");
    w.close("dup");
  }
  w.close("cobr");
  w.close("infNFe");
  w.close("NFe");
  w.close("nfeProc");
  return w.s;
}

// Rows are seeded with parents first: entity before supplier, unit and warehouse before the
// materials that name them. The supplier's CGC matches the emitter's CNPJ in documento, and
// company 1 in SP matches what mapeada sets on the form.
struct Dados : bench::BancoBench {
  Dados() : BancoBench("xml_import_v3_save_bench", false) {
    using platform::oracle::Binds;
    Binds none;
    session->StartTransaction();
    for (const char* l : {
             "INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, UF) VALUES (1, 'SP')",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ, ATIVA) "
             "VALUES (1, 'FRIGORIFICO EXEMPLO LTDA', 'SP', '12345678000195', 1)",
             "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
             "VALUES (1, 'FRIGORIFICO EXEMPLO LTDA', '12345678000195', 'SP', 1)",
             "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO) VALUES (1, 'COMPRA')",
             "INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA) VALUES (1)",
             "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'KG', 'QUILO' FROM DUAL "
             "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'KG')",
             "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (3, 'CENTRAL', 1)",
             "INSERT INTO TALVO_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
             "VALUES (411, 1, 411, 'MATERIAL DE USO')",
         })
      session->Execute(l, none);
    for (int m = 1; m <= kItens; ++m) {
      // APLICACAO_DIRETA is m % 2, so 10001 gets 1 and 10002 gets 0, which makes 250 materials of
      // each kind. mapeada uses the same odd test to decide which items get a distribution row.
      Binds b{{"m", Variant(10000 + m)}, {"a", Variant(m % 2)}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, SITUACAO, "
                       "APLICACAO_DIRETA, CODIGO_ALMOXARIFADO) VALUES (:m, 'CORTE BOVINO', 'KG', 'D', :a, 3)",
                       b);
      // A factor of 1 from KG to KG agrees with the grid rows, where 2 bought units convert to 2.
      session->Execute("INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
                       "FATOR_CONVERSAO) VALUES (:m, 'KG', 1)",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (:m, 3)", b);
    }
    session->Commit();
    Liga();
    xml = documento();
  }
  std::string xml;
};

// Built on first use and then shared by both benchmarks, so what one saves is still there when the
// other runs.
Dados& dados() {
  static Dados d;
  return d;
}

/// The form loaded and mapped as the category exit leaves it, the direct-application items distributed.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* mapeada() {
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
  // Company, state, species, access key and text are all in place before ExecutaWS;
  // CarregaDadosNotaFiscal then follows the load. The caller owns the returned form and must Free
  // it.
  f->CodigoEmpresa = 1;
  f->UfEmpresa = "SP";
  f->nEspecie = "NFE";
  f->nChaveAcesso = kChave;
  f->CarregaXML(dados().xml);
  f->ExecutaWS("NFE");
  f->CarregaDadosNotaFiscal();
  f->edt_Data->SetDate(platform::Date());
  f->edt_CategoriaEntrada->SetText("1");
  f->Confere = false;  // the rows as the mapping leaves them, checked by the save
  auto& t = *f->RxMemoryData;
  auto& d = *f->RxMDistribuicaoCusto;
  // The distribution table is opened here if it is not active yet, since rows are appended to it
  // below.
  if (!d.Active()) d.Open();
  for (int i = 1; i <= kItens; ++i) {
    const std::string material = std::to_string(10000 + i);
    t.Append();
    t.FieldByName("id_item").SetAsInteger(i);
    t.FieldByName("ProdutoDe").SetAsString("PRD-" + std::to_string(i));
    t.FieldByName("UnidadeMedida").SetAsString("KG");
    t.FieldByName("ProdutoQtde").SetAsFloat(2);
    t.FieldByName("ProdutoValor").SetAsFloat(10);
    t.FieldByName("ProdutoValorLiquido").SetAsFloat(10);
    t.FieldByName("ProdutoPara").SetAsString(material);
    t.FieldByName("CfopDe").SetAsString("5101");
    t.FieldByName("CfopPara").SetAsString("1101");
    t.FieldByName("IcmsDe").SetAsString("000");
    t.FieldByName("IcmsPara").SetAsString("000");
    t.FieldByName("IpiPara").SetAsString("49");
    t.FieldByName("CofinsDe").SetAsString("50");
    t.FieldByName("CofinsPara").SetAsString("50");
    t.FieldByName("QuantidadeConvertida").SetAsFloat(2);
    t.FieldByName("FatorConversao").SetAsFloat(1);
    t.Post();
    // Only odd items get a distribution row, in line with the APLICACAO_DIRETA flag seeded for
    // their materials. The row is tied to its item by the material code and puts the full value of
    // 10 on account 411, so nothing of the item is left undistributed. Item 1 gives 10001 with 10;
    // item 2 gives no row.
    if (i % 2 == 1) {
      d.Append();
      d.FieldByName("ProdutoPara").SetAsString(material);
      d.FieldByName("CodigoContaContabil").SetAsFloat(411);
      d.FieldByName("Valor").SetAsFloat(10);
      d.Post();
    }
  }
  return f;
}

void grava(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
  // The driver has to be in place for the whole click. AutoOk lets it confirm the dialogs without
  // a reply queued for each.
  TScriptedDriver script;
  script.AutoOk = true;
  f.B_GravaClick(f.B_Grava);
}

double ultimaNota() {
  platform::oracle::Binds none;
  auto c = dados().session->Query("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA", none);
  // MAX over an empty table still returns one row, holding NULL, so a successful Next is not
  // enough and the value is tested too. With no invoice the result is 0.
  return c->Next() && !c->Value(0).IsClear() ? c->Value(0).AsFloat() : 0;
}

void Form_Nfe400Grava500Itens12Titulos(benchmark::State& state) {
  dados();
  for (auto _ : state) {
    state.PauseTiming();
    // Mapping 500 items and filling the distribution happens while the clock is stopped, as does
    // the release below; the measured part is the click alone.
    auto* f = mapeada();
    state.ResumeTiming();
    grava(*f);
    state.PauseTiming();
    f->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(Form_Nfe400Grava500Itens12Titulos)->Unit(benchmark::kMillisecond);

void Sqlite_Nfe400Grava500Itens12Titulos(benchmark::State& state) {
  // The form is mapped before the capture starts, so the statements sent by loading and mapping
  // stay out of the replay.
  auto* f = mapeada();
  const auto replay = bench::Captura(*dados().session, [&] { grava(*f); });
  f->Free();
  // The captured invoice is taken to be the one with the highest key, so this must run before
  // another save. The cast drops the decimals to_string would print for a double: 42.0 becomes
  // "42", not "42.000000".
  const std::string chave = std::to_string(static_cast<long long>(ultimaNota()));
  sqlite3* db = dados().session->NativeHandle();
  for (auto _ : state) {
    state.PauseTiming();
    // the captured invoice's keys are free again
    for (const char* t : {"TALVO_MAT__OBJETO_CUSTO_ITEM_ENTRADA", "TALVO_MAT__ITEM_ENTRADA", "TALVO_FIN__TITULO_PAGAR",
                          "TALVO_MAT__NOTA_ENTRADA"}) {
      // Distribution rows, items and titles are removed before the header they hang on. The replay
      // binds the same key values again, so rows left in place would collide with it.
      const std::string sql = std::string("DELETE FROM ") + t + " WHERE SEQUENCIAL_NOTA_ENTRADA = " + chave;
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "delete: %s\n", sqlite3_errmsg(db));
    }
    state.ResumeTiming();
    // Executa returning false ends the loop early; Conta still runs afterwards.
    if (!bench::Executa(state, *replay)) break;
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Nfe400Grava500Itens12Titulos)->Unit(benchmark::kMillisecond);

}  // namespace
