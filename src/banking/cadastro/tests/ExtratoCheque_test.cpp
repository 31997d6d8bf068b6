// ExtratoCheque_test.cpp - the statement tab with its mapping editor and the
// cheque tab with its seven position editors, driven through the bank
// editor on the demo banks.
#include "banking/cadastro/tests/CadastroBancoSuite.h"

#include "banking/cadastro/U_Banco_Detalhe_Extrato_Bancario.h"
#include "banking/cadastro/U_Detalhe_Banco_Cheque.h"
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

// Runs the statement and cheque tabs of the bank editor through scripted sessions on the demo
// banks. A test queues steps by form name and answers to questions, in the order they will come
// up; Sessao then opens the list, and the steps run inside the open forms. When an inner editor
// closes or refuses to close, the form now in front needs its next step queued, so the same form
// name appears several times in one script. Steps check the live datasets and controls, and after
// the session SQL checks what was really stored. The cheque tests share one table that pairs
// buttons, editors and columns.
class Extrato : public CadastroBanco {
 protected:
  // Reached through the open bank editor, so call it from inside a step, not after Sessao has
  // returned.
  static platform::db::TQuery& Mapa() { return *Editor().Q_HistConcBanco; }
  /// A new mapping of bank 756 opened from its statement tab.
  void NovoMapa(Script& s) {
    // Queues two steps and ends with the mapping editor open on an inserted row, so the caller
    // must queue a step for F_Banco_Detalhe_Extrato_Bancario next.
    s.On("F_Banco", AlteraBanco(756));
    s.On("F_Banco_Detalhe", [](TCustomForm& f) {
      UserSelectTab(f, "TabSheet4");
      UserClick(f, "b_adiciona");
    });
  }
  // Gives a mapping as description/credit/debit/update flag/search form, with a missing history
  // shown as 0: "TARIFA/0/20/1/0" has no credit history and debit history 20. No mapping gives an
  // empty string. The tests store at most one mapping for bank 756, so the query needs no
  // ordering.
  std::string Mapas() {
    return Coluna("SELECT HISTORICO_CORRESPONDENTE || '/' || NVL(CODIGO_HISTORICO_BANCARIO, 0) || '/' || "
                  "NVL(CODIGO_HISTORICO_BANCARIO_DEB, 0) || '/' || ATUALIZA_EXTRATO || '/' || "
                  "FORMA_BUSCA_HIST_BANCARIO FROM TALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO WHERE CODIGO_BANCO = 756");
  }
};

TEST_F(Extrato, NovoMapaTemPadroesEDescricaoEmMaiusculas) {
  Sessao([&](Script& s) {
    NovoMapa(s);
    s.On("F_Banco_Detalhe_Extrato_Bancario", [](TCustomForm& f) {
      auto& e = static_cast<TF_Banco_Detalhe_Extrato_Bancario&>(f);
      EXPECT_EQ(e.DBRadioGroup1->ItemIndex(), 0) << "Texto Exato";
      EXPECT_TRUE(e.DBCheckBox1->Checked());
      EXPECT_TRUE(e.DBEdit1->Focused());
      // Typed in lower case on purpose: the grid and the stored row must both show it in capitals.
      UserType(f, "DBEdit1", "dep dinheiro");
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", [](TCustomForm& f) {
      // CellText takes the row, counted from 1, and then the column, counted from 0.
      EXPECT_EQ(Editor().DBGrid3->CellText(1, 0), "DEP DINHEIRO");
      EXPECT_EQ(Editor().DBGrid3->CellText(1, 2), "") << "no history: the row still shows";
      UserClick(f, "B_Sair");
    });
  });
  // Both histories were left empty and read as 0, the ticked box is stored as 1 and the first
  // radio item as 0.
  EXPECT_EQ(Mapas(), "DEP DINHEIRO/0/0/1/0");
}

TEST_F(Extrato, DescricaoVaziaRecusada) {
  Sessao([&](Script& s) {
    NovoMapa(s);
    s.On("F_Banco_Detalhe_Extrato_Bancario", Clica("B_Grava"));
    // The answer is queued after the step whose click raises the message. The editor stays open
    // after the refusal, so it needs a further step below.
    s.Reply(mrOk, "Campo descrição precisa ser preenchido.");
    s.On("F_Banco_Detalhe_Extrato_Bancario", [](TCustomForm& f) {
      // The refused save must leave the row in insert state; leaving with B_Sair then drops it and
      // the table stays empty.
      EXPECT_EQ(Mapa().State(), TDataSetState::dsInsert);
      UserClick(f, "B_Sair");
    });
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(Mapas(), "");
}

// A debit history in the credit field is refused and accepted in the debit one; clearing empties its description.
TEST_F(Extrato, HistoricoConferidoPeloTipo) {
  Sessao([&](Script& s) {
    NovoMapa(s);
    s.On("F_Banco_Detalhe_Extrato_Bancario", [](TCustomForm& f) {
      UserType(f, "DBEdit1", "TARIFA");
      UserType(f, "DBEdit2", "20");
      // Moving the focus away runs the exit check of DBEdit2. History 20 is of debit kind, so the
      // check aborts the move and the focus stays on the credit field.
      EXPECT_THROW(UserFocus(f, "DBEdit3"), platform::EAbort);
      EXPECT_TRUE(static_cast<TF_Banco_Detalhe_Extrato_Bancario&>(f).DBEdit2->Focused());
      // 99 is no history at all, which gives a different message from the wrong kind. Then 10, a
      // credit history, lets the focus pass and fills the description.
      UserType(f, "DBEdit2", "99");
      EXPECT_THROW(UserFocus(f, "DBEdit3"), platform::EAbort);
      UserType(f, "DBEdit2", "10");
      UserFocus(f, "DBEdit3");
      EXPECT_EQ(Mapa().FieldByName("DESC_HIST_CRE").AsString(), "DEPÓSITO");
      // The same check mirrored: 11 is a credit history and is refused in the debit field, while
      // 20 is accepted.
      UserType(f, "DBEdit3", "11");
      EXPECT_THROW(UserFocus(f, "DBEdit1"), platform::EAbort);
      UserType(f, "DBEdit3", "20");
      UserFocus(f, "DBEdit2");
      EXPECT_EQ(Mapa().FieldByName("DESC_HIST_DEB").AsString(), "TARIFA BANCÁRIA");
      // Emptying the code and leaving the field must also clear the description found earlier for
      // 10, or the row would show a history it no longer has.
      UserType(f, "DBEdit2", "");
      UserKey(f, VK_DELETE);
      UserFocus(f, "DBEdit1");
      EXPECT_TRUE(Mapa().FieldByName("DESC_HIST_CRE").IsNull());
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  // The transcript also records the forms shown, so those entries are skipped and the texts of the
  // message dialogs are left, in order.
  std::string mensagens;
  for (const auto& e : Transcript())
    if (e.kind != DialogKind::ShowModal) mensagens += e.text + ";";
  // One message for each refusal: 20 as credit, 99 as credit, 11 as debit.
  EXPECT_EQ(mensagens, "Histórico Bancário não é do tipo 'Crédito'.;Histórico Bancário Inexistente.;"
                       "Histórico Bancário não é do tipo 'Débito'.;");
  EXPECT_EQ(Mapas(), "TARIFA/0/20/1/0");
}

TEST_F(Extrato, ConsultaPreencheCodigoEDescricao) {
  // Filled inside the lookup's step and compared after the session, so it must outlive the script.
  std::string oferecidos;
  Sessao([&](Script& s) {
    NovoMapa(s);
    s.On("F_Banco_Detalhe_Extrato_Bancario", [](TCustomForm& f) {
      UserType(f, "DBEdit1", "PIX RECEBIDO");
      UserClick(f, "b_banco");
    });
    s.On("F_PesquisaGlobal", [&](TCustomForm& f) {
      auto& q = *core::F_PesquisaGlobal->Query;
      for (q.First(); !q.Eof(); q.Next()) oferecidos += q.Fields(1).AsString() + ";";
      // The loop above left the query at its end; Locate puts it on history 11, the row that B_OK
      // takes back to the mapping.
      ASSERT_TRUE(q.Locate("Código", Variant(11)));
      UserClick(f, "B_OK");
    });
    s.On("F_Banco_Detalhe_Extrato_Bancario", [](TCustomForm& f) {
      // The lookup has to write both the code and its description into the mapping being inserted.
      EXPECT_EQ(Mapa().FieldByName("CODIGO_HISTORICO_BANCARIO").AsString(), "11");
      EXPECT_EQ(Mapa().FieldByName("DESC_HIST_CRE").AsString(), "TRANSFERÊNCIA RECEBIDA");
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(oferecidos, "10;11;") << "credit histories only";
  EXPECT_EQ(Mapas(), "PIX RECEBIDO/11/0/1/0");
}

TEST_F(Extrato, MapaQueFalhaAoGravarOuExcluirNaoMudaNada) {
  Sessao([&](Script& s) {
    NovoMapa(s);
    s.On("F_Banco_Detalhe_Extrato_Bancario", [](TCustomForm& f) {
      UserType(f, "DBEdit1", "FALHA");
      // Makes the first write from here on fail, which is the insert of the mapping. Passing 0
      // later switches the failure off.
      platform::db::FailNthWrite(1);
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe_Extrato_Bancario", [&](TCustomForm& f) {
      // Switched off before the second B_Grava, which must succeed. Until then the typed text is
      // still in the row and the table is empty.
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Mapa().FieldByName("HISTORICO_CORRESPONDENTE").AsString(), "FALHA");
      EXPECT_EQ(Mapas(), "");
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", [](TCustomForm& f) {
      platform::db::FailNthWrite(2);  // the bank saved first, then the mapping's delete
      UserClick(f, "b_exclui");
    });
    s.Reply(mrYes, "Deseja excluir registro?");
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      platform::db::FailNthWrite(0);
      // The delete was confirmed but failed, so the row must be back in the dataset as well as
      // still in the table.
      EXPECT_EQ(Mapa().RecordCount(), 1);
      UserClick(f, "B_Sair");
    });
  });
  EXPECT_EQ(Mapas(), "FALHA/0/0/1/0");
}

TEST_F(Extrato, MapaDeUmBancoNuncaGravadoGravaOBancoAntes) {
  Sessao([&](Script& s) {
    s.On("F_Banco", Clica("B_Novo"));
    s.On("F_Banco_Detalhe", [](TCustomForm& f) {
      UserType(f, "DBEdit1", "994");
      UserType(f, "DBEdit2", "BANCO EXTRATO");
      UserSelectTab(f, "TabSheet4");
      UserClick(f, "b_adiciona");
    });
    s.On("F_Banco_Detalhe_Extrato_Bancario", [&](TCustomForm& f) {
      // Read while the mapping editor is still open: bank 994 is already stored before its mapping
      // is typed, so the mapping has a bank to belong to.
      EXPECT_EQ(Texto("SELECT NOME FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 994"), "BANCO EXTRATO");
      UserType(f, "DBEdit1", "DOC");
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(Texto("SELECT HISTORICO_CORRESPONDENTE FROM TALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO WHERE CODIGO_BANCO = 994"),
            "DOC");
}

// ---- cheque positions ---------------------------------------------------------------------------

struct Posicao {
  // Button of the cheque tab. The test also compares it with "btVencimento" and "b_ano" to pick
  // the two editors that need checks of their own.
  const char* botao;
  // Name under which the script waits for the editor opened by the button.
  const char* editor;
  const char* linha;
  // Receives what is typed in SpinEdit2. It serves both as a field name of the bank's dataset and
  // as a column name in the final SQL.
  const char* coluna;
};
// The order matters to the test below: the position in this table decides the number typed, from
// 11 for b_valor to 17 for btVencimento.
constexpr Posicao kPosicoes[] = {
    {"b_valor", "F_Detalhe_Banco_Cheque_Valores", "LINHA_VALOR", "COLUNA_VALOR"},
    {"b_extenso1", "F_Detalhe_Banco_Cheque_Extenso", "LINHA_EXTENSO1", "COLUNA_EXTENSO1"},
    {"b_extenso2", "F_Detalhe_Banco_Cheque_Extenso2", "LINHA_EXTENSO2", "COLUNA_EXTENSO2"},
    {"b_nominal", "F_Detalhe_Banco_Cheque_Nominal", "LINHA_NOMINAL", "COLUNA_NOMINAL"},
    {"b_cidade", "F_Detalhe_Banco_Cheque_Data", "LINHA_DATA", "COLUNA_DATA"},
    {"b_ano", "F_Detalhe_Banco_Cheque_Ano", "LINHA_ANO", "COLUNA_ANO"},
    {"btVencimento", "F_Detalhe_Banco_Cheque_Vencimento", "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO"},
};

// A new bank: every editor shows 0 and 0, the due date empty with "BOM PARA "; a column typed and
// left with "&Sair" reaches the row and is stored with the bank.
TEST_F(CadastroBanco, ChequeNovoBancoEValorDigitadoChegaALinha) {
  Sessao([&](Script& s) {
    s.On("F_Banco", Clica("B_Novo"));
    s.On("F_Banco_Detalhe", [](TCustomForm& f) {
      UserType(f, "DBEdit1", "997");
      UserType(f, "DBEdit2", "BANCO CHEQUE");
      UserSelectTab(f, "TabSheet2");
    });
    int n = 0;
    for (const Posicao& p : kPosicoes) {
      ++n;
      s.On("F_Banco_Detalhe", Clica(p.botao));
      // Captured by value because the step runs after this loop has ended, when n would be gone.
      s.On(p.editor, [p, n](TCustomForm& f) {
        SCOPED_TRACE(p.editor);
        auto& e = static_cast<TF_Detalhe_Banco_Cheque&>(f);
        const bool vencimento = std::string(p.botao) == "btVencimento";
        // The due date is optional and starts blank, while the other six positions start at 0.
        EXPECT_EQ(e.SpinEdit1->Text(), vencimento ? "" : "0");
        EXPECT_EQ(e.SpinEdit2->Text(), vencimento ? "" : "0");
        if (!vencimento) {
          EXPECT_TRUE(e.SpinEdit1->Focused());
        } else {
          EXPECT_EQ(static_cast<TF_Detalhe_Banco_Cheque_Vencimento&>(f).DBEdit1->Text(), "BOM PARA ");
        }
        if (std::string(p.botao) == "b_ano") {
          EXPECT_EQ(static_cast<TF_Detalhe_Banco_Cheque_Ano&>(f).DBLookupComboBox1->Text(), "4 - AAAA");
        }
        // A different number for each position, so a value that lands in another position's column
        // is noticed.
        UserType(f, "SpinEdit2", std::to_string(10 + n));
        UserClick(f, "B_Sair");
        // Checked right after the editor closes and before the bank is saved: the editor writes
        // into the bank's current row, and B_Grava stores all seven together.
        EXPECT_EQ(Banco().FieldByName(p.coluna).AsString(), std::to_string(10 + n));
      });
    }
    s.On("F_Banco_Detalhe", Clica("B_Grava"));
  });
  // Counts through the table again in the same order, so the expected numbers match those typed.
  int n = 0;
  for (const Posicao& p : kPosicoes)
    EXPECT_EQ(Texto(std::string("SELECT ") + p.coluna + " FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 997"),
              std::to_string(10 + ++n))
        << p.coluna;
}

TEST_F(CadastroBanco, ChequeAnoOfereceQuatroOuDoisDigitos) {
  Sessao([&](Script& s) {
    s.On("F_Banco", AlteraBanco(341));
    s.On("F_Banco_Detalhe", [](TCustomForm& f) {
      UserSelectTab(f, "TabSheet2");
      UserClick(f, "b_ano");
    });
    s.On("F_Detalhe_Banco_Cheque_Ano", [](TCustomForm& f) {
      auto& e = static_cast<TF_Detalhe_Banco_Cheque_Ano&>(f);
      std::string lista;
      for (e.Q_Caracteres->First(); !e.Q_Caracteres->Eof(); e.Q_Caracteres->Next())
        lista += e.Q_Caracteres->FieldByName("DESCRICAO").AsString() + ";";
      EXPECT_EQ(lista, "4 - AAAA;2 - AA;");
      // Chosen by key and not by place in the list, so the walk above, which leaves the query at
      // its end, does not matter. The key 2 is what gets stored, not the text "2 - AA".
      e.DBLookupComboBox1->UserSelectKey(Variant(2));
      UserClick(f, "B_Sair");
    });
    s.On("F_Banco_Detalhe", Clica("B_Grava"));
  });
  EXPECT_EQ(Texto("SELECT ANO_QUANTIDADE_CASAS FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 341"), "2");
}

TEST_F(CadastroBanco, ChequeNaoNoFechamentoMantemOGravado) {
  Sessao([&](Script& s) {
    s.On("F_Banco", AlteraBanco(341));
    s.On("F_Banco_Detalhe", [](TCustomForm& f) {
      UserSelectTab(f, "TabSheet2");
      UserClick(f, "b_valor");
    });
    s.On("F_Detalhe_Banco_Cheque_Valores", [](TCustomForm& f) {
      UserType(f, "SpinEdit1", "33");
      UserType(f, "SpinEdit2", "44");
      UserClick(f, "B_Sair");
    });
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
    // The cheque editor has already put 33 and 44 into the bank's row, so leaving the bank editor
    // asks about saving. No discards them.
    s.Reply(mrNo, "Dados alterados. Deseja gravar o registro?");
  });
  EXPECT_EQ(Texto("SELECT LINHA_VALOR || '/' || COLUNA_VALOR FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 341"), "2/55");
}

}  // namespace
}  // namespace banking::teste
