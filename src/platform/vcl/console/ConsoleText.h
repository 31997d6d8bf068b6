// ConsoleText.h - text measures and item lines shared by the renderers that
// draw forms as text (the platform's console and the host's text windows).
//
// Widths count UTF-8 characters, not bytes; nothing here reads a form.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::vcl {

/// Characters of a UTF-8 text (continuation bytes not counted).
std::size_t TextWidth(std::string_view s);
/// The first `w` characters of `s` (all of it when shorter).
std::string CutText(std::string_view s, std::size_t w);
/// `s` cut or padded with spaces to exactly `w` characters.
std::string FitText(std::string_view s, std::size_t w);
/// Items on one line, the chosen ones in brackets: "{A | [B] | C}". A list of
/// more than 10 shows the 10 around its first chosen one (the first 10 when
/// none is), the rest counted with the words given ("... 4 before | ...",
/// "... | ... 6 more").
std::string ItemsLine(const std::vector<std::string>& items, const std::function<bool(std::size_t)>& chosen,
                      std::string_view before, std::string_view more);

}  // namespace platform::vcl
