// Extenso_test.cpp - amounts written out in Portuguese words, against
// texts written by hand.
#include "platform/Extenso.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
  const char* nome;
  double valor;
  const char* esperado;
};

// Zero, negatives and amounts from 1e12 up give an empty text. Exact millions or billions take
// "de" before "reais", but 1001000 does not. The last group is joined with "e" when it is a round
// hundred, as in 1200, and with a comma in 1310.
constexpr Caso kCasos[] = {
    // nothing to write
    {"zero", 0, ""},
    {"negativo", -5, ""},
    {"um trilhão", 1e12, ""},
    // currency words
    {"um centavo", 0.01, "um centavo"},
    {"um real", 1, "um real"},
    {"real e centavos", 1.5, "um real e cinquenta centavos"},
    {"cento e um", 101, "cento e um reais"},
    {"cem", 100, "cem reais"},
    // groups
    {"mil", 1000, "mil reais"},
    {"mil e duzentos", 1200, "mil e duzentos reais"},
    {"mil trezentos e dez", 1310, "mil, trezentos e dez reais"},
    {"um milhão e mil", 1001000, "um milhão e mil reais"},
    {"milhões de reais", 2000000.5, "dois milhões de reais e cinquenta centavos"},
    {"um bilhão", 1e9, "um bilhão de reais"},
    {"logo abaixo de um trilhão", 999999999999.99,
     "novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, novecentos e noventa e nove mil, "
     "novecentos e noventa e nove reais e noventa e nove centavos"},
    {"dezenas", 3196, "três mil, cento e noventa e seis reais"},
};

TEST(Extenso, Tabela) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    platform::TExtenso e;
    // SetValue only hands over the amount; the words are read back through Text.
    e.SetValue(c.valor);
    EXPECT_EQ(e.Text(), c.esperado);
  }
}

// Goes from 0 to 2 and back to 0 on one object, so words kept from the earlier amount would show
// up in the last check.
TEST(Extenso, RecalculaSoQuandoOValorMuda) {
  platform::TExtenso e;
  e.SetValue(0);
  EXPECT_EQ(e.Text(), "");
  e.SetValue(2);
  EXPECT_EQ(e.Text(), "dois reais");
  e.SetValue(0);
  EXPECT_EQ(e.Text(), "");
}

}  // namespace
