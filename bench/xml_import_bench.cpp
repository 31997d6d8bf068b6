// deps: xml_import documents suite platform_vcl platform_db platform_oracle platform_base
// xml_import_bench.cpp - the generation-3 import's document road on a
// supplier NF-e 4.00 of 500 items (about 1 MB, indented as issuers send
// it): the check before any read, the binding, the header and installment
// reads and every item's product and tax reads, beside the same load and
// the same leaves read through the typed bindings alone. The import side
// should stay within 1.5 times the bindings side.
//     xml_import_bench --benchmark_filter=Nfe500
//
// Categoria_Nfe500 / Sqlite_Categoria: the category exit of that NF-e on
// the generation-3 form (the items mapped by the category's tables, with
// the grid rules of each mapped material) over 100,000 learned rows in each
// DE-PARA table and in MATERIAL_FORNECEDOR, against the statements it sent
// replayed through the raw SQLite API beside the leaves it reads of the
// parsed document taken through the typed bindings (aim: within 1.5x).
#include "BancoBench.h"

#include "core/forms/NumEdit.h"
#include "documents/nfe400/procNFe_v400.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation3/LeituraDocumento.h"

#include "EscritaXml.h"
#include "LeituraXml.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using bench::Writer;

std::string documento(int itens) {
  Writer w;
  w.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.open("nfeProc", " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"");
  w.open("NFe");
  w.open("infNFe", " versao=\"4.00\" Id=\"NFe35241112345678000195550010000123451876543219\"");
  w.open("ide");
  for (auto [t, v] : {std::pair{"cUF", "35"}, {"natOp", "VENDA DE MERCADORIA"}, {"mod", "55"}, {"serie", "1"},
                      {"nNF", "12345"}, {"dhEmi", "2024-11-18T09:42:17-03:00"}})
    w.leaf(t, v);
  w.close("ide");
  w.open("emit");
  w.leaf("CNPJ", "12345678000195");
  w.leaf("xNome", "FRIGORIFICO EXEMPLO LTDA");
  w.close("emit");
  w.open("dest");
  w.leaf("CNPJ", "76543210000198");
  w.close("dest");
  for (int i = 1; i <= itens; ++i) {
    const std::string n = std::to_string(i);
    w.open("det", " nItem=\"" + n + "\"");
    w.open("prod");
    for (auto [t, v] : {std::pair<const char*, std::string>{"cProd", "PRD-" + n}, {"cEAN", "SEM GTIN"},
                        {"xProd", "CORTE BOVINO CONGELADO " + n + " - CONTRAFILE EMBALADO A VACUO"},
                        {"NCM", "02023000"}, {"CEST", "1709900"}, {"CFOP", "6101"}, {"uCom", "KG"},
                        {"qCom", "1250.0000"}, {"vUnCom", "5.0000000000"}, {"vProd", "6250.00"},
                        {"cEANTrib", "SEM GTIN"}, {"uTrib", "KG"}, {"qTrib", "1250.0000"},
                        {"vUnTrib", "5.0000000000"}, {"vFrete", "12.50"}, {"vDesc", "1.25"}, {"indTot", "1"},
                        {"xPed", "PC-2024-0917"}, {"nItemPed", n}})
      w.leaf(t, v);
    for (const char* lote : {"A", "B"}) {
      w.open("rastro");
      w.leaf("nLote", "L2411-" + n + lote);
      w.leaf("qLote", "625.000");
      w.leaf("dFab", "2024-11-04");
      w.leaf("dVal", "2025-11-04");
      w.close("rastro");
    }
    w.close("prod");
    w.open("imposto");
    w.leaf("vTotTrib", "1512.50");
    w.open("ICMS");
    const bool simples = i % 2 == 0;
    w.open(simples ? "ICMSSN500" : "ICMS00");
    w.leaf("orig", "0");
    if (simples) {
      w.leaf("CSOSN", "500");
      w.leaf("vBCSTRet", "6250.00");
      w.leaf("vICMSSTRet", "750.00");
    } else {
      w.leaf("CST", "00");
      w.leaf("modBC", "3");
      w.leaf("vBC", "6250.00");
      w.leaf("pICMS", "12.00");
      w.leaf("vICMS", "750.00");
    }
    w.close(simples ? "ICMSSN500" : "ICMS00");
    w.close("ICMS");
    w.open("IPI");
    w.leaf("cEnq", "999");
    w.open("IPITrib");
    for (auto [t, v] : {std::pair{"CST", "50"}, {"vBC", "6250.00"}, {"pIPI", "5.00"}, {"vIPI", "312.50"}}) w.leaf(t, v);
    w.close("IPITrib");
    w.close("IPI");
    w.open("PIS");
    w.open("PISAliq");
    for (auto [t, v] : {std::pair{"CST", "01"}, {"vBC", "6250.00"}, {"pPIS", "1.65"}, {"vPIS", "103.13"}}) w.leaf(t, v);
    w.close("PISAliq");
    w.close("PIS");
    w.open("COFINS");
    w.open("COFINSAliq");
    for (auto [t, v] : {std::pair{"CST", "01"}, {"vBC", "6250.00"}, {"pCOFINS", "7.60"}, {"vCOFINS", "475.00"}})
      w.leaf(t, v);
    w.close("COFINSAliq");
    w.close("COFINS");
    w.close("imposto");
    w.close("det");
  }
  w.open("total");
  w.open("ICMSTot");
  for (auto [t, v] : {std::pair{"vProd", "3125000.00"}, {"vFrete", "6250.00"}, {"vDesc", "625.00"},
                      {"vIPI", "156250.00"}, {"vST", "0.00"}, {"vOutro", "0.00"}, {"vNF", "3286875.00"}})
    w.leaf(t, v);
  w.close("ICMSTot");
  w.close("total");
  w.open("cobr");
  for (int d = 1; d <= 3; ++d) {
    w.open("dup");
    w.leaf("nDup", "00" + std::to_string(d));
    w.leaf("dVenc", "2024-12-1" + std::to_string(d));
    w.leaf("vDup", "1095625.00");
    w.close("dup");
  }
  w.close("cobr");
  w.close("infNFe");
  w.close("NFe");
  w.close("nfeProc");
  return w.s;
}

const std::string& nfe500() {
  static const std::string d = documento(500);
  return d;
}

void Nfe500_Import(benchmark::State& state) {
  const std::string& texto = nfe500();
  platform::xml::TXMLDocument doc;
  std::size_t soma = 0;
  for (auto _ : state) {
    if (!xml_import::Triagem(doc, texto, xml_import::TipoDocumento::NFe)) state.SkipWithError("refused");
    auto* raiz = documents::nfe400::GetnfeProc(doc);
    xml_import::generation3::DocumentoLido lido;
    if (!xml_import::generation3::LeDocumentoNFe(*raiz, lido)) state.SkipWithError("read");
    for (const auto& it : xml_import::generation3::LeItensNFe(*raiz))
      soma += it.ProdutoDe.size() + it.icms.Situacao.size() + it.ipi.Valor.size() + it.pis.Valor.size();
    soma += lido.Parcelas.size();
  }
  benchmark::DoNotOptimize(soma);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(texto.size()));
}
BENCHMARK(Nfe500_Import)->Unit(benchmark::kMillisecond);

/// The leaves the import reads of every item of the parsed document (with the item's number, as the category
/// exit reads it), through the typed bindings alone: a reader that knows which groups each item carries.
std::size_t leItens(documents::nfe400::TXMLTNfeProc& raiz, bool numero) {
  std::size_t soma = 0;
  auto* dets = raiz.Get_NFe()->Get_infNFe()->Get_det();
  for (int i = 0; i < dets->Count(); ++i) {
    auto* det = dets->Get_Item(i);
    auto* prod = det->Get_prod();
    std::string p = numero ? det->Get_nItem() : std::string();
    p += prod->Get_cProd() + prod->Get_xProd() + prod->Get_CFOP() + prod->Get_uCom() + prod->Get_qCom() +
         prod->Get_vUnCom() + prod->Get_vProd() + prod->Get_vFrete() + prod->Get_vDesc() +
         prod->FindChildText("vOutro");  // absent: read without creating it, as the import does
    auto* imp = det->Get_imposto();
    auto* icms = imp->Get_ICMS();
    if (i % 2 == 1) {
      auto* g = icms->Get_ICMSSN500();
      p += g->Get_CSOSN() + g->Get_vBCSTRet() + g->Get_vICMSSTRet();
    } else {
      p += bench::LeavesIcms00(icms->Get_ICMS00());
    }
    p += bench::LeavesTributos(imp);
    soma += p.size();
  }
  return soma;
}

/// The same leaves through the bindings alone, by a reader that knows which groups each item carries.
void Nfe500_Bindings(benchmark::State& state) {
  const std::string& texto = nfe500();
  platform::xml::TXMLDocument doc;
  std::size_t soma = 0;
  for (auto _ : state) {
    doc.LoadFromXML(texto);
    auto* inf = documents::nfe400::GetnfeProc(doc)->Get_NFe()->Get_infNFe();
    auto* ide = inf->Get_ide();
    std::string cab = inf->Get_Id() + ide->Get_dhEmi() + ide->Get_nNF() + ide->Get_serie() + ide->Get_mod();
    auto* tot = inf->Get_total()->Get_ICMSTot();
    cab += tot->Get_vOutro() + tot->Get_vNF() + tot->Get_vDesc() + tot->Get_vProd() + tot->Get_vIPI() +
           tot->Get_vFrete() + tot->Get_vST();
    soma += cab.size();
    platform::xml::TXMLNode* dup = inf->Get_cobr()->Get_dup();
    for (platform::xml::TXMLNode* n = dup; n; n = n->NextSibling())
      soma += n->ChildText("nDup").size() + n->ChildText("dVenc").size() + n->ChildText("vDup").size();
    soma += leItens(*documents::nfe400::GetnfeProc(doc), false);
  }
  benchmark::DoNotOptimize(soma);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(texto.size()));
}
BENCHMARK(Nfe500_Bindings)->Unit(benchmark::kMillisecond);

// ---- the category exit -----------------------------------------------------------------------

const int kAprendidas = bench::Tamanho(100000, 2000);

struct Aprendido : bench::BancoBench {
  Aprendido() : BancoBench("xml_import_category_bench", false) {
    using platform::Variant;
    using platform::oracle::Binds;
    Binds none;
    session->StartTransaction();
    for (const char* l : {
             "INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, UF) VALUES (1, 'SP')",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, UF, CPF_CNPJ) "
             "VALUES (1, 'FRIGORIFICO EXEMPLO LTDA', 'PR', '12345678000195')",
             "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
             "VALUES (1, 'FRIGORIFICO EXEMPLO LTDA', '12345678000195', 'PR', 1)",
             "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO) "
             "VALUES (1, 'COMPRA')",
             "INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA) VALUES (1)",
             "INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
             "VALUES (2101, 'COMPRA PARA INDUSTRIALIZACAO', 'FE', 'E')",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO) "
             "VALUES ('000', 1)",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, OPERACAO, CODIGO_TIPO_TRIBUTACAO) "
             "VALUES ('00', 'E', 1)",
             "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, OPERACAO, "
             "CODIGO_TIPO_TRIBUTACAO, ALIQ_PIS_NAO_CUMULATIVO, ALIQ_COFINS_NAO_CUMULATIVO) "
             "VALUES ('50', 'E', 1, 1.65, 7.6)",
         })
      session->Execute(l, none);
    for (int m = 1; m <= 500; ++m) {
      Binds b{{"m", Variant(m)}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, SITUACAO, "
                       "APLICACAO_DIRETA) VALUES (:m, 'CORTE BOVINO', 'KG', 'D', 0)",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
                       "FATOR_CONVERSAO) VALUES (:m, 'KG', 1)",
                       b);
    }
    // the document's pairs under category 1, the rest learned under other categories and for other codes
    for (int i = 0; i < kAprendidas; ++i) {
      const int categoria = i < 1 ? 1 : 2 + i % 97;
      Binds b{{"i", Variant(i + 1)}, {"c", Variant(categoria)}, {"de", Variant(i < 1 ? "6101" : std::to_string(i))},
              {"st", Variant(i < 1 ? "000" : std::to_string(1000 + i))},
              {"ipi", Variant(i < 1 ? "050" : std::to_string(100 + i % 900))},
              {"pis", Variant(i < 1 ? "01" : std::to_string(100 + i % 900))}};
      session->Execute("INSERT INTO TALVO_MAT.DEPARA_NATUREZA_OPERACAO VALUES (:i, :c, :de, 2101)", b);
      session->Execute("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA VALUES (:i, :c, :st, '000')", b);
      // three-character codes repeat every 900 rows: each run of 900 under categories of its own
      session->Execute("INSERT INTO TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI SELECT :i, :c + " +
                           std::to_string(i / 900 * 100) + ", :ipi, '00' FROM DUAL",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.DEPARA_ST_PIS_COFINS SELECT :i, :c + " +
                           std::to_string(i / 900 * 100) + ", :pis, '50' FROM DUAL",
                       b);
      Binds m{{"m", Variant(1 + i % 500)}, {"cod", Variant("PRD-" + std::to_string(i + 1))},
              {"f", Variant(i < 500 ? 1 : 2 + i % 50)}};
      session->Execute("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, "
                       "CODIGO_MATERIAL_FORNECEDOR) VALUES (:m, :f, :cod)",
                       m);
    }
    session->Commit();
    Liga();
  }
};

Aprendido& aprendido() {
  static Aprendido d;
  return d;
}

using xml_import::generation3::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;

/// The form bound to the NF-e and loaded, the category and the entry date typed.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* formCarregado() {
  aprendido();
  auto* f = platform::vcl::Create<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
  f->CodigoEmpresa = 1;
  f->UfEmpresa = "SP";
  f->nEspecie = "NFE";
  f->nChaveAcesso = "35241112345678000195550010000123451876543219";
  f->CarregaXML(nfe500());
  f->ExecutaWS("NFE");
  f->CarregaDadosNotaFiscal();
  f->edt_Data->SetDate(platform::EncodeDate(2024, 11, 20));
  f->edt_CategoriaEntrada->SetText("1");
  return f;
}

void Categoria_Nfe500(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = formCarregado();
    state.ResumeTiming();
    f->edt_CategoriaEntradaExit(f->edt_CategoriaEntrada);
    state.PauseTiming();
    if (f->RxMemoryData->RecordCount() != 500) state.SkipWithError("not mapped");
    f->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(Categoria_Nfe500)->Unit(benchmark::kMillisecond);

/// The statements the exit sent replayed raw, and the leaves it read of the document the form had parsed.
void Sqlite_Categoria(benchmark::State& state) {
  TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* f = nullptr;
  const auto replay = bench::Captura(
      *aprendido().session, [&f] { f->edt_CategoriaEntradaExit(f->edt_CategoriaEntrada); },
      [&f] {
        if (f) f->Free();
        f = formCarregado();
      });
  f->Free();
  platform::xml::TXMLDocument doc;
  doc.LoadFromXML(nfe500());
  auto* raiz = documents::nfe400::GetnfeProc(doc);
  std::size_t soma = 0;
  for (auto _ : state) {
    soma += leItens(*raiz, true);
    if (!bench::Executa(state, *replay)) break;
  }
  benchmark::DoNotOptimize(soma);
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Categoria)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
