// Planilha_p.h - what the two spreadsheet writers share: the order of cells,
// texts, date serials and sheet names.
#pragma once

#include "core/Planilha.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core::planilha {

/// Refuses a cell out of the format's bounds or not after the previous one.
class OrdemCelulas {
 public:
  OrdemCelulas(int maxLinhas, int maxColunas) : m_maxLinhas(maxLinhas), m_maxColunas(maxColunas) {}
  void Verifica(int linha, int coluna);
  void VerificaColuna(int coluna) const;

 private:
  int m_maxLinhas, m_maxColunas;
  long long m_ultima = -1;
};

/// Characters a cell keeps.
constexpr std::size_t kMaxCaracteres = 32767;

/// UTF-8 decoded to code points, at most `limite` of them; a byte that starts no
/// valid sequence is the character of its own code (Latin-1), as everywhere in the library.
std::u32string Decodifica(std::string_view texto, std::size_t limite = kMaxCaracteres);
/// Valid UTF-8 of at most kMaxCaracteres characters (single bytes read as Latin-1): `texto` itself when it already is.
std::string_view Saneia(std::string_view texto, std::string& buffer);

/// The spreadsheet's serial of a date (1900 system, with its 29/02/1900); nullopt before 01/01/1900.
std::optional<double> SerialData(platform::TDateTime dt);
/// A date with a time other than midnight.
bool TemHora(platform::TDateTime dt);
inline constexpr const char* kFormatoData = "dd/mm/yyyy";
inline constexpr const char* kFormatoDataHora = "dd/mm/yyyy hh:mm:ss";

/// A sheet name the formats accept: []:*?/\ become '_', at most 31 characters, "Plan1" when empty.
std::string NomeAba(std::string_view aba);

std::unique_ptr<TPlanilha> CriaXls(const std::string& arquivo, std::string_view aba);

}  // namespace core::planilha
