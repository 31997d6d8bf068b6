// Barcodes of a payable: a boleto's payment line to its barcode and the
// FEBRABAN collection barcode, on codes whose digits were worked out by hand
// (modulus 10 with weights 2,1 and product digits added; modulus 11 with
// weights 2..9, remainders 0 and 1 giving 0).
#include "payables/CodigoBarras.h"

#include "core/utils/DigitoVerificador.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace payables {
namespace {

platform::TDateTime Data(int a, int m, int d) {
  platform::TDateTime t = 0;
  EXPECT_TRUE(platform::TryEncodeDate(a, m, d, t));
  return t;
}

TEST(CodigoBarras, LinhaDoBoletoParaCodigo) {
  // bank 001, currency 9, free field 0000001234567890123456789, factor 1000, value 150.00
  const std::string linha = "00190000090123456789701234567897110000000015000";
  const std::string codigo = "00191100000000150000000001234567890123456789";
  ASSERT_TRUE(core::ValidaLinhaDigitavel(linha));
  EXPECT_EQ(LinhaDigitavelParaCodBarra(linha), codigo);
  EXPECT_TRUE(core::ValidaCodigoBarrasBoleto(codigo));
  // a short line is not read past its end
  EXPECT_EQ(LinhaDigitavelParaCodBarra("0019000009"), "001900000");
  EXPECT_EQ(LinhaDigitavelParaCodBarra(""), "");
}

TEST(CodigoBarras, ArrecadacaoFEBRABAN) {
  struct Caso {
    const char* nome;
    const char* codigo;
    const char* linha;  // the four blocks with their digits
    std::int64_t centavos;
    platform::TDateTime vencimento;
  };
  const Caso casos[] = {
      // segment 2, value identifier 6 (modulus 10), date at 20-27
      {"seg2 id6", "82670000001500012342026123100000000000000000",
       "826700000019500012342027612310000007000000000000", 15000, Data(2026, 12, 31)},
      // segment 6 (an 8-digit company id), value identifier 7: the date moves to 24-31
      {"seg6 id7", "86770000009876512345678202701159999999999999",
       "867700000096876512345672820270115992999999999991", 98765, Data(2027, 1, 15)},
      // value identifier 8: modulus 11 for the general digit and each block
      {"seg1 id8", "81840000000015000422026031011111111111111111",
       "818400000001015000422027603101111110111111111112", 150, Data(2026, 3, 10)},
      // value identifier 9, a 30 February: no due date
      {"id9 30fev", "82940000002000077772026023055555555555555555",
       "829400000023000077772024602305555558555555555550", 20000, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TCodBarFEBRABAN d;
    ASSERT_EQ(ConverteCodBarFEBRABAN(c.codigo, Data(2026, 1, 1), d), StatusFEBRABAN::Ok);
    EXPECT_EQ(d.codigoBarra, c.codigo);
    EXPECT_EQ(d.Linha(), c.linha);
    EXPECT_EQ(d.Centavos, c.centavos);
    EXPECT_DOUBLE_EQ(d.Valor, c.centavos / 100.0);
    EXPECT_EQ(d.DataVencimento, c.vencimento);
    EXPECT_EQ(TemVencimentoCodBarFEBRABAN(c.codigo, Data(2026, 1, 1)), c.vencimento > 0);
    // the line's blocks check, and give the barcode back
    const int modulo = ModuloFEBRABAN(c.linha[2]);
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(BlocoFEBRABANConfere(std::string(c.linha).substr(b * 12, 12), modulo));
    EXPECT_EQ(CodBarDaLinhaFEBRABAN(c.linha), c.codigo);
  }
}

TEST(CodigoBarras, ArrecadacaoRecusasEBordas) {
  TCodBarFEBRABAN d;
  // a date before the title's issue date is none
  EXPECT_EQ(ConverteCodBarFEBRABAN("82670000001500012342026123100000000000000000", Data(2027, 1, 1), d),
            StatusFEBRABAN::Ok);
  EXPECT_EQ(d.DataVencimento, 0);
  EXPECT_FALSE(TemVencimentoCodBarFEBRABAN("82670000001500012342026123100000000000000000", Data(2027, 1, 1)));
  // the general digit changed
  EXPECT_EQ(ConverteCodBarFEBRABAN("82680000001500012342026123100000000000000000", 0, d),
            StatusFEBRABAN::DigitoInvalido);
  // 45 characters; a separator or letter in the digits
  EXPECT_EQ(ConverteCodBarFEBRABAN("826700000015000123420261231000000000000000000", 0, d),
            StatusFEBRABAN::TamanhoExcedido);
  EXPECT_EQ(ConverteCodBarFEBRABAN("8267X000001500012342026123100000000000000000", 0, d),
            StatusFEBRABAN::DigitoInvalido);
  // a value that is no number reads 0; short codes are not read past their end
  ConverteCodBarFEBRABAN("82670000.01500012342026123100000000000000000", 0, d);
  EXPECT_EQ(d.Centavos, 0);
  for (const char* curto : {"", "8", "826", "8267000000150"}) {
    SCOPED_TRACE(curto);
    EXPECT_EQ(ConverteCodBarFEBRABAN(curto, 0, d), StatusFEBRABAN::DigitoInvalido);
    EXPECT_FALSE(TemVencimentoCodBarFEBRABAN(curto, 0));
  }
  // a block of the wrong length or digit
  EXPECT_FALSE(BlocoFEBRABANConfere("82670000001", 10));
  EXPECT_FALSE(BlocoFEBRABANConfere("826700000018", 10));
  EXPECT_FALSE(BlocoFEBRABANConfere("86770000009X", 10));
}

}  // namespace
}  // namespace payables
