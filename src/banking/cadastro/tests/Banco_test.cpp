// Banco_test.cpp - the bank list and editor driven as a clerk would: a new
// bank's defaults and its save, the code exit, the identity lock of a
// homologated bank, the ISPB rule, the products tab, and failed writes.
#include "banking/cadastro/tests/CadastroBancoSuite.h"

#include "core/forms/ContratoBancos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace banking::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;

// Drives the bank list and its editor with scripted user actions, then checks the fields, the
// controls and the stored rows. Each On step waits for a form by name and each Reply answers a
// message box, in the order queued; a form that comes back after a dialog therefore needs a new
// step. Steps queued after a click often run while that click is still in progress, inside the
// dialog it opened. Exec prepares rows before or during a session, and Texto reads the database
// afterwards to show what was really saved.
TEST_F(CadastroBanco, AbertoPeloContratoDasOutrasTelas) {
  Script s;
  s.On("F_Banco", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
  ASSERT_TRUE(core::CadastroBancos().Disponivel());
  core::CadastroBancos()(nullptr);
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_EQ(F_Banco, nullptr) << "released after its modal run";
}

TEST_F(CadastroBanco, UmBancoNovoTemOsPadroesEGradesVazias) {
  Sessao([&](Script& s) {
    s.On("F_Banco", Clica("B_Novo"));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      auto& q = Banco();
      EXPECT_EQ(q.State(), TDataSetState::dsInsert);
      EXPECT_EQ(q.FieldByName("BANCO_CORRESPONDENTE").AsString(), "0");
      EXPECT_EQ(q.FieldByName("TIPO_NUMERACAO_BOLETO").AsString(), "B");
      EXPECT_EQ(q.FieldByName("NUMERO_DOCUMENTO_BOLETO").AsString(), "T");
      // A sample from the different groups of numeric columns, including positions of the second
      // and third cheque, which all start at 0.
      for (const char* c : {"IMPRESSAO_OITAVOS", "QUANTIDADE_CHEQUES", "QUANTIDADE_LINHAS", "LARGURA", "LINHA_VALOR",
                            "LINHA_ANO", "COLUNA_VALOR_CHEQUE2", "COLUNA_ANO_CHEQUE3", "COLUNA_DATA"}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(q.FieldByName(c).AsString(), "0");
      }
      // Unlike the positions sampled above, the due-date position starts out null, although its
      // text below has a default.
      EXPECT_TRUE(q.FieldByName("LINHA_VENCIMENTO").IsNull());
      EXPECT_TRUE(q.FieldByName("COLUNA_VENCIMENTO").IsNull());
      EXPECT_EQ(q.FieldByName("ANO_QUANTIDADE_CASAS").AsString(), "4");
      // The trailing space is part of the default.
      EXPECT_EQ(q.FieldByName("DESCRICAO_VENCIMENTO").AsString(), "BOM PARA ");
      EXPECT_EQ(q.FieldByName("LEIAUTE_PAGFOR").AsString(), "CNAB 240");
      EXPECT_EQ(q.FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR").AsString(), "1");
      EXPECT_TRUE(q.FieldByName("CODIGO_ISPB").IsNull());
      // A bank without a code yet must not show detail rows that belong to another bank.
      EXPECT_TRUE(Editor().Q_TipoCodBar->IsEmpty());
      EXPECT_TRUE(Editor().Q_HistConcBanco->IsEmpty());
      EXPECT_TRUE(Editor().Q_ProdutoFinanceiro->IsEmpty());
      EXPECT_FALSE(Editor().DBEdit1->ReadOnly());
      EXPECT_FALSE(Editor().DBEdit2->ReadOnly());
      EXPECT_TRUE(Editor().DBCheckBox1->Enabled());
      EXPECT_EQ(Editor().DBEdit1->Color(), clWindow);
      // No reply to "Dados alterados" is queued, unlike in the test that types a code and then
      // leaves.
      UserClick(f, "B_Sair");
    });
  });
  // the 27 of the boleto component and the paying banks 41 and 637 of the payment modalities
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.BANCO"), "29");
}

// The first remittance number as typed, and what is stored.
TEST_F(CadastroBanco, PrimeiroNumeroDeRemessaNuncaFicaAbaixoDeUm) {
  struct Caso {
    const char* digitado;
    const char* gravado;
  };
  // Empty, zero and negative are all stored as 1; the 7 shows that a valid number is left alone.
  const Caso kCasos[] = {{"", "1"}, {"0", "1"}, {"-3", "1"}, {"7", "7"}};
  int codigo = 900;
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(std::string("typed '") + c.digitado + "'");
    // Raised before use, so the four cases save banks 901 to 904 and do not collide on the key.
    ++codigo;
    Sessao([&](Script& s) {
      s.On("F_Banco", Clica("B_Novo"));
      s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
        UserType(f, "DBEdit1", std::to_string(codigo));
        UserType(f, "DBEdit2", "BANCO TESTE");
        // the field takes no minus sign by typing: the value is set as a paste would
        Banco().FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR").SetAsString(c.digitado);
        UserClick(f, "B_Grava");
      });
    });
    EXPECT_EQ(Texto("SELECT NUMERO_INICIAL_REMESSA_PAGFOR FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = " +
                    std::to_string(codigo)),
              c.gravado);
    EXPECT_EQ(Texto("SELECT NOME FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = " + std::to_string(codigo)), "BANCO TESTE");
  }
}

// Columns the editor does not write keep what the database holds.
TEST_F(CadastroBanco, AGravacaoPassaAsColunasSemControleENaoEscreveAsOutras) {
  // Columns set before the editor opens, so it loads these values with the row.
  Exec("UPDATE TALVO_FIN.BANCO SET TAXA = 1.5, ENDERECO = 'RUA A', COLUNA_DATA_CHEQUE3 = 44 WHERE CODIGO_BANCO = 237");
  Sessao([&](Script& s) {
    s.On("F_Banco", AlteraBanco(237));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      // Another screen changes a column this editor never writes meanwhile.
      Exec("UPDATE TALVO_FIN.BANCO SET OBSERVACAO_BOLETO = 'OUTRA TELA', NUMERO_BOLETO = 77 WHERE CODIGO_BANCO = 237");
      UserType(f, "DBEdit3", "www.bradesco.com");
      UserClick(f, "B_Grava");
    });
  });
  // HOME_PAGE was typed, and the next three must come through the save unchanged. The last two
  // must be what the other screen wrote: a save that included them would put back the values
  // loaded when the editor opened. The 1.5 reads back as "1,5" because the number is turned into
  // text with a decimal comma.
  EXPECT_EQ(Texto("SELECT HOME_PAGE || '|' || TAXA || '|' || ENDERECO || '|' || COLUNA_DATA_CHEQUE3 || '|' || "
                  "OBSERVACAO_BOLETO || '|' || NUMERO_BOLETO FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 237"),
            "www.bradesco.com|1,5|RUA A|44|OUTRA TELA|77");
}

TEST_F(CadastroBanco, OCodigoDigitadoPreencheOuEsvaziaNomeEPagina) {
  Sessao([&](Script& s) {
    s.On("F_Banco", Clica("B_Novo"));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      UserType(f, "DBEdit1", "341");
      // Typing alone does not run the lookup; moving the focus away triggers the exit of the code
      // field, which fills name and page.
      UserFocus(f, "DBEdit3");
      EXPECT_EQ(Banco().FieldByName("NOME").AsString(), "Banco Itaú S.A.");
      EXPECT_EQ(Banco().FieldByName("HOME_PAGE").AsString(), "www.itau.com.br");
      // Typed over on purpose: the unknown code 998 must clear even a name the user entered by
      // hand.
      UserType(f, "DBEdit2", "NOME DIGITADO");
      UserType(f, "DBEdit1", "998");
      UserFocus(f, "DBEdit3");
      EXPECT_TRUE(Banco().FieldByName("NOME").IsNull());
      EXPECT_TRUE(Banco().FieldByName("HOME_PAGE").IsNull());
      UserClick(f, "B_Sair");
    });
    // The question comes up during the click on "B_Sair", so its answer is queued after that step;
    // mrNo leaves without saving.
    s.Reply(mrNo, "Dados alterados");
  });
}

// The identity lock follows each branch of the homologation query.
TEST_F(CadastroBanco, BancoHomologadoAbreComCodigoENomeTravados) {
  // 237's account is the correspondent account of a homologated account of bank 4.
  Exec("INSERT INTO TALVO_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (9, 4, '1')");
  // Account 9 belongs to agency 9 of bank 4 and names account 3, the one of bank 237, as its
  // correspondent.
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, "
       "SEQ_CONTA_CORRESPONDENTE) VALUES (9, 9, '9', 3)");
  // Homologates account 9 alone: bank 4 is then locked through its own account and bank 237
  // through the correspondent link.
  Exec("INSERT INTO TALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
       "ID_ESPECIE_COBRANCA) VALUES (90, 9, 1)");
  struct Caso {
    int banco;
    bool travado;
  };
  // Nothing inserted above concerns bank 1, so its lock comes from the data the suite starts with;
  // 341 and 756 show that other banks stay open.
  const Caso kCasos[] = {{1, true}, {237, true}, {4, true}, {341, false}, {756, false}};
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.banco);
    Sessao([&](Script& s) {
      s.On("F_Banco", AlteraBanco(c.banco));
      s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
        TF_Banco_Detalhe& e = Editor();
        EXPECT_EQ(e.DBEdit1->ReadOnly(), c.travado);
        EXPECT_EQ(e.DBEdit2->ReadOnly(), c.travado);
        EXPECT_EQ(e.DBEdit1->Color(), c.travado ? clMenu : clWindow);
        EXPECT_EQ(e.DBEdit2->Color(), c.travado ? clMenu : clWindow);
        EXPECT_EQ(e.DBCheckBox1->Enabled(), !c.travado);
        // The lock covers the code, the name and the check box; the home page can still be edited
        // on a locked bank.
        EXPECT_FALSE(e.DBEdit3->ReadOnly());
        UserClick(f, "B_Sair");
      });
    });
  }
}

TEST_F(CadastroBanco, IspbSoAceitaDigitosEAteOito) {
  Sessao([&](Script& s) {
    s.On("F_Banco", AlteraBanco(756));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      // The letters are dropped key by key, leaving "123".
      UserType(f, "edtCodigoISPB", "12a3b");
      EXPECT_EQ(Editor().edtCodigoISPB->Text(), "123");
      // Typing replaces the earlier text, and the ninth digit is refused: "123456789" ends as
      // "12345678".
      UserType(f, "edtCodigoISPB", "123456789");
      EXPECT_EQ(Editor().edtCodigoISPB->Text(), "12345678");
      UserClick(f, "B_Grava");
    });
  });
  EXPECT_EQ(Texto("SELECT CODIGO_ISPB FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 756"), "12345678");
}

// A paste does not pass the key filter; a value with letters that reaches the row another way is refused
// by the save, which keeps the editor open.
TEST_F(CadastroBanco, IspbComLetrasRecusadoNaGravacao) {
  Sessao([&](Script& s) {
    s.On("F_Banco", AlteraBanco(756));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      UserSelectTab(f, "TabSheet1");
      UserPaste(f, "edtCodigoISPB", "12AB");
      // The paste is refused whole; its digits "12" are not kept.
      EXPECT_EQ(Editor().edtCodigoISPB->Text(), "");
      // Set on the field itself, bypassing the edit, so that the check made by the save is what
      // gets tested.
      Banco().FieldByName("CODIGO_ISPB").SetAsString("12AB");
      UserClick(f, "B_Grava");
    });
    s.Reply(mrOk, "O Codigo ISPB deve ter somente dígitos, no máximo 8.");
    // This second step can run only because the refused save left the editor open, with the value
    // still there to be corrected.
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      EXPECT_EQ(Banco().FieldByName("CODIGO_ISPB").AsString(), "12AB");
      UserClick(f, "B_Sair");
    });
    s.Reply(mrNo, "Dados alterados");
  });
  // Texto shows a null column as "<null>": the refused value did not reach the table.
  EXPECT_EQ(Texto("SELECT CODIGO_ISPB FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 756"), "<null>");
}

// The bank's save is one write; failing it stores nothing and the editor keeps the typed values.
TEST_F(CadastroBanco, GravacaoDoBancoQueFalhaNaoDeixaNada) {
  Sessao([&](Script& s) {
    s.On("F_Banco", Clica("B_Novo"));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      UserType(f, "DBEdit1", "990");
      UserType(f, "DBEdit2", "BANCO FALHO");
      // Makes the next write fail. It is armed right before the click so that no earlier write
      // uses it up.
      platform::db::FailNthWrite(1);
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      // Zero switches the simulated failure off, so the second save below can go through.
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Banco().FieldByName("NOME").AsString(), "BANCO FALHO");
      EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 990"), "0");
      // The failed save must have closed its transaction, or the retry would run inside the old
      // one.
      EXPECT_FALSE(session->InTransaction());
      // Saves again without retyping, which works only if the editor kept every value.
      UserClick(f, "B_Grava");
    });
  });
  // The failure was reported to the user during the session, so its text is in the transcript.
  EXPECT_NE(TranscriptText().find("Simulated write failure"), std::string::npos);
  EXPECT_EQ(Texto("SELECT NOME FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 990"), "BANCO FALHO");
}

// A bank others still name is refused whole by the database; one nothing names goes.
TEST_F(CadastroBanco, ExclusaoDeBancoReferenciadoERecusada) {
  Sessao([&](Script& s) {
    s.On("F_Banco", [](TCustomForm& f) {
      ASSERT_TRUE(Banco().Locate("CODIGO_BANCO", Variant(341)));
      // The database's refusal comes out of the click as an exception, after the user has
      // confirmed the deletion.
      EXPECT_ANY_THROW(UserClick(f, "B_Exclui"));
      EXPECT_TRUE(Banco().Locate("CODIGO_BANCO", Variant(341))) << "the row is back in the list";
      // (756 is named by its payment launch forms)
      ASSERT_TRUE(Banco().Locate("CODIGO_BANCO", Variant(748)));
      UserClick(f, "B_Exclui");
    });
    // One answer for each of the two delete clicks, the refused one and the accepted one.
    s.Reply(mrYes, "Deseja excluir registro?");
    s.Reply(mrYes, "Deseja excluir registro?");
  });
  // Of the two banks one is left; the Locate above already showed that 341 was still in the list.
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO IN (341, 748)"), "1");
  // The barcode type of 341 must survive as well: a refused deletion may not take part of the
  // bank's rows with it.
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341"), "1");
}

// ---- financial products -----------------------------------------------------------------------

CadastroBanco::Acao escolheProduto(int id, std::string* oferecidos = nullptr) {
  return [id, oferecidos](TCustomForm& f) {
    auto& q = *core::F_PesquisaGlobal5->Query;
    if (oferecidos)
      for (q.First(); !q.Eof(); q.Next()) *oferecidos += q.Fields(0).AsString() + ";";
    if (id == 0) {
      UserClick(f, "B_Cancela");
      return;
    }
    // The listing loop leaves the cursor at the end, so the row is looked up afresh before "B_OK"
    // takes it.
    ASSERT_TRUE(q.Locate("Código", Variant(id)));
    UserClick(f, "B_OK");
  };
}

TEST_F(CadastroBanco, ProdutoDeUmBancoNuncaGravadoGravaOBancoAntes) {
  std::string oferecidos;
  Sessao([&](Script& s) {
    s.On("F_Banco", Clica("B_Novo"));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      UserType(f, "DBEdit1", "995");
      UserType(f, "DBEdit2", "BANCO PRODUTOS");
      UserSelectTab(f, "TabSheet5");
      // A link row needs its bank in the database, so this click has to save the new bank before
      // the lookup opens.
      UserClick(f, "SpeedButton2");
    });
    s.On("F_PesquisaGlobal5", escolheProduto(2, &oferecidos));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      EXPECT_EQ(Texto("SELECT NOME FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 995"), "BANCO PRODUTOS");
      // The state is edit and no longer insert, which shows that the bank was saved although
      // "B_Grava" was not clicked.
      EXPECT_EQ(Banco().State(), TDataSetState::dsEdit);
      EXPECT_EQ(Editor().DBGrid2->CellText(1, 1), "APLICAÇÃO CDB");
      UserClick(f, "SpeedButton2");
    });
    s.On("F_PesquisaGlobal5", escolheProduto(1));
    s.On("F_Banco_Detalhe", Clica("SpeedButton2"));
    // every product is linked: the lookup offers none
    s.On("F_PesquisaGlobal5", escolheProduto(0, &oferecidos));
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  // The first lookup offered both products. The last one appends to the same string, so anything
  // still on offer then would make it longer than "1;2;".
  EXPECT_EQ(oferecidos, "1;2;");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 995"), "2");
}

TEST_F(CadastroBanco, VinculoExcluidoNaoVoltaAoReabrir) {
  // The values are the link's key, the product and the bank, in table order.
  Exec("INSERT INTO TALVO_FIN.BANCO_PRODUTO_FINANCEIRO VALUES (50, 1, 341)");
  Exec("INSERT INTO TALVO_FIN.BANCO_PRODUTO_FINANCEIRO VALUES (51, 2, 341)");
  Sessao([&](Script& s) {
    s.On("F_Banco", AlteraBanco(341));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      UserSelectTab(f, "TabSheet5");
      // The delete button acts on the current row, so the cursor is placed on product 2 first.
      ASSERT_TRUE(Editor().Q_ProdutoFinanceiro->Locate("ID_PRODUTO_FINANCEIRO", Variant(2)));
      UserClick(f, "SpeedButton4");
    });
    s.Reply(mrNo, "Deseja excluir o registro ?");
    // Clicks again without a new Locate: a deletion answered with no must leave the cursor on
    // product 2, or the wrong link would go.
    s.On("F_Banco_Detalhe", Clica("SpeedButton4"));
    s.Reply(mrYes, "Deseja excluir o registro ?");
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
    // Opening the same bank a second time reads the links from the database again, so a row
    // removed just from memory would reappear.
    s.On("F_Banco", AlteraBanco(341));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      EXPECT_EQ(Editor().Q_ProdutoFinanceiro->RecordCount(), 1);
      EXPECT_EQ(Editor().Q_ProdutoFinanceiro->FieldByName("ID_PRODUTO_FINANCEIRO").AsString(), "1");
      UserClick(f, "B_Sair");
    });
  });
  EXPECT_EQ(Texto("SELECT ID_BANCO_PRODUTO_FINANCEIRO FROM TALVO_FIN.BANCO_PRODUTO_FINANCEIRO"), "50");
}

TEST_F(CadastroBanco, VinculoQueFalhaAoGravarOuExcluirNaoMudaNada) {
  Exec("INSERT INTO TALVO_FIN.BANCO_PRODUTO_FINANCEIRO VALUES (50, 1, 341)");
  Sessao([&](Script& s) {
    s.On("F_Banco", AlteraBanco(341));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      UserSelectTab(f, "TabSheet5");
      // The write fails while the lookup started by this click is being answered, so the exception
      // comes out here, after the next step has run.
      EXPECT_THROW(UserClick(f, "SpeedButton2"), platform::Exception);
    });
    s.On("F_PesquisaGlobal5", [&](TCustomForm& f) {
      // Armed inside the lookup, so the first write counted is that of the new link.
      platform::db::FailNthWrite(1);
      escolheProduto(2)(f);
    });
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Editor().Q_ProdutoFinanceiro->RecordCount(), 1);
      // The failed link may not wait in the cache either, where a later save could still send it.
      EXPECT_FALSE(Editor().Q_ProdutoFinanceiro->UpdatesPending());
      platform::db::FailNthWrite(1);
      // The second failure hits the deletion, once the question queued below has been answered
      // with yes.
      EXPECT_THROW(UserClick(f, "SpeedButton4"), platform::Exception);
    });
    s.Reply(mrYes, "Deseja excluir o registro ?");
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Editor().Q_ProdutoFinanceiro->RecordCount(), 1);
      UserClick(f, "B_Sair");
    });
  });
  // "1:1" reads as one link left, for product 1: neither the failed insert nor the failed deletion
  // changed the table.
  EXPECT_EQ(Texto("SELECT COUNT(*) || ':' || MAX(ID_PRODUTO_FINANCEIRO) FROM TALVO_FIN.BANCO_PRODUTO_FINANCEIRO"),
            "1:1");
}

}  // namespace
}  // namespace banking::teste
