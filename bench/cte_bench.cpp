// deps: documents pugixml::static
// cte_bench.cpp - loading authorised CT-e documents (layout 3.00 read
// through the 2.00 binding, as the importers read them) and reading what
// the importers read of them: the header, the parties, the freight value and
// its components, the ICMS, the cargo and its quantities and every
// transported NF-e; beside raw pugixml making the same loads and the same
// reads. A CT-e of 10 transported NF-e (about 10 KB) and a consolidated one
// of 2,000 (about 300 KB), indented as issuers send them. One document
// object per side, reloaded each iteration, every leaf copied into a
// std::string as a reader does. The raw side parses with pugixml's default
// flags, which keep no white space between elements either. The heap keeps
// its top on both sides (bench::GuardaTopoDoHeap).
#include "documents/cte/procCTe_v200.h"

#include "Escala.h"
#include "EscritaXml.h"
#include "Heap.h"
#include "LeituraXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

namespace {

using namespace documents::cte200;
using bench::Leaves;
using bench::RawLeaves;

// Initialising this constant makes the call during start-up, so the heap setting is in place
// before a benchmark allocates its documents. Nothing reads the value itself.
const bool g_topo = bench::GuardaTopoDoHeap();

// ------------------------------------------------------------ documents

std::string document(int notas) {
  // The writer appends to one string, and elements are closed by name in the reverse of the order
  // they were opened. Both readers rely on the nesting built here, so an element moved or renamed
  // must be changed in both of them too.
  bench::Writer w;
  w.s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  w.open("cteProc", " xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"");
  w.open("CTe");
  w.open("infCte", " versao=\"3.00\" Id=\"CTe35241112345678000195570010000045211000045217\"");
  w.open("ide");
  // Sixteen leaves share one dummy value because the readers only add up text lengths. They read
  // ten of these, which contributes 20 characters to the sum.
  for (const char* leaf : {"cUF", "cCT", "CFOP", "natOp", "mod", "serie", "nCT", "dhEmi", "tpImp", "tpEmis", "cDV",
                           "tpAmb", "tpCTe", "procEmi", "verProc", "cMunEnv"})
    w.leaf(leaf, "35");
  w.close("ide");
  for (const char* party : {"emit", "rem", "dest"}) {
    w.open(party);
    w.leaf("CNPJ", "12345678000195");
    w.leaf("IE", "110042490114");
    w.leaf("xNome", "TRANSPORTADORA EXEMPLO LTDA");
    w.close(party);
  }
  w.open("vPrest");
  w.leaf("vTPrest", "1850.00");
  w.leaf("vRec", "1850.00");
  // The four components of 462.50 add up to the 1850.00 given as the total, and the tax further
  // down is likewise 12% of that base, 222.00.
  for (const char* comp : {"FRETE PESO", "FRETE VALOR", "PEDAGIO", "GRIS"}) {
    w.open("Comp");
    w.leaf("xNome", comp);
    w.leaf("vComp", "462.50");
    w.close("Comp");
  }
  w.close("vPrest");
  w.open("imp");
  w.open("ICMS");
  w.open("ICMS00");
  w.leaf("CST", "00");
  w.leaf("vBC", "1850.00");
  w.leaf("pICMS", "12.00");
  w.leaf("vICMS", "222.00");
  w.close("ICMS00");
  w.close("ICMS");
  w.close("imp");
  w.open("infCTeNorm");
  w.open("infCarga");
  w.leaf("vCarga", "125000.00");
  w.leaf("proPred", "CARNE BOVINA CONGELADA");
  for (const char* unid : {"01", "03"}) {
    w.open("infQ");
    w.leaf("cUnid", unid);
    w.leaf("tpMed", "PESO BRUTO");
    w.leaf("qCarga", "25000.0000");
    w.close("infQ");
  }
  w.close("infCarga");
  w.open("infDoc");
  for (int i = 0; i < notas; ++i) {
    // Starting from 100000000 keeps the running number at nine digits, so each key has the same
    // length whatever the count. For i = 12 the key ends in 100000012, then 1, then 2, the last
    // digit of i.
    std::string chave = "3524111234567800019555001" + std::to_string(100000000 + i) + "1";
    chave += std::to_string(i % 10);
    w.open("infNFe");
    w.leaf("chave", chave);
    w.leaf("dPrev", "2024-11-20");
    w.close("infNFe");
  }
  w.close("infDoc");
  w.close("infCTeNorm");
  w.close("infCte");
  w.close("CTe");
  w.close("cteProc");
  return w.s;
}

// Both documents are built on the first call, whichever is asked for, and then kept, so the
// returned reference stays valid. The flag is the index: false gives the one with 10 notes, true
// the consolidated one. Both sides therefore parse identical bytes.
const std::string& text(bool consolidado) {
  static const std::string docs[2] = {document(10), document(bench::Tamanho(2000, 50))};
  return docs[consolidado];
}

// --------------------------------------------------------------- readers

std::size_t readBindings(IXMLCteProc* proc) {
  // Each getter's result is dereferenced without a check, so this reader may only be given a
  // document holding the whole path, as document() writes it. The sum of text lengths gives the
  // caller one value that depends on the reads.
  IXMLInfCte* inf = proc->Get_CTe()->Get_infCte();
  using I = TXMLIde;
  std::size_t sum = inf->Get_Id().size();
  sum += Leaves<I>(inf->Get_ide(), {&I::Get_cUF, &I::Get_cCT, &I::Get_CFOP, &I::Get_natOp, &I::Get_mod,
                                    &I::Get_serie, &I::Get_nCT, &I::Get_dhEmi, &I::Get_tpCTe, &I::Get_cMunEnv});
  sum += inf->Get_emit()->Get_CNPJ().size() + inf->Get_emit()->Get_IE().size() + inf->Get_emit()->Get_xNome().size();
  // The sender and recipient are read without their IE, although the document has it. readRaw
  // leaves out the same field; the two lists must stay equal or the sides no longer do the same
  // work.
  sum += inf->Get_rem()->Get_CNPJ().size() + inf->Get_rem()->Get_xNome().size();
  sum += inf->Get_dest()->Get_CNPJ().size() + inf->Get_dest()->Get_xNome().size();
  IXMLVPrest* prest = inf->Get_vPrest();
  sum += prest->Get_vTPrest().size() + prest->Get_vRec().size();
  IXMLCompList* comps = prest->Get_Comp();
  for (int i = 0; i < comps->Count(); ++i)
    sum += comps->Get_Item(i)->Get_xNome().size() + comps->Get_Item(i)->Get_vComp().size();
  IXMLICMS00* icms = inf->Get_imp()->Get_ICMS()->Get_ICMS00();
  sum += icms->Get_CST().size() + icms->Get_vBC().size() + icms->Get_pICMS().size() + icms->Get_vICMS().size();
  IXMLInfCTeNorm* norm = inf->Get_infCTeNorm();
  IXMLInfCarga* carga = norm->Get_infCarga();
  sum += carga->Get_vCarga().size() + carga->Get_proPred().size();
  IXMLInfQList* qs = carga->Get_infQ();
  for (int i = 0; i < qs->Count(); ++i) {
    IXMLInfQ* q = qs->Get_Item(i);
    sum += q->Get_cUnid().size() + q->Get_tpMed().size() + q->Get_qCarga().size();
  }
  IXMLInfNFeList* nfes = norm->Get_infDoc()->Get_infNFe();
  // This loop dominates the large case. Each note adds 46 characters, 36 for the key and 10 for
  // the date, so 10 notes add 460. Items are fetched by index here, whereas the raw side follows
  // sibling links.
  for (int i = 0; i < nfes->Count(); ++i) {
    IXMLInfNFe* n = nfes->Get_Item(i);
    sum += n->Get_chave().size() + n->Get_dPrev().size();
  }
  return sum;
}

// Takes the same fields in the same order as readBindings, so both return the same sum for the
// same text. In pugixml a missing child gives an empty node and an empty value, so a misspelt name
// here would not fail but only lower the sum and the work measured.
std::size_t readRaw(pugi::xml_document& doc) {
  pugi::xml_node inf = doc.child("cteProc").child("CTe").child("infCte");
  std::size_t sum = std::string(inf.attribute("Id").value()).size();
  sum += RawLeaves(inf.child("ide"),
                   {"cUF", "cCT", "CFOP", "natOp", "mod", "serie", "nCT", "dhEmi", "tpCTe", "cMunEnv"});
  sum += RawLeaves(inf.child("emit"), {"CNPJ", "IE", "xNome"});
  sum += RawLeaves(inf.child("rem"), {"CNPJ", "xNome"});
  sum += RawLeaves(inf.child("dest"), {"CNPJ", "xNome"});
  pugi::xml_node prest = inf.child("vPrest");
  sum += RawLeaves(prest, {"vTPrest", "vRec"});
  // Looking up the next sibling by name steps over elements with other names, and the loop ends
  // when the returned node is empty.
  for (pugi::xml_node c = prest.child("Comp"); c; c = c.next_sibling("Comp"))
    sum += RawLeaves(c, {"xNome", "vComp"});
  sum += RawLeaves(inf.child("imp").child("ICMS").child("ICMS00"), {"CST", "vBC", "pICMS", "vICMS"});
  pugi::xml_node norm = inf.child("infCTeNorm");
  pugi::xml_node carga = norm.child("infCarga");
  sum += RawLeaves(carga, {"vCarga", "proPred"});
  for (pugi::xml_node q = carga.child("infQ"); q; q = q.next_sibling("infQ"))
    sum += RawLeaves(q, {"cUnid", "tpMed", "qCarga"});
  for (pugi::xml_node n = norm.child("infDoc").child("infNFe"); n; n = n.next_sibling("infNFe"))
    sum += RawLeaves(n, {"chave", "dPrev"});
  return sum;
}

// ------------------------------------------------------------ benchmarks

void BM_Bindings(benchmark::State& state, bool consolidado) {
  // Fetching the text before the loop keeps the building of the documents out of the measured
  // time.
  const std::string& xml = text(consolidado);
  platform::xml::TXMLDocument doc;
  for (auto _ : state) {
    doc.LoadFromXML(xml);
    // The root binding is fetched again after each load, since loading replaces the tree that the
    // previous one belonged to.
    benchmark::DoNotOptimize(readBindings(GetcteProc(doc)));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(xml.size()));
  state.counters["KB"] = double(xml.size()) / 1024;
}

void BM_RawPugixml(benchmark::State& state, bool consolidado) {
  const std::string& xml = text(consolidado);
  pugi::xml_document doc;
  for (auto _ : state) {
    // load_buffer parses a private copy and leaves the source untouched, which matters because the
    // same constant text is loaded again in the next iteration. Parsing in place would modify it.
    // The call also discards the previous tree, so no node may be kept from one iteration to the
    // next.
    doc.load_buffer(xml.data(), xml.size());
    benchmark::DoNotOptimize(readRaw(doc));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(xml.size()));
  state.counters["KB"] = double(xml.size()) / 1024;
}

// The last argument picks the document and the middle one only names the case in the report. Raw
// and binding runs of the same size are registered next to each other, so their times can be
// compared line by line.
BENCHMARK_CAPTURE(BM_RawPugixml, small, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, small, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawPugixml, large, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bindings, large, true)->Unit(benchmark::kMicrosecond);

}  // namespace
