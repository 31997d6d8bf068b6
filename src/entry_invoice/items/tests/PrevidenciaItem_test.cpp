// PrevidenciaItem_test.cpp - an item's social-security retention: the
// suite's calculation, the totals and overrides as case tables, the tax
// type's rates by the supplier, the base proposal, the rate edits, the
// service code, and the processes window (stored item, owner company's
// suspensions, the sum written back, a failing item save).
#include "entry_invoice/items/tests/ImpostosSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Processos.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entry_invoice::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Form name under which the script registers the step for the processes window.
constexpr const char* kProcessos = "F_Nota_Entrada_Detalhe_Item_Processos";

// Fixture for the retention tab. A test queues process rows with Processo, then opens a session
// with Sessao. ComItem turns the queue into stored rows alongside the item, so rows must be queued
// before the session starts.
class PrevidenciaItem : public ImpostosSuite {
 protected:
  // The rates of type 7 all differ (11, 3.5, 4, 3, 2), so an assertion can tell which column a
  // field was filled from. Type 6 is closed to general use and linked to one category, which lets
  // a test reach a type that exists but is not offered.
  void SetUp() override {
    ImpostosSuite::SetUp();
    const char* const linhas[] = {
        "INSERT INTO TALVO_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, ENTRADA, REINF_RETENCAO_PREVIDENCIARIA, "
        "PERMITIR_TODAS_CATEGORIAS, REINF_ALIQUOTA_PRINCIPAL, REINF_ALIQUOTA_CPRB, REINF_ALIQUOTA_15_ANOS, "
        "REINF_ALIQUOTA_20_ANOS, REINF_ALIQUOTA_25_ANOS, PERMITIR_ALIQUOTAS_DIVERSAS) "
        "VALUES (7, 'INSS RETIDO', 1, 1, NULL, 11, 3.5, 4, 3, 2, 0)",
        // offered only to category 8
        "INSERT INTO TALVO_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, ENTRADA, REINF_RETENCAO_PREVIDENCIARIA, "
        "PERMITIR_TODAS_CATEGORIAS, REINF_ALIQUOTA_PRINCIPAL) VALUES (6, 'OUTRA CATEGORIA', 1, 1, 0, 11)",
        "INSERT INTO TALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA (CODIGO_TIPO_IMPOSTO, SEQUENCIAL_CATEGORIA_ENTRADA) "
        "VALUES (6, 8)",
        "INSERT INTO TALVO_FIS.REINF_CLASSIFICACAO_SERVICO (CODIGO, DESCRICAO) VALUES ('100000001', 'LIMPEZA')",
    };
    for (const char* l : linhas) Exec(l);
  }
  // Disarms the write fault before the base class cleans up. A test that stops between arming and
  // disarming would otherwise leave the fault waiting for a later write.
  void TearDown() override {
    platform::db::FailNthWrite(0);
    ImpostosSuite::TearDown();
  }
  /// The session of the fixture on the retention tab.
  /// A process row of item 1 (its values after the item's key), stored with the session's item.
  void Processo(const std::string& valores) { m_processos.push_back(valores); }
  // Inserts the queued rows and then empties the queue, so a second session in the same test does
  // not insert the same rows with the same ids again.
  void ComItem() override {
    for (const std::string& v : m_processos)
      Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA_PROCESSO (ID_ITEM_ENTRADA_PROCESSO, SEQUENCIAL_ITEM_ENTRADA, TIPO, "
           "ID_REINF_PROCESSO_SUSPENSAO, VALOR) VALUES (" + v + ")");
    m_processos.clear();
  }
  // Each entry is SQL text in the insert's column order: row id, item, type, suspension id, value.
  // It is pasted in unquoted, so strings carry their own quotes and an absent suspension is
  // written NULL.
  std::vector<std::string> m_processos;
  // Hides the base version to add two things: the retention tab is selected before the action
  // runs, and an exception from the action is recorded as a test failure.
  void Sessao(const std::string& extra, const std::function<void(TCustomForm&)>& acao,
              TScriptedDriver* script = nullptr) {
    const auto naAba = [acao](TCustomForm& f) {
      UserSelectTab(f, "tbPrevidencia");
      // The message is recorded here because code further up may handle the exception. Rethrowing
      // still unwinds the session as if there were no wrapper.
      try {
        acao(f);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        throw;
      }
    };
    // An empty action is passed on empty. Wrapped, it would look callable to the base class and
    // throw bad_function_call when run.
    ImpostosSuite::Sessao(extra, acao ? std::function<void(TCustomForm&)>(naAba) : acao, script);
  }
  /// Leaves `edit` for a control whose exit does nothing.
  static void Sai(TCustomForm& f, const char* edit) {
    // Focus goes to the edit first, so that moving on really leaves it, wherever the focus was
    // before.
    UserFocus(f, edit);
    UserFocus(f, "DBEditNCM");
  }
};

// ---- the calculation ------------------------------------------------------------------------------

TEST_F(PrevidenciaItem, ProcedimentoDaSuite) {
  struct Caso {
    double base, aliquota, b15, a15, b20, a20, b25, a25, principal, adicional;
  };
  // First row: 1000 at 11% is 110 and 200 at 4% is 8. Third row: 333.33 at 3.5% is 11.66655,
  // rounded to 11.67. Its two additional parts are 1.005 each and sum to 2.01; rounding them
  // separately would give 1.01 + 1.01 = 2.02.
  const Caso casos[] = {
      {1000, 11, 200, 4, 0, 0, 0, 0, 110, 8},
      {0.5, 1, 0, 0, 0, 0, 0, 0, 0.01, 0},  // 0.005: half away from zero
      {333.33, 3.5, 100, 1.005, 100, 1.005, 0, 0, 11.67, 2.01},  // additional summed before rounding
  };
  NovoEditor();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.base);
    auto& p = *editor->strprcdCalculaPrevidencia;
    // The order must match the procedure's parameter positions, because the loop assigns by index
    // while the results are read by name. Slots 2 and 9 are loaded with 9, a number that no case
    // expects as a result.
    const double entradas[] = {c.base, c.aliquota, 9, c.b15, c.a15, c.b20, c.a20, c.b25, c.a25, 9};
    for (int i = 0; i < 10; ++i) p.Params[i].SetAsFloat(entradas[i]);
    p.ExecProc();
    EXPECT_DOUBLE_EQ(p.ParamByName("p_valor_principal").AsFloat(), c.principal);
    EXPECT_DOUBLE_EQ(p.ParamByName("p_valor_adicional").AsFloat(), c.adicional);
  }
}

// One row of the totals table. The expected general total is the principal total plus the
// additional retention; the principal total may be negative.
struct CasoTotal {
  const char* nome;
  std::string item;  ///< ", COL = value ..." of the stored item
  double processo;   ///< a principal process row of this value (0: none)
  double retencao, total, adicional, geral;
};

// Leaving a base recalculates; the totals are retention - subcontractors - processes, unrounded.
TEST_F(PrevidenciaItem, TotaisPorSaidaDaBase) {
  // First case: 1000 at 11% gives 110, less 20 for subcontractors and 30 for the process leaves
  // 60; 200 at 4% adds 8, so 68 overall. Second case: 100 at 10% gives 10, less 30 leaves -20,
  // which is kept and not raised to zero.
  const CasoTotal casos[] = {
      {"base 1000 a 11%, 15 anos 200 a 4%",
       ", PREV_POSSUI_CONTRIBUICAO = 1, PREV_BASE_CALCULO = 1000, PREV_ALIQUOTA = 11, "
       "PREV_RETENCAO_SUBCONTRATADO = 20, PREV_BASE_15_ANOS = 200, PREV_ALIQUOTA_15_ANOS = 4",
       30, 110, 60, 8, 68},
      {"retenção menor que a dos subcontratados",
       ", PREV_POSSUI_CONTRIBUICAO = 1, PREV_BASE_CALCULO = 100, PREV_ALIQUOTA = 10, PREV_RETENCAO_SUBCONTRATADO = 30",
       0, 10, -20, 0, -20},
  };
  int seq = 0;
  for (const CasoTotal& c : casos) {
    SCOPED_TRACE(c.nome);
    // Every case stores item 1 afresh, so the item and process rows of the previous case have to
    // go first.
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA_PROCESSO");
    // A principal row without a suspension. The running number gives each inserted row its own id.
    if (c.processo > 0) Processo(std::to_string(++seq) + ", 1, 'P', NULL, " + std::to_string(c.processo));
    Sessao(c.item, [&](TCustomForm& f) {
      EXPECT_TRUE(editor->edtPrevBaseCalculo->Enabled()) << "the retention is on";
      // Nothing is typed: passing through the base is enough to recalculate. The stored item has
      // no retention value, so the 110 or 10 checked below has to come from this exit.
      Sai(f, "edtPrevBaseCalculo");
      EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_PRINCIPAL"), c.retencao);
      EXPECT_DOUBLE_EQ(N("PREV_TOTAL_PRINCIPAL"), c.total);
      EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_ADICIONAL"), c.adicional);
      EXPECT_DOUBLE_EQ(N("PREV_TOTAL_GERAL"), c.geral);
    });
  }
}

// A ticked override keeps the typed retention (only the totals follow); unticking recalculates.
TEST_F(PrevidenciaItem, RetencaoLiberada) {
  // Must be queued before Sessao. Its 30 is part of both totals checked below.
  Processo("1, 1, 'P', NULL, 30");
  Sessao(", PREV_POSSUI_CONTRIBUICAO = 1, PREV_BASE_CALCULO = 1000, PREV_ALIQUOTA = 11, "
         "PREV_RETENCAO_SUBCONTRATADO = 20, PREV_RETENCAO_PRINCIPAL = 110",
         [&](TCustomForm& f) {
           EXPECT_FALSE(editor->edtPrincipalRetApurada->Enabled());
           UserClick(f, "chkLiberaRetencaoPrincipal");
           EXPECT_TRUE(editor->edtPrincipalRetApurada->Enabled());
           EXPECT_FALSE(editor->edtPrincipalRetApurada->ReadOnly());
           EXPECT_EQ(editor->edtPrincipalRetApurada->Color(), RGB(255, 255, 174));
           UserType(f, "edtPrincipalRetApurada", "90");
           Sai(f, "edtPrincipalRetApurada");
           // 90 typed, less 20 for subcontractors and 30 for the process, is 40.
           EXPECT_DOUBLE_EQ(N("PREV_TOTAL_PRINCIPAL"), 40);
           // Without the override this exit would put back 1000 at 11%, which is 110.
           Sai(f, "edtPrevBaseCalculo");
           EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_PRINCIPAL"), 90) << "the typed value stays";
           // Unticking discards the typed 90 at once, with no field exit needed: the retention
           // returns to 110 and the total to 110 - 20 - 30 = 60.
           UserClick(f, "chkLiberaRetencaoPrincipal");
           EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_PRINCIPAL"), 110);
           EXPECT_DOUBLE_EQ(N("PREV_TOTAL_PRINCIPAL"), 60);
           EXPECT_EQ(editor->edtPrincipalRetApurada->Color(), clBtnFace);
         });
}

// ---- tax type and service ---------------------------------------------------------------------------

TEST_F(PrevidenciaItem, TipoImpostoPeloFornecedor) {
  struct Caso {
    const char* receitaBruta;
    double aliquota;
  };
  // The flag is SQL text so that NULL can be a case; it behaves like 0. With 1 the type's 3.5 rate
  // is taken and 500 yields 17.5; otherwise the 11 rate yields 55.
  for (const Caso& c : {Caso{"1", 3.5}, Caso{"0", 11}, Caso{"NULL", 11}}) {
    SCOPED_TRACE(c.receitaBruta);
    // There is no WHERE clause, so the flag changes on all suppliers and the test need not know
    // which one the invoice uses.
    Exec(std::string("UPDATE TALVO_MAT.FORNECEDOR SET PREVIDENCIA_SOBRE_RECEITA_BRU = ") + c.receitaBruta);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao(", PREV_POSSUI_CONTRIBUICAO = 1, VALOR_MERCADORIA = 500", [&](TCustomForm& f) {
      UserType(f, "edtTipoImposto", "7");
      Sai(f, "edtTipoImposto");
      EXPECT_EQ(S("DESCRICAO_TIPO_IMPOSTO"), "INSS RETIDO");
      EXPECT_DOUBLE_EQ(N("PREV_ALIQUOTA"), c.aliquota);
      EXPECT_DOUBLE_EQ(N("PREV_ALIQUOTA_15_ANOS"), 4);
      EXPECT_DOUBLE_EQ(N("PREV_ALIQUOTA_25_ANOS"), 2);
      // The stored item leaves these columns out, so a non-null value shows that choosing the type
      // filled them in.
      for (const char* z : {"PREV_RETENCAO_SUBCONTRATADO", "PREV_BASE_15_ANOS", "PREV_BASE_20_ANOS"})
        EXPECT_FALSE(Q().FieldByName(z).IsNull()) << z << " becomes 0";
      // the base proposed when the retention was switched on at show: 500
      EXPECT_DOUBLE_EQ(N("PREV_RETENCAO_PRINCIPAL"), 500 * c.aliquota / 100);
      // Type 7 is inserted with PERMITIR_ALIQUOTAS_DIVERSAS = 0, which locks the rate edits.
      EXPECT_TRUE(editor->edtPrincipalAliq->ReadOnly()) << "the type keeps its own rates";
    });
  }
}

TEST_F(PrevidenciaItem, CodigosDesconhecidos) {
  // An empty mensagem marks a code that must be accepted; any other text is the exact message
  // expected on refusal.
  struct Caso {
    const char* edit;
    const char* texto;
    const char* descricao;
    const char* mensagem;
  };
  // Type 99 does not exist, while type 6 exists but belongs to another category. Both give the
  // same message, so the user is not told the difference. The last row is the accepted code.
  const Caso casos[] = {
      {"edtTipoImposto", "99", "DESCRICAO_TIPO_IMPOSTO",
       "Código tipo imposto informado não foi encontrado.\r Verifique o cadastro de Tipo Imposto!"},
      {"edtTipoImposto", "6", "DESCRICAO_TIPO_IMPOSTO",
       "Código tipo imposto informado não foi encontrado.\r Verifique o cadastro de Tipo Imposto!"},
      {"edtTipoServico", "123", "DESCRICAO_TIPO_SERVICO", "Código tipo serviço informado não foi encontrado."},
      {"edtTipoServico", "100000001", "DESCRICAO_TIPO_SERVICO", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.texto);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao(", PREV_POSSUI_CONTRIBUICAO = 1", [&](TCustomForm& f) {
      // Drops whatever was reported while the session opened, so the comparison sees just the
      // messages of this lookup.
      ClearTranscript();
      UserType(f, c.edit, c.texto);
      Sai(f, c.edit);
      EXPECT_EQ(Mensagens(), c.mensagem);
      // The description works as the sign of success: null when the code was refused, filled when
      // it was found.
      EXPECT_EQ(Q().FieldByName(c.descricao).IsNull(), *c.mensagem != '\0');
      if (*c.mensagem) { EXPECT_EQ(f.ActiveControl(), dynamic_cast<TWinControl*>(&FindOn(f, c.edit))) << "focus back"; }
    });
  }
}

// ---- the retention switch ----------------------------------------------------------------------------

TEST_F(PrevidenciaItem, PropostaDaBase) {
  struct Caso {
    const char* nome;
    const char* item;
    double base;
  };
  // First case: 1000 + 50 of expenses - 40 of discount = 1010; the freight of 9 is left out.
  // Second case: the discount is not taken off, so 1050. Third case: a base that is already filled
  // is not replaced, so 300 stays.
  const Caso casos[] = {
      {"com desconto", ", VALOR_MERCADORIA = 1000, DESCONTO_NOTA = 40, VALOR_FRETE = 9", 1010},
      {"Não Considerar Desconto", ", VALOR_MERCADORIA = 1000, DESCONTO_NOTA = 40, NAO_CONSIDERA_DESCONTO = 1", 1050},
      {"base já informada", ", VALOR_MERCADORIA = 1000, PREV_BASE_CALCULO = 300", 300},
  };
  // the invoice's share of expenses of the item: 50
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 1000, DESPESAS_ACESSORIAS = 50");
  Cabecalho();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    Sessao(c.item, [&](TCustomForm& f) {
      EXPECT_FALSE(editor->edtPrevBaseCalculo->Enabled()) << "off: closed";
      EXPECT_FALSE(editor->chkLiberaRetencaoPrincipal->Enabled());
      // While the retention is off the button has no handler assigned, so the test checks the
      // pointer instead of clicking.
      EXPECT_FALSE(editor->btnTipoImposto->OnClick) << "the lookup does nothing";
      EXPECT_DOUBLE_EQ(N("DESPESAS_ACESSORIAS"), 50);
      // the share of the header's discount, as the tax state apportions it with the header's edit
      Q().FieldByName("DESCONTO_NOTA").SetAsFloat(40);
      Q().FieldByName("PREV_POSSUI_CONTRIBUICAO").SetAsInteger(1);
      // The field is set directly and the handler called by hand, because the handler works from
      // the value already in the dataset. It then proposes the base and opens the controls.
      editor->chkPossuiContribuicaoClick(editor->chkPossuiContribuicao);
      EXPECT_DOUBLE_EQ(N("PREV_BASE_CALCULO"), c.base);
      EXPECT_TRUE(editor->edtPrevBaseCalculo->Enabled());
      EXPECT_EQ(editor->edtPrevBaseCalculo->Color(), clWhite);
      EXPECT_TRUE(editor->chkLiberaRetencaoAdicional->Enabled());
      EXPECT_TRUE(editor->btnTipoImposto->OnClick);
      // A real click this time, switching the retention back off; the edits must close again.
      UserClick(f, "chkPossuiContribuicao");
      EXPECT_FALSE(editor->edt15Anos->Enabled());
      EXPECT_TRUE(editor->edt15Anos->ReadOnly());
    });
  }
}

TEST_F(PrevidenciaItem, NotaFechadaRecusaEmSilencio) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'F'");
  Cabecalho();
  Sessao("", [&](TCustomForm&) {
    // EAbort is the VCL's silent exception: it stops the action without an error dialog, which is
    // why no message is expected with it.
    EXPECT_THROW(editor->chkPossuiContribuicaoClick(nullptr), platform::EAbort);
    EXPECT_EQ(Mensagens(), "");
    EXPECT_FALSE(editor->lblPrevProcessoPrincipal->Enabled());
  });
}

TEST_F(PrevidenciaItem, AliquotasPorTipo) {
  for (int permite : {0, 1}) {
    SCOPED_TRACE(permite);
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA");
    // Changed before the session opens. The item already carries type 7, so the edits must take
    // their state from the stored type without the code being typed again.
    Exec("UPDATE TALVO_FIS.TIPO_IMPOSTO SET PERMITIR_ALIQUOTAS_DIVERSAS = " + std::to_string(permite));
    Sessao(", PREV_POSSUI_CONTRIBUICAO = 1, CODIGO_TIPO_IMPOSTO = 7", [&](TCustomForm& f) {
      UserSelectTab(f, "tbPrevidencia");
      for (TDBEdit* e : {editor->edtPrincipalAliq, editor->edtAliq25Anos}) {
        EXPECT_EQ(e->ReadOnly(), permite == 0);
        EXPECT_EQ(e->Color(), permite ? clWindow : clBtnFace);
      }
    });
  }
}

// ---- processes --------------------------------------------------------------------------------------

class ProcessosItem : public PrevidenciaItem {
 protected:
  // Three processes with one suspension each: 11 belongs to company 5, 12 to company 1 and 13 to
  // company 9. Since company 1 resolves to its owner 5, suspension 11 is the one to be offered,
  // and 12 is refused despite carrying the branch's own number.
  void SetUp() override {
    PrevidenciaItem::SetUp();
    const char* const linhas[] = {
        // company 1 is a non-affiliated branch of 5: its processes are 5's
        "INSERT INTO TALVO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, COLIGADA) VALUES (5, 1, 0)",
        "INSERT INTO TALVO_FIS.REINF_PROCESSO (ID_REINF_PROCESSO, NUMERO_PROCESSO, CODIGO_TIPO_PROCESSO, "
        "CODIGO_EMPRESA) VALUES (1, '000000120241234567890', 2, 5)",
        "INSERT INTO TALVO_FIS.REINF_PROCESSO (ID_REINF_PROCESSO, NUMERO_PROCESSO, CODIGO_TIPO_PROCESSO, "
        "CODIGO_EMPRESA) VALUES (2, '000000220241234567890', 1, 1)",
        "INSERT INTO TALVO_FIS.REINF_PROCESSO (ID_REINF_PROCESSO, NUMERO_PROCESSO, CODIGO_TIPO_PROCESSO, "
        "CODIGO_EMPRESA) VALUES (3, '000000320241234567890', 1, 9)",
        "INSERT INTO TALVO_FIS.REINF_INDICATIVO_SUSPENSAO (CODIGO, DESCRICAO) VALUES ('92', 'SENTENÇA')",
        "INSERT INTO TALVO_FIS.REINF_PROCESSO_SUSPENSAO (ID_REINF_PROCESSO_SUSPENSAO, ID_REINF_PROCESSO, "
        "CODIGO_SUSPENSAO, CODIGO_INDICATIVO_SUSPENSAO) VALUES (11, 1, '1', '92')",
        "INSERT INTO TALVO_FIS.REINF_PROCESSO_SUSPENSAO (ID_REINF_PROCESSO_SUSPENSAO, ID_REINF_PROCESSO, "
        "CODIGO_SUSPENSAO, CODIGO_INDICATIVO_SUSPENSAO) VALUES (12, 2, '2', '92')",
        "INSERT INTO TALVO_FIS.REINF_PROCESSO_SUSPENSAO (ID_REINF_PROCESSO_SUSPENSAO, ID_REINF_PROCESSO, "
        "CODIGO_SUSPENSAO, CODIGO_INDICATIVO_SUSPENSAO) VALUES (13, 3, '3', '92')",
    };
    for (const char* l : linhas) Exec(l);
    // The lookup is a global form that the tests reach through this pointer, so it has to exist
    // before a session adds a process.
    Application->CreateForm(core::F_PesquisaGlobal5);
  }
  void TearDown() override {
    // Frees the form and clears the global pointer before the base teardown, leaving the next
    // SetUp to create its own.
    FreeAndNil(core::F_PesquisaGlobal5);
    PrevidenciaItem::TearDown();
  }
  /// The stored item with the retention on, and a session: `antes` in the item editor (it opens the
  /// processes), `processos` in the processes window, `depois` back in the item editor.
  void Processos(const TScriptedDriver::Action& antes, const TScriptedDriver::Action& processos,
                 const TScriptedDriver::Action& depois, const std::function<void(TScriptedDriver&)>& lookups) {
    // Same report-and-rethrow wrapper as in Sessao, needed again because this helper drives its
    // own script.
    const auto relata = [](const TScriptedDriver::Action& a) -> TScriptedDriver::Action {
      return [a](TCustomForm& f) {
        try {
          a(f);
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
          throw;
        }
      };
    };
    // Steps are registered in the order the windows need them: editor, processes, lookup, editor
    // again. The item editor therefore appears twice, once to open the processes window and once
    // to check what came back.
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", relata(antes));
    if (processos) script.On(kProcessos, relata(processos));
    if (lookups) lookups(script);
    // The closing step is registered even without a depois action, since it ends the session: it
    // cancels the item's pending edit and closes the editor.
    script.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](TCustomForm& f) {
      if (depois) depois(f);
      Q().Cancel();
      f.Close();
    });
    Item(1, 9, 9,
         ", PREV_POSSUI_CONTRIBUICAO = 1, PREV_BASE_CALCULO = 1000, PREV_ALIQUOTA = 11, PREV_RETENCAO_PRINCIPAL = 110");
    // This path does not go through Sessao, so the queued process rows are stored here, after the
    // item they refer to and before the editor opens.
    ComItem();
    itens->Abre(100);
    // A failed ASSERT leaves this helper only; the calling test carries on with its own checks.
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", Variant(1)));
    NovoEditor();
    editor->AlteraRegistro(Q());
    // A window that never opened leaves its step pending, so this also proves that the expected
    // windows appeared.
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // Counts the whole table, including rows that the window does not list.
  int Linhas() { return Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA_PROCESSO").AsInteger(); }
};

// Only the owner company's suspensions are offered; the row is written on leaving, the sum goes back
// into the item and the retention is recalculated.
TEST_F(ProcessosItem, AdicionaEscolheESoma) {
  // Filled inside the lookup step and checked once the session is over.
  std::string oferecidos;
  Processos([this](TCustomForm& f) {
              UserSelectTab(f, "tbPrevidencia");
              UserClick(f, "lblPrevProcessoPrincipal");
            },
            [&](TCustomForm& f) {
              auto& p = static_cast<TF_Nota_Entrada_Detalhe_Item_Processos&>(f);
              EXPECT_EQ(p.FTipo, "P");
              UserClick(f, "b_add_obj_custo_empenho");
              EXPECT_EQ(p.qryItemProcesso->FieldByName("NUMERO_PROCESSO").AsString(), "000000120241234567890");
              EXPECT_EQ(p.qryItemProcesso->FieldByName("DESCRICAO_TIPO_PROCESSO").AsString(), "Judicial");
              EXPECT_EQ(p.qryItemProcesso->FieldByName("DESCRICAO_INDICATIVO_SUSPENSAO").AsString(), "SENTENÇA");
              // a chosen process without a value is refused and stays in edit
              ClearTranscript();
              // The lookup has already filled the suspension, so the missing value is the one
              // thing left to refuse. The row stays in edit and the value can be typed next.
              EXPECT_THROW(p.qryItemProcesso->Post(), platform::EAbort);
              EXPECT_EQ(Mensagens(), "O valor retido não foi informado");
              p.qryItemProcesso->FieldByName("VALOR").SetAsFloat(25.5);
              UserClick(f, "B_Sair");
            },
            [&](TCustomForm&) {
              EXPECT_DOUBLE_EQ(N("PREV_VALOR_PROCESSO_PRINCIPAL"), 25.5);
              EXPECT_DOUBLE_EQ(N("PREV_TOTAL_PRINCIPAL"), 84.5);
              // The sum is written into the item's open edit (110 - 25.5 = 84.5) and is not yet
              // saved there.
              EXPECT_EQ(Q().State(), platform::db::TDataSetState::dsEdit);
            },
            [&](TScriptedDriver& s) {
              s.On("F_PesquisaGlobal5", [&](TCustomForm&) {
                // Walks the whole offer to record it, then returns to the first row, because OK
                // takes the current one.
                auto& q = *core::F_PesquisaGlobal5->Query;
                for (q.First(); !q.Eof(); q.Next()) oferecidos += q.Fields(0).AsString() + ";";
                q.First();
                core::F_PesquisaGlobal5->B_OKClick(nullptr);
              });
            });
  EXPECT_EQ(oferecidos, "11;");
  // The session ended by cancelling the item's edit, yet the process row is still there: it is
  // stored on its own when the processes window is left.
  EXPECT_DOUBLE_EQ(Valor("SELECT VALOR FROM TALVO_MAT.ITEM_ENTRADA_PROCESSO WHERE SEQUENCIAL_ITEM_ENTRADA = 1 "
                         "AND TIPO = 'P' AND ID_REINF_PROCESSO_SUSPENSAO = 11")
                       .AsFloat(),
                   25.5);
}

// A cancelled lookup discards the row; "Exclui" deletes at once; an empty grid writes 0 back.
TEST_F(ProcessosItem, CanceladoEExcluido) {
  // Type 'A' rows belong to the additional retention, opened from its own label on an inner tab.
  Processo("1, 1, 'A', 11, 7");
  // another company's row: stored, not listed, not summed
  Processo("2, 1, 'A', 13, 9");
  Processos([](TCustomForm& f) {
              UserSelectTab(f, "tbPrevidencia");
              UserSelectTab(f, "tbAdicional");
              UserClick(f, "lblPrevProcessoAdicional");
            },
            [&](TCustomForm& f) {
              auto& p = static_cast<TF_Nota_Entrada_Detalhe_Item_Processos&>(f);
              EXPECT_EQ(p.qryItemProcesso->RecordCount(), 1);
              // Opens the lookup, which the script answers with Cancel.
              UserClick(f, "b_add_obj_custo_empenho");
              EXPECT_EQ(p.qryItemProcesso->RecordCount(), 1) << "the cancelled row is discarded";
              EXPECT_EQ(Linhas(), 2);
              UserClick(f, "b_exc_obj_custo_empenho");
              // The row left is the one of company 9. Its 9 must not reach the item, so the sum
              // written back is 0.
              EXPECT_EQ(Linhas(), 1) << "deleted without asking";
              UserClick(f, "B_Sair");
            },
            [&](TCustomForm&) { EXPECT_DOUBLE_EQ(N("PREV_VALOR_PROCESSO_ADICIONAL"), 0); },
            [](TScriptedDriver& s) {
              s.On("F_PesquisaGlobal5", [](TCustomForm&) { core::F_PesquisaGlobal5->B_CancelaClick(nullptr); });
            });
}

// A row whose write fails is reported and nothing is stored; the window stays open on it.
TEST_F(ProcessosItem, GravacaoDaLinhaFalha) {
  Processos([](TCustomForm& f) {
              UserSelectTab(f, "tbPrevidencia");
              UserClick(f, "lblPrevProcessoPrincipal");
            },
            [&](TCustomForm& f) {
              auto& p = static_cast<TF_Nota_Entrada_Detalhe_Item_Processos&>(f);
              UserClick(f, "b_add_obj_custo_empenho");
              p.qryItemProcesso->FieldByName("VALOR").SetAsFloat(10);
              // Arms the very next write, which is the one made for the new row when the window is
              // left.
              platform::db::FailNthWrite(1);
              EXPECT_ANY_THROW(UserClick(f, "B_Sair"));
              platform::db::FailNthWrite(0);
              EXPECT_TRUE(f.Showing());
              EXPECT_EQ(Linhas(), 0);
              // Drops the unsaved row. With the fault disarmed, leaving again would otherwise
              // store it and write 10 back into the item.
              p.qryItemProcesso->CancelUpdates();
              UserClick(f, "B_Sair");
            },
            [&](TCustomForm&) { EXPECT_DOUBLE_EQ(N("PREV_VALOR_PROCESSO_PRINCIPAL"), 0); },
            [](TScriptedDriver& s) {
              s.On("F_PesquisaGlobal5", [](TCustomForm&) { core::F_PesquisaGlobal5->B_OKClick(nullptr); });
            });
}

// The item is stored before the window opens; a failing store leaves it unopened and the item in edit.
TEST_F(ProcessosItem, ItemGravadoAntes) {
  // Set by the processes step, so the end of the test can tell that the window did open.
  bool aberto = false;
  Processos(
      [&](TCustomForm& f) {
        UserSelectTab(f, "tbPrevidencia");
        // Leaves an unsaved change in the item, which gives the store something to write and the
        // test a column to look for.
        UserType(f, "edtPrincipalSub", "5");
        platform::db::FailNthWrite(1);
        EXPECT_ANY_THROW(UserClick(f, "lblPrevProcessoPrincipal"));
        platform::db::FailNthWrite(0);
        EXPECT_EQ(Q().State(), platform::db::TDataSetState::dsEdit);
        // The stored item was inserted without this column, so a null here means that the typed 5
        // did not get through.
        EXPECT_TRUE(ColunaItem(1, "PREV_RETENCAO_SUBCONTRATADO").IsClear()) << "nothing stored";
        // Second try with the fault disarmed: the same pending edit is stored and the window
        // opens.
        UserClick(f, "lblPrevProcessoPrincipal");
      },
      [&](TCustomForm& f) {
        aberto = true;
        // Read from the table while the window is still open, which proves the order: item first,
        // window second.
        EXPECT_DOUBLE_EQ(ColunaItem(1, "PREV_RETENCAO_SUBCONTRATADO").AsFloat(), 5) << "stored first";
        UserClick(f, "B_Sair");
      },
      nullptr, nullptr);
  EXPECT_TRUE(aberto);
}

}  // namespace
}  // namespace entry_invoice::teste
