// ImpostosItem_test.cpp - the item editor's IPI, PIS/COFINS and IVA tabs and
// the DIFAL: the DIFAL tab's worked cases as one table, the tab's
// visibility by CFOP, the rate differential, the PIS/COFINS defaults by the
// company's regime, the situation exits, the IVA exits and the PIS/COFINS
// credit rates of the item save.
#include "entry_invoice/items/tests/ImpostosSuite.h"

#include "platform/Exception.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

class ImpostosItem : public ImpostosSuite {};

TEST_F(ImpostosItem, RedondaValoresMetadeParaOPar) {
  NovoEditor();
  for (const auto& [valor, esperado] : std::map<double, double>{
           {0.125, 0.12}, {0.375, 0.38}, {2.5, 2.5}, {1100.004, 1100}, {-0.125, -0.12}}) {
    SCOPED_TRACE(valor);
    EXPECT_DOUBLE_EQ(editor->RedondaValores(valor, 2), esperado);
  }
  EXPECT_DOUBLE_EQ(editor->RedondaValores(2.5, 0), 2);
  EXPECT_DOUBLE_EQ(editor->RedondaValores(3.5, 0), 4);
}

// ---- the DIFAL tab --------------------------------------------------------------------------------

struct CasoPartilha {
  const char* nome;
  std::string item;  // ", COL = value ..." of the stored item (VALOR_MERCADORIA 1000, INTER 12 unless set)
  double base, destino, inicio, pobreza;
  const char* aviso = nullptr;  // the warning expected, if any
  double partilha = -1, pobrezaPercentual = -1;  // the row's rates after "Calcular", when checked
};

TEST_F(ImpostosItem, CalcularPartilha) {
  const CasoPartilha casos[] = {
      // W 120, b 880, K 0.20, base 1100, V 100, FCP 20
      {"base dupla", ", FORMA_CALCULO_DIFAL = 'D', DIFAL_ALIQUOTA_ICMS_DESTINO = 18, DIFAL_PERCENTUAL_POBREZA = 2",
       1100, 80, 0, 20},
      {"base dupla, partilha 60",
       ", FORMA_CALCULO_DIFAL = 'D', DIFAL_ALIQUOTA_ICMS_DESTINO = 18, DIFAL_PERCENTUAL_POBREZA = 2, "
       "DIFAL_PERCENTUAL_PARTILHA = 60",
       1100, 48, 32, 20},
      // DEST + POB of 105: K is DEST alone, 0.95; base 880 / 0.05
      {"base dupla, destino e pobreza de 100 ou mais",
       ", FORMA_CALCULO_DIFAL = 'D', DIFAL_ALIQUOTA_ICMS_DESTINO = 95, DIFAL_PERCENTUAL_POBREZA = 10",
       17600, 16500, 0, 100},
      // a destination rate of 100 leaves no base: refused as a missing rate
      {"base dupla, destino 100",
       ", FORMA_CALCULO_DIFAL = 'D', DIFAL_ALIQUOTA_ICMS_DESTINO = 100, DIFAL_PERCENTUAL_POBREZA = 2", 0, 0, 0, 0,
       "A Alíquota UF Término não foi informada."},
      // without reduction and poverty fund the package's base and value stand; empty rates default
      {"base dupla do pacote", ", FORMA_CALCULO_DIFAL = 'D', DIFAL_ALIQUOTA_ICMS_DESTINO = 18", 1073.17, 73.17, 0, 0,
       nullptr, 100, 0},
      // b 900, V 162 - 120; the base written stays the package's 1000
      {"base única com redução",
       ", FORMA_CALCULO_DIFAL = 'U', DIFAL_ALIQUOTA_ICMS_DESTINO = 18, DIFAL_ALIQUOTA_REDUCAO_DESTINO = 10, "
       "DIFAL_PERCENTUAL_POBREZA = 2",
       1000, 42, 0, 18},
      {"base única do pacote",
       ", FORMA_CALCULO_DIFAL = 'U', DIFAL_ALIQUOTA_ICMS_DESTINO = 18, DIFAL_PERCENTUAL_POBREZA = 2", 1000, 60, 0, 20},
      {"sem alíquota de destino", ", FORMA_CALCULO_DIFAL = 'U', DIFAL_BASE_ICMS_DESTINO = 5", 0, 0, 0, 0,
       "A Alíquota UF Término não foi informada."},
      {"sem alíquota interestadual",
       ", FORMA_CALCULO_DIFAL = 'U', DIFAL_ALIQUOTA_ICMS_DESTINO = 18, DIFAL_ALIQUOTA_INTERESTADUAL = 0, "
       "DIFAL_VALOR_ICMS_DESTINO = 9",
       0, 0, 0, 0},
  };
  int seq = 0;
  for (const CasoPartilha& c : casos) {
    SCOPED_TRACE(c.nome);
    ClearTranscript();
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    ++seq;
    Sessao(", VALOR_MERCADORIA = 1000, DIFAL_ALIQUOTA_INTERESTADUAL = 12" + c.item, [&](TCustomForm&) {
      editor->Nota.solicita_boletim_ocorrencia = 1;  // the stored form stands
      editor->btnCalculoDifalClick(editor->btnCalculoDifal);
      EXPECT_DOUBLE_EQ(N("DIFAL_BASE_ICMS_DESTINO"), c.base);
      EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_ICMS_DESTINO"), c.destino);
      EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_ICMS_INICIO"), c.inicio);
      EXPECT_DOUBLE_EQ(N("DIFAL_VALOR_COMBATE_POBREZA"), c.pobreza);
      if (c.partilha >= 0) { EXPECT_DOUBLE_EQ(N("DIFAL_PERCENTUAL_PARTILHA"), c.partilha); }
      if (c.pobrezaPercentual >= 0) { EXPECT_DOUBLE_EQ(N("DIFAL_PERCENTUAL_POBREZA"), c.pobrezaPercentual); }
      EXPECT_FALSE(S("FORMA_CALCULO_DIFAL").empty());
      editor->Nota.solicita_boletim_ocorrencia = 0;
    });
    EXPECT_EQ(Mensagens(), c.aviso ? std::string(c.aviso) + "\r\nPor Favor Verifique!" : "");
  }
}

TEST_F(ImpostosItem, AbaDifalPeloCFOP) {
  for (const auto& [cfop, mostra] : std::map<std::string, bool>{{"2102", true}, {"3102", true}, {"1102", false},
                                                                 {"NULL", false}}) {
    SCOPED_TRACE(cfop);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao(", CODIGO_NATUREZA_OPERACAO = " + cfop, [&](TCustomForm&) {
      EXPECT_EQ(editor->tbDifal->TabVisible(), mostra);
      EXPECT_EQ(editor->tbDifal->Enabled(), mostra);
    });
  }
}

TEST_F(ImpostosItem, DiferencialDeAliquota) {
  // the show recomputes the differential from the internal and origin rates: 18 - 12
  Sessao(", VALOR_MERCADORIA = 1000, BASE_CALCULO_ICMS = 1000, DIFERENCIAL_ALIQUOTA = 6, FORMA_CALCULO_DIFAL = 'U', "
         "BASE_DIFERENCIAL_ALIQUOTA = 5, VALOR_DIFERENCIAL_ALIQUOTA = 1, ALIQUOTA_ICMS_INTERNO = 18, "
         "ALIQUOTA_ESTADO_ORIGEM = 12",
         [&](TCustomForm&) {
           editor->Nota.solicita_boletim_ocorrencia = 1;
           // ticking "Alterar o valor da base" keeps the typed base and opens the edit
           editor->chkLiberaBaseDifal->SetChecked(true);
           EXPECT_DOUBLE_EQ(N("BASE_DIFERENCIAL_ALIQUOTA"), 5);
           EXPECT_FALSE(editor->DBEditBASEDIFERENCIAL->ReadOnly());
           editor->CalculaDifalItem();
           EXPECT_DOUBLE_EQ(N("VALOR_DIFERENCIAL_ALIQUOTA"), 0.3) << "on the typed base";
           // an item without merchandise keeps its differential
           Q().FieldByName("VALOR_MERCADORIA").SetAsFloat(0);
           editor->CalculaDifalItem();
           EXPECT_DOUBLE_EQ(N("BASE_DIFERENCIAL_ALIQUOTA"), 5);
           Q().FieldByName("VALOR_MERCADORIA").SetAsFloat(1000);
           editor->chkLiberaBaseDifal->SetChecked(false);
           EXPECT_TRUE(editor->DBEditBASEDIFERENCIAL->ReadOnly());
           editor->CalculaDifalItem();
           EXPECT_DOUBLE_EQ(N("BASE_DIFERENCIAL_ALIQUOTA"), 1000);
           EXPECT_DOUBLE_EQ(N("VALOR_DIFERENCIAL_ALIQUOTA"), 60);
           // a changed input is computed again; one met before gives what it gave
           for (const auto& [diferencial, valor] : {std::pair{4.0, 40.0}, std::pair{6.0, 60.0}}) {
             Q().FieldByName("DIFERENCIAL_ALIQUOTA").SetAsFloat(diferencial);
             editor->CalculaDifalItem();
             EXPECT_DOUBLE_EQ(N("VALOR_DIFERENCIAL_ALIQUOTA"), valor);
           }
           editor->cbxDifAliquota->SetChecked(true);
           EXPECT_DOUBLE_EQ(N("CREDITA_DIFERENCIAL_ALIQUOTA"), 1);
           editor->Nota.solicita_boletim_ocorrencia = 0;
         });
}

// ---- PIS/COFINS --------------------------------------------------------------------------------------

TEST_F(ImpostosItem, SituacaoPisCofinsPeloRegime) {
  struct Caso {
    const char* regime;
    double pis, cofins;
  };
  for (const Caso& c : {Caso{"NULL", 1.65, 7.6}, Caso{"1", 1.65, 7.6}, Caso{"2", 0.65, 3}}) {
    SCOPED_TRACE(c.regime);
    Exec(std::string("UPDATE TALVO_FIS.EMPRESA SET INCIDENCIA_TRIB_PIS_COFINS = ") + c.regime +
         " WHERE CODIGO_EMPRESA = 1");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao(", SITUACAO_TRIBUTARIA_PIS = '70', VALOR_MERCADORIA = 1000", [&](TCustomForm& f) {
      UserSelectTab(f, "TabSheet13");
      UserType(f, "DBEdit8", "50");
      UserFocus(f, "DBEdit52");
      EXPECT_DOUBLE_EQ(N("ALIQUOTA_PERCENTUAL_PIS"), c.pis);
      EXPECT_DOUBLE_EQ(N("ALIQUOTA_PERCENTUAL_COFINS"), c.cofins);
      EXPECT_EQ(S("descricao_situacao_pis_cofins"), "COM CREDITO");
      EXPECT_DOUBLE_EQ(N("DEDUZ_ICMS_BASE_PIS"), 1);
      EXPECT_DOUBLE_EQ(N("BASE_CALCULO_PIS"), 1000) << "a new situation recomputes the base";
      EXPECT_NEAR(N("VALOR_PIS_NFE"), 1000 * c.pis / 100, 1e-9);
      // type 1 counting for the average cost: both boxes ticked and locked
      EXPECT_TRUE(editor->cbPis->Checked() && editor->cbCofins->Checked());
      EXPECT_FALSE(editor->cbPis->Enabled() || editor->cbCofins->Enabled());
      EXPECT_DOUBLE_EQ(N("CREDITA_PIS"), 1);
      // the same situation again keeps the typed rates
      UserType(f, "DBEdit53", "2");
      UserType(f, "DBEdit8", "50");
      UserFocus(f, "DBEdit54");
      EXPECT_DOUBLE_EQ(N("ALIQUOTA_PERCENTUAL_PIS"), 2);
      EXPECT_DOUBLE_EQ(N("VALOR_PIS_NFE"), 20);
      // a situation of type 2 zeroes rates and values
      UserType(f, "DBEdit8", "70");
      UserFocus(f, "DBEdit52");
      EXPECT_DOUBLE_EQ(N("ALIQUOTA_PERCENTUAL_PIS") + N("ALIQUOTA_PERCENTUAL_COFINS") + N("VALOR_PIS_NFE"), 0);
    });
  }
  EXPECT_EQ(Mensagens(), "");
}

TEST_F(ImpostosItem, SituacaoInexistenteVoltaParaAAba) {
  Sessao(", SITUACAO_TRIBUTARIA_IPI = '00', SITUACAO_TRIBUTARIA_PIS = '50'", [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet12");
    UserType(f, "DBEdit7", "77");
    UserFocus(f, "DBEdit18");
    EXPECT_EQ(editor->PageControl4->ActivePage(), editor->TabSheet12);
    EXPECT_EQ(editor->ActiveControl(), editor->DBEditSitIPI);
    EXPECT_EQ(S("SITUACAO_TRIBUTARIA_IPI"), "77") << "the typed code stays";
    // a cleared situation clears its description
    UserFocus(f, "DBEdit7");
    Q().FieldByName("SITUACAO_TRIBUTARIA_IPI").Clear();
    UserFocus(f, "DBEdit18");
    EXPECT_TRUE(Q().FieldByName("DESCRICAO_SITUACAO_IPI").IsNull());
  });
  EXPECT_NE(Mensagens().find("IPI"), std::string::npos);
}

TEST_F(ImpostosItem, BaseETipoDeCreditoPeloCFOP) {
  Sessao(", CODIGO_NATUREZA_OPERACAO = 1102, CODIGO_BASE_CREDITO = 1", [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet13");
    UserType(f, "DBEdit49", "3");  // allowed for 2102 only
    EXPECT_THROW(UserFocus(f, "DBEdit50"), platform::EAbort);
    EXPECT_EQ(editor->ActiveControl(), editor->DBEdit49);
    UserType(f, "DBEdit49", "1");
    UserFocus(f, "DBEdit50");
    EXPECT_EQ(editor->DBText14->Text(), "AQUISICAO");
  });
  EXPECT_NE(Mensagens().find("Base de Crédito não permitido para o CFOP 1102"), std::string::npos);
}

// ---- IPI ----------------------------------------------------------------------------------------------

TEST_F(ImpostosItem, BaseEAliquotaDoIPI) {
  Sessao(", SITUACAO_TRIBUTARIA_IPI = '00', VALOR_MERCADORIA = 500, BASE_CALCULO_IPI = 500, IPI = 10, "
         "VALOR_IPI_NFE = 50",
         [&](TCustomForm& f) {
           UserSelectTab(f, "TabSheet12");
           UserType(f, "DBEdit5", "5");
           UserFocus(f, "DBEdit47");
           EXPECT_DOUBLE_EQ(N("VALOR_IPI_NFE"), 25);
           UserFocus(f, "DBEdit47");
           Q().FieldByName("BASE_CALCULO_IPI").Clear();  // a cleared base counts as 0
           UserFocus(f, "DBEdit5");
           EXPECT_DOUBLE_EQ(N("VALOR_IPI_NFE"), 0);
           // a situation of another type: rate 0, the base takes the IPI value in
           Q().FieldByName("VALOR_IPI").SetAsFloat(30);
           UserType(f, "DBEdit7", "49");
           UserFocus(f, "DBEdit5");
           EXPECT_DOUBLE_EQ(N("IPI"), 0);
           EXPECT_DOUBLE_EQ(N("BASE_CALCULO_IPI"), 530);
           EXPECT_EQ(S("DESCRICAO_SITUACAO_IPI"), "OUTRAS ENTRADAS");
         });
}

// The show runs the IPI, PIS/COFINS and ISS override boxes as well: a stored override that its tax no longer
// allows (no situation, no ISS base) is unticked and its value edit closed; an allowed one stays open.
TEST_F(ImpostosItem, CaixasDeLiberacaoNaAbertura) {
  struct Caso {
    const char* nome;
    const char* item;
    bool liberado;
  };
  const Caso casos[] = {
      {"sem base de ISS, sem situações", ", BASE_CALCULO_ISS = 0, ALIQUOTA_ISS = 5, VALOR_ISS = 3, "
       "LIBERADO_VALOR_ISS = 1, LIBERADO_VALOR_PIS_NFE = 1, LIBERADO_VALOR_COFINS_NFE = 1, "
       "LIBERADO_VALOR_IPI_NFE = 1", false},
      {"base e alíquota de ISS", ", BASE_CALCULO_ISS = 100, ALIQUOTA_ISS = 5, VALOR_ISS = 6, LIBERADO_VALOR_ISS = 1",
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao(c.item, [&](TCustomForm&) {
      EXPECT_EQ(editor->chkLiberadoISS->Checked(), c.liberado);
      EXPECT_EQ(editor->DBEdit60->ReadOnly(), !c.liberado);
      EXPECT_DOUBLE_EQ(N("LIBERADO_VALOR_ISS1"), c.liberado ? 1 : 0);
      if (!c.liberado) {
        for (TDBCheckBox* caixa : {editor->chkLiberadoPIS, editor->chkLiberadoCOFINS, editor->chkLiberadoIPI})
          EXPECT_FALSE(caixa->Checked()) << caixa->Name();
      }
    });
  }
}

// ---- IVA ----------------------------------------------------------------------------------------------

TEST_F(ImpostosItem, AbaIVA) {
  Configuracao("CODIGO_PAIS_EMPRESA = 5860, MOEDA_NACIONAL = 1");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_INDICE = 1, TOTAL_PRODUTOS = 1100 WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  Cabecalho();
  Sessao(", CODIGO_SITUACAO_TRIBUTARIA = '000', VALOR_MERCADORIA = 1100, BASE_CALCULO_ICMS = 0, ICMS = 5",
         [&](TCustomForm& f) {
           EXPECT_TRUE(editor->TabIVA->TabVisible());
           EXPECT_FALSE(editor->TabSheet12->TabVisible());
           UserType(f, "DBEditAliquotaIVA", "10");
           UserFocus(f, "DBEditBaseIVA");
           EXPECT_DOUBLE_EQ(N("BASE_CALCULO_ICMS"), 1000);
           EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 100);
           // leaving the rate unchanged lowers neither again
           UserFocus(f, "DBEditAliquotaIVA");
           UserFocus(f, "DBEditBaseIVA");
           EXPECT_DOUBLE_EQ(N("BASE_CALCULO_ICMS"), 1000);
           EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 100);
           EXPECT_DOUBLE_EQ(N("TRIBUTACAO_ALTERADA_MANUAL"), 0);
           // a kept base typed: its value at the rate, marked as manual
           UserType(f, "DBEditBaseIVA", "2000");
           UserFocus(f, "DBEditImpostoIVA");
           EXPECT_DOUBLE_EQ(N("BASE_CALCULO_ICMS"), 2000);
           EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 200);
           EXPECT_DOUBLE_EQ(N("TRIBUTACAO_ALTERADA_MANUAL"), 1);
           Q().FieldByName("TRIBUTACAO_ALTERADA_MANUAL").SetAsFloat(0);
           UserType(f, "DBEditImpostoIVA", "150");
           UserFocus(f, "DBEditInciso");
           EXPECT_DOUBLE_EQ(N("VALOR_ICMS_NFE"), 150) << "no recalculation";
           EXPECT_DOUBLE_EQ(N("TRIBUTACAO_ALTERADA_MANUAL"), 1);
           // an empty heading clears its description and keeps the focus
           UserFocus(f, "DBEditRubro");
           Q().FieldByName("CODIGO_SITUACAO_TRIBUTARIA").Clear();
           EXPECT_THROW(UserFocus(f, "DBEditInciso"), platform::EAbort);
           EXPECT_TRUE(Q().FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").IsNull());
         });
}

// ---- the save's credit rates ----------------------------------------------------------------------------

TEST_F(ImpostosItem, AliquotaPisCofinsDoCredito) {
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, CODIGO_EMPRESA, SEQUENCIAL_NATUREZA_OPERACAO, "
       "CODIGO_TIPO_IMPOSTO, ALIQUOTA) VALUES (1, NULL, 1102, 3, 1.65)");
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, CODIGO_EMPRESA, SEQUENCIAL_NATUREZA_OPERACAO, "
       "CODIGO_TIPO_IMPOSTO, ALIQUOTA) VALUES (2, 1, 1102, 4, 7.6)");
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, CODIGO_EMPRESA, SEQUENCIAL_NATUREZA_OPERACAO, "
       "CODIGO_TIPO_IMPOSTO, ALIQUOTA) VALUES (3, 2, 1102, 4, 9)");
  Item(1, 9, 9, ", CODIGO_NATUREZA_OPERACAO = 1102");
  itens->Abre(100);
  NovoEditor();
  EXPECT_DOUBLE_EQ(editor->BuscaAliquotaPisCofins(Q(), 3), 0.0165);
  EXPECT_DOUBLE_EQ(editor->BuscaAliquotaPisCofins(Q(), 4), 0.076) << "the company's own row";
  EXPECT_DOUBLE_EQ(editor->BuscaAliquotaObservacaoImposto(3, 1102, 4), 0) << "another company's row is not read";
  Exec("UPDATE TALVO_FIS.CLASSIFICACAO_FISCAL SET CREDITO_PRESUMIDO_PIS_COFINS = 50");
  EXPECT_DOUBLE_EQ(editor->BuscaAliquotaPisCofins(Q(), 3), 0.00825);
  // a failing query is an error, never a credit rate of 0
  Exec("DROP TABLE TALVO_MAT.OBSERVACAO_IMPOSTO");
  EXPECT_THROW(editor->BuscaAliquotaPisCofins(Q(), 3), platform::Exception);
}

}  // namespace
}  // namespace entry_invoice::teste
