// CustoMedioItens_test.cpp - the import forms' average unit cost: the
// truncation, the line cost and the chain of complementary invoices.
#include "xml_import/CustoMedioItens.h"

#include <gtest/gtest.h>

#include <map>

using namespace xml_import;

// Truncation goes toward zero, so -12.3456 gives -12.34 where a floor would give -12.35, and
// 99.999 stays at 99.99 instead of rounding up to 100.
TEST(CustoMedioItens, ArredondaValorTruncates) {
  struct {
    // 0.29 is here because 0.29 * 100 falls just below 29 in a double, so a bare multiply and
    // truncate would return 0.28.
    double valor, esperado;
  } casos[] = {{12.3456, 12.34}, {0.29, 0.29}, {1.005, 1.00}, {99.999, 99.99}, {-12.3456, -12.34}, {0, 0}};
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(ArredondaValor(c.valor), c.esperado) << c.valor;
}

TEST(CustoMedioItens, LineCost) {
  // Base line that each case adjusts. Its share of the invoice is (90 + 10) / 200 = 50 %, so the
  // cost is 100 - 20 * 0.5 + 8 * 0.5 = 94.
  auto linha = [] {
    TLinhaCustoEntrada l;
    l.VALOR_MERCADORIA = 90;
    l.VALOR_DESCONTO_ITEM = 10;
    l.TOTAL_PRODUTOS_NOTA = 200;
    l.DESCONTOS_NOTA = 20;
    l.DESPESAS_ACESSORIAS_NOTA = 8;
    return l;
  };
  struct {
    const char* nome;
    std::function<void(TLinhaCustoEntrada&)> ajusta;
    double custo;
  } casos[] = {
      // share 50 % of merchandise plus item discount: -10 discount, +4 expenses
      {"shares by merchandise plus item discount", [](auto&) {}, 94},
      {"products 0: no share", [](auto& l) { l.TOTAL_PRODUTOS_NOTA = 0; }, 100},
      {"ICMS credited on the discounted base", [](auto& l) {
         // The credit is 12 % of 90, the 100 less its 10 share of the discount; on the full 100 it
         // would be 12.00.
         l.CREDITA_ICMS = true;
         l.ICMS = 12;
       },
       94 - 10.80},
      {"a 100 % reduction credits nothing", [](auto& l) {
         l.CREDITA_ICMS = true;
         l.ICMS = 12;
         l.REDUCAO_ICMS = 100;
       },
       94},
      {"retained ST only without own ST", [](auto& l) { l.VALOR_ICMS_ST_RETIDO = 7.5; }, 101.5},
      {"own ST wins over retained", [](auto& l) {
         // Only the line's own 3 is added, 94 + 3 = 97; adding both values would give 104.50.
         l.VALOR_ICMS_ST = 3;
         l.VALOR_ICMS_ST_RETIDO = 7.5;
       },
       97},
      {"IPI added, its credit taken on merchandise", [](auto& l) {
         // The 9 of IPI added and the credit of 10 % of 90 cancel out; a credit on 100 would leave
         // 93.
         l.VALOR_IPI = 9;
         l.IPI = 10;
         l.CREDITA_IPI = true;
       },
       94},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh line per case keeps one adjustment from leaking into the next.
    TLinhaCustoEntrada l = linha();
    c.ajusta(l);
    EXPECT_NEAR(CustoItemEntrada(l), c.custo, 1e-9);
  }
}

TEST(CustoMedioItens, ChainOfComplementaryInvoices) {
  // With only value and quantity set, the line cost is the merchandise value itself, so the
  // expected results show just the chain's sum over its quantity: (100 + 5) / 10 = 10.50.
  auto item = [](double valor, double qtde) {
    TLinhaCustoEntrada l;
    l.VALOR_MERCADORIA = valor;
    l.QUANTIDADE_UND = qtde;
    return l;
  };
  struct {
    const char* nome;
    std::map<double, double> origem;  ///< invoice -> the one it complements
    std::map<double, TLinhaCustoEntrada> itens;
    // The invoice the walk starts from, which may be either end of the chain or the middle of a
    // loop.
    double nota, custo;
  } casos[] = {
      {"no complement", {}, {{1, item(100, 10)}}, 1, 10},
      // 10 units for 100.00 and a complement of 0 units for 5.00, from either end
      {"a complement of the value", {{2, 1}}, {{1, item(100, 10)}, {2, item(5, 0)}}, 2, 10.50},
      {"the origin edited", {{2, 1}}, {{1, item(100, 10)}, {2, item(5, 0)}}, 1, 10.50},
      {"an invoice without the material adds nothing", {{2, 1}, {3, 2}}, {{1, item(100, 10)}, {3, item(5, 0)}}, 3,
       10.50},
      {"no quantity divides by 1", {}, {{1, item(7, 0)}}, 1, 7},
      // 1 complements 2 and 2 complements 1: each invoice counted once, and the walk ends
      {"a loop", {{1, 2}, {2, 1}}, {{1, item(100, 10)}, {2, item(5, 0)}}, 1, 10.50},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto origem = [&](double n) -> std::optional<double> {
      auto it = c.origem.find(n);
      return it == c.origem.end() ? std::nullopt : std::optional<double>(it->second);
    };
    // Reverse lookup of the same map, from an origin to the invoice that complements it; this is
    // what lets a walk started at invoice 1 reach invoice 2.
    auto complementar = [&](double n) -> std::optional<double> {
      for (const auto& [nota, origemDela] : c.origem)
        if (origemDela == n) return nota;
      return std::nullopt;
    };
    // An empty result means the invoice lacks the material, not that the chain ends: from 3 the
    // walk must pass through 2 to reach the 10 units of 1.
    auto linha = [&](double n) -> std::optional<TLinhaCustoEntrada> {
      auto it = c.itens.find(n);
      return it == c.itens.end() ? std::nullopt : std::optional<TLinhaCustoEntrada>(it->second);
    };
    EXPECT_NEAR(AtualizaCustoMedioItens(c.nota, origem, complementar, linha), c.custo, 1e-9);
  }
}

TEST(CustoMedioItens, DepreciationBase) {
  EXPECT_EQ(AtualizaBaseDepreciacaoBem({1500.0, true, 1200, 100}), 1500);  // set and unchanged: kept
  // With the flag false the existing 1500 is dropped and the base becomes 1200 - 100 = 1100.
  EXPECT_EQ(AtualizaBaseDepreciacaoBem({1500.0, false, 1200, 100}), 1100);
  EXPECT_EQ(AtualizaBaseDepreciacaoBem({std::nullopt, true, 1200, 100}), 1100);
  // A stored zero counts as not set, so it is recalculated like a missing base even with the flag
  // true.
  EXPECT_EQ(AtualizaBaseDepreciacaoBem({0.0, true, 1200, 100}), 1100);
}
