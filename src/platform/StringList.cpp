// StringList.cpp - the platform's string list.
//
// Comparisons fold case as AnsiUpperCase does (ASCII and Latin-1 letters)
// unless CaseSensitive.
// A sorted list keeps its order on Add and finds by binary search; sorting
// an existing list keeps its duplicates, as the platform's Sort does.
#include "platform/StringList.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

// Holds lines in m_items and compares them through compareStrings, so searching, sorting and name
// lookup follow the same case rule. Loading, comma parsing and AddStrings feed each line through
// Add, which appends to an unsorted list or places the line by find in a sorted one. find relies
// on the lines already being in the order compareStrings gives under the current CaseSensitive;
// SetSorted establishes that order before setting the flag.
int TStringList::compareStrings(std::string_view a, std::string_view b) const {
  return CaseSensitive ? a.compare(b) : AnsiCompareText(a, b);
}

// Lower-bound search: index receives the first line not less than s, which is also the insertion
// place when nothing matches. In a, b, b, d, "b" gives 1 and true, "c" gives 3 and false.
bool TStringList::find(std::string_view s, std::size_t& index) const {
  std::size_t lo = 0, hi = m_items.size();
  bool found = false;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const int c = compareStrings(m_items[mid], s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      if (c == 0) found = true;  // keep going left: the first of equal lines
      hi = mid;
    }
  }
  index = lo;
  return found;
}

// Returns the line's position, or -1 when a sorted list ignores a duplicate. Duplicates is not
// consulted while the list is unsorted.
int TStringList::Add(std::string s) {
  if (!m_sorted) {
    m_items.push_back(std::move(s));
    return int(m_items.size() - 1);
  }
  std::size_t at = 0;
  if (find(s, at)) {
    switch (Duplicates) {
      case TDuplicates::dupIgnore: return -1;
      case TDuplicates::dupError: throw EStringListError("String list does not allow duplicates");
      case TDuplicates::dupAccept: break;
    }
    // Accepted duplicates go after the equal lines already there.
    while (at < m_items.size() && compareStrings(m_items[at], s) == 0) ++at;
  }
  m_items.insert(m_items.begin() + std::ptrdiff_t(at), std::move(s));
  return int(at);
}

void TStringList::Insert(std::size_t index, std::string s) {
  // A caller's choice of position could break the order find depends on.
  if (m_sorted) throw EStringListError("Operation not allowed on sorted list");
  // An index equal to the size is accepted and appends; Delete rejects it.
  if (index > m_items.size())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  m_items.insert(m_items.begin() + std::ptrdiff_t(index), std::move(s));
}

void TStringList::Delete(std::size_t index) {
  if (index >= m_items.size())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  m_items.erase(m_items.begin() + std::ptrdiff_t(index));
}

void TStringList::AddStrings(const TStringList& other) {
  // Walking m_items while Add grows it would invalidate the loop's iterators.
  const std::vector<std::string> copy = other.m_items;  // other may be *this
  for (const std::string& s : copy) Add(s);
}

// The last line is terminated too, so one empty line gives a lone line break and stays distinct
// from an empty list.
std::string TStringList::Text() const {
  std::string out;
  for (const std::string& s : m_items) {
    out += s;
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  Clear();
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      Add(std::string(text.substr(start, i - start)));
      // CR followed by LF counts as one break; either one alone also ends a line, so "a\n\nb"
      // gives a, an empty line and b.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Only an unterminated tail is added here, so a final line break makes no extra empty line.
  if (start < text.size()) Add(std::string(text.substr(start)));
}

std::string TStringList::DelimitedText(char delimiter) const {
  // Quotes keep a list of one empty line distinct from an empty list.
  if (m_items.size() == 1 && m_items[0].empty()) return "\"\"";
  std::string out;
  for (std::size_t n = 0; n < m_items.size(); ++n) {
    const std::string& s = m_items[n];
    if (n > 0) out += delimiter;
    // Blanks, control characters, the delimiter and quotes would be misread as separators or
    // quoting if written bare.
    const bool quote = s.empty() || std::any_of(s.begin(), s.end(), [&](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == delimiter || c == '"';
    });
    if (!quote) { out += s; continue; }
    out += '"';
    for (char c : s) {
      // An inner quote is doubled: a"b is written as "a""b".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::string TStringList::CommaText() const { return DelimitedText(','); }

// Blanks separate items as commas do, so a b,c gives three items unless the blank is inside
// quotes.
void TStringList::SetCommaText(std::string_view text) {
  Clear();
  const auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n && blank(text[p])) ++p;
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          // A doubled quote stands for one quote character; a single one closes the item. Without
          // a closing quote the item runs to the end of the text.
          if (p + 1 < n && text[p + 1] == '"') { item += '"'; p += 2; continue; }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const std::size_t b = p;
      while (p < n && !blank(text[p]) && text[p] != ',') ++p;
      item.assign(text.substr(b, p - b));
    }
    Add(std::move(item));
    while (p < n && blank(text[p])) ++p;
    if (p < n && text[p] == ',') {
      // A comma ending the text still announces an item, so "a," gives a and an empty line.
      if (p + 1 == n) Add(std::string());
      ++p;
      while (p < n && blank(text[p])) ++p;
    }
  }
}

int TStringList::IndexOf(std::string_view s) const {
  if (m_sorted) {
    std::size_t at = 0;
    return find(s, at) ? int(at) : -1;
  }
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (compareStrings(m_items[i], s) == 0) return int(i);
  return -1;
}

// Scans linearly even when sorted, because the order is that of whole lines, not names. Lines
// without '=' never match.
int TStringList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const std::string& s = m_items[i];
    const std::size_t eq = s.find('=');
    if (eq != std::string::npos && compareStrings(std::string_view(s).substr(0, eq), name) == 0) return int(i);
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(std::size_t(i));
}

void TStringList::SetValues(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  // An empty value removes the name's line, or does nothing if the name is absent.
  if (value.empty()) {
    if (i >= 0) Delete(std::size_t(i));
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i < 0) Add(std::move(line));
  else m_items[std::size_t(i)] = std::move(line);
}

std::string TStringList::Names(std::size_t index) const {
  // at() throws std::out_of_range on a bad index, not EStringListError.
  const std::string& s = m_items.at(index);
  const std::size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(std::size_t index) const {
  const std::string& s = m_items.at(index);
  const std::size_t eq = s.find('=');
  // Only the first '=' separates, so "a=b=c" has the value "b=c".
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

void TStringList::SetSorted(bool on) {
  // Turning the flag off keeps the present order.
  if (on && !m_sorted) Sort();
  m_sorted = on;
}

// Stable, so lines equal but for case keep their relative order. It leaves m_sorted alone: after a
// bare Sort, Add on an unsorted list still appends.
void TStringList::Sort() {
  std::stable_sort(m_items.begin(), m_items.end(),
                   [this](const std::string& a, const std::string& b) { return compareStrings(a, b) < 0; });
}

bool TStringList::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened leaves the list as it was.
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  // A UTF-8 byte order mark would otherwise become part of the first line and spoil its lookup.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  SetText(text);
  return true;
}

bool TStringList::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << Text();
  // Flushing before the test lets a failed write of buffered data show in the result.
  return bool(out.flush());
}

}  // namespace platform
