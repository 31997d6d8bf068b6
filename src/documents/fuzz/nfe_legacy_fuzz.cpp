// nfe_legacy_fuzz.cpp - libFuzzer target: bind arbitrary bytes as an NF-e
// 3.10 and as an NF-e 2.00 document and read them the way the supplier
// import does, then change a little through the lists.
//
// Exceptions of the XML runtime are expected (wrong root, not a leaf, list
// index, an empty NVE code); crashes and sanitizer reports are faults.
#include "documents/nfe_legacy/procNFe_v200.h"
#include "documents/nfe_legacy/procNFe_v310.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// A template because the two layouts give their ICMS groups separate types that only share member
// names. Reading an absent group creates it as an empty element, so a call can also grow the
// document.
template <class Icms>
std::size_t icmsCodes(Icms* icms) {
  return icms->Get_ICMS00()->Get_CST().size() + icms->Get_ICMS20()->Get_vBC().size() +
         icms->Get_ICMS40()->Get_CST().size() + icms->Get_ICMS90()->Get_pICMS().size() +
         icms->Get_ICMSSN101()->Get_CSOSN().size() + icms->Get_ICMSSN900()->Get_vICMSST().size();
}

// Root is the nfeProc binding of either layout, so only members that both layouts have may be read
// here. The result adds up text sizes and counts, which gives each read a use.
template <class Root>
std::size_t readLikeTheImport(Root* root) {
  auto* inf = root->Get_NFe()->Get_infNFe();
  auto* ide = inf->Get_ide();
  std::size_t sum = inf->Get_Id().size() + ide->Get_nNF().size() + ide->Get_serie().size();
  sum += inf->Get_emit()->Get_CNPJ().size() + inf->Get_emit()->Get_CPF().size() + inf->Get_dest()->Get_CPF().size();
  sum += inf->Get_total()->Get_ICMSTot()->Get_vNF().size();
  auto* transp = inf->Get_transp();
  sum += transp->Get_transporta()->Get_UF().size() + transp->Get_veicTransp()->Get_placa().size();
  // The caps of 16 volumes and 64 items bound the work for one input, however many elements it
  // repeats.
  for (int v = 0; v < transp->Get_vol()->Count() && v < 16; ++v) sum += transp->Get_vol()->Get_Item(v)->Get_pesoB().size();
  auto* dets = inf->Get_det();
  for (int i = 0; i < dets->Count() && i < 64; ++i) {
    auto* det = dets->Get_Item(i);
    auto* prod = det->Get_prod();
    sum += det->Get_nItem().size() + prod->Get_cProd().size() + prod->Get_vProd().size() + prod->Get_xPed().size();
    auto* imp = det->Get_imposto();
    sum += icmsCodes(imp->Get_ICMS());
    sum += imp->Get_IPI()->Get_IPINT()->Get_CST().size() + imp->Get_IPI()->Get_IPITrib()->Get_vIPI().size();
    sum += imp->Get_PIS()->Get_PISAliq()->Get_vPIS().size() + imp->Get_COFINS()->Get_COFINSNT()->Get_CST().size();
  }
  // The walk starts at the first dup and takes each later sibling under cobr, whatever its name;
  // with no dup the loop does not run.
  for (platform::xml::TXMLNode* n = inf->Get_cobr()->ChildNodes().FindNode("dup"); n; n = n->NextSibling())
    sum += n->NodeName().size();
  sum += root->Get_NFe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_Transforms()->Count();
  sum += inf->Get_cana()->Get_forDia()->Count();
  // Delete needs an item at 0, hence the count check. Insert(0) also works on a list left empty,
  // so nItem is written on a new first item in either case.
  if (dets->Count() > 0) dets->Delete(0);
  dets->Insert(0)->Set_nItem("1");
  return sum;
}

template <class Bind>
void run(std::string_view bytes, Bind bind) {
  platform::xml::TXMLDocument doc;
  // Bytes that do not parse end the run here, before anything is bound.
  if (!doc.TryLoadFromBytes(bytes)) return;
  try {
    // Binding happens inside the try because another root raises EIntfCastError.
    auto* root = bind(doc);
    std::size_t sum = readLikeTheImport(root);
    // Serialising comes last, so the writer also sees the nodes that the reads created and the
    // replaced first item.
    sum += doc.XML().size();
    (void)sum;
  } catch (const std::exception&) {  // the runtime's errors, whatever their base
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Add appends an item before the common read, so the det loop has at least one item even when
  // the input has none.
  run(bytes, [](platform::xml::TXMLDocument& doc) {
    auto* root = documents::nfe310::GetnfeProc(doc);
    auto* prod = root->Get_NFe()->Get_infNFe()->Get_det()->Add()->Get_prod();
    for (int k = 0; k < prod->Get_NVE()->Count() && k < 8; ++k) (void)prod->Get_NVE()->Get_Item(k);
    return root;
  });
  // The second run parses the same bytes into a document of its own, so the changes made through
  // 3.10 do not reach the 2.00 read.
  run(bytes, [](platform::xml::TXMLDocument& doc) {
    auto* root = documents::nfe200::GetnfeProc(doc);
    (void)root->Get_NFe()->Get_infNFe()->Get_ide()->Get_dEmi();
    (void)root->Get_NFe()->Get_infNFe()->Get_infAdic()->Get_procRef()->Count();
    return root;
  });
  return 0;
}
