// UDeDadosParaJSON.h - the boleto service's column-to-JSON map: which column
// of a titles dataset fills which member of the service's title object, and
// how its value is written; the JSON text routines of the client (FMXUtils).
//
// Two maps, built once and never changed: the print request's (one entry,
// TipoImpressao) and the title's (58 entries, in the service's order). A row
// becomes an object by the title rules (registration) or the print rules
// (print batch). The JSON is written with the standard escapes only: a text
// goes out as it is, control characters and quotes escaped as JSON needs.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TDataSet;
}

namespace banking {

using Json = nlohmann::ordered_json;

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

/// One entry: the dataset column ("" for a member that always goes out with its type's default), the
/// member name, its type.
class TDeDadosParaJSON {
 public:
  TDeDadosParaJSON(std::string ANomeColunaDataSet, std::string ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
      : NomeColunaDataSet(std::move(ANomeColunaDataSet)),
        NomeColunaAPI(std::move(ANomeColunaAPI)),
        TipoDoCampoJSON(ATipoDoCampoJSon) {}
  std::string NomeColunaDataSet;
  std::string NomeColunaAPI;
  TJSONTipoCampo TipoDoCampoJSON;
};

using TMapeamento = std::vector<TDeDadosParaJSON>;

const TMapeamento& MapeamentoImpressaoPlugBoleto();
const TMapeamento& MapeamentoTituloPlugBoleto();

/// Which rules write the values.
enum class TRegraJSON { Titulo, Impressao };

/// The current row's members for the map's entries, in order, appended to `objeto`.
void AcrescentaMembros(Json& objeto, const platform::db::TDataSet& Linha, const TMapeamento& Mapa, TRegraJSON Regra);

/// The print request of the current row: the map's members by the print rules, then "Boletos", the id list
/// read leniently as an array. "" for an absent dataset.
std::string MontaJsonImpressaoPlugBoleto(const platform::db::TDataSet* Titulos, const TMapeamento& Mapa,
                                         const std::string& Ids);

/// "[" + the comma-separated items + "]" read leniently: each item a number, true, false or null when it
/// reads as one, else a string (blanks around it dropped).
Json LeArrayLeniente(std::string_view Itens);

namespace FMXUtils {
/// Each character's code as two or more upper-case hexadecimal digits.
std::string StringToHex(std::string_view S);
/// Each pair of hexadecimal digits as a character; of that, the text from its second character, at most 100.
std::string HexToString(std::string_view H);
/// Every "\u" with four hexadecimal digits as its character; EConvertError for "\u" without them.
std::string ReplaceHexToString(std::string_view H);
/// Every double quote removed.
std::string ReplaceCommaText(std::string_view ALista);
/// Accented Latin letters without their accents; other characters outside ASCII as "?".
std::string RemoveAcento(std::string_view AInputString);
}  // namespace FMXUtils

}  // namespace banking
