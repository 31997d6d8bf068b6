// ConsoleText.cpp - text measures and item lines of the text renderers
// (ConsoleText.h).
#include "platform/vcl/console/ConsoleText.h"

#include <algorithm>

namespace platform::vcl {

namespace {

// Most items ItemsLine shows at once.
constexpr std::size_t kLineItems = 10;

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character. "é" is C3
// A9, and only C3 counts.
bool starts(unsigned char c) { return (c & 0xC0) != 0x80; }

}  // namespace

std::size_t TextWidth(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += starts(c);
  return n;
}

// Stops at the start of character w + 1, so a multi-byte character is never split.
std::string CutText(std::string_view s, std::size_t w) {
  std::size_t n = 0, i = 0;
  for (; i < s.size(); ++i)
    if (starts(static_cast<unsigned char>(s[i])) && n++ == w) break;
  return std::string(s.substr(0, i));
}

std::string FitText(std::string_view s, std::size_t w) {
  std::string r = CutText(s, w);
  // The cut text is at most w wide, so the unsigned subtraction can't wrap.
  return r + std::string(w - TextWidth(r), ' ');
}

std::string ItemsLine(const std::vector<std::string>& items, const std::function<bool(std::size_t)>& chosen,
                      std::string_view before, std::string_view more) {
  std::size_t first = 0;
  if (items.size() > kLineItems) {
    std::size_t at = 0;
    while (at < items.size() && !chosen(at)) ++at;
    if (at == items.size()) at = 0;
    // Five items go before the chosen one, unless the list's end is near. Of 25 items, choosing 12
    // shows 7 to 16; choosing 24 gives min(19, 15) = 15.
    first = std::min(at > kLineItems / 2 ? at - kLineItems / 2 : 0, items.size() - kLineItems);
  }
  const std::size_t end = std::min(items.size(), first + kLineItems);
  std::string s = "{";
  if (first > 0) s += "... " + std::to_string(first) + " " + std::string(before) + " | ";
  for (std::size_t i = first; i < end; ++i)
    s += (i > first ? " | " : "") + (chosen(i) ? "[" + items[i] + "]" : items[i]);
  if (end < items.size()) s += " | ... " + std::to_string(items.size() - end) + " " + std::string(more);
  return s + "}";
}

}  // namespace platform::vcl
