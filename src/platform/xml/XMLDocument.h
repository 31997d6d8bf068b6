// XMLDocument.h - the platform's XML document, node, node list and collection.
//
// A TXMLDocument parses XML text (pugixml underneath, kept out of this header)
// and hands out node objects over its tree. Node objects are built on demand,
// belong to the document and stay valid until the document loads new text or
// is destroyed; after a rebind or a removal they are detached and every use
// raises EXMLDocError instead of touching freed memory.
//
// Rules the typed bindings rely on:
//  1. Named child lookup takes the first child whose qualified or local name
//     equals the name and whose namespace equals the parent's (URIs compared
//     case-insensitively; a parent without a namespace matches any child).
//  2. An absent child or attribute is created empty on lookup while
//     NodeAutoCreate is on (the default): the element is appended as the last
//     child with the parent's prefix and namespace. With it off the lookup
//     raises "Node "name" not found". FindNode never creates.
//  3. Leaf text: no child gives ""; one text or CDATA child gives its value;
//     anything else raises "Element "name" does not contain a single text node".
//  4. Collections are live views over same-named children of their host.
//
// Exports the four node classes, the load result and the error types. All
// text is UTF-8.
#pragma once

#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace platform::xml {

/// Node not found, not a single text node, detached node, unsupported operation.
class EXMLDocError : public platform::Exception {
 public:
  using Exception::Exception;
};
/// "List index out of bounds (n)": the platform's one list error.
using platform::EListError;
/// "Interface not supported": a node asked for a binding class it does not have.
class EIntfCastError : public platform::Exception {
 public:
  EIntfCastError() : Exception("Interface not supported") {}
};

enum class XMLLoadStatus { Ok, Malformed, InvalidEncoding, UnsupportedEncoding, FileError };

/// Outcome of a load: status, 1-based line and column of the fault, reason,
/// and up to 40 characters of the text where the fault lies.
struct XMLLoadResult {
  XMLLoadStatus status = XMLLoadStatus::Ok;
  int line = 0;
  int column = 0;
  std::string reason;
  std::string srcText;
  explicit operator bool() const { return status == XMLLoadStatus::Ok; }
  /// One line for a user: reason, line, column and the offending text.
  std::string Message() const;
};

/// A load that failed: carries the XMLLoadResult.
class EDOMParseError : public EXMLDocError {
 public:
  explicit EDOMParseError(XMLLoadResult r) : EXMLDocError(r.Message()), m_result(std::move(r)) {}
  const XMLLoadResult& Result() const { return m_result; }

 private:
  XMLLoadResult m_result;
};

class TXMLDocument;
class TXMLNode;
class TXMLNodeList;
class TXMLNodeCollection;
struct DocState;
struct NodeClass;

/// What a node class constructor receives; filled by the runtime only.
struct NodeInit {
  DocState* doc;
  pugi::xml_node_struct* dom;
  TXMLNode* parent;
  const std::string* ns;
  const NodeClass* cls;
  TXMLNode* host;  ///< hosted collections: the element that holds the items
  const char* name;  ///< element name when the runtime knows it already, else nullptr
};

/// Child element name -> class; ns nullptr means the parent's namespace.
struct ChildRegistration {
  const char* name;
  const NodeClass* cls;
  const char* ns;
};

/// How a text collection reads an item: its Text, or its node value (an
/// element's single text child; none gives "" or, when strict, raises the
/// variant conversion error).
enum class TextItemRead { Text, NodeValue, NodeValueStrict };

/// Static description of a node class: its factory, the child classes it
/// registers and, for collections, the item element and item class.
struct NodeClass {
  const char* name;
  TXMLNode* (*create)(const NodeInit&);
  const ChildRegistration* registrations;
  std::size_t registrationCount;
  const char* itemName;         ///< collections only
  const NodeClass* itemClass;   ///< nullptr: items are plain nodes (text lists)
  TextItemRead textRead;
  bool hosted;                  ///< collection over its host's children
};

/// Raw storage for a node object of the document; used by CreateNode.
void* AllocateNode(const NodeInit& init, std::size_t size, std::size_t align);
template <class T, class Base>
constexpr bool kAddsNoMembers = sizeof(T) == sizeof(Base);
/// Node objects live in the document's arena and go with it on reload,
/// their destructors not run: a node class adds no data members (and no
/// destructor of its own) to TXMLNode or TXMLNodeCollection.
template <class T>
TXMLNode* CreateNode(const NodeInit& init) {
  if constexpr (std::is_base_of_v<TXMLNodeCollection, T>)
    static_assert(kAddsNoMembers<T, TXMLNodeCollection>, "a node class holds no members");
  else
    static_assert(kAddsNoMembers<T, TXMLNode>, "a node class holds no members");
  return new (AllocateNode(init, sizeof(T), alignof(T))) T(init);
}

enum class NodeType { Element, Text, CData, Comment, ProcessingInstruction, Declaration, Doctype, Other };

/// One node of the document: element, text, comment and so on.
class TXMLNode {
 public:
  explicit TXMLNode(const NodeInit& init);
  virtual ~TXMLNode();
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;

  static const NodeClass kClass;  ///< the plain node

  const NodeClass& Class() const { return *m_class; }
  NodeType GetNodeType() const;
  /// Qualified name ("nfe:det"); "" for text nodes.
  std::string NodeName() const;
  std::string LocalName() const;
  std::string Prefix() const;
  /// "" when the node is in no namespace.
  const std::string& NamespaceURI() const { return *m_ns; }
  /// Leaf rule of the header comment; a text node gives its value.
  std::string Text() const;
  /// Replaces the single text child; "" leaves the element empty.
  void SetText(std::string_view text);
  /// True when the element has no child or one text/CDATA child.
  bool IsTextElement() const;
  bool HasChildNodes() const;
  /// Element: the single text child's value, isNull when there is none.
  std::string NodeValue(bool* isNull = nullptr) const;
  /// The node's own markup, unindented.
  std::string XML() const;

  TXMLNodeList& ChildNodes();
  TXMLNode* ParentNode() const { return m_parent; }
  /// nullptr after the last sibling (or for the document element).
  TXMLNode* NextSibling();
  TXMLNode* PreviousSibling();
  /// Appends an element with this element's prefix and namespace.
  TXMLNode* AddChild(std::string_view name);

  int AttributeCount() const;
  std::string AttributeName(int index) const;
  std::string AttributeValue(int index) const;
  /// First attribute of that qualified or local name, in any namespace.
  bool HasAttribute(std::string_view name) const;
  /// Absent: created empty (auto-create) or "Node "name" not found".
  std::string GetAttribute(std::string_view name);
  /// Creates the attribute when absent.
  void SetAttribute(std::string_view name, std::string_view value);

  /// ChildNodes().Nodes(name): found, created on demand, or not-found error.
  TXMLNode* Child(std::string_view name);
  /// The same for a NUL-terminated name (the generated accessors' literals).
  TXMLNode* Child(const char* name);
  /// The same, looked up (and created) in namespace ns instead of this one's.
  TXMLNode* ChildNS(std::string_view name, std::string_view ns);
  /// Text of the named child, created empty on demand.
  std::string ChildText(std::string_view name);
  /// The same for a NUL-terminated name (the generated accessors' literals).
  std::string ChildText(const char* name);
  void SetChildText(std::string_view name, std::string_view text);
  /// The first child element of that name in this namespace; nullptr when
  /// there is none. Never creates, whatever NodeAutoCreate says.
  TXMLNode* FindChild(const char* name);
  /// Text of that child by the leaf rule; "" when there is none (nothing created).
  std::string FindChildText(const char* name);

  /// Children of that name (in ns, default this node's) are built as cls from now on.
  void RegisterChildNode(std::string_view name, const NodeClass& cls, std::string_view ns = {});
  /// The collection of class cls hosted by this node; the same object on every call.
  TXMLNodeCollection* HostedCollection(const NodeClass& cls);

  TXMLDocument& OwnerDocument() const;
  /// False once the node was removed, rebound or its document reloaded.
  bool IsAttached() const { return m_dom != nullptr; }

 protected:
  /// Runs once after the runtime built the object.
  virtual void AfterConstruction();
  pugi::xml_node_struct* Dom() const {
    if (!m_dom) throwDetached();
    return m_dom;
  }

 private:
  friend class TXMLNodeList;
  friend class TXMLNodeCollection;
  friend struct DocState;
  [[noreturn]] static void throwDetached();
  const NodeClass* classForChild(const char* qname, const std::string* childNs) const;
  /// Child lookup before the child list exists (no prefixes in the document):
  /// pugixml's own search, objects kept on m_early until the list adopts them.
  TXMLNode* earlyChild(const char* name);
  /// The object of child element c (namespace ns, looked up as name) made
  /// that way, or a new one.
  TXMLNode* earlyObject(pugi::xml_node_struct* c, const std::string* ns, const char* name);
  /// The attached object made early for child element c, or nullptr: a
  /// short chain is walked, a long one is looked up in the document's table
  /// (indexed there on its first search).
  TXMLNode* earlyAt(pugi::xml_node_struct* c);
  static constexpr unsigned kEarlyChain = 8;
  /// A new object of class cls for child element c, which has none yet.
  TXMLNode* newEarlyObject(pugi::xml_node_struct* c, const std::string* ns, const NodeClass& cls);
  /// Namespace of an unprefixed child element c, or nullptr when it is not
  /// in this element's namespace (any namespace when this one has none).
  const std::string* earlyNs(pugi::xml_node_struct* c, const char* name);
  /// The same for a child c that has attributes.
  const std::string* attributedNs(pugi::xml_node_struct* c, const char* name);
  /// The first child element named name in this element's namespace, found
  /// without the child list; nullptr when there is none. *ns receives its
  /// namespace.
  pugi::xml_node_struct* earlyFind(const char* name, const std::string** ns);
  /// ChildText of a child found absent without the list: created empty, or "not found".
  std::string absentLeaf(const char* name);
  /// Detaches the objects made by earlyChild that no list adopted yet.
  void dropEarly();
  /// Appends an empty element on demand: this element's prefix, or (foreign) a
  /// default-namespace declaration of ns.
  pugi::xml_node_struct* appendElement(pugi::xml_node_struct* owner, std::string_view name, bool foreign,
                                       const std::string* ns = nullptr);

  DocState* m_doc;
  pugi::xml_node_struct* m_dom;
  TXMLNode* m_parent;
  const std::string* m_ns;
  const NodeClass* m_class;
  TXMLNodeList* m_children = nullptr;
  TXMLNodeCollection* m_hosted = nullptr;
  std::pmr::vector<ChildRegistration>* m_extraRegs = nullptr;
  TXMLNode* m_nextObject = nullptr;
  TXMLNode* m_early = nullptr;      ///< children made before the child list was built
  TXMLNode* m_nextEarly = nullptr;  ///< next on the parent's m_early chain
  unsigned m_shape = 0;  ///< bumped when children change outside the child list
  unsigned m_earlyCount = 0;  ///< objects on m_early; past kEarlyChain earlyAt indexes them in the document's table
  pugi::xml_node_struct* m_cursor = nullptr;  ///< child element found last without the list
  std::uint64_t m_seen[2] = {0, 0};  ///< name bits of the child nodes up to m_cursor
  unsigned char m_lookups = 0;       ///< lookups made without the list, counted up to a few
  bool m_firstOfName = false;        ///< made by a named lookup: the first child of its name
  bool m_earlyIndexed = false;       ///< m_early is in the document's table (see earlyAt)
  const char* m_name = nullptr;  ///< element name as pugixml holds it
  unsigned m_prefixLen = 0;
  int m_indexHint = 0;
};

/// The child-node list of an element, in document order, text nodes included.
class TXMLNodeList {
 public:
  explicit TXMLNodeList(TXMLNode* owner);
  int Count();
  /// "List index out of bounds (n)" outside 0..Count-1.
  TXMLNode* Nodes(int index);
  /// Named lookup; absent: created (auto-create) or "Node "name" not found".
  TXMLNode* Nodes(std::string_view name);
  /// Named lookup in the owner's namespace; nullptr when absent, creates nothing.
  TXMLNode* FindNode(std::string_view name);
  TXMLNode* FindNode(std::string_view name, std::string_view ns);
  TXMLNode* First();
  TXMLNode* Last();
  /// -1 when the node is not in the list.
  int IndexOf(const TXMLNode* node);
  int IndexOf(std::string_view name);
  TXMLNode* Owner() const { return m_owner; }

 private:
  friend class TXMLNode;
  friend class TXMLNodeCollection;
  friend struct DocState;
  struct Slot {
    pugi::xml_node_struct* dom;
    TXMLNode* obj;
    const char* name;   ///< qualified element name, nullptr for other nodes
    const char* local;  ///< the name after its prefix
    unsigned localLen;
    unsigned prefixLen;
    /// name carries no prefix: plain compares local names only.
    bool matches(std::string_view n, bool plain) const;
  };
  void build();
  int find(std::string_view name, const std::string* ns, bool anyNs);
  int findOrCreate(std::string_view name, const std::string* ns, bool anyNs);
  TXMLNode* objectAt(int index);
  void insertSlot(int index, pugi::xml_node_struct* dom);
  static Slot slotFor(pugi::xml_node_struct* dom);
  void removeSlot(int index);
  void invalidate();

  TXMLNode* m_owner;
  std::pmr::vector<Slot> m_slots;
  bool m_built = false;
  unsigned m_version = 1;
};

/// A list view over the children of its host that carry the item name, in
/// the host's namespace. Hosted collections wrap the host's element and share
/// its child list; a non-hosted collection is itself the host.
class TXMLNodeCollection : public TXMLNode {
 public:
  explicit TXMLNodeCollection(const NodeInit& init);
  int Count() {
    if (!synced()) sync();
    return m_count;
  }
  /// The item as a plain node; "List index out of bounds (n)".
  TXMLNode* Nodes(int index) {
    if (!synced()) sync();
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_count)) throwIndex(index);
    return m_items[index];
  }
  void Clear();
  void Delete(int index);
  /// Removes the item, returning the index it had, or -1 when not an item.
  int Remove(TXMLNode* node);
  TXMLNode* Host() const { return m_host; }

 protected:
  TXMLNode* AddItem();
  /// index may be Count (append after the last item).
  TXMLNode* InsertItem(int index);
  TXMLNode* AddTextItem(std::string_view text);
  TXMLNode* InsertTextItem(int index, std::string_view text);
  std::string ItemText(int index);

 private:
  friend class TXMLNode;
  friend struct DocState;
  static TXMLNode* objectFor(TXMLNodeList& list, pugi::xml_node_struct* dom);
  /// The items collected last still stand: the host is attached and its
  /// children did not change since (its list's version, or without a built
  /// list its shape).
  bool synced() const {
    if (!m_host->m_dom) return false;
    const TXMLNodeList* list = m_host->m_children;
    if (list && list->m_built) return !m_syncedEarly && m_syncedVersion == list->m_version;
    return m_syncedEarly && m_syncedShape == m_host->m_shape;
  }
  void sync();
  /// Appends to m_items, growing it in the document's arena.
  void pushItem(TXMLNode* item);
  [[noreturn]] static void throwIndex(int index);
  pugi::xml_node_struct* newItem(int index);

  TXMLNode* m_host;
  TXMLNodeCollection* m_nextHosted = nullptr;
  TXMLNode** m_items = nullptr;  ///< the items, in the document's arena
  int m_count = 0;
  int m_capacity = 0;
  unsigned m_syncedVersion = 0;
  unsigned m_syncedShape = 0;
  bool m_syncedEarly = false;  ///< m_items came from pugixml's search, not the host's list
  bool m_prefixedItem;         ///< the item name carries a prefix
};

/// Throws EIntfCastError.
[[noreturn]] void ThrowIntfCast();
/// Fails with EIntfCastError unless node is of class cls.
inline TXMLNode* RequireClass(TXMLNode* node, const NodeClass& cls) {
  if (!node || &node->Class() != &cls) ThrowIntfCast();
  return node;
}
/// The node as binding class T, or EIntfCastError.
template <class T>
T* Supports(TXMLNode* node) {
  return static_cast<T*>(RequireClass(node, T::kClass));
}

/// The XML document: text, parsed tree, options and the root binding.
class TXMLDocument {
 public:
  TXMLDocument();
  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  /// On by default: lookups create absent elements and attributes.
  bool NodeAutoCreate() const;
  void SetNodeAutoCreate(bool on);
  /// Off by default: white space alone between elements makes no text node
  /// (a leaf holding only white space keeps it). Applies from the next load.
  bool PreserveWhiteSpace() const;
  void SetPreserveWhiteSpace(bool on);

  /// Unicode (UTF-8) text; the declared encoding is used only when the text
  /// is not valid UTF-8. Throws EDOMParseError; the previous tree is gone either way.
  void LoadFromXML(std::string_view text);
  XMLLoadResult TryLoadFromXML(std::string_view text);
  /// Bytes as received: BOM, then declared encoding (UTF-8, US-ASCII, ISO-8859-1).
  XMLLoadResult TryLoadFromBytes(std::string_view bytes);
  void LoadFromFile(const std::string& path);
  XMLLoadResult TryLoadFromFile(const std::string& path);
  /// Stores text to parse on activation (GetDocBinding or SetActive(true)).
  void SetXML(std::string_view text);
  bool Active() const;
  /// Parsing may throw EDOMParseError; deactivating drops the tree.
  void SetActive(bool active);

  /// The text as received by the last load, decoded to UTF-8 and otherwise
  /// untouched: what lookups created since is not in it.
  const std::string& OriginalXML() const;
  /// The encoding the last load decoded ("UTF-8", "ISO-8859-1", ...).
  const std::string& Encoding() const;
  /// The current tree as text (created nodes included), UTF-8.
  std::string XML() const;
  /// Writes XML() in the declared encoding (ISO-8859-1 or UTF-8).
  void SaveToFile(const std::string& path) const;
  /// True once a node or attribute was created or changed since the load.
  bool Modified() const;

  /// Exchanges everything the two documents hold: text, tree, options and
  /// node objects, which go on belonging to their tree.
  void Swap(TXMLDocument& other) noexcept;

  /// The document element (nullptr for an empty document).
  TXMLNode* DocumentElement();
  /// Binds a root named tag in namespace ns to cls, activating the document
  /// and dropping built node objects; an empty document gets that root.
  TXMLNode* GetDocBinding(std::string_view tag, const NodeClass& cls, std::string_view ns);

 private:
  friend class TXMLNode;
  std::unique_ptr<DocState> d;
};

using IXMLDocument = TXMLDocument;
using IXMLNode = TXMLNode;
using IXMLNodeList = TXMLNodeList;
using IXMLNodeCollection = TXMLNodeCollection;

}  // namespace platform::xml
