// deps: documents pugixml::pugixml
// nfe_bench.cpp - loading a 1 MB NF-e of 500 items and reading every item's
// product and tax leaves through the typed bindings, beside the same walk
// over raw pugixml. Both walks copy each leaf into a std::string, as a
// reader does; the raw walk parses with pugixml's default flags. Each side
// reloads one document object, as an import form reloads its own.
//
// The heap is told to keep freed memory (no trimming, no mmap for big
// blocks): otherwise each reload faults its buffers in afresh, and on a
// virtual machine those faults, not the parse or the walk, set the time.
#include "documents/nfe400/procNFe_v400.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <string>

namespace {

const bool kHeapKept = [] {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

std::string makeDocument(int items) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
      "versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe35241112345678000195550010000123451876543219\">"
      "<ide><cUF>35</cUF><nNF>12345</nNF></ide><emit><CNPJ>12345678000195</CNPJ></emit>"
      "<dest><CNPJ>76543210000198</CNPJ></dest>";
  for (int i = 1; i <= items; ++i) {
    const std::string n = std::to_string(i);
    s += "<det nItem=\"" + n + "\"><prod><cProd>PRD-" + n + "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE NUMERO " + n +
         " COM DESCRICAO LONGA - CORTE ESPECIAL BOVINO</xProd><NCM>02023000</NCM><CFOP>6101</CFOP><uCom>KG</uCom><qCom>1250.0000</qCom>"
         "<vUnCom>5.0000000000</vUnCom><vProd>6250.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>KG</uTrib>"
         "<qTrib>1250.0000</qTrib><vUnTrib>5.0000000000</vUnTrib><vFrete>12.50</vFrete><vDesc>1.25</vDesc>"
         "<indTot>1</indTot><xPed>PC-2024-0917</xPed><nItemPed>" + n + "</nItemPed>"
         "<rastro><nLote>L2411-" + n + "A</nLote><qLote>625.000</qLote><dFab>2024-11-04</dFab><dVal>2025-11-04</dVal></rastro>"
         "<rastro><nLote>L2411-" + n + "B</nLote><qLote>625.000</qLote><dFab>2024-11-05</dFab><dVal>2025-11-05</dVal></rastro></prod>"
         "<imposto><vTotTrib>1125.00</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"
         "<vBC>6250.00</vBC><pICMS>12.00</pICMS><vICMS>750.00</vICMS></ICMS00></ICMS>"
         "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>6250.00</vBC><pIPI>5.00</pIPI><vIPI>312.50</vIPI></IPITrib></IPI>"
         "<PIS><PISAliq><CST>01</CST><vBC>6250.00</vBC><pPIS>1.65</pPIS><vPIS>103.13</vPIS></PISAliq></PIS>"
         "<COFINS><COFINSAliq><CST>01</CST><vBC>6250.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>475.00</vCOFINS>"
         "</COFINSAliq></COFINS><ICMSUFDest><vBCUFDest>0.00</vBCUFDest><vBCFCPUFDest>0.00</vBCFCPUFDest>"
         "<pFCPUFDest>0.00</pFCPUFDest><pICMSUFDest>0.00</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
         "<pICMSInterPart>100.00</pICMSInterPart><vFCPUFDest>0.00</vFCPUFDest><vICMSUFDest>0.00</vICMSUFDest>"
         "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest></imposto><infAdProd>Lote L-" + n +
         " mantido congelado a -18 C durante o transporte rodoviario. Produto inspecionado sob SIF 1234, "
         "embalado em caixas de papelao ondulado com saco plastico interno, peso liquido variavel conforme "
         "etiqueta. Conservar em temperatura igual ou inferior a -12 C; apos descongelado nao recongelar. "
         "Pedido de compra PC-2024-0917, item " + n + ", entrega programada conforme contrato de fornecimento "
         "anual vigente entre as partes, com faturamento quinzenal.</infAdProd></det>";
  }
  s += "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total></infNFe></NFe></nfeProc>";
  return s;
}

const std::string& document() {
  static const std::string doc = makeDocument(500);
  return doc;
}

void BM_Bindings(benchmark::State& state) {
  using namespace documents::nfe400;
  const std::string& text = document();
  platform::xml::TXMLDocument doc;
  for (auto _ : state) {
    doc.LoadFromXML(text);
    IXMLDetList* dets = GetnfeProc(doc)->Get_NFe()->Get_infNFe()->Get_det();
    std::size_t sum = 0;
    for (int i = 0; i < dets->Count(); ++i) {
      IXMLDet* det = dets->Get_Item(i);
      sum += det->Get_nItem().size();
      IXMLProd* p = det->Get_prod();
      for (const std::string& v : {p->Get_cProd(), p->Get_xProd(), p->Get_NCM(), p->Get_CFOP(), p->Get_uCom(),
                                   p->Get_qCom(), p->Get_vUnCom(), p->Get_vProd(), p->Get_vFrete(), p->Get_vDesc(),
                                   p->Get_vOutro()})
        sum += v.size();
      IXMLImposto* imp = det->Get_imposto();
      IXMLICMS00* g = imp->Get_ICMS()->Get_ICMS00();
      IXMLIPITrib* ipi = imp->Get_IPI()->Get_IPITrib();
      IXMLPISAliq* pis = imp->Get_PIS()->Get_PISAliq();
      IXMLCOFINSAliq* cof = imp->Get_COFINS()->Get_COFINSAliq();
      for (const std::string& v : {g->Get_orig(), g->Get_CST(), g->Get_vBC(), g->Get_pICMS(), g->Get_vICMS(),
                                   ipi->Get_CST(), ipi->Get_vBC(), ipi->Get_pIPI(), ipi->Get_vIPI(), pis->Get_CST(),
                                   pis->Get_vBC(), pis->Get_pPIS(), pis->Get_vPIS(), cof->Get_CST(), cof->Get_vBC(),
                                   cof->Get_pCOFINS(), cof->Get_vCOFINS()})
        sum += v.size();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_Bindings)->Unit(benchmark::kMillisecond);

void BM_DocumentSize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(document().size());
  state.counters["bytes"] = double(document().size());
}
BENCHMARK(BM_DocumentSize)->Iterations(1);

std::string leaf(pugi::xml_node n, const char* name) { return n.child(name).child_value(); }

void BM_RawPugixml(benchmark::State& state) {
  const std::string& text = document();
  pugi::xml_document doc;
  for (auto _ : state) {
    doc.load_buffer(text.data(), text.size());
    pugi::xml_node inf = doc.child("nfeProc").child("NFe").child("infNFe");
    std::size_t sum = 0;
    for (pugi::xml_node det = inf.child("det"); det; det = det.next_sibling("det")) {
      sum += std::string(det.attribute("nItem").value()).size();
      pugi::xml_node p = det.child("prod");
      for (const char* name : {"cProd", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom", "vProd", "vFrete", "vDesc",
                               "vOutro"})
        sum += leaf(p, name).size();
      pugi::xml_node imp = det.child("imposto");
      pugi::xml_node g = imp.child("ICMS").child("ICMS00");
      for (const char* name : {"orig", "CST", "vBC", "pICMS", "vICMS"}) sum += leaf(g, name).size();
      pugi::xml_node ipi = imp.child("IPI").child("IPITrib");
      for (const char* name : {"CST", "vBC", "pIPI", "vIPI"}) sum += leaf(ipi, name).size();
      pugi::xml_node pis = imp.child("PIS").child("PISAliq");
      for (const char* name : {"CST", "vBC", "pPIS", "vPIS"}) sum += leaf(pis, name).size();
      pugi::xml_node cof = imp.child("COFINS").child("COFINSAliq");
      for (const char* name : {"CST", "vBC", "pCOFINS", "vCOFINS"}) sum += leaf(cof, name).size();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_RawPugixml)->Unit(benchmark::kMillisecond);

}  // namespace

