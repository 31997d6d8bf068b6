// Binding.cpp - metadata queries of the typed document bindings.
//
// The accessors themselves are expanded per layout from its table; this
// unit only answers questions about a layout's types (counts, order).
#include "documents/Binding.h"

namespace documents {

int TypeInfo::Getters() const {
  if (kind == TypeKind::List || kind == TypeKind::TextList) return 1;
  return int(memberCount);
}

int TypeInfo::Setters() const {
  int n = 0;
  for (std::size_t i = 0; i < memberCount; ++i)
    if (members[i].kind == MemberKind::Attribute || members[i].kind == MemberKind::Text) ++n;
  return n;
}

std::string TypeInfo::Signature() const {
  if (kind == TypeKind::List || kind == TypeKind::TextList) return "Add Insert Get_Item";
  std::string s;
  auto add = [&](std::string_view prefix, const char* name) {
    if (!s.empty()) s += ' ';
    s.append(prefix).append(name);
  };
  for (std::size_t i = 0; i < memberCount; ++i) add("Get_", members[i].name);
  for (std::size_t i = 0; i < memberCount; ++i)
    if (members[i].kind == MemberKind::Attribute || members[i].kind == MemberKind::Text) add("Set_", members[i].name);
  if (kind == TypeKind::Collection) s += " Add Insert";
  return s;
}

const TypeInfo* LayoutInfo::Find(std::string_view interfaceName) const {
  for (std::size_t i = 0; i < typeCount; ++i)
    if (interfaceName == types[i].interfaceName) return &types[i];
  return nullptr;
}

}  // namespace documents
