// The payment modalities of a payable title driven from the payable editor
// on the demo database (src/suite/DemoTitulos.cpp): title 501 (open, 2210.00,
// supplier 10). The modality editor's tab per bank and field rules are
// replayed as rows; the before-post rules as a table of cases.
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/DigitoVerificador.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/tests/Modalidades.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ItensRadio.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace payables {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using teste::kEditor;
using teste::Modalidades;

// ---- the tab per bank and the field rules ---------------------------------------------------------

TEST_F(Modalidades, AbaPorBancoERegrasPorModalidade) {
  // NaModalidade opens the modality editor on title 501 and runs the lambda inside it; M() is the
  // modality row being edited. Without further arguments it starts a new row, which is why the
  // first checks are about defaults.
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    // a new row has no paying bank: no tab
    EXPECT_EQ(Visiveis(*e.PageControl1), "");
    EXPECT_EQ(M().FieldByName("MODALIDADE_PAGAMENTO").AsString(), "01");
    // The default is the full amount, so a caller that wants a partial payment must overwrite
    // VALOR, as the later tests do with 10 or 100.
    EXPECT_DOUBLE_EQ(M().FieldByName("VALOR").AsFloat(), 2210.00) << "the whole updated value of the title";
    struct Caso {
      int banco;
      const char* leiaute;
      const char* aba;
    };
    // The layout text matters only for 237: empty and "PAGFOR" both give TabBradesco, while "CNAB
    // 240" gives a page of its own. Banks 0 and 104 have no page, so the expected list is empty.
    const Caso casos[] = {
        {1, "", "TabBrasil"},         {33, "", "TabSantander"},      {41, "", "tabBanrisul"},
        {237, "", "TabBradesco"},     {237, "PAGFOR", "TabBradesco"}, {237, "CNAB 240", "TabBradescoCNAB240"},
        {341, "", "TabItau"},         {356, "", "TabReal"},          {399, "", "TabHSBC"},
        {409, "", "TabUnibanco"},     {745, "", "TabCitibank"},      {637, "", "tabSofisa"},
        {756, "", "TbSSicoob"},       {422, "", "tabSafra"},         {0, "", ""},
        {104, "", ""},
    };
    // One editor serves all rows, so a row also proves that the page of the bank before it was
    // hidden. The closing 0 and 104 rows come after 422 and would fail if tabSafra stayed visible.
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::to_string(c.banco) + " " + c.leiaute);
      Banco(e, c.banco, c.leiaute, "01");
      EXPECT_EQ(Visiveis(*e.PageControl1), c.aba);
    }
    // the field rules as rows: bank, layout, code, FGTS -> sub-tab page control, active page, visible tabs, panels
    struct Regra {
      int banco;
      const char* leiaute;
      const char* codigo;
      const char* fgts;
      const char* paginas;
      const char* ativa;
      const char* abas;
      const char* mostrados;
      const char* escondidos;
    };
    // The first two rows differ only in the FGTS flag: with "1" the tribute page joins the visible
    // tabs, but TabDupBancariaBB stays the active one. Rows for codes such as "18" instead replace
    // the visible page, so the active page and the visible list have to be checked separately.
    const Regra regras[] = {
        {1, "", "11", "0", "pgFormaLancBB", "TabDupBancariaBB", "TabDupBancariaBB", "pnlFavorecidoBB",
         "pnlDadosFavorecidoBB,pnlFGTSBB,pnlDataExercicioBB"},
        {1, "", "11", "1", "pgFormaLancBB", "TabDupBancariaBB", "TabDupBancariaBB,TabTributoBB",
         "pnlFavorecidoBB,pnlFGTSBB,ckPagFGTSBB", "pnlDadosFavorecidoBB"},
        {1, "", "18", "0", "pgFormaLancBB", "TabTributoBB", "TabTributoBB",
         "pnlDataExercicioBB,pnlReceitaTributoBB,pnlValorOutrasEntidadesBB",
         "pnlFavorecidoBB,pnlTipoServicoTributoBB,pnlParcelaTributoBB,ckPagFGTSBB"},
        {341, "", "16", "0", "pgFormaLancItau", "TabTributoItau", "TabCreditoCCItau,TabTributoItau",
         "pnlCodigoPagamento,pnlNumReferenciaItau,pnlValorOutrasEntidadesItau", "pnlDadosFavorecidoItau"},
        {237, "CNAB 240", "22", "0", "pgFormaLancBradesco", "TabTributoBradesco", "TabTributoBradesco",
         "pnlHonorarioBradesco,pnlDividaAtivaTributoBradesco", "pnlCodigoPagamentoBradesco,pnlDadosFavorecidoBradesco"},
        {409, "", "07", "0", "pgFormaLancUnb", "TabTributoUnb", "TabTributoUnb",
         "pnlTipoDocumentoTribUnb,psqCodPagGPSUnb,pnlValorOutrasEntidadesUnb", "pnlReceitaTributoUnb"},
        {745, "", "073", "0", "pgFormaLancCtb", "TabCreditoCCCtb", "TabCreditoCCCtb", "pnlFilialCCCtb", ""},
        {237, "", "07", "0", "PageControl2", "TabSheet_doc", "TabSheet_doc", "", ""},
    };
    for (const Regra& r : regras) {
      SCOPED_TRACE(std::to_string(r.banco) + " " + r.codigo + " FGTS " + r.fgts);
      Banco(e, r.banco, r.leiaute, r.codigo, r.fgts);
      // The cast to a reference throws if the named control is missing its expected type, so a
      // mistyped name in the table stops the test instead of passing unnoticed.
      auto& p = dynamic_cast<TPageControl&>(e.Controle(r.paginas));
      EXPECT_EQ(p.ActivePage()->Name(), r.ativa);
      EXPECT_EQ(Visiveis(p), r.abas);
      // Both arguments are comma-separated control names, the first list expected to be shown and
      // the second hidden; an empty list checks nothing.
      Visibilidade(e, r.mostrados, r.escondidos);
    }
    // the groups lose the bank page control's bold font when their page shows
    EXPECT_EQ(e.PageControl1->Font().Style, fsBold);
    Banco(e, 356, "", "01");
    const modalidade::Aba* real = e.AbaDoBanco(356);
    // Going to the last sub-page and then back to the credit page makes the credit page show while
    // the editor is open, which is the moment the groups drop the bold style.
    real->paginas->SetActivePage(real->subs.back());
    real->paginas->SetActivePage(real->sub(modalidade::Sub::Credito));
    for (const char* g : {"rgTipoPessoaReal", "rgCamaraCompensacaoReal", "rgTipoServicoReal"})
      EXPECT_EQ(e.Controle(g).Font().Style, 0u) << g;
    Banco(e, 1, "", "01");
    EXPECT_EQ(e.Controle("rgTipoPessoaBB").Font().Style, 0u);
    // BB "11" without FGTS sets the service type 98; BB "45" keeps every account edit enabled
    Banco(e, 1, "", "11", "0");
    EXPECT_EQ(M().FieldByName("FINALIDADE_DOC").AsString(), "98");
    // "45" is applied before "05" on the same bank, so the refusal of item 0 below proves that the
    // options are worked out again for a new code and not left as the previous code set them.
    Banco(e, 1, "", "45");
    EXPECT_TRUE(e.Controle("dbCcFornBB").Enabled());
    EXPECT_TRUE(ItemEnabled(dynamic_cast<TCustomRadioGroup&>(e.Controle("rgTipoServicoBB")), 0));
    Banco(e, 1, "", "05");
    EXPECT_FALSE(ItemEnabled(dynamic_cast<TCustomRadioGroup&>(e.Controle("rgTipoServicoBB")), 0));
    // PagFor "30": the DDA detail panel only for a favoured bank other than 237
    for (auto [favorecido, mostra] : {std::pair{0, false}, std::pair{237, false}, std::pair{1, true}}) {
      if (favorecido) M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(favorecido);
      else M().FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
      Banco(e, 237, "", "30");
      EXPECT_EQ(e.Panel14->Visible(), mostra) << favorecido;
    }
    // Itaú's option table: option 4 (Tributos) only for tributes
    Banco(e, 341, "", "16");
    // Item indexes start at zero, so option 4 is index 3 and option 1 is index 0. Switching from
    // "16" to "01" has to flip both, which catches a rule that only ever disables.
    auto& itau = dynamic_cast<TCustomRadioGroup&>(e.Controle("rgTipoServicoItau"));
    EXPECT_TRUE(ItemEnabled(itau, 3));
    EXPECT_FALSE(ItemEnabled(itau, 0));
    Banco(e, 341, "", "01");
    EXPECT_FALSE(ItemEnabled(itau, 3));
    EXPECT_TRUE(ItemEnabled(itau, 0));
  });
}

TEST_F(Modalidades, CodigoDigitadoQueNaoENumero) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    // A tribute code is applied first so that the payment code edit is on the visible page and can
    // take the focus.
    Banco(e, 341, "", "16");
    for (const char* edit : {"dbtCodigoPagamentoItau", "DBEdit2"}) {
      SCOPED_TRACE(edit);
      ClearTranscript();
      UserType(f, edit, "12a");
      // The check runs when the edit is left, so the focus is sent to the other edit of the pair.
      // The abort both stops the move and ends the user action without a second message.
      EXPECT_THROW(UserFocus(f, std::string(edit) == "DBEdit2" ? "dbtCodigoPagamentoItau" : "DBEdit2"), platform::EAbort);
      EXPECT_NE(TranscriptText().find("O código informado (12a) não é um número válido!"), std::string::npos)
          << TranscriptText();
      EXPECT_EQ(f.ActiveControl()->Name(), edit) << "the focus stays";
      // A valid number has to be put back, or the bad text would block the next round, which
      // starts by leaving this edit. The bank edit gets 341 again and the payment code gets 0.
      UserType(f, edit, std::string(edit) == "DBEdit2" ? "341" : "0");
    }
  });
}

TEST_F(Modalidades, SantanderTributoPerdeOFavorecidoNaInsercao) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    // With an ordinary credit the favoured party comes from the title's supplier; this is the
    // contrast for the tribute code below.
    Banco(e, 33, "", "01");
    EXPECT_EQ(M().FieldByName("RAZAO_SOCIAL_FAVORECIDO").AsString(), T().FieldByName("RAZAO_SOCIAL_FORNECEDOR").AsString());
    // Both fields are emptied by hand so that the row has no favoured party when "16" is applied.
    // What they hold afterwards is then the work of that call and not a leftover from "01".
    M().FieldByName("RAZAO_SOCIAL_FAVORECIDO").Clear();
    M().FieldByName("CNPJ_CPF_FAVORECIDO").Clear();
    Banco(e, 33, "", "16");
    EXPECT_TRUE(M().FieldByName("RAZAO_SOCIAL_FAVORECIDO").IsNull()) << "filled (step 4) and emptied (step 9)";
    EXPECT_TRUE(M().FieldByName("CNPJ_CPF_FAVORECIDO").IsNull());
    EXPECT_EQ(dynamic_cast<TTabSheet&>(e.Controle("TabTributoSantander")).Caption(),
              "Tributos e Impostos SEM código de barras - Crédito Conta Corrente");
  });
}

// ---- the save of a row and the before-post rules ---------------------------------------------------

TEST_F(Modalidades, GravaDoEditorComFalhas) {
  // The stored rows are taken as text before the first attempt, to be compared after each failed
  // save.
  const std::string antes = Modalidades501();
  int escritas = 0;
  // The loop makes the nth write fail, for growing n, until a save gets through. If a save makes
  // two writes, rounds 1 and 2 fail, round 3 succeeds and escritas becomes 2. Should all nine
  // rounds fail, escritas stays 0 and the check after the loop reports it.
  for (int n = 1; n < 10; ++n) {
    bool falhou = false;
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
      Banco(e, 341, "", "01");
      M().FieldByName("VALOR").SetAsFloat(100);
      // The failure is armed only after the bank and the value are set, so the count starts with
      // the writes of the save itself.
      platform::db::FailNthWrite(n);
      try {
        UserClick(f, "B_Grava");
      } catch (const platform::Exception&) {
        falhou = true;
      }
      // Zero disarms the failure before anything else touches the database; otherwise a write
      // still waiting to fail could hit the closing of the editor or a later round.
      platform::db::FailNthWrite(0);
      // The fixture is told whether the row was saved, since the editor ends in a different state
      // in the two cases.
      m_gravou = !falhou;
      if (falhou) {
        // After a failed save the row must still be open with the typed value, so that the user
        // can try again without entering it anew.
        EXPECT_TRUE(M().State() == TDataSetState::dsInsert || M().State() == TDataSetState::dsEdit);
        EXPECT_DOUBLE_EQ(M().FieldByName("VALOR").AsFloat(), 100);
      }
    });
    if (!falhou) {
      escritas = n - 1;
      break;
    }
    // Whatever the save had written before the failing write must be undone, so the stored rows
    // equal the snapshot.
    EXPECT_EQ(Modalidades501(), antes);
  }
  EXPECT_GE(escritas, 1);
  // The text is bank, code and value of the stored row. Exactly one row may exist although several
  // attempts were made.
  EXPECT_EQ(Modalidades501(), "341:01:100");
}

TEST_F(Modalidades, RegrasAntesDoPost) {
  // The document check depends on this setting, so it must be on before the cases with a wrong
  // CNPJ are posted.
  Exec("UPDATE TALVO.CONFIG_TALVO SET VALIDAR_CNPJ_CPF = 1");
  struct Caso {
    const char* nome;
    // Fills the row before the post. It may also change the title or the editor, for rules that
    // compare the row with them.
    std::function<void(TQuery&)> prepara;
    const char* mensagem;  ///< "" passes
    // An empty function means no further check; it is run only for rows that pass and before they
    // are cancelled.
    std::function<void(TQuery&)> depois = {};  ///< checks the posted row
  };
  // Builds a filler for a row that is valid for an ordinary credit: 100 is below the title's
  // 2210.00 and the CNPJ has correct digits. The captures are by value because the returned
  // function outlives the parameters. A favoured bank of 0 leaves that field untouched.
  auto linha = [](int banco, const char* modo, int favorecido) {
    return [=](TQuery& m) {
      m.FieldByName("CODIGO_BANCO_MODALIDADE").SetAsInteger(banco);
      m.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(modo);
      if (favorecido) m.FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(favorecido);
      m.FieldByName("VALOR").SetAsFloat(100);
      m.FieldByName("RAZAO_SOCIAL_FAVORECIDO").SetAsString("FAVORECIDO");
      m.FieldByName("TIPO_PESSOA_FAVORECIDO").SetAsString("J");
      m.FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString("11.222.333/0001-81");
    };
  };
  // The base runs first and the variation second, so the variation wins. In "um centavo acima" the
  // base writes 100 and the variation turns it into 2210.01.
  auto com = [](std::function<void(TQuery&)> base, std::function<void(TQuery&)> mais) {
    return [=](TQuery& m) {
      base(m);
      mais(m);
    };
  };
  // Many refusals have a near twin that passes, which pins the border of the rule. 2210.01 is
  // refused and 2210.00 accepted, so the limit is strictly greater; a wrong CNPJ is refused for
  // code "01" but not for the BB tribute "16"; a differing boleto is refused for favoured bank 341
  // but not for 33.
  const Caso casos[] = {
      {"sem banco", [](TQuery& m) { m.FieldByName("VALOR").SetAsFloat(1); }, "É necessário informar o Banco! "},
      {"341 crédito", linha(341, "01", 341), ""},
      {"um centavo acima", com(linha(341, "01", 341), [](TQuery& m) { m.FieldByName("VALOR").SetAsFloat(2210.01); }),
       "O valor a pagar não pode ser maior que o valor do título!"},
      {"o valor inteiro", com(linha(341, "01", 341), [](TQuery& m) { m.FieldByName("VALOR").SetAsFloat(2210.00); }), ""},
      {"CNPJ errado", com(linha(1, "01", 1), [](TQuery& m) { m.FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString("11.222.333/0001-82"); }),
       "CNPJ do Favorecido inválido !"},
      {"CPF de pessoa", com(linha(1, "01", 1), [](TQuery& m) {
         // The person type selects the check: with "F" the same field is tested as a CPF. Changing
         // only the document would leave an 11-digit number to be tested as a CNPJ.
         m.FieldByName("TIPO_PESSOA_FAVORECIDO").SetAsString("F");
         m.FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString("529.982.247-25");
       }), ""},
      {"BB tributo sem checar", com(linha(1, "16", 1), [](TQuery& m) { m.FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString("x"); }), ""},
      {"boleto diferente", com(linha(341, "30", 341), [](TQuery& m) { m.FieldByName("VALOR_DOCUMENTO").SetAsFloat(50); }),
       "Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!"},
      {"boleto do valor", com(linha(341, "30", 341), [](TQuery& m) { m.FieldByName("VALOR_DOCUMENTO").SetAsFloat(2210); }), ""},
      {"boleto do 33", com(linha(341, "30", 33), [](TQuery& m) { m.FieldByName("VALOR_DOCUMENTO").SetAsFloat(50); }), ""},
      {"PIX 45 237 sem conta", com(linha(237, "45", 237), [](TQuery& m) {
         // Key type, key and service type are filled, so the empty account type alone causes the
         // refusal.
         m.FieldByName("TIPO_CHAVE").SetAsString("04");
         m.FieldByName("CHAVE_PIX").SetAsString("abc");
         m.FieldByName("FINALIDADE_DOC").SetAsString("01");
         m.FieldByName("TIPO_CONTA").Clear();
       }), "Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 45.\r\nFavor Verificar!"},
      {"PIX 45 341 sem conta", com(linha(341, "45", 341), [](TQuery& m) {
         // The same gap as in the 237 case passes here: for code "45" the account type is required
         // by bank 237 but not by 341.
         m.FieldByName("TIPO_CHAVE").SetAsString("04");
         m.FieldByName("CHAVE_PIX").SetAsString("abc");
         m.FieldByName("FINALIDADE_DOC").SetAsString("20");
         m.FieldByName("TIPO_CONTA").Clear();
       }), ""},
      {"PIX e-mail", com(linha(341, "45", 341), [](TQuery& m) {
         // Key type "02" makes the key an e-mail, and a text without "@" fails its format.
         m.FieldByName("TIPO_CHAVE").SetAsString("02");
         m.FieldByName("CHAVE_PIX").SetAsString("sem-arroba");
       }), "O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar."},
      {"399 DOC ao mesmo banco", linha(399, "03", 399),
       "Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"},
      {"399 crédito a outro banco", linha(399, "01", 1),
       "Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"},
      {"409 a outro banco", linha(409, "03", 1),
       "Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!."},
      {"756 boleto sem código", linha(756, "11", 756),
       "Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."},
      {"275 CNPJ errado", com(linha(275, "01", 275), [](TQuery& m) { m.FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString("1"); }),
       "CNPJ do Favorecido inválido !"},
      {"275 tributo sem checar", com(linha(275, "22", 275), [](TQuery& m) { m.FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString("1"); }),
       ""},
      {"PIX 47 237 sem conta", com(linha(237, "47", 237), [](TQuery& m) {
         // The QR code and the service type are present; for bank 237 the missing account type is
         // still enough to refuse code "47".
         m.FieldByName("PIX_QRCODE").SetAsString("qr");
         m.FieldByName("FINALIDADE_DOC").SetAsString("01");
         m.FieldByName("TIPO_CONTA").Clear();
       }), "Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor Verificar!"},
      {"PIX 47 341 sem QR", com(linha(341, "47", 341), [](TQuery& m) {
         // For 341 the QR code is the missing field. The message differs from the 237 one because
         // it does not ask for an account type.
         m.FieldByName("PIX_QRCODE").Clear();
         m.FieldByName("FINALIDADE_DOC").SetAsString("20");
       }), "Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor Verificar!"},
      {"PIX 47 237 com conta", com(linha(237, "47", 237), [](TQuery& m) {
         // The account type goes in as "1" and is "01" after the post, so posting also normalises
         // the field to two digits.
         m.FieldByName("PIX_QRCODE").SetAsString("qr");
         m.FieldByName("FINALIDADE_DOC").SetAsString("01");
         m.FieldByName("TIPO_CONTA").SetAsString("1");
       }), "", [](TQuery& m) { EXPECT_EQ(m.FieldByName("TIPO_CONTA").AsString(), "01"); }},
      {"CNAB 240 boleto sem código", com(linha(237, "11", 237), [](TQuery&) {
         // The layout belongs to the editor and not to the row, so it is set on the open form. The
         // later row "PagFor boleto sem código" has the same bank and code without it and passes,
         // which shows that the layout decides.
         F_Titulo_Pagar_Detalhe_Modalidade->leiaute_pagfor = "CNAB 240";
       }), "Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."},
      {"CNAB 240 boleto sem vencimento", com(linha(237, "11", 237), [](TQuery& m) {
         F_Titulo_Pagar_Detalhe_Modalidade->leiaute_pagfor = "CNAB 240";
         // With a barcode present the rule for the missing code is met, and the missing due date
         // becomes the reason for the refusal.
         m.FieldByName("CODIGO_BARRA_BOLETO").SetAsString("23790000000000000000000000000000000000000000");
       }), "Atenção! É obrigatório o preenchimento da data vencimento Por favor verique."},
      {"PagFor boleto sem código", linha(237, "11", 237), "",
       [](TQuery& m) { EXPECT_TRUE(m.FieldByName("CODIGO_BANCO").IsNull()) << "only CNAB 240 and 756 fill it"; }},
      {"boleto do valor aberto", com(linha(341, "30", 341), [this](TQuery& m) {
         // The title's open value is moved away from 2210 so that only a comparison with this
         // field can accept 1500. VALOR stays at 100, under the limit on the amount to pay.
         T().FieldByName("VALOR_ABERTO").SetAsFloat(1500);
         m.FieldByName("VALOR_DOCUMENTO").SetAsFloat(1500);
       }), ""},
      {"boleto do valor atualizado", com(linha(341, "30", 341), [this](TQuery& m) {
         // Here the updated value is the one changed. Together with the row above this shows that
         // a boleto may match either amount of the title.
         T().FieldByName("VALOR_ATUALIZADO").SetAsFloat(2300.5);
         m.FieldByName("VALOR_DOCUMENTO").SetAsFloat(2300.5);
       }), ""},
      {"237 terceiro conta com hífen", com(linha(237, "31", 237), [](TQuery& m) {
         // The account may hold digits only for this code; the message repeats the account so that
         // the user can find it in the register.
         m.FieldByName("CODIGO_AGENCIA_FORNECEDOR").SetAsString("1234");
         m.FieldByName("CONTA_CORRENTE_FORNECEDOR").SetAsString("1234-5");
       }), "Atenção! A Conta Corrente informada(1234-5) possui caracteres especiais. Verifique o cadastro de Entidades!"},
      {"237 terceiro digitos calculados", com(linha(237, "31", 237), [](TQuery& m) {
         // Agency and account arrive without check digits and the post has to work them out.
         m.FieldByName("CODIGO_AGENCIA_FORNECEDOR").SetAsString("1234");
         m.FieldByName("CONTA_CORRENTE_FORNECEDOR").SetAsString("1234567");
       }), "", [](TQuery& m) {
         // The weights run 2 to 7 from the right and then start again at 2. For the agency, 4*2 +
         // 3*3 + 2*4 + 1*5 = 30, the remainder is 8 and the digit is 11 - 8 = 3. For the account
         // the leading 1 takes weight 2 again, giving 106, remainder 7 and digit 4.
         EXPECT_EQ(m.FieldByName("DIGITO_AGENCIA_FORNECEDOR").AsString(), "3");  // 0001234: 30 mod 11 = 8
         EXPECT_EQ(m.FieldByName("DIGITO_CONTA_FORNECEDOR").AsString(), "4");    // 1234567: 106 mod 11 = 7
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new editor is opened for each case, so a layout or a title value changed by one case does
    // not reach the next through the form.
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade&, TCustomForm&) {
      c.prepara(M());
      // Cleared after the row is prepared, so only messages raised by the post are searched.
      ClearTranscript();
      bool recusado = false;
      try {
        // The dataset is posted directly and not through the save button, which shows that these
        // rules hang on the post itself and hold for whatever code posts the row.
        M().Post();
      } catch (const platform::EAbort&) {
        recusado = true;
      }
      // Only an abort counts as a refusal; any other exception leaves the lambda and fails the
      // test. The transcript is printed so that an unexpected refusal shows its reason.
      EXPECT_EQ(recusado, std::string(c.mensagem) != "") << TranscriptText();
      if (recusado) {
        EXPECT_NE(TranscriptText().find(c.mensagem), std::string::npos) << TranscriptText();
      } else {
        if (c.depois) c.depois(M());
        // The accepted row is dropped from the pending updates so that it is not written to the
        // database. This has to follow the check of the posted row, which needs the row in place.
        M().CancelUpdates();
      }
    });
  }
}

TEST_F(Modalidades, Santander33LimpaOCodigoDeBarras) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade&, TCustomForm&) {
    // The fields are set directly, without the helper that applies the screen rules, so the
    // barcode can only be cleared by the post.
    M().FieldByName("CODIGO_BANCO_MODALIDADE").SetAsInteger(33);
    M().FieldByName("MODALIDADE_PAGAMENTO").SetAsString("01");
    M().FieldByName("VALOR").SetAsFloat(10);
    M().FieldByName("CODIGO_BARRA_BOLETO").SetAsString("123");
    M().Post();
    EXPECT_TRUE(M().FieldByName("CODIGO_BARRA_BOLETO").IsNull());
    M().CancelUpdates();
  });
}

TEST_F(Modalidades, AberturaDaGradeGravaOValorCarteira) {
  // opening the grid from its tab stores the free value of the open title; a failing write leaves it as it was
  int escritas = 0;
  // As with the save of a row, n grows until the opening gets through, and the writes it needs are
  // then n - 1. If no round succeeds, escritas stays 0 and the check after the loop fails.
  for (int n = 1; n < 8; ++n) {
    bool falhou = false;
    Lista(501);
    TScriptedDriver script;
    // The handler runs while the editor is open, started by the click on B_Altera further down; it
    // must therefore be registered before that click.
    script.On(kEditor, [&](TCustomForm& f) {
      platform::db::FailNthWrite(n);
      try {
        // Selecting the tab is the action under test: it opens the grid and triggers the write
        // that the armed failure may hit.
        UserSelectTab(f, "TabSheet4");
      } catch (const platform::Exception&) {
        falhou = true;
      }
      platform::db::FailNthWrite(0);
      if (falhou) {
        // Read from the database and not from the open form, so it proves that nothing of the
        // failed write was stored.
        EXPECT_EQ(Guardado("VALOR_CARTEIRA", 501), "0");
      }
      EXPECT_TRUE(f.Showing());
      // Leaving asks about changes only when the title has some. The answer is no, so the value
      // checked at the end comes from opening the tab and not from a save on exit.
      if (T().UpdatesPending() || core::RegistroAlterado(&T())) script.Reply(mrNo, "Dados alterados");
      UserClick(f, "B_Sair");
    });
    // An empty handler keeps errors that reach the application from interrupting the round. It is
    // removed right after the click so that later errors are not swallowed as well.
    Application->OnException = [](TObject*, const std::exception&) {};
    m_lista->B_Altera->Click();
    Application->OnException = nullptr;
    m_lista->Free();
    // The next round opens another list, so the pointer to the freed one must not be kept.
    m_lista = nullptr;
    if (!falhou) {
      escritas = n - 1;
      break;
    }
  }
  EXPECT_GE(escritas, 1);
  // The open title has no modality rows yet, so the free value is the whole 2210.
  EXPECT_EQ(Guardado("VALOR_CARTEIRA", 501), "2210");
}

TEST_F(Modalidades, TituloDeClienteListaSuasModalidades) {
  // a client's title has no supplier: its rows are listed all the same, with the totals
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
       "CODIGO_CLIENTE, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, CODIGO_INDICE, DATA_EMISSAO, "
       "DATA_VENCIMENTO) VALUES (506, 1, 1, 20, 11, 'C1', 10, 'D', 1, TRUNC(SYSDATE), TRUNC(SYSDATE) + 5)");
  // The digit line consists of a run of 1s, then 2s, 3s and 4s, so the block column checked below
  // shows at once whether it cuts at the right places.
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
       "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, LINHA_DIGITAVEL_BOLETO) "
       "VALUES (90, 506, 10, '01', 341, '111111111111222222222222333333333333444444444444')");
  // An account of another bank is stored beside the row; the query must still return one record
  // and not multiply it by joined accounts.
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, CODIGO_BANCO, "
       "AGENCIA, CONTA, ATIVA) VALUES (5, 110, 237, '2290', '778811', 1)");
  Lista(501);
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    auto& e = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
    TQuery& q = *e.Q_Titulo_Modalidade;
    // The editor stands on title 501, so its own query is closed, pointed at 506 and reopened.
    // This tests the real SQL of the grid without editing the client's title.
    q.Close();
    q.ParamByName("SEQUENCIAL_TITULO_PAGAR").SetAsInteger(506);
    q.Open();
    // A fatal check, because the field reads below need a record; it leaves only this handler and
    // not the whole test.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("BANCO_MODALIDADE").AsString(), "Banco Itaú S.A.");
    EXPECT_EQ(q.FieldByName("LINHA_DIGITAVEL_BLOCO3").AsString(), "333333333333");
    EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_TOTAL_LANCADO").AsFloat(), 10);
    if (T().UpdatesPending() || core::RegistroAlterado(&T())) script.Reply(mrNo, "Dados alterados");
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  // Problems met while the script drove the editor are collected there, so this is where they
  // become test failures.
  EXPECT_EQ(script.Error(), "");
}

TEST_F(Modalidades, FavorecidoDoTituloComOTipoDaConta) {
  // supplier 10 pays supplier 11 into a person's account: the person type is the account's, the document a CPF
  Exec("UPDATE TALVO.CONFIG_TALVO SET VALIDAR_CNPJ_CPF = 1");
  // The account belongs to entity 110 but names 111 as favoured party, with type "F" and a CPF, so
  // the values expected below cannot come from the supplier's own company data.
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, ID_ENTIDADE_FAVORECIDO, "
       "CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, TIPO_PESSOA_FAVORECIDO, CGC) "
       "VALUES (1, 110, 111, 1, '1234', '5', '777', '9', 'F', '52998224725')");
  // The title is what links the favoured party and the account, so it must be changed before the
  // editor reads it.
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET CODIGO_FAVORECIDO = 11, ID_CONTA_CORRENTE_ENTIDADE = 1 "
       "WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    Banco(e, 1, "", "01");
    EXPECT_EQ(M().FieldByName("TIPO_PESSOA_FAVORECIDO").AsString(), "F");
    EXPECT_EQ(M().FieldByName("CNPJ_CPF_FAVORECIDO").AsString(), "52998224725");
    EXPECT_EQ(M().FieldByName("CONTA_CORRENTE_FORNECEDOR").AsString(), "777");
    // The account is fixed by the title, so the row offers neither the button that updates the
    // supplier's register nor a free account edit.
    EXPECT_FALSE(e.B_AtualizaCadForn->Enabled());
    EXPECT_TRUE(dynamic_cast<TDBEdit&>(e.Controle("dbCcFornBB")).ReadOnly());
    M().FieldByName("VALOR").SetAsFloat(10);
    ClearTranscript();
    // The document check is switched on above, so this passes only if type and document fit
    // together; a CPF tested as a CNPJ would be refused.
    M().Post();  // the CPF passes for the person
    EXPECT_EQ(TranscriptText(), "");
    M().CancelUpdates();
  });
}

TEST_F(Modalidades, BanrisulPixNaGravacao) {
  struct Caso {
    const char *modo, *camara, *tipo, *chave, *mensagem;
  };
  // The rows fail one step further each time: "01" is not a PIX code, then "45" lacks its key
  // type, then it has the type "02" but no key. The clearing code stays the same, so only the
  // added data moves the check on.
  const Caso casos[] = {
      {"01", "009", "", "", "Somente é permitido PIX"},
      {"45", "009", "", "", "obrigatório o campo \"Tipo PIX\""},
      {"45", "009", "02", "", "obrigatório o campo \"CHAVE PIX\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modo) + " " + c.tipo);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
      Banco(e, 41, "", c.modo);
      M().FieldByName("CODIGO_COMPENSACAO").SetAsString(c.camara);
      // An empty text in the table means null for the key type, so the field is cleared instead of
      // being given an empty string.
      if (*c.tipo) M().FieldByName("TIPO_CHAVE").SetAsString(c.tipo);
      else M().FieldByName("TIPO_CHAVE").Clear();
      M().FieldByName("CHAVE_PIX").SetAsString(c.chave);
      ClearTranscript();
      // Unlike the table of post rules, this goes through the save button, because the check
      // belongs to the save of the form. The message has been shown by then and the abort adds
      // none.
      EXPECT_THROW(UserClick(f, "B_Grava"), platform::EAbort) << "the save stops silently";
      EXPECT_NE(TranscriptText().find(c.mensagem), std::string::npos) << TranscriptText();
      EXPECT_NE(TranscriptText().find(".:: Opção Não Disponível ::."), std::string::npos);
      EXPECT_TRUE(M().State() == TDataSetState::dsInsert) << "stays open, nothing posted";
    });
  }
  // Read once after all cases: none of the refused saves may have left a row behind.
  EXPECT_EQ(Modalidades501(), "");
}

TEST_F(Modalidades, PixBanrisulPorDadosBancariosGuardaAConta) {
  // shown again, a "45" row loses its account, unless Banrisul pays it by bank data (key type "05")
  for (auto [banco, tipo, conta] : {std::tuple{41, "05", "55021"}, std::tuple{341, "04", ""}}) {
    // Both rounds insert the same key, so the row of the first must go before the second is
    // stored.
    Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE");
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
         "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, TIPO_CHAVE, CHAVE_PIX, CODIGO_BANCO_FORNECEDOR, "
         "CONTA_CORRENTE_FORNECEDOR, PIX_QRCODE) VALUES (91, 501, 10, '45', " + std::to_string(banco) + ", '" + tipo +
         "', 'k', 341, '55021', 'qr')");
    // The structured binding is copied into a capture of its own because C++17 does not let a
    // lambda capture it directly. The false at the end of the call shows the stored row instead of
    // starting a new one, which is the case under test.
    NaModalidade(501, [&, conta = conta](TF_Titulo_Pagar_Detalhe_Modalidade&, TCustomForm&) {
      EXPECT_EQ(M().FieldByName("CONTA_CORRENTE_FORNECEDOR").AsString(), conta);
      // The QR code goes in both rounds, even where the account is kept, since a "45" row is paid
      // by key or bank data and not by QR code.
      EXPECT_TRUE(M().FieldByName("PIX_QRCODE").IsNull());
    }, false);
  }
}

TEST_F(Modalidades, NotaFechadaSoConsultaEExclusao) {
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
       "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE) VALUES (92, 501, 10, '01', 341)");
  // a closed invoice's title: the bank tabs and the save disabled
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    // The page of the stored bank is still shown so that the row can be read, although nothing on
    // it can be changed.
    EXPECT_EQ(Visiveis(*e.PageControl1), "TabItau");
    EXPECT_FALSE(e.B_Grava->Enabled());
    EXPECT_FALSE(e.DBEdit2->Enabled());
    // The edits are read-only while the save button and the bank edit are disabled, so the two
    // states need different checks.
    EXPECT_TRUE(dynamic_cast<TDBEdit&>(e.Controle("dbeValorItau")).ReadOnly()) << "its edits locked";
  }, false, [](TF_Titulo_Pagar_Detalhe& t) { t.v_nota_entrada_fechado = true; });
  // the row deleted from the grid after the question
  Lista(501);
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheet4");
    // A second driver inside the handler answers the question raised by the delete button; it must
    // exist before the click, which does not return until the question is answered.
    TScriptedDriver pergunta;
    pergunta.Reply(mrYes, "Deseja excluir registro?");
    UserClick(f, "SpeedButton3");
    // The grid is checked while the editor is still open, and the database once more at the end,
    // so a row removed from the screen alone would be noticed.
    EXPECT_EQ(F_Titulo_Pagar_Detalhe->Q_Titulo_Modalidade->RecordCount(), 0) << "reopened";
    if (T().UpdatesPending() || core::RegistroAlterado(&T())) script.Reply(mrNo, "Dados alterados");
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  EXPECT_EQ(Modalidades501(), "");
}

TEST_F(Modalidades, PagForEHsbcArmamSuasSubAbasNaAbertura) {
  // a stored row shown again: Bradesco PagFor and HSBC pick their sub-tab, caption and editable edits by its code
  Exec("UPDATE TALVO_FIN.BANCO SET LEIAUTE_PAGFOR = 'PAGFOR' WHERE CODIGO_BANCO = 237");
  struct Caso {
    int banco;
    const char *codigo, *ativa, *caption;
    bool valorSomenteLeitura;
    const char *mostrados, *escondidos;
  };
  // Codes "01" and "05" share a page and differ in caption and in which of two controls shows;
  // "03", "07" and "08" share another and differ in the date edit. The value is read-only for
  // "02", "07" and "31". Checking the page alone would miss these differences.
  const Caso pagFor[] = {
      {237, "01", "TabSheet_cc", "Crédito em Conta Corrente", false, "AdrockRadioGroup5", "dtHoraConsultaSaldo"},
      {237, "02", "TabSheet_ChequeOp", "Cheque OP", true, "", ""},
      {237, "03", "TabSheet_doc", "DOC - Documento de Ordem de Crédito", false, "", "AdrockDBDateTimeEdit4"},
      {237, "05", "TabSheet_cc", "Crédito em Conta Corrente Real Time", false, "dtHoraConsultaSaldo", "AdrockRadioGroup5"},
      {237, "07", "TabSheet_doc", "TED CIP", true, "AdrockDBDateTimeEdit4", ""},
      {237, "08", "TabSheet_doc", "TED STR", false, "AdrockDBDateTimeEdit4", ""},
      {237, "31", "TabSheet_terceiro", "Título de Terceiro", true, "", ""},
  };
  // Replaces the stored row by one with the given bank and code. The favoured bank is 1 for a 237
  // row and 341 otherwise; the bank names expected in the labels below follow from this choice.
  auto guarda = [&](int banco, const char* codigo) {
    Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE");
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
         "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, CODIGO_BANCO_FORNECEDOR) VALUES (93, 501, 10, '" +
         std::string(codigo) + "', " + std::to_string(banco) + ", " + (banco == 237 ? "1" : "341") + ")");
  };
  for (const Caso& c : pagFor) {
    SCOPED_TRACE(c.codigo);
    guarda(c.banco, c.codigo);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
      EXPECT_EQ(Visiveis(*e.PageControl1), "TabBradesco");
      EXPECT_TRUE(e.PageControl2->Visible());
      EXPECT_EQ(e.PageControl2->ActivePage()->Name(), c.ativa);
      EXPECT_EQ(e.PageControl2->ActivePage()->Caption(), c.caption);
      std::string abas = Visiveis(*e.PageControl2);
      // The DDA page may or may not follow. For "TabSheet_cc,TabDDA" the search cuts at the comma;
      // when it finds nothing, the whole text is compared.
      EXPECT_EQ(abas.substr(0, abas.find(",TabDDA")), c.ativa) << "one of the four pages; the DDA page its own";
      EXPECT_EQ(e.DBEdit1->ReadOnly(), c.valorSomenteLeitura);
      Visibilidade(e, c.mostrados, c.escondidos);
      // Only the third-party title shows the name of the favoured bank. The name appears without a
      // visit to the bank edit, so opening the row must run the same step as leaving that edit.
      if (std::string(c.codigo) == "31") {
        EXPECT_EQ(dynamic_cast<TLabel&>(e.Controle("lbbanco")).Caption(), "Banco do Brasil SA") << "the bank exit ran";
      }
    }, false);
  }
  // HSBC: agency (DBEdit7, DBEdit9) and account (DBEdit8, DBEdit10) editable 1, read-only 0, unchanged -1
  struct Hsbc {
    const char *codigo, *ativa, *caption;
    int agencia, conta;
    bool finalidadeSomenteLeitura, inss;
  };
  // Agency and account are locked independently: "02" leaves only the agency open, "05" only the
  // account. Code "34" is the one that locks the purpose group and shows the INSS edit.
  const Hsbc hsbc[] = {
      {"01", "TabSheet1", "Crédito em Conta Corrente", 1, 1, false, false},
      {"02", "TabSheet1", "Crédito Administrativo", 1, 0, false, false},
      {"03", "TabSheet1", "DOC - Documento de Ordem de Crédito", 1, 1, false, false},
      {"05", "TabSheet1", "Crédito em Conta Poupança", 0, 1, false, false},
      {"07", "TabSheet1", "Emissão de Cheque Salário", 0, 0, false, false},
      {"34", "TabSheet1", "Arrecadação de Tributos Federeais", 0, 0, true, true},
      {"30", "TabSheet2", "Liquidação de Títulos em Carteira de Cobrança no HSBC", -1, -1, false, false},
      {"31", "TabSheet2", "Liquidação de Títulos em Carteira em outros Bancos", -1, -1, false, false},
  };
  for (const Hsbc& c : hsbc) {
    SCOPED_TRACE(std::string("399 ") + c.codigo);
    guarda(399, c.codigo);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
      EXPECT_EQ(Visiveis(*e.PageControl1), "TabHSBC");
      EXPECT_EQ(Visiveis(*e.PageControl3), c.ativa) << "the only visible page";
      EXPECT_EQ(e.PageControl3->ActivePage()->Name(), c.ativa);
      EXPECT_EQ(e.PageControl3->ActivePage()->Caption(), c.caption);
      for (auto [edit, on] : {std::pair{e.DBEdit7, c.agencia}, std::pair{e.DBEdit9, c.agencia},
                              std::pair{e.DBEdit8, c.conta}, std::pair{e.DBEdit10, c.conta}}) {
        // The boleto codes use the other page, and their rows make no statement about these edits.
        if (on < 0) continue;
        EXPECT_EQ(edit->ReadOnly(), on == 0) << edit->Name();
        // The colour has to follow the lock, so that a read-only edit also looks like one to the
        // user.
        EXPECT_EQ(edit->Color(), on ? clWindow : clMenu) << edit->Name();
      }
      // The two pages carry different controls: the credit page has the purpose and INSS fields,
      // the boleto page the name of the favoured bank.
      if (std::string(c.ativa) == "TabSheet1") {
        EXPECT_EQ(e.AdrockDBRadioGroup12->ReadOnly, c.finalidadeSomenteLeitura);
        EXPECT_EQ(e.DBEdit11->Visible(), c.inss);
      } else {
        EXPECT_EQ(dynamic_cast<TLabel&>(e.Controle("Label21")).Caption(), "Banco Itaú S.A.") << "the bank exit ran";
      }
    }, false);
  }
}

// ---- tribute codes and the two lists -----------------------------------------------------------

TEST_F(Modalidades, CodigosDeTributoEListas) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    // the GPS list runs with its quoted names, 76 rows ordered by document type
    auto q = core::NovaQuery();
    // The column names are quoted because they hold accents, a space and mixed case; Oracle folds
    // unquoted names to upper case and would not find them.
    q->SQL.SetText("SELECT \"Código\", \"Tipo documento\" FROM (" + e.SQL_TipoDocUnb() + ") WHERE \"Código\" = 2100");
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->FieldByName("Tipo documento").AsString(), "3");
    q->Close();
    // the codes per document type, each once
    const std::pair<const char*, const char*> porTipo[] = {
        {"1", "1201,3204,4006,6440"},
        {"2", "6009,6106,6203,6300,8001,8109,8133,8141,8150,8168,8176,8206,8257"},
        {"3", "2003,2011,2020,2100,2119,2305,2402,2437,2445,2500,2607,2615,2631,2640,2909,2917,3000,4103,4316,5037,"
              "5045,5053,5061,5088,5096,5100,5118,5126,5134,6408"},
        {"6", "2208,2216,2321,2429,2658,2682,2704,2712,2801,2810,3107,6432"},
        {"7", "1007,1104,1120,1147,1406,1457,1503,1554,1600,1651,1708,6467"},
        {"8", "6459,9008,9016"},
        {"9", "4200,4308"},
    };
    q->SQL.SetText("SELECT \"Tipo documento\", \"Código\" FROM (" + e.SQL_TipoDocUnb() + ") ORDER BY 1, 2");
    q->Open();
    // Collects the codes of a type into one comma-separated text, in the order of the query: type
    // "1" grows from "1201" to "1201,3204" and so on. A code listed twice would appear twice in
    // the text and break the comparison.
    std::map<std::string, std::string> lidos;
    for (; !q->Eof(); q->Next()) {
      std::string& l = lidos[q->Fields(0).AsString()];
      l += (l.empty() ? "" : ",") + q->Fields(1).AsString();
    }
    q->Close();
    // This must come before the loop below, because looking up a missing type with [] would add it
    // to the map. The size check also reports a type that is in the query but not in the table.
    EXPECT_EQ(lidos.size(), std::size(porTipo));
    for (auto [tipo, codigos] : porTipo) EXPECT_EQ(lidos[tipo], codigos) << "type " << tipo;
    q->SQL.SetText("SELECT \"Descrição\" FROM (" + e.SQL_TipoDocUnb() + ") WHERE \"Código\" IN (1007, 2208) ORDER BY \"Código\"");
    q->Open();
    EXPECT_EQ(q->Fields(0).AsString(), "Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP");
    q->Next();
    EXPECT_EQ(q->Fields(0).AsString(), "Empresas em Geral CEI");
    q->Close();
    // Run without an outer ORDER BY, so the first row shows the list's own order, which is the one
    // the user sees.
    q->SQL.SetText(e.SQL_TipoDocUnb());
    q->Open();
    EXPECT_EQ(q->FieldByName("Tipo documento").AsString(), "1") << "ordered by document type";
    // the Citibank branches
    M().FieldByName("CODIGO_FILIAL").SetAsString("010");
    e.dbeFilialCitiBankExit(nullptr);
    EXPECT_EQ(e.lblFilialCitiBank->Caption(), "CURITUBA");
    // The unknown branch is tried after a known one, so that there is a caption to clear.
    M().FieldByName("CODIGO_FILIAL").SetAsString("002");
    e.dbeFilialCitiBankExit(nullptr);
    EXPECT_EQ(e.lblFilialCitiBank->Caption(), "");
    // strict: a known code fills key and description; an unknown one says so and clears them
    M().FieldByName("CODIGO_PARAMETRO_PAG_INSS").SetAsInteger(2100);
    e.CodigoPagamentoExit(nullptr);
    EXPECT_EQ(M().FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").AsInteger(), 1);
    EXPECT_EQ(M().FieldByName("DESCRICAO_PARAMETRO_PAG_INSS").AsString(), "Empresas em Geral CNPJ");
    ClearTranscript();
    M().FieldByName("CODIGO_PARAMETRO_PAG_INSS").SetAsInteger(9999);
    e.CodigoPagamentoExit(nullptr);
    EXPECT_NE(TranscriptText().find("Código de Pagamento não localizado!"), std::string::npos);
    EXPECT_TRUE(M().FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").IsNull());
    EXPECT_EQ(M().FieldByName("CODIGO_PARAMETRO_PAG_INSS").AsInteger(), 9999) << "the code stays";
    // The valid code puts key 1 back first. Only then does the key still being 1 after code 0
    // prove that zero leaves the row alone instead of clearing it.
    M().FieldByName("CODIGO_PARAMETRO_PAG_INSS").SetAsInteger(2100);
    e.CodigoPagamentoExit(nullptr);
    ClearTranscript();
    M().FieldByName("CODIGO_PARAMETRO_PAG_INSS").SetAsInteger(0);
    e.CodigoPagamentoExit(nullptr);
    EXPECT_EQ(M().FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").AsInteger(), 1) << "code 0 looks nothing up";
    EXPECT_EQ(TranscriptText(), "");
    // lenient (HSBC): an unknown code clears the key too, without a message
    M().FieldByName("CODIGO_PARAMETRO_PAG_INSS").SetAsInteger(2100);
    e.DBEdit11Exit(nullptr);
    EXPECT_EQ(M().FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").AsInteger(), 1);
    ClearTranscript();
    M().FieldByName("CODIGO_PARAMETRO_PAG_INSS").SetAsInteger(9999);
    e.DBEdit11Exit(nullptr);
    EXPECT_TRUE(M().FieldByName("ID_PARAMETRO_PAGAMENTO_INSS").IsNull());
    EXPECT_EQ(TranscriptText(), "");
    // FGTS ticked on a new row: contributor type 2
    M().FieldByName("PAGAMENTO_FGTS").SetAsString("1");
    e.PagamentoFgtsClick(nullptr);
    EXPECT_EQ(M().FieldByName("TIPO_CONTRIBUINTE").AsString(), "2");
  });
  // ticked on a stored row: the contributor type stays
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
       "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, TIPO_CONTRIBUINTE) VALUES (94, 501, 10, '11', 1, '1')");
  // The stored row already has contributor type 1. Only the default is tied to a new row; the
  // panels still react to the tick.
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    M().FieldByName("PAGAMENTO_FGTS").SetAsString("1");
    e.PagamentoFgtsClick(nullptr);
    EXPECT_EQ(M().FieldByName("TIPO_CONTRIBUINTE").AsString(), "1");
    EXPECT_TRUE(e.Controle("pnlFGTSBB").Visible()) << "the screen follows the tick";
  }, false);
}

TEST_F(Modalidades, CodigoGpsETipoDeDocumentoCadaUmOSeu) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    Banco(e, 409, "", "07");
    // Both buttons open the same list and choose the same line, code 2100 of document type 3. One
    // must take the code from it and the other the type.
    for (auto [botao, coluna, esperado, outra] :
         {std::tuple{"psqCodPagGPSUnb", "CODIGO_RECEITA_TRIBUTO", "2100", "TIPO_DOCUMENTO"},
          std::tuple{"psqTipoDocUnb", "TIPO_DOCUMENTO", "3", "CODIGO_RECEITA_TRIBUTO"}}) {
      SCOPED_TRACE(botao);
      // Both columns are emptied in each round, otherwise the value written in the first would
      // make the null check of the second fail.
      M().FieldByName("CODIGO_RECEITA_TRIBUTO").Clear();
      M().FieldByName("TIPO_DOCUMENTO").Clear();
      TScriptedDriver dialogo;
      // The list opens inside the button's click, so its handler has to be ready before; it places
      // the cursor on the line and confirms.
      dialogo.On("F_PesquisaGlobal", [&](TCustomForm& p) {
        ASSERT_TRUE(core::F_PesquisaGlobal->Query->Locate("Código", Variant(2100)));
        UserClick(p, "B_OK");
      });
      dynamic_cast<TSpeedButton&>(e.Controle(botao)).Click();
      // Without this check a button that opened no list would be reported only as a wrong column
      // value.
      EXPECT_TRUE(dialogo.Done());
      EXPECT_EQ(M().FieldByName(coluna).AsString(), esperado);
      EXPECT_TRUE(M().FieldByName(outra).IsNull()) << "each lookup writes only its own column";
    }
  });
}

TEST(DigitoVerificador, CpfECnpjPublicados) {
  // The first CNPJ digit comes from a weighted sum of 102: the remainder by 11 is 3, and 11 - 3 =
  // 8. The second comes from 120, remainder 10, which gives 1. Changing only the last digit must
  // therefore fail.
  EXPECT_TRUE(core::ValidaCNPJ("11222333000181"));
  EXPECT_FALSE(core::ValidaCNPJ("11222333000182"));
  EXPECT_TRUE(core::ValidaCPF("52998224725"));
  EXPECT_FALSE(core::ValidaCPF("52998224726"));
  // Equal digits satisfy the arithmetic: the sums 54 and 65 both leave remainder 10 and give digit
  // 1. Such numbers are refused only because of a separate rule.
  EXPECT_FALSE(core::ValidaCPF("11111111111"));
}

TEST(ArredondaCasas, MeioParaOPar) {
  EXPECT_DOUBLE_EQ(TF_Titulo_Pagar_Detalhe::ArredondaCasas(2, 0.125), 0.12);
  EXPECT_DOUBLE_EQ(TF_Titulo_Pagar_Detalhe::ArredondaCasas(2, 0.135), 0.14);
  EXPECT_DOUBLE_EQ(TF_Titulo_Pagar_Detalhe::ArredondaCasas(2, 2210.004), 2210.00);
}

}  // namespace
}  // namespace payables
