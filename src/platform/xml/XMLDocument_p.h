// XMLDocument_p.h - state shared by the document and node units.
//
// DocState owns the pugixml tree, the text it was parsed from (kept as
// received, and the copy pugixml parsed in place), the arena the node objects
// live in, the list of built objects (released with the arena on reload) and the interned
// namespace URIs that nodes point at. Not for use outside src/platform/xml/.
#pragma once

#include "platform/xml/XMLDocument.h"

#include <pugixml.hpp>

#include <bit>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <string>
#include <vector>

namespace platform::xml {

/// Bump allocator in 64 KB chunks: node objects and their slot vectors are
/// never freed one by one, only all at once on reload. Released chunks go
/// to a small per-thread cache, so the next document reuses pages already
/// mapped instead of faulting in fresh ones.
class Arena final : public std::pmr::memory_resource {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() override { release(); }
  void release();
  /// allocate() without the virtual call while the current chunk has room.
  void* take(std::size_t bytes, std::size_t align) {
    const auto p = (reinterpret_cast<std::uintptr_t>(m_cur) + align - 1) & ~(std::uintptr_t(align) - 1);
    if (m_cur && p + bytes <= reinterpret_cast<std::uintptr_t>(m_end)) {
      m_cur = reinterpret_cast<char*>(p + bytes);
      return reinterpret_cast<void*>(p);
    }
    return allocate(bytes, align);
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  struct Block {
    Block* next;
    bool chunk;  ///< a standard chunk (cacheable), not an oversized block
  };
  void* do_allocate(std::size_t bytes, std::size_t align) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  Block* m_blocks = nullptr;
  char* m_cur = nullptr;
  char* m_end = nullptr;
};

struct DocState {
  TXMLDocument* owner = nullptr;
  pugi::xml_document dom;
  Arena arena;
  TXMLNode* objects = nullptr;  ///< every node object built, newest first (TXMLNode::m_nextObject)
  std::deque<std::string> nsPool;
  bool autoCreate = true;
  bool preserveWhiteSpace = false;
  /// No element name in the tree carries a prefix, so a name lookup is an
  /// exact match and pugixml's own child search can serve it.
  bool plainNames = false;
  /// No comment or processing instruction inside the document element, so
  /// a child found by name is an element and a child with a value is text.
  bool elementsAndTextOnly = false;
  bool modified = false;
  bool active = false;
  std::string pending;   ///< text set by SetXML, parsed on activation
  std::string original;  ///< text of the last load, UTF-8
  std::string parsed;    ///< copy of original that pugixml parses in place; the tree points into it
  std::string encoding = "UTF-8";
  std::string declaredEncoding;
  std::string bindTag, bindNs;
  const NodeClass* bindClass = nullptr;
  TXMLNode* root = nullptr;
  /// Objects made before their parent's child list, by element: open
  /// addressing, a power-of-two size, kept across loads. An entry whose
  /// object no longer points at its element (detached) counts as absent.
  struct EarlyEntry {
    pugi::xml_node_struct* dom;
    TXMLNode* obj;
  };
  std::vector<EarlyEntry> early;
  std::size_t earlyUsed = 0;

  DocState();
  ~DocState();
  /// Drops every node object (their arena) and, unless keepTree (a load
  /// about to replace it), the tree.
  void clear(bool keepTree = false);
  static constexpr std::size_t kKeptUris = 16;
  /// Detaches every node object built so far (rebinding).
  void detachAll();
  /// Detaches obj and every object built below it.
  static void detachTree(TXMLNode* obj);

  const std::string* intern(std::string_view uri);
  const std::string* emptyNs() { return &nsPool.front(); }
  /// URI bound to prefix in scope at el ("" when none).
  const std::string* resolve(pugi::xml_node el, std::string_view prefix);
  /// Namespace of child, an element named childName (prefix of prefixLen) under parent.
  const std::string* childNs(const TXMLNode* parent, pugi::xml_node child, const char* childName,
                             unsigned prefixLen);
  TXMLNode* make(const NodeClass& cls, pugi::xml_node dom, TXMLNode* parent, const std::string* ns,
                 TXMLNode* host = nullptr, const char* name = nullptr);
  TXMLNodeList* makeList(TXMLNode* owner);
  /// The attached object made early for element dom, or nullptr.
  TXMLNode* earlyObjectAt(pugi::xml_node_struct* dom) const;
  void addEarlyObject(pugi::xml_node_struct* dom, TXMLNode* obj);
};

// inline: the node units make an object for nearly every element a reader touches
inline TXMLNode* DocState::make(const NodeClass& cls, pugi::xml_node node, TXMLNode* parent, const std::string* ns,
                                TXMLNode* host, const char* name) {
  NodeInit init{this, std::bit_cast<pugi::xml_node_struct*>(node), parent, ns, &cls, host, name};
  TXMLNode* obj = cls.create(init);
  obj->m_nextObject = objects;
  objects = obj;
  obj->AfterConstruction();
  return obj;
}

std::string_view prefixOf(std::string_view qname);
/// Qualified name equals name, or the part after the prefix does.
bool nameMatches(const char* qname, std::string_view name);
/// Length of the prefix of a qualified name (0 when none).
unsigned prefixLength(const char* qname);
std::string_view localOf(std::string_view qname);
bool sameUri(const std::string* a, const std::string* b);
/// Leaf rule; throws the not-a-single-text-node error.
std::string leafText(pugi::xml_node el);
/// The same, quicker where the document holds only elements and text.
std::string leafText(pugi::xml_node el, bool elementsAndTextOnly);
[[noreturn]] void throwNotFound(std::string_view name);

}  // namespace platform::xml
