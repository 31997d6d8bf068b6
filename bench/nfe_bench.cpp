// deps: documents pugixml::static
// nfe_bench.cpp - loading authorised NF-e documents and reading every leaf
// of every item through the typed bindings, beside raw pugixml doing the same
// loads and the same reads. Layouts 4.00, 3.10 and 2.00; a document of 40 items
// (about 70 KB) and one of 500 items (about 1 MB), indented as many issuers
// send them. Each benchmark iteration is one document of a run of imports:
// one document object per side, reloaded, every leaf copied into a
// std::string as a reader does. The raw side parses with pugixml's default
// flags, which keep no white space between elements either.
//
// The heap keeps its top (bench::GuardaTopoDoHeap): left as it comes, the C
// library hands the pages of a freed 1 MB document back to the system and
// the next load faults them in again, for one side or the other as the
// heap's history falls (the raw side ran 15x slower in a process of its own).
#include "documents/nfe400/procNFe_v400.h"
#include "documents/nfe_legacy/procNFe_v200.h"
#include "documents/nfe_legacy/procNFe_v310.h"

#include "EscritaXml.h"
#include "Heap.h"
#include "LeituraXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <type_traits>
#include <utility>
#include <string>

namespace {

// The value is never read. The initializer exists for its call, which runs during static
// initialisation, so the heap setting is in force before the benchmarks build or load any
// document.
const bool g_topo = bench::GuardaTopoDoHeap();

// ------------------------------------------------------------ documents

using bench::Writer;
using bench::Leaves;
using bench::RawLeaves;

/// versao: 400, 310 or 200 (the layout's version without its dot).
void item(Writer& w, int i, int versao) {
  // The layouts share one item body, and versao only switches a few leaves in or out. Both readers
  // depend on exactly those switches, so a leaf added or moved here needs the same change in
  // readItems and rawReadItems, or the two sides stop doing equal work.
  const bool v400 = versao == 400;
  const std::string n = std::to_string(i);
  w.open("det", " nItem=\"" + n + "\"");
  w.open("prod");
  w.leaf("cProd", "PRD-" + n);
  w.leaf("cEAN", "SEM GTIN");
  w.leaf("xProd", "CORTE BOVINO CONGELADO " + n + " - CONTRAFILE EMBALADO A VACUO");
  w.leaf("NCM", "02023000");
  // Layout 4.00 gets CEST, 3.10 gets NVE and 2.00 gets neither, which matches the branches taken
  // by the readers.
  if (v400) w.leaf("CEST", "1709900");
  else if (versao == 310) w.leaf("NVE", "AA0001");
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
  // Two lots per item in 4.00 only, so the 500-item document holds 1,000 rastro groups. Item 7
  // gives lots L2411-7A and L2411-7B, each of 625.000, together the item's 1250.0000.
  if (v400) {
    for (const char* lot : {"A", "B"}) {
      w.open("rastro");
      w.leaf("nLote", "L2411-" + n + lot);
      w.leaf("qLote", "625.000");
      w.leaf("dFab", "2024-11-04");
      w.leaf("dVal", "2025-11-04");
      w.close("rastro");
    }
  } else if (versao == 310) {
    w.leaf("nFCI", "B01F70AF-10BF-4B1F-848C-65FF57F616FE");
  }
  w.close("prod");
  w.open("imposto");
  // Left out for 2.00, and the readers skip it there too: the bindings by what the type offers,
  // the raw side by layout number.
  if (versao != 200) w.leaf("vTotTrib", "1125.00");
  w.open("ICMS");
  w.open("ICMS00");
  w.leaf("orig", "0");
  w.leaf("CST", "00");
  w.leaf("modBC", "3");
  // The amounts agree with each other: 1250 units at 5.00 make the base of 6250.00, 12% of it is
  // 750.00, and the 5% IPI below is 312.50.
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
  // Element names are built from the tax name, so PIS yields PISAliq, pPIS and vPIS. On the base
  // of 6250.00, 1.65% is 103.125, written as 103.13, and 7.60% is 475.00.
  for (const char* tax : {"PIS", "COFINS"}) {
    const std::string t = tax;
    w.open(t);
    w.open(t + "Aliq");
    w.leaf("CST", "01");
    w.leaf("vBC", "6250.00");
    // t is a std::string, so this compares text; comparing the const char* tax with a literal
    // would compare pointers.
    w.leaf("p" + t, t == "PIS" ? "1.65" : "7.60");
    w.leaf("v" + t, t == "PIS" ? "103.13" : "475.00");
    w.close(t + "Aliq");
    w.close(t);
  }
  w.close("imposto");
  w.leaf("infAdProd", "Lote L-" + n + " mantido congelado a -18 C. Inspecionado sob SIF 1234; peso conforme etiqueta.");
  w.close("det");
}

// Any layout other than 400 or 310 is labelled 2.00, the same fallback BM_Bindings uses when it
// picks the root type.
std::string document(int layout, int items) {
  const std::string versao = layout == 400 ? "4.00" : layout == 310 ? "3.10" : "2.00";
  Writer w;
  // The declaration is put straight into the buffer before the first element is opened, because
  // XML allows nothing ahead of it.
  w.s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  w.open("nfeProc", " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + versao + "\"");
  w.open("NFe");
  w.open("infNFe", " versao=\"" + versao + "\" Id=\"NFe35241112345678000195550010000123451876543219\"");
  w.open("ide");
  // The readers go directly to the det elements, so ide, emit, dest and total cost parsing time on
  // both sides but no reading time.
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
  // Items are numbered from 1, and that number becomes nItem, nItemPed and part of the product,
  // lot and description texts.
  for (int i = 1; i <= items; ++i) item(w, i, layout);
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

const std::string& text(int layout, int items) {
  // All six documents are built together on the first call and live until the program ends, so the
  // returned reference stays valid and later calls only index the table.
  static const std::string docs[3][2] = {{document(200, 40), document(200, 500)},
                                         {document(310, 40), document(310, 500)},
                                         {document(400, 40), document(400, 500)}};
  // The column is the truth of items > 40: 40 selects the small document and 500 the large one.
  // Any other count still gets one of these two, so a new size needs its own column.
  return docs[layout == 200 ? 0 : layout == 310 ? 1 : 2][items > 40];
}

// --------------------------------------------------------------- readers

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
    // Adding up the lengths gives every string a use, and the total goes to DoNotOptimize so the
    // reads cannot be discarded.
    sum += det->Get_nItem().size() + det->Get_infAdProd().size();
    Prod* p = det->Get_prod();
    sum += Leaves(p, {&Prod::Get_cProd, &Prod::Get_cEAN, &Prod::Get_xProd, &Prod::Get_NCM, &Prod::Get_CFOP,
                      &Prod::Get_uCom, &Prod::Get_qCom, &Prod::Get_vUnCom, &Prod::Get_vProd, &Prod::Get_cEANTrib,
                      &Prod::Get_uTrib, &Prod::Get_qTrib, &Prod::Get_vUnTrib, &Prod::Get_vFrete, &Prod::Get_vDesc,
                      &Prod::Get_indTot, &Prod::Get_xPed, &Prod::Get_nItemPed});
    // The branch is chosen at compile time by the accessors Prod has, and the discarded ones are
    // not instantiated, so a layout without CEST still compiles. CEST is tested first, then nFCI;
    // a type with neither reads nothing more here.
    if constexpr (requires { p->Get_CEST(); }) {
      sum += p->Get_CEST().size();
      auto* rastro = p->Get_rastro();
      for (int k = 0; k < rastro->Count(); ++k) {
        auto* r = rastro->Get_Item(k);
        sum += r->Get_nLote().size() + r->Get_qLote().size() + r->Get_dFab().size() + r->Get_dVal().size();
      }
    } else if constexpr (requires { p->Get_nFCI(); }) {
      // NVE is reached as a list in the bindings; item writes one per product, so index 0 covers
      // it.
      sum += p->Get_NVE()->Get_Item(0).size() + p->Get_nFCI().size();
    }
    Imposto* imp = det->Get_imposto();
    if constexpr (requires { imp->Get_vTotTrib(); }) sum += imp->Get_vTotTrib().size();
    // ICMS00, IPITrib, PISAliq and COFINSAliq are read without a presence test because item writes
    // them for every product in every layout.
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

// Untyped nodes cannot tell which layout they came from, so it is passed in and tested at run time
// where readItems decides by type.
std::size_t rawReadItems(pugi::xml_document& doc, int layout) {
  pugi::xml_node inf = doc.child("nfeProc").child("NFe").child("infNFe");
  std::size_t sum = 0;
  // Walking by sibling name passes over the other children of infNFe, and the null node after the
  // last det ends the loop.
  for (pugi::xml_node det = inf.child("det"); det; det = det.next_sibling("det")) {
    // The temporary std::string makes the raw side pay for a copy of the attribute, as the
    // bindings' reader does.
    sum += std::string(det.attribute("nItem").value()).size() + RawLeaves(det, {"infAdProd"});
    pugi::xml_node p = det.child("prod");
    sum += RawLeaves(p, {"cProd", "cEAN", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom", "vProd", "cEANTrib",
                         "uTrib", "qTrib", "vUnTrib", "vFrete", "vDesc", "indTot", "xPed", "nItemPed"});
    if (layout == 400) {
      sum += RawLeaves(p, {"CEST"});
      for (pugi::xml_node r = p.child("rastro"); r; r = r.next_sibling("rastro"))
        sum += RawLeaves(r, {"nLote", "qLote", "dFab", "dVal"});
    } else if (layout == 310) {
      sum += RawLeaves(p, {"NVE", "nFCI"});
    }
    pugi::xml_node imp = det.child("imposto");
    if (layout != 200) sum += RawLeaves(imp, {"vTotTrib"});
    sum += RawLeaves(imp.child("ICMS").child("ICMS00"), {"orig", "CST", "modBC", "vBC", "pICMS", "vICMS"});
    pugi::xml_node ipi = imp.child("IPI");
    sum += RawLeaves(ipi, {"cEnq"}) + RawLeaves(ipi.child("IPITrib"), {"CST", "vBC", "pIPI", "vIPI"});
    sum += RawLeaves(imp.child("PIS").child("PISAliq"), {"CST", "vBC", "pPIS", "vPIS"});
    sum += RawLeaves(imp.child("COFINS").child("COFINSAliq"), {"CST", "vBC", "pCOFINS", "vCOFINS"});
  }
  return sum;
}

// ------------------------------------------------------------ benchmarks

void BM_Bindings(benchmark::State& state, int layout, int items) {
  // Fetched before the loop, so building the documents never falls inside the measured time.
  const std::string& xml = text(layout, items);
  platform::xml::TXMLDocument doc;
  for (auto _ : state) {
    doc.LoadFromXML(xml);
    // The run-time layout selects one of three instantiations of readItems. It must match the
    // layout the text was built with, since the root type decides which leaves are read.
    if (layout == 400) benchmark::DoNotOptimize(readItems(documents::nfe400::GetnfeProc(doc)));
    else if (layout == 310) benchmark::DoNotOptimize(readItems(documents::nfe310::GetnfeProc(doc)));
    else benchmark::DoNotOptimize(readItems(documents::nfe200::GetnfeProc(doc)));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(xml.size()));
  state.counters["KB"] = double(xml.size()) / 1024;
}

void BM_RawPugixml(benchmark::State& state, int layout, int items) {
  const std::string& xml = text(layout, items);
  pugi::xml_document doc;
  for (auto _ : state) {
    // load_buffer parses a private copy and leaves the shared text intact for the next iteration.
    // It also discards the previous tree, so no node may be kept across iterations.
    doc.load_buffer(xml.data(), xml.size());
    benchmark::DoNotOptimize(rawReadItems(doc, layout));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(xml.size()));
  state.counters["KB"] = double(xml.size()) / 1024;
}

// The arguments after the label are layout and item count. The label is only text, so it must be
// kept in step with them by hand. Each raw run is registered just before its bindings run on the
// same document, which puts the pair to compare side by side.
BENCHMARK_CAPTURE(BM_RawPugixml, 400/small, 400, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 400/small, 400, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, 400/large, 400, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 400/large, 400, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, 310/small, 310, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 310/small, 310, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, 310/large, 310, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 310/large, 310, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, 200/small, 200, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 200/small, 200, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, 200/large, 200, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, 200/large, 200, 500)->Unit(benchmark::kMicrosecond);

}  // namespace
