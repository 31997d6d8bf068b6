// RegraImpostoEntrada_test.cpp - the automatic entry-tax rule lookups on a
// small rule table per case, and the configuration switch.
#include "entry_invoice/items/U_RegraImpostoEntrada.h"

#include "core/tests/BancoSuite.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entry_invoice {
namespace {

using platform::Variant;

// The lookups run against real tables, so a case needs only its rows and one expected id. The
// helpers insert the rows, build the dates and reduce a result to the id of the rule that won.
class Regras : public core::teste::BancoSuite {
 protected:
  // Each string is a full VALUES list in the order of `colunas`, pasted into the statement as it
  // stands: text needs its own quotes and an absent value is written NULL. An empty vector inserts
  // nothing, which is the case of a table without rules.
  void Regras_(const char* tabela, const char* colunas, const std::vector<const char*>& linhas) {
    for (const char* l : linhas)
      Exec(std::string("INSERT INTO TALVO_FIS.") + tabela + " (" + colunas + ") VALUES (" + l + ")");
  }
  // The arguments run day, month, year, while EncodeDate takes them the other way round. Dia(15,
  // 3, 2024, 10) is 15/03/2024 at 10:00: the whole part holds the day and the fraction the time,
  // hence the sum.
  static platform::TDateTime Dia(int d, int m, int a, int h = 0, int min = 0) {
    return platform::EncodeDate(a, m, d) + platform::EncodeTime(h, min, 0, 0);
  }
  // A lookup without a match still returns one element, which reads as 0. An empty result gives -1
  // instead, a value no case expects, so it fails the comparison and is never read out of bounds.
  static int Id(const TRetornaRegra& r) { return r.empty() ? -1 : r[0].AsInteger(); }
};

// These nine names give the order of the values in the `regras` strings of kCasosIcms. A column
// moved here must be moved in every one of those rows.
const char* const kColunasIcms =
    "ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO, "
    "NATUREZA_ESTABELECIMENTO, ENQUADRAMENTO_ESTABELECIMENTO, ID_CLASSIFICACAO_FISCAL, "
    "DATA_INICIAL, DATA_FINAL";

// The caller's side holds only what varies: the test passes category 1 and destination 'SP'
// itself, so a row with another category or origin state is there to be passed over.
struct CasoIcms {
  const char* nome;
  std::vector<const char*> regras;  // id, category, origin, destination, nature, framing, NCM, first, last day
  const char* origem;
  int natureza, enquadramento, classificacao;
  int esperado;  // rule id; 0 none
};

// NULL and 0 both mean "any" in a rule's nature, framing and NCM. Two rows in a case are rivals:
// for nature 2, framing 1, NCM 7, rule 12 (nature alone, level 5) loses to rule 13 (framing and
// NCM, level 4) although its id is lower, so the level decides before the id. Only within one
// level does the lowest id win, as 20 does over 21, even though it is inserted second. Ids do not
// repeat over the table, so a wrong result names its row.
const CasoIcms kCasosIcms[] = {
    // levels
    {"nature and framing (2) beat framing and NCM (4)",
     {"10, 1, 'SP', 'SP', 2, 1, NULL, NULL, NULL", "11, 1, 'SP', 'SP', NULL, 1, 7, NULL, NULL"},
     "SP", 2, 1, 7, 10},
    {"framing and NCM (4) beat nature alone (5)",
     {"12, 1, 'SP', 'SP', 2, 0, 0, NULL, NULL", "13, 1, 'SP', 'SP', 0, 1, 7, NULL, NULL"},
     "SP", 2, 1, 7, 13},
    {"NCM alone (6) beats framing alone (7)",
     {"14, 1, 'SP', 'SP', NULL, 1, NULL, NULL, NULL", "15, 1, 'SP', 'SP', NULL, NULL, 7, NULL, NULL"},
     "SP", 2, 1, 7, 15},
    {"all three (1) beat everything",
     {"16, 1, 'SP', 'SP', NULL, NULL, NULL, NULL, NULL", "17, 1, 'SP', 'SP', 2, 1, 7, NULL, NULL"},
     "SP", 2, 1, 7, 17},
    {"a rule for another nature is never taken",
     {"18, 1, 'SP', 'SP', 3, 1, 7, NULL, NULL"}, "SP", 2, 1, 7, 0},
    {"ties in a level go to the lowest id",
     {"21, 1, 'SP', 'SP', NULL, NULL, NULL, NULL, NULL", "20, 1, 'SP', 'SP', 0, 0, 0, NULL, NULL"},
     "SP", 2, 1, 7, 20},
    // nature 0 stored
    {"nature 0 equals a caller's nature 0",
     {"22, 1, 'SP', 'SP', 0, 1, 7, NULL, NULL", "23, 1, 'SP', 'SP', NULL, NULL, 7, NULL, NULL"},
     "SP", 0, 1, 7, 22},
    {"nature 0 is any for a caller's nature 2",
     {"24, 1, 'SP', 'SP', 0, 1, 7, NULL, NULL"}, "SP", 2, 1, 7, 24},
    // states and category
    {"another origin state is never taken",
     {"25, 1, 'SP', 'SP', NULL, NULL, NULL, NULL, NULL"}, "PR", 2, 1, 7, 0},
    {"a rule without origin state is no wildcard",
     {"26, 1, NULL, 'SP', NULL, NULL, NULL, NULL, NULL"}, "SP", 2, 1, 7, 0},
    {"another category is never taken",
     {"27, 2, 'SP', 'SP', NULL, NULL, NULL, NULL, NULL"}, "SP", 2, 1, 7, 0},
    // validity, entry on 15/03/2024 at 10:00
    {"last day the entry day, stored at 23:59",
     {"30, 1, 'SP', 'SP', NULL, NULL, NULL, NULL, TO_DATE('15/03/2024 23:59', 'DD/MM/YYYY HH24:MI')"},
     "SP", 2, 1, 7, 30},
    {"last day the entry day, stored at midnight",
     {"31, 1, 'SP', 'SP', NULL, NULL, NULL, NULL, TO_DATE('15/03/2024', 'DD/MM/YYYY')"},
     "SP", 2, 1, 7, 31},
    {"last day the day before",
     {"32, 1, 'SP', 'SP', NULL, NULL, NULL, NULL, TO_DATE('14/03/2024 23:59', 'DD/MM/YYYY HH24:MI')"},
     "SP", 2, 1, 7, 0},
    {"first day the entry day, stored at 23:59",
     {"33, 1, 'SP', 'SP', NULL, NULL, NULL, TO_DATE('15/03/2024 23:59', 'DD/MM/YYYY HH24:MI'), NULL"},
     "SP", 2, 1, 7, 33},
    {"first day the day after",
     {"34, 1, 'SP', 'SP', NULL, NULL, NULL, TO_DATE('16/03/2024', 'DD/MM/YYYY'), NULL"},
     "SP", 2, 1, 7, 0},
    {"an expired better rule leaves the generic one",
     {"35, 1, 'SP', 'SP', 2, 1, 7, NULL, TO_DATE('01/01/2024', 'DD/MM/YYYY')",
      "36, 1, 'SP', 'SP', NULL, NULL, NULL, NULL, NULL"},
     "SP", 2, 1, 7, 36},
    {"no rule at all", {}, "SP", 2, 1, 7, 0},
};

TEST_F(Regras, ICMS) {
  for (const CasoIcms& c : kCasosIcms) {
    SCOPED_TRACE(c.nome);
    // The cases share one test and so one database: a rule left by the case before could win here.
    Exec("DELETE FROM TALVO_FIS.PARAMETRO_IMP_ENT_ICMS");
    Regras_("PARAMETRO_IMP_ENT_ICMS", kColunasIcms, c.regras);
    // The entry is at 10:00 while validity counts whole days. Rule 31 ends at 00:00 of that day
    // and rule 33 starts at 23:59 of it, and both still apply; a comparison with the time included
    // would drop them.
    const TRetornaRegra r = BuscaRegraImpostoICMS(1, c.origem, "SP", c.natureza, c.enquadramento,
                                                  c.classificacao, Dia(15, 3, 2024, 10));
    EXPECT_EQ(Id(r), c.esperado);
    // The size tells a hit from a miss as well: a rule comes back as a whole row of elements, a
    // miss as the single element 0.
    EXPECT_EQ(r.size(), c.esperado ? std::size_t(kIcmsElementos) : 1u);
    EXPECT_EQ(RegraEncontrada(r), c.esperado != 0);
  }
}

const char* const kColunasIpi =
    "ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, ID_ENTIDADE, ID_CLASSIFICACAO_FISCAL";
// The framing stands before the supplier here and is absent from the IPI list. Both tables share
// CasoFornecedor, so the meaning of a row's third value depends on which list it is inserted with.
const char* const kColunasPis =
    "ID_PARAMETRO_IMP_ENT_PISCOFINS, SEQUENCIAL_CATEGORIA_ENTRADA, ENQUADRAMENTO_ESTABELECIMENTO, "
    "ID_ENTIDADE, ID_CLASSIFICACAO_FISCAL";

struct CasoFornecedor {
  const char* nome;
  std::vector<const char*> regras;  // IPI: id, category, supplier, NCM; PIS/COFINS: id, category, framing, supplier, NCM
  // The IPI lookup takes no framing, so the IPI cases carry 0 here and the value goes unused.
  int enquadramento, entidade, classificacao;
  int esperado;
};

// The levels are supplier and NCM (1), NCM (2), neither (3). Another supplier's rule is not
// excluded but ranks last within its level: with supplier 5, rule 43 for supplier 9 is taken when
// alone, yet 45 without a supplier is preferred to 44 despite its higher id. A different NCM does
// exclude a rule, as 50 shows.
const CasoFornecedor kCasosIpi[] = {
    {"the item's supplier at level 1", {"40, 1, 9, 7", "41, 1, NULL, 7", "42, 1, 5, 7"}, 0, 5, 7, 42},
    {"another supplier's rule alone at level 2", {"43, 1, 9, 7"}, 0, 5, 7, 43},
    {"a generic rule before another supplier's", {"44, 1, 9, 7", "45, 1, NULL, 7"}, 0, 5, 7, 45},
    {"the same at level 3", {"46, 1, 9, NULL", "47, 1, 0, 0"}, 0, 5, 7, 47},
    {"level 2 beats level 3", {"48, 1, NULL, NULL", "49, 1, 9, 7"}, 0, 5, 7, 49},
    {"another NCM is never taken", {"50, 1, NULL, 8"}, 0, 5, 7, 0},
    {"no supplier given", {"51, 1, 9, 7", "52, 1, NULL, 7"}, 0, 0, 7, 52},
};

TEST_F(Regras, IPI) {
  for (const CasoFornecedor& c : kCasosIpi) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_FIS.PARAMETRO_IMP_ENT_IPI");
    Regras_("PARAMETRO_IMP_ENT_IPI", kColunasIpi, c.regras);
    const TRetornaRegra r = BuscaRegraImpostoIPI(1, c.classificacao, c.entidade, Dia(15, 3, 2024));
    EXPECT_EQ(Id(r), c.esperado);
    EXPECT_EQ(r.size(), c.esperado ? std::size_t(kIpiElementos) : 1u);
  }
}

// An NCM match outweighs everything else: rule 73 fits neither the framing nor the supplier but
// has NCM 7, and it beats 72, which fits both but has no NCM. From level 4 on, a foreign framing
// is accepted, as in 68. A caller with framing 0 gets 61, whose framing is null, and not the lower
// id 60.
const CasoFornecedor kCasosPis[] = {
    {"without framing: only a null framing at level 1 or 2", {"60, 1, 1, NULL, 7", "61, 1, NULL, NULL, 7"}, 0, 0, 7, 61},
    {"framing and supplier (1) beat framing alone (2)", {"62, 1, 1, NULL, 7", "63, 1, 1, 5, 7"}, 1, 5, 7, 63},
    {"framing alone (2) beats supplier alone (3)", {"64, 1, NULL, 5, 7", "65, 1, 1, NULL, 7"}, 1, 5, 7, 65},
    {"supplier alone (3) beats NCM alone (4)", {"66, 1, 2, NULL, 7", "67, 1, NULL, 5, 7"}, 1, 5, 7, 67},
    {"another framing at level 4", {"68, 1, 2, NULL, 7"}, 1, 5, 7, 68},
    {"a generic rule before another supplier's at level 4", {"69, 1, 2, 9, 7", "70, 1, 2, NULL, 7"}, 1, 5, 7, 70},
    {"another supplier's rule alone at level 5", {"71, 1, 2, 9, NULL"}, 1, 5, 7, 71},
    {"level 4 beats level 5", {"72, 1, 1, 5, NULL", "73, 1, 2, 9, 7"}, 1, 5, 7, 73},
};

TEST_F(Regras, PisCofins) {
  for (const CasoFornecedor& c : kCasosPis) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS");
    Regras_("PARAMETRO_IMP_ENT_PISCOFINS", kColunasPis, c.regras);
    // NCM, framing and supplier are plain ints in a row here, and the IPI lookup has NCM directly
    // before supplier. Swapped arguments would compile and show only as wrong ids.
    const TRetornaRegra r =
        BuscaRegraImpostoPisCofins(1, c.classificacao, c.enquadramento, c.entidade, Dia(15, 3, 2024));
    EXPECT_EQ(Id(r), c.esperado);
    EXPECT_EQ(r.size(), c.esperado ? std::size_t(kPisElementos) : 1u);
  }
}

// Element i is column i of the returned list: the callers read by index.
TEST_F(Regras, ElementosNaOrdemDasColunas) {
  // Nature, framing, NCM and validity are left out, so the rule is generic and fits the call below
  // whatever those arguments are. The values mostly differ from one another, which makes a shifted
  // index show.
  Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, "
       "SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO, CODIGO_NATUREZA_OPERACAO, "
       "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO, PERC_ST_MVA, ALIQUOTA_DIFERIMENTO, "
       "ALIQUOTA_DIFERENCIAL, CREDITA_ICMS, CREDITA_DIFERENCIAL_ALIQUOTA, FORMATO_ICMS_ST_RETIDO, "
       "ALIQUOTA_ORIGEM, ALIQUOTA_ICMS_INTERNO, DIFAL_FORMA_CALCULO) "
       "VALUES (5, 1, 'PR', 'SP', 2102, '020', 12, 33.33, 40, 10, 6, 1, 0, 2, 12, 18, 'D')");
  const TRetornaRegra icms = BuscaRegraImpostoICMS(1, "PR", "SP", 1, 1, 7, Dia(1, 1, 2025));
  // ASSERT, not EXPECT: after a miss the vector has one element, and the reads by index below
  // would run past its end.
  ASSERT_EQ(icms.size(), std::size_t(kIcmsElementos));
  EXPECT_EQ(icms[kIcmsUFOrigem].AsString(), "PR");
  EXPECT_EQ(icms[kIcmsCFOP].AsInteger(), 2102);
  EXPECT_EQ(icms[kIcmsCST].AsString(), "020");
  EXPECT_DOUBLE_EQ(icms[kIcmsReducao].AsFloat(), 33.33);
  EXPECT_DOUBLE_EQ(icms[kIcmsSTMVA].AsFloat(), 40);
  // The INSERT does not name this column, so null is the right answer; a neighbour's 40 or 10 here
  // would mean that the order has slipped.
  EXPECT_TRUE(icms[kIcmsSTInterno].IsNull());
  EXPECT_DOUBLE_EQ(icms[kIcmsDiferimento].AsFloat(), 10);
  EXPECT_DOUBLE_EQ(icms[kIcmsDiferencial].AsFloat(), 6);
  EXPECT_EQ(icms[kIcmsCreditaDiferencial].AsInteger(), 0);
  EXPECT_EQ(icms[kIcmsFormatoSTRetido].AsInteger(), 2);
  EXPECT_DOUBLE_EQ(icms[kIcmsAliquotaOrigem].AsFloat(), 12);
  EXPECT_DOUBLE_EQ(icms[kIcmsAliquotaInterno].AsFloat(), 18);

  Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, "
       "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, CREDITA_IPI, DEBITA_IPI) "
       "VALUES (6, 1, '049', 5, 1, 0)");
  const TRetornaRegra ipi = BuscaRegraImpostoIPI(1, 7, 5, Dia(1, 1, 2025));
  ASSERT_EQ(ipi.size(), std::size_t(kIpiElementos));
  EXPECT_EQ(ipi[kIpiCST].AsString(), "049");
  EXPECT_DOUBLE_EQ(ipi[kIpiAliquota].AsFloat(), 5);
  // The two flags are stored as 1 and 0 so that exchanging credit and debit cannot pass unnoticed.
  EXPECT_EQ(ipi[kIpiCreditaIPI].AsInteger(), 1);
  EXPECT_EQ(ipi[kIpiDebitaIPI].AsInteger(), 0);

  Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
       "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, "
       "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS, CREDITA_PIS, CREDITA_COFINS) "
       "VALUES (7, 1, '01', '101', '50', 1.65, 7.6, 1, 0)");
  const TRetornaRegra pis = BuscaRegraImpostoPisCofins(1, 7, 1, 5, Dia(1, 1, 2025));
  ASSERT_EQ(pis.size(), std::size_t(kPisElementos));
  EXPECT_EQ(pis[kPisBaseCredito].AsString(), "01");
  EXPECT_EQ(pis[kPisTipoCredito].AsString(), "101");
  EXPECT_EQ(pis[kPisCST].AsString(), "50");
  EXPECT_DOUBLE_EQ(pis[kPisAliquotaPIS].AsFloat(), 1.65);
  EXPECT_DOUBLE_EQ(pis[kPisAliquotaCOFINS].AsFloat(), 7.6);
  // As with the rates 1.65 and 7.6, PIS and COFINS get unequal flags, which tells the two apart.
  EXPECT_EQ(pis[kPisCreditaPIS].AsInteger(), 1);
  EXPECT_EQ(pis[kPisCreditaCOFINS].AsInteger(), 0);
}

// A failing database is reported as such, never as a missing rule.
TEST_F(Regras, ErroDoBancoChegaAoChamador) {
  // With the tables gone the lookups' queries cannot run. Callers that saw the one-element "no
  // rule" answer here would go on without a tax rule.
  Exec("DROP TABLE TALVO_FIS.PARAMETRO_IMP_ENT_ICMS");
  Exec("DROP TABLE TALVO_FIS.PARAMETRO_IMP_ENT_IPI");
  Exec("DROP TABLE TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS");
  EXPECT_THROW(BuscaRegraImpostoICMS(1, "SP", "SP", 1, 1, 7, Dia(1, 1, 2025)), platform::Exception);
  EXPECT_THROW(BuscaRegraImpostoIPI(1, 7, 5, Dia(1, 1, 2025)), platform::Exception);
  EXPECT_THROW(BuscaRegraImpostoPisCofins(1, 7, 1, 5, Dia(1, 1, 2025)), platform::Exception);
}

// The steps build on one another: no row, then a row without a date, then the same row updated
// with a date.
TEST_F(Regras, Configuracao) {
  // no configuration row
  EXPECT_FALSE(ImpostoEntradaAutomatico());
  // Null here against the zero date further down: the start date tells a missing configuration row
  // from a row whose date is empty, although the mode is off in both.
  EXPECT_TRUE(InicioImpostoEntradaAutomatico().IsNull());
  EXPECT_FALSE(ModoImpostoEntradaAutomatico(Dia(1, 1, 2025)));
  // a row without start date: off, the zero date
  Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA) VALUES (1)");
  EXPECT_FALSE(ImpostoEntradaAutomatico());
  EXPECT_DOUBLE_EQ(InicioImpostoEntradaAutomatico().AsDateTime(), 0.0);
  EXPECT_FALSE(ModoImpostoEntradaAutomatico(Dia(1, 1, 2025)));
  // on from 10/03/2024 18:00: by day
  Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = "
       "TO_DATE('10/03/2024 18:00', 'DD/MM/YYYY HH24:MI')");
  EXPECT_TRUE(ImpostoEntradaAutomatico());
  // The stored time is returned unchanged; it is the mode check that ignores it.
  EXPECT_DOUBLE_EQ(InicioImpostoEntradaAutomatico().AsDateTime(), Dia(10, 3, 2024, 18));
  // 08:00 is earlier than the 18:00 of the start, yet the mode is on because the days are equal.
  // One minute before midnight on the 9th it is still off.
  EXPECT_TRUE(ModoImpostoEntradaAutomatico(Dia(10, 3, 2024, 8)));
  EXPECT_FALSE(ModoImpostoEntradaAutomatico(Dia(9, 3, 2024, 23, 59)));
}

}  // namespace
}  // namespace entry_invoice
