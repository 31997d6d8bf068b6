// LeituraXml.h - the document benches' reads: leaves taken through a
// binding's getters and the same leaves through raw pugixml, each copied
// into a std::string as a reader does.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace bench {

/// Every getter of node called, the sizes of the texts summed.
template <class T>
std::size_t Leaves(T* node, std::initializer_list<std::string (T::*)()> getters) {
  std::size_t sum = 0;
  for (auto get : getters) sum += (node->*get)().size();
  return sum;
}

/// The text of each named child of n, the sizes summed.
inline std::size_t RawLeaves(pugi::xml_node n, std::initializer_list<const char*> names) {
  std::size_t sum = 0;
  for (const char* name : names) sum += std::string(n.child(name).child_value()).size();
  return sum;
}

/// The leaves an import reads of an item's taxes through an NF-e binding: the ICMS00 group's, then the taxed
/// IPI, PIS and COFINS groups'.
template <class Icms00>
std::string LeavesIcms00(Icms00* g) {
  return g->Get_orig() + g->Get_CST() + g->Get_vBC() + g->Get_pICMS() + g->Get_vICMS();
}
template <class Imposto>
std::string LeavesTributos(Imposto* imp) {
  auto* ipi = imp->Get_IPI()->Get_IPITrib();
  std::string p = ipi->Get_CST() + ipi->Get_pIPI() + ipi->Get_vBC() + ipi->Get_vIPI();
  auto* pis = imp->Get_PIS()->Get_PISAliq();
  p += pis->Get_CST() + pis->Get_pPIS() + pis->Get_vBC() + pis->Get_vPIS();
  auto* cof = imp->Get_COFINS()->Get_COFINSAliq();
  p += cof->Get_CST() + cof->Get_pCOFINS() + cof->Get_vBC() + cof->Get_vCOFINS();
  return p;
}

}  // namespace bench
