// nfe400_fuzz.cpp - libFuzzer target: bind arbitrary bytes as an NF-e 4.00
// document and read it the way the supplier import does.
//
// Exceptions of the XML runtime are expected (wrong root, not a leaf, list
// index); crashes and sanitizer reports are faults.
#include "documents/nfe400/procNFe_v400.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

using namespace documents::nfe400;

namespace {

std::size_t readItems(IXMLInfNFe* inf) {
  std::size_t sum = 0;
  IXMLDetList* dets = inf->Get_det();
  for (int i = 0; i < dets->Count() && i < 64; ++i) {
    IXMLDet* det = dets->Get_Item(i);
    IXMLProd* prod = det->Get_prod();
    sum += det->Get_nItem().size() + prod->Get_cProd().size() + prod->Get_vProd().size();
    for (int k = 0; k < prod->Get_NVE()->Count(); ++k) sum += prod->Get_NVE()->Get_Item(k).size();
    IXMLImposto* imp = det->Get_imposto();
    sum += imp->Get_ICMS()->Get_ICMS00()->Get_CST().size();
    sum += imp->Get_ICMS()->Get_ICMSSN102()->Get_CSOSN().size();
    sum += imp->Get_IPI()->Get_IPITrib()->Get_vIPI().size();
    sum += imp->Get_PIS()->Get_PISAliq()->Get_vPIS().size();
  }
  if (dets->Count() > 0) dets->Delete(0);
  dets->Add()->Set_nItem("1");
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::xml::TXMLDocument doc;
  if (!doc.TryLoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  try {
    IXMLTNfeProc* root = GetnfeProc(doc);
    IXMLInfNFe* inf = root->Get_NFe()->Get_infNFe();
    std::size_t sum = inf->Get_Id().size() + inf->Get_ide()->Get_nNF().size() + inf->Get_dest()->Get_CNPJ().size();
    sum += inf->Get_total()->Get_ICMSTot()->Get_vNF().size();
    sum += inf->Get_transp()->Get_vol()->Count();
    for (platform::xml::TXMLNode* n = inf->Get_cobr()->ChildNodes().FindNode("dup"); n; n = n->NextSibling())
      sum += n->NodeName().size();
    sum += root->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_Transforms()->Count();
    sum += readItems(inf);
    sum += doc.XML().size();
    (void)sum;
  } catch (const std::runtime_error&) {
  }
  return 0;
}
