// deps: xml_import entry_invoice documents core suite platform_vcl platform_db platform_oracle platform_base
// xml_import_v1_bench.cpp - the generation-1 import on a supplier NF-e 2.00
// of 500 items over 100,000 learned rows (supplier codes and the four
// DE-PARA tables of 200 categories): the load (ExecutaWS and the show's
// read) and the category's mapping of every item, against the very
// statements they sent, captured from the connection and replayed through
// the raw SQLite API as bench::Reproducao runs it, beside the document's
// leaves read through the binding alone. V1_Importa / (Sqlite_Importa +
// Leitura) is the form's overhead (aim: within 1.5x); V1_Form is the form's
// creation and release alone. V1_Grava is the save of the same document
// mapped onto 500 materials (checks, header, supplier codes, 500 items with
// their tax-situation lookups and learned codes, item taxes, the title, the
// document text, the commit); Sqlite_Grava replays the statements of such a
// save, captured in the steady state (the codes already learned), in its one
// transaction (aim: within 1.5x).
//     xml_import_v1_bench --benchmark_filter=V1
#include "BancoBench.h"
#include "EscritaXml.h"
#include "LeituraXml.h"

#include "core/forms/NumEdit.h"
#include "documents/nfe_legacy/procNFe_v200.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

using platform::Variant;
using platform::oracle::Binds;
using xml_import::generation1::TF_Nota_Entrada_DE_PARA_Produtos;

constexpr int kItens = 500, kCategorias = 200, kCategoria = 77;
constexpr int kMateriais = 40000, kNaturezas = 20000, kIcms = 20000, kIpi = 10000, kPisCofins = 10000;

std::string documento() {
  bench::Writer w;
  w.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.open("nfeProc", " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"");
  w.open("NFe");
  w.open("infNFe", " versao=\"2.00\" Id=\"NFe35120809351726000143550020000918531602718351\"");
  w.open("ide");
  for (auto [t, v] : {std::pair{"mod", "55"}, {"serie", "2"}, {"nNF", "91853"}, {"dEmi", "2012-08-27"}}) w.leaf(t, v);
  w.close("ide");
  w.open("emit");
  w.leaf("CNPJ", "09351726000143");
  w.close("emit");
  w.open("dest");
  w.leaf("CNPJ", "45182037000116");
  w.close("dest");
  for (int i = 1; i <= kItens; ++i) {
    const std::string n = std::to_string(i);
    w.open("det", " nItem=\"" + n + "\"");
    w.open("prod");
    for (auto [t, v] : {std::pair<const char*, std::string>{"cProd", "PRD-" + n}, {"xProd", "CAIXA " + n},
                        {"CFOP", i % 2 ? "6102" : "6101"}, {"uCom", "UN"}, {"qCom", "10.0000"},
                        {"vUnCom", "1.5000"}, {"vProd", "15.00"}, {"vFrete", "0.50"}})
      w.leaf(t, v);
    w.close("prod");
    w.open("imposto");
    w.open("ICMS");
    w.open("ICMS00");
    for (auto [t, v] : {std::pair{"orig", "0"}, {"CST", "00"}, {"vBC", "15.00"}, {"pICMS", "12.00"}, {"vICMS", "1.80"}})
      w.leaf(t, v);
    w.close("ICMS00");
    w.close("ICMS");
    w.open("IPI");
    w.open("IPITrib");
    for (auto [t, v] : {std::pair{"CST", "50"}, {"vBC", "15.00"}, {"pIPI", "5.00"}, {"vIPI", "0.75"}}) w.leaf(t, v);
    w.close("IPITrib");
    w.close("IPI");
    w.open("PIS");
    w.open("PISAliq");
    for (auto [t, v] : {std::pair{"CST", "01"}, {"vBC", "15.00"}, {"pPIS", "1.65"}, {"vPIS", "0.25"}}) w.leaf(t, v);
    w.close("PISAliq");
    w.close("PIS");
    w.open("COFINS");
    w.open("COFINSAliq");
    for (auto [t, v] : {std::pair{"CST", "01"}, {"vBC", "15.00"}, {"pCOFINS", "7.60"}, {"vCOFINS", "1.14"}})
      w.leaf(t, v);
    w.close("COFINSAliq");
    w.close("COFINS");
    w.close("imposto");
    w.close("det");
  }
  w.open("total");
  w.open("ICMSTot");
  w.leaf("vNF", "7500.00");
  w.close("ICMSTot");
  w.close("total");
  w.open("cobr");
  w.open("dup");
  for (auto [t, v] : {std::pair{"nDup", "1"}, {"dVenc", "2012-09-26"}, {"vDup", "7500.00"}}) w.leaf(t, v);
  w.close("dup");
  w.close("cobr");
  w.close("infNFe");
  w.close("NFe");
  w.close("nfeProc");
  return w.s;
}

struct Dados : bench::BancoBench {
  std::string xml = documento();
  Dados() : BancoBench("xml_import_v1_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    Binds none;
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ, ATIVA) "
                     "VALUES (95301, 'EMBALAGENS BENCH', 'SP', '09351726000143', 1)",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
                     "VALUES (95301, 'EMBALAGENS BENCH', '09351726000143', 'SP', 95301)",
                     none);
    Binds categoria{{"c", Variant(900000 + kCategoria)}};
    session->Execute("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO) "
                     "VALUES (:c, 'CATEGORIA BENCH')",
                     categoria);
    session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO, CODIGO_UNIDADE_MEDIDA) "
                     "VALUES (95301, 'CAIXA BENCH', 'D', 'UN')",
                     none);
    // the document's codes are learned for its supplier and category, among rows of others
    for (int i = 0; i < kMateriais; ++i) {
      Binds b{{"f", Variant(i < kItens ? 95301 : 96000 + i % 300)},
              {"c", Variant("PRD-" + std::to_string(i < kItens ? i + 1 : i))}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
                       "CODIGO_MATERIAL_FORNECEDOR) VALUES (95301, :f, :c)",
                       b);
    }
    // category i % 200; the document's codes learned once for its category, the others unique per category
    auto depara = [&](const char* sql, int n, auto de) {
      for (int i = 0; i < n; ++i) {
        Binds b{{"i", Variant(i + 1)}, {"c", Variant(900000 + i % kCategorias)}, {"d", Variant(de(i))}};
        session->Execute(sql, b);
      }
    };
    depara("INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO VALUES (:i, :c, :d, NULL)", kNaturezas, [](int i) {
      return i == kCategoria ? std::string("6102")
                             : i == kCategoria + kCategorias ? std::string("6101") : std::to_string(10000 + i);
    });
    depara("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA VALUES (:i, :c, :d, NULL)", kIcms,
           [](int i) { return i == kCategoria ? std::string("000") : std::to_string(10000 + i); });
    depara("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI VALUES (:i, :c, :d, NULL)", kIpi,
           [](int i) { return i == kCategoria ? std::string("050") : std::to_string(100 + i / kCategorias); });
    depara("INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS VALUES (:i, :c, :d, NULL)", kPisCofins,
           [](int i) { return i == kCategoria ? std::string("01") : std::to_string(100 + i / kCategorias); });
    // the save's own materials, one per item, with their unit and warehouse
    session->Execute("INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'UN', 'UNIDADE' "
                     "FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'UN')",
                     none);
    for (int i = 1; i <= kItens; ++i) {
      Binds b{{"m", Variant(kMaterialGravacao + i)}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, SITUACAO, CODIGO_UNIDADE_MEDIDA, "
                       "CODIGO_ALMOXARIFADO) VALUES (:m, 'MATERIAL BENCH', 'D', 'UN', 71)",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_ALMOXARIFADO, CODIGO_MATERIAL) VALUES (71, :m)", b);
    }
    session->Commit();
    Liga();
  }
  static constexpr int kMaterialGravacao = 96000;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// The form created, bound and loaded as the XML data dialog leaves it.
TF_Nota_Entrada_DE_PARA_Produtos* carregada() {
  auto* f = platform::vcl::Create<TF_Nota_Entrada_DE_PARA_Produtos>(nullptr);
  f->CodigoEmpresa = 1;
  f->nEspecie = "NFE";
  f->CarregaXML(dados().xml);
  f->ExecutaWS("NFE");
  f->codigo_fornecedor = 95301;
  f->CarregaDadosNotaFiscal();
  return f;
}

/// One import: created, bound, loaded, mapped by the category, released.
void importa() {
  auto* f = carregada();
  f->edt_CategoriaEntrada->SetText(std::to_string(900000 + kCategoria));
  f->edt_CategoriaEntradaExit(f);
  if (f->RxMemoryData->RecordCount() != kItens) throw std::runtime_error("items not mapped");
  f->Free();
}

void V1_Importa(benchmark::State& st) {
  dados();
  for (auto _ : st) importa();
}
BENCHMARK(V1_Importa)->Unit(benchmark::kMillisecond);

/// The form alone, created and released: the part of V1_Importa that sends no statement.
void V1_Form(benchmark::State& st) {
  dados();
  for (auto _ : st) platform::vcl::Create<TF_Nota_Entrada_DE_PARA_Produtos>(nullptr)->Free();
}
BENCHMARK(V1_Form)->Unit(benchmark::kMillisecond);

/// The statements one import sent, replayed (bench::Reproducao).
void Sqlite_Importa(benchmark::State& st) {
  dados();
  const auto replay = bench::Captura(*dados().session, importa);
  for (auto _ : st)
    if (!bench::Executa(st, *replay)) break;
  bench::Conta(st, *replay);
}
BENCHMARK(Sqlite_Importa)->Unit(benchmark::kMillisecond);

/// The document parsed and every leaf the import reads taken through the binding alone.
void Leitura(benchmark::State& st) {
  const std::string& texto = dados().xml;
  platform::xml::TXMLDocument doc;
  std::size_t soma = 0;
  for (auto _ : st) {
    doc.LoadFromXML(texto);
    auto* inf = documents::nfe200::GetnfeProc(doc)->Get_NFe()->Get_infNFe();
    soma += inf->Get_Id().size() + inf->Get_ide()->Get_dEmi().size() + inf->Get_total()->Get_ICMSTot()->Get_vNF().size();
    auto* dets = inf->Get_det();
    for (int i = 0; i < dets->Count(); ++i) {
      auto* det = dets->Get_Item(i);
      auto* prod = det->Get_prod();
      std::string p = prod->Get_cProd() + prod->Get_xProd() + prod->Get_CFOP() + prod->Get_uCom() + prod->Get_qCom() +
                      prod->Get_vUnCom() + prod->Get_vProd() + prod->Get_vFrete();
      auto* imp = det->Get_imposto();
      p += bench::LeavesIcms00(imp->Get_ICMS()->Get_ICMS00());
      p += bench::LeavesTributos(imp);
      soma += p.size();
    }
  }
  benchmark::DoNotOptimize(soma);
}
BENCHMARK(Leitura)->Unit(benchmark::kMillisecond);

/// The document loaded and its 500 items mapped, each onto a material of its own, as a clerk leaves the grid.
TF_Nota_Entrada_DE_PARA_Produtos* mapeada() {
  auto* f = carregada();
  f->edt_Data->SetDate(platform::Date());
  f->edt_CategoriaEntrada->SetText(std::to_string(900000 + kCategoria));
  f->SetSeqCategoriaEntrada(Variant(900000 + kCategoria));
  auto& t = *f->RxMemoryData;
  if (!t.Active()) t.Open();
  // the codes as a clerk confirmed them: their checks are not what is measured
  f->Confere = false;
  for (int i = 1; i <= kItens; ++i) {
    t.Append();
    const std::string n = std::to_string(i);
    t.FieldByName("UnidadeMedida").SetAsString("UN");
    // the material handler fills its name, unit and warehouse and posts the row
    t.FieldByName("ProdutoPara").SetAsString(std::to_string(Dados::kMaterialGravacao + i));
    if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
    for (auto [campo, valor] : {std::pair<const char*, std::string>{"ProdutoDe", "PRD-" + n},
                                {"CfopDe", "6102"}, {"CfopPara", "2102"},
                                {"IcmsDe", "000"}, {"IcmsPara", "000"}, {"IpiDe", "50"}, {"IpiPara", "50"},
                                {"CofinsDe", "01"}, {"CofinsPara", "50"}})
      t.FieldByName(campo).SetAsString(valor);
    for (auto [campo, valor] : {std::pair{"ProdutoQtde", 10.0}, {"QuantidadeConvertida", 10.0}, {"FatorConversao", 1.0},
                                {"ProdutoValor", 15.0}, {"ProdutoUnitario", 1.5},
                                {"AliquotaIcms", 12.0}, {"BaseCalculoIcms", 15.0}, {"ValorIcms", 1.8},
                                {"AliquotaIPI", 5.0}, {"BaseCalculoIPI", 15.0}, {"ValorIPI", 0.75}})
      t.FieldByName(campo).SetAsFloat(valor);
    t.Post();
  }
  f->Confere = true;
  return f;
}

void grava(TF_Nota_Entrada_DE_PARA_Produtos& f) {
  platform::vcl::TScriptedDriver script;
  try {
    f.B_GravaClick(f.B_Grava);
  } catch (const platform::EAbort&) {
    throw std::runtime_error("save refused: " + platform::vcl::TranscriptText());
  }
  if (f.UltimaNotaImportada == 0) throw std::runtime_error("not saved");
}

void V1_Grava(benchmark::State& st) {
  dados();
  for (auto _ : st) {
    st.PauseTiming();
    auto* f = mapeada();
    st.ResumeTiming();
    grava(*f);
    st.PauseTiming();
    f->Free();
    st.ResumeTiming();
  }
}
BENCHMARK(V1_Grava)->Unit(benchmark::kMillisecond);

void Sqlite_Grava(benchmark::State& st) {
  dados();
  // a first save learns the codes; the second, in the steady state, is the one replayed
  {
    auto* f = mapeada();
    grava(*f);
    f->Free();
  }
  auto* f = mapeada();
  const auto replay = bench::Captura(*dados().session, [&] { grava(*f); });
  const std::string chave = std::to_string(static_cast<long long>(f->UltimaNotaImportada));
  f->Free();
  sqlite3* db = dados().session->NativeHandle();
  for (auto _ : st) {
    st.PauseTiming();
    // the captured invoice's keys are free again
    for (const char* sql : {"DELETE FROM TALVO_FIN__CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (SELECT "
                            "SEQUENCIAL_TITULO_PAGAR FROM TALVO_FIN__TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = ?)",
                            "DELETE FROM TALVO_FIN__TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = ?",
                            "DELETE FROM TALVO_MAT__TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = ?",
                            "DELETE FROM TALVO_MAT__ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = ?",
                            "DELETE FROM TALVO_MAT__NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = ?"}) {
      std::string texto = sql;
      for (std::size_t p; (p = texto.find('?')) != std::string::npos;) texto.replace(p, 1, chave);
      if (sqlite3_exec(db, texto.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "delete: %s\n", sqlite3_errmsg(db));
    }
    st.ResumeTiming();
    if (!bench::Executa(st, *replay)) break;
  }
  bench::Conta(st, *replay);
}
BENCHMARK(Sqlite_Grava)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
