// Tributacao_test.cpp - the record editor's taxes tab: the operation nature
// and its direction checks, "Processar" and the manual lines, the other
// taxes and their editor, both grids' refresh, and the routines the taxes
// share with the items (observations, rounding, weights).
//
// The fixture: Brazil's country code 55 for company 1 (SP), operation natures
// 1102 (inside the state), 2102 (across states), 3102 (import), tax kinds 1
// to 4 and 11 and four other taxes (20 IRRF withheld and declared, 21 a
// fixed 11 %, 22 only for the freight category, 23 with a cumulative base),
// and invoice 1003 (supplier in SP, total 2750.75) with two items of nature
// 1102: 1000.00 at ICMS 12 %, IPI 5 %, and 500.00 at ICMS 7 %.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Outra_Tributacao_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Tributacao_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>
#include <string>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

constexpr const char* kEditor = "F_Nota_Entrada_Detalhe_Novo";
constexpr const char* kLinha = "F_Nota_Entrada_Detalhe_Tributacao_Novo";
constexpr const char* kOutra = "F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo";

class Tributacao : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    Exec("UPDATE TALVO_FIS.PAIS SET CODIGO_PAIS = 55");
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET LIVRO_FISCAL = 1, CONTA_DEBITO = 1");
    for (const char* n : {"1102, 'DE', 'COMPRA PARA COMERCIALIZAÇÃO'", "2102, 'FE', 'COMPRA DE OUTRO ESTADO'",
                          "3102, 'EI', 'COMPRA DO EXTERIOR'"})
      Exec(std::string("INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA, NOME, "
                       "OPERACAO) VALUES (") + n + ", 'E')");
    Exec("INSERT INTO TALVO_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO, ENTRADA, RETENCAO_FONTE, INCLUIR_DIRF, "
         "TIPO_ALIQUOTA_IMP_RETENCAO, ALIQUOTA_FIXA_IMP_RETENCAO, BASE_CALCULO_CUMULATIVA, PERMITIR_TODAS_CATEGORIAS) "
         "SELECT 1, 'ICMS', 1, 0, 0, NULL, NULL, 0, 1 FROM DUAL UNION ALL "
         "SELECT 2, 'IPI', 1, 0, 0, NULL, NULL, 0, 1 FROM DUAL UNION ALL "
         "SELECT 11, 'ISS', 1, 0, 0, NULL, NULL, 0, 1 FROM DUAL UNION ALL "
         "SELECT 20, 'IRRF', 1, 1, 1, 'V', NULL, 0, NULL FROM DUAL UNION ALL "
         "SELECT 21, 'INSS', 1, 0, 0, 'F', 11, 0, 1 FROM DUAL UNION ALL "
         "SELECT 22, 'CSRF FRETE', 1, 0, 0, 'V', NULL, 0, 0 FROM DUAL UNION ALL "
         "SELECT 23, 'ISS RETIDO', 1, 0, 0, 'V', NULL, 1, 1 FROM DUAL");
    Exec("INSERT INTO TALVO_FIS.PAIS_TIPO_IMPOSTO (ID_PAIS, CODIGO_TIPO_IMPOSTO) "
         "SELECT 1, CODIGO_TIPO_IMPOSTO FROM TALVO_FIS.TIPO_IMPOSTO");
    Exec("INSERT INTO TALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA (CODIGO_TIPO_IMPOSTO, SEQUENCIAL_CATEGORIA_ENTRADA) "
         "VALUES (22, 2)");
    Exec("INSERT INTO TALVO_FIS.TIPO_RETENCAO_IRRF (ID_TIPO_RETENCAO_IRRF, CODIGO_RETENCAO, DESCRICAO) "
         "VALUES (7, 1708, 'SERVIÇOS PROFISSIONAIS')");
    Exec("INSERT INTO TALVO_FIS.TIPO_IMPOSTO_RET_PERMITIDO (CODIGO_TIPO_IMPOSTO, ID_TIPO_RETENCAO_IRRF) VALUES (20, 7)");
    Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN (1003, 1006)");
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
    Item(1003, 1102, 1000, 12, 5);
    Item(1003, 1102, 500, 7, 0);
    lista = NovaLista();
    lista->Show();
    editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    NotaImportadaXML = false;
    lista->Free();
    NotaSuite::TearDown();
  }
  TQuery& Q() { return *lista->Q_Nota_Entrada; }

  void Item(int nota, int cfop, double total, double icms, double ipi) {
    Exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, ICMS, IPI) "
         "VALUES (TALVO_MAT.SQ_ITEM_ENTRADA.NEXTVAL, :n, 1, 1, :t, :t, :c, :i, :p)",
         {{"n", Variant(nota)}, {"t", Variant(total)}, {"c", Variant(cfop)}, {"i", Variant(icms)},
          {"p", Variant(ipi)}});
  }
  /// A line of the invoice: kind, type, nature, base, origin (ORIGEM null when empty).
  void Linha(int nota, int tipo, int trib, int cfop, double base, const char* origem) {
    Exec("INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
         "IMPOSTO_CREDITADO, ORIGEM) VALUES (TALVO_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :n, :t, :r, :c, :b, 0, 0, :o)",
         {{"n", Variant(nota)}, {"t", Variant(tipo)}, {"r", Variant(trib)}, {"c", Variant(cfop)},
          {"b", Variant(base)}, {"o", *origem ? Variant(origem) : Variant::Null()}});
  }
  /// The invoice's lines as "kind/type/nature/base/rate/value/origin", ordered.
  std::string Linhas(int nota = 1003) {
    return Coluna("SELECT CODIGO_TIPO_IMPOSTO || '/' || CODIGO_TIPO_TRIBUTACAO || '/' || CODIGO_NATUREZA_OPERACAO "
                  "|| '/' || BASE_CALCULO || '/' || ALIQUOTA || '/' || IMPOSTO_CREDITADO || '/' || NVL(ORIGEM, '-') "
                  "FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(nota) +
                  " ORDER BY CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, ALIQUOTA, NVL(ORIGEM, '-')");
  }
  /// The editor on the invoice, its taxes tab shown, `acao` done, then closed without saving.
  void NosImpostos(TScriptedDriver& script, int nota, std::function<void(TCustomForm&)> acao,
                   bool fechadas = false) {
    Q().Close();
    if (fechadas) Q().ParamByName("FECHADA").SetAsString("S");
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(nota)));
    script.On(kEditor, [this, acao](TCustomForm& f) {
      Clica([&] { UserSelectTab(f, "TabSheetImpostos"); });
      acao(f);
      if (f.Visible()) UserClick(f, "B_Sair");
    });
  }
  void Entra(TScriptedDriver& script) {
    editor->HabilitaFornecedorOuCliente(0);
    try {
      editor->AlteraRegistro(Q());
    } catch (...) {
      ADD_FAILURE() << TranscriptText();
      throw;
    }
  }
  /// An action whose refusal (a message, then a silent abort) ends where the application would end it.
  static void Clica(const std::function<void()>& acao) {
    try {
      acao();
    } catch (const platform::EAbort&) {
    }
  }
  /// The action's error text ("" when it ran through).
  static std::string Erro(const std::function<void()>& acao) {
    try {
      acao();
    } catch (const platform::EAbort&) {
      return "<abort>";
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  /// The messages since the last ClearTranscript, one a line.
  static std::string Mensagens() {
    std::string r;
    for (const TranscriptEntry& e : Transcript())
      if (e.kind == DialogKind::MessageDlg || e.kind == DialogKind::MessageBox) r += e.text + "\n";
    return r;
  }
  static int Vezes(const std::string& texto) {
    int n = 0;
    for (const TranscriptEntry& e : Transcript()) n += e.text.find(texto) != std::string::npos;
    return n;
  }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

constexpr const char* kGeradas =
    "1/1/1102/500/7/35/A;1/1/1102/1000/12/120/A;2/1/1102/1000/5/50/A";

// ---- "Processar" ----------------------------------------------------------------------------------

// The tab generates the lines of an invoice without any; "Processar" replaces the generated
// ones (also those without origin) and keeps the manual ones; the combo follows the first line.
TEST_F(Tributacao, ProcessarReplacesGeneratedLinesAndKeepsManualOnes) {
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    EXPECT_EQ(Linhas(), kGeradas);
    EXPECT_EQ(editor->Edit1->Text(), "1102");
    EXPECT_EQ(editor->Label32->Caption(), "COMPRA PARA COMERCIALIZAÇÃO");
    EXPECT_EQ(editor->Q_Grid_Tributacao->RecordCount(), 3);
    EXPECT_EQ(editor->Q_Grid_Tributacao->FieldByName("TIPO_IMPOSTO").AsString(), "ICMS");
    EXPECT_TRUE(editor->b_gera_tributacao->Enabled());
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET ICMS = 12 WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
    Linha(1003, 1, 3, 1102, 80, "M");
    Linha(1003, 2, 1, 1102, 999, "");
    editor->Edit1->SetText("2102");
    UserClick(f, "b_gera_tributacao");
    EXPECT_EQ(Linhas(), "1/1/1102/1500/12/180/A;1/3/1102/80/0/0/M;2/1/1102/1000/5/50/A");
    EXPECT_EQ(editor->Edit1->Text(), "1102") << "the nature of the first line, whatever was typed";
    EXPECT_EQ(editor->Q_Grid_Tributacao->RecordCount(), 3);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// A failure at any write of "Processar" leaves every line as it was.
TEST_F(Tributacao, ProcessarFailingAtAnyWriteLeavesTheLines) {
  Linha(1003, 1, 3, 1102, 80, "M");
  Linha(1003, 1, 1, 1102, 10, "A");
  const std::string antes = Linhas();
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    ASSERT_EQ(Linhas(), antes) << "the tab generates only when there is no line";
    platform::db::FailNthWrite(0);
    UserClick(f, "b_gera_tributacao");
    const int escritas = platform::db::WritesSeen();
    ASSERT_GE(escritas, 2);
    const std::string depois = Linhas();
    for (int n = 1; n <= escritas; ++n) {
      SCOPED_TRACE(n);
      Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
      Linha(1003, 1, 3, 1102, 80, "M");
      Linha(1003, 1, 1, 1102, 10, "A");
      platform::db::FailNthWrite(n);
      EXPECT_NE(Erro([&] { UserClick(f, "b_gera_tributacao"); }), "");
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Linhas(), antes);
    }
    UserClick(f, "b_gera_tributacao");
    EXPECT_EQ(Linhas(), depois);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// Closing an imported invoice regenerates through "Processar", on the import's key.
TEST_F(Tributacao, ClosingAnImportedInvoiceRegeneratesOnTheImportsKey) {
  TF_Nota_Entrada_Detalhe_Novo::RegistraRegeneraTributacao();
  ASSERT_TRUE(TF_Nota_Entrada_Detalhe_Novo::RegeneraTributacao().Disponivel());
  Item(1006, 1102, 200, 12, 0);
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm&) {
    NotaImportadaXML = true;
    editor->SequenceNotaEntradaImportacao = 1006;
    TF_Nota_Entrada_Detalhe_Novo::RegeneraTributacao()(*editor);
    NotaImportadaXML = false;
    EXPECT_EQ(Linhas(1006), "1/1/1102/200/12/24/A");
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- the operation nature ---------------------------------------------------------------------------

TEST_F(Tributacao, NatureChecksByDirection) {
  struct Caso {
    const char* nome;
    const char* texto;
    std::function<void()> prepara;
    const char* mensagem;  ///< "" when accepted
    const char* rotulo;
    bool processar;
    bool alteraCabecalho = false;
  };
  auto linha = [&](const char* campo, Variant v) {
    if (Q().State() != TDataSetState::dsEdit) Q().Edit();
    Q().FieldByName(campo).SetValue(v);
  };
  const Caso casos[] = {
      {"inside the state", "1102", [] {}, "", "COMPRA PARA COMERCIALIZAÇÃO", true},
      {"across states with DE", "1102", [&] { linha("UF_CLIENTE_FORNECEDOR", Variant("PR")); },
       "Não pode utilizar esta CFOP, pois não é Fora do Estado!", "", true, true},
      {"inside the state with FE", "2102", [] {}, "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!", "",
       true},
      {"abroad with DE", "1102", [&] { linha("UF_CLIENTE_FORNECEDOR", Variant("EX")); },
       "Não pode utilizar esta CFOP, pois não é Exportação/Importação !", "", true, true},
      {"abroad with EI", "3102", [&] { linha("UF_CLIENTE_FORNECEDOR", Variant("EX")); }, "", "COMPRA DO EXTERIOR",
       true, true},
      {"freight, any registered nature", "2102", [&] { linha("EH_FRETE", Variant(1)); }, "", "COMPRA DE OUTRO ESTADO",
       true, true},
      {"country 5860, any registered nature", "3102",
       [&] { Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860"); }, "", "COMPRA DO EXTERIOR", true},
      {"unknown", "9999", [] {}, "CFOP inexistente !", "", true},
      {"zero", "0", [] {}, "CFOP inexistente !", "", false},
      {"empty", "", [] {}, "", "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 1058");
    ClearTranscript();
    TScriptedDriver script;
    NosImpostos(script, 1003, [&](TCustomForm& f) {
      c.prepara();
      ClearTranscript();
      editor->encontrouDivergencia = false;
      editor->Label32->SetCaption("");
      UserType(f, "Edit1", c.texto);
      Clica([&] { editor->Edit1Exit(editor->Edit1); });
      EXPECT_EQ(Mensagens(), *c.mensagem ? std::string(c.mensagem) + "\n" : "");
      EXPECT_EQ(editor->encontrouDivergencia, *c.mensagem != 0);
      EXPECT_EQ(editor->Label32->Caption(), c.rotulo);
      EXPECT_EQ(editor->b_gera_tributacao->Enabled(), c.processar);
      if (*c.mensagem) EXPECT_TRUE(editor->Edit1->Focused());
      Clica([&] { UserClick(f, "B_Sair"); });
    });
    if (c.alteraCabecalho) {
      if (*c.mensagem) script.Reply(mrOk, c.mensagem);
      script.Reply(mrNo, "Dados alterados");
    }
    Entra(script);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
}

// Without the focus (another tab shown) a refusal does not abort: the checks left are skipped and
// the grids still reopen; the refresh runs the exit twice with lines, once without.
TEST_F(Tributacao, RefreshRunsTheExitTwiceWithLinesAndOnceWithout) {
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    UserSelectTab(f, "TabSheetItens");
    Exec("UPDATE TALVO_MAT.NATUREZA_OPERACAO SET TIPO_NATUREZA = 'FE' WHERE CODIGO_NATUREZA_OPERACAO = 1102");
    ClearTranscript();
    editor->AtualizaGridsTributacao(editor);
    EXPECT_EQ(Vezes("Dentro do Estado"), 2);
    EXPECT_TRUE(editor->Q_Outra_Tributacao->Active());
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
    ClearTranscript();
    editor->AtualizaGridsTributacao(editor);
    EXPECT_EQ(Vezes("Dentro do Estado"), 1);
    EXPECT_EQ(editor->Edit1->Text(), "1102") << "no line: the combo keeps its text";
    // An empty combo leaves both grids as they were.
    Linha(1003, 1, 2, 1102, 5, "M");
    editor->Edit1->SetText(" ");
    editor->AtualizaGridsTributacao(editor);
    EXPECT_EQ(editor->Q_Grid_Tributacao->RecordCount(), 0);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- the grid and its buttons -----------------------------------------------------------------------

TEST_F(Tributacao, GridKindsNamesAndDeleteButtonsByOrigin) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET CODIGO_PAIS_EMPRESA = 5860");
  Linha(1003, 11, 1, 1102, 300, "A");
  Linha(1003, 1, 3, 1102, 80, "M");
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm&) {
    TQuery& g = *editor->Q_Grid_Tributacao;
    std::string tipos;
    for (g.First(); !g.Eof(); g.Next()) tipos += g.FieldByName("TIPO_IMPOSTO").AsString() + g.FieldByName("ORIGEM").AsString() + ";";
    EXPECT_EQ(tipos, "ISSA;IVAM;");
    g.First();
    EXPECT_FALSE(editor->b_exclui_tributacao->Enabled()) << "a generated line while the items tab shows";
    g.Next();
    EXPECT_TRUE(editor->b_exclui_tributacao->Enabled());
    EXPECT_TRUE(editor->MenuItem3->Enabled);
    EXPECT_EQ(g.FieldByName("TRIBUTACAO").AsString(), "Outras");
    EXPECT_EQ(g.FieldByName("BASE_CALCULO").DisplayText(), "80,00");
    editor->TabSheetItens->SetTabVisible(false);
    g.First();
    EXPECT_TRUE(editor->b_exclui_tributacao->Enabled()) << "without the items tab any line";
    editor->TabSheetItens->SetTabVisible(true);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// A freight invoice lists its ISS under the other taxes, not in the first grid, and offers no
// editable manual line.
TEST_F(Tributacao, FreightInvoiceListsItsIssAmongTheOtherTaxes) {
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = 2, ORIGEM_FRETE = 1, DESTINO_FRETE = 1 "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Linha(1003, 1, 1, 1102, 100, "A");
  Linha(1003, 11, 1, 1102, 100, "A");
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    EXPECT_EQ(Q().FieldByName("EH_FRETE").AsInteger(), 1);
    EXPECT_EQ(editor->Q_Grid_Tributacao->RecordCount(), 1);
    EXPECT_EQ(editor->Q_Grid_Tributacao->FieldByName("TIPO_IMPOSTO").AsString(), "ICMS");
    ASSERT_EQ(editor->Q_Outra_Tributacao->RecordCount(), 1);
    EXPECT_EQ(editor->Q_Outra_Tributacao->FieldByName("NOME_IMPOSTO").AsString(), "ISS");
    EXPECT_FALSE(editor->b_modifica_tributacao->Enabled()) << "a generated line";
    UserClick(f, "b_adiciona_tributacao");
  });
  script.On(kLinha, [&](TCustomForm& f) {
    auto& sub = dynamic_cast<TF_Nota_Entrada_Detalhe_Tributacao_Novo&>(f);
    for (TWinControl* c : {static_cast<TWinControl*>(sub.DBEdit1), static_cast<TWinControl*>(sub.rtipoimposto),
                           static_cast<TWinControl*>(sub.cx), static_cast<TWinControl*>(sub.DBEdit2)})
      EXPECT_FALSE(c->Enabled()) << c->Name();
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados");
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

// ---- manual lines ---------------------------------------------------------------------------------------

// A new line starts as ICMS "Isentas" with zero amounts and the configured observation; only
// "Isentas" and "Outras" can be chosen; a failed save stores nothing and keeps the editor open.
TEST_F(Tributacao, ManualLineStartsExemptWithItsObservation) {
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, "
       "CODIGO_TIPO_TRIBUTACAO, CODIGO_EMPRESA, OBSERVACAO) VALUES (1102, 1, 2, NULL, 'ISENTO CONF. RICMS')");
  Exec("INSERT INTO TALVO_MAT.OBSERVACAO_IMPOSTO (SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, "
       "CODIGO_TIPO_TRIBUTACAO, CODIGO_EMPRESA, OBSERVACAO) VALUES (1102, 1, 3, 1, 'OUTRAS DA EMPRESA')");
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    UserClick(f, "b_adiciona_tributacao");
    EXPECT_EQ(Linhas(), "1/1/1102/500/7/35/A;1/1/1102/1000/12/120/A;1/3/1102/250/0/0/M;2/1/1102/1000/5/50/A");
  });
  script.On(kLinha, [&](TCustomForm& f) {
    auto& sub = dynamic_cast<TF_Nota_Entrada_Detalhe_Tributacao_Novo&>(f);
    TQuery& g = *editor->Q_Grid_Tributacao;
    EXPECT_EQ(g.State(), TDataSetState::dsInsert);
    EXPECT_EQ(g.FieldByName("CODIGO_TIPO_IMPOSTO").AsInteger(), 1);
    EXPECT_EQ(g.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger(), 2);
    EXPECT_EQ(g.FieldByName("BASE_CALCULO").AsFloat(), 0);
    EXPECT_EQ(g.FieldByName("ORIGEM").AsString(), "M");
    EXPECT_TRUE(sub.DBEdit1->Enabled());
    EXPECT_FALSE(sub.DBEdit2->Enabled());
    EXPECT_EQ((std::array<bool, 5>{false, true, true, false, false}), sub.cxHabilitado);
    sub.EscolheTipo(0);
    EXPECT_EQ(g.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger(), 2) << "\"Tributado\" is not offered";
    UserFocus(f, "cx");
    UserFocus(f, "DBEdit1");
    EXPECT_EQ(g.FieldByName("OBSERVACOES").AsString(), "ISENTO CONF. RICMS") << "a row for every company";
    sub.EscolheTipo(2);
    UserFocus(f, "cx");
    UserType(f, "DBEdit1", "250");
    EXPECT_EQ(g.FieldByName("OBSERVACOES").AsString(), "OUTRAS DA EMPRESA") << "the company's own row";
    // The first save fails at its write: nothing stored, the editor open with the values.
    platform::db::FailNthWrite(1);
    EXPECT_NE(Erro([&] { UserClick(f, "B_Grava"); }), "");
    platform::db::FailNthWrite(0);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(Linhas(), kGeradas);
    EXPECT_EQ(g.FieldByName("BASE_CALCULO").AsFloat(), 250);
    UserClick(f, "B_Grava");
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(Valor("SELECT OBSERVACOES || '/' || CODIGO_NATUREZA_OPERACAO FROM TALVO_MAT.TRIBUTACAO_ENTRADA "
                  "WHERE ORIGEM = 'M'").AsString(),
            "OUTRAS DA EMPRESA/1102");
}

// A manual line is deleted after the question; without the right to delete nothing is; an empty
// grid says there is nothing to remove.
TEST_F(Tributacao, DeletingLines) {
  struct Caso {
    const char* nome;
    bool noDelete;
    int restantes;
  };
  for (const Caso& c : {Caso{"allowed", false, 1}, Caso{"NO_Delete", true, 2}}) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
    Linha(1003, 1, 1, 1102, 10, "A");
    Linha(1003, 1, 3, 1102, 80, "M");
    Restringe(false, false, c.noDelete);
    TScriptedDriver script;
    NosImpostos(script, 1003, [&](TCustomForm& f) {
      TQuery& g = *editor->Q_Grid_Tributacao;
      ASSERT_TRUE(g.Locate("ORIGEM", Variant("M")));
      EXPECT_EQ(editor->b_exclui_tributacao->Enabled(), !c.noDelete);
      EXPECT_EQ(editor->MenuItem3->Enabled, !c.noDelete);
      Erro([&] { UserClick(f, "b_exclui_tributacao"); });
      editor->b_exclui_tributacao->SetEnabled(true);  // the click itself refuses too
      if (c.noDelete) editor->b_exclui_tributacaoClick(editor);
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.TRIBUTACAO_ENTRADA").AsInteger(), c.restantes);
    });
    if (!c.noDelete) script.Reply(mrYes, "Deseja excluir");
    Entra(script);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  // Nothing to remove (no items tab, no line).
  Restringe(false, false, false);
  Exec("DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA");
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  ClearTranscript();
  TScriptedDriver script;
  NosImpostos(script, 1003, [&](TCustomForm& f) {
    editor->TabSheetItens->SetTabVisible(false);
    editor->PageControl1Change(editor);
    EXPECT_TRUE(editor->b_exclui_tributacao->Enabled());
    Clica([&] { UserClick(f, "b_exclui_tributacao"); });
    EXPECT_EQ(Mensagens(), "Não existe Tributação gerada para ser removida!\n");
    editor->TabSheetItens->SetTabVisible(true);
  });
  Entra(script);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

}  // namespace
}  // namespace entry_invoice
