// Number parsing in the Brazilian settings, rounding, Null defaults, dates.
#include "core/utils/Valores.h"

#include <gtest/gtest.h>

namespace {

// Dots are dropped wherever they stand and the comma is the decimal mark, so "1.2.3" reads as 123.
// No valid row yields -1, which makes the default recognizable.
TEST(TextoParaValor, ConfiguracaoBrasileira) {
  struct Caso { const char* nome; const char* texto; double esperado; };
  const Caso casos[] = {
      {"milhar", "1.234,56", 1234.56},
      {"milhoes", "1.234.567,8", 1234567.8},
      {"inteiro", "42", 42},
      {"negativo", "-0,5", -0.5},
      {"so virgula", ",5", 0.5},
      {"pontos em qualquer lugar", "1.2.3", 123},
      {"brancos em volta", "  7,25 ", 7.25},
      // not a number: the default
      {"vazio", "", -1},
      {"letras", "abc", -1},
      {"duas virgulas", "1,2,3", -1},
      {"moeda", "R$ 10,00", -1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_DOUBLE_EQ(core::TextoParaValor(c.texto, -1), c.esperado);
  }
}

// Swaps the separators to show that parsing does not depend on the global format settings.
TEST(TextoParaValor, VirgulaDecimalEmQualquerConfiguracao) {
  platform::FormatSettings().DecimalSeparator = '.';
  platform::FormatSettings().ThousandSeparator = ',';
  EXPECT_DOUBLE_EQ(core::TextoParaValor("1.234,56", 0), 1234.56);
  EXPECT_DOUBLE_EQ(core::TextoParaValor("x", 9), 9);
  // The settings are shared by the whole process, so they must be put back before other tests run.
  platform::RestoreDefaultFormatSettings();
}

// Despite its name the function rounds: 1.23456 at 3 places gives 1.235. The halves used here are
// exact in binary, so they are true ties: 2.5 goes to 2 and 3.5 to 4.
TEST(TruncaDecimais, MetadeParaOPar) {
  struct Caso { double valor; int casas; double esperado; };
  const Caso casos[] = {
      {0.125, 2, 0.12}, {0.375, 2, 0.38}, {2.5, 0, 2},      {3.5, 0, 4},
      {-0.125, 2, -0.12}, {1.23456, 3, 1.235}, {10.994, 2, 10.99}, {7, 2, 7},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    EXPECT_DOUBLE_EQ(core::TruncaDecimais(c.valor, std::uint8_t(c.casas)), c.esperado);
  }
}

TEST(NvlVariantEIIF, NullSoQuandoNull) {
  using platform::Variant;
  EXPECT_EQ(core::NvlVariant(Variant::Null(), Variant(5)), Variant(5));
  // Zero is a value and is kept; the default replaces Null alone.
  EXPECT_EQ(core::NvlVariant(Variant(0), Variant(5)), Variant(0));
  EXPECT_TRUE(core::NvlVariant(Variant(), Variant(5)).IsEmpty());  // Empty is not Null
  EXPECT_EQ(core::IIF(Variant(true), Variant("S"), Variant("N")), Variant("S"));
  EXPECT_EQ(core::IIF(Variant(0), Variant("S"), Variant("N")), Variant("N"));
  // A Null condition raises instead of counting as false.
  EXPECT_THROW(core::IIF(Variant::Null(), Variant("S"), Variant("N")), platform::EVariantError);
}

// Months run from 1 to 12; a number outside gives empty text, not an error.
TEST(NomeMes, DozeNomes) {
  EXPECT_EQ(core::NomeMes(1), "Janeiro");
  EXPECT_EQ(core::NomeMes(3), "Março");
  EXPECT_EQ(core::NomeMes(12), "Dezembro");
  EXPECT_EQ(core::NomeMes(0), "");
  EXPECT_EQ(core::NomeMes(13), "");
}

// Uses a leap day and the last millisecond of a second, so an error in splitting the day fraction
// would show up as 998 or as second 59.
TEST(DecodificaDataHora, SetePartes) {
  const platform::TDateTime dt =
      platform::EncodeDate(2024, 2, 29) + platform::EncodeTime(23, 59, 58, 999);
  const core::DataHoraDecodificada d = core::DecodificaDataHora(dt);
  EXPECT_EQ(d.Ano, 2024);
  EXPECT_EQ(d.Mes, 2);
  EXPECT_EQ(d.Dia, 29);
  EXPECT_EQ(d.Hora, 23);
  EXPECT_EQ(d.Minuto, 59);
  EXPECT_EQ(d.Segundo, 58);
  EXPECT_EQ(d.Milissegundo, 999);
}

}  // namespace
