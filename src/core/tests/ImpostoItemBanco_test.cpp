// ImpostoItemBanco_test.cpp - item tax routines and the deferral edit on a
// private suite database.
#include "core/ImpostoItemBanco.h"

#include "core/tests/BancoSuite.h"
#include "core/utils/ImpostoItem.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/DBCtrls.h"

#include <string>

using namespace core;
using platform::Variant;

namespace {

// Country and currency codes as the rows store them. With kBrasil the tax goes on top of the base,
// while with kPaisParaguai it is taken out of the value. kReal is stored as the national currency
// throughout, so kDolar stands for a foreign one.
constexpr int kBrasil = 1058;
constexpr int kReal = 1;
constexpr int kDolar = 2;

class ImpostoItemBanco : public teste::BancoSuite {
 protected:
  // Adds a row and does not replace one, so a test that changes the configuration must delete or
  // update the old row. The Variant parameters let a case store a null country.
  void Configuracao(const Variant& pais, const Variant& moeda) {
    Exec("INSERT INTO TALVO.CONFIG_TALVO (CODIGO_PAIS_EMPRESA, MOEDA_NACIONAL) VALUES (:p, :m)",
         {{"p", pais}, {"m", moeda}});
  }
  // indice is the invoice's currency code, and null gives an invoice without a currency.
  void Nota(int seq, const Variant& indice) {
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_INDICE) "
         "VALUES (:s, :i)",
         {{"s", Variant(seq)}, {"i", indice}});
  }
  // The invoice row must exist first, since the item's key refuses an item without one. desconto
  // and despesas are the item's own shares, not the invoice's totals.
  void Item(int nota, int seq, double total, double desconto, double despesas) {
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "VALOR_TOTAL, DESCONTO_NOTA, DESPESAS_ACESSORIAS) VALUES (:i, :n, :t, :d, :e)",
         {{"i", Variant(seq)}, {"n", Variant(nota)}, {"t", Variant(total)},
          {"d", Variant(desconto)}, {"e", Variant(despesas)}});
  }
};

// One taxed item of the given value, base and tax value computed, no discount or expenses.
struct Resultado {
  double base, imposto;
};
// The value is passed both as the item's and as the invoice's total, so the item is the whole
// invoice. imposto starts at -1, so a tax that was not computed cannot pass for a computed zero.
Resultado tributado(double valor, double aliquota, double sequencialNota) {
  double reducao = 0, desconto = 0, despesas = 0, imposto = -1, base = 0;
  CalculaImpostoItem(aliquota, reducao, base, 0, valor, valor, 0, 0, 0, /*TipoTributacao*/ 1,
                     /*RateiaDiferenca*/ 0, desconto, despesas, imposto, /*AtualizaBase*/ 0,
                     /*CalculaImposto*/ 1, sequencialNota, 1, 0, 0, 0);
  return {base, imposto};
}

// ---- the configuration and the invoice's currency ------------------------------

TEST_F(ImpostoItemBanco, CasoDaTabelaComOPaisDaConfiguracao) {
  Configuracao(Variant(kBrasil), Variant(kReal));
  double aliquota = 12, reducao = 10, base = 0, desconto = 0, despesas = 0, imposto = 0;
  CalculaImpostoItem(aliquota, reducao, base, 10, 100, 1000, 0, 0, 0, 1, 0, desconto, despesas,
                     imposto, 0, 1, 1, 1, 0, 0, 0);
  // The item is 100 of an invoice of 1000, so it bears a tenth of the discount of 10, which is
  // 1.00.
  EXPECT_DOUBLE_EQ(desconto, 1.00);
  // 100 less the 1.00 discount is 99, and the 10 percent reduction leaves 89.10.
  EXPECT_DOUBLE_EQ(base, 89.10);
  // 12 percent of 89.10 is 10.692, rounded to 10.69.
  EXPECT_DOUBLE_EQ(imposto, 10.69);
}

// A case with notaExiste false ignores indiceNota, as no invoice row is written.
struct CasoPais {
  const char* nome;
  bool configurado;  // the configuration row exists
  Variant pais;
  bool notaExiste;
  Variant indiceNota;
  double base, aliquota;
  double baseEsperada, impostoEsperado;
};

TEST_F(ImpostoItemBanco, ImpostoIncluidoSegueAMoedaDaNota) {
  // With tax included, 1100 at 10 percent splits into 1000 and 100. In whole units 1000.5 goes to
  // the even 1000, so the parts are 909 and 91 and add up to 1000, not 1001. With two decimals
  // 1000.05 / 1.1 is 909.136, giving 909.14 and 90.91. On top of the base, 10 percent of 1000.3 is
  // 100.03.
  const CasoPais casos[] = {
      // tax included, whole units in the national currency
      {"guarani", true, Variant(kPaisParaguai), true, Variant(kReal), 1100, 10, 1000, 100},
      {"guarani, meio para o par", true, Variant(kPaisParaguai), true, Variant(kReal), 1000.5, 10,
       909, 91},
      // two decimals otherwise
      {"moeda estrangeira", true, Variant(kPaisParaguai), true, Variant(kDolar), 1000.05, 10,
       909.14, 90.91},
      {"nota inexistente", true, Variant(kPaisParaguai), false, Variant(kReal), 1000.05, 10,
       909.14, 90.91},
      {"nota sem moeda", true, Variant(kPaisParaguai), true, Variant::Null(), 1000.05, 10, 909.14,
       90.91},
      {"aliquota zero", true, Variant(kPaisParaguai), true, Variant(kReal), 1100, 0, 1100, 0},
      // tax on top of the base
      {"brasil", true, Variant(kBrasil), true, Variant(kReal), 1000.3, 10, 1000.3, 100.03},
      {"pais nulo", true, Variant::Null(), true, Variant(kReal), 1000.3, 10, 1000.3, 100.03},
      {"sem configuracao", false, Variant::Null(), true, Variant(kReal), 1000.3, 10, 1000.3,
       100.03},
  };
  int nota = 0;
  for (const CasoPais& c : casos) {
    SCOPED_TRACE(c.nome);
    // The previous case's row must go, as Configuracao only inserts. The "sem configuracao" case
    // then runs on an empty table.
    Exec("DELETE FROM TALVO.CONFIG_TALVO");
    if (c.configurado) Configuracao(c.pais, Variant(kReal));
    // Invoices of earlier cases stay in the table, so each case takes a new number. The number
    // advances even when no invoice is stored, which keeps "nota inexistente" from finding an
    // older one.
    ++nota;
    if (c.notaExiste) Nota(nota, c.indiceNota);
    const Resultado r = tributado(c.base, c.aliquota, nota);
    EXPECT_DOUBLE_EQ(r.base, c.baseEsperada);
    EXPECT_DOUBLE_EQ(r.imposto, c.impostoEsperado);
  }
}

TEST_F(ImpostoItemBanco, LeOBancoSoQuandoOCalculoPrecisa) {
  Configuracao(Variant(kBrasil), Variant(kReal));
  Nota(1, Variant(kReal));
  // Dropping a table turns a read of it into an error, so a call that does not throw shows that it
  // left the table alone.
  Exec("DROP TABLE TALVO_MAT.ITEM_ENTRADA");
  // An item of 100 in an invoice of 1000 with the given discount.
  auto calcula = [](double descontoNota, double rateia, double calculaImposto) {
    double aliquota = 12, reducao = 0, base = 0, desconto = 0, despesas = 0, imposto = 0;
    CalculaImpostoItem(aliquota, reducao, base, descontoNota, 100, 1000, 0, 0, 0, 1, rateia,
                       desconto, despesas, imposto, 0, calculaImposto, 1, 1, 0, 0, 0);
  };
  // no rounding difference asked for, and none without discount or expenses
  EXPECT_NO_THROW(calcula(10, 0, 1));
  // The rounding difference is asked for here, but without a discount there is nothing to share
  // and the dropped table is not touched.
  EXPECT_NO_THROW(calcula(0, 1, 1));
  // the invoice's items are read, and their failure reaches the caller
  EXPECT_THROW(calcula(10, 1, 1), std::exception);
  // the country is not read when no tax value is computed
  Exec("DROP TABLE TALVO.CONFIG_TALVO");
  // The configuration table is dropped only now, because the earlier calls compute the tax and
  // need the country. With calculaImposto at 0 the same call no longer depends on it.
  EXPECT_NO_THROW(calcula(10, 0, 0));
  EXPECT_THROW(calcula(10, 0, 1), std::exception);
}

TEST_F(ImpostoItemBanco, ConsultasMantidasReleemCadaNotaEOPaisSoQuandoEsquecido) {
  Configuracao(Variant(kPaisParaguai), Variant(kReal));
  Nota(1, Variant(kReal));
  Nota(2, Variant(kDolar));
  // Holds the reads from one call to the next. It is passed by address, so it must outlive the
  // calls that use it.
  ConsultasImpostoItem consultas;
  // tributado() over the held reads
  auto calcula = [&](double valor, double nota) {
    double aliquota = 10, reducao = 0, desconto = 0, despesas = 0, imposto = -1, base = 0;
    CalculaImpostoItem(aliquota, reducao, base, 0, valor, valor, 0, 0, 0, 1, 0, desconto, despesas,
                       imposto, 0, 1, nota, 1, 0, 0, 0, &consultas);
    return Resultado{base, imposto};
  };
  // each call reads its own invoice's currency on the statement held from the first
  struct Caso {
    double valor, nota, base, imposto;
  };
  // Going from invoice 1 to 2 and back to 1 shows that the currency is read again for each call. A
  // value left over from invoice 2 would give 909.55 in the last case instead of 909.
  for (const Caso& c : {Caso{1000.5, 1, 909, 91}, Caso{1000.05, 2, 909.14, 90.91}, Caso{1000.5, 1, 909, 91}}) {
    SCOPED_TRACE(c.nota);
    const Resultado r = calcula(c.valor, c.nota);
    EXPECT_DOUBLE_EQ(r.base, c.base);
    EXPECT_DOUBLE_EQ(r.imposto, c.imposto);
  }
  // the country is kept until forgotten
  Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = :p", {{"p", Variant(kBrasil)}});
  // The table already says kBrasil, yet the result still has the tax included: 91, where tax on
  // top would be 100.05.
  EXPECT_DOUBLE_EQ(calcula(1000.5, 1).imposto, 91);
  // After this the next call reads the country again, and 1000.3 is taxed on top of the base.
  consultas.EsquecePais();
  const Resultado brasil = calcula(1000.3, 1);
  EXPECT_DOUBLE_EQ(brasil.base, 1000.3);
  EXPECT_DOUBLE_EQ(brasil.imposto, 100.03);
}

// ---- rounding difference to the largest item ---------------------------------------

struct CasoRateio {
  const char* nome;
  // Only item 3 is checked; items 1 and 2 are there to take their rounded shares and to compete
  // for the largest value.
  double valores[3];  // VALOR_TOTAL of items 1, 2 and 3; item 3 is the one calculated
  bool item3Gravado;
  double descontoNota, despesasNota;
  double descontoEsperado, despesasEsperadas;  // of item 3
};

TEST_F(ImpostoItemBanco, DiferencaVaiParaOMaiorItem) {
  // In the first case the discount of 1 gives three shares of 0.33, which leaves 0.01 for the
  // largest item: item 3 gets 0.34. If item 1 is larger, item 3 keeps 0.33. Expenses of 2 give
  // 0.67 three times, 0.01 too much, so item 3 drops to 0.66. Shares of 0.25, 0.25 and 0.50 add up
  // exactly.
  const CasoRateio casos[] = {
      {"ultimo e o maior", {33.33, 33.33, 33.34}, true, 1, 0, 0.34, 0},
      {"ultimo nao e o maior", {33.34, 33.33, 33.33}, true, 1, 0, 0.33, 0},
      {"despesas tambem", {33.33, 33.33, 33.34}, true, 1, 2, 0.34, 0.66},
      {"ultimo ainda nao gravado", {33.33, 33.33, 33.34}, false, 1, 0, 0.33, 0},
      {"sem diferenca", {25, 25, 50}, true, 1, 0, 0.50, 0},
  };
  Configuracao(Variant(kBrasil), Variant(kReal));
  int nota = 0;
  for (const CasoRateio& c : casos) {
    SCOPED_TRACE(c.nome);
    ++nota;
    Nota(nota, Variant(kReal));
    const double total = c.valores[0] + c.valores[1] + c.valores[2];
    // the other items hold their own rounded shares
    for (int i = 0; i < 2; ++i) {
      double a = 0, r = 0, b = 0, d = 0, e = 0, v = 0;
      // Plain shares only: neither the rounding difference nor the tax is asked for, so these
      // items keep what their own value gives them.
      CalculaImpostoItem(a, r, b, c.descontoNota, c.valores[i], total, c.despesasNota, 0, 0, 1, 0,
                         d, e, v, 0, 0, nota, 0, 0, 0, 0);
      // Item numbers are the invoice number times ten plus the position, so invoice 2 has 21, 22
      // and 23 and the numbers do not collide between cases.
      Item(nota, nota * 10 + i + 1, c.valores[i], d, e);
    }
    // Stored without shares, since the call below works them out. Without this row item 3 is not
    // among the stored items and gets no difference, as the fourth case shows.
    if (c.item3Gravado) Item(nota, nota * 10 + 3, c.valores[2], 0, 0);
    double a = 12, r = 0, b = 0, d = 0, e = 0, v = 0;
    // The same call for item 3, now with the rounding difference switched on.
    CalculaImpostoItem(a, r, b, c.descontoNota, c.valores[2], total, c.despesasNota, 0, 0, 1, 1, d,
                       e, v, 0, 1, nota, nota * 10 + 3, 0, 0, 0);
    EXPECT_DOUBLE_EQ(d, c.descontoEsperado);
    EXPECT_DOUBLE_EQ(e, c.despesasEsperadas);
    // the stand-alone routine gives the same from the plain shares
    double d2 = double(Arredonda2(c.valores[2] * 100 / total * c.descontoNota / 100));
    double e2 = double(Arredonda2(c.valores[2] * 100 / total * c.despesasNota / 100));
    // The first two arguments are read and written: they enter as plain shares and leave adjusted.
    // The order flips between the pairs, with the discount first in the shares but the expenses
    // first in the invoice totals.
    RateiaDescontoDespesasNota(d2, e2, nota, nota * 10 + 3, c.despesasNota, c.descontoNota,
                               c.valores[2]);
    EXPECT_DOUBLE_EQ(d2, c.descontoEsperado);
    EXPECT_DOUBLE_EQ(e2, c.despesasEsperadas);
  }
}

TEST_F(ImpostoItemBanco, RateioSoContaItensDeUmaNotaGravada) {
  // items whose invoice row is missing cannot be stored: the item's key refuses them
  EXPECT_THROW(Item(7, 71, 33.33, 0.33, 0), platform::Exception);
  double d = 0.33, e = 0;
  // Invoice 7 has no stored items yet, so the share of 0.33 comes back unchanged.
  RateiaDescontoDespesasNota(d, e, 7, 73, 0, 1, 33.34);
  EXPECT_DOUBLE_EQ(d, 0.33);
  Nota(7, Variant(kReal));
  Item(7, 71, 33.33, 0.33, 0);
  Item(7, 72, 33.33, 0.33, 0);
  Item(7, 73, 33.34, 0, 0);
  // Same arguments as before, but now the stored items are found: three shares of 0.33 leave 0.01,
  // and item 73 is the largest.
  RateiaDescontoDespesasNota(d, e, 7, 73, 0, 1, 33.34);
  EXPECT_DOUBLE_EQ(d, 0.34);
  // nothing to hand out without a discount or expenses
  d = 0.33;
  // The items are still stored, so it is the zero totals that stop the adjustment.
  RateiaDescontoDespesasNota(d, e, 7, 73, 0, 0, 33.34);
  EXPECT_DOUBLE_EQ(d, 0.33);
}

TEST_F(ImpostoItemBanco, ItemSemTotalNuncaEOMaior) {
  Nota(8, Variant(kReal));
  // Written by hand because Item() always stores a total, and here VALOR_TOTAL has to be null.
  Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
       "DESCONTO_NOTA) VALUES (81, 8, 0.33)");
  Item(8, 82, 33.33, 0.33, 0);
  Item(8, 83, 33.34, 0, 0);
  double d = 0.33, e = 0;
  RateiaDescontoDespesasNota(d, e, 8, 83, 0, 1, 33.34);
  // Item 83 is still taken as the largest. The 0.33 of the item without a total counts in the sum:
  // 0.33 three times leaves 0.01.
  EXPECT_DOUBLE_EQ(d, 0.34);
}

// ---- deferral edit ------------------------------------------------------------------

class Diferimento : public ImpostoItemBanco {
 protected:
  void SetUp() override {
    // The base fixture comes first, since the inserts below need its database.
    ImpostoItemBanco::SetUp();
    Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DIFERIMENTO) "
         "VALUES ('051', 1)");
    Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DIFERIMENTO) "
         "VALUES ('000', 0)");
    Exec("INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DIFERIMENTO) "
         "VALUES ('090', NULL)");
    // The field is defined before the dataset opens. The record is then left in edit mode so that
    // the routine can write the field through the edit.
    item.AddField("ICMS_DIFERIDO", platform::db::TFieldType::ftFloat);
    item.Open();
    item.AppendRecord({33.0});
    item.Edit();
    fonte.SetDataSet(&item);
    edit.SetDataSource(&fonte);
    edit.SetDataField("ICMS_DIFERIDO");
  }
  double diferido() { return item.FieldByName("ICMS_DIFERIDO").AsFloat(); }

  // Declared in order of dependence. Members are destroyed in reverse, so the edit goes before the
  // source and the dataset it is linked to.
  platform::db::TRxMemoryData item;
  platform::db::TDataSource fonte;
  platform::vcl::TDBEdit edit;
};

struct CasoDiferimento {
  const char* nome;
  const char* cst;
  // 1 enables the edit, 0 or 2 disables it, and -1 makes the routine read the flag stored for cst.
  int diferimento;
  bool habilitado;
};

TEST_F(Diferimento, HabilitaPelaSituacao) {
  const CasoDiferimento casos[] = {
      {"dado 1", "", 1, true},
      {"dado 0", "051", 0, false},
      {"dado outro", "", 2, false},
      {"lido 1", "051", -1, true},
      {"lido 0", "000", -1, false},
      {"sem situacao", "", -1, false},
  };
  for (const CasoDiferimento& c : casos) {
    SCOPED_TRACE(c.nome);
    // Put back for each case, because a case that disables the edit also sets the field to zero.
    item.FieldByName("ICMS_DIFERIDO").SetAsFloat(33);
    HabilitaDiferimento(c.cst, edit, c.diferimento);
    EXPECT_EQ(edit.Enabled(), c.habilitado);
    EXPECT_EQ(edit.Color(), c.habilitado ? platform::vcl::clWhite : platform::vcl::clMenu);
    EXPECT_DOUBLE_EQ(diferido(), c.habilitado ? 33 : 0);
  }
}

TEST_F(Diferimento, SituacaoSemDiferimentoFalhaSemMexerNoEdit) {
  // Enabled beforehand, so the checks after the failure can tell that the routine did not disable
  // it on its way out.
  edit.SetEnabled(true);
  // 090 has a row with a null flag and 999 has no row; both must end in the same conversion error.
  for (const char* cst : {"090", "999"}) {
    SCOPED_TRACE(cst);
    EXPECT_THROW(HabilitaDiferimento(cst, edit, -1), platform::EVariantError);
    EXPECT_TRUE(edit.Enabled());
    EXPECT_DOUBLE_EQ(diferido(), 33);
  }
}

TEST_F(Diferimento, EditSemCampoSoFecha) {
  platform::vcl::TDBEdit solto;
  // The edit has no data source, so there is no field to set to zero. It must still be disabled
  // and take the disabled colour.
  HabilitaDiferimento("", solto, 0);
  EXPECT_FALSE(solto.Enabled());
  EXPECT_EQ(solto.Color(), platform::vcl::clMenu);
}

}  // namespace
