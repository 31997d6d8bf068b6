// TipoCodBar_test.cpp - the barcode-type tab, the type and field editors and
// the copy, driven through the bank editor on the demo banks: the one
// default per bank, the grid's colours, deleting a type with its fields,
// the fields' order and name check, the copy and failed writes.
#include "banking/cadastro/tests/CadastroBancoSuite.h"

#include "banking/cadastro/U_Config_Boleto.h"
#include "banking/cadastro/U_Copia_Config_Boleto.h"
#include "banking/cadastro/U_TipoCodBar.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <sqlite3.h>

#include <functional>

namespace banking::teste {
namespace {

/// The demo also holds Banco do Brasil's type and layout, which these cases leave alone.
const std::string kForaBB =
    " WHERE ID_TIPO_CODBAR NOT IN (SELECT ID_TIPO_CODBAR FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 1)";

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;

// Runs the barcode-type tab, its type and field editors and the copy form through scripted
// sessions. SetUp finds the key of bank 341's demo type; NoBanco queues the way into a bank's
// types tab, and a test then queues the inner forms and answers in the order they come up. Buttons
// act on the dataset's current row, so steps locate a type or field before clicking. Live datasets
// are checked inside the steps and the tables after the session. Failed writes are armed just
// before the click they should hit and disarmed before work goes on, since the setting would
// otherwise reach later writes.
class TiposCodBar : public CadastroBanco {
 protected:
  void SetUp() override {
    // The base must run first, since the query below reads the demo data. The key is looked up and
    // not written as a constant.
    CadastroBanco::SetUp();
    tipo341 = static_cast<int>(Valor("SELECT ID_TIPO_CODBAR FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341").AsFloat());
  }
  /// A type of the bank stored directly; its key.
  int NovoTipo(int banco, const char* descricao, int padrao) {
    // The key is drawn before the insert so that it can be returned. The insert names no columns,
    // so the values must follow the table's order: key, bank, description, default flag.
    const int id = static_cast<int>(Valor("SELECT TALVO_FIN.SQ_TIPO_CODBAR.NEXTVAL FROM DUAL").AsFloat());
    Exec("INSERT INTO TALVO_FIN.TIPO_CODBAR VALUES (:i, :b, :d, :p)",
         {{"i", Variant(id)}, {"b", Variant(banco)}, {"d", Variant(descricao)}, {"p", Variant(padrao)}});
    return id;
  }
  /// The bank editor on `banco`, its types tab shown; `acao` runs there.
  void NoBanco(int banco, Script& s, const Acao& acao) {
    s.On("F_Banco", AlteraBanco(banco));
    // The action is copied into the step, which runs after NoBanco has returned. Locals that the
    // action itself refers to must live until Sessao ends.
    s.On("F_Banco_Detalhe", [acao](TCustomForm& f) {
      UserSelectTab(f, "TabSheet3");
      acao(f);
    });
  }
  // Moves the dataset to the type because the tab's buttons work on the current row. It returns
  // nothing, as ASSERT_TRUE requires of the function that holds it.
  static void SelecionaTipo(int id) { ASSERT_TRUE(Editor().Q_TipoCodBar->Locate("ID_TIPO_CODBAR", Variant(id))); }
  // Lists a type's layout by kind and order as kind/order/name/description/bank, where kind 0 is a
  // barcode field and 1 a payment line. "0/1/FATOR_VENCIMENTO/Fator Vencimento/0" is the first
  // barcode field, with no bank of its own; a missing description would show as "-".
  std::string Campos(int tipo) {
    return Coluna("SELECT TIPO || '/' || ORDEM || '/' || NOME_CAMPO || '/' || NVL(DESCRICAO, '-') || '/' || "
                  "NVL(CODIGO_BANCO, 0) FROM TALVO_FIN.V_CONFIG_BOLETO WHERE ID_TIPO_CODBAR = " +
                  std::to_string(tipo) + " ORDER BY TIPO, ORDEM");
  }
  int tipo341 = 0;
};

TEST_F(TiposCodBar, SegundoPadraoRecusadoAteOPrimeiroSerDesmarcado) {
  // Starts with the default flag at 0, next to the demo type of bank 341, which has it at 1.
  const int b = NovoTipo(341, "BOLETO B", 0);
  Sessao([&](Script& s) {
    NoBanco(341, s, [&](TCustomForm& f) {
      SelecionaTipo(b);
      UserClick(f, "bt_ModificaTpCodBar");
    });
    s.On("F_TipoCodBar", [](TCustomForm& f) {
      // A click toggles the box: here it ticks B, while the same click on the demo type further
      // down unticks it.
      UserClick(f, "DBCheckBox1");
      UserClick(f, "B_Grava");
    });
    s.Reply(mrOk, "Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco.");
    // The refusal leaves the type editor open, so it gets another step. Leaving raises the
    // question answered with No, which keeps B's flag at 0.
    s.On("F_TipoCodBar", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    // A part of the question's text is enough to match it.
    s.Reply(mrNo, "Dados alterados");
    // the first default unticked and saved, then B made the default
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      SelecionaTipo(tipo341);
      UserClick(f, "bt_ModificaTpCodBar");
    });
    s.On("F_TipoCodBar", [](TCustomForm& f) {
      UserClick(f, "DBCheckBox1");
      UserClick(f, "B_Grava");
    });
    // No default is left at this point, so the same tick that was refused before must now be
    // accepted.
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      SelecionaTipo(b);
      UserClick(f, "bt_ModificaTpCodBar");
    });
    s.On("F_TipoCodBar", [](TCustomForm& f) {
      UserClick(f, "DBCheckBox1");
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      TF_Banco_Detalhe& e = Editor();
      // The drawing calls want a row number, so each type is located and its RecNo taken, or 0 if
      // it is missing. The demo type is located last and so stays the current row, which the
      // row-style checks below depend on.
      const int linhaB = e.Q_TipoCodBar->Locate("ID_TIPO_CODBAR", Variant(b)) ? e.Q_TipoCodBar->RecNo() : 0;
      const int linhaA = e.Q_TipoCodBar->Locate("ID_TIPO_CODBAR", Variant(tipo341)) ? e.Q_TipoCodBar->RecNo() : 0;
      // The last argument tells whether the row is selected: the default type is blue, another
      // type black, and a selected row white even when it is the default.
      EXPECT_EQ(e.DBGrid1DrawColumnCell(linhaB, false), clBlue);
      EXPECT_EQ(e.DBGrid1DrawColumnCell(linhaA, false), clBlack);
      EXPECT_EQ(e.DBGrid1DrawColumnCell(linhaB, true), clWhite);
      // what the renderers draw: the grid's row style, the current row (A) in white
      EXPECT_EQ(e.DBGrid1->RowStyle(linhaB).TextColor, clBlue);
      EXPECT_EQ(e.DBGrid1->RowStyle(linhaA).TextColor, clWhite);
      UserClick(f, "B_Sair");
    });
  });
  const auto& t = Transcript();
  // Shows that the loop met the message; without it the checks on caption and type could pass by
  // never running.
  bool viu = false;
  for (const auto& e : t)
    if (e.text.find("Operação não permitida!") == 0) {
      viu = true;
      EXPECT_EQ(e.caption, ".:: Informação ::.");
      EXPECT_EQ(e.type, TMsgDlgType::mtInformation);
    }
  EXPECT_TRUE(viu);
  // The flag has moved: the demo type ends with 0 and B with 1. Bank 1 is left out because the
  // demo gives it a type too.
  EXPECT_EQ(Coluna("SELECT ID_TIPO_CODBAR || ':' || CODIGO_BARRA_PADRAO FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO <> 1 "
                   "ORDER BY 1"),
            std::to_string(tipo341) + ":0;" + std::to_string(b) + ":1");
}

// A title click orders the types by that column; the bank's types stay the only ones shown.
TEST_F(TiposCodBar, CliqueNoTituloOrdenaOsTipos) {
  NovoTipo(341, "ARRECADACAO", 0);
  // A type of another bank, there to catch a new ordering that loses the filter by bank: the count
  // would be 3 and not 2.
  NovoTipo(237, "OUTRO BANCO", 0);
  Sessao([&](Script& s) {
    NoBanco(341, s, [&](TCustomForm& f) {
      EXPECT_EQ(Editor().DBGrid1->CellText(1, 1), "BOLETO ITAÚ");
      // Column 1 holds the description. The demo type comes first before the click; ordered by
      // description, ARRECADACAO precedes BOLETO ITAÚ.
      UserTitleClick(f, "DBGrid1", 1);
      EXPECT_EQ(Editor().Q_TipoCodBar->RecordCount(), 2);
      EXPECT_EQ(Editor().DBGrid1->CellText(1, 1), "ARRECADACAO");
      EXPECT_EQ(Editor().DBGrid1->CellText(2, 1), "BOLETO ITAÚ");
      UserClick(f, "B_Sair");
    });
  });
}

// Deleting a type: with fields two questions, then fields and type in one transaction.
TEST_F(TiposCodBar, ExcluirTipoComCamposPerguntaDuasVezesEExcluiTudoOuNada) {
  struct Caso {
    const char* nome;
    int campos;        ///< answer to the fields' question (0: not asked)
    int tipo;          ///< answer to "Deseja excluir registro?"
    bool excluido;
  };
  // The cases share one database, so the one that deletes must stay last: the two before it leave
  // the type and its three fields for the next.
  const Caso kCasos[] = {
      {"fields Yes, type No", mrYes, mrNo, false},
      {"fields No", mrNo, 0, false},
      {"fields Yes, type Yes", mrYes, mrYes, true},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    Sessao([&](Script& s) {
      NoBanco(341, s, [&](TCustomForm& f) {
        SelecionaTipo(tipo341);
        UserClick(f, "bt_ExcluirTpCodBar");
      });
      s.Reply(c.campos, "Existem registros de campos para esse tipo de CodBar.\nDeseja excluir eles para poder continuar?");
      // Queued only when it will be asked. After No to the fields' question the second one does
      // not come up, and an unused answer would leave the script unfinished.
      if (c.tipo) s.Reply(c.tipo, "Deseja excluir registro?");
      s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
        EXPECT_EQ(Editor().Q_TipoCodBar->RecordCount(), c.excluido ? 0 : 1);
        UserClick(f, "B_Sair");
      });
    });
    // All or nothing: the three fields and their type are either all there or all gone. Yes to the
    // fields alone must not delete them.
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.CONFIG_BOLETO" + kForaBB), c.excluido ? "0" : "3");
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO <> 1"), c.excluido ? "0" : "1");
  }
}

TEST_F(TiposCodBar, ExcluirTipoSemCamposSoPerguntaUmaVez) {
  const int b = NovoTipo(237, "SEM CAMPOS", 0);
  Sessao([&](Script& s) {
    NoBanco(237, s, [&](TCustomForm& f) {
      SelecionaTipo(b);
      UserClick(f, "bt_ExcluirTpCodBar");
    });
    s.Reply(mrYes, "Deseja excluir registro?");
    s.On("F_Banco_Detalhe", [](TCustomForm& f) {
      // The type deleted by the first click was the bank's last, so this click finds no current
      // type and gives a message in place of a question.
      UserClick(f, "bt_ExcluirTpCodBar");  // nothing left
    });
    s.Reply(mrOk, "Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!");
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237"), "0");
}

// The fields' delete (write 1) or the type's (write 2) fails: both stay.
TEST_F(TiposCodBar, ExclusaoQueFalhaDeixaTipoECampos) {
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    Sessao([&](Script& s) {
      NoBanco(341, s, [&](TCustomForm& f) {
        SelecionaTipo(tipo341);
        // Armed inside the step and before the click. The questions write nothing, so the first
        // write is the fields' delete and the second the type's.
        platform::db::FailNthWrite(n);
        // The exception leaves through the click. Catching it here lets the step go on and disarm
        // the failure before the script continues.
        EXPECT_THROW(UserClick(f, "bt_ExcluirTpCodBar"), platform::Exception);
        platform::db::FailNthWrite(0);
      });
      s.Reply(mrYes, "Existem registros de campos");
      s.Reply(mrYes, "Deseja excluir registro?");
      s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
        EXPECT_EQ(Editor().Q_TipoCodBar->RecordCount(), 1);
        // No delete may stay cached in the dataset, where a later save could send it, and the
        // rollback must have closed the transaction.
        EXPECT_FALSE(Editor().Q_TipoCodBar->UpdatesPending());
        EXPECT_FALSE(session->InTransaction());
        UserClick(f, "B_Sair");
      });
    });
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.CONFIG_BOLETO" + kForaBB), "3");
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO <> 1"), "1");
  }
}

// A new type of a bank never saved: the bank, then the type, then its fields are stored; orders 1 and 2,
// and 3 for the next barcode field even after the second was switched to the payment line.
TEST_F(TiposCodBar, CamposNovosTomamAOrdemSeguinteDoCodigoDeBarra) {
  // Builds a step that fills in and saves one field. It copies its arguments because the step runs
  // later; it can also be called at once, as campo(...)(f), after other checks in a step.
  auto campo = [](const char* nome, const char* posicao, const char* tamanho, bool linhaDigitavel) {
    return [=](TCustomForm& f) {
      UserType(f, "DBEdit2", nome);
      // Leaving the name field runs its check and copies the name into the empty description,
      // which is why both read the same in the final list.
      UserFocus(f, "DBEdit4");
      UserType(f, "DBEdit4", posicao);
      UserType(f, "DBEdit5", tamanho);
      if (linhaDigitavel) UserSelect(f, "DBRadioGroup1", 1);
      UserClick(f, "B_Grava");
    };
  };
  int tipo = 0;
  Sessao([&](Script& s) {
    s.On("F_Banco", Clica("B_Novo"));
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      UserType(f, "DBEdit1", "996");
      UserType(f, "DBEdit2", "BANCO LAYOUT");
      UserSelectTab(f, "TabSheet3");
      UserClick(f, "bt_AdicionaTpCodBar");
    });
    s.On("F_TipoCodBar", [&](TCustomForm& f) {
      EXPECT_EQ(Texto("SELECT NOME FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = 996"), "BANCO LAYOUT");
      UserType(f, "DBEdit1", "PADRAO 996");
      UserClick(f, "b_adiciona");
    });
    s.On("F_Config_Boleto", [&](TCustomForm& f) {
      // The new type's key exists by now, because b_adiciona stored the type before opening the
      // field editor. It is kept for the query after the session.
      tipo = Editor().Q_TipoCodBar->FieldByName("ID_TIPO_CODBAR").AsInteger();
      EXPECT_EQ(Texto("SELECT DESCRICAO FROM TALVO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = " + std::to_string(tipo)),
                "PADRAO 996");
      campo("CAMPO_LIVRE", "20", "25", false)(f);
    });
    s.On("F_TipoCodBar", Clica("b_adiciona"));
    // Opens as the second barcode field with order 2, then is switched to the payment line and
    // keeps that 2.
    s.On("F_Config_Boleto", campo("VALOR_DOCUMENTO", "10", "10", true));
    s.On("F_TipoCodBar", Clica("b_adiciona"));
    s.On("F_Config_Boleto", [&](TCustomForm& f) {
      // The next order counts barcode fields alone. CAMPO_LIVRE has 1 and VALOR_DOCUMENTO, with 2,
      // is now a payment line, so this field gets 2 as well: orders may repeat between the two
      // kinds.
      EXPECT_EQ(Editor().F_TipoCodBar->Q_Config_Boleto->FieldByName("ORDEM").AsString(), "2");
      campo("FATOR_VENCIMENTO", "6", "4", false)(f);
    });
    s.On("F_TipoCodBar", [&](TCustomForm& f) {
      // grouped by kind, every group open: the barcode fields, then the payment line's
      std::string grade;
      TcxGridDBTableView& v = *Editor().F_TipoCodBar->cxGrid1DBTableView1;
      // Group rows have a negative record and are written with + when open or - when closed; the
      // others are fields, shown by their order. An open barcode group with two fields gives
      // "+Tipo: Código Barra;1;2;".
      for (const TcxGridViewRow& r : v.ViewRows())
        grade += r.record < 0 ? (r.expanded ? "+" : "-") + r.text + ";"
                              : v.DisplayText(r.record, v.GetColumnByFieldName("ORDEM")) + ";";
      EXPECT_EQ(grade, "+Tipo: Código Barra;1;2;+Tipo: Linha Digitável;2;");
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", Clica("B_Grava"));
  });
  EXPECT_EQ(Campos(tipo), "0/1/CAMPO_LIVRE/CAMPO_LIVRE/0;0/2/FATOR_VENCIMENTO/FATOR_VENCIMENTO/0;"
                          "1/2/VALOR_DOCUMENTO/VALOR_DOCUMENTO/0");
  EXPECT_EQ(Texto("SELECT DESCRICAO_TIPO FROM TALVO_FIN.V_CONFIG_BOLETO WHERE TIPO = 1"), "Linha Digitável");
}

// Names that are no column of the payment-modality table: a message at the exit, the post refused.
TEST_F(TiposCodBar, NomeDeCampoInvalidoNuncaEGravado) {
  // The first is a real column in lower case, so the check must respect case. The last holds
  // quotes, which must be compared as plain text and not end a string in the SQL.
  for (const char* nome : {"campo_livre", "NAO_EXISTE", "X' OR '1'='1"}) {
    SCOPED_TRACE(nome);
    // The messages are counted for one name at a time, so those of the previous name have to go.
    ClearTranscript();
    Sessao([&](Script& s) {
      NoBanco(341, s, [&](TCustomForm& f) {
        SelecionaTipo(tipo341);
        UserClick(f, "bt_ModificaTpCodBar");
      });
      s.On("F_TipoCodBar", Clica("b_adiciona"));
      s.On("F_Config_Boleto", [&](TCustomForm& f) {
        UserType(f, "DBEdit2", nome);
        UserFocus(f, "DBEdit3");  // the exit's message: auto OK
        // An invalid name must not be copied into the description as a valid one would be.
        EXPECT_TRUE(Editor().F_TipoCodBar->Q_Config_Boleto->FieldByName("DESCRICAO").IsNull());
        // Filled by hand so that the name is what is left for the save to object to, not an empty
        // description.
        UserType(f, "DBEdit3", "QUALQUER");
        UserClick(f, "B_Grava");  // refused: auto OK
      });
      s.On("F_Config_Boleto", [&](TCustomForm& f) {
        // The refused post leaves the row in insert state, so the editor is still open and gets
        // this further step.
        EXPECT_EQ(Editor().F_TipoCodBar->Q_Config_Boleto->State(), TDataSetState::dsInsert);
        UserClick(f, "B_Sair");
      });
      s.Reply(mrNo, "Dados alterados");
      s.On("F_TipoCodBar", Clica("B_Sair"));
      s.On("F_Banco_Detalhe", Clica("B_Sair"));
    });
    int erros = 0;
    for (const auto& e : Transcript())
      if (e.text == "Nome de Campo Inválido!") ++erros;
    // One message on leaving the name field and one on B_Grava: the save checks the name again by
    // itself.
    EXPECT_EQ(erros, 2);
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.CONFIG_BOLETO" + kForaBB), "3");
  }
}

TEST_F(TiposCodBar, ConsultaDeCamposPreencheONome) {
  std::string oferecidos;
  Sessao([&](Script& s) {
    NoBanco(341, s, [&](TCustomForm& f) {
      SelecionaTipo(tipo341);
      UserClick(f, "bt_ModificaTpCodBar");
    });
    s.On("F_TipoCodBar", Clica("b_adiciona"));
    s.On("F_Config_Boleto", [](TCustomForm& f) {
      UserFocus(f, "DBEdit2");
      // F3 acts on the field in focus, so the name field is focused first.
      UserKey(f, "F3");
    });
    s.On("F_PesquisaGlobal", [&](TCustomForm& f) {
      auto& q = *core::F_PesquisaGlobal->Query;
      oferecidos = std::to_string(q.RecordCount());
      // Located by the column title the lookup shows, not by a field name of the table.
      ASSERT_TRUE(q.Locate("Nome do Campo", Variant("NOSSO_NUMERO")));
      UserClick(f, "B_OK");
    });
    s.On("F_Config_Boleto", [](TCustomForm& f) {
      UserFocus(f, "DBEdit4");  // the exit fills the description
      UserType(f, "DBEdit4", "30");
      UserType(f, "DBEdit5", "8");
      UserClick(f, "B_Grava");
    });
    s.On("F_TipoCodBar", Clica("B_Sair"));
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(oferecidos, "73") << "every column of the payment-modality table";
  // The demo type already has barcode fields 1 to 3, so the new one gets 4. Its description is the
  // name itself, copied on leaving the field.
  EXPECT_EQ(Texto("SELECT ORDEM || '/' || DESCRICAO FROM TALVO_FIN.CONFIG_BOLETO" + kForaBB +
                  " AND NOME_CAMPO = 'NOSSO_NUMERO'"),
            "4/NOSSO_NUMERO");
}

// A field row whose write fails: nothing stored, the typed row kept in the editor.
TEST_F(TiposCodBar, CampoQueFalhaAoGravarFicaNoEditor) {
  Sessao([&](Script& s) {
    NoBanco(341, s, [&](TCustomForm& f) {
      SelecionaTipo(tipo341);
      UserClick(f, "bt_ModificaTpCodBar");
    });
    s.On("F_TipoCodBar", Clica("b_adiciona"));
    s.On("F_Config_Boleto", [](TCustomForm& f) {
      UserType(f, "DBEdit2", "CARTEIRA");
      UserFocus(f, "DBEdit4");
      // Armed after the name check has passed, so the failure hits the insert of the field.
      platform::db::FailNthWrite(1);
      UserClick(f, "B_Grava");
    });
    s.On("F_Config_Boleto", [&](TCustomForm& f) {
      platform::db::FailNthWrite(0);
      // The failed insert must not clear the row: the name is still in the editor while the table
      // keeps its three fields.
      EXPECT_EQ(Editor().F_TipoCodBar->Q_Config_Boleto->FieldByName("NOME_CAMPO").AsString(), "CARTEIRA");
      EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.CONFIG_BOLETO" + kForaBB), "3");
      UserClick(f, "B_Sair");
    });
    s.Reply(mrNo, "Dados alterados");
    s.On("F_TipoCodBar", Clica("B_Sair"));
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.CONFIG_BOLETO" + kForaBB), "3");
}

// A type's save fails: nothing stored, the typed description kept.
TEST_F(TiposCodBar, TipoQueFalhaAoGravarFicaNoEditor) {
  Sessao([&](Script& s) {
    NoBanco(237, s, Clica("bt_AdicionaTpCodBar"));
    s.On("F_TipoCodBar", [](TCustomForm& f) {
      UserType(f, "DBEdit1", "NOVO TIPO");
      // Armed once the type editor is already open, so the first write it meets comes from this
      // editor's own save.
      platform::db::FailNthWrite(1);
      UserClick(f, "B_Grava");
    });
    s.On("F_TipoCodBar", [&](TCustomForm& f) {
      platform::db::FailNthWrite(0);
      EXPECT_EQ(Editor().Q_TipoCodBar->FieldByName("DESCRICAO").AsString(), "NOVO TIPO");
      EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237"), "0");
      // The second attempt stores the same row without retyping. The default box was not touched,
      // so the flag is stored as 0.
      UserClick(f, "B_Grava");
    });
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(Texto("SELECT DESCRICAO || '/' || CODIGO_BARRA_PADRAO FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237"),
            "NOVO TIPO/0");
}

// "Exclui" of the layout grid: the field's question and its delete in a transaction.
TEST_F(TiposCodBar, ExcluirCampoDoTipo) {
  Sessao([&](Script& s) {
    NoBanco(341, s, [&](TCustomForm& f) {
      SelecionaTipo(tipo341);
      UserClick(f, "bt_ModificaTpCodBar");
    });
    s.On("F_TipoCodBar", [](TCustomForm& f) {
      // b_exclui deletes the layout's current field, so the middle one of the three is made
      // current first.
      ASSERT_TRUE(Editor().F_TipoCodBar->Q_Config_Boleto->Locate("NOME_CAMPO", Variant("VALOR_DOCUMENTO")));
      UserClick(f, "b_exclui");
    });
    s.Reply(mrYes, "Deseja excluir registro?");
    s.On("F_TipoCodBar", Clica("B_Sair"));
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  // The fields that remain keep orders 1 and 3; the gap left by the deleted second field is not
  // closed.
  EXPECT_EQ(Campos(tipo341), "0/1/FATOR_VENCIMENTO/Fator Vencimento/0;0/3/CAMPO_LIVRE/Campo Livre/0");
}

// ---- the copy ----------------------------------------------------------------------------------

CadastroBanco::Acao copiaPara(const char* destino) {
  // Builds the copy form's step for a destination code. It keeps the pointer it was given, so pass
  // a string literal or text that outlives the script.
  return [destino](TCustomForm& f) {
    UserType(f, "edtBanco", destino);
    UserFocus(f, "edtBanco");
    UserClick(f, "B_OK");
  };
}

TEST_F(TiposCodBar, CopiaParaBancoInexistenteAvisaENaoCopia) {
  Sessao([&](Script& s) {
    NoBanco(341, s, [&](TCustomForm& f) {
      SelecionaTipo(tipo341);
      UserClick(f, "b_copiaTpCodBar");
    });
    s.On("F_Copia_Config_Boleto", [&](TCustomForm& f) {
      auto& c = static_cast<TF_Copia_Config_Boleto&>(f);
      EXPECT_EQ(c.lblBancoOrigem->Caption(), "341 - Banco Itaú S.A.");
      EXPECT_EQ(c.lblTipoCodBar->Caption(), std::to_string(tipo341) + " - BOLETO ITAÚ");
      // Called directly with the open form: the source labels are checked first, then the copy is
      // started in the same step.
      copiaPara("999")(f);
    });
    s.Reply(mrOk, "Banco Destino informado (999) não encontrado !\nInforme um Banco válido!");
    // The next step is the bank editor's: once the warning is answered the copy form is closed,
    // with nothing copied.
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO <> 1"), "1");
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.CONFIG_BOLETO" + kForaBB), "3");
  // The answer queued above already requires the message to appear, so this loop just adds its
  // caption and type.
  for (const auto& e : Transcript())
    if (e.text.find("Banco Destino informado") == 0) {
      EXPECT_EQ(e.caption, ".:: Advertência ::.");
      EXPECT_EQ(e.type, TMsgDlgType::mtWarning);
    }
}

// The destination's lookup (F3 in the edit) writes the code and shows the bank's name.
TEST_F(TiposCodBar, ConsultaDoBancoDestinoMostraONome) {
  Sessao([&](Script& s) {
    NoBanco(341, s, [&](TCustomForm& f) {
      SelecionaTipo(tipo341);
      UserClick(f, "b_copiaTpCodBar");
    });
    s.On("F_Copia_Config_Boleto", [](TCustomForm& f) {
      UserFocus(f, "edtBanco");
      UserKey(f, "F3");
    });
    s.On("F_PesquisaGlobal", [](TCustomForm& f) {
      auto& q = *core::F_PesquisaGlobal->Query;
      ASSERT_TRUE(q.Locate("Código", Variant(756)));
      UserClick(f, "B_OK");
    });
    // The copy form is in front again after the lookup, holding the chosen code and the name found
    // for it.
    s.On("F_Copia_Config_Boleto", [](TCustomForm& f) {
      auto& c = static_cast<TF_Copia_Config_Boleto&>(f);
      EXPECT_EQ(c.edtBanco->Text(), "756");
      EXPECT_EQ(c.lblNomeBanco->Caption(), "SICOOB");
      UserClick(f, "B_Cancela");
    });
    s.On("F_Banco_Detalhe", Clica("B_Sair"));
  });
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO <> 1"), "1") << "Cancel copies nothing";
}

TEST_F(TiposCodBar, CopiaParaOutroBancoCriaUmTipoETresCampos) {
  Sessao([&](Script& s) {
    NoBanco(341, s, [&](TCustomForm& f) {
      SelecionaTipo(tipo341);
      UserClick(f, "b_copiaTpCodBar");
    });
    s.On("F_Copia_Config_Boleto", [](TCustomForm& f) {
      UserType(f, "edtBanco", "237");
      UserFocus(f, "edtBanco");
      UserClick(f, "B_OK");
    });
    s.On("F_Banco_Detalhe", [&](TCustomForm& f) {
      // The copy belongs to another bank, so it must not move this bank's list away from the type
      // it was made from.
      EXPECT_EQ(Editor().Q_TipoCodBar->FieldByName("ID_TIPO_CODBAR").AsInteger(), tipo341) << "the source still current";
      UserClick(f, "B_Sair");
    });
  });
  // Bank 237 had no type before, so this finds the copy; "<null>" would mean that none was made.
  const std::string novo = Texto("SELECT ID_TIPO_CODBAR FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237");
  EXPECT_NE(novo, "<null>");
  // The source is its bank's default, but the copy starts with the flag at 0.
  EXPECT_EQ(Texto("SELECT DESCRICAO || '/' || CODIGO_BARRA_PADRAO FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 237"),
            "BOLETO ITAÚ/0");
  // Copied fields keep order, name and description and carry the destination's bank code 237,
  // while the source's fields, checked next, still have none.
  EXPECT_EQ(Campos(std::stoi(novo)), "0/1/FATOR_VENCIMENTO/Fator Vencimento/237;0/2/VALOR_DOCUMENTO/Valor Documento/237;"
                                     "0/3/CAMPO_LIVRE/Campo Livre/237");
  EXPECT_EQ(Campos(tipo341), "0/1/FATOR_VENCIMENTO/Fator Vencimento/0;0/2/VALOR_DOCUMENTO/Valor Documento/0;"
                             "0/3/CAMPO_LIVRE/Campo Livre/0");
}

// The copy failing at the type's write, or at its fields' after the type went in: neither the type nor
// a field is copied, and no transaction is left open.
TEST_F(TiposCodBar, CopiaQueFalhaNaoDeixaNada) {
  // The trigger below must be made on the session's own connection, because SQLite shows a
  // temporary trigger to no other.
  sqlite3* db = session->NativeHandle();
  const struct {
    const char* nome;
    const char* motivo;  ///< in the warning
    // The first arms the failure just before B_OK, the second takes it away again so that the next
    // case starts from a working database.
    std::function<void()> falha, desfaz;
  } casos[] = {
      {"o tipo", "Simulated write failure", [] { platform::db::FailNthWrite(1); },
       [] { platform::db::FailNthWrite(0); }},
      {"os campos, depois do tipo", "campo recusado",
       [this, db] {
         // the engine's own name of the table, from the text it runs
         const std::string texto = session->NativeText("DELETE FROM TALVO_FIN.CONFIG_BOLETO");
         // Skips the five characters of "FROM " to get the table's name. The trigger refuses an
         // insert into that table alone, so the type has already been written when its first field
         // fails, and the rollback has a row to undo.
         const std::string gatilho = "CREATE TEMP TRIGGER recusa_campo BEFORE INSERT ON " +
                                     texto.substr(texto.find("FROM ") + 5) +
                                     " BEGIN SELECT RAISE(ABORT, 'campo recusado'); END";
         // Checked at once: without the trigger the copy would succeed and the case would test
         // nothing.
         ASSERT_EQ(sqlite3_exec(db, gatilho.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
       },
       [db] { sqlite3_exec(db, "DROP TRIGGER recusa_campo", nullptr, nullptr, nullptr); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ClearTranscript();
    Sessao([&](Script& s) {
      NoBanco(341, s, [&](TCustomForm& f) {
        SelecionaTipo(tipo341);
        UserClick(f, "b_copiaTpCodBar");
      });
      s.On("F_Copia_Config_Boleto", [&](TCustomForm& f) {
        UserType(f, "edtBanco", "237");
        UserFocus(f, "edtBanco");
        // The form is opened and filled before the failure is armed, so it hits the copy itself.
        // The warning is answered inside the click, so once the click returns the failure can be
        // removed.
        c.falha();
        UserClick(f, "B_OK");
        c.desfaz();
      });
      s.Reply(mrOk, "Problemas ao Copiar Tipo. Processo Cancelado!\n\n");
      s.On("F_Banco_Detalhe", Clica("B_Sair"));
    });
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO <> 1"), "1");
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TALVO_FIN.CONFIG_BOLETO" + kForaBB), "3");
    EXPECT_FALSE(session->InTransaction());
    // The warning must carry the database's own reason. It also shows that the planned failure
    // stopped the copy and not some other one.
    EXPECT_NE(TranscriptText().find(c.motivo), std::string::npos) << TranscriptText();
  }
}

}  // namespace
}  // namespace banking::teste
