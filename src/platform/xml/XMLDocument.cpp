// XMLDocument.cpp - loading, encodings, saving and the root binding.
//
// Text is decoded to UTF-8 before pugixml sees it, so fault offsets map to
// lines and columns of one known buffer. Accepted: UTF-8 (BOM optional),
// US-ASCII, ISO-8859-1 and UTF-16 with a BOM. The parse keeps comments, the
// declaration and white space inside text; white space alone between
// elements becomes no node unless PreserveWhiteSpace asks for it (it would
// double the nodes of an indented document). Entities are never expanded
// from a DTD, so a document cannot pull in files or grow without bound. A
// document must hold exactly one element at its top level and no text
// beside it.
//
// Loading cost: the text is kept once as received (OriginalXML) and copied
// once more into a buffer that pugixml parses in place. Both buffers keep
// their capacity across loads, and a document that goes away hands them to
// the next one of its thread, so a run of imports parses into pages already
// mapped instead of faulting fresh ones in after the heap was trimmed.
#include "platform/xml/XMLDocument.h"

#include "platform/xml/XMLDocument_p.h"
#include "platform/ThreadCache.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <fstream>
#include <sstream>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace platform::xml {

namespace {

unsigned parseFlags(bool preserveWhiteSpace) {
  return pugi::parse_full | (preserveWhiteSpace ? pugi::parse_ws_pcdata : pugi::parse_ws_pcdata_single);
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// Encoding named in the declaration, "" when there is none.
std::string declaredEncoding(std::string_view text) {
  if (text.substr(0, 5) != "<?xml") return std::string();
  const auto end = text.find("?>");
  std::string_view decl = text.substr(0, end == std::string_view::npos ? std::min<std::size_t>(text.size(), 200) : end);
  const auto at = decl.find("encoding");
  if (at == std::string_view::npos) return std::string();
  std::size_t i = at + 8;
  while (i < decl.size() && (isSpace(decl[i]) || decl[i] == '=')) ++i;
  if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::string();
  const char quote = decl[i++];
  const auto close = decl.find(quote, i);
  if (close == std::string_view::npos) return std::string();
  return std::string(decl.substr(i, close - i));
}

enum class Enc { Utf8, Latin1, Unsupported };

Enc classify(const std::string& name) {
  const std::string n = lower(name);
  if (n.empty() || n == "utf-8" || n == "utf8" || n == "us-ascii" || n == "ascii") return Enc::Utf8;
  if (n == "iso-8859-1" || n == "iso8859-1" || n == "iso_8859-1" || n == "latin1" || n == "latin-1" || n == "l1")
    return Enc::Latin1;
  return Enc::Unsupported;
}

void appendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::string latin1ToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  for (unsigned char c : in) appendUtf8(out, c);
  return out;
}

bool utf16ToUtf8(std::string_view in, bool bigEndian, std::string& out) {
  if (in.size() % 2) return false;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); i += 2) {
    auto unit = [&](std::size_t k) {
      const unsigned a = static_cast<unsigned char>(in[k]), b = static_cast<unsigned char>(in[k + 1]);
      return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    unsigned cp = unit(i);
    if (cp >= 0xD800 && cp < 0xDC00) {
      if (i + 3 >= in.size()) return false;
      const unsigned lo = unit(i + 2);
      if (lo < 0xDC00 || lo >= 0xE000) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    } else if (cp >= 0xDC00 && cp < 0xE000) {
      return false;
    }
    appendUtf8(out, cp);
  }
  return true;
}

/// What one pass over a document's text finds: the first byte that breaks
/// UTF-8, and whether the quicker lookups may serve the tree (see DocState).
struct TextScan {
  std::size_t badUtf8 = std::string_view::npos;
  /// Some start tag may carry a prefix ("<p:x"): a colon after a '<' and
  /// name characters. Text that merely looks like a tag only turns the fast
  /// lookup off.
  bool prefixed = false;
  /// A comment or a processing instruction past the declaration at the
  /// start: "<!--" and "<?" count anywhere, CDATA included, so a true answer
  /// only costs the quicker reads.
  bool otherNodes = false;
};

bool isNameByte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80; }

/// The byte at i of t, one of the bytes TextScan watches (>= 0x80, ':', '?',
/// '!'); returns the offset to go on from, or npos at a UTF-8 fault.
std::size_t scanByte(std::string_view t, std::size_t i, std::size_t declEnd, TextScan& r) {
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  const std::size_t n = t.size();
  const unsigned c = p[i];
  if (c < 0x80) {
    if (c == ':' && !r.prefixed) {
      std::size_t q = i;
      while (q > 0 && isNameByte(p[q - 1])) --q;
      if (q > 0 && q < i && p[q - 1] == '<') r.prefixed = true;
    } else if (c == '?') {
      if (i >= declEnd && i > 0 && p[i - 1] == '<') r.otherNodes = true;
    } else if (c == '!') {
      if (i > 0 && p[i - 1] == '<' && t.substr(i + 1, 2) == "--") r.otherNodes = true;
    }
    return i + 1;
  }
  std::size_t len;
  unsigned min;
  if ((c & 0xE0) == 0xC0) len = 2, min = 0x80;
  else if ((c & 0xF0) == 0xE0) len = 3, min = 0x800;
  else if ((c & 0xF8) == 0xF0) len = 4, min = 0x10000;
  else return std::string_view::npos;
  if (i + len > n) return std::string_view::npos;
  unsigned cp = c & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return std::string_view::npos;
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::string_view::npos;
  return i + len;
}

/// From i, the start of the first 64-byte block holding a byte TextScan
/// watches, or the offset where fewer than 64 bytes remain.
std::size_t skipQuietPlain(const unsigned char* p, std::size_t i, std::size_t n) {
  for (; i + 64 <= n; i += 64) {
    std::uint64_t w[8];
    std::memcpy(w, p + i, 64);
    std::uint64_t any = 0;
    for (std::uint64_t x : w) {
      // a zero byte of x ^ c: the classic "has zero byte" test, per watched character
      auto zero = [](std::uint64_t v) { return (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL; };
      any |= x | zero(x ^ 0x3A3A3A3A3A3A3A3AULL) | zero(x ^ 0x3F3F3F3F3F3F3F3FULL) | zero(x ^ 0x2121212121212121ULL);
    }
    if (any & 0x8080808080808080ULL) return i;
  }
  return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
/// The 64 bytes at p, their watched bytes (or any byte >= 0x80) set in the sign bits.
__attribute__((target("avx2"))) inline __m256i watchedSignsAvx2(const unsigned char* p) {
  const __m256i colon = _mm256_set1_epi8(':'), question = _mm256_set1_epi8('?'), bang = _mm256_set1_epi8('!');
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i sa = _mm256_or_si256(_mm256_cmpeq_epi8(a, colon),
                                     _mm256_or_si256(_mm256_cmpeq_epi8(a, question), _mm256_cmpeq_epi8(a, bang)));
  const __m256i sb = _mm256_or_si256(_mm256_cmpeq_epi8(b, colon),
                                     _mm256_or_si256(_mm256_cmpeq_epi8(b, question), _mm256_cmpeq_epi8(b, bang)));
  return _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(sa, sb));
}

__attribute__((target("avx2"))) std::size_t skipQuietAvx2(const unsigned char* p, std::size_t i, std::size_t n) {
  for (; i + 128 <= n; i += 128)  // two blocks a step; the one holding a watched byte is found below
    if (_mm256_movemask_epi8(_mm256_or_si256(watchedSignsAvx2(p + i), watchedSignsAvx2(p + i + 64)))) break;
  for (; i + 64 <= n; i += 64)
    if (_mm256_movemask_epi8(watchedSignsAvx2(p + i))) return i;
  return i;
}
#endif

/// The watched bytes of the 64 bytes at p, one bit each.
std::uint64_t watchedPlain(const unsigned char* p) {
  std::uint64_t bits = 0;
  for (unsigned k = 0; k < 64; ++k)
    if (p[k] >= 0x80 || p[k] == ':' || p[k] == '?' || p[k] == '!') bits |= std::uint64_t(1) << k;
  return bits;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) std::uint64_t watchedAvx2(const unsigned char* p) {
  const __m256i colon = _mm256_set1_epi8(':'), question = _mm256_set1_epi8('?'), bang = _mm256_set1_epi8('!');
  std::uint64_t bits = 0;
  for (int half = 0; half < 2; ++half) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
    const __m256i hit = _mm256_or_si256(_mm256_or_si256(v, _mm256_cmpeq_epi8(v, colon)),
                                        _mm256_or_si256(_mm256_cmpeq_epi8(v, question), _mm256_cmpeq_epi8(v, bang)));
    bits |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(hit))) << (32 * half);
  }
  return bits;
}
#endif

struct BlockScan {
  std::size_t (*skipQuiet)(const unsigned char*, std::size_t, std::size_t);
  std::uint64_t (*watched)(const unsigned char*);
};
BlockScan pickBlockScan() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) return {&skipQuietAvx2, &watchedAvx2};
#endif
  return {&skipQuietPlain, &watchedPlain};
}

/// One pass over the text, 64 bytes at a time where none of them is
/// non-ASCII, ':', '?' or '!' (most of a document); in a block that holds
/// some, only those are looked at.
TextScan scanText(std::string_view t) {
  static const BlockScan block = pickBlockScan();
  TextScan r;
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  const std::size_t n = t.size();
  std::size_t declEnd = 0;  // the declaration's own "<?" does not count
  if (t.substr(0, 3) == "\xEF\xBB\xBF") declEnd = 3;
  if (t.substr(declEnd, 5) == "<?xml") declEnd += 5;
  else declEnd = 0;
  std::size_t resume = 0;  // where the next byte to look at starts (after a UTF-8 sequence)
  auto look = [&](std::size_t at) {
    if (at < resume) return true;  // a continuation byte of the sequence looked at last
    resume = scanByte(t, at, declEnd, r);
    if (resume != std::string_view::npos) return true;
    r.badUtf8 = at;
    return false;
  };
  std::size_t i = 0;
  while (i < n) {
    i = block.skipQuiet(p, i, n);
    if (i + 64 > n) break;
    for (std::uint64_t bits = block.watched(p + i); bits; bits &= bits - 1)
      if (!look(i + unsigned(std::countr_zero(bits)))) return r;
    i = std::max(i + 64, resume);
  }
  if (i < n) {  // the last bytes, as one block padded with spaces
    unsigned char tail[64];
    std::memset(tail, ' ', sizeof tail);
    std::memcpy(tail, p + i, n - i);
    for (std::uint64_t bits = block.watched(tail); bits; bits &= bits - 1)
      if (!look(i + unsigned(std::countr_zero(bits)))) return r;
  }
  return r;
}

XMLLoadResult faultAt(XMLLoadStatus status, std::string_view text, std::size_t offset, std::string reason) {
  XMLLoadResult r;
  r.status = status;
  r.reason = std::move(reason);
  if (offset > text.size()) offset = text.size();
  r.line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++r.line, lineStart = i + 1;
  r.column = int(offset - lineStart) + 1;
  std::string_view src = text.substr(offset, 40);
  const auto nl = src.find('\n');
  r.srcText = std::string(src.substr(0, nl));
  return r;
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

std::string utf8ToLatin1(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    unsigned cp;
    std::size_t len;
    if (c < 0x80) cp = c, len = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
    else cp = c & 0x07, len = 4;
    for (std::size_t k = 1; k < len && i + k < in.size(); ++k) cp = (cp << 6) | (in[i + k] & 0x3F);
    i += len;
    if (cp < 0x100) out += char(cp);
    else out += "&#" + std::to_string(cp) + ";";
  }
  return out;
}

}  // namespace

std::string XMLLoadResult::Message() const {
  std::string m = reason;
  if (line > 0) m += " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
  if (!srcText.empty()) m += ": " + srcText;
  return m;
}

// ------------------------------------------------------------------- Arena

namespace {
/// Spare arena chunks of this thread, at most kMax (4 MB). Once the thread's
/// cache is gone (a static document freed at exit), chunks are freed at once.
struct ChunkCache {
  static constexpr std::size_t kMax = 64;
  std::vector<void*> spare;
  ~ChunkCache() {
    for (void* p : spare) std::free(p);
  }
};
}  // namespace

void Arena::release() {
  while (m_blocks) {
    Block* next = m_blocks->next;
    ChunkCache* spare = m_blocks->chunk ? platform::ThreadCache<ChunkCache>::Get() : nullptr;
    if (spare && spare->spare.size() < ChunkCache::kMax) spare->spare.push_back(m_blocks);
    else std::free(m_blocks);
    m_blocks = next;
  }
  m_cur = m_end = nullptr;
}

void* Arena::do_allocate(std::size_t bytes, std::size_t align) {
  auto fits = [&] {
    const auto p = reinterpret_cast<std::uintptr_t>(m_cur);
    const auto aligned = (p + align - 1) & ~(std::uintptr_t(align) - 1);
    return m_cur && aligned + bytes <= reinterpret_cast<std::uintptr_t>(m_end);
  };
  if (!fits()) {
    const std::size_t need = bytes + align + sizeof(Block);
    const bool big = need > kChunk / 4;
    void* mem;
    ChunkCache* spare = big ? nullptr : platform::ThreadCache<ChunkCache>::Get();
    if (spare && !spare->spare.empty()) {
      mem = spare->spare.back();
      spare->spare.pop_back();
    } else {
      mem = std::malloc(big ? need : kChunk);
    }
    if (!mem) throw std::bad_alloc();
    auto* b = static_cast<Block*>(mem);
    b->chunk = !big;
    b->next = m_blocks;
    m_blocks = b;
    char* start = reinterpret_cast<char*>(b) + sizeof(Block);
    if (big) {  // a block of its own; the current chunk goes on serving
      const auto p = (reinterpret_cast<std::uintptr_t>(start) + align - 1) & ~(std::uintptr_t(align) - 1);
      return reinterpret_cast<void*>(p);
    }
    m_cur = start;
    m_end = reinterpret_cast<char*>(b) + kChunk;
  }
  const auto p = (reinterpret_cast<std::uintptr_t>(m_cur) + align - 1) & ~(std::uintptr_t(align) - 1);
  m_cur = reinterpret_cast<char*>(p + bytes);
  return reinterpret_cast<void*>(p);
}

// ---------------------------------------------------------------- DocState

namespace {
/// Text buffers of the last document of this thread that went away.
struct SpareText {
  static constexpr std::size_t kMax = 16u << 20;  ///< larger buffers are freed
  std::string original, parsed;
};

void keepLarger(std::string& mine, std::string& spare) {
  mine.clear();
  if (mine.capacity() > spare.capacity() && mine.capacity() <= SpareText::kMax) mine.swap(spare);
}
}  // namespace

DocState::DocState() {
  nsPool.emplace_back();
  SpareText* spare = platform::ThreadCache<SpareText>::Get();
  if (!spare) return;
  original.swap(spare->original);
  parsed.swap(spare->parsed);
}

DocState::~DocState() {
  clear();
  SpareText* spare = platform::ThreadCache<SpareText>::Get();
  if (!spare) return;
  keepLarger(original, spare->original);
  keepLarger(parsed, spare->parsed);
}

void DocState::clear(bool keepTree) {
  // node objects own nothing outside the arena (CreateNode): released with it, not destroyed one by one
  objects = nullptr;
  root = nullptr;
  if (earlyUsed) std::fill(early.begin(), early.end(), EarlyEntry{nullptr, nullptr});
  earlyUsed = 0;
  arena.release();
  // the URIs stay interned for the next load (the same few, document after
  // document); only node objects pointed at them
  if (nsPool.size() > kKeptUris) nsPool.resize(1);
  if (!keepTree) dom.reset();
}

void DocState::detachAll() {
  for (TXMLNode* o = objects; o; o = o->m_nextObject) o->m_dom = nullptr;
  root = nullptr;
}

void DocState::detachTree(TXMLNode* top) {
  std::vector<TXMLNode*> stack{top};
  while (!stack.empty()) {
    TXMLNode* n = stack.back();
    stack.pop_back();
    if (!n->m_dom) continue;
    n->m_dom = nullptr;
    for (TXMLNodeCollection* c = n->m_hosted; c; c = c->m_nextHosted) c->m_dom = nullptr;
    for (TXMLNode* e = n->m_early; e; e = e->m_nextEarly) stack.push_back(e);
    if (n->m_children && n->m_children->m_owner == n)
      for (auto& s : n->m_children->m_slots)
        if (s.obj) stack.push_back(s.obj);
  }
}

const std::string* DocState::intern(std::string_view uri) {
  for (const std::string& s : nsPool)
    if (s == uri) return &s;
  nsPool.emplace_back(uri);
  return &nsPool.back();
}

const std::string* DocState::resolve(pugi::xml_node el, std::string_view prefix) {
  std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  for (pugi::xml_node n = el; n && n.type() == pugi::node_element; n = n.parent())
    if (pugi::xml_attribute a = n.attribute(attr.c_str())) return intern(a.value());
  if (prefix == "xml") return intern("http://www.w3.org/XML/1998/namespace");
  return emptyNs();
}

const std::string* DocState::childNs(const TXMLNode* parent, pugi::xml_node child, const char* childName,
                                     unsigned prefixLen) {
  for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
    if (std::strncmp(a.name(), "xmlns", 5) == 0 && (a.name()[5] == 0 || a.name()[5] == ':'))
      return resolve(child, std::string_view(childName, prefixLen));
  if (parent->m_dom && prefixLen == parent->m_prefixLen &&
      std::memcmp(childName, parent->m_name, prefixLen) == 0)
    return parent->m_ns;
  return resolve(child, std::string_view(childName, prefixLen));
}

static std::size_t earlyHash(const pugi::xml_node_struct* dom, std::size_t mask) {
  return std::size_t((reinterpret_cast<std::uintptr_t>(dom) >> 4) * 0x9E3779B97F4A7C15ULL >> 32) & mask;
}

TXMLNode* DocState::earlyObjectAt(pugi::xml_node_struct* dom) const {
  if (early.empty()) return nullptr;
  const std::size_t mask = early.size() - 1;
  for (std::size_t i = earlyHash(dom, mask);; i = (i + 1) & mask) {
    const EarlyEntry& e = early[i];
    if (!e.dom) return nullptr;
    if (e.dom == dom) return e.obj->m_dom == dom ? e.obj : nullptr;
  }
}

void DocState::addEarlyObject(pugi::xml_node_struct* dom, TXMLNode* obj) {
  if ((earlyUsed + 1) * 2 > early.size()) {  // grow at half full
    std::vector<EarlyEntry> old(early.size() < 64 ? 64 : early.size() * 2, EarlyEntry{nullptr, nullptr});
    old.swap(early);
    earlyUsed = 0;
    for (const EarlyEntry& e : old)
      if (e.dom) addEarlyObject(e.dom, e.obj);
  }
  const std::size_t mask = early.size() - 1;
  std::size_t i = earlyHash(dom, mask);
  while (early[i].dom && early[i].dom != dom) i = (i + 1) & mask;
  if (!early[i].dom) ++earlyUsed;
  early[i] = EarlyEntry{dom, obj};
}

TXMLNodeList* DocState::makeList(TXMLNode* owner) {
  return new (arena.allocate(sizeof(TXMLNodeList), alignof(TXMLNodeList))) TXMLNodeList(owner);
}

// ------------------------------------------------------------ TXMLDocument

TXMLDocument::TXMLDocument() : d(std::make_unique<DocState>()) { d->owner = this; }
TXMLDocument::~TXMLDocument() = default;

bool TXMLDocument::NodeAutoCreate() const { return d->autoCreate; }
void TXMLDocument::SetNodeAutoCreate(bool on) { d->autoCreate = on; }
bool TXMLDocument::PreserveWhiteSpace() const { return d->preserveWhiteSpace; }
void TXMLDocument::SetPreserveWhiteSpace(bool on) { d->preserveWhiteSpace = on; }

/// Parses d.original, which the caller has filled with UTF-8 text; scan is
/// what scanText found in it, when the caller scanned it already.
static XMLLoadResult parseUtf8(DocState& d, const char* encoding, const TextScan* scan = nullptr) {
  d.active = false;
  d.modified = false;
  d.encoding = encoding;
  const std::string& t = d.original;
  std::size_t start = 0;
  if (t.size() >= 3 && std::memcmp(t.data(), "\xEF\xBB\xBF", 3) == 0) start = 3;
  std::string_view body(t.data() + start, t.size() - start);
  d.declaredEncoding = declaredEncoding(body);

  std::size_t i = 0;
  while (i < body.size() && isSpace(body[i])) ++i;
  if (i < body.size() && body[i] != '<') {
    d.dom.reset();
    return faultAt(XMLLoadStatus::Malformed, body, i, "Invalid at the top level of the document");
  }

  d.parsed.assign(body);  // reuses the buffer of the previous load
  pugi::xml_parse_result pr =
      d.dom.load_buffer_inplace(d.parsed.data(), d.parsed.size(), parseFlags(d.preserveWhiteSpace), pugi::encoding_utf8);
  if (pr.status == pugi::status_no_document_element) {
    pr.status = pugi::status_ok;  // an empty document is a valid start
  }
  if (!pr) {
    d.dom.reset();
    return faultAt(XMLLoadStatus::Malformed, body, std::size_t(pr.offset), pr.description());
  }
  int elements = 0;
  for (pugi::xml_node c = d.dom.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && ++elements > 1) {
      const std::ptrdiff_t nameAt = c.offset_debug();  // offset of the name, after '<'
      d.dom.reset();
      const std::size_t at = nameAt > 0 ? std::size_t(nameAt - 1) : body.size();
      return faultAt(XMLLoadStatus::Malformed, body, at, "Only one top level element is allowed in an XML document");
    }
  const std::size_t lastTag = body.rfind('>');
  if (elements && lastTag != std::string_view::npos)
    for (std::size_t k = lastTag + 1; k < body.size(); ++k)
      if (!isSpace(body[k])) {
        d.dom.reset();
        return faultAt(XMLLoadStatus::Malformed, body, k, "Invalid at the top level of the document");
      }
  const TextScan found = scan ? *scan : scanText(body);
  d.plainNames = !found.prefixed;
  d.elementsAndTextOnly = !found.otherNodes;
  d.active = true;
  return XMLLoadResult{};
}

XMLLoadResult TXMLDocument::TryLoadFromXML(std::string_view text) {
  const TextScan scan = scanText(text);
  const std::size_t bad = scan.badUtf8;
  if (bad != std::string_view::npos) {
    std::string_view body = text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (classify(declaredEncoding(body)) == Enc::Latin1) return TryLoadFromBytes(text);
    d->clear();
    d->active = false;
    d->original.clear();
    return faultAt(XMLLoadStatus::InvalidEncoding, text, bad, "Invalid UTF-8 byte in the document text");
  }
  d->clear(true);  // parseUtf8 drops the tree, in the load itself
  d->original.assign(text);  // reuses the buffer of the previous load
  return parseUtf8(*d, "UTF-8", &scan);
}

void TXMLDocument::LoadFromXML(std::string_view text) {
  XMLLoadResult r = TryLoadFromXML(text);
  if (!r) throw EDOMParseError(std::move(r));
}

XMLLoadResult TXMLDocument::TryLoadFromBytes(std::string_view bytes) {
  auto fail = [&](XMLLoadResult r) {
    d->clear();
    d->active = false;
    d->original.clear();
    return r;
  };
  if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    std::string utf8;
    if (!utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE', utf8))
      return fail(faultAt(XMLLoadStatus::InvalidEncoding, "", 0, "Invalid UTF-16 text"));
    d->clear();
    d->original = std::move(utf8);
    return parseUtf8(*d, "UTF-16");
  }
  std::string_view body = bytes;
  const bool bom = body.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) body.remove_prefix(3);
  const std::string declared = declaredEncoding(body);
  switch (classify(declared)) {
    case Enc::Latin1:
      d->clear();
      d->original = latin1ToUtf8(body);
      return parseUtf8(*d, "ISO-8859-1");
    case Enc::Unsupported:
      return fail(faultAt(XMLLoadStatus::UnsupportedEncoding, body, 0,
                          "Unsupported document encoding \"" + declared + "\""));
    case Enc::Utf8: break;
  }
  const TextScan scan = scanText(body);
  const std::size_t bad = scan.badUtf8;
  if (bad != std::string_view::npos)
    return fail(faultAt(XMLLoadStatus::InvalidEncoding, body, bad, "Invalid UTF-8 byte in the document text"));
  d->clear();
  d->original.assign(bytes);  // as received, BOM included
  return parseUtf8(*d, "UTF-8", &scan);
}

XMLLoadResult TXMLDocument::TryLoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    d->clear();
    d->active = false;
    XMLLoadResult r;
    r.status = XMLLoadStatus::FileError;
    r.reason = "Cannot open file \"" + path + "\"";
    return r;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  return TryLoadFromBytes(buf.str());
}

void TXMLDocument::LoadFromFile(const std::string& path) {
  XMLLoadResult r = TryLoadFromFile(path);
  if (!r) throw EDOMParseError(std::move(r));
}

void TXMLDocument::SetXML(std::string_view text) {
  d->clear();
  d->active = false;
  d->pending.assign(text);
}

bool TXMLDocument::Active() const { return d->active; }

void TXMLDocument::SetActive(bool active) {
  if (active == d->active) return;
  if (!active) {
    d->clear();
    d->active = false;
    return;
  }
  std::string text = std::move(d->pending);
  d->pending.clear();
  LoadFromXML(text);
}

const std::string& TXMLDocument::OriginalXML() const { return d->original; }
const std::string& TXMLDocument::Encoding() const { return d->encoding; }

std::string TXMLDocument::XML() const {
  if (!d->active) return d->pending;
  StringWriter w;
  d->dom.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.out;
}

void TXMLDocument::SaveToFile(const std::string& path) const {
  std::string text = XML();
  if (classify(d->declaredEncoding) == Enc::Latin1) text = utf8ToLatin1(text);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
  if (!out) throw EXMLDocError("Cannot write file \"" + path + "\"");
}

bool TXMLDocument::Modified() const { return d->modified; }

void TXMLDocument::Swap(TXMLDocument& other) noexcept {
  d.swap(other.d);
  d->owner = this;
  other.d->owner = &other;
}

TXMLNode* TXMLDocument::DocumentElement() {
  if (!d->active) SetActive(true);
  if (d->root && d->root->IsAttached()) return d->root;
  pugi::xml_node el;
  for (pugi::xml_node c = d->dom.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) el = c;
  if (!el) return nullptr;
  const std::string* ns = d->resolve(el, prefixOf(el.name()));
  const NodeClass* cls = &TXMLNode::kClass;
  if (d->bindClass) {
    const std::string_view q(el.name());
    if ((q == d->bindTag || localOf(q) == d->bindTag) && sameUri(ns, d->intern(d->bindNs))) cls = d->bindClass;
  }
  d->root = d->make(*cls, el, nullptr, ns);
  return d->root;
}

TXMLNode* TXMLDocument::GetDocBinding(std::string_view tag, const NodeClass& cls, std::string_view ns) {
  d->bindTag.assign(tag);
  d->bindNs.assign(ns);
  d->bindClass = &cls;
  if (d->active) d->detachAll();
  else SetActive(true);
  if (!DocumentElement()) {
    pugi::xml_node el = d->dom.append_child(std::string(tag).c_str());
    if (!ns.empty()) el.append_attribute("xmlns").set_value(std::string(ns).c_str());
    d->plainNames = prefixOf(tag).empty();
    d->modified = true;
  }
  return DocumentElement();
}

}  // namespace platform::xml
