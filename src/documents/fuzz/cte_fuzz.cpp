// cte_fuzz.cpp - libFuzzer target: bind arbitrary bytes as a processed CT-e
// through the 2.00 binding and read it the way the importers do (parties,
// header, components, ICMS groups, the billing and document walks), then
// bind the same document again through the 1.04 binding and make its one
// write (toma03) and a few list edits.
//
// Exceptions of the XML runtime are expected (wrong root, not a leaf, list
// index, a child asked of a text node); crashes and sanitizer reports are
// faults.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "documents/cte/procCTe_v104.h"
#include "documents/cte/procCTe_v200.h"

namespace {

std::size_t sum = 0;

/// Runs one importer step; the runtime's errors end that step only.
void step(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error&) {
  }
}

void walk(platform::xml::TXMLNode* parent, const char* first, std::initializer_list<const char*> leaves) {
  int visited = 0;
  for (platform::xml::TXMLNode* n = parent->ChildNodes().FindNode(first); n && visited < 64;
       n = n->NextSibling(), ++visited)
    for (const char* leaf : leaves) sum += n->ChildNodes().Nodes(leaf)->Text().size();
}

void read200(platform::xml::TXMLDocument& doc) {
  using namespace documents::cte200;
  IXMLCteProc* root = GetcteProc(doc);
  sum += root->Get_versao().size();
  auto inf = [&] { return root->Get_CTe()->Get_infCte(); };
  step([&] { sum += inf()->Get_dest()->Get_CNPJ().size() + inf()->Get_dest()->Get_CPF().size(); });
  step([&] { sum += inf()->Get_emit()->Get_CNPJ().size() + inf()->Get_Id().size(); });
  step([&] {
    IXMLIde* ide = inf()->Get_ide();
    sum += ide->Get_dhEmi().size() + ide->Get_nCT().size() + ide->Get_serie().size() + ide->Get_CFOP().size();
    sum += ide->Get_cMunIni().size() + ide->Get_UFFim().size();
  });
  step([&] {
    IXMLCompList* comps = inf()->Get_vPrest()->Get_Comp();
    sum += inf()->Get_vPrest()->Get_vTPrest().size();
    for (int i = 0; i < comps->Count() && i < 32; ++i) {
      sum += comps->Get_Item(i)->Get_xNome().size() + comps->Get_Item(i)->Get_vComp().size();
      IXMLTImp* icms = inf()->Get_imp()->Get_ICMS();
      sum += icms->Get_ICMS00()->Get_CST().size() + icms->Get_ICMS20()->Get_CST().size();
      sum += icms->Get_ICMS45()->Get_CST().size() + icms->Get_ICMS60()->Get_CST().size();
      sum += icms->Get_ICMS90()->Get_vCred().size();
    }
  });
  step([&] { walk(inf()->Get_infCTeNorm()->Get_cobr(), "fat", {"vOrig"}); });
  step([&] { walk(inf()->Get_infCTeNorm()->Get_infDoc(), "infNF", {"dEmi", "serie", "nDoc", "mod", "vNF"}); });
  step([&] { walk(inf()->Get_infCTeNorm()->Get_infDoc(), "infNFe", {"chave"}); });
  step([&] {
    IXMLDocAnt* ant = inf()->Get_infCTeNorm()->Get_docAnt();
    sum += ant->Count();
    if (ant->Count() > 0) sum += ant->Get_emiDocAnt(0)->Get_idDocAnt()->Count();
    sum += root->Get_CTe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_Transforms()->Count();
  });
}

void read104(platform::xml::TXMLDocument& doc) {
  using namespace documents::cte104;
  IXMLCteProc* root = GetcteProc(doc);
  IXMLInfCte* inf = root->Get_CTe()->Get_infCte();
  step([&] {
    platform::xml::TXMLNode* toma3 = inf->Get_ide()->ChildNodes().FindNode("toma3");
    if (toma3) {
      const std::string toma = toma3->ChildNodes().Nodes("toma")->Text();
      if (!toma.empty()) inf->Get_ide()->Get_toma03()->Set_toma(toma);
    }
    sum += inf->Get_ide()->Get_toma03()->Get_toma().size();
  });
  step([&] { walk(inf->Get_rem(), "infNF", {"dEmi", "vNF"}); });
  step([&] {
    IXMLInfNFList* notes = inf->Get_rem()->Get_infNF();
    sum += notes->Count();
    if (notes->Count() > 0) notes->Delete(0);
    notes->Add()->Set_nDoc("1");
    notes->Insert(0)->Get_locRet()->Set_xMun("X");
    sum += inf->Get_infCteComp()->Get_impComp()->Get_ICMSComp()->Get_ICMS20()->Get_CST().size();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::xml::TXMLDocument doc;
  if (!doc.TryLoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  const std::string received = doc.OriginalXML();
  step([&] { read200(doc); });
  step([&] { read104(doc); });
  sum += doc.XML().size();
  if (doc.OriginalXML() != received) __builtin_trap();  // reads never touch the received text
  return 0;
}
