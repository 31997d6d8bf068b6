// The boleto service's column map: the 58 members in order, the value rules
// of titles and of the print request, the wire text, and FMXUtils.
#include "banking/boleto/UDeDadosParaJSON.h"

#include <gtest/gtest.h>

#include "banking/boleto/tests/LinhaTeste.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace banking::teste {
namespace {

using platform::Variant;

// Checks how dataset rows become the JSON of the boleto service. A TMapeamento lists the members
// with their column and type, AcrescentaMembros walks it over a row, and TRegraJSON chooses
// between the title's formatting and that of the print request. MontaJsonImpressaoPlugBoleto adds
// the list of boletos to the latter. The last test covers the hexadecimal, quoting and accent
// helpers.
TEST(MapeamentoPlugBoleto, CinquentaEOitoMembrosNaOrdem) {
  const TMapeamento& m = MapeamentoTituloPlugBoleto();
  // An ASSERT, because the positions read below need the full list.
  ASSERT_EQ(m.size(), 58u);
  EXPECT_EQ(m.front().NomeColunaAPI, "TituloLocalPagamento");
  EXPECT_EQ(m[22].NomeColunaAPI, "TituloValor");
  EXPECT_EQ(m[22].TipoDoCampoJSON, TJSONTipoCampo::tpMoney);
  EXPECT_EQ(m[13].NomeColunaDataSet, "SacadoEnderecoPais");
  EXPECT_EQ(m.back().NomeColunaAPI, "TituloTipoCobranca");
  int semColuna = 0;
  for (const TDeDadosParaJSON& e : m) {
    // Counts the members without a dataset column by adding true as 1; 26 of the 58 have none, so
    // 32 name one.
    semColuna += e.NomeColunaDataSet.empty();
    if (e.NomeColunaAPI != "TituloValor") {
      EXPECT_EQ(e.TipoDoCampoJSON, TJSONTipoCampo::tpString) << e.NomeColunaAPI;
    }
  }
  EXPECT_EQ(semColuna, 26);
  ASSERT_EQ(MapeamentoImpressaoPlugBoleto().size(), 1u);
  EXPECT_EQ(MapeamentoImpressaoPlugBoleto()[0].NomeColunaAPI, "TipoImpressao");
}

// A row by the title rules: absent columns, the amount with Brazilian separators, "Á", dates, the escapes.
TEST(MapeamentoPlugBoleto, RegrasDoTitulo) {
  auto l = linha({{"VALOR", 1234.5},
                  {"NOME_CLIENTE", "JOÃO ÁLVARO á"},
                  {"BAIRRO", "Vila\t\\u00e1 \"Norte\""},
                  {"DATA_VENCIMENTO", Variant::FromDate(platform::EncodeDate(2026, 3, 10))},
                  {"MULTA", 2.5}});
  Json o = Json::object();
  AcrescentaMembros(o, *l, MapeamentoTituloPlugBoleto(), TRegraJSON::Titulo);
  // Members whose column is not in the row are still written, so the count stays at 58 with only
  // five columns present.
  ASSERT_EQ(o.size(), 58u);
  EXPECT_EQ(o.begin().key(), "TituloLocalPagamento");
  EXPECT_EQ(o["SacadoEnderecoNumero"], "") << "no ENDERECO_NUMERO_PLUGBOLETO";
  // Money gets a thousands point and two decimals, while the plain number 2.5 below only changes
  // its decimal mark.
  EXPECT_EQ(o["TituloValor"], "1.234,50");
  // Only the capital "Á" loses its accent; "Ã" and the small "á" remain.
  EXPECT_EQ(o["SacadoNome"], "JOÃO ALVARO á");
  EXPECT_EQ(o["TituloDataVencimento"], "10/03/2026");
  EXPECT_EQ(o["TituloValorMultaTaxa"], "2,5");
  EXPECT_EQ(o["TituloCodDesconto"], "");
  // the wire text: characters as they are, only JSON's escapes (the tab, the backslash, the quotes)
  const std::string texto = o.dump();
  EXPECT_NE(texto.find(R"("SacadoEnderecoBairro":"Vila\t\\u00e1 \"Norte\"")"), std::string::npos) << texto;
  EXPECT_NE(texto.find("\"JOÃO ALVARO á\""), std::string::npos);
  // The column holds a backslash followed by u00e1 as plain characters. Parsing must return those
  // characters and not an "á", which is why the backslash is escaped.
  EXPECT_EQ(Json::parse(texto)["SacadoEnderecoBairro"], "Vila\t\\u00e1 \"Norte\"") << "the data read back whole";
}

// The print rules: no money member, the type's default for an absent column, "Boletos" read leniently.
TEST(MapeamentoPlugBoleto, RegrasDaImpressao) {
  auto sem = linha({{"VALOR", 10.0}});
  EXPECT_EQ(MontaJsonImpressaoPlugBoleto(sem.get(), MapeamentoImpressaoPlugBoleto(), "\"abc\",12, true"),
            R"({"TipoImpressao":0,"Boletos":["abc",12,true]})");
  auto com = linha({{"TIPO_IMPRESSAO_PLUGBOLETO", 2}});
  EXPECT_EQ(MontaJsonImpressaoPlugBoleto(com.get(), MapeamentoImpressaoPlugBoleto(), ""),
            R"({"TipoImpressao":2,"Boletos":[]})");
  EXPECT_EQ(MontaJsonImpressaoPlugBoleto(nullptr, MapeamentoImpressaoPlugBoleto(), "1"), "");
  // Two members share column V to set the types side by side: the print rule leaves the money one
  // out and writes the number without quotes, while the title rule writes both as text.
  const TMapeamento tipos = {{"V", "Dinheiro", TJSONTipoCampo::tpMoney}, {"V", "Numero", TJSONTipoCampo::tpNumeric},
                             {"D", "Data", TJSONTipoCampo::tpDateTime}, {"X", "Nada", TJSONTipoCampo::tpDate}};
  // Half a day added to the date is noon, seen as T12:00:00.
  auto l = linha({{"V", 1.5}, {"D", Variant::FromDate(platform::EncodeDate(2026, 1, 2) + 0.5)}});
  Json o = Json::object();
  AcrescentaMembros(o, *l, tipos, TRegraJSON::Impressao);
  EXPECT_EQ(o.dump(), R"({"Numero":1.5,"Data":"02-01-2026T12:00:00:000","Nada":null})");
  Json t = Json::object();
  // The same row under the title rule; the milliseconds now follow a point instead of a colon.
  AcrescentaMembros(t, *l, tipos, TRegraJSON::Titulo);
  EXPECT_EQ(t.dump(), R"({"Dinheiro":"1,50","Numero":"1,5","Data":"02-01-2026T12:00:00.000","Nada":null})");
}

TEST(FMXUtils, TextosHexadecimaisEAcentos) {
  EXPECT_EQ(FMXUtils::HexToString("00E1"), "á");
  // Of the four digits only the last two count here: 42 is "B".
  EXPECT_EQ(FMXUtils::HexToString("4142"), "B");
  // Two digits for each character by its Latin-1 code, so "á" is E1 and not its two UTF-8 bytes.
  EXPECT_EQ(FMXUtils::StringToHex("Aá"), "41E1");
  EXPECT_EQ(FMXUtils::ReplaceHexToString("sem escape"), "sem escape");
  EXPECT_EQ(FMXUtils::ReplaceHexToString(R"(a\u00e1b\u0022)"), "aáb\"");
  // After the second backslash comes "user", and "ser" is no hexadecimal number, so the conversion
  // raises.
  EXPECT_THROW(FMXUtils::ReplaceHexToString(R"(\\user)"), platform::EConvertError);
  EXPECT_EQ(FMXUtils::ReplaceCommaText(R"("1","2")"), "1,2");
  EXPECT_EQ(FMXUtils::RemoveAcento("Ação Não ÇÉÍ ü € ß"), "Acao Nao CEI u ? ?");
}

}  // namespace
}  // namespace banking::teste
