// Item shares, base and tax value, rounded half to even in extended precision.
#include "core/utils/ImpostoItem.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace {

// The defaults are a taxed item of 100 in a note of 1000 at 12 percent, so a case names just the
// fields that differ. Designated initializers must follow declaration order, so moving a field
// here breaks the cases that name it.
struct Entrada {
  // Rates, reductions and deferral are percentages. In the cases, tipo 1 is taxed and tipo 2
  // exempt, atualiza 1 replaces a base that came in filled, calcula 0 normally leaves the tax
  // unwritten, and naoConsidera 1 keeps the discount out of the base.
  double aliquota = 12, reducao = 0, base = 0, descontoNota = 0, valorItem = 100, totalNota = 1000,
         despesasNota = 0, frete = 0, ipi = 0, tipo = 1, rateia = 0, atualiza = 0, calcula = 1,
         naoConsidera = 0, sobreBase = 0, diferido = 0;
  int pais = 1058;
  // Decides the rounding in the Paraguay cases: true gives whole units (1000 at 10 percent has a
  // base of 909), false gives cents (909.09).
  bool moedaNacional = true;
};

// Expected rows fill this by position, so the field order is part of the table. The first three go
// in as well as out: an exempt item can come back with rate and reduction set to 0.
struct Saida {
  double aliquota, reducao, base, desconto, despesas, imposto;
};

// No case expects a negative tax, so -7 cannot be mistaken for a computed result.
constexpr double kIntocado = -7;  // ValorImposto going in, to see when it is left alone

// Runs one case. The in/out arguments work on the copy in s, so the table row stays as written.
Saida calcula(const Entrada& e) {
  Saida s{e.aliquota, e.reducao, e.base, 0, 0, kIntocado};
  core::ContextoImpostoItem ctx;
  ctx.CodigoPaisEmpresa = e.pais;
  // Borrowing e by reference is enough, because ctx is gone before this function returns. No query
  // for the other items is set up here, as no table case turns rateia on.
  ctx.NotaEmMoedaNacional = [&e] { return e.moedaNacional; };
  core::CalculaImpostoItem(s.aliquota, s.reducao, s.base, e.descontoNota, e.valorItem, e.totalNota,
                           e.despesasNota, e.frete, e.ipi, e.tipo, e.rateia, s.desconto, s.despesas,
                           s.imposto, e.atualiza, e.calcula, 1, 1, e.naoConsidera, e.sobreBase,
                           e.diferido, ctx);
  return s;
}

// Example with every addend, "ipi frete despesas": the expense share is 20 * 100 / 1000 = 2, the
// base 100 - 1 + 2 + 3 + 5 = 109 and the tax 12 percent of it, 13.08. Shares are rounded before
// they enter the base: 12.5 less 0.12 gives 12.38, not 12.375.
TEST(CalculaImpostoItem, Tabela) {
  struct Caso { const char* nome; Entrada e; Saida esperado; };
  // Two traces for the less obvious rows. "isento sobre a base" charges 10 percent of 200 and
  // defers 25 percent of that, 20 - 5 = 15, ignoring the reduction and even calcula 0. "paraguai
  // centavos" takes 1100 / 1.05 = 1047.62 as base, leaving 52.38 as tax.
  const Caso casos[] = {
      // taxed item: discount share 100 * 100 / 1000 * 10 / 100
      {"tributado", {.descontoNota = 10}, {12, 0, 99, 1, 0, 11.88}},
      {"reducao 10", {.reducao = 10, .descontoNota = 10}, {12, 10, 89.10, 1, 0, 10.69}},
      // a base reduced to nothing charges no tax (the cost credits none either)
      {"reducao 100", {.reducao = 100, .descontoNota = 10}, {12, 100, 0, 1, 0, 0}},
      {"diferido 50", {.descontoNota = 10, .diferido = 50}, {12, 0, 99, 1, 0, 5.94}},
      {"ipi frete despesas",
       {.descontoNota = 10, .despesasNota = 20, .frete = 3, .ipi = 5},
       {12, 0, 109, 1, 2, 13.08}},
      {"desconto fora da base", {.descontoNota = 10, .naoConsidera = 1}, {12, 0, 100, 1, 0, 12}},
      // halves go to the even cent: 0.125 -> 0.12, 0.375 -> 0.38
      {"parcela 0,125", {.descontoNota = 10, .valorItem = 12.5}, {12, 0, 12.38, 0.12, 0, 1.49}},
      {"parcela 0,375",
       {.descontoNota = 10, .valorItem = 37.5, .despesasNota = 10},
       {12, 0, 37.5, 0.38, 0.38, 4.5}},
      {"base 0,125", {.aliquota = 0, .valorItem = 0.125}, {0, 0, 0.12, 0, 0, 0}},
      {"base 0,375", {.aliquota = 0, .valorItem = 0.375}, {0, 0, 0.38, 0, 0, 0}},
      // a base already set is kept unless asked to recompute
      {"base informada", {.base = 50}, {12, 0, 50, 0, 0, 6}},
      {"base recalculada", {.base = 50, .atualiza = 1}, {12, 0, 100, 0, 0, 12}},
      {"item sem valor", {.valorItem = 0}, {12, 0, 0, 0, 0, 0}},
      {"sem calculo do imposto", {.calcula = 0}, {12, 0, 100, 0, 0, kIntocado}},
      // not taxed
      {"isento", {.reducao = 10, .descontoNota = 10, .tipo = 2}, {0, 0, 99, 1, 0, 0}},
      {"isento sem calculo", {.tipo = 2, .calcula = 0}, {0, 0, 100, 0, 0, kIntocado}},
      {"isento base mantida", {.base = 40, .tipo = 2}, {0, 0, 40, 0, 0, 0}},
      {"isento sobre a base",
       {.aliquota = 10, .reducao = 5, .base = 200, .tipo = 2, .calcula = 0, .sobreBase = 1,
        .diferido = 25},
       {10, 5, 200, 0, 0, 15}},
      {"isento sobre a base 0", {.aliquota = 10, .tipo = 2, .sobreBase = 1}, {10, 0, 0, 0, 0, 0}},
      {"isento como tributado", {.tipo = 2, .sobreBase = 2}, {12, 0, 100, 0, 0, 12}},
      // Paraguay: the IVA is inside a base computed here and comes out once
      {"paraguai moeda nacional", {.aliquota = 10, .valorItem = 1100, .pais = 5860}, {10, 0, 1000, 0, 0, 100}},
      {"paraguai 1000 em unidades", {.aliquota = 10, .valorItem = 1000, .pais = 5860}, {10, 0, 909, 0, 0, 91}},
      {"paraguai 1000 em centavos",
       {.aliquota = 10, .valorItem = 1000, .pais = 5860, .moedaNacional = false},
       {10, 0, 909.09, 0, 0, 90.91}},
      {"paraguai unidades", {.aliquota = 5, .valorItem = 1100, .pais = 5860}, {5, 0, 1048, 0, 0, 52}},
      {"paraguai centavos",
       {.aliquota = 5, .valorItem = 1100, .pais = 5860, .moedaNacional = false},
       {5, 0, 1047.62, 0, 0, 52.38}},
      {"paraguai diferido",
       {.aliquota = 10, .valorItem = 1100, .diferido = 50, .pais = 5860},
       {10, 0, 1000, 0, 0, 50}},
      {"paraguai aliquota 0", {.aliquota = 0, .valorItem = 1100.4, .pais = 5860}, {0, 0, 1100, 0, 0, 0}},
      {"paraguai base recalculada", {.aliquota = 10, .base = 1000, .valorItem = 1100, .atualiza = 1, .pais = 5860},
       {10, 0, 1000, 0, 0, 100}},
      // a kept base is already net: it stays, and the IVA is charged on it
      {"paraguai base mantida", {.aliquota = 10, .base = 1000, .valorItem = 1100, .pais = 5860},
       {10, 0, 1000, 0, 0, 100}},
      {"paraguai base digitada", {.aliquota = 10, .base = 2000, .valorItem = 1100, .pais = 5860},
       {10, 0, 2000, 0, 0, 200}},
      {"paraguai base mantida em centavos",
       {.aliquota = 10, .base = 909.09, .valorItem = 1000, .pais = 5860, .moedaNacional = false},
       {10, 0, 909.09, 0, 0, 90.91}},
      {"paraguai base mantida diferida",
       {.aliquota = 10, .base = 1000, .valorItem = 1100, .diferido = 50, .pais = 5860},
       {10, 0, 1000, 0, 0, 50}},
  };
  for (const Caso& c : casos) {
    // Adds the case name to any failure below; the EXPECT macros do not stop the loop, so one bad
    // row does not hide the next.
    SCOPED_TRACE(c.nome);
    const Saida s = calcula(c.e);
    // Compares within 4 units in the last place, enough for decimal literals such as 89.10 that
    // have no exact binary form.
    EXPECT_DOUBLE_EQ(s.aliquota, c.esperado.aliquota);
    EXPECT_DOUBLE_EQ(s.reducao, c.esperado.reducao);
    EXPECT_DOUBLE_EQ(s.base, c.esperado.base);
    EXPECT_DOUBLE_EQ(s.desconto, c.esperado.desconto);
    EXPECT_DOUBLE_EQ(s.despesas, c.esperado.despesas);
    EXPECT_DOUBLE_EQ(s.imposto, c.esperado.imposto);
  }
}

// A share divides by the note total, so a discount or an expense with a total of 0 must raise. The
// commas of the initializers sit inside the call's parentheses and therefore do not split the
// macro's arguments.
TEST(CalculaImpostoItem, TotalZeroComDescontoFalha) {
  EXPECT_THROW(calcula({.descontoNota = 10, .totalNota = 0}), platform::EZeroDivide);
  // Here the dividend is 0 too (1 * 0 / 0), and the error expected is still the division by zero.
  EXPECT_THROW(calcula({.valorItem = 0, .totalNota = 0, .despesasNota = 1}), platform::EZeroDivide);
  EXPECT_DOUBLE_EQ(calcula({.totalNota = 0}).imposto, 12);  // nothing to share, nothing divided
}

// Three items of 33.33, 33.33 and 33.34 sharing a discount of 1: each share is 0.33.
struct Rateio : ::testing::Test {
  // Counts the calls to the ItensNota query. GoogleTest builds a new fixture for each test, so it
  // starts at 0 every time.
  int consultas = 0;
  // Not reset between calls: a second calculaItem in the same test goes in with the amounts of the
  // first.
  double desconto = 0, despesas = 0;

  // In outros, the second and third values are the discount and expenses already given to the
  // other items, and the last is the sequencial of the largest item.
  void calculaItem(double valorItem, double sequencial, double rateia, core::ItensNotaRateio outros) {
    core::ContextoImpostoItem ctx;
    ctx.ItensNota = [this, outros] { ++consultas; return outros; };
    double aliquota = 12, reducao = 0, base = 0, imposto = 0;
    // The note is fixed at a discount of 1 over a total of 100, so 33.34 yields 0.3334, rounded to
    // 0.33. Just the shares are kept; base and tax are dropped.
    core::CalculaImpostoItem(aliquota, reducao, base, 1, valorItem, 100, 0, 0, 0, 1, rateia,
                             desconto, despesas, imposto, 0, 1, 1, sequencial, 0, 0, 0, ctx);
  }
};

TEST_F(Rateio, MaiorItemRecebeADiferenca) {
  // The shares add up to 0.66 + 0.33 = 0.99, and the missing 0.01 goes to item 3 because it is the
  // largest.
  calculaItem(33.34, 3, 1, {true, 0.66, 0, true, 3});
  EXPECT_DOUBLE_EQ(desconto, 0.34);
  EXPECT_EQ(consultas, 1);
}

TEST_F(Rateio, OutroItemNaoRecebe) {
  calculaItem(33.33, 3, 1, {true, 0.66, 0, true, 1});  // item 1 is the largest
  EXPECT_DOUBLE_EQ(desconto, 0.33);
}

// With no other items nothing is adjusted, although 0.33 is short of the discount of 1.
TEST_F(Rateio, SemOutrosItensOuSemDiferenca) {
  calculaItem(33.34, 3, 1, {false, 0, 0, true, 3});
  EXPECT_DOUBLE_EQ(desconto, 0.33);
  calculaItem(33.34, 3, 1, {true, 0.67, 0, true, 3});  // already adds up
  EXPECT_DOUBLE_EQ(desconto, 0.33);
}

// With rateia 0 the query must not run at all, even though its answer would have moved the share
// to 0.34.
TEST_F(Rateio, SoConsultaQuandoPedido) {
  calculaItem(33.34, 3, 0, {true, 0.66, 0, true, 3});
  EXPECT_EQ(consultas, 0);
  EXPECT_DOUBLE_EQ(desconto, 0.33);
}

TEST(RateiaDescontoDespesasNota, DiferencaEmDecimal) {
  // 1 - (0.66 + 0.33) is 0.01 exactly in decimal, a hair off in binary.
  double desconto = 0.33, despesas = 0.1;
  // The note totals come as expenses (0.3) and then discount (1), the reverse of the first two
  // arguments. Expenses already match, 0.2 + 0.1 = 0.3, but in binary that sum is slightly above
  // 0.3.
  core::RateiaDescontoDespesasNota(desconto, despesas, 7, 0.3, 1, {true, 0.66, 0.2, true, 7});
  // EXPECT_EQ on purpose strict: the result must be the very double nearest 0.34, with no
  // tolerance.
  EXPECT_EQ(desconto, 0.34);
  EXPECT_EQ(despesas, 0.1);
  // Neither amount above 0: nothing moves.
  desconto = 0.5;
  // Without the check on the totals, the 9 held by the other items would give a difference of 0 -
  // 9.5.
  core::RateiaDescontoDespesasNota(desconto, despesas, 7, 0, 0, {true, 9, 9, true, 7});
  EXPECT_EQ(desconto, 0.5);
}

}  // namespace
