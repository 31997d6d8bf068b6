// EditorNota_test.cpp - the entry-invoice record editor: opened from the
// list for a new and an existing invoice, the screen state by situation,
// closing a divergent invoice, the header's validation chain as a table of
// posts, the origin walk, the own NF-e number and failed saves.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <functional>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

class EditorNota : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    lista = NovaLista();
    lista->Show();
    editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    ASSERT_NE(editor, nullptr);
    editor->MainTable = lista->Q_Nota_Entrada;
  }
  void TearDown() override {
    lista->Free();
    NotaSuite::TearDown();
  }
  TQuery& Q() { return *lista->Q_Nota_Entrada; }
  /// The invoice in edit state with `muda` applied, saved as the editor saves; "" when saved, else "recusada".
  std::string Grava(int seq, const std::function<void(TQuery&)>& muda) {
    EXPECT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    editor->Altera();
    muda(Q());
    try {
      editor->Grava();
      return "";
    } catch (const platform::EAbort&) {
      return "recusada";
    }
  }
  std::string Coluna1(const std::string& sql) { return Valor(sql).AsString(); }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

TEST_F(EditorNota, NewInvoiceFromTheListGetsDefaultsAndFocusesTheCategory) {
  Exec("UPDATE TALVO_FIS.PAIS SET CODIGO_PAIS = 598");
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(f.Caption(), "Detalhes Nota Entrada");
    EXPECT_EQ(Q().State(), TDataSetState::dsInsert);
    EXPECT_EQ(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdit28));
    EXPECT_TRUE(editor->DBEdit28->Enabled() && editor->b_categoria->Enabled() && editor->DBEdit31->Enabled() &&
                editor->b_moeda->Enabled());
    EXPECT_EQ(editor->DBEdit28->Color(), clWindow);
    EXPECT_EQ(Q().FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
    EXPECT_EQ(Q().FieldByName("SERIE").AsString(), "A");
    EXPECT_EQ(Q().FieldByName("SITUACAO").AsString(), "A");
    EXPECT_EQ(Q().FieldByName("DESCRICAO_SITUACAO").AsString(), "ABERTA");
    EXPECT_EQ(Q().FieldByName("TIPO_FRETE").AsString(), "C");
    EXPECT_GT(Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat(), 100000);
    EXPECT_GT(Q().FieldByName("SENHA").AsFloat(), 0);
    EXPECT_EQ(editor->Label1->Caption(), "Fornecedor");
    EXPECT_EQ(editor->auxT, 0);
    EXPECT_EQ(editor->b_conferir_nota->Caption(), "&Fechar Nota");
    UserClick(f, "B_Sair");
  });
  script.Reply(mrNo, "Dados alterados. Deseja gravar o registro?");
  const std::string antes = Coluna1("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA");
  lista->B_NovoClick(lista->B_Novo);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Coluna1("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA"), antes);
}

TEST_F(EditorNota, ExistingInvoiceOpensLockedOnItsNumber) {
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    // The currency field itself follows the lock of items and payables, which runs afterwards.
    EXPECT_FALSE(editor->DBEdit28->Enabled() || editor->b_categoria->Enabled() || editor->b_moeda->Enabled());
    EXPECT_EQ(editor->DBEdit28->Color(), clMenu);
    EXPECT_EQ(editor->auxT, 1);
    // The number follows the category field: locked, so the focus falls to the items tab.
    EXPECT_NE(f.ActiveControl(), static_cast<TWinControl*>(editor->DBEdit28));
    EXPECT_EQ(editor->PageControl1->ActivePage(), editor->TabSheetItens);
    UserClick(f, "B_Sair");
  });
  lista->view_NotasEntradaDblClick(nullptr);
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(EditorNota, ScreenStateBySituation) {
  struct Caso {
    int seq;
    const char* situacao;
    const char* legenda;
    bool protocolo, fechar, grava;
  };
  const Caso casos[] = {
      {1001, "A", "&Fechar Nota", false, true, true},   {1006, "F", "&Reabrir Nota", true, true, true},
      {1005, "O", "&Fechar Nota", false, false, false}, {1007, "C", "&Reabrir Nota", false, false, true},
      {1008, "R", "&Reabrir Nota", false, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.situacao);
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = :s WHERE SEQUENCIAL_NOTA_ENTRADA = :n",
         {{"s", Variant(c.situacao)}, {"n", Variant(c.seq)}});
    lista->Q_Nota_Entrada->ParamByName("FECHADA").SetAsString("S");
    lista->Q_Nota_Entrada->ParamByName("CANCELADA").SetAsString("S");
    lista->Q_Nota_Entrada->ParamByName("DENEGADA").SetAsString("S");
    Q().Close();
    Q().Open();
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(c.seq)));
    TScriptedDriver script;
    script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
      EXPECT_EQ(editor->b_conferir_nota->Caption(), c.legenda);
      EXPECT_EQ(editor->btnProtocolo->Enabled(), c.protocolo);
      EXPECT_EQ(editor->Protocolo1->Enabled, c.protocolo);
      EXPECT_EQ(editor->b_conferir_nota->Enabled(), c.fechar);
      EXPECT_EQ(editor->B_Grava->Enabled(), c.grava);
      EXPECT_TRUE(editor->b_modifica_item->Enabled()) << "rows can still be opened";
      if (std::string(c.situacao) == "O") {
        EXPECT_FALSE(editor->TabSheetImpostos->Enabled());
        EXPECT_TRUE(editor->TabSheetItens->Enabled());
        EXPECT_TRUE(editor->TabSheetConferencia->Enabled());
        EXPECT_TRUE(editor->b_EnviarAnalise->Enabled());
        EXPECT_FALSE(editor->pnTopoEsquerdo->Enabled());
      }
      UserClick(f, "B_Sair");
    });
    script.Reply(mrNo, "Dados alterados");
    editor->HabilitaFornecedorOuCliente(0);
    editor->AlteraRegistro(Q());
    EXPECT_EQ(script.Error(), "");
  }
}

TEST_F(EditorNota, ClosingADivergentInvoiceAnsweringNoKeepsItOpen) {
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1002)));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  script.Reply(mrNo, "Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?");
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    UserClick(f, "B_Sair");
  });
  script.Reply(mrYes, "Ainda possue(m) divergência(s)");
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(EditorNota, TwoShowsLeaveNothingBehind) {
  TScriptedDriver script;
  for (int seq : {1001, 1003}) {
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq)));
    script.On("F_Nota_Entrada_Detalhe_Novo", [&, seq](TCustomForm& f) {
      EXPECT_EQ(editor->ErroChaveAcessoSefaz, "N");
      EXPECT_EQ(editor->v_ChaveAcessoNfe, "");
      EXPECT_EQ(editor->LblResultadoSefaz->Caption(), "");
      EXPECT_EQ(editor->v_codigo_fornecedor_old, Q().FieldByName("CODIGO_FORNECEDOR").AsFloat());
      EXPECT_EQ(Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), seq);
      editor->ErroChaveAcessoSefaz = "CANCELADA";
      editor->v_ChaveAcessoNfe = "x";
      editor->LblResultadoSefaz->SetCaption("erro");
      UserClick(f, "B_Sair");
    });
    editor->AlteraRegistro(Q());
  }
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(EditorNota, ItemsTabGeneratesTheOrdersItemsAfterSaving) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET GERAR_ITEM_ENTRADA = 1");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME_MATERIAL, COMPOSTO) VALUES (7, 'MILHO', 0)");
  Exec("INSERT INTO TALVO_MAT.ITEM_ORDEM_COMPRA VALUES (2024, 1, 1, 7, 10, 2.5)");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA VALUES (2024, 1, SYSDATE - 100)");
  Exec("DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Exec("INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE VALUES (1003, 2024, 1)");
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
  TScriptedDriver script;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& f) {
    UserType(f, "DBMemo1", "observado");
    editor->PageControl1->SetActivePage(editor->TabSheetImpostos);
    UserSelectTab(f, "TabSheetItens");
    EXPECT_EQ(Coluna1("SELECT OBSERVACOES FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003"),
              "observado") << "the header is saved first";
    EXPECT_EQ(editor->Q_Item_Entrada->RecordCount(), 1);
    EXPECT_EQ(editor->Q_Item_Entrada->FieldByName("NOME_MATERIAL").AsString(), "MILHO");
    EXPECT_EQ(editor->Q_Item_Entrada->FieldByName("VALOR_TOTAL").AsFloat(), 25);
    EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
    EXPECT_FALSE(editor->DBEdit3->Enabled()) << "an invoice with items locks its series";
    // The taxes tab generates the automatic lines before listing the natures.
    Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = 1102, ICMS = 12 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
    UserSelectTab(f, "TabSheetImpostos");
    EXPECT_EQ(Coluna1("SELECT CODIGO_NATUREZA_OPERACAO || '/' || BASE_CALCULO || '/' || IMPOSTO_CREDITADO || '/' "
                      "|| ORIGEM FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003"),
              "1102/25/3/A");
    EXPECT_EQ(editor->Edit1->Items().Count(), 1);
    UserClick(f, "B_Sair");
  });
  editor->AlteraRegistro(Q());
  EXPECT_TRUE(script.Done()) << script.Pending();
}

// ---- the chain ----------------------------------------------------------------------------

TEST_F(EditorNota, ChainRefusalsAndCorrections) {
  Exec("UPDATE TALVO_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 0");
  Q().ParamByName("FECHADA").SetAsString("S");
  struct Caso {
    const char* nome;
    int seq;
    std::function<void(TQuery&)> muda;
    const char* mensagem;  ///< the refusal's text, "" when saved
    std::function<void()> prepara = {};
  };
  auto campo = [](const char* f, Variant v) { return [=](TQuery& q) { q.FieldByName(f).SetValue(v); }; };
  const Caso casos[] = {
      {"API", 1003, campo("IMPORTACAO_BRIVANTA_API", Variant(1)), "importado pela API Contábil"},
      {"produtor 919", 1003, campo("SERIE", Variant("919")), "fora do invervalo permitido (920 a 969)",
       [&] { editor->vNFE_Produtor_Rural = 1; }},
      {"produtor 920", 1003, campo("SERIE", Variant("920")), "", [&] { editor->vNFE_Produtor_Rural = 1; }},
      {"produtor 969", 1003, campo("SERIE", Variant("969")), "", [&] { editor->vNFE_Produtor_Rural = 1; }},
      {"produtor 970", 1003, campo("SERIE", Variant("970")), "fora do invervalo", [&] { editor->vNFE_Produtor_Rural = 1; }},
      {"sem fornecedor", 1003, campo("CODIGO_FORNECEDOR", Variant::Null()), "Informe o Fornecedor para prosseguir"},
      {"chave cancelada", 1003, campo("CHAVE_ACESSO_NFE", Variant("3524")), "pois ela se encontra com a situação CANCELADA",
       [&] { editor->ErroChaveAcessoSefaz = "CANCELADA"; }},
      {"fornecedor inativo", 1003, [](TQuery&) {}, "Esse Fornecedor encontra-se inativado",
       [&] { Exec("UPDATE TALVO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 110"); }},
      {"total negativo", 1003, campo("VALOR_TOTAL", Variant(-1)), "O valor total não pode ser negativo!"},
      {"complemento igual", 1003,
       [](TQuery& q) {
         q.FieldByName("NOTA_COMPLEMENTO").SetValue(q.FieldByName("NOTA_ENTRADA").Value());
         q.FieldByName("SERIE_COMPLEMENTO").SetValue(q.FieldByName("SERIE").Value());
       },
       "não pode ser igual ao N° da NF Complementar"},
      {"categoria sem permissão", 1003, [](TQuery&) {}, "Usuário não possui permissão para a Categoria",
       [&] { Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATIVA = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"); }},
      {"CT-e sem cidades", 1003, campo("CODIGO_MODELO_DOCUMENTO", Variant("57")), "informar o campo Município Origem"},
      {"CT-e fechado", 1006, campo("CODIGO_MODELO_DOCUMENTO", Variant("57")), ""},
      {"recepção exigida", 1003, [](TQuery&) {}, "Solicita Recepção , porém não existe recepção",
       [&] { Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET SOLICITA_NUMERO_RECEPCAO = 1"); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    session->StartTransaction();
    const std::string antes = session->Snapshot();
    if (c.prepara) c.prepara();
    Q().Close();
    Q().Open();
    TScriptedDriver script;
    if (*c.mensagem) script.Reply(mrOk, c.mensagem);
    const std::string r = Grava(c.seq, c.muda);
    EXPECT_EQ(r, *c.mensagem ? "recusada" : "");
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    if (*c.mensagem) {
      EXPECT_EQ(Q().State(), TDataSetState::dsEdit) << "the user's values wait in the edit";
      Q().Cancel();
    }
    editor->vNFE_Produtor_Rural = 0;
    editor->ErroChaveAcessoSefaz = "N";
    if (session->InTransaction()) session->Rollback();
    (void)antes;
  }
}

TEST_F(EditorNota, DuplicateSpeciesAsksAndTheAnswerDecides) {
  // 1002 becomes a twin of 1001 but for the species' case.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_ENTRADA = 1501, ESPECIE = 'NFe' WHERE SEQUENCIAL_NOTA_ENTRADA = 1002");
  Q().Close();
  Q().Open();
  for (int resposta : {mrNo, mrYes}) {
    TScriptedDriver script;
    script.Reply(resposta, "divergindo apenas caracteres em maiúsculo ou minúsculo no campo \"Espécie\".\rDeseja");
    const std::string r = Grava(1002, [](TQuery& q) { q.FieldByName("OBSERVACOES").SetAsString("gêmea"); });
    EXPECT_EQ(r, resposta == mrNo ? "recusada" : "");
    EXPECT_TRUE(script.Done()) << script.Pending();
    if (resposta == mrNo) Q().Cancel();
  }
  EXPECT_EQ(Coluna1("SELECT OBSERVACOES FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1002"), "gêmea");
}

TEST_F(EditorNota, ImportedInvoiceWithoutSupplierPassesTheParty) {
  NotaImportadaXML = true;
  TScriptedDriver script;
  script.Reply(mrOk, "Fornecedor inexistente ou inativo!");  // the category still asks for an active supplier
  EXPECT_EQ(Grava(1003, [](TQuery& q) { q.FieldByName("CODIGO_FORNECEDOR").Clear(); }), "recusada");
  EXPECT_TRUE(script.Done()) << script.Pending();
  NotaImportadaXML = false;
  Q().Cancel();
}

TEST_F(EditorNota, OriginWalk) {
  // 1003 complements 1002, which complements 1001: the walk from 1003 ends at 1001.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1502, SERIE_COMPLEMENTO = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1501, SERIE_COMPLEMENTO = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = 1002");
  TRetornoNFOrigem a;
  a.codigo_empresa = 1;
  a.sequencial_nota_entrada = 1003;
  a.cod_cli_for = 10;
  a.Nota_Entrada = 1503;
  a.Serie = "1";
  a.Nota_Complemento = 1502;
  a.Serie_Complemento = "1";
  EXPECT_EQ(BuscaNFOrigem(a).sequencial_nota_entrada, 1001);
  EXPECT_EQ(BuscaNFOrigem(a).Nota_Entrada, 1501);
  // 1001 and 1002 complement each other: the walk stops at the invoice already visited.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1502, SERIE_COMPLEMENTO = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  EXPECT_EQ(BuscaNFOrigem(a).sequencial_nota_entrada, 1001);
  // Complementing nothing: the invoice itself.
  a.Nota_Complemento = 0;
  EXPECT_EQ(BuscaNFOrigem(a).sequencial_nota_entrada, 1003);
}

TEST_F(EditorNota, OwnNFeNumberIsDrawnOncePerNewInvoice) {
  // A category that prints its own NF-e; the first attempt is refused after the draw.
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  Q().Close();
  Q().Open();
  ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
  const Variant modelo = Q().FieldByName("CODIGO_MODELO_DOCUMENTO").Value();
  editor->Novo();
  for (const char* f : {"SEQUENCIAL_CATEGORIA_ENTRADA", "CODIGO_FORNECEDOR", "ESPECIE", "CODIGO_MODELO_DOCUMENTO"})
    Q().FieldByName(f).SetValue(f == std::string("CODIGO_MODELO_DOCUMENTO") ? modelo
                                : f == std::string("ESPECIE")           ? Variant("NFE")
                                                                        : Variant(f[0] == 'S' ? 1 : 10));
  Q().FieldByName("IMPRIME_NOTA").SetAsInteger(1);
  Q().FieldByName("RAZAO_SOCIAL_FORNECEDOR").SetAsString("X");
  Q().FieldByName("VALOR_TOTAL").SetAsFloat(-5);
  {
    TScriptedDriver script;
    script.Reply(mrOk, "O valor total não pode ser negativo!");
    EXPECT_THROW(editor->Grava(), platform::EAbort);
  }
  const double primeiro = Q().FieldByName("NOTA_ENTRADA").AsFloat();
  EXPECT_GT(primeiro, 0);
  // Another invoice of the same company and kind gets another number meanwhile.
  EXPECT_NE(Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'NE') FROM DUAL").AsFloat(), primeiro);
  Q().FieldByName("VALOR_TOTAL").SetAsFloat(5);
  editor->Grava();
  EXPECT_EQ(Valor("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s",
                  {{"s", Q().FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value()}})
                .AsFloat(),
            primeiro)
      << "the refused attempt's number is kept";
  EXPECT_THROW(Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(9, 'NE') FROM DUAL"), platform::Exception);
  EXPECT_THROW(Valor("SELECT TALVO_MAT.GERAR_NUMERO_NFE(1, 'X''') FROM DUAL"), platform::Exception);
}

TEST_F(EditorNota, AFailedWriteOfTheSaveChangesNothing) {
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    const std::string antes = session->Snapshot();
    platform::db::FailNthWrite(n);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1003)));
    editor->Altera();
    Q().FieldByName("OBSERVACOES").SetAsString("não fica");
    try {
      editor->Grava();
    } catch (const platform::Exception&) {
    }
    platform::db::FailNthWrite(0);
    if (Q().State() == TDataSetState::dsEdit) {
      EXPECT_EQ(session->Snapshot(), antes);
      EXPECT_EQ(Q().FieldByName("OBSERVACOES").AsString(), "não fica");
      Q().Cancel();
    }
  }
}

}  // namespace
}  // namespace entry_invoice
