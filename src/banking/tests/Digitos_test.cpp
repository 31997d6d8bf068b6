// Digitos_test.cpp - check digits, the due-date factor and field formatting.
#include "banking/Digitos.h"

#include <gtest/gtest.h>

#include "banking/tests/TituloBase.h"
#include "platform/SysUtils.h"

namespace banking {
namespace {

using platform::EncodeDate;

struct CasoModulo {
  const char* nome;
  const char* valor;
  int base;
  bool resto;
  const char* m11;
  const char* m11alt;
};

constexpr CasoModulo kModulos[] = {
    // 0912345678901: weighted sum 275, remainder 0
    {"resto 0", "0912345678901", 7, false, "0", "1"},
    {"resto 0 como resto", "0912345678901", 7, true, "0", "0"},
    // 6 × 2 = 12, remainder 1
    {"resto 1", "6", 9, false, "0", "0"},
    {"resto 1 como resto", "6", 9, true, "1", "1"},
    // 5 × 2 = 10, remainder 10: two digits as a remainder
    {"resto 10", "5", 9, true, "10", "10"},
    {"resto 10 como digito", "5", 9, false, "1", "1"},
    // ten ones: weights 2..9,2,3 (sum 49) or 2..7,2..5 (sum 41)
    {"base 9 reinicia", "1111111111", 9, false, "6", "6"},
    {"base 7 reinicia", "1111111111", 7, false, "3", "3"},
    {"vazio", "", 9, false, "0", "1"},
};

TEST(Modulo11, Tabela) {
  for (const CasoModulo& c : kModulos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(Modulo11(c.valor, c.base, c.resto), c.m11);
    EXPECT_EQ(Modulo11Alternativo(c.valor, c.base, c.resto), c.m11alt);
  }
  EXPECT_EQ(Modulo11Base9("1111111111"), "6");
}

TEST(Modulo10, Tabela) {
  struct Caso { const char* valor; const char* esperado; };
  constexpr Caso kCasos[] = {
      {"", "0"},
      {"1", "8"},    // 2
      {"9", "1"},    // 18 counts 1 + 8
      {"19", "0"},   // 9 + 1: multiple of ten
      {"001905009", "5"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(Modulo10(c.valor), c.esperado);
  }
}

TEST(Modulo10Ponderado, PesosEErro) {
  EXPECT_EQ(Modulo10Ponderado("111111111111111111111"), "0");  // weights sum to 100
  EXPECT_EQ(Modulo10Ponderado("01"), "1");
  EXPECT_EQ(Modulo10Ponderado("9"), "0");  // the first weight is 0
}

TEST(DigitosInvalidos, ErroDeConversaoNomeiaOCaractere) {
  using Digito = std::string (*)(std::string_view);
  const Digito m10 = [](std::string_view v) { return Modulo10(v); };
  const Digito m11 = [](std::string_view v) { return Modulo11(v); };
  struct Caso { const char* nome; Digito calcula; const char* valor; const char* mensagem; };
  const Caso kCasos[] = {
      {"Modulo10", m10, "12a4", "'a' is not a valid integer value"},
      // a character of two bytes is named whole, though the scan from the
      // right meets its last byte first
      {"Modulo10 acento", m10, "1é3", "'é' is not a valid integer value"},
      {"Modulo11 acento", m11, "1é3", "'é' is not a valid integer value"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(teste::MensagemDe<platform::EConvertError>([&] { c.calcula(c.valor); }), c.mensagem);
  }
  EXPECT_THROW(Modulo11("-3"), platform::EConvertError);  // a negative factor
  EXPECT_THROW(Modulo11Alternativo("1 2"), platform::EConvertError);
  EXPECT_THROW(Modulo10Ponderado("12ç"), platform::EConvertError);
  EXPECT_THROW(Modulo10Ponderado("0000000000000000000000"), platform::EConvertError);
}

TEST(FatorVencimento, DiasEReinicioEm1000) {
  struct Caso {
    const char* nome;
    int ano, mes, dia;
    const char* dias;
    const char* fator;
  };
  constexpr Caso kCasos[] = {
      {"base", 1997, 10, 7, "0", "0000"},
      {"dia seguinte", 1997, 10, 8, "1", "0001"},
      {"fator 1000 do primeiro ciclo", 2000, 7, 3, "1000", "1000"},
      // the restart: 9999 on 21/02/2025, then 1000 again
      {"ultimo dia do ciclo", 2025, 2, 21, "9999", "9999"},
      {"reinicio", 2025, 2, 22, "10000", "1000"},
      {"dia seguinte ao reinicio", 2025, 2, 23, "10001", "1001"},
      {"fim do segundo ciclo", 2049, 10, 13, "18999", "9999"},
      {"segundo reinicio", 2049, 10, 14, "19000", "1000"},
      // before the base: no factor
      {"antes da base", 1997, 10, 6, "-1", ""},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    const platform::TDateTime d = EncodeDate(c.ano, c.mes, c.dia);
    EXPECT_EQ(CalcularFatorVencimento(d), c.dias);
    EXPECT_EQ(FatorVencimentoCodigoBarra(d), c.fator);
  }
  // the time of day is truncated
  EXPECT_EQ(FatorVencimentoCodigoBarra(EncodeDate(2025, 2, 21) + 0.99), "9999");
}

TEST(FormatarCampo, Tabela) {
  struct Caso {
    const char* texto;
    int tamanho;
    bool esquerda;
    char pad;
    const char* esperado;
  };
  constexpr Caso kCasos[] = {
      {"ação", 6, true, ' ', "ACAO  "},
      {"12345", 3, false, '0', "345"},   // right-aligned keeps the rightmost
      {"12345", 3, true, '0', "123"},
      {"12", 5, false, '*', "   12"},    // a pad that is no letter or digit is a space
      {"7", 3, true, '0', "700"},
      {"ab", 4, true, 'x', "ABXX"},      // a letter pad is upper-cased
      {"  ab?c  ", 5, true, '.', "AB C "},
      {"Ñoño Über", 9, true, ' ', "NONO UBER"},
      {"ÅÆ×ß", 4, true, '0', "    "},
      {"a\tb", 3, true, ' ', "A B"},
      {"", 3, false, '0', "000"},
      {"\t \t", 2, false, '0', "00"},
      {"abc", 0, true, ' ', ""},
      // accented text: trimmed, cut and padded by characters, not bytes
      {" Já é ", 2, false, '0', " E"},
      {"São Paulo", 12, false, '0', "000SAO PAULO"},
      {"\xE9t\xE9", 4, true, ' ', "ETE "},  // a stray Latin-1 byte folds as its character
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(FormatarCampo(c.texto, c.tamanho, c.esquerda, c.pad), c.esperado);
  }
}

TEST(RemoverZerosEsquerda, Tabela) {
  struct Caso { const char* texto; const char* esperado; };
  constexpr Caso kCasos[] = {
      {"000123", "123"}, {"0", ""}, {"000", ""}, {"0A12", "12"}, {"00-5", "-5"}, {"", ""},
      {"120", "120"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(RemoverZerosEsquerda(c.texto), c.esperado);
  }
}

TEST(FormatarMascara, DocumentosECep) {
  EXPECT_EQ(FormatarMascara("!000\\.000\\.000\\-00;0; ", "12345678901"), "123.456.789-01");
  EXPECT_EQ(FormatarMascara("!00\\.000\\.000\\/0000\\-00;0; ", "12345678000195"),
            "12.345.678/0001-95");
  EXPECT_EQ(FormatarMascara("00000-000;0; ", "01310100"), "01310-100");
  // literals saved: the value already carries them
  EXPECT_EQ(FormatarMascara("00000-000;1;_", "01310-100"), "01310-100");
  EXPECT_EQ(FormatarMascara(">LL;0; ", "sp"), "SP");
}

}  // namespace
}  // namespace banking
