// Binding.h - shared runtime of the typed document bindings.
//
// A layout is one table file (<unit>.def) of rows, expanded by
// BindingDecl.inc into thin classes over the XML runtime's nodes and by
// BindingImpl.inc into their accessors, registrations and metadata. Rows:
//
//   TYPE(T, element)            element type: class TXML<T>, alias IXML<T>
//     ATTR(T, name)             attribute: Get_/Set_ text
//     TEXT(T, name)             leaf element: Get_/Set_ text
//     NODE(T, name, C)          child element bound to TXML<C>: Get_ only
//     NODE_NS(T, name, C, uri)  the same, in namespace uri
//     LIST(T, name, L, C)       repeated child: Get_ returns the held TXML<L>
//     TEXT_LIST(T, name, L)     repeated leaf: Get_ returns the held TXML<L>
//     REG(T, name, C)           one more registration, no accessor
//   END(T)
//   LIST_TYPE(L, C, item)       list of TXML<C> items named item
//   TEXT_LIST_TYPE(L, item, R)  list of text items; R: Text, NodeValue or NodeValueStrict
//   COLLECTION(T, element)      element that is itself a list; then ATTR rows,
//     ITEMS(T, item, C)         and one ITEMS or TEXT_ITEMS row, then END(T)
//     TEXT_ITEMS(T, item, R)
//
// Getters return "" / an empty node for absent members while the document
// creates nodes on demand; values are the document's text, never converted.
#pragma once

#include "platform/xml/XMLDocument.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace documents {

/// Base of every element binding class.
class TBindingNode : public platform::xml::TXMLNode {
 public:
  using TXMLNode::TXMLNode;
};

/// Base of every list binding class (hosted lists and element collections).
class TBindingList : public platform::xml::TXMLNodeCollection {
 public:
  using TXMLNodeCollection::TXMLNodeCollection;
};

enum class MemberKind { Attribute, Text, Node, List, TextList, Items, TextItems };
enum class TypeKind { Element, List, TextList, Collection };

/// One member row of a type, in table order.
struct MemberInfo {
  const char* name;
  MemberKind kind;
  const char* type;  ///< interface of a node, list or item member; nullptr for text
};

/// One type of a layout with its members; counts follow the accessor rules.
struct TypeInfo {
  const char* interfaceName;
  const char* className;
  const char* element;
  TypeKind kind;
  const platform::xml::NodeClass* cls;
  const MemberInfo* members;
  std::size_t memberCount;
  /// Get_ accessors: one per member (list types: their Get_Item).
  int Getters() const;
  /// Set_ accessors: one per attribute and text leaf.
  int Setters() const;
  /// Accessor names in interface order: getters, setters, then Add/Insert.
  std::string Signature() const;
};

struct LayoutInfo {
  const char* name;
  const TypeInfo* types;
  std::size_t typeCount;
  /// nullptr when the layout has no such interface.
  const TypeInfo* Find(std::string_view interfaceName) const;
};

}  // namespace documents
