// CamposCabecalho_test.cpp - the header fields of the entry-invoice editor,
// driven through the editor's sessions: the category and what it switches,
// the parties, the document fields, the totals, the carrier and the other
// code fields, the return numbering at save and a failed refresh of the totals.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <functional>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

class SqlCabecalho : public teste::NotaSuite {};

// The statements the header fields rely on, as the database answers them.
TEST_F(SqlCabecalho, HeaderStatementsOnTheSuiteDatabase) {
  struct Caso {
    const char* sql;
    const char* esperado;
  };
  const Caso casos[] = {
      {"SELECT LTRIM(TO_CHAR(TO_NUMBER(:s), F)) FROM (SELECT '000' F FROM DUAL)", "007"},
      {"SELECT NVL(GREATEST(NVL((SELECT MAX(1) FROM DUAL WHERE 1 = 0), 0), NVL((SELECT MAX(4) FROM DUAL), 0)), 0) + 1 "
       "FROM DUAL", "5"},
      {"SELECT COUNT(*) || '/' || MIN(UF) FROM (SELECT UF FROM TALVO_MAT.ESTADO UNION SELECT NULL UF FROM DUAL "
       "ORDER BY 1)", "4/MS"},
      {"SELECT COUNT(*) FROM DUAL WHERE SYSDATE >= (SELECT TRUNC(SYSDATE) FROM DUAL)", "1"},
      {"SELECT E.TIPO_ENTIDADE || '/' || NVL(TO_CHAR(MAX(PR.ID_PROPRIEDADE_RURAL)), '-') FROM TALVO_MAT.FORNECEDOR F, "
       "TALVO_VEN.V_PROPRIEDADE_RURAL PR, TALVO_VEN.ENTIDADE E WHERE F.CODIGO_FORNECEDOR = 10 "
       "AND PR.ID_ENTIDADE(+) = F.ID_ENTIDADE AND E.ID_ENTIDADE = F.ID_ENTIDADE GROUP BY E.TIPO_ENTIDADE", "J/-"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Valor(c.sql, {{"s", Variant("7")}}).AsString(), c.esperado);
  }
  EXPECT_THROW(Valor("SELECT TO_NUMBER(:s) FROM DUAL", {{"s", Variant("A1")}}), platform::Exception);
}

class CamposCabecalho : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    Application->CreateForm(core::F_PesquisaGlobal);
    Application->CreateForm(core::F_PesquisaGlobal5);
    lista = NovaLista();
    lista->Show();
    editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    ASSERT_NE(editor, nullptr);
    editor->MainTable = lista->Q_Nota_Entrada;
  }
  void TearDown() override {
    lista->Free();
    FreeAndNil(core::F_PesquisaGlobal5);
    FreeAndNil(core::F_PesquisaGlobal);
    NotaSuite::TearDown();
  }
  TQuery& Q() { return *lista->Q_Nota_Entrada; }
  std::string Campo(const char* c) { return Q().FieldByName(c).AsString(); }
  /// The list's rows read again (after a change of the categories or of the invoices).
  void Reabre() {
    Q().Close();
    Q().Open();
  }
  /// A session of the editor on a new invoice (seq 0) or on an existing one; `passos` runs while
  /// it shows, then the row is dropped and the editor left. The script may carry more steps.
  void Sessao(int seq, const std::function<void(TCustomForm&)>& passos, TScriptedDriver& script) {
    script.On("F_Nota_Entrada_Detalhe_Novo", [&, passos, seq](TCustomForm& f) {
      passos(f);
      // An existing invoice is left as it was; a new one is dropped at the closing question.
      if (seq != 0 && Q().State() != TDataSetState::dsBrowse) Q().Cancel();
      UserClick(f, "B_Sair");
    });
    if (seq == 0) {
      script.Reply(mrNo, "Dados alterados. Deseja gravar o registro?");
      lista->B_NovoClick(lista->B_Novo);
    } else {
      ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
      lista->view_NotasEntradaDblClick(nullptr);
    }
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(script.Error(), "");
  }
  void Sessao(int seq, const std::function<void(TCustomForm&)>& passos) {
    TScriptedDriver script;
    Sessao(seq, passos, script);
  }
  /// Types into a field and leaves it for the memo (whose exit does nothing).
  static void Digita(TCustomForm& f, const char* campo, const char* texto) {
    UserType(f, campo, texto);
    UserFocus(f, "DBMemo1");
  }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

// ---- the category ----------------------------------------------------------------------------

TEST_F(CamposCabecalho, ReturnCategoryTurnsThePartyIntoACustomerAndBack) {
  Sessao(0, [&](TCustomForm& f) {
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdit28)) << "the show's exit moves nothing";
    Q().FieldByName("CODIGO_FORNECEDOR").SetAsInteger(10);
    UserType(f, "DBEdit28", "3");
    UserKey(f, "Tab");
    EXPECT_EQ(editor->Label1->Caption(), "Cliente");
    EXPECT_EQ(editor->DBEdit1->DataField(), "CODIGO_CLIENTE");
    EXPECT_EQ(editor->DBEdtCNPJPessoa->DataField(), "CGC_CLIENTE");
    EXPECT_EQ(editor->DBText1->DataField(), "RAZAO_SOCIAL_CLIENTE");
    EXPECT_TRUE(Q().FieldByName("CODIGO_FORNECEDOR").IsNull());
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "DEVOLUÇÃO DE VENDA");
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdtCNPJPessoa))
        << "leaving the category goes on to the party";
    Q().FieldByName("CODIGO_CLIENTE").SetAsInteger(20);
    UserType(f, "DBEdit28", "1");
    UserKey(f, "Tab");
    EXPECT_EQ(editor->Label1->Caption(), "Fornecedor");
    EXPECT_EQ(editor->DBEdit1->DataField(), "CODIGO_FORNECEDOR");
    EXPECT_TRUE(Q().FieldByName("CODIGO_CLIENTE").IsNull());
    EXPECT_EQ(Campo("CODIGO_MODELO_DOCUMENTO"), "55");
    EXPECT_EQ(Campo("ESPECIE"), "NFe");
    EXPECT_EQ(Campo("ORIGEM"), "M");
    // An inactive or unknown category: no name, no message.
    Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATIVA = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
    UserType(f, "DBEdit28", "2");
    UserKey(f, "Tab");
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "");
    UserType(f, "DBEdit28", "99");
    UserKey(f, "Tab");
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "");
  });
}

TEST_F(CamposCabecalho, AssetCreditZeroesAndLocksAmountsAndDueDates) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITO_ICMS_ATIVO_PERMANENTE = 1 "
       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
  Sessao(0, [&](TCustomForm& f) {
    for (const char* categoria : {"2", "1"}) {
      SCOPED_TRACE(categoria);
      const bool ativo = categoria[0] == '2';
      for (const char* c : {"TOTAL_PRODUTOS", "DESCONTOS", "DESPESAS_ACESSORIAS", "VALOR_SERVICO", "VALOR_TOTAL"})
        Q().FieldByName(c).SetAsFloat(10);
      UserType(f, "DBEdit28", categoria);
      UserKey(f, "Tab");
      for (TDBEdit* e : {editor->DBEdit7, editor->DBEdit8, editor->DBEdit9, editor->DBEdit29, editor->DBEdit10}) {
        EXPECT_EQ(Q().FieldByName(e->DataField().c_str()).AsFloat(), ativo ? 0 : 10) << e->Name();
        EXPECT_EQ(e->Enabled(), !ativo);
        EXPECT_EQ(e->Color(), ativo ? clMenu : clWindow);
      }
      EXPECT_EQ(editor->b_add_vencimento->Enabled(), !ativo);
      EXPECT_EQ(editor->b_exclui_vencimento->Enabled(), !ativo);
      EXPECT_EQ(editor->Modifica2->Enabled, !ativo);
      EXPECT_TRUE(editor->grd_Titulo_Pagar->Enabled());
    }
  });
}

TEST_F(CamposCabecalho, OwnNFeNumberByKindWithOriginDAndLockedFields) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = 1");
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET NFE_PRODUTOR_RURAL = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
  Exec("UPDATE TALVO_VEN.PARAMETROS SET SERIE_MATERIA_PRIMA = '2', ESPECIE_MATERIA_PRIMA = 'NFE', "
       "SERIE_DEVOLUCAO_SAIDA = '3', ESPECIE_DEVOLUCAO_SAIDA = 'NFD' WHERE CODIGO_EMPRESA = 1");
  // The kinds' sequences apart: the next NE is 1, DS 6, NEP 11.
  for (int i = 0; i < 5; ++i) Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'DS') FROM DUAL");
  for (int i = 0; i < 10; ++i) Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'NEP') FROM DUAL");
  lista->utiliza_nfe = 1;
  struct Caso {
    const char* categoria;
    int numero;
    const char* serie;
  };
  for (const Caso& c : {Caso{"1", 1, "2"}, Caso{"3", 6, "3"}, Caso{"2", 11, "2"}}) {
    SCOPED_TRACE(c.categoria);
    Sessao(0, [&](TCustomForm& f) {
      UserType(f, "DBEdit28", c.categoria);
      UserKey(f, "Tab");
      EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").AsInteger(), c.numero);
      EXPECT_EQ(Campo("ORIGEM"), "D");
      EXPECT_EQ(Campo("SERIE"), c.serie);
      for (TDBEdit* e : {editor->DBEdit2, editor->DBEdit3, editor->DBEdit4, editor->DBEdit25, editor->DBEdit30})
        EXPECT_FALSE(e->Enabled()) << e->Name();
      // Leaving the category again draws nothing more.
      UserFocus(f, "DBEdit28");
      UserKey(f, "Tab");
      EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").AsInteger(), c.numero);
    });
  }
  // Without NF-e of its own the company numbers by hand.
  lista->utiliza_nfe = 0;
  Sessao(0, [&](TCustomForm& f) {
    UserType(f, "DBEdit28", "1");
    UserKey(f, "Tab");
    EXPECT_EQ(Campo("ORIGEM"), "M");
    EXPECT_TRUE(Q().FieldByName("NOTA_ENTRADA").IsNull());
    EXPECT_TRUE(editor->DBEdit4->Enabled());
  });
}

/// A return category numbered by the company: one above both invoice tables of its species and series.
class NumeroDevolucao : public CamposCabecalho {
 protected:
  void SetUp() override {
    CamposCabecalho::SetUp();
    Exec("UPDATE TALVO_VEN.PARAMETROS SET CONTROLA_NUMERACAO_NOTA = 1, SERIE_MATERIA_PRIMA = '7', "
         "ESPECIE_MATERIA_PRIMA = 'NFD' WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE TALVO.CONFIG_TALVO SET DOCUMENTO_NOTA_ENTRADA = 1");
    Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0");
    for (const char* l : {"(1, 1, 40, 'NFD', '7')", "(2, 1, 90, 'NFD', '8')", "(3, 2, 95, 'NFD', '7')"})
      Exec(std::string("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                       "ESPECIE, SERIE) VALUES ") + l);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = 'NFD', SERIE = '7', NOTA_ENTRADA = 55, ORIGEM = 'D' "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = 'NFD', SERIE = '7', NOTA_ENTRADA = 70, ORIGEM = 'M' "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1007");
  }
  /// Category 3 chosen on a new invoice of customer 20; the save's messages go to `script`.
  void Proposta(TCustomForm& f) {
    UserType(f, "DBEdit28", "3");
    UserKey(f, "Tab");
    UserType(f, "DBEdit1", "20");
    UserKey(f, "Tab");
    ASSERT_EQ(Campo("RAZAO_SOCIAL_CLIENTE"), "JOAO DA SILVA");
  }
};

TEST_F(NumeroDevolucao, OneAboveBothTables) {
  Sessao(0, [&](TCustomForm& f) {
    Proposta(f);
    EXPECT_EQ(Campo("SERIE"), "7");
    EXPECT_EQ(Campo("ESPECIE"), "NFe") << "a new NF-e model's species";
    EXPECT_EQ(Q().FieldByName("NOTA_ENTRADA").AsInteger(), 56) << "entries of origin D and outgoing invoices";
  });
}

TEST_F(NumeroDevolucao, SecondSaveOfTheSameProposalTakesTheNextFreeNumberAndSaysSo) {
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ESPECIE_PADRAO = 'NFD'");
  TScriptedDriver script;
  Variant chave;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    Proposta(f);
    Q().FieldByName("ESPECIE").SetAsString("NFD");
    ASSERT_EQ(Q().FieldByName("NOTA_ENTRADA").AsInteger(), 56);
    chave = Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
    // Another clerk saves a return with the same proposal meanwhile.
    Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_CLIENTE, NOTA_ENTRADA, "
         "SERIE, ESPECIE, ORIGEM, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (5001, 1, 21, 56, '7', 'NFD', 'M', "
         "'A', 3)");
    Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ESPECIE, SERIE) "
         "VALUES (9, 1, 57, 'NFD', '7')");
    UserClick(f, "B_Grava");
  });
  script.Reply(mrOk, "O número 56 foi utilizado por outra nota enquanto esta era digitada. A nota será gravada com "
                     "o número 58.");
  lista->B_NovoClick(lista->B_Novo);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Valor("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
                  {{"s", chave}}).AsInteger(),
            58);
}

TEST_F(CamposCabecalho, UnchangedCategoryExitKeepsTheName) {
  Sessao(1003, [&](TCustomForm& f) {
    EXPECT_NE(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdtCNPJPessoa))
        << "the show's category exit does not move the focus";
    Q().FieldByName("NOME_CATEGORIA").SetAsString("COMO ESTAVA");
    editor->DBEdit28Exit(editor->DBEdit28);
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "COMO ESTAVA");
    Q().FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsInteger(2);
    editor->DBEdit28Exit(editor->DBEdit28);
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "FRETE SOBRE COMPRAS");
  });
}

TEST_F(CamposCabecalho, CategoryLookupListsThePermittedCategories) {
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_PERMISSAO_USUARIO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
  TScriptedDriver script;
  std::string codigos;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    Q().FieldByName("CODIGO_FUNCIONARIO").SetAsInteger(4);
    UserKey(f, "F3");
    EXPECT_EQ(Campo("SEQUENCIAL_CATEGORIA_ENTRADA"), "3");
    EXPECT_EQ(Campo("NOME_CATEGORIA"), "DEVOLUÇÃO DE VENDA");
    EXPECT_TRUE(Q().FieldByName("CODIGO_FUNCIONARIO").IsNull()) << "the requester goes with the old category";
    UserClick(f, "B_Sair");
  });
  script.On("F_PesquisaGlobal", [&](TCustomForm& f) {
    TQuery& q = *core::F_PesquisaGlobal->Query;
    for (q.First(); !q.Eof(); q.Next()) codigos += q.Fields(1).AsString() + ";";
    ASSERT_TRUE(q.Locate("Código", Variant(3)));
    UserClick(f, "B_OK");
  });
  script.Reply(mrNo, "Dados alterados");
  lista->B_NovoClick(lista->B_Novo);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(codigos, "1;3;") << "category 2 asks for a permission DEMO lacks";
}

}  // namespace
}  // namespace entry_invoice
