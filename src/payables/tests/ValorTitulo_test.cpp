// The net amount of a payable title on a day, hand-worked cases.
#include "payables/ValorTitulo.h"

#include <gtest/gtest.h>

namespace payables {
namespace {

using platform::Currency;

Currency R(double v) { return Currency::FromDouble(v); }

// Day numbers: 1000 is a Saturday, 1001 Sunday, 1002 Monday, 1003 Tuesday.
constexpr Dia kSabado{1000, 6}, kDomingo{1001, 0}, kSegunda{1002, 1}, kTerca{1003, 2};

// One row of the table: a title, the day it is valued and the net amount expected; nome only tells
// the rows apart in a failure's trace.
struct Caso {
  const char* nome;
  TituloValores titulo;
  Dia hoje;
  double esperado;
};

// Every case starts from a title of 200 and changes just the fields it is about, so an expected
// amount reads as 200 plus or minus the effect.
TituloValores base() {
  TituloValores t;
  t.valor = R(200);
  return t;
}

TEST(ValorLiquido, Tabela) {
  std::vector<Caso> casos;
  auto caso = [&](const char* nome, auto muda, Dia hoje, double esperado) {
    TituloValores t = base();
    muda(t);
    casos.push_back({nome, t, hoje, esperado});
  };
  // weekend due dates: fine 10, 1 a day
  auto atrasado = [](Dia venc) {
    return [venc](TituloValores& t) {
      t.multa = R(10);
      t.moraDiaria = R(1);
      t.vencimentoOriginal = venc;
    };
  };
  caso("sábado, pago na segunda", atrasado(kSabado), kSegunda, 200);
  caso("domingo, pago na segunda", atrasado(kDomingo), kSegunda, 200);
  // Past Monday the weekend no longer helps: the days count from the Saturday itself, 1003 - 1000
  // = 3 at 1 a day, plus the fine of 10.
  caso("sábado, pago na terça", atrasado(kSabado), kTerca, 200 + 10 + 3);
  caso("sexta, pago na segunda", atrasado(Dia{999, 5}), kSegunda, 200 + 10 + 3);
  caso("vence hoje", atrasado(kTerca), kTerca, 200);
  // no original due date: no fine, interest or daily discount
  caso("sem vencimento", [](TituloValores& t) { t.multa = R(10); t.moraDiaria = R(1); t.descontoDiario = R(2); },
       kTerca, 200);
  // discounts
  caso("5 % de 200", [](TituloValores& t) { t.desconto = R(5); t.dataDesconto = kTerca.numero; }, kTerca, 190);
  // The discount date is the last day it holds: dated Tuesday it still counted on Tuesday above,
  // dated Monday it is gone.
  caso("desconto vencido", [](TituloValores& t) { t.desconto = R(5); t.dataDesconto = kSegunda.numero; }, kTerca, 200);
  // A desconto is a percentage unless told otherwise, so 5 took 10 off 200 above and takes 5 off
  // here.
  caso("desconto em valor", [](TituloValores& t) {
    t.desconto = R(5); t.descontoPercentual = false; t.dataDesconto = kTerca.numero; }, kTerca, 195);
  // Paid early by 1006 - 1003 = 3 days, at 2 a day: 6 off.
  caso("desconto diário", [](TituloValores& t) { t.descontoDiario = R(2); t.vencimentoOriginal = Dia{1006, 5}; },
       kTerca, 200 - 6);
  // an abatement leaves only one discount
  caso("abatimento com os dois descontos", [](TituloValores& t) {
    // 200 - 50 = 150, less the fixed 10; the 6 of the daily discount is dropped.
    t.abatimento = R(50); t.desconto = R(10); t.descontoPercentual = false; t.dataDesconto = kTerca.numero;
    t.descontoDiario = R(2); t.vencimentoOriginal = Dia{1006, 5}; }, kTerca, 150 - 10);
  caso("abatimento, só o diário", [](TituloValores& t) {
    t.abatimento = R(50); t.descontoDiario = R(2); t.vencimentoOriginal = Dia{1006, 5}; }, kTerca, 150 - 6);
  caso("sem abatimento, os dois", [](TituloValores& t) {
    t.desconto = R(10); t.descontoPercentual = false; t.dataDesconto = kTerca.numero;
    t.descontoDiario = R(2); t.vencimentoOriginal = Dia{1006, 5}; }, kTerca, 200 - 10 - 6);
  // interest value and the boleto fee
  caso("juros e taxa", [](TituloValores& t) { t.valorJuros = R(7.5); t.taxaBoleto = R(3.25); }, kTerca, 210.75);
  // A settled title owes nothing, not even its fee of 3.
  caso("baixado", [](TituloValores& t) { t.baixado = true; t.taxaBoleto = R(3); }, kTerca, 0);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ValorLiquido(c.titulo, c.hoje), R(c.esperado));
  }
}

}  // namespace
}  // namespace payables
