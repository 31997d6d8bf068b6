// StringList.h - the platform's string list.
//
// Ordered lines with Text (CR LF joined), Name=Value access, case-insensitive
// IndexOf by default, optional sorting with a duplicates policy.
#pragma once

#include "platform/Exception.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

/// Misuse of a list: a duplicate under dupError, a bad index, Insert into a sorted list.
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

class TStringList {
 public:
  TStringList() = default;

  std::size_t Count() const { return m_items.size(); }
  const std::string& operator[](std::size_t i) const { return m_items.at(i); }
  std::string& operator[](std::size_t i) { return m_items.at(i); }
  const std::vector<std::string>& Lines() const { return m_items; }

  /// Index of the new line (sorted position when Sorted); -1 when ignored as duplicate;
  /// throws EStringListError under dupError.
  int Add(std::string s);
  /// Throws EStringListError on a sorted list or an index past Count().
  void Insert(std::size_t index, std::string s);
  /// Throws EStringListError on an index out of bounds.
  void Delete(std::size_t index);
  void Clear() { m_items.clear(); }
  void AddStrings(const TStringList& other);
  void Assign(const TStringList& other) { *this = other; }

  /// Lines joined with CR LF, each line terminated (as the platform does).
  std::string Text() const;
  /// Splits on CR LF, LF or CR.
  void SetText(std::string_view text);
  /// Comma-separated, quoting items with blanks or commas.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  std::string DelimitedText(char delimiter) const;

  /// -1 when absent; honours CaseSensitive.
  int IndexOf(std::string_view s) const;
  int IndexOfName(std::string_view name) const;
  /// "" when the name is absent.
  std::string Values(std::string_view name) const;
  /// Empty value removes the line, as the platform does.
  void SetValues(std::string_view name, std::string_view value);
  std::string Names(std::size_t index) const;
  std::string ValueFromIndex(std::size_t index) const;

  bool Sorted() const { return m_sorted; }
  void SetSorted(bool on);
  void Sort();
  TDuplicates Duplicates = TDuplicates::dupIgnore;
  bool CaseSensitive = false;

  /// False when the file cannot be read; a UTF-8 byte-order mark is skipped.
  bool LoadFromFile(const std::string& path);
  bool SaveToFile(const std::string& path) const;

 private:
  int compareStrings(std::string_view a, std::string_view b) const;
  /// Binary search of a sorted list: true when found, index = match or insertion point.
  bool find(std::string_view s, std::size_t& index) const;

  std::vector<std::string> m_items;
  bool m_sorted = false;
};

}  // namespace platform
