// RegraAutomatica_test.cpp - the material entry with the automatic entry-tax
// rules, played in the item editor: the rules applied and locked, a missing
// rule and its notice, a failing rule, the mode by date and category, the
// material's data and warehouse, the CFOP exit by states, freight and
// change; the rules window and the notice on their own.
#include "entry_invoice/items/tests/ImpostosSuite.h"

#include "core/forms/U_PesquisaGlobal.h"

#include "entry_invoice/items/U_MsgRegraNaoLocalizada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_RegrasImposto.h"
#include "platform/Exception.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/cxVGrid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Fixture for the tests below: SetUp leaves the automatic mode switched on for the invoice, and a
// test that wants rules to be found calls Regras itself. Without that call the lookups meet no
// rule from here, as in JanelaDeRegrasSemIds. Tests of the typed-in path set
// INICIO_IMPOSTO_ENTRADA_AUTO back to NULL.
class RegraAutomatica : public ImpostosSuite {
 protected:
  // The base SetUp has to run first: the UPDATE below needs supplier 90 to exist already, and an
  // UPDATE that matches no row fails silently.
  void SetUp() override {
    ImpostosSuite::SetUp();
    Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (500, 'FORNECEDOR NOVENTA')");
    // JanelaDeRegras reads this CGC back in the IPI grid, next to the name of entity 500, though
    // the rule itself stores only the entity's id.
    Exec("UPDATE TALVO_MAT.FORNECEDOR SET CGC = '12345678000199' WHERE CODIGO_FORNECEDOR = 90");
    // on from the invoice's entry day, 15/03/2024, at 18:00
    Configuracao("INICIO_IMPOSTO_ENTRADA_AUTO = TO_DATE('15/03/2024 18:00', 'DD/MM/YYYY HH24:MI')");
  }
  /// The three rules of category 9; `cfop`, the ST rates and the credit flags as given.
  void Regras(const std::string& cfop = "1102", bool pisCofins = true) {
    // The ids 11, 12 and 13 differ so that a test can tell which rule's id landed in which column
    // of the item. The ST rates 18 and 40 differ for the same reason, and the NULL reduction
    // stands for a value the rule leaves open. `cfop` is joined into the SQL without quotes, so it
    // must be a plain number.
    Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
         "UF_ORIGEM, UF_DESTINO, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO, PERC_ST_INTERNO, "
         "PERC_ST_MVA, CREDITA_ICMS, ALIQUOTA_ORIGEM, DATA_INICIAL, USUARIO_CRIACAO) VALUES (11, 9, 'PR', 'PR', " +
         cfop + ", '010', 12, NULL, 18, 40, 0, 7, TO_DATE('01/01/2024', 'DD/MM/YYYY'), 'FISCAL')");
    // This rule is tied to entity 500, so it depends on the row inserted by SetUp.
    Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
         "ID_ENTIDADE, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, CREDITA_IPI) VALUES (12, 9, 500, '00', 5, 1)");
    // With `pisCofins` false the table gets no row, so the lookup runs without error and finds
    // nothing, which is the case that leads to the notice. The NULL base must leave the base field
    // open to the user, while the other values are fixed.
    if (pisCofins)
      Exec("INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
           "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, CODIGO_SITUACAO_TRIBUTARIA, "
           "ALIQUOTA_PIS, ALIQUOTA_COFINS, CREDITA_PIS, CREDITA_COFINS) VALUES (13, 9, NULL, '2', '50', 1.65, 7.6, "
           "1, 1)");
  }
};

// An ICMS rule with CFOP 1102: written through the CFOP exit, and every fixed field locked.
TEST_F(RegraAutomatica, RegrasAplicadasETravadas) {
  Regras();
  // (the ICMS situation is stored: its tax type comes with the row, as the ICMS tab's exit would set it)
  Sessao(", VALOR_MERCADORIA = 100, CODIGO_SITUACAO_TRIBUTARIA = '010'", [&](TCustomForm&) {
    EXPECT_TRUE(editor->vImpostoEntradaAutomatico);
    EXPECT_TRUE(editor->btnVisualizaRegrasImpostos->Visible());
    // The exit of the material field is what starts the rule lookup; it is called directly here,
    // and everything checked below is its result on the row and on the controls.
    editor->DBEdit1Exit();
    EXPECT_EQ(N("ID_PARAMETRO_IMP_ENT_ICMS"), 11);
    EXPECT_EQ(N("CODIGO_NATUREZA_OPERACAO"), 1102);
    // the CFOP exit ran: its description and default credits
    EXPECT_EQ(S("DESCRICAO_NATUREZA_OPERACAO"), "COMPRA DENTRO DO ESTADO");
    EXPECT_EQ(N("CODIGO_TIPO_CREDITO"), 2);
    // Negating the "or" demands that both the edit and its search button are disabled; a button
    // left enabled would let the user change a fixed CFOP through the lookup.
    EXPECT_FALSE(editor->DBEdit18->Enabled() || editor->b_cfop->Enabled());
    EXPECT_EQ(S("CODIGO_SITUACAO_TRIBUTARIA"), "010");
    EXPECT_EQ(N("ICMS"), 12);
    EXPECT_FALSE(editor->DBEdit4->Enabled());
    EXPECT_TRUE(editor->DBEdit16->Enabled()) << "a rule without reduction leaves it to the user";
    EXPECT_EQ(N("ALIQUOTA_ICMS_ST"), 18) << "the internal ST rate, not the MVA margin";
    EXPECT_EQ(N("ALIQUOTA_ESTADO_ORIGEM"), 7);
    // a credit flag of 0 is written and its box stays locked
    EXPECT_EQ(N("CREDITA_ICMS"), 0);
    EXPECT_FALSE(editor->cbIcms->Enabled());
    EXPECT_EQ(N("ID_PARAMETRO_IMP_ENT_IPI"), 12);
    EXPECT_EQ(S("SITUACAO_TRIBUTARIA_IPI"), "00");
    EXPECT_EQ(N("IPI"), 5);
    EXPECT_EQ(N("CREDITA_IPI"), 1);
    EXPECT_FALSE(editor->DBEditSitIPI->Enabled() || editor->SpeedButton11->Enabled() || editor->cbIpi->Enabled());
    EXPECT_EQ(N("ID_PARAMETRO_IMP_ENT_PISCOFINS"), 13);
    EXPECT_EQ(S("SITUACAO_TRIBUTARIA_PIS"), "50");
    EXPECT_EQ(N("ALIQUOTA_PERCENTUAL_PIS"), 1.65);
    EXPECT_EQ(N("ALIQUOTA_PERCENTUAL_COFINS"), 7.6);
    EXPECT_FALSE(editor->DBEdit50->Enabled());
    EXPECT_TRUE(editor->DBEdit49->Enabled() && editor->b_base_credito->Enabled()) << "no base in the rule";
    EXPECT_FALSE(editor->DBEdit55->Enabled());
  });
  // When all three rules are found nothing may be said to the user, neither a notice nor an error
  // text.
  EXPECT_EQ(Mensagens(), "");
}

// The ICMS and IPI rules exist and only the PIS/COFINS one is missing. The editor's exit opens the
// notice while the editor itself is still open, so the script has to answer two nested windows,
// and the notice's handler runs in the middle of the DBEdit1Exit call.
TEST_F(RegraAutomatica, RegraDePisCofinsAusente) {
  Regras("1102", false);
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = 9 WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
  // Nature 3 and framing 1 are what the notice must show as "Operador Logístico", "Consumidor" and
  // "Pessoa Jurídica"; the table in AvisoPorEnquadramentoENatureza covers other natures.
  Cabecalho("PR", "PR", 3, 1);
  // The presumed credit starts at 3 so that finding it null later proves it was cleared, not
  // merely never filled.
  Item(1, 9, 9, ", VALOR_MERCADORIA = 100, CREDITO_PRESUMIDO_PIS_COFINS = 3");
  itens->Abre(100);
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
  NovoEditor();
  TScriptedDriver script;
  script
      .On("F_Nota_Entrada_Detalhe_Item_Novo",
          [&](TCustomForm& f) {
            // By the time this returns, the notice has been shown, checked by the second handler
            // and closed, so the lines after it see the state the user comes back to.
            editor->DBEdit1Exit();
            EXPECT_EQ(F_MsgRegraNaoLocalizada, nullptr) << "freed once shown";
            // every rule-driven field cleared, the ICMS and IPI values just applied too
            for (const char* c : {"CODIGO_NATUREZA_OPERACAO", "ICMS", "SITUACAO_TRIBUTARIA_IPI", "IPI",
                                  "CODIGO_SITUACAO_TRIBUTARIA", "CREDITO_PRESUMIDO_PIS_COFINS", "CREDITA_IPI"}) {
              SCOPED_TRACE(c);
              EXPECT_TRUE(Q().FieldByName(c).IsNull());
            }
            EXPECT_FALSE(editor->DBEdit18->Enabled() || editor->DBEdit5->Enabled());
            EXPECT_EQ(editor->DBEdit18->Color(), clBtnFace);
            // Cancel drops the pending edit before the form closes, so the cleared fields are not
            // stored.
            Q().Cancel();
            f.Close();
          })
      .On("F_MsgRegraNaoLocalizada", [&](TCustomForm& f) {
        // The cast relies on the script having matched the form by its name, which only this class
        // is expected to carry.
        auto& aviso = static_cast<TF_MsgRegraNaoLocalizada&>(f);
        EXPECT_EQ(F_MsgRegraNaoLocalizada, &aviso);
        EXPECT_FALSE(aviso.gbICMS->Visible());
        EXPECT_FALSE(aviso.gbIPI->Visible());
        EXPECT_TRUE(aviso.gbPISCOFINS->Visible());
        EXPECT_EQ(aviso.DBEdit6->Text(), "Operador Logístico");
        EXPECT_EQ(aviso.DBEdit7->Text(), "Consumidor");
        EXPECT_EQ(aviso.DBEdit15->Text(), "Pessoa Jurídica");
        EXPECT_EQ(aviso.edtDataEntrada->Text(), "15/03/2024");
        EXPECT_EQ(static_cast<TDBText&>(FindOn(f, "DBText2")).Text(), "PARAFUSO");
        // The notice has a fixed size: the resize is refused and the width stays at 618.
        EXPECT_FALSE(aviso.ResizeWindow(800, 600));
        EXPECT_EQ(aviso.Width(), 618);
        UserClick(f, "cxButton1");
      });
  editor->AlteraRegistro(Q());
  // Done is false if a scripted window never opened. Without this check the expectations inside a
  // handler that did not run would go unnoticed.
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// A rule CFOP the CFOP exit rejects: the ICMS block's message carries why, the fields are cleared.
TEST_F(RegraAutomatica, ErroNaRegraDeICMS) {
  // CFOP 5102 is registered here, with OPERACAO 'S', so the exit meets a code that exists and
  // still turns it down.
  Exec("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
       "VALUES (5102, 'VENDA', 'DE', 'S')");
  Regras("5102");
  // ICMS starts at 4, a value no rule holds, so a null afterwards can only come from the clearing.
  Sessao(", VALOR_MERCADORIA = 100, ICMS = 4", [&](TCustomForm&) {
    // EAbort is the VCL's silent exception: it stops the exit without a message of its own, so the
    // explanation has to be on screen before it is thrown.
    EXPECT_THROW(editor->DBEdit1Exit(), platform::EAbort);
    EXPECT_TRUE(Q().FieldByName("ICMS").IsNull());
    // The blocks run in the order ICMS, IPI, PIS/COFINS, and a failure in one stops those after
    // it. A null IPI rule id shows that the chain ended at the first block.
    EXPECT_TRUE(Q().FieldByName("ID_PARAMETRO_IMP_ENT_IPI").IsNull()) << "the IPI block did not run";
  });
  const std::string m = Mensagens();
  EXPECT_NE(m.find("Ocorreu um erro ao buscar as Regras de Impostos de ICMS para entrada desse produto: \r\n"),
            std::string::npos)
      << m;
  // The CFOP's exit said why and aborted: the block does not add the abort's own words.
  EXPECT_EQ(m.find("Operation aborted"), std::string::npos) << m;
}

// A lookup that fails ends its block with the error: the fields are cleared, nothing reads as "no rule".
TEST_F(RegraAutomatica, ErroDoBancoNaRegraDeIPI) {
  Regras();
  // Dropping the table makes the query itself fail with an ORA- error. Merely deleting the rule
  // would give an empty result, which is the "no rule" case with its notice. It has to come after
  // Regras, which inserts into this table.
  Exec("DROP TABLE TALVO_FIS.PARAMETRO_IMP_ENT_IPI");
  Sessao(", VALOR_MERCADORIA = 100, CODIGO_SITUACAO_TRIBUTARIA = '010'", [&](TCustomForm&) {
    EXPECT_THROW(editor->DBEdit1Exit(), platform::EAbort);
    EXPECT_TRUE(Q().FieldByName("ICMS").IsNull()) << "the ICMS values just applied are cleared";
    EXPECT_TRUE(Q().FieldByName("ID_PARAMETRO_IMP_ENT_PISCOFINS").IsNull());
  });
  const std::string m = Mensagens();
  // rfind with position 0 is a "starts with" test: the block's text and the ORA- prefix are fixed,
  // while the rest of the database's message is left free.
  EXPECT_EQ(m.rfind("Ocorreu um erro ao buscar as Regras de impostos de IPI para entrada desse produto: \r\nORA-", 0), 0u)
      << m;
}

// The entry day is 15/03/2024. A start on 15/03 switches the mode on, so the rule's 12 replaces
// the typed ICMS of 4; a start on 16/03 leaves it off and the 4 stays. In the third case the start
// of 01/03 has long passed, but a return category keeps the mode off all the same.
TEST_F(RegraAutomatica, ModoPelaDataEPelaCategoria) {
  Regras();
  struct Caso {
    const char* nome;
    const char* inicio;
    int devolucao;
    bool automatico;
  };
  for (const Caso& c : {Caso{"no dia do início", "15/03/2024", 0, true}, Caso{"um dia antes", "16/03/2024", 0, false},
                        Caso{"categoria de devolução", "01/03/2024", 1, false}}) {
    SCOPED_TRACE(c.nome);
    Configuracao(std::string("INICIO_IMPOSTO_ENTRADA_AUTO = TO_DATE('") + c.inicio + "', 'DD/MM/YYYY')");
    // The flag is written in every round because it stays in the database from one round to the
    // next.
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = " + std::to_string(c.devolucao) +
         " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 9");
    // Items of the previous round are removed, so the session works on a single fresh row.
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao(", VALOR_MERCADORIA = 100, ICMS = 4, CODIGO_SITUACAO_TRIBUTARIA = '010'", [&](TCustomForm&) {
      editor->DBEdit1Exit();
      EXPECT_EQ(editor->vImpostoEntradaAutomatico, c.automatico);
      EXPECT_EQ(editor->btnVisualizaRegrasImpostos->Visible(), c.automatico);
      EXPECT_EQ(N("ICMS"), c.automatico ? 12 : 4);
      EXPECT_EQ(editor->DBEdit4->Enabled(), !c.automatico);
    });
  }
}

// ---- the material's registration ------------------------------------------------------------------

class EntradaMaterial : public RegraAutomatica {
 protected:
  // The NULL must come after the parent's SetUp, which writes a start date; in the other order the
  // automatic mode would stay on and rules would be looked up.
  void SetUp() override {
    RegraAutomatica::SetUp();
    Configuracao("INICIO_IMPOSTO_ENTRADA_AUTO = NULL");
  }
  /// A new item with the material typed in; `depois` sees the row after the exit.
  void NovoItem(const std::string& material, const std::function<void()>& depois, bool abortada = false) {
    itens->Abre(100);
    NovoEditor();
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
      UserType(f, "DBEdit1", material);
      // Moving the focus to DBEdit13 is what fires the exit of DBEdit1, as it would for a user. A
      // refused material shows up as EAbort coming out of the focus change.
      if (abortada)
        EXPECT_THROW(UserFocus(f, "DBEdit13"), platform::EAbort);
      else
        UserFocus(f, "DBEdit13");
      depois();
      // The new row is thrown away once `depois` has looked at it, so one test can call NovoItem
      // several times without leaving items behind.
      Q().Cancel();
      f.Close();
    });
    editor->NovoRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
};

// Three outcomes for the warehouse are played in turn: the material's own, the company's fallback,
// and a refusal. The discount follows the company's parameter unless the product forbids it.
TEST_F(EntradaMaterial, DadosDoMaterialEAlmoxarifado) {
  // Situation 'B' only warns: the message appears, yet the exit goes on and fills every field
  // checked below.
  Exec("UPDATE TALVO_MAT.MATERIAL SET SITUACAO = 'B', DESTACA_IPI_BASE_CALCULO_ICMS = 1 WHERE CODIGO_MATERIAL = 9");
  Exec("INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, DESCONTO_AUTOMATICO_CUSTO, "
       "PERCENTUAL_DESCONTO_CUSTO) VALUES (1, 1, 4)");
  NovoItem("9", [&] {
    EXPECT_EQ(S("NOME_MATERIAL"), "PARAFUSO");
    EXPECT_EQ(S("NCM"), "73181500");
    EXPECT_EQ(S("CODIGO_NCM"), "7318.15.00");
    EXPECT_EQ(N("DESTACA_IPI_BASE_CALCULO_ICMS"), 1);
    EXPECT_EQ(S("DESC_UNIDADE_ENTRADA"), "UNIDADE");
    EXPECT_EQ(N("CODIGO_ALMOXARIFADO"), 9) << "its own warehouse, of the company";
    EXPECT_EQ(N("percentual_desconto"), 4);
  });
  EXPECT_NE(Mensagens().find("Código informado pertence a um material Bloqueado, verifique!"), std::string::npos);

  // its own warehouse in another company: the lowest active stock warehouse of the company
  Exec("UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 12, SITUACAO = NULL WHERE CODIGO_MATERIAL = 9");
  // The parameter row with its 4 per cent is still in place, so the 0 expected below comes from
  // this product's SUBSTITUICAO_PIS_COFINS flag alone.
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA, "
       "SUBSTITUICAO_PIS_COFINS) VALUES (90, 9, 'UN', 1)");
  NovoItem("9", [&] {
    EXPECT_EQ(N("CODIGO_ALMOXARIFADO"), 9);
    EXPECT_EQ(N("percentual_desconto"), 0) << "a product under PIS/COFINS substitution gets no discount";
  });
  // neither: refused
  Exec("UPDATE TALVO_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = NULL WHERE CODIGO_MATERIAL = 8");
  // The blocked-material message is still in the transcript; it is cleared because the next checks
  // compare the whole text, not a part of it.
  ClearTranscript();
  NovoItem("8", [] {}, true);
  EXPECT_EQ(Mensagens(), "Este material não possui almoxarifado !");
  ClearTranscript();
  NovoItem("77", [] {}, true);
  EXPECT_EQ(Mensagens(), "Código Informado não é um material cadastrado!");
}

// ---- the CFOP exit ---------------------------------------------------------------------------------

TEST_F(RegraAutomatica, CFOPPelosEstados) {
  // With the automatic mode off, the CFOP stays open for typing and its exit can be tested without
  // any rule.
  Configuracao("INICIO_IMPOSTO_ENTRADA_AUTO = NULL");
  struct Caso {
    const char* nome;
    const char* ufFornecedor;
    int frete;
    const char* cfop;
    const char* mensagem;  // nullptr: accepted
  };
  // The company is in PR. The first digit of the CFOP has to agree with the supplier's state: 1
  // for the same state, 2 for another state, 3 for abroad (EX). So 2102 passes for SP, and fails
  // for PR and for EX with a different message each.
  const Caso casos[] = {
      {"dentro do estado", "PR", 0, "1102", nullptr},
      {"fora do estado", "SP", 0, "2102", nullptr},
      {"exterior", "EX", 0, "3102", nullptr},
      {"dentro com CFOP de fora", "PR", 0, "2102", "Não pode utilizar este CFOP, pois não é de Dentro do Estado!"},
      {"exterior com CFOP de fora", "EX", 0, "2102",
       "Não pode utilizar esta CFOP, pois não é Exportação/Importação !"},
      {"fora com CFOP de dentro", "SP", 0, "1102", "Não pode utilizar este CFOP, pois não é Fora do Estado!"},
      // a freight invoice takes any entry CFOP and leaves the description alone
      {"frete", "PR", 1, "2102", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ClearTranscript();
    Cabecalho("PR", c.ufFornecedor, 1, 1, c.frete);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao("", [&](TCustomForm& f) {
      UserType(f, "DBEdit18", c.cfop);
      if (c.mensagem) {
        EXPECT_THROW(UserFocus(f, "DBEdit13"), platform::EAbort);
        // After a refusal the focus must still be on the CFOP, so the user can correct it.
        EXPECT_EQ(editor->ActiveControl(), editor->DBEdit18);
      } else {
        UserFocus(f, "DBEdit13");
        // The expected text is built from the first digit: 2102 gives "COMPRA FORA DO ESTADO". For
        // freight the description stays empty, even though 2102 would not be accepted for a PR
        // supplier otherwise.
        EXPECT_EQ(S("DESCRICAO_NATUREZA_OPERACAO"), c.frete ? "" : std::string("COMPRA ") +
                                                                        (c.cfop[0] == '1'   ? "DENTRO DO ESTADO"
                                                                         : c.cfop[0] == '2' ? "FORA DO ESTADO"
                                                                                            : "DO EXTERIOR"));
      }
      // The tab depends on the typed digit alone: a PR supplier with 2102 is refused, and the tab
      // is shown nevertheless.
      EXPECT_EQ(editor->tbDifal->TabVisible(), c.cfop[0] != '1') << "decided also after a refusal";
    });
    EXPECT_EQ(Mensagens(), c.mensagem ? c.mensagem : "");
  }
}

// The lookups: the CFOPs of the invoice's states (any entry CFOP for freight), the PIS/COFINS
// situations written into both columns; each chosen code runs its edit's exit.
TEST_F(RegraAutomatica, Pesquisas) {
  Configuracao("INICIO_IMPOSTO_ENTRADA_AUTO = NULL");
  // The search window is a global that the editor's lookup buttons use, so it must exist before
  // the first click and is freed by the test at the end.
  Application->CreateForm(core::F_PesquisaGlobal2);
  // `listados` holds the codes in the order the search returns them, each followed by a semicolon.
  // They are sorted by name, which is why 2352 and 2556 come before 2102.
  struct Caso {
    int frete;
    const char* listados;
  };
  // 2556 is the demo's interstate purchase for use (src/suite/DemoAreas.cpp), 2352 its freight of a
  // multi-CT-e (src/suite/DemoMde.cpp).
  for (const Caso& c : {Caso{0, "2352;2556;2102;"}, Caso{1, "2352;1551;1556;2556;1102;3102;2102;"}}) {
    SCOPED_TRACE(c.frete);
    Cabecalho("PR", "SP", 1, 1, c.frete);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Item(1, 9, 9);
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
    NovoEditor();
    std::string listados;
    // Builds the handler that plays one search. The inner lambda must capture by copy: it runs
    // only when the window opens, long after the arguments, such as the temporary Variant(2102),
    // are gone. `lista` is a pointer so that the copy still writes into the test's own string.
    auto escolhe = [&](const char* coluna, const Variant& codigo, std::string* lista) {
      return [=](TCustomForm&) {
        auto& q = *core::F_PesquisaGlobal2->Query;
        // Listing the rows leaves the query at its end; Locate then moves it back to the row to be
        // chosen. A null `lista` skips the listing.
        if (lista)
          for (q.First(); !q.Eof(); q.Next()) *lista += q.FieldByName(coluna).AsString() + ";";
        ASSERT_TRUE(q.Locate(coluna, codigo));
        core::F_PesquisaGlobal2->B_OKClick(nullptr);
      };
    };
    TScriptedDriver script;
    script
        .On("F_Nota_Entrada_Detalhe_Item_Novo",
            [&](TCustomForm& f) {
              // Each click opens the search window and returns once it has closed. The two
              // handlers with the same name are used in their order in the script, CFOP first and
              // situation second, so the clicks must keep that order.
              UserClick(f, "b_cfop");
              EXPECT_EQ(N("CODIGO_NATUREZA_OPERACAO"), 2102);
              EXPECT_EQ(N("CODIGO_BASE_CREDITO"), 1) << "the CFOP's exit ran";
              EXPECT_TRUE(editor->tbDifal->TabVisible());
              UserSelectTab(f, "TabSheet13");
              UserClick(f, "b_sit_pis_cofins");
              EXPECT_EQ(S("SITUACAO_TRIBUTARIA_PIS"), "50");
              EXPECT_EQ(S("SITUACAO_TRIBUTARIA_COFINS"), "50");
              EXPECT_EQ(S("descricao_situacao_pis_cofins"), "COM CREDITO");
              Q().Cancel();
              f.Close();
            })
        .On("F_PesquisaGlobal2", escolhe("Código", Variant(2102), &listados))
        .On("F_PesquisaGlobal2", escolhe("Código", Variant("50"), nullptr));
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(listados, c.listados) << "by name";
  }
  // Setting the global to null as well keeps later code from finding a pointer to a freed window.
  FreeAndNil(core::F_PesquisaGlobal2);
}

TEST_F(RegraAutomatica, CFOPTrocadoOuRedigitado) {
  Configuracao("INICIO_IMPOSTO_ENTRADA_AUTO = NULL");
  Cabecalho("PR", "SP");
  // The stored credits 3 and 4 differ from the base 1 that the CFOP brings by default, so it can
  // be seen whether the exit kept them or wrote over them.
  Sessao(", CODIGO_NATUREZA_OPERACAO = 2102, CODIGO_BASE_CREDITO = 3, CODIGO_TIPO_CREDITO = 4", [&](TCustomForm& f) {
    // the same CFOP again keeps the credits
    UserType(f, "DBEdit18", "2102");
    UserFocus(f, "DBEdit13");
    EXPECT_EQ(N("CODIGO_BASE_CREDITO"), 3);
    EXPECT_EQ(N("CODIGO_TIPO_CREDITO"), 4);
    // a CFOP changed replaces them with its defaults
    Cabecalho("PR", "PR");
    // The supplier's state was changed to PR while the editor is open, because 1102 would be
    // refused for a supplier in SP.
    UserType(f, "DBEdit18", "1102");
    UserFocus(f, "DBEdit13");
    EXPECT_EQ(N("CODIGO_BASE_CREDITO"), 1);
    EXPECT_EQ(S("DESCRICAO_TIPO_CREDITO"), "ALIQUOTA BASICA");
    // a CFOP without credits parameterised: cleared and refused
    Exec("DELETE FROM TALVO_FIS.TIPO_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = 1102");
    // The CFOP typed is the one already on the row, yet the missing parameters must be noticed:
    // retyping a code keeps its credits only while the CFOP still has some registered.
    UserType(f, "DBEdit18", "1102");
    EXPECT_THROW(UserFocus(f, "DBEdit13"), platform::EAbort);
    EXPECT_TRUE(Q().FieldByName("CODIGO_BASE_CREDITO").IsNull());
  });
  EXPECT_NE(Mensagens().find("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza "
                             "de Operação, para o CFOP 1102! Por favor, verifique!"),
            std::string::npos);
}

// ---- the notice on its own ------------------------------------------------------------------------

// Each group's framing by its own names; the nature by its name.
TEST_F(RegraAutomatica, AvisoPorEnquadramentoENatureza) {
  struct Caso {
    int natureza, enquadramento;
    const char *nome, *icms, *pisCofins;
  };
  // Nature and framing are decoded separately, and the same framing reads differently in each
  // group: 1 is "Consumidor" for ICMS but "Pessoa Jurídica" for PIS/COFINS, and 3 has a name only
  // in the latter. Codes without a name, such as 0, 5 and 9, must give an empty text, not an
  // error.
  const Caso casos[] = {
      {1, 1, "Distribuidor", "Consumidor", "Pessoa Jurídica"}, {2, 2, "Fabricante", "Simples Nacional", "Pessoa Física"},
      {4, 3, "Importador", "", "Consumidor Final"},             {0, 0, "", "", ""},
      {5, 9, "", "", ""},
  };
  Item(1, 9, 9);
  itens->Abre(100);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Cabecalho("PR", "PR", c.natureza, c.enquadramento);
    // The data source lives on the stack and the notice keeps its address, so it has to outlast
    // the notice; it goes out of scope only after the messages are processed below.
    platform::db::TDataSource nota(&cabecalho);
    auto* aviso = new TF_MsgRegraNaoLocalizada(nullptr);
    aviso->DS_Item = &itens->DS_Item_Entrada;
    aviso->DS_Nota = &nota;
    TScriptedDriver script;
    script.On("F_MsgRegraNaoLocalizada", [&](TCustomForm& f) {
      EXPECT_EQ(aviso->DBEdit6->Text(), c.nome);
      EXPECT_EQ(aviso->DBEdit7->Text(), c.icms);
      EXPECT_EQ(aviso->DBEdit15->Text(), c.pisCofins);
      EXPECT_TRUE(aviso->gbICMS->Visible() && aviso->gbIPI->Visible() && !aviso->gbPISCOFINS->Visible());
      EXPECT_EQ(static_cast<TDBText&>(FindOn(f, "DBText9")).Text(), "FORNECEDOR NOVENTA");
      UserClick(f, "cxButton1");
    });
    // The three flags stand for the ICMS, IPI and PIS/COFINS groups, in that order, and decide
    // which are visible. The call returns when the handler has closed the window.
    aviso->ChamaTela(true, true, false);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    aviso->Free();  // once, though closing released it
    // Handles whatever closing the window left in the message queue, so that a second release of
    // the freed notice would surface in this round.
    Application->ProcessMessages();
  }
}

// ---- the rules window ----------------------------------------------------------------------------

TEST_F(RegraAutomatica, JanelaDeRegras) {
  Regras();
  Sessao(", VALOR_MERCADORIA = 100", [&](TCustomForm& f) {
    // The exit writes the ids 11, 12 and 13 on the item, and the window finds its rules through
    // them; without this call its three grids would be empty.
    editor->DBEdit1Exit();
    TScriptedDriver janela;
    janela.On("F_Nota_Entrada_Detalhe_Item_RegrasImposto", [&](TCustomForm& r) {
      auto& regras = static_cast<TF_Nota_Entrada_Detalhe_Item_RegrasImposto&>(r);
      EXPECT_EQ(regras.Caption(), "Regras de Impostos de Entrada");
      const TcxDBVerticalGrid& icms = *regras.GridICMS;
      // Looks a row up by its field, since positions may shift. The "?" for an absent row cannot
      // be mistaken for the empty text of a row without a value.
      auto texto = [&](const TcxDBVerticalGrid& g, const char* campo) {
        for (int i = 0; i < g.RowCount(); ++i)
          if (g.Rows(i).FieldName == campo) return g.DisplayText(i);
        return std::string("?");
      };
      EXPECT_EQ(texto(icms, "ID_PARAMETRO_IMP_ENT_ICMS"), "11");
      EXPECT_EQ(texto(icms, "DESCRICAO_CATEGORIA_ENTRADA"), "COMPRA");
      EXPECT_EQ(texto(icms, "ALIQUOTA"), "12,00");
      EXPECT_EQ(texto(icms, "DATA_INICIAL"), "01/01/2024 00:00");
      EXPECT_EQ(texto(icms, "DESCRICAO_DIFAL_FORMA_CALCULO"), "Base Única (Por Fora)");
      // The row exists in the grid but is hidden, so it must not appear among VisibleCaptions
      // either.
      EXPECT_FALSE(icms.RowByFieldName("SELECIONADO")->Visible);
      EXPECT_EQ(icms.VisibleCaptions().front(), "Código Regra");
      EXPECT_EQ(texto(*regras.GridIPI, "RAZAO_SOCIAL"), "FORNECEDOR NOVENTA");
      EXPECT_EQ(texto(*regras.GridIPI, "CGC"), "12345678000199");
      EXPECT_EQ(texto(*regras.GridPISCOFINS, "ALIQUOTA_COFINS"), "7,60");
      EXPECT_FALSE(regras.GridPISCOFINS->OptionsData.Editing || regras.GridPISCOFINS->OptionsData.Deleting);
      // The window as the console draws it: the three grids' shown rows, caption and value.
      const std::string desenho = RenderForm(r);
      const std::string golden = "tests/data/regras_imposto.golden";
      // Setting UPDATE_GOLDEN, to whatever value, rewrites the file with the current drawing, and
      // the comparison below then passes by itself, so the changed file has to be read before it
      // is kept. The temporary stream closes at the end of the statement, before the file is
      // opened again. Binary mode keeps the line ends as drawn.
      if (std::getenv("UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << desenho;
      std::ifstream arquivo(golden, std::ios::binary);
      ASSERT_TRUE(arquivo) << "run from src/entry_invoice/items";
      EXPECT_EQ(desenho, std::string(std::istreambuf_iterator<char>(arquivo), {}));
      // ... and as a window renderer is shown it: a vertical grid with one row per shown row.
      const FormView vista = DescribeForm(r);
      // The count guards the loop: if no control were described as a vertical grid, the row checks
      // inside would never run and the test would still pass.
      int verticais = 0;
      for (const ControlView& c : vista.controls)
        if (c.kind == WidgetKind::VerticalGrid) {
          ++verticais;
          EXPECT_EQ(vista.grids.at(std::size_t(c.grid)).rowCount,
                    int(static_cast<TcxDBVerticalGrid&>(FindOn(r, c.name)).VisibleCaptions().size()));
        }
      EXPECT_EQ(verticais, 3);
      UserClick(r, "B_Sair");
    });
    // The handler has to be registered before this click, because the click returns only after the
    // window was shown and closed.
    UserClick(f, "btnVisualizaRegrasImpostos");
    EXPECT_TRUE(janela.Done()) << janela.Pending() << janela.Error();
  });
}

// No rule is registered and the material's exit is not run, so the item carries no rule ids. The
// window must still open, with empty queries and blank grid values.
TEST_F(RegraAutomatica, JanelaDeRegrasSemIds) {
  Sessao("", [&](TCustomForm&) {
    TScriptedDriver janela;
    janela.On("F_Nota_Entrada_Detalhe_Item_RegrasImposto", [&](TCustomForm& r) {
      auto& regras = static_cast<TF_Nota_Entrada_Detalhe_Item_RegrasImposto&>(r);
      EXPECT_TRUE(regras.Q_ICMS.IsEmpty() && regras.Q_IPI.IsEmpty() && regras.Q_PISCOFINS.IsEmpty());
      EXPECT_EQ(regras.GridICMS->DisplayText(1), "");
      // Unlike the notice, this window accepts a new size. Narrowed to 400, it must leave the
      // three groups with an equal width of 100 each.
      EXPECT_TRUE(regras.ResizeWindow(400, 561));
      for (TGroupBox* g : {regras.GroupBox3, regras.GroupBox2, regras.GroupBox1}) EXPECT_EQ(g->Width(), 100);
      UserClick(r, "B_Sair");
    });
    // Calling the handler directly keeps the test independent of whether the button is visible in
    // this session.
    editor->btnVisualizaRegrasImpostosClick(editor->btnVisualizaRegrasImpostos);
    EXPECT_TRUE(janela.Done()) << janela.Pending() << janela.Error();
  });
  // Closing only hides the window: the object stays alive until its editor is freed.
  EXPECT_NE(F_Nota_Entrada_Detalhe_Item_RegrasImposto, nullptr);
  editor->Free();
  // The pointer is cleared at once because it belongs to the fixture and would otherwise still
  // point to the freed editor after the test.
  editor = nullptr;
  EXPECT_EQ(F_Nota_Entrada_Detalhe_Item_RegrasImposto, nullptr) << "freed with the editor";
}

}  // namespace
}  // namespace entry_invoice::teste
