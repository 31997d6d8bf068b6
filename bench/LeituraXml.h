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

}  // namespace bench
