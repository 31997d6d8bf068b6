// Caracteres.h - characters of UTF-8 text.
//
// Texts are UTF-8. The routines of this directory count, replace and encode
// characters, not bytes; a byte that starts no valid UTF-8 sequence stands
// for the character of its own code (Latin-1), so raw single-byte text
// survives unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

struct Caractere {
  char32_t codigo;
  std::size_t tamanho;  ///< bytes it takes in the text, 1 to 4
};

/// The character at byte offset `pos` (< texto.size()); an invalid sequence gives its first byte.
Caractere LeCaractere(std::string_view texto, std::size_t pos);
/// Appends the UTF-8 form of `codigo`.
void AcrescentaCaractere(std::string& destino, char32_t codigo);
/// True when every byte is below 0x80.
bool SomenteAscii(std::string_view texto);
/// Number of characters.
std::size_t ComprimentoTexto(std::string_view texto);
/// The character codes of the text.
std::u32string CodigosTexto(std::string_view texto);
/// One byte per character: its code's low 8 bits (exact for codes below 256).
std::string BytesPorCaractere(std::string_view texto);
/// Each byte as the character of that code.
std::string TextoDeBytes(std::string_view bytes);

}  // namespace core
