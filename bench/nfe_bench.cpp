// deps: documents pugixml::static
// nfe_bench.cpp - loading authorised NF-e documents and reading every leaf
// of every item through the typed bindings, beside raw pugixml doing the same
// loads and the same reads. Layouts 4.00 and 3.10; a document of 40 items
// (about 70 KB) and one of 500 items (about 1 MB), indented as many issuers
// send them. Each benchmark iteration is one document of a run of imports:
// one document object per side, reloaded, every leaf copied into a
// std::string as a reader does. The raw side parses with pugixml's default
// flags, which keep no white space between elements either.
//
// The process keeps the C library's allocator as it comes: no mallopt, no
// tunables. The heap therefore carries over from one benchmark to the next;
// compare each pair in a process of its own:
//     nfe_bench --benchmark_filter='400/large'
#include "documents/nfe400/procNFe_v400.h"
#include "documents/nfe_legacy/procNFe_v310.h"

#include "EscritaXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <string>

namespace {

// ------------------------------------------------------------ documents

using bench::Writer;

void item(Writer& w, int i, bool v400) {
  const std::string n = std::to_string(i);
  w.open("det", " nItem=\"" + n + "\"");
  w.open("prod");
  w.leaf("cProd", "PRD-" + n);
  w.leaf("cEAN", "SEM GTIN");
  w.leaf("xProd", "CORTE BOVINO CONGELADO " + n + " - CONTRAFILE EMBALADO A VACUO");
  w.leaf("NCM", "02023000");
  if (v400) w.leaf("CEST", "1709900");
  else w.leaf("NVE", "AA0001");
  w.leaf("CFOP", "6101");
  w.leaf("uCom", "KG");
  w.leaf("qCom", "1250.0000");
  w.leaf("vUnCom", "5.0000000000");
  w.leaf("vProd", "6250.00");
  w.leaf("cEANTrib", "SEM GTIN");
  w.leaf("uTrib", "KG");
  w.leaf("qTrib", "1250.0000");
  w.leaf("vUnTrib", "5.0000000000");
  w.leaf("vFrete", "12.50");
  w.leaf("vDesc", "1.25");
  w.leaf("indTot", "1");
  w.leaf("xPed", "PC-2024-0917");
  w.leaf("nItemPed", n);
  if (v400) {
    for (const char* lot : {"A", "B"}) {
      w.open("rastro");
      w.leaf("nLote", "L2411-" + n + lot);
      w.leaf("qLote", "625.000");
      w.leaf("dFab", "2024-11-04");
      w.leaf("dVal", "2025-11-04");
      w.close("rastro");
    }
  } else {
    w.leaf("nFCI", "B01F70AF-10BF-4B1F-848C-65FF57F616FE");
  }
  w.close("prod");
  w.open("imposto");
  w.leaf("vTotTrib", "1125.00");
  w.open("ICMS");
  w.open("ICMS00");
  w.leaf("orig", "0");
  w.leaf("CST", "00");
  w.leaf("modBC", "3");
  w.leaf("vBC", "6250.00");
  w.leaf("pICMS", "12.00");
  w.leaf("vICMS", "750.00");
  w.close("ICMS00");
  w.close("ICMS");
  w.open("IPI");
  w.leaf("cEnq", "999");
  w.open("IPITrib");
  w.leaf("CST", "50");
  w.leaf("vBC", "6250.00");
  w.leaf("pIPI", "5.00");
  w.leaf("vIPI", "312.50");
  w.close("IPITrib");
  w.close("IPI");
  for (const char* tax : {"PIS", "COFINS"}) {
    const std::string t = tax;
    w.open(t);
    w.open(t + "Aliq");
    w.leaf("CST", "01");
    w.leaf("vBC", "6250.00");
    w.leaf("p" + t, t == "PIS" ? "1.65" : "7.60");
    w.leaf("v" + t, t == "PIS" ? "103.13" : "475.00");
    w.close(t + "Aliq");
    w.close(t);
  }
  w.close("imposto");
  w.leaf("infAdProd", "Lote L-" + n + " mantido congelado a -18 C. Inspecionado sob SIF 1234; peso conforme etiqueta.");
  w.close("det");
}

std::string document(bool v400, int items) {
  const std::string versao = v400 ? "4.00" : "3.10";
  Writer w;
  w.s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  w.open("nfeProc", " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + versao + "\"");
  w.open("NFe");
  w.open("infNFe", " versao=\"" + versao + "\" Id=\"NFe35241112345678000195550010000123451876543219\"");
  w.open("ide");
  for (const char* leaf : {"cUF", "cNF", "natOp", "mod", "serie", "nNF", "dhEmi", "tpNF", "idDest", "cMunFG", "tpImp",
                           "tpEmis", "cDV", "tpAmb", "finNFe", "indFinal", "indPres", "procEmi", "verProc"})
    w.leaf(leaf, "1");
  w.close("ide");
  w.open("emit");
  w.leaf("CNPJ", "12345678000195");
  w.leaf("xNome", "FRIGORIFICO EXEMPLO LTDA");
  w.close("emit");
  w.open("dest");
  w.leaf("CNPJ", "76543210000198");
  w.leaf("xNome", "DISTRIBUIDORA EXEMPLO SA");
  w.close("dest");
  for (int i = 1; i <= items; ++i) item(w, i, v400);
  w.open("total");
  w.open("ICMSTot");
  w.leaf("vNF", "1.00");
  w.close("ICMSTot");
  w.close("total");
  w.close("infNFe");
  w.close("NFe");
  w.close("nfeProc");
  return w.s;
}

const std::string& text(bool v400, int items) {
  static const std::string docs[2][2] = {{document(false, 40), document(false, 500)},
                                         {document(true, 40), document(true, 500)}};
  return docs[v400][items > 40];
}

// --------------------------------------------------------------- readers

template <class T>
std::size_t leaves(T* node, std::initializer_list<std::string (T::*)()> getters) {
  std::size_t sum = 0;
  for (auto get : getters) sum += (node->*get)().size();
  return sum;
}

/// Every leaf of every item through the bindings of the root's layout.
template <class Root>
std::size_t readItems(Root* root) {
  using Det = std::remove_pointer_t<decltype(root->Get_NFe()->Get_infNFe()->Get_det()->Get_Item(0))>;
  using Prod = std::remove_pointer_t<decltype(std::declval<Det*>()->Get_prod())>;
  using Imposto = std::remove_pointer_t<decltype(std::declval<Det*>()->Get_imposto())>;
  auto* dets = root->Get_NFe()->Get_infNFe()->Get_det();
  std::size_t sum = 0;
  for (int i = 0; i < dets->Count(); ++i) {
    Det* det = dets->Get_Item(i);
    sum += det->Get_nItem().size() + det->Get_infAdProd().size();
    Prod* p = det->Get_prod();
    sum += leaves(p, {&Prod::Get_cProd, &Prod::Get_cEAN, &Prod::Get_xProd, &Prod::Get_NCM, &Prod::Get_CFOP,
                      &Prod::Get_uCom, &Prod::Get_qCom, &Prod::Get_vUnCom, &Prod::Get_vProd, &Prod::Get_cEANTrib,
                      &Prod::Get_uTrib, &Prod::Get_qTrib, &Prod::Get_vUnTrib, &Prod::Get_vFrete, &Prod::Get_vDesc,
                      &Prod::Get_indTot, &Prod::Get_xPed, &Prod::Get_nItemPed});
    if constexpr (requires { p->Get_CEST(); }) {
      sum += p->Get_CEST().size();
      auto* rastro = p->Get_rastro();
      for (int k = 0; k < rastro->Count(); ++k) {
        auto* r = rastro->Get_Item(k);
        sum += r->Get_nLote().size() + r->Get_qLote().size() + r->Get_dFab().size() + r->Get_dVal().size();
      }
    } else {
      sum += p->Get_NVE()->Get_Item(0).size() + p->Get_nFCI().size();
    }
    Imposto* imp = det->Get_imposto();
    sum += imp->Get_vTotTrib().size();
    auto* g = imp->Get_ICMS()->Get_ICMS00();
    sum += g->Get_orig().size() + g->Get_CST().size() + g->Get_modBC().size() + g->Get_vBC().size() +
           g->Get_pICMS().size() + g->Get_vICMS().size();
    auto* ipi = imp->Get_IPI();
    auto* trib = ipi->Get_IPITrib();
    sum += ipi->Get_cEnq().size() + trib->Get_CST().size() + trib->Get_vBC().size() + trib->Get_pIPI().size() +
           trib->Get_vIPI().size();
    auto* pis = imp->Get_PIS()->Get_PISAliq();
    sum += pis->Get_CST().size() + pis->Get_vBC().size() + pis->Get_pPIS().size() + pis->Get_vPIS().size();
    auto* cof = imp->Get_COFINS()->Get_COFINSAliq();
    sum += cof->Get_CST().size() + cof->Get_vBC().size() + cof->Get_pCOFINS().size() + cof->Get_vCOFINS().size();
  }
  return sum;
}

std::size_t raw(pugi::xml_node n, std::initializer_list<const char*> names) {
  std::size_t sum = 0;
  for (const char* name : names) sum += std::string(n.child(name).child_value()).size();
  return sum;
}

std::size_t rawReadItems(pugi::xml_document& doc, bool v400) {
  pugi::xml_node inf = doc.child("nfeProc").child("NFe").child("infNFe");
  std::size_t sum = 0;
  for (pugi::xml_node det = inf.child("det"); det; det = det.next_sibling("det")) {
    sum += std::string(det.attribute("nItem").value()).size() + raw(det, {"infAdProd"});
    pugi::xml_node p = det.child("prod");
    sum += raw(p, {"cProd", "cEAN", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom", "vProd", "cEANTrib", "uTrib",
                   "qTrib", "vUnTrib", "vFrete", "vDesc", "indTot", "xPed", "nItemPed"});
    if (v400) {
      sum += raw(p, {"CEST"});
      for (pugi::xml_node r = p.child("rastro"); r; r = r.next_sibling("rastro"))
        sum += raw(r, {"nLote", "qLote", "dFab", "dVal"});
    } else {
      sum += raw(p, {"NVE", "nFCI"});
    }
    pugi::xml_node imp = det.child("imposto");
    sum += raw(imp, {"vTotTrib"});
    sum += raw(imp.child("ICMS").child("ICMS00"), {"orig", "CST", "modBC", "vBC", "pICMS", "vICMS"});
    pugi::xml_node ipi = imp.child("IPI");
    sum += raw(ipi, {"cEnq"}) + raw(ipi.child("IPITrib"), {"CST", "vBC", "pIPI", "vIPI"});
    sum += raw(imp.child("PIS").child("PISAliq"), {"CST", "vBC", "pPIS", "vPIS"});
    sum += raw(imp.child("COFINS").child("COFINSAliq"), {"CST", "vBC", "pCOFINS", "vCOFINS"});
  }
  return sum;
}

// ------------------------------------------------------------ benchmarks

void BM_Bindings(benchmark::State& state, bool v400, int items) {
  const std::string& xml = text(v400, items);
  platform::xml::TXMLDocument doc;
  for (auto _ : state) {
    doc.LoadFromXML(xml);
    if (v400) benchmark::DoNotOptimize(readItems(documents::nfe400::GetnfeProc(doc)));
    else benchmark::DoNotOptimize(readItems(documents::nfe310::GetnfeProc(doc)));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(xml.size()));
  state.counters["KB"] = double(xml.size()) / 1024;
}

void BM_RawPugixml(benchmark::State& state, bool v400, int items) {
  const std::string& xml = text(v400, items);
  pugi::xml_document doc;
  for (auto _ : state) {
    doc.load_buffer(xml.data(), xml.size());
    benchmark::DoNotOptimize(rawReadItems(doc, v400));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(xml.size()));
  state.counters["KB"] = double(xml.size()) / 1024;
}

BENCHMARK_CAPTURE(BM_RawPugixml, 400/small, true, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 400/small, true, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, 400/large, true, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 400/large, true, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, 310/small, false, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 310/small, false, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, 310/large, false, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 310/large, false, 500)->Unit(benchmark::kMicrosecond);

}  // namespace
