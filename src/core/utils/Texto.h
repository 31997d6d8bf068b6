// Texto.h - text cleaning, padding and splitting.
//
// Pure routines over UTF-8 text, counted in characters. "Blank" is the
// space character alone: tabs and line breaks are not blanks here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

/// The characters "0" to "9" of the text, in order; "" when there are none.
std::string SomenteNumeros(std::string_view Texto);
/// True when the text holds a control character: U+0000 to U+001F (NUL, tab,
/// line breaks), DEL or U+0080 to U+009F.
bool TemCaractereControle(std::string_view Texto);
/// Trailing, then leading blanks removed; other white space stays.
std::string RemoveBrancos(std::string_view Texto);
/// Leading blanks removed.
std::string RemoveBrancosEsquerda(std::string_view Texto);
/// Trailing blanks removed.
std::string RemoveBrancosDireita(std::string_view Texto);
/// "" when Quantidade is 0 or less.
std::string RepeteCaractere(char32_t Caractere, int Quantidade);
/// Blanks (as many as Tamanho minus the untrimmed length), then the trimmed text; never cuts.
std::string AlinhaDireita(std::string_view Texto, int Tamanho);
/// As AlinhaDireita, filling with "0".
std::string AlinhaDireitaZeros(std::string_view Texto, int Tamanho);
/// Every De replaced by Para.
std::string TrocaCaractere(std::string_view Texto, char32_t De, char32_t Para);
/// Quantidade characters removed from the 1-based Indice; out of range removes nothing.
std::string ApagaTrecho(std::string_view Texto, int Indice, int Quantidade);
/// Accented and special characters replaced by plain letters or blanks; others copied.
std::string RemoveAcentos(std::string_view Texto);
/// The digits as a number of at least 15 digits, zero-filled on the left.
std::string Numero15Digitos(std::string_view Texto);
/// The nine characters a file name cannot hold become "-".
std::string NomeArquivoValido(std::string_view Texto);
/// CR and LF dropped, then split at every character of Separador; "" gives no parts.
std::vector<std::string> SeparaTexto(std::string_view Texto, std::string_view Separador);

}  // namespace core
