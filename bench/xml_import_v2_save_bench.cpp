// deps: xml_import entry_invoice documents core suite platform_vcl platform_db platform_oracle platform_base
// xml_import_v2_save_bench.cpp - the generation-2 import's save of a supplier
// NF-e 3.10 of 500 items mapped onto 500 materials (the checks, the header,
// the grouping, every item with its warehouse and unit checks, its purchase
// factor and its three tax-situation lookups, the stored document, the
// commit), against the very statements it sent, captured from
// the connection and replayed through the raw SQLite API in one transaction
// (each text prepared once, values bound). Form_* / Sqlite_* is the save's
// overhead (aim: 1.5x).
//     xml_import_v2_save_bench --benchmark_filter=Nfe310
#include "BancoBench.h"
#include "EscritaXml.h"

#include "core/forms/NumEdit.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

using xml_import::generation2::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo;
using platform::Variant;
using namespace platform::vcl;

// Measures one invoice save twice, first by driving the import form and then by replaying the bare
// SQL such a save sends, both on one database seeded once. Dados writes the rows the save looks up
// and keeps the invoice text; mapeada turns that text into a form with a filled grid, and grava
// presses its save button. The form benchmark times grava alone. The replay benchmark captures
// grava's statements, then deletes the captured invoice ahead of each run so that its fixed keys
// can be inserted again.
constexpr int kItens = 500;

std::string documento() {
  bench::Writer w;
  w.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.open("nfeProc", " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"");
  w.open("NFe");
  w.open("infNFe", " versao=\"3.10\" Id=\"NFe41151000031857492005550010000041271385194675\"");
  w.open("ide");
  for (auto [t, v] : {std::pair{"mod", "55"}, {"serie", "1"}, {"nNF", "4127"}, {"dhEmi", "2015-10-19T07:55:12-02:00"}})
    w.leaf(t, v);
  w.close("ide");
  w.open("emit");
  w.leaf("CPF", "31857492005");
  w.close("emit");
  for (int i = 1; i <= kItens; ++i) {
    w.open("det", " nItem=\"" + std::to_string(i) + "\"");
    w.open("prod");
    w.leaf("cProd", "PRD-" + std::to_string(i));
    w.leaf("vProd", "10.00");
    w.close("prod");
    w.close("det");
  }
  w.open("total");
  w.open("ICMSTot");
  // The factor 10 is the vProd of one item, so the two must change together: 500 items * 10 gives
  // "5000.00". Deriving it from kItens keeps the totals right when the count changes.
  w.leaf("vNF", std::to_string(kItens * 10) + ".00");
  w.leaf("vProd", std::to_string(kItens * 10) + ".00");
  w.close("ICMSTot");
  w.close("total");
  w.open("transp");
  w.leaf("modFrete", "0");
  w.close("transp");
  w.close("infNFe");
  w.close("NFe");
  w.close("nfeProc");
  return w.s;
}

// The supplier's CGC, the entity's CPF_CNPJ and the emitter's CPF in documento hold the same
// number, and the supplier points to the entity through ID_ENTIDADE 5101; change one and the
// others must follow. The seed rows are committed before Liga is called.
struct Dados : bench::BancoBench {
  Dados() : BancoBench("xml_import_v2_save_bench", false) {
    platform::oracle::Binds none;
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ, ATIVA) "
                     "VALUES (5101, 'JOAO BATISTA FERREIRA', 'PR', '31857492005', 1)",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
                     "VALUES (5101, 'JOAO BATISTA FERREIRA', '31857492005', 'PR', 5101)",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO) "
                     "VALUES (5191, 'COMPRA')",
                     none);
    // the materials the items are mapped onto (the grid's material rule needs them registered), stocked in the
    // items' warehouse, and the company's codes the rows carry (the grid checks them)
    for (int i = 1; i <= kItens; ++i) {
      // Item i goes with material 10000 + i, so item 1 uses 10001 and item 500 uses 10500. mapeada
      // repeats this sum when it fills ProdutoPara.
      platform::oracle::Binds b{{"m", Variant(10000 + i)}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO, CODIGO_UNIDADE_MEDIDA, "
                       "CODIGO_ALMOXARIFADO) VALUES (:m, 'MATERIAL BENCH', 'D', 'UN', 3)",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (:m, 3)", b);
    }
    // These are the unit, operation and tax-situation codes that mapeada writes into its rows.
    // Four of the five inserts select under NOT EXISTS, so a code already in the schema is kept
    // and not doubled; operation 1101 is inserted without that test.
    for (const char* sql :
         {"INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'UN', 'UNIDADE' FROM DUAL "
          "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'UN')",
          "INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
          "VALUES (1101, 'COMPRA PARA INDUSTRIALIZACAO', 'DE', 'E')",
          "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO) "
          "SELECT '000', 1 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA "
          "WHERE CODIGO_SITUACAO_TRIBUTARIA = '000')",
          "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, OPERACAO, CODIGO_TIPO_TRIBUTACAO) "
          "SELECT '49', 'E', 2 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI "
          "WHERE CODIGO_SITUACAO_IPI = '49')",
          "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, OPERACAO, "
          "CODIGO_TIPO_TRIBUTACAO) SELECT '50', 'E', 1 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM "
          "TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = '50')"})
      session->Execute(sql, none);
    session->Commit();
    Liga();
    xml = documento();
  }
  std::string xml;
};

// The local static is built on the first call and reused afterwards, so seeding runs once per
// process and not while the benchmarks are being registered.
Dados& dados() {
  static Dados d;
  return d;
}

/// The form loaded and mapped as the category exit leaves it.
TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* mapeada() {
  // The form is created without an owner, so whoever calls mapeada has to release it with Free.
  auto* f = Create<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr);
  f->CodigoEmpresa = 1;
  f->nEspecie = "NFE";
  // Company, species and text are set before ExecutaWS loads the invoice from them. FormShow is
  // then called by hand, because the form is not displayed here.
  f->CarregaXML(dados().xml);
  f->ExecutaWS("NFE");
  f->FormShow(f);
  f->edt_Data->SetDate(platform::Date());
  f->edt_CategoriaEntrada->SetText("5191");
  auto& t = *f->RxMemoryData;
  for (int i = 1; i <= kItens; ++i) {
    t.Append();
    t.FieldByName("ProdutoPara").SetAsString(std::to_string(10000 + i));
    t.FieldByName("CfopDe").SetAsString("5101");
    t.FieldByName("CfopPara").SetAsString("1101");
    t.FieldByName("IcmsPara").SetAsString("000");
    t.FieldByName("IpiPara").SetAsString("49");
    t.FieldByName("CofinsPara").SetAsString("50");
    // Bought and converted quantities are equal because both units are UN. The 500 rows of value
    // 10 add up to the 5000.00 stated in the document.
    t.FieldByName("ProdutoQtde").SetAsFloat(2);
    t.FieldByName("QuantidadeConvertida").SetAsFloat(2);
    t.FieldByName("ProdutoValor").SetAsFloat(10);
    t.FieldByName("CodigoAlmoxarifado").SetAsFloat(3);
    t.FieldByName("UnidadeMedida").SetAsString("UN");
    t.FieldByName("UnidadeMaterial").SetAsString("UN");
    t.Post();
  }
  return f;
}

void grava(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
  // The scripted driver must exist before the click and stay alive until it returns, since it
  // stands in for the user and answers IDOK.
  TScriptedDriver script;
  script.Reply(IDOK);
  f.B_GravaClick(f.B_Grava);
}

void Form_Nfe310Grava500Itens(benchmark::State& state) {
  // Seeds the database ahead of the loop, so the first timed save does not pay for it.
  dados();
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration saves a freshly mapped form; building and freeing it are kept out of the
    // measured time.
    auto* f = mapeada();
    state.ResumeTiming();
    grava(*f);
    state.PauseTiming();
    f->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(Form_Nfe310Grava500Itens)->Unit(benchmark::kMillisecond);

void Sqlite_Nfe310Grava500Itens(benchmark::State& state) {
  TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* f = nullptr;
  // The last argument prepares a form for grava: it frees the one left from an earlier call, if
  // there is one, and maps a new one. That is why f starts as null and is captured by reference.
  const auto replay = bench::Captura(*dados().session, [&f] { grava(*f); }, [&f] {
    if (f) f->Free();
    f = mapeada();
  });
  // The key has to be read before Free destroys the form that holds it.
  const std::string chave = std::to_string(static_cast<long long>(f->UltimaNotaImportada));
  f->Free();
  sqlite3* db = dados().session->NativeHandle();
  for (auto _ : state) {
    state.PauseTiming();
    // the captured header's key is free again
    for (const char* t : {"TALVO_MAT__ITEM_ENTRADA", "TALVO_MAT__NOTA_ENTRADA"}) {
      // The native handle takes the SQLite table names, with a double underscore where the
      // session's SQL has a dot. Items go before the header they refer to. The first pass removes
      // the rows of the captured save itself, later passes those of the previous replay.
      const std::string sql = std::string("DELETE FROM ") + t + " WHERE SEQUENCIAL_NOTA_ENTRADA = " + chave;
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "delete: %s\n", sqlite3_errmsg(db));
    }
    state.ResumeTiming();
    if (!bench::Executa(state, *replay)) break;
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Nfe310Grava500Itens)->Unit(benchmark::kMillisecond);

}  // namespace
