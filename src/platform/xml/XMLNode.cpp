// XMLNode.cpp - node objects, child lists and collections over the tree.
//
// A child list is built once per node from the DOM children, as slots of
// (DOM node, object, name); objects are made only when a caller needs one.
// A leaf or child read on a node whose list was never built, in a document
// without prefixed names, goes straight to pugixml's own child search: the
// first exact match is then the first qualified-or-local match too. A child
// object made that way waits on its parent's m_early chain and in the
// document's table by element; the list, once built, adopts it, so an
// element keeps one object either way. Collections whose host has no list
// yet find their items the same way. Every change
// made through the runtime bumps the list's version; collections re-collect
// their items when the version moved. Removed subtrees are detached before
// pugixml frees them.
#include "platform/xml/XMLDocument.h"

#include "platform/Variant.h"
#include "platform/xml/XMLDocument_p.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

namespace platform::xml {

namespace {

// pugi::xml_node is one pointer; converting by bit_cast saves a library call.
static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*));
static_assert(sizeof(pugi::xml_attribute) == sizeof(pugi::xml_attribute_struct*));
pugi::xml_node wrap(pugi::xml_node_struct* n) { return std::bit_cast<pugi::xml_node>(n); }
pugi::xml_node_struct* raw(pugi::xml_node n) { return std::bit_cast<pugi::xml_node_struct*>(n); }

pugi::xml_attribute findAttribute(pugi::xml_node el, std::string_view name) {
  for (pugi::xml_attribute a = el.first_attribute(); a; a = a.next_attribute()) {
    if (nameMatches(a.name(), name)) return a;
  }
  return {};
}

void bump(DocState* doc) { doc->modified = true; }

/// Only elements hold child elements: creating one below a text, comment or
/// other node fails instead of leaving a child that is not in the tree.
void requireElement(pugi::xml_node owner, std::string_view name) {
  if (owner.type() == pugi::node_element) return;
  throw EXMLDocError("Cannot add \"" + std::string(name) + "\" to a node that is not an element");
}

TXMLNode* plainCreate(const NodeInit& init) { return CreateNode<TXMLNode>(init); }

}  // namespace

const NodeClass TXMLNode::kClass = {"TXMLNode", &plainCreate, nullptr, 0, nullptr, nullptr, TextItemRead::Text, false};

bool nameMatches(const char* q, std::string_view name) {
  const char* n = name.data();
  const std::size_t len = name.size();
  std::size_t i = 0;
  while (i < len && q[i] == n[i]) ++i;
  if (i == len && q[i] == 0) return true;
  const char* colon = q + i;
  while (*colon && *colon != ':') ++colon;
  if (!*colon) return false;
  const char* local = colon + 1;
  for (i = 0; i < len; ++i)
    if (local[i] != n[i]) return false;
  return local[len] == 0;
}

unsigned prefixLength(const char* qname) {
  for (const char* c = qname; *c; ++c)
    if (*c == ':') return unsigned(c - qname);
  return 0;
}

std::string_view prefixOf(std::string_view qname) {
  const auto colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::string_view localOf(std::string_view qname) {
  const auto colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool sameUri(const std::string* a, const std::string* b) {
  if (a == b) return true;
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    char x = (*a)[i], y = (*b)[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string leafText(pugi::xml_node el) {
  const pugi::xml_node first = el.first_child();
  if (!raw(first)) return std::string();
  const pugi::xml_node_type type = first.type();
  if ((type == pugi::node_pcdata || type == pugi::node_cdata) && !raw(first.next_sibling())) return first.value();
  throw EXMLDocError("Element \"" + std::string(el.name()) + "\" does not contain a single text node");
}

std::string leafText(pugi::xml_node el, bool elementsAndTextOnly) {
  if (!elementsAndTextOnly) return leafText(el);
  const pugi::xml_node first = el.first_child();
  if (!raw(first)) return std::string();
  // an element child has no value, a text child always has one (an empty CDATA aside)
  const char* value = first.value();
  if (*value && !raw(first.next_sibling())) return value;
  return leafText(el);
}

void throwNotFound(std::string_view name) {
  throw EXMLDocError("Node \"" + std::string(name) + "\" not found");
}

static std::string listIndexMessage(int index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

void* AllocateNode(const NodeInit& init, std::size_t size, std::size_t align) {
  return init.doc->arena.take(size, align);
}

void ThrowIntfCast() { throw EIntfCastError(); }

// ---------------------------------------------------------------- TXMLNode

TXMLNode::TXMLNode(const NodeInit& init)
    : m_doc(init.doc), m_dom(init.dom), m_parent(init.parent), m_ns(init.ns), m_class(init.cls) {
  if (init.name) {
    m_name = init.name;
  } else if (pugi::xml_node n = wrap(m_dom); n.type() == pugi::node_element) {
    m_name = n.name();
  }
  if (m_name && !m_doc->plainNames) m_prefixLen = prefixLength(m_name);
}

TXMLNode::~TXMLNode() {
  if (m_children && m_children->m_owner == this) m_children->~TXMLNodeList();
}

void TXMLNode::AfterConstruction() {}

void TXMLNode::throwDetached() { throw EXMLDocError("Node no longer belongs to its document"); }

TXMLDocument& TXMLNode::OwnerDocument() const { return *m_doc->owner; }

NodeType TXMLNode::GetNodeType() const {
  switch (wrap(Dom()).type()) {
    case pugi::node_element: return NodeType::Element;
    case pugi::node_pcdata: return NodeType::Text;
    case pugi::node_cdata: return NodeType::CData;
    case pugi::node_comment: return NodeType::Comment;
    case pugi::node_pi: return NodeType::ProcessingInstruction;
    case pugi::node_declaration: return NodeType::Declaration;
    case pugi::node_doctype: return NodeType::Doctype;
    case pugi::node_null:
    case pugi::node_document: return NodeType::Other;
  }
  return NodeType::Other;
}

std::string TXMLNode::NodeName() const { return wrap(Dom()).name(); }
std::string TXMLNode::LocalName() const { return std::string(localOf(wrap(Dom()).name())); }
std::string TXMLNode::Prefix() const { return std::string(prefixOf(wrap(Dom()).name())); }

std::string TXMLNode::Text() const {
  pugi::xml_node n = wrap(Dom());
  if (n.type() != pugi::node_element) return n.value();
  return leafText(n);
}

bool TXMLNode::IsTextElement() const {
  pugi::xml_node n = wrap(Dom());
  pugi::xml_node first = n.first_child();
  if (!first) return true;
  return !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata);
}

bool TXMLNode::HasChildNodes() const { return bool(wrap(Dom()).first_child()); }

std::string TXMLNode::NodeValue(bool* isNull) const {
  pugi::xml_node n = wrap(Dom());
  if (n.type() != pugi::node_element) {
    if (isNull) *isNull = false;
    return n.value();
  }
  pugi::xml_node first = n.first_child();
  const bool text = first && !first.next_sibling() &&
                    (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata);
  if (isNull) *isNull = !text;
  return text ? std::string(first.value()) : std::string();
}

void TXMLNode::SetText(std::string_view text) {
  pugi::xml_node n = wrap(Dom());
  if (n.type() != pugi::node_element) {
    n.set_value(std::string(text).c_str());
    bump(m_doc);
    return;
  }
  if (!IsTextElement())
    throw EXMLDocError("Element \"" + std::string(n.name()) + "\" does not contain a single text node");
  if (m_children) m_children->invalidate();
  pugi::xml_node first = n.first_child();
  if (text.empty()) {
    if (first) n.remove_child(first);
  } else if (first) {
    first.set_value(std::string(text).c_str());
  } else {
    n.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
  }
  bump(m_doc);
}

namespace {
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};
}  // namespace

std::string TXMLNode::XML() const {
  StringWriter w;
  wrap(Dom()).print(w, "", pugi::format_raw, pugi::encoding_utf8);
  return w.out;
}

TXMLNodeList& TXMLNode::ChildNodes() {
  Dom();
  if (!m_children) m_children = m_doc->makeList(this);
  return *m_children;
}

TXMLNode* TXMLNode::NextSibling() {
  if (!m_parent) return nullptr;
  TXMLNodeList& list = m_parent->ChildNodes();
  const int i = list.IndexOf(this);
  if (i < 0 || i + 1 >= list.Count()) return nullptr;
  return list.Nodes(i + 1);
}

TXMLNode* TXMLNode::PreviousSibling() {
  if (!m_parent) return nullptr;
  TXMLNodeList& list = m_parent->ChildNodes();
  const int i = list.IndexOf(this);
  if (i <= 0) return nullptr;
  return list.Nodes(i - 1);
}

TXMLNode* TXMLNode::AddChild(std::string_view name) {
  requireElement(wrap(Dom()), name);
  TXMLNodeList& list = ChildNodes();
  if (!prefixOf(name).empty()) m_doc->plainNames = false;
  pugi::xml_node n = wrap(Dom());
  std::string qname;
  const std::string_view prefix = prefixOf(n.name());
  if (!prefix.empty() && prefixOf(name).empty()) qname.append(prefix).append(":");
  qname.append(name);
  pugi::xml_node child = n.append_child(qname.c_str());
  list.insertSlot(list.Count(), child.internal_object());
  bump(m_doc);
  return list.objectAt(list.Count() - 1);
}

int TXMLNode::AttributeCount() const {
  int count = 0;
  for (pugi::xml_attribute a = wrap(Dom()).first_attribute(); a; a = a.next_attribute()) ++count;
  return count;
}

static pugi::xml_attribute attributeAt(pugi::xml_node n, int index) {
  int i = 0;
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute(), ++i)
    if (i == index) return a;
  throw EListError(listIndexMessage(index));
}

std::string TXMLNode::AttributeName(int index) const { return attributeAt(wrap(Dom()), index).name(); }
std::string TXMLNode::AttributeValue(int index) const { return attributeAt(wrap(Dom()), index).value(); }

bool TXMLNode::HasAttribute(std::string_view name) const { return bool(findAttribute(wrap(Dom()), name)); }

std::string TXMLNode::GetAttribute(std::string_view name) {
  pugi::xml_node n = wrap(Dom());
  if (pugi::xml_attribute a = findAttribute(n, name)) return a.value();
  if (!m_doc->autoCreate) throwNotFound(name);
  n.append_attribute(std::string(name).c_str());
  bump(m_doc);
  return std::string();
}

void TXMLNode::SetAttribute(std::string_view name, std::string_view value) {
  pugi::xml_node n = wrap(Dom());
  pugi::xml_attribute a = findAttribute(n, name);
  if (!a) a = n.append_attribute(std::string(name).c_str());
  a.set_value(std::string(value).c_str());
  bump(m_doc);
}

TXMLNode* TXMLNode::Child(std::string_view name) {
  if (m_doc->plainNames && !(m_children && m_children->m_built) && name.size() < 64) {
    char cname[64];
    std::memcpy(cname, name.data(), name.size());
    cname[name.size()] = 0;
    return earlyChild(cname);
  }
  return ChildNodes().Nodes(name);
}

TXMLNode* TXMLNode::Child(const char* name) {
  if (m_doc->plainNames && !(m_children && m_children->m_built)) return earlyChild(name);
  return ChildNodes().Nodes(name);
}

const std::string* TXMLNode::earlyNs(pugi::xml_node_struct* c, const char* name) {
  // without attributes an unprefixed child shares this element's namespace
  if (!std::bit_cast<pugi::xml_attribute_struct*>(wrap(c).first_attribute())) return m_ns;
  return attributedNs(c, name);
}

const std::string* TXMLNode::attributedNs(pugi::xml_node_struct* c, const char* name) {
  const std::string* ns = m_doc->childNs(this, wrap(c), name, 0);
  return m_ns->empty() || sameUri(ns, m_ns) ? ns : nullptr;
}

TXMLNode* TXMLNode::earlyAt(pugi::xml_node_struct* c) {
  if (m_earlyCount > kEarlyChain) {
    if (!m_earlyIndexed) {  // the chain grew long: index it once, and from now on each new one
      for (TXMLNode* e = m_early; e; e = e->m_nextEarly)
        if (e->m_dom) m_doc->addEarlyObject(e->m_dom, e);
      m_earlyIndexed = true;
    }
    return m_doc->earlyObjectAt(c);
  }
  for (TXMLNode* e = m_early; e; e = e->m_nextEarly)
    if (e->m_dom == c) return e;
  return nullptr;
}

TXMLNode* TXMLNode::earlyObject(pugi::xml_node_struct* c, const std::string* ns, const char* name) {
  if (m_early)
    if (TXMLNode* e = earlyAt(c)) return e;
  return newEarlyObject(c, ns, *classForChild(name, ns));
}

TXMLNode* TXMLNode::newEarlyObject(pugi::xml_node_struct* c, const std::string* ns, const NodeClass& cls) {
  TXMLNode* obj = m_doc->make(cls, wrap(c), this, ns, nullptr, wrap(c).name());
  obj->m_nextEarly = m_early;
  m_early = obj;
  ++m_earlyCount;
  if (m_earlyIndexed) m_doc->addEarlyObject(c, obj);  // a long chain is indexed when first searched
  return obj;
}

namespace {
/// One of 128 bits for an element name, from its length and its first and
/// last characters; equal names share it, and a collision only sends a
/// lookup to the full search.
unsigned nameBit(const char* name) {
  const char* end = name;
  while (*end) ++end;
  if (end == name) return 0;
  const auto first = static_cast<unsigned char>(name[0]), last = static_cast<unsigned char>(end[-1]);
  return (unsigned(end - name) * 37u + first * 11u + last * 3u) & 127u;
}
bool seenBit(const std::uint64_t* seen, unsigned bit) { return (seen[bit >> 6] >> (bit & 63)) & 1; }
void setBit(std::uint64_t* seen, unsigned bit) { seen[bit >> 6] |= std::uint64_t(1) << (bit & 63); }
bool sameName(const char* a, const char* b) {  // element names are short: no library call
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
/// Lookups of an element made by pugixml's search before the cursor takes over.
constexpr unsigned kCursorAfter = 4;
/// leafText where the document holds only elements and text, its common case inline.
inline std::string plainLeaf(pugi::xml_node c) {
  const pugi::xml_node first = c.first_child();
  if (!raw(first)) return std::string();
  const char* value = first.value();  // an element child has none, a text child always has one
  if (*value && !raw(first.next_sibling())) return std::string(value);
  return leafText(c);
}
}  // namespace

pugi::xml_node_struct* TXMLNode::earlyFind(const char* name, const std::string** ns) {
  // The first few lookups of an element go to pugixml's own search from the
  // first child, the cheapest for a small element. Later ones, readers taking
  // a wide element's leaves in document order, go on after the element found
  // last (m_cursor): every node up to the cursor is marked in m_seen, so a
  // match after it is the first of its name unless its bit was marked, and a
  // name that is neither marked nor after the cursor is absent.
  pugi::xml_node owner = wrap(Dom());
  const bool plain = m_doc->elementsAndTextOnly;
  if (m_lookups < kCursorAfter) {
    ++m_lookups;
  } else if (const unsigned bit = nameBit(name); !seenBit(m_seen, bit)) {
    // most often the node right after the cursor is the one: no search, nothing passed over
    pugi::xml_node c = m_cursor ? wrap(m_cursor).next_sibling() : pugi::xml_node();
    const bool adjacent = raw(c) && sameName(c.name(), name);
    if (!adjacent) c = m_cursor ? wrap(m_cursor).next_sibling(name) : owner.child(name);
    if (!raw(c)) return nullptr;
    if (plain || c.type() == pugi::node_element) {
      const std::string* found =
          std::bit_cast<pugi::xml_attribute_struct*>(c.first_attribute()) ? attributedNs(raw(c), name) : m_ns;
      if (found) {
        if (!adjacent)
          for (pugi::xml_node k = m_cursor ? wrap(m_cursor).next_sibling() : owner.first_child(); raw(k) != raw(c);
               k = k.next_sibling())
            setBit(m_seen, nameBit(k.name()));  // the nodes passed over
        setBit(m_seen, bit);
        m_cursor = raw(c);
        *ns = found;
        return raw(c);
      }
    }
  }
  for (pugi::xml_node c = owner.child(name); raw(c); c = c.next_sibling(name)) {
    if (!plain && c.type() != pugi::node_element) continue;  // a processing instruction of that name
    if (!std::bit_cast<pugi::xml_attribute_struct*>(c.first_attribute())) {
      *ns = m_ns;  // without attributes an unprefixed child shares this element's namespace
      return raw(c);
    }
    if ((*ns = attributedNs(raw(c), name))) return raw(c);
  }
  return nullptr;
}

TXMLNode* TXMLNode::earlyChild(const char* name) {
  // the child asked for last, asked again ("inf->Get_emit()->... inf->Get_emit()")
  if (TXMLNode* e = m_early; e && e->m_firstOfName && e->m_dom && sameName(e->m_name, name)) return e;
  const std::string* ns = nullptr;
  pugi::xml_node_struct* c = nullptr;
  bool searched = false;
  if (m_lookups < kCursorAfter && m_doc->elementsAndTextOnly) {
    // earlyFind's first step written out, as in ChildText
    const pugi::xml_node found = wrap(Dom()).child(name);
    if (!raw(found) || !std::bit_cast<pugi::xml_attribute_struct*>(found.first_attribute())) {
      ++m_lookups;
      searched = true;
      c = raw(found);
      ns = m_ns;
    } else if ((ns = attributedNs(raw(found), name))) {  // attributes, none of them moving it to another namespace
      ++m_lookups;
      searched = true;
      c = raw(found);
    }
  }
  if (!searched) c = earlyFind(name, &ns);
  if (!c) {
    if (!m_doc->autoCreate) throwNotFound(name);
    c = appendElement(Dom(), name, false);
    if (!m_doc->plainNames) return ChildNodes().Nodes(name);  // the name carried a prefix
    ns = m_ns;
  }
  TXMLNode* obj = earlyObject(c, ns, name);
  obj->m_firstOfName = true;
  return obj;
}

void TXMLNode::dropEarly() {
  for (TXMLNode* e = m_early; e;) {
    TXMLNode* next = e->m_nextEarly;
    DocState::detachTree(e);
    e->m_nextEarly = nullptr;
    e = next;
  }
  m_early = nullptr;
  m_earlyCount = 0;
  m_earlyIndexed = false;
  ++m_shape;
}

TXMLNode* TXMLNode::ChildNS(std::string_view name, std::string_view ns) {
  TXMLNodeList& list = ChildNodes();
  const int i = list.findOrCreate(name, m_doc->intern(ns), false);
  return list.objectAt(i);
}

std::string TXMLNode::ChildText(std::string_view name) {
  if (name.size() < 64 && m_doc->plainNames) {
    char cname[64];
    std::memcpy(cname, name.data(), name.size());
    cname[name.size()] = 0;
    return ChildText(static_cast<const char*>(cname));
  }
  TXMLNodeList& list = ChildNodes();
  const int i = list.findOrCreate(name, m_ns, m_ns->empty());
  return leafText(wrap(list.m_slots[std::size_t(i)].dom));
}

std::string TXMLNode::ChildText(const char* name) {
  if (!m_doc->plainNames || (m_children && m_children->m_built)) {
    TXMLNodeList& list = ChildNodes();
    const int i = list.findOrCreate(name, m_ns, m_ns->empty());
    return leafText(wrap(list.m_slots[std::size_t(i)].dom));
  }
  // Fast path: no list built yet and no prefixes anywhere, so the first
  // element of that exact name in this namespace is the one; a list built
  // later reads the same DOM.
  if (m_lookups < kCursorAfter && m_doc->elementsAndTextOnly) {
    // a small element's first leaves, earlyFind's first step written out:
    // pugixml's search, and a match without attributes is in this namespace
    const pugi::xml_node c = wrap(Dom()).child(name);
    if (!raw(c)) {
      ++m_lookups;
      return absentLeaf(name);
    }
    if (!std::bit_cast<pugi::xml_attribute_struct*>(c.first_attribute())) {
      ++m_lookups;
      return plainLeaf(c);
    }
  }
  const std::string* ns = nullptr;
  if (pugi::xml_node_struct* c = earlyFind(name, &ns))
    return m_doc->elementsAndTextOnly ? plainLeaf(wrap(c)) : leafText(wrap(c));
  return absentLeaf(name);
}

std::string TXMLNode::absentLeaf(const char* name) {
  if (!m_doc->autoCreate) throwNotFound(name);
  appendElement(Dom(), name, false);  // a prefixed name clears plainNames there
  return std::string();
}

TXMLNode* TXMLNode::FindChild(const char* name) {
  if (!m_doc->plainNames || (m_children && m_children->m_built)) return ChildNodes().FindNode(name);
  const std::string* ns = nullptr;
  pugi::xml_node_struct* c = earlyFind(name, &ns);
  return c ? earlyObject(c, ns, name) : nullptr;
}

std::string TXMLNode::FindChildText(const char* name) {
  if (!m_doc->plainNames || (m_children && m_children->m_built)) {
    TXMLNode* c = ChildNodes().FindNode(name);
    return c ? c->Text() : std::string();
  }
  const std::string* ns = nullptr;
  pugi::xml_node_struct* c = earlyFind(name, &ns);
  return c ? leafText(wrap(c), m_doc->elementsAndTextOnly) : std::string();
}

void TXMLNode::SetChildText(std::string_view name, std::string_view text) {
  TXMLNodeList& list = ChildNodes();
  const int i = list.findOrCreate(name, m_ns, m_ns->empty());
  list.objectAt(i)->SetText(text);
}

void TXMLNode::RegisterChildNode(std::string_view name, const NodeClass& cls, std::string_view ns) {
  Dom();
  if (!m_extraRegs) {
    using Regs = std::pmr::vector<ChildRegistration>;
    m_extraRegs = new (m_doc->arena.allocate(sizeof(Regs), alignof(Regs))) Regs(&m_doc->arena);
  }
  const char* nsText = ns.empty() ? nullptr : m_doc->intern(ns)->c_str();
  m_extraRegs->push_back({m_doc->intern(name)->c_str(), &cls, nsText});
  dropEarly();
  if (m_children) m_children->invalidate();
}

const NodeClass* TXMLNode::classForChild(const char* qname, const std::string* childNs) const {
  const bool plain = m_doc->plainNames;
  auto same = [](const char* a, const char* b) {  // the names are short: no library call
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
  };
  auto matches = [&](const ChildRegistration& r) {
    // the accessors look children up by the very literal they register
    if (plain ? r.name != qname && !same(qname, r.name) : !nameMatches(qname, r.name)) return false;
    if (r.ns) return sameUri(m_doc->intern(r.ns), childNs);
    return m_ns->empty() || sameUri(m_ns, childNs);
  };
  const ChildRegistration* regs = m_class->registrations;
  const std::size_t count = m_class->registrationCount;
  if (plain) {
    // the accessors pass the very literal their class registers, and equal
    // names of one class share their literal: the first entry holding it is
    // the first of its name
    for (std::size_t i = 0; i < count; ++i)
      if (regs[i].name == qname) {
        if (matches(regs[i])) return regs[i].cls;
        break;
      }
  }
  for (std::size_t i = 0; i < count; ++i)
    if (matches(regs[i])) return regs[i].cls;
  if (m_extraRegs)
    for (const ChildRegistration& r : *m_extraRegs)
      if (matches(r)) return r.cls;
  return &TXMLNode::kClass;
}

TXMLNodeCollection* TXMLNode::HostedCollection(const NodeClass& cls) {
  assert(cls.hosted && "HostedCollection wants a hosted collection class");
  for (TXMLNodeCollection* c = m_hosted; c; c = c->m_nextHosted)
    if (&c->Class() == &cls) return c;
  ChildNodes();
  TXMLNode* made = m_doc->make(cls, wrap(Dom()), m_parent, m_ns, this, m_name);
  auto* coll = static_cast<TXMLNodeCollection*>(made);
  coll->m_children = m_children;
  coll->m_nextHosted = m_hosted;
  m_hosted = coll;
  return coll;
}

// ------------------------------------------------------------ TXMLNodeList

TXMLNodeList::TXMLNodeList(TXMLNode* owner) : m_owner(owner), m_slots(&owner->m_doc->arena) {}

TXMLNodeList::Slot TXMLNodeList::slotFor(pugi::xml_node_struct* dom) {
  const pugi::xml_node n = wrap(dom);
  if (n.type() != pugi::node_element) return Slot{dom, nullptr, nullptr, nullptr, 0, 0};
  const char* name = n.name();
  const char* local = name;
  const char* c = name;
  for (; *c; ++c)
    if (*c == ':') local = c + 1;
  const unsigned prefixLen = local == name ? 0 : unsigned(local - name - 1);
  return Slot{dom, nullptr, name, local, unsigned(c - local), prefixLen};
}

bool TXMLNodeList::Slot::matches(std::string_view n, bool plain) const {
  if (!name) return false;
  if (plain) return localLen == n.size() && std::memcmp(local, n.data(), n.size()) == 0;
  return nameMatches(name, n);
}

void TXMLNodeList::build() {
  if (m_built) return;
  m_slots.clear();
  m_slots.reserve(8);
  for (pugi::xml_node c = wrap(m_owner->Dom()).first_child(); raw(c); c = c.next_sibling())
    m_slots.push_back(slotFor(raw(c)));
  m_built = true;
  m_owner->m_cursor = nullptr;  // the list answers lookups now and sees every change
  m_owner->m_seen[0] = m_owner->m_seen[1] = 0;
  if (!m_owner->m_early) return;
  int adopted = 0;
  for (std::size_t i = 0; i < m_slots.size(); ++i) {  // adopt what earlyChild and the collections made
    TXMLNode* e = m_slots[i].name ? m_owner->earlyAt(m_slots[i].dom) : nullptr;
    if (!e) continue;
    m_slots[i].obj = e;
    e->m_indexHint = int(i);
    ++adopted;
  }
  for (TXMLNode* e = m_owner->m_early; e;) {
    TXMLNode* next = e->m_nextEarly;
    e->m_nextEarly = nullptr;
    --adopted;
    e = next;
  }
  m_owner->m_early = nullptr;
  m_owner->m_earlyCount = 0;
  m_owner->m_earlyIndexed = false;
  assert(adopted == 0 && "an early child is missing from its parent's children");
  (void)adopted;
}

void TXMLNodeList::invalidate() {
  for (Slot& s : m_slots)
    if (s.obj) DocState::detachTree(s.obj);
  m_slots.clear();
  m_built = false;
  ++m_version;
}

int TXMLNodeList::Count() {
  m_owner->Dom();
  build();
  return int(m_slots.size());
}

TXMLNode* TXMLNodeList::objectAt(int index) {
  Slot& s = m_slots[std::size_t(index)];
  if (!s.obj) {
    pugi::xml_node dom = wrap(s.dom);
    DocState* doc = m_owner->m_doc;
    if (s.name) {
      const std::string* ns = doc->childNs(m_owner, dom, s.name, s.prefixLen);
      const NodeClass* cls = m_owner->classForChild(s.name, ns);
      s.obj = doc->make(*cls, dom, m_owner, ns, nullptr, s.name);
    } else {
      s.obj = doc->make(TXMLNode::kClass, dom, m_owner, m_owner->m_ns);
    }
  }
  s.obj->m_indexHint = index;
  return s.obj;
}

TXMLNode* TXMLNodeList::Nodes(int index) {
  if (index < 0 || index >= Count()) throw EListError(listIndexMessage(index));
  return objectAt(index);
}

int TXMLNodeList::find(std::string_view name, const std::string* ns, bool anyNs) {
  m_owner->Dom();
  build();
  DocState* doc = m_owner->m_doc;
  const bool plain = name.find(':') == std::string_view::npos;
  const std::size_t len = name.size();
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    const Slot& s = m_slots[i];
    if (plain) {
      if (s.localLen != len || !s.name || s.local[0] != name[0] || std::memcmp(s.local, name.data(), len) != 0)
        continue;
    } else if (!s.matches(name, false)) {
      continue;
    }
    if (anyNs) return int(i);
    const std::string* cns = s.obj ? s.obj->m_ns : doc->childNs(m_owner, wrap(s.dom), s.name, s.prefixLen);
    if (sameUri(cns, ns)) return int(i);
  }
  return -1;
}

pugi::xml_node_struct* TXMLNode::appendElement(pugi::xml_node_struct* ownerDom, std::string_view name,
                                               bool foreign, const std::string* ns) {
  pugi::xml_node owner = wrap(ownerDom);
  requireElement(owner, name);
  std::string qname;
  const std::string_view prefix(m_name ? m_name : "", m_prefixLen);
  if (!foreign && !prefix.empty() && prefixOf(name).empty()) qname.append(prefix).append(":");
  qname.append(name);
  if (qname.find(':') != std::string::npos) m_doc->plainNames = false;
  ++m_shape;
  pugi::xml_node child = owner.append_child(qname.c_str());
  if (foreign && ns && !ns->empty()) child.append_attribute("xmlns").set_value(ns->c_str());
  bump(m_doc);
  return child.internal_object();
}

int TXMLNodeList::findOrCreate(std::string_view name, const std::string* ns, bool anyNs) {
  int i = find(name, ns, anyNs);
  if (i >= 0) return i;
  if (!m_owner->m_doc->autoCreate) throwNotFound(name);
  const bool foreign = !anyNs && !sameUri(ns, m_owner->m_ns);
  insertSlot(int(m_slots.size()), m_owner->appendElement(m_owner->Dom(), name, foreign, ns));
  return int(m_slots.size()) - 1;
}

TXMLNode* TXMLNodeList::Nodes(std::string_view name) {
  const std::string* ns = m_owner->m_ns;
  return objectAt(findOrCreate(name, ns, ns->empty()));
}

TXMLNode* TXMLNodeList::FindNode(std::string_view name) {
  const std::string* ns = m_owner->m_ns;
  const int i = find(name, ns, ns->empty());
  return i < 0 ? nullptr : objectAt(i);
}

TXMLNode* TXMLNodeList::FindNode(std::string_view name, std::string_view ns) {
  const int i = find(name, m_owner->m_doc->intern(ns), false);
  return i < 0 ? nullptr : objectAt(i);
}

TXMLNode* TXMLNodeList::First() { return Count() ? objectAt(0) : nullptr; }
TXMLNode* TXMLNodeList::Last() { return Count() ? objectAt(Count() - 1) : nullptr; }

int TXMLNodeList::IndexOf(const TXMLNode* node) {
  const int n = Count();
  if (!node) return -1;
  const int hint = node->m_indexHint;
  if (hint >= 0 && hint < n && m_slots[std::size_t(hint)].obj == node) return hint;
  for (int i = 0; i < n; ++i)
    if (m_slots[std::size_t(i)].obj == node) return i;
  return -1;
}

int TXMLNodeList::IndexOf(std::string_view name) {
  const std::string* ns = m_owner->m_ns;
  return find(name, ns, ns->empty());
}

void TXMLNodeList::insertSlot(int index, pugi::xml_node_struct* dom) {
  build();
  m_slots.insert(m_slots.begin() + index, slotFor(dom));
  ++m_version;
}

void TXMLNodeList::removeSlot(int index) {
  Slot s = m_slots[std::size_t(index)];
  if (s.obj) DocState::detachTree(s.obj);
  m_slots.erase(m_slots.begin() + index);
  wrap(m_owner->Dom()).remove_child(wrap(s.dom));
  ++m_version;
  bump(m_owner->m_doc);
}

// ------------------------------------------------------ TXMLNodeCollection

TXMLNodeCollection::TXMLNodeCollection(const NodeInit& init)
    : TXMLNode(init), m_host(init.host ? init.host : this), m_prefixedItem(std::strchr(init.cls->itemName, ':')) {}

void TXMLNodeCollection::pushItem(TXMLNode* item) {
  if (m_count == m_capacity) {
    const int capacity = m_capacity ? m_capacity * 2 : 8;
    auto* grown = static_cast<TXMLNode**>(m_doc->arena.take(sizeof(TXMLNode*) * std::size_t(capacity),
                                                            alignof(TXMLNode*)));
    if (m_count) std::memcpy(grown, m_items, sizeof(TXMLNode*) * std::size_t(m_count));
    m_items = grown;  // the old block stays in the arena until the document reloads
    m_capacity = capacity;
  }
  m_items[m_count++] = item;
}

void TXMLNodeCollection::sync() {
  TXMLNode* host = m_host;
  pugi::xml_node owner = wrap(host->Dom());
  const NodeClass& cls = Class();
  const char* item = cls.itemName;
  TXMLNodeList* list = host->m_children;
  m_count = 0;
  if (!(list && list->m_built) && host->m_doc->plainNames && !m_prefixedItem) {
    // the host's list is not needed yet: pugixml finds the items by name
    const bool madeBefore = host->m_early != nullptr;  // else no child of the host has an object yet
    const std::string* classNs = nullptr;
    const NodeClass* itemCls = nullptr;
    const bool plain = host->m_doc->elementsAndTextOnly;
    for (pugi::xml_node c = owner.child(item); raw(c); c = c.next_sibling(item)) {
      if (!plain && c.type() != pugi::node_element) continue;  // a processing instruction of that name
      const std::string* ns =
          std::bit_cast<pugi::xml_attribute_struct*>(c.first_attribute()) ? host->attributedNs(raw(c), item) : host->m_ns;
      if (!ns) continue;
      TXMLNode* obj = madeBefore ? host->earlyAt(raw(c)) : nullptr;
      if (!obj) {
        if (ns != classNs) itemCls = host->classForChild(item, classNs = ns);
        obj = host->newEarlyObject(raw(c), ns, *itemCls);
      }
      if (!cls.itemClass || &obj->Class() == cls.itemClass) pushItem(obj);
    }
    m_syncedEarly = true;
    m_syncedShape = host->m_shape;
    return;
  }
  list = &host->ChildNodes();
  list->build();
  m_syncedEarly = false;
  const std::string* ns = host->m_ns;
  const bool anyNs = ns->empty();
  DocState* doc = host->m_doc;
  for (std::size_t i = 0; i < list->m_slots.size(); ++i) {
    const TXMLNodeList::Slot& s = list->m_slots[i];
    if (!s.matches(item, !m_prefixedItem)) continue;
    if (!anyNs && !sameUri(s.obj ? s.obj->m_ns : doc->childNs(host, wrap(s.dom), s.name, s.prefixLen), ns))
      continue;
    TXMLNode* obj = list->objectAt(int(i));
    if (cls.itemClass && &obj->Class() != cls.itemClass) continue;
    pushItem(obj);
  }
  m_syncedVersion = list->m_version;
}

void TXMLNodeCollection::throwIndex(int index) { throw EListError(listIndexMessage(index)); }

void TXMLNodeCollection::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

void TXMLNodeCollection::Delete(int index) {
  TXMLNode* item = Nodes(index);
  TXMLNodeList& list = m_host->ChildNodes();
  list.removeSlot(list.IndexOf(item));
}

int TXMLNodeCollection::Remove(TXMLNode* node) {
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    if (m_items[i] == node) {
      Delete(int(i));
      return int(i);
    }
  }
  return -1;
}

pugi::xml_node_struct* TXMLNodeCollection::newItem(int index) {
  const int count = Count();
  if (index < 0 || index > count) throw EListError(listIndexMessage(index));
  TXMLNodeList& list = m_host->ChildNodes();
  pugi::xml_node host = wrap(m_host->Dom());
  std::string qname;
  const std::string_view prefix = prefixOf(host.name());
  if (!prefix.empty()) qname.append(prefix).append(":");
  qname.append(Class().itemName);
  pugi::xml_node el;
  int slot;
  if (index < count) {
    slot = list.IndexOf(m_items[index]);
    el = host.insert_child_before(qname.c_str(), wrap(list.m_slots[std::size_t(slot)].dom));
  } else {
    slot = list.Count();
    el = host.append_child(qname.c_str());
  }
  list.insertSlot(slot, el.internal_object());
  bump(m_host->m_doc);
  sync();
  return el.internal_object();
}

TXMLNode* TXMLNodeCollection::objectFor(TXMLNodeList& list, pugi::xml_node_struct* dom) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.m_slots[std::size_t(i)].dom == dom) return list.objectAt(i);
  assert(false && "new item missing from its host's child list");
  return nullptr;
}

TXMLNode* TXMLNodeCollection::AddItem() { return objectFor(m_host->ChildNodes(), newItem(Count())); }

TXMLNode* TXMLNodeCollection::InsertItem(int index) { return objectFor(m_host->ChildNodes(), newItem(index)); }

TXMLNode* TXMLNodeCollection::AddTextItem(std::string_view text) {
  TXMLNode* item = AddItem();
  item->SetText(text);
  return item;
}

TXMLNode* TXMLNodeCollection::InsertTextItem(int index, std::string_view text) {
  TXMLNode* item = InsertItem(index);
  item->SetText(text);
  return item;
}

std::string TXMLNodeCollection::ItemText(int index) {
  TXMLNode* item = Nodes(index);
  switch (Class().textRead) {
    case TextItemRead::Text: return item->Text();
    case TextItemRead::NodeValue: return item->NodeValue();
    case TextItemRead::NodeValueStrict: {
      bool isNull = false;
      std::string v = item->NodeValue(&isNull);
      if (isNull) throw platform::EVariantError("Could not convert variant of type (Null) into type (OleStr)");
      return v;
    }
  }
  return std::string();
}

}  // namespace platform::xml
