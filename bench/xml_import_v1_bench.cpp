// deps: xml_import entry_invoice documents core suite platform_vcl platform_db platform_oracle platform_base
// xml_import_v1_bench.cpp - the generation-1 import on a supplier NF-e 2.00
// of 500 items over 100,000 learned rows (supplier codes and the four
// DE-PARA tables of 200 categories): the load (ExecutaWS and the show's
// read) and the category's mapping of every item, against the very
// statements they sent, captured from the connection and replayed through
// the raw SQLite API as bench::Reproducao runs it, beside the document's
// leaves read through the binding alone. V1_Importa / (Sqlite_Importa +
// Leitura) is the form's overhead (aim: within 1.5x); V1_Form is the form's
// creation and release alone.
//     xml_import_v1_bench --benchmark_filter=V1
#include "BancoBench.h"
#include "EscritaXml.h"

#include "core/forms/NumEdit.h"
#include "documents/nfe_legacy/procNFe_v200.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Forms.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include <benchmark/benchmark.h>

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
    session->Execute("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
                     "VALUES (95301, 'EMBALAGENS BENCH', 'SP', '09351726000143')",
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
    session->Commit();
    Liga();
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

/// One import: created, bound, loaded, mapped by the category, released.
void importa() {
  auto* f = platform::vcl::Create<TF_Nota_Entrada_DE_PARA_Produtos>(nullptr);
  f->CodigoEmpresa = 1;
  f->nEspecie = "NFE";
  f->CarregaXML(dados().xml);
  f->ExecutaWS("NFE");
  f->codigo_fornecedor = 95301;
  f->CarregaDadosNotaFiscal();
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
      auto* icms = imp->Get_ICMS()->Get_ICMS00();
      p += icms->Get_orig() + icms->Get_CST() + icms->Get_vBC() + icms->Get_pICMS() + icms->Get_vICMS();
      auto* ipi = imp->Get_IPI()->Get_IPITrib();
      p += ipi->Get_CST() + ipi->Get_pIPI() + ipi->Get_vBC() + ipi->Get_vIPI();
      auto* pis = imp->Get_PIS()->Get_PISAliq();
      p += pis->Get_CST() + pis->Get_pPIS() + pis->Get_vBC() + pis->Get_vPIS();
      auto* cof = imp->Get_COFINS()->Get_COFINSAliq();
      p += cof->Get_CST() + cof->Get_pCOFINS() + cof->Get_vBC() + cof->Get_vCOFINS();
      soma += p.size();
    }
  }
  benchmark::DoNotOptimize(soma);
}
BENCHMARK(Leitura)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
