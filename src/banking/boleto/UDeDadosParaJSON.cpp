// UDeDadosParaJSON.cpp - the two maps, the value rules and the text routines.
#include "banking/boleto/UDeDadosParaJSON.h"

#include "core/utils/Caracteres.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"

#include <cstdio>

namespace banking {

using platform::db::TDataSet;
using platform::db::TField;
using platform::db::TFieldType;
using T = TJSONTipoCampo;

// Only the print type comes from the dataset. The ids are not mapped, as
// MontaJsonImpressaoPlugBoleto adds them itself under "Boletos".
const TMapeamento& MapeamentoImpressaoPlugBoleto() {
  static const TMapeamento m = {{"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", T::tpInteger}};
  return m;
}

// Each entry gives the dataset column, the member name the service expects and the rule for the
// value. An entry with an empty column name, or with a column the dataset lacks, still produces
// its member with the type's default, "" for tpString, so the service receives the full set of
// names. VALOR is the one tpMoney entry.
const TMapeamento& MapeamentoTituloPlugBoleto() {
  static const TMapeamento m = {
      {"LOCAL_PAGAMENTO", "TituloLocalPagamento", T::tpString},
      {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", T::tpString},
      {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", T::tpString},
      {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", T::tpString},
      {"CODIGO_BANCO", "CedenteContaCodigoBanco", T::tpString},
      {"CNPJ_CLIENTE", "SacadoCPFCNPJ", T::tpString},
      {"EMAIL_FINANCEIRO", "SacadoEmail", T::tpString},
      {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", T::tpString},
      {"BAIRRO", "SacadoEnderecoBairro", T::tpString},
      {"CEP", "SacadoEnderecoCep", T::tpString},
      {"CIDADE", "SacadoEnderecoCidade", T::tpString},
      {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", T::tpString},
      {"ENDERECO", "SacadoEnderecoLogradouro", T::tpString},
      {"SacadoEnderecoPais", "SacadoEnderecoPais", T::tpString},
      {"UF", "SacadoEnderecoUf", T::tpString},
      {"NOME_CLIENTE", "SacadoNome", T::tpString},
      {"SacadoTelefone", "SacadoTelefone", T::tpString},
      {"SacadoCelular", "SacadoCelular", T::tpString},
      {"DATA_EMISSAO", "TituloDataEmissao", T::tpString},
      {"DATA_VENCIMENTO", "TituloDataVencimento", T::tpString},
      {"NUMERO_TITULO_BANCO", "TituloNossoNumero", T::tpString},
      {"NUMERO_TITULO", "TituloNumeroDocumento", T::tpString},
      {"VALOR", "TituloValor", T::tpMoney},
      {"ACEITE_COBRANCA", "TituloAceite", T::tpString},
      {"TituloDocEspecie", "TituloDocEspecie", T::tpString},
      {"", "TituloCodDesconto", T::tpString},
      {"DATA_DESCONTO", "TituloDataDesconto", T::tpString},
      {"DESCONTO", "TituloValorDescontoTaxa", T::tpString},
      {"", "TituloCodDesconto2", T::tpString},
      {"", "TituloDataDesconto2", T::tpString},
      {"", "TituloValorDescontoTaxa2", T::tpString},
      {"", "TituloCodigoJuros", T::tpString},
      {"", "TituloDataJuros", T::tpString},
      {"", "TituloValorJuros", T::tpString},
      {"TituloCodigoMulta", "TituloCodigoMulta", T::tpString},
      {"TituloDataMulta", "TituloDataMulta", T::tpString},
      {"MULTA", "TituloValorMultaTaxa", T::tpString},
      {"TituloCodProtesto", "TituloCodProtesto", T::tpString},
      {"DIAS_PROTESTO", "TituloPrazoProtesto", T::tpString},
      {"", "TituloCodBaixaDevolucao", T::tpString},
      {"", "TituloPrazoBaixa", T::tpString},
      {"", "TituloSacadorAvalista", T::tpString},
      {"", "TituloSacadorAvalistaEndereco", T::tpString},
      {"", "TituloSacadorAvalistaCidade", T::tpString},
      {"", "TituloSacadorAvalistaCEP", T::tpString},
      {"", "TituloSacadorAvalistaUF", T::tpString},
      {"", "TituloInscricaoSacadorAvalista", T::tpString},
      {"", "TituloEmissaoBoleto", T::tpString},
      {"", "TituloCategoria", T::tpString},
      {"", "TituloPostagemBoleto", T::tpString},
      {"", "TituloCodEmissaoBloqueto", T::tpString},
      {"", "TituloOutrosAcrescimos", T::tpString},
      {"", "TituloInformacoesAdicionais", T::tpString},
      {"", "TituloInstrucoes", T::tpString},
      {"", "TituloParcela", T::tpString},
      {"", "TituloVariacaoCarteira", T::tpString},
      {"", "TituloCodigoReferencia", T::tpString},
      {"", "TituloTipoCobranca", T::tpString},
  };
  return m;
}

namespace {

// Decides how tpNumeric and tpMoney treat a column. BCD columns count as floating here, so they
// are read through AsFloat or AsString like the others.
bool flutuante(const TField& f) {
  return f.DataType() == TFieldType::ftFloat || f.DataType() == TFieldType::ftCurrency ||
         f.DataType() == TFieldType::ftBCD;
}
// A column that is neither in this group nor in flutuante gives no member at all under tpNumeric.
bool inteiro(const TField& f) {
  return f.DataType() == TFieldType::ftInteger || f.DataType() == TFieldType::ftSmallint ||
         f.DataType() == TFieldType::ftLargeint;
}

// Replaces this one capital letter only: "ÁGUA" becomes "AGUA", while "á" and "Ã" stay. The length
// is taken from the literal because the letter takes more than one byte in UTF-8.
std::string semAAgudoMaiusculo(std::string s) {
  for (std::size_t p = 0; (p = s.find("Á", p)) != std::string::npos;) s.replace(p, std::string("Á").size(), "A");
  return s;
}

/// A column's value as the title (or print) rules write it; false: no member.
bool valor(const TField* f, TJSONTipoCampo tipo, TRegraJSON regra, Json& v) {
  const bool titulo = regra == TRegraJSON::Titulo;
  // Without a column the member is still written with a neutral value of its type. Money under the
  // print rules is the exception and is left out.
  if (!f) {
    switch (tipo) {
      case T::tpString: v = ""; return true;
      case T::tpNumeric:
      case T::tpInteger: v = 0; return true;
      case T::tpBoolean: v = false; return true;
      case T::tpDate:
      case T::tpDateTime: v = nullptr; return true;
      case T::tpMoney:
        if (!titulo) return false;
        v = 0;
        return true;
    }
  }
  switch (tipo) {
    case T::tpString: v = titulo ? semAAgudoMaiusculo(f->AsString()) : f->AsString(); return true;
    case T::tpNumeric:
      if (flutuante(*f)) {
        // The title rules send a floating value as text and the print rules send it as a JSON
        // number.
        if (titulo) v = f->AsString();
        else v = f->AsFloat();
        return true;
      }
      if (inteiro(*f)) {
        v = static_cast<long long>(f->AsFloat());
        return true;
      }
      return false;
    case T::tpInteger: v = static_cast<long long>(f->AsFloat()); return true;
    case T::tpBoolean: v = f->AsBoolean(); return true;
    case T::tpDate:
    case T::tpDateTime: {
      // A blank date becomes a JSON null; formatting it would write a date that the row does not
      // have.
      if (platform::Trim(f->AsString()).empty()) {
        v = nullptr;
        return true;
      }
      // In these masks nn stands for minutes, as mm is the month. The two rules differ only before
      // the milliseconds: 14:05:09 and 7 ms ends in "09.007" for a title and in "09:007" for a
      // print.
      const char* mascara = tipo == T::tpDate ? "dd-mm-yyyy" : titulo ? "dd-mm-yyyy\"T\"hh:nn:ss.zzz"
                                                                      : "dd-mm-yyyy\"T\"hh:nn:ss:zzz";
      v = platform::FormatDateTime(mascara, f->AsDateTime());
      return true;
    }
    case T::tpMoney:
      // A present money column needs the title rules and a floating type, otherwise no member is
      // written. The value goes out as text with two decimals, while the default for a missing
      // column is the number 0.
      if (!titulo || !flutuante(*f)) return false;
      v = platform::FormatFloat("#,##0.00", f->AsFloat());
      return true;
  }
  return false;
}

}  // namespace

// Reads the row the dataset stands on and never moves it, so the caller positions the cursor
// first. A member already in the object under the same name is overwritten, and one for which
// valor returns false is not touched.
void AcrescentaMembros(Json& objeto, const TDataSet& Linha, const TMapeamento& Mapa, TRegraJSON Regra) {
  for (const TDeDadosParaJSON& e : Mapa) {
    const TField* f = e.NomeColunaDataSet.empty() ? nullptr : Linha.FindField(e.NomeColunaDataSet);
    Json v;
    if (valor(f, e.TipoDoCampoJSON, Regra, v)) objeto[e.NomeColunaAPI] = std::move(v);
  }
}

// Splits at every comma and turns each trimmed piece into the closest JSON value, never rejecting
// a bare word. "12, abc,,1.5" gives [12,"abc","",1.5]. Quotes have no meaning here and would stay
// in the text, so callers strip them first.
Json LeArrayLeniente(std::string_view Itens) {
  Json a = Json::array();
  // A blank list must give an empty array; the loop would otherwise add one empty string.
  if (platform::Trim(Itens).empty()) return a;
  std::size_t de = 0;
  while (true) {
    const std::size_t virgula = Itens.find(',', de);
    const std::string item = platform::Trim(Itens.substr(de, virgula == std::string_view::npos ? std::string_view::npos
                                                                                              : virgula - de));
    double n = 0;
    if (item == "true") a.push_back(true);
    else if (item == "false") a.push_back(false);
    else if (item == "null") a.push_back(nullptr);
    else if (!item.empty() && item.find_first_not_of("+-0123456789.eE") == std::string::npos &&
             std::sscanf(item.c_str(), "%lf", &n) == 1)
      a.push_back(item.find_first_of(".eE") == std::string::npos ? Json(std::stoll(item)) : Json(n));
    else a.push_back(item);
    // The test comes after the item is added, so the piece behind the last comma counts too: "a,"
    // gives two items, the second one empty.
    if (virgula == std::string_view::npos) break;
    de = virgula + 1;
  }
  return a;
}

// Builds the body of a print request: the mapped members of the current row plus the ids as an
// array. Without a dataset it returns "" and not an empty object. Bytes that are not valid UTF-8
// are replaced when the text is written, where the library's default would throw.
std::string MontaJsonImpressaoPlugBoleto(const TDataSet* Titulos, const TMapeamento& Mapa, const std::string& Ids) {
  if (!Titulos) return "";
  Json objeto = Json::object();
  AcrescentaMembros(objeto, *Titulos, Mapa, TRegraJSON::Impressao);
  objeto["Boletos"] = LeArrayLeniente(FMXUtils::ReplaceCommaText(Ids));
  return objeto.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace FMXUtils {

namespace {

// Value of one hex digit in either case. The -1 is what lets both callers turn a bad digit into an
// EConvertError.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Base letters of U+00C0 to U+00FF; '?' where there is none.
constexpr char kLatin1[] = "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY??aaaaaaaceeeeiiiidnooooo?ouuuuy?y";

}  // namespace

// Writes at least two digits for each character code, not for each byte: "A" gives "41", and a
// code above FF takes more digits, so "€" gives "20AC".
std::string StringToHex(std::string_view S) {
  std::string r;
  for (char32_t c : core::CodigosTexto(S)) {
    char b[16];
    std::snprintf(b, sizeof b, "%02X", unsigned(c));
    r += b;
  }
  return r;
}

// Reads two digits per character and drops the first pair, so "004142" gives "AB". The dropped
// pair must still be valid hex. At most 100 characters are produced, and a single digit left over
// at the end is ignored.
std::string HexToString(std::string_view H) {
  std::string r;
  bool primeiro = true;
  int n = 0;
  for (std::size_t i = 0; i + 1 < H.size() && n < 100; i += 2) {
    const int a = hex(H[i]), b = hex(H[i + 1]);
    if (a < 0 || b < 0) throw platform::EConvertError("'" + std::string(H) + "' is not a valid hexadecimal text");
    if (primeiro) {
      primeiro = false;
      continue;
    }
    core::AcrescentaCaractere(r, char32_t(a * 16 + b));
    ++n;
  }
  return r;
}

std::string ReplaceHexToString(std::string_view H) {
  std::string r;
  for (std::size_t i = 0; i < H.size(); ++i) {
    if (H[i] != '\\' || i + 1 >= H.size() || H[i + 1] != 'u') {
      r += H[i];
      continue;
    }
    int codigo = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      // Positions past the end count as bad digits, so an escape cut short throws instead of
      // reading beyond the text.
      const int d = k < H.size() ? hex(H[k]) : -1;
      if (d < 0) throw platform::EConvertError("'\\u" + std::string(H.substr(i + 2, 4)) + "' is not a valid escape");
      codigo = codigo * 16 + d;
    }
    core::AcrescentaCaractere(r, char32_t(codigo));
    // Five here and one from the loop step over the six characters of the escape.
    i += 5;
  }
  return r;
}

// Only the double quotes go and the commas stay, so "a1","b2" becomes a1,b2, ready for
// LeArrayLeniente.
std::string ReplaceCommaText(std::string_view ALista) {
  std::string r;
  for (char c : ALista)
    if (c != '"') r += c;
  return r;
}

// Gives one ASCII character for each character of the input, so "São" becomes "Sao". The range
// check keeps the table index between 0 and 63; anything beyond U+00FF, such as "€", becomes '?'.
std::string RemoveAcento(std::string_view AInputString) {
  std::string r;
  for (char32_t c : core::CodigosTexto(AInputString)) {
    if (c < 0x80) r += char(c);
    else if (c >= 0xC0 && c <= 0xFF) r += kLatin1[c - 0xC0];
    else r += '?';
  }
  return r;
}

}  // namespace FMXUtils

}  // namespace banking
