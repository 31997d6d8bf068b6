// Radix64.h - radix-64 text encoding with the library's alphabet.
#pragma once

#include <string>
#include <string_view>

namespace core {

/// Alphabet, index 0 to 63.
inline constexpr std::string_view kAlfabetoRadix64 =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

/// Six bits per output character, most significant first; the last group zero-filled
/// on the right; no padding ("abc" gives "OM9Z", "ab" gives "OM8", "" gives "").
std::string CodificaRadix64(std::string_view Texto);
/// The same over bytes as they stand.
std::string Radix64DeBytes(std::string_view bytes);

}  // namespace core
