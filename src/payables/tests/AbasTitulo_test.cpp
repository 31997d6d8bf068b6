// The payable editor's occurrence, attachment and information tabs driven as
// a clerk drives them, on the demo database (src/suite/DemoTitulos.cpp):
// title 501 (open, one attachment) and 502 (payments, a note in its history,
// cancellations).
#include "core/RotinasBanco.h"
#include "platform/SysUtils.h"
#include "entry_invoice/AnexoTemporario.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Vencimentos_Notas_Entrada.h"
#include "payables/tests/Titulos.h"
#include "platform/db/FaultInjection.h"
#include "platform/os/Paths.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/ppReport.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace payables {
namespace {

namespace fs = std::filesystem;
using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using teste::kEditor;
using teste::Titulos;

// Scripts clicks, typing and dialog answers against the payable editor, then compares what the
// forms show with what the tables hold. A test seeds its rows with Exec, opens a title through
// Editor and acts on the form in the first callback; the second callback, when given, registers
// the sub-forms and answers to expect. Handlers and replies have to be in place before the click
// that needs them, because a modal form is handled while that click is still running. Abas serves
// the occurrence and information tabs, and Anexos adds a scratch folder for attachment files.
constexpr const char* kOcorrencia = "F_Titulo_Pagar_Detalhe_Ocorrencia";
constexpr const char* kAnexo = "F_Titulo_Pagar_Detalhe_Anexos";

class Abas : public Titulos {
 protected:
  // Gives each occurrence as type:complement:user in key order, with ";" between rows. A row
  // stored without a user ends in a colon, as in "2:10:;2:20:", and a title without occurrences
  // gives an empty string.
  std::string Historico(int titulo) {
    return Coluna("SELECT ID_OCORRENCIA_PAGAR || ':' || COMPLEMENTO || ':' || USUARIO FROM "
                  "TALVO_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = " + std::to_string(titulo) +
                  " ORDER BY ID_HISTORICO_OCORRENCIA");
  }
  /// Two stored occurrences of type 2 (updates the title) on 501, the older first.
  void DuasQueAtualizam() {
    // Key and creation date agree on the order: 901 is two days old and 902 one day old, so 902 is
    // the newest by either measure. USUARIO is left out, which is why the expected texts end in a
    // colon.
    Exec("INSERT INTO TALVO_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, "
         "ID_OCORRENCIA_PAGAR, COMPLEMENTO, DATA_CRIACAO) VALUES (901, 501, 2, '10', SYSDATE - 2)");
    Exec("INSERT INTO TALVO_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, "
         "ID_OCORRENCIA_PAGAR, COMPLEMENTO, DATA_CRIACAO) VALUES (902, 501, 2, '20', SYSDATE - 1)");
  }
};

// ---- occurrences ------------------------------------------------------------------------------

TEST_F(Abas, OcorrenciaAdicionadaComONumeroProposto) {
  // Read before the editor opens, since the occurrence saved below is of the type that changes
  // this number.
  const std::string numero = Guardado("NUMERO_TITULO", 501);
  Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
    UserSelectTab(f, "TabSheet5");
    UserClick(f, "b_add_ocorrencia");
  }, [&](TScriptedDriver& s) {
    // This handler runs while the click on b_add_ocorrencia is still in progress, so the
    // sub-form's global pointer is valid inside it.
    s.On(kOcorrencia, [&](TCustomForm& o) {
      auto& sub = *F_Titulo_Pagar_Detalhe_Ocorrencia;
      // The clerk cannot choose the date; the query after the save checks that today's was stored.
      EXPECT_FALSE(sub.DBDateEdit1->Enabled());
      UserType(o, "DBEdit1", "4");
      // Moving the focus makes the code field lose it, and that exit is what looks up the type and
      // proposes the complement. Without this step the next two checks would see an untouched
      // form.
      UserFocus(o, "DBMemo1");
      EXPECT_EQ(sub.AdrockMaskEdit1->Text(), numero) << "a text type of field U proposes the title's number";
      EXPECT_EQ(sub.DBText1->Field()->AsString(), "ALTERACAO DO NUMERO");
      UserType(o, "AdrockMaskEdit1", "NOVO-1");
      UserType(o, "DBMemo1", "a pedido do fornecedor");
      UserClick(o, "B_Grava");
    });
  });
  // The type and complement were typed, while DEMO was not: the user comes from the session.
  EXPECT_EQ(Historico(501), "4:NOVO-1:DEMO");
  // TRUNC drops the time on both sides, so a difference of 0 means the same calendar day whatever
  // the hour of the save.
  EXPECT_EQ(Valor("SELECT TRUNC(DATA) - TRUNC(SYSDATE) FROM TALVO_FIN.HISTORICO_OCORRENCIA WHERE "
                  "SEQUENCIAL_TITULO_PAGAR = 501").AsInteger(),
            0);
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TALVO.CLAUSULA_IN"), "0") << "the title is read again writing nothing";
}

TEST_F(Abas, NovoVencimentoPelaOcorrencia) {
  // Kept as text in the same format the later comparisons use, so the date before the occurrence
  // can be matched after its deletion.
  const std::string antes = Guardado("TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY')", 501);
  std::string mostrado;
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
    UserSelectTab(f, "TabSheet5");
    UserClick(f, "b_add_ocorrencia");
    // Taken after the click has returned, with the sub-form already closed, so it shows whether
    // the open editor picked up the new date without being reopened.
    mostrado = platform::FormatDateTime("dd/mm/yyyy", T().FieldByName("DATA_VENCIMENTO").AsDateTime());
    EXPECT_FALSE(core::RegistroAlterado(&T())) << "read again, not changed by the editor";
    EXPECT_TRUE(e.Q_HistoricoOcorrencia->Locate("ID_OCORRENCIA_PAGAR", Variant(1)));
  }, [&](TScriptedDriver& s) {
    s.On(kOcorrencia, [&](TCustomForm& o) {
      UserType(o, "DBEdit1", "1");
      UserFocus(o, "DBMemo1");
      // Digits alone are typed because the date mask supplies the slashes: 15012027 becomes
      // 15/01/2027.
      UserType(o, "AdrockMaskEdit1", "15012027");
      UserClick(o, "B_Grava");
    });
  });
  EXPECT_EQ(mostrado, "15/01/2027");
  // The check above was on the editor's own row; this one reads the table, so both copies must
  // agree.
  EXPECT_EQ(Guardado("TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY')", 501), "15/01/2027");
  // deleting it, the newest, puts the due date back
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    // The deletion acts on the current history row, so the test stops here if the new occurrence
    // cannot be found.
    ASSERT_TRUE(e.Q_HistoricoOcorrencia->Locate("ID_OCORRENCIA_PAGAR", Variant(1)));
    TScriptedDriver r;
    r.Reply(mrYes, "Deseja excluir registro?");
    e.b_del_ocorrenciaClick(nullptr);
    // The editor must already show the former date before it closes; the last check then confirms
    // it in the table.
    EXPECT_EQ(platform::FormatDateTime("dd/mm/yyyy", T().FieldByName("DATA_VENCIMENTO").AsDateTime()), antes);
  });
  EXPECT_EQ(Guardado("TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY')", 501), antes);
}

TEST_F(Abas, ComplementoPeloTipo) {
  // Each case types a code and states what leaving the code field does to the complement: whether
  // it can be edited, what the row holds and which input mask applies.
  struct Caso {
    const char* codigo;
    bool habilitado;
    const char* complemento;  // the row's, after the exit
    const char* mascara;
  };
  const Caso casos[] = {
      {"3", false, ".", ""},                  // no complement: "." and locked
      {"1", true, "", "!99/99/0000;0;"},      // a date
      {"2", true, "", ""},                    // a number
  };
  // One editor session serves the three codes. Each pass leaves the sub-form without saving, so
  // the next one starts from a new row.
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.codigo);
      // A driver per pass keeps the scripts apart: an answer left over from one code cannot
      // satisfy the next.
      TScriptedDriver s;
      s.On(kOcorrencia, [&](TCustomForm& o) {
        auto& sub = *F_Titulo_Pagar_Detalhe_Ocorrencia;
        UserType(o, "DBEdit1", c.codigo);
        UserFocus(o, "DBMemo1");
        EXPECT_EQ(sub.AdrockMaskEdit1->Enabled(), c.habilitado);
        // Read from the editor's dataset, not the edit box, to show that the sub-form works on the
        // same row as the editor.
        EXPECT_EQ(e.Q_HistoricoOcorrencia->FieldByName("COMPLEMENTO").AsString(), c.complemento);
        EXPECT_EQ(sub.AdrockMaskEdit1->EditMask, c.mascara);
        // Type 3 is left out because its complement is already filled with "." and so is not
        // empty.
        if (c.habilitado) {
          // the complement is required for every type
          TScriptedDriver r;
          r.Reply(mrOk, "Por Favor informe o Complemento!");
          // The refusal aborts the click but leaves the sub-form open, which is why the test can
          // still press B_Sair below.
          EXPECT_THROW(UserClick(o, "B_Grava"), platform::EAbort);
          EXPECT_TRUE(r.Done());
        }
        UserClick(o, "B_Sair");
      });
      // Leaving with a type already set raises the question about changed data; answering no
      // discards the row.
      s.Reply(mrNo, "Dados alterados");
      e.b_add_ocorrenciaClick(nullptr);
      EXPECT_TRUE(s.Done()) << s.Pending();
    }
  });
  // None of the three codes was saved, so the history has to be empty.
  EXPECT_EQ(Historico(501), "");
}

TEST_F(Abas, TipoNegadoAoUsuario) {
  // Type 4 now has a user list, and DEMO is not on it. The other types keep no list.
  Exec("INSERT INTO TALVO_FIN.OCORRENCIA_PAGAR_USUARIO (ID_OCORRENCIA_PAGAR, USUARIO) VALUES (4, 'OUTRO')");
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    TScriptedDriver s;
    s.On(kOcorrencia, [&](TCustomForm& o) {
      UserType(o, "DBEdit1", "4");
      TScriptedDriver r;
      r.Reply(mrOk, "Operação não permitida! Usuário: \"DEMO\", não tem permissão na oocorrencia a pagar: "
                    "\"ALTERACAO DO NUMERO\".  Por favor, verifique!");
      // The refusal comes on leaving the code field, before any complement can be typed, rather
      // than at the save.
      EXPECT_THROW(UserFocus(o, "DBMemo1"), platform::EAbort);
      EXPECT_TRUE(r.Done());
      UserClick(o, "B_Sair");
    });
    // Unlike the typed text below, code 4 had reached the row when it was refused, so leaving asks
    // about the changed data.
    s.Reply(mrNo, "Dados alterados");
    e.b_add_ocorrenciaClick(nullptr);
    EXPECT_TRUE(s.Done()) << s.Pending();
  });
  // a typed code that is no number
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    TScriptedDriver s;
    s.On(kOcorrencia, [&](TCustomForm& o) {
      UserType(o, "DBEdit1", "4x");
      TScriptedDriver r;
      // This is the text exigeNumero builds. "4x" does not parse as a number, so the exit is
      // refused before a type can be looked up.
      r.Reply(mrOk, "O código informado (4x) não é um número válido!");
      EXPECT_THROW(UserFocus(o, "DBMemo1"), platform::EAbort);
      UserClick(o, "B_Sair");
    });
    // nothing was set: the row leaves without the question
    e.b_add_ocorrenciaClick(nullptr);
    EXPECT_TRUE(s.Done()) << s.Pending();
  });
  EXPECT_EQ(Historico(501), "");
}

TEST_F(Abas, ExclusaoDeOcorrencias) {
  DuasQueAtualizam();
  // A case sets up one obstacle, tries the deletion and removes the obstacle again. Empty SQL
  // texts mean nothing to prepare or undo, and an empty message means the deletion must succeed.
  struct Caso {
    const char* nome;
    const char* prepara;
    const char* desfaz;
    int linha;             // the history row deleted
    const char* mensagem;  // "" deleted
  };
  // The order matters: the successful deletion of 902 comes last, because the cases before it
  // expect both rows to be there.
  const Caso casos[] = {
      {"sem permissão de excluir", "UPDATE TALVO_RH.FUNCIONARIO SET PERMITE_EXCLUIR_OCORRENCIA = 0",
       "UPDATE TALVO_RH.FUNCIONARIO SET PERMITE_EXCLUIR_OCORRENCIA = 1", 902,
       "Usuário não possui permissão para excluir a Ocorrência !"},
      {"tipo negado", "INSERT INTO TALVO_FIN.OCORRENCIA_PAGAR_USUARIO (ID_OCORRENCIA_PAGAR, USUARIO) VALUES (2, 'X')",
       "DELETE FROM TALVO_FIN.OCORRENCIA_PAGAR_USUARIO", 902,
       "Operação não permitida! Usuário: \"DEMO\", não tem permissão na Ocorrência à pagar."},
      {"de logística", "INSERT INTO TALVO_FIN.OCORRENCIA_LOGISTICA VALUES (55, 902)",
       "DELETE FROM TALVO_FIN.OCORRENCIA_LOGISTICA", 902, "A Ocorrência pertence a Ocorrência de Logística (55)"},
      {"gerada pela regra de dia fixo",
       "UPDATE TALVO_FIN.HISTORICO_OCORRENCIA SET ORIGEM = 'A', SEQUENCIAL_NOTA_ENTRADA = 2002, "
       "OBSERVACAO = '(CVF) vencimento' WHERE ID_HISTORICO_OCORRENCIA = 902",
       "UPDATE TALVO_FIN.HISTORICO_OCORRENCIA SET ORIGEM = NULL WHERE ID_HISTORICO_OCORRENCIA = 902", 902,
       "gerada automaticamente conforme Regra de Vencimento em dias Fixo"},
      {"a mais antiga das que atualizam", "", "", 901, "a última criada deverá ser a primeira a ser excluída"},
      {"a mais nova", "", "", 902, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Runs before the editor opens, so the history is loaded with the obstacle already in place.
    if (*c.prepara) Exec(c.prepara);
    Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
      ASSERT_TRUE(e.Q_HistoricoOcorrencia->Locate("ID_HISTORICO_OCORRENCIA", Variant(c.linha)));
      TScriptedDriver r;
      // the dataset's own refusals come after the question
      const bool depois = c.linha == 901 || std::string(c.nome) == "gerada pela regra de dia fixo";
      // For these two cases the clerk first confirms and is refused afterwards. The others are
      // refused without being asked, so queuing a reply for them would leave it pending.
      if (depois) r.Reply(mrYes, "Deseja excluir registro?");
      if (*c.mensagem) {
        r.Reply(mrOk, c.mensagem);
        EXPECT_THROW(e.b_del_ocorrenciaClick(nullptr), platform::EAbort);
      } else {
        r.Reply(mrYes, "Deseja excluir registro?");
        e.b_del_ocorrenciaClick(nullptr);
      }
      // An answer still waiting would mean that an expected box never appeared, even if the abort
      // itself did.
      EXPECT_TRUE(r.Done()) << r.Pending();
    });
    // A refused deletion must leave both occurrences as they were.
    if (*c.mensagem) { EXPECT_EQ(Historico(501), "2:10:;2:20:"); }
    // Removes the obstacle so that the next case meets its own alone. For the fixed-day rule only
    // ORIGEM is reset; the invoice and the "(CVF)" note stay on row 902, and the final deletion
    // must succeed in spite of them.
    if (*c.desfaz) Exec(c.desfaz);
  }
  EXPECT_EQ(Historico(501), "2:10:") << "after the newer, the older may go";
  // No Locate is needed here: a single occurrence is left, so it is the current row.
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    TScriptedDriver r;
    r.Reply(mrYes, "Deseja excluir registro?");
    e.b_del_ocorrenciaClick(nullptr);
  });
  EXPECT_EQ(Historico(501), "");
}

TEST_F(Abas, ObservacaoInteiraAoClicarNaDescricao) {
  // Gives title 502 a second occurrence, this one without an observation, for the click that must
  // open nothing.
  Exec("INSERT INTO TALVO_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, "
       "ID_OCORRENCIA_PAGAR, COMPLEMENTO, DATA_CRIACAO) VALUES (903, 502, 3, '.', SYSDATE)");
  Editor(502, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
    UserSelectTab(f, "TabSheet5");
    ASSERT_EQ(e.Q_HistoricoOcorrencia->RecordCount(), 2);
    std::string visto;
    {
      TScriptedDriver s;
      s.On("F_Titulo_Pagar_Ocorrencia", [&](TCustomForm& o) {
        // The text is copied out while the form is showing, because the form is freed before the
        // click returns.
        visto = F_Titulo_Pagar_Ocorrencia->mObservacao->Text();
        UserClick(o, "B_Sair");
      });
      // Row 1, column 4 is the description of the occurrence that carries the note. The
      // surrounding block ends this driver before the next one is created.
      UserClickCell(f, "DBGrid4", 1, 4);
      EXPECT_TRUE(s.Done()) << s.Pending();
    }
    EXPECT_EQ(visto, "Fornecedor pediu o pagamento em duas partes");
    EXPECT_EQ(F_Titulo_Pagar_Ocorrencia, nullptr);
    // another column, or a row without observation: nothing opens
    TScriptedDriver nada;
    // The same row in a different column; the click after it takes the description column of the
    // row without a note.
    UserClickCell(f, "DBGrid4", 1, 5);
    UserClickCell(f, "DBGrid4", 2, 4);
    // This driver was given no handlers, so a form opening after either click would be reported as
    // an error.
    EXPECT_EQ(nada.Error(), "");
  });
}

// ---- attachments ------------------------------------------------------------------------------

class Anexos : public Abas {
 protected:
  void SetUp() override {
    Abas::SetUp();
    // The process number keeps test runs on the same machine from sharing, and deleting, each
    // other's files.
    pasta = fs::path(platform::os::TempDir()) / ("pagar_anexos_" + std::to_string(::getpid()));
    fs::create_directories(pasta);
  }
  void TearDown() override {
    fs::remove_all(pasta);
    Abas::TearDown();
  }
  std::string Arquivo(const std::string& nome, const std::string& conteudo) {
    const fs::path p = pasta / nome;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is handed out. Binary mode keeps the bytes as given.
    std::ofstream(p, std::ios::binary) << conteudo;
    return p.string();
  }
  /// From the title's attachment tab: the sub-form with `caminho` chosen (when not empty) and `descricao`.
  void Adiciona(int titulo, const std::string& caminho, const std::string& descricao,
                const std::function<void(TScriptedDriver&)>& dialogos = {}) {
    // Works in two ways. Without dialogos the save must succeed. With it, the save must throw
    // after showing the boxes that dialogos queued, and the sub-form is then left without saving.
    Editor(titulo, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
      UserSelectTab(f, "tabAnexos");
      UserClick(f, "B_AdicionaAnexos");
    }, [&](TScriptedDriver& s) {
      s.On(kAnexo, [&](TCustomForm& a) {
        if (!caminho.empty()) UserClick(a, "B_Anexo");
        if (!descricao.empty()) UserType(a, "edtDescricao", descricao);
        if (!dialogos) {
          UserClick(a, "B_Grava");
          return;
        }
        // A nested driver holds the boxes of the save alone, so that Done can be checked before
        // the sub-form is left.
        TScriptedDriver d;
        dialogos(d);
        EXPECT_ANY_THROW(UserClick(a, "B_Grava"));
        EXPECT_TRUE(d.Done()) << d.Pending();
        UserClick(a, "B_Sair");
      });
      // Answers the file dialog that B_Anexo opens. It is queued under the same condition as that
      // click, otherwise the answer would never be used.
      if (!caminho.empty()) s.ReplyText(caminho);
      if (dialogos) s.Reply(mrNo, "Dados alterados");
    });
  }
  std::string Anexos502() {
    // A row without content gives -1, which cannot be mistaken for a length, so a row saved ahead
    // of its file would show up as "name|description|-1".
    return Coluna("SELECT NOME_ARQUIVO || '|' || DESCRICAO || '|' || NVL(LENGTH(ARQUIVO), -1) FROM "
                  "TALVO_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = 502 ORDER BY 1");
  }
  fs::path pasta;
};

TEST_F(Anexos, RecusasEArquivoIlegivel) {
  // The file is missing in this call and the description in the next, so each requirement is met
  // with the other one satisfied.
  Adiciona(502, "", "recibo", [](TScriptedDriver& d) { d.Reply(mrOk, "É Obrigatório anexar um arquivo"); });
  Adiciona(502, Arquivo("a.pdf", "x"), "", [](TScriptedDriver& d) { d.Reply(mrOk, "informar a Descrição"); });
  // a file gone before the save: the message names it, nothing is written
  const std::string sumido = Arquivo("sumido.pdf", "y");
  Editor(502, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
    UserSelectTab(f, "tabAnexos");
    UserClick(f, "B_AdicionaAnexos");
  }, [&](TScriptedDriver& s) {
    s.On(kAnexo, [&](TCustomForm& a) {
      UserClick(a, "B_Anexo");
      UserType(a, "edtDescricao", "recibo");
      // Removed after it was chosen and before the save, so the failure has to come from reading
      // it at save time.
      fs::remove(sumido);
      TScriptedDriver d;
      // Accepts whatever error box the save may show; the wording is checked on the exception
      // instead.
      d.AutoOk = true;
      try {
        UserClick(a, "B_Grava");
        // Reached only when the save did not throw, which would mean a row without its file.
        ADD_FAILURE() << "saved without its file";
      } catch (const platform::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("sumido.pdf"), std::string::npos) << e.what();
      }
      UserClick(a, "B_Sair");
    });
    s.ReplyText(sumido);
    s.Reply(mrNo, "Dados alterados");
  });
  EXPECT_EQ(Anexos502(), "");
}

TEST_F(Anexos, ConteudoComALinhaEDescricaoSoMudaADescricao) {
  // The length is given because the text holds a zero byte: 4 characters of "%PDF", 3 special
  // bytes and 4 of " fim" make 11. Built without it, the string would stop after "%PDF".
  const std::string bytes("%PDF\0\x01\xff fim", 11);
  Adiciona(502, Arquivo("recibo.pdf", bytes), "Recibo assinado");
  EXPECT_EQ(Anexos502(), "recibo.pdf|Recibo assinado|11");
  // Equal length does not prove equal content, so the stored bytes are compared as well; the zero
  // and high bytes would reveal a text conversion.
  EXPECT_EQ(Valor("SELECT ARQUIVO FROM TALVO_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = 502").AsString(),
            bytes);
  Editor(502, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
    UserSelectTab(f, "tabAnexos");
    EXPECT_TRUE(e.B_ModificaAnexos->Enabled());
    UserClick(f, "B_ModificaAnexos");
  }, [&](TScriptedDriver& s) {
    s.On(kAnexo, [](TCustomForm& a) {
      // No file is chosen this time. The length of 11 checked afterwards shows that saving a new
      // description leaves the stored content alone.
      UserType(a, "edtDescricao", "Outra descrição");
      UserClick(a, "B_Grava");
    });
  });
  EXPECT_EQ(Anexos502(), "recibo.pdf|Outra descrição|11");
  // listed by the invoice's attachments, as a title's
  auto q = core::NovaQuery();
  q->SQL.SetText(entry_invoice::SqlAnexosNota());
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsInteger(2001);
  q->Open();
  // Stops the test when the list is not exactly one row, since the fields read next need a current
  // row.
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("TIPO").AsString(), "T");
  EXPECT_EQ(q->FieldByName("NOME_ARQUIVO").AsString(), "recibo.pdf");
}

TEST_F(Anexos, GravacaoTudoOuNada) {
  const std::string caminho = Arquivo("nota.pdf", "conteudo");
  // Each round makes a later write of the save fail, until the save has fewer than n writes and
  // goes through. With two writes, rounds 1 and 2 fail and round 3 succeeds and ends the loop.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    bool falhou = false;
    Editor(502, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
      UserSelectTab(f, "tabAnexos");
      UserClick(f, "B_AdicionaAnexos");
    }, [&](TScriptedDriver& s) {
      s.On(kAnexo, [&](TCustomForm& a) {
        UserClick(a, "B_Anexo");
        UserType(a, "edtDescricao", "nota");
        // Armed just before the save, so that its writes are the ones counted.
        platform::db::FailNthWrite(n);
        try {
          UserClick(a, "B_Grava");
        } catch (const platform::Exception&) {
          falhou = true;
        }
        // Turned off at once in both outcomes; otherwise the second save or the DELETE below could
        // be the one to fail.
        platform::db::FailNthWrite(0);
        // After a successful save there is nothing to retry, and the form must not be clicked
        // again.
        if (!falhou) return;
        EXPECT_EQ(Anexos502(), "") << "nothing of a failed save stays";
        // the chosen file is kept: saving again stores it whole
        UserClick(a, "B_Grava");
      });
      // One answer per round: the retry must reuse the chosen file, because a second file dialog
      // would find no reply.
      s.ReplyText(caminho);
    });
    // Holds whether the row came from the first save or the retry; 8 is the number of bytes in
    // "conteudo".
    EXPECT_EQ(Anexos502(), "nota.pdf|nota|8");
    // Empties the table so that the next round again starts from no attachment and its check after
    // a failure means something.
    Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = 502");
    if (!falhou) {
      EXPECT_GE(n, 3) << "the row and its content are two writes";
      break;
    }
  }
}

TEST_F(Anexos, BotoesEAbertura) {
  // Records the commands that would open files instead of running them, for as long as this object
  // lives.
  platform::os::FakeShell shell;
  Editor(502, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
    UserSelectTab(f, "tabAnexos");
    EXPECT_TRUE(e.B_AdicionaAnexos->Enabled());
    EXPECT_FALSE(e.B_ModificaAnexos->Enabled()) << "no attachments";
    EXPECT_FALSE(e.B_ExcluiAnexos->Enabled());
  });
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
    UserSelectTab(f, "tabAnexos");
    EXPECT_TRUE(e.B_ModificaAnexos->Enabled());
    // The same cell is clicked twice so that the two recorded commands can be compared.
    UserClickCell(f, "cxGridAnexos", 1, 1);
    UserClickCell(f, "cxGridAnexos", 1, 1);
  });
  ASSERT_EQ(shell.chamadas.size(), 2u);
  EXPECT_EQ(shell.chamadas[0], shell.chamadas[1]) << "the same name opens the same copy, replaced";
  // The recorded command is "open " followed by the path, so dropping 5 characters leaves the
  // path.
  const std::string copia = shell.chamadas[0].substr(5);
  EXPECT_EQ(fs::path(copia).filename(), "boleto.txt");
  // Reads the copy on disk, to show that it holds the attachment and not just its name.
  std::ifstream in(copia, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "boleto 2210,00");
}

TEST_F(Anexos, VisualizadorDaNotaQuatroFontesELinkPlantado) {
  // invoice 2002: a file of its own; title 501 linked to it (and of it); title 60 of it only; title 503 of it and
  // paid in a settlement that includes it
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 2002 WHERE SEQUENCIAL_TITULO_PAGAR IN (501, 503)");
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO) "
       "VALUES (60, 2002, 'T-60')");
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET NUMERO_TITULO = 'T-501' WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET NUMERO_TITULO = 'T-503' WHERE SEQUENCIAL_TITULO_PAGAR = 503");
  // The keys are derived from the title: 9060 for title 60 and 9503 for title 503. Title 501
  // already has an attachment in the demo data.
  for (int t : {60, 503})
    Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, "
         "NOME_ARQUIVO, ARQUIVO) VALUES (:t + 9000, :t, 'recibo', 'recibo.pdf', 'titulo')",
         {{"t", Variant(t)}});
  // Settlement 1 covers invoice 2002 and is paid with title 503, so 503 can be reached both
  // through the invoice and through the settlement.
  Exec("INSERT INTO TALVO_PEC.ACERTO (ID_ACERTO) VALUES (1)");
  Exec("INSERT INTO TALVO_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (1, 2002)");
  Exec("INSERT INTO TALVO_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO, SEQUENCIAL_TITULO_PAGAR) VALUES (1, 503)");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, DESCRICAO, "
       "NOME_ARQUIVO, ARQUIVO) VALUES (91, 2002, 'nota', 'nota.pdf', 'da nota')");
  auto listados = [&] {
    auto q = core::NovaQuery();
    q->SQL.SetText(entry_invoice::SqlAnexosNota());
    q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsInteger(2002);
    q->Open();
    // A multiset sorts the lines, so the query's order does not matter, and keeps repeats, so a
    // file listed twice would appear twice in the text.
    std::multiset<std::string> r;
    for (; !q->Eof(); q->Next()) r.insert(q->FieldByName("TIPO").AsString() + ":" + q->FieldByName("ORIGEM").AsString());
    std::string s;
    for (const std::string& l : r) s += l + ";";
    return s;
  };
  // with due-date links: its own, the linked title's and the settlement's, not the one that is only of it
  ASSERT_GT(Valor("SELECT COUNT(*) FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = 2002").AsInteger(), 0);
  EXPECT_EQ(listados(), "N:Nota Entrada;T:Título - T-501;T:Título - T-503;");
  // without them: the invoice's titles outside settlements, and the settlement's once
  Exec("DELETE FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
  // T-60 now appears because no due-date link restricts the list to linked titles. T-503 still
  // appears once, although two routes lead to it.
  EXPECT_EQ(listados(), "N:Nota Entrada;T:Título - T-501;T:Título - T-503;T:Título - T-60;");

  // the invoice's file opened from the viewer replaces a link planted under its name
  platform::os::FakeShell shell;
  const std::string privada = platform::os::PrivateTempDir();
  // The link points to this file, whose known content shows later whether anything was written
  // through the link.
  const std::string alvo = Arquivo("alvo.txt", "intacto");
  const std::string copia = platform::os::JoinPath(privada, "nota.pdf");
  ::unlink(copia.c_str());
  // The name has to be free, since symlink fails on an existing path; the unlink before it takes
  // away any earlier copy.
  ASSERT_EQ(::symlink(alvo.c_str(), copia.c_str()), 0);
  Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
    UserSelectTab(f, "TabSheet6");
    TScriptedDriver s;
    s.On("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada", [&](TCustomForm& v) {
      // Casting to a reference throws if the form under this name has another type, instead of
      // giving a null pointer.
      TQuery& q = *dynamic_cast<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada&>(v).Q_NotaEntradaAnexos;
      EXPECT_EQ(q.RecordCount(), 4);
      // Finds the invoice's own file among the four rows, so that RecNo below gives the grid row
      // to click.
      ASSERT_TRUE(q.Locate("TIPO", Variant("N")));
      UserClickCell(v, "cxGridAnexos", q.RecNo(), 2);
      UserClick(v, "B_Sair");
    });
    UserClick(f, "B_AnexosNotaEntrada");
    EXPECT_TRUE(s.Done()) << s.Pending();
  });
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_EQ(shell.chamadas[0], "open " + copia);
  struct stat st {};
  // lstat describes the path itself. stat would follow a link and report its target, hiding the
  // case this check is for.
  ASSERT_EQ(::lstat(copia.c_str(), &st), 0);
  EXPECT_FALSE(S_ISLNK(st.st_mode)) << "the link was replaced";
  std::ifstream in(copia, std::ios::binary), antigo(alvo, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "da nota");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(antigo), {}), "intacto") << "its target untouched";
  ::unlink(copia.c_str());
}

// ---- information tabs -----------------------------------------------------------------------------

TEST_F(Abas, AbasDeInformacaoPorLinhas) {
  Editor(502, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    EXPECT_TRUE(e.TabSheet7->TabVisible()) << "a cancelled electronic payment";
    EXPECT_EQ(e.Q_HistoricoCancelamentoPagFor->FieldByName("RETORNO").AsString(), "Rejeitado");
    EXPECT_EQ(e.Q_HistoricoCancelamento->FieldByName("VALOR").DisplayText(), "500,00");
    EXPECT_FALSE(e.tbs_Conversao->TabVisible());
    EXPECT_FALSE(e.tabTitulosAdiantamento->TabVisible());
    // reversals in red
    TcxGridTableView& v = *e.viewBaixa;
    std::string cores;
    // Builds one letter per grid row, R for red and P for any other colour. "PPPR" therefore fixes
    // the number of rows as well as which one is the reversal.
    for (int r = 0; r < v.RecordCount(); ++r)
      cores += v.CellStyle(r, v.Columns(0)).TextColor == clRed ? "R" : "P";
    EXPECT_EQ(cores, "PPPR");
  });
  // 501 converted into 503 (with 502): the destination side shows, the title in bold navy
  Exec("INSERT INTO TALVO_FIN.CONVERSAO_TITULO_PAGAR (SEQUENCIAL_CONVERSAO, CODIGO_EMPRESA, DATA) "
       "VALUES (7, 2, TRUNC(SYSDATE))");
  // Titles 501 and 502 both go into 503. Seen from 501, that makes two origin rows but a single
  // destination.
  Exec("INSERT INTO TALVO_FIN.ITEM_CONVERSAO_PAGAR VALUES (7, 501, 503, 100)");
  Exec("INSERT INTO TALVO_FIN.ITEM_CONVERSAO_PAGAR VALUES (7, 502, 503, 200)");
  Exec("INSERT INTO TALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO VALUES (1, 501, 502, 40, TRUNC(SYSDATE))");
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    EXPECT_TRUE(e.tbs_Conversao->TabVisible());
    EXPECT_EQ(e.Q_ConversaoOrigem->RecordCount(), 2);
    EXPECT_EQ(e.Q_ConversaoDestino->RecordCount(), 1) << "one row per destination title";
    TcxGridTableView& o = *e.viewOrigem;
    // Row 0 is 501, the title being edited, and is highlighted; row 1 is 502 and stays black.
    EXPECT_EQ(o.CellStyle(0, o.Columns(0)).FontStyle, fsBold);
    EXPECT_EQ(o.CellStyle(0, o.Columns(0)).TextColor, clNavy);
    EXPECT_EQ(o.CellStyle(1, o.Columns(0)).TextColor, clBlack);
    EXPECT_TRUE(e.tabTitulosAdiantamento->TabVisible());
    EXPECT_EQ(e.Q_TitulosAdiantamento->FieldByName("TOTAL_PAGO").DisplayText(), "40,00");
  });
}

TEST_F(Abas, LiquidadoPorMoeda) {
  // 502 paid 3000 (movement 1) and 1000 (movement 2), both in reais; currencies 2 (US$) and 3 (EURO)
  Exec("INSERT INTO TALVO_FIN.INDICE (CODIGO_INDICE, DESCRICAO, CIFRA) VALUES (3, 'EURO', '€')");
  // Each case makes one change and gives the settled totals expected in national currency and in
  // the two foreign ones.
  struct Caso {
    const char* prepara;
    const char* nacional;
    const char* estrangeira1;
    const char* estrangeira2;
  };
  // The changes add up, since nothing is undone between cases, so their order cannot be altered.
  // National starts at 3000 + 1000 = 4.000,00, reaches 4.500,00 with the invoice payment of 500,
  // and drops back when the title takes currency 2 and that 500 moves to the first foreign column.
  const Caso casos[] = {
      {"UPDATE TALVO.CONFIG_TALVO SET MOEDA_ESTRANGEIRA1 = 2, MOEDA_ESTRANGEIRA2 = NULL, CONTA_MOEDA_INTERNACIONAL = 0",
       "4.000,00", "0,00", "0,00"},
      // an invoice payment counts as national while the title is not in the first foreign currency
      {"INSERT INTO TALVO_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, VALOR_LIQUIDO) "
       "VALUES (1, 502, 500)",
       "4.500,00", "0,00", "0,00"},
      {"UPDATE TALVO_FIN.TITULO_PAGAR SET CODIGO_INDICE = 2 WHERE SEQUENCIAL_TITULO_PAGAR = 502", "4.000,00", "500,00",
       "0,00"},
      // the first payment in euros, the second in dollars: the configured currency first, else the payments' own
      {"UPDATE TALVO_FIN.PAGAMENTO_TITULO SET MOEDA_PAGAMENTO = 4 - ID_PAGAMENTO_TITULO", "0,00", "1.500,00",
       "1.000,00"},
      {"UPDATE TALVO.CONFIG_TALVO SET CONTA_MOEDA_INTERNACIONAL = 1", "0,00", "3.000,00", "1.000,00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.prepara);
    Exec(c.prepara);
    // The editor is opened again for each case so that the summary is computed from the changed
    // rows.
    Editor(502, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
      ASSERT_EQ(e.Q_Resumo->RecordCount(), 1);
      EXPECT_EQ(e.Q_Resumo->FieldByName("VALOR_LIQUIDADO_N").DisplayText(), c.nacional);
      EXPECT_EQ(e.Q_Resumo->FieldByName("VALOR_LIQUIDADO1_E").DisplayText(), c.estrangeira1);
      EXPECT_EQ(e.Q_Resumo->FieldByName("VALOR_LIQUIDADO2_E").DisplayText(), c.estrangeira2);
    });
  }
}

TEST_F(Abas, SaldoDeUmAdiantamento) {
  // 501 as an advance with a cost row on a commitment, compensated by invoice 2002 for 300 of its link and
  // reimbursed by a receivable of which 150 was received
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = 'A', VALOR = 1000 WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  Exec("INSERT INTO TALVO_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO) VALUES (77, 'ADIANTAMENTOS')");
  Exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
       "VALOR) VALUES (1, 501, 77, 1000)");
  // Changes the link the demo data already has between this title and the invoice, instead of
  // adding a second one.
  Exec("UPDATE TALVO_MAT.VENCIMENTOS_NOTA SET VALOR_PAGO = 300 WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  Exec("INSERT INTO TALVO_FIN.ADIANTAMENTO_FORNECEDOR (ID_ADIANTAMENTO_FORNECEDOR, SEQUENCIAL_TITULO_PAGAR, "
       "VALOR_ADIANTAMENTO) VALUES (1, 501, 1000)");
  // The amount and the part received differ on purpose: the reimbursed total must come out as 150,
  // not 200.
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, VALOR_RECEBIDO) VALUES (1, 200, 150)");
  Exec("INSERT INTO TALVO_FIN.ADIANTAMENTO_RESARCIMENTO VALUES (1, 1, 1, 200)");
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    EXPECT_EQ(e.TabSheet6->Caption(), "Compensação");
    ASSERT_EQ(e.Q_Total->RecordCount(), 1);
    EXPECT_EQ(e.Q_Total->FieldByName("T_COMPENSADO").DisplayText(), "300,00");
    EXPECT_EQ(e.Q_Total->FieldByName("T_RESARCIDO").DisplayText(), "150,00");
    // The balance is the advance less both returns: 1000 - 300 - 150 = 550.
    EXPECT_EQ(e.Q_Total->FieldByName("SALDO").DisplayText(), "550,00");
  });
  // a travel advance is not a supplier advance: nothing is summed
  Exec("INSERT INTO TALVO_VEN.ADIANTAMENTO_VIAGEM VALUES (1, 501)");
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) { EXPECT_EQ(e.Q_Total->RecordCount(), 0); });
}

TEST_F(Abas, VencimentosEAnexosDaNota) {
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
    UserSelectTab(f, "TabSheet6");
    ASSERT_EQ(e.Q_NotaEntrada->RecordCount(), 1);
    EXPECT_EQ(e.Q_NotaEntrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 2002);
    {
      TScriptedDriver s;
      std::string titulos;
      s.On("F_Titulo_Pagar_Vencimentos_Notas_Entrada", [&](TCustomForm& v) {
        TQuery& q = *F_Titulo_Pagar_Vencimentos_Notas_Entrada->Q_VencimentosNotaEntrada;
        // The rows are joined without a separator, so the exact comparison below also fails if a
        // second title is listed.
        for (q.First(); !q.Eof(); q.Next())
          titulos += q.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsString() + ":" + q.FieldByName("ORIGEM").AsString();
        UserClick(v, "B_Sair");
      });
      UserClick(f, "SpeedButton6");
      EXPECT_TRUE(s.Done()) << s.Pending();
      // The stored origin 'M' appears as its description. Title 501 is linked to the invoice, so
      // it comes from the second half of the query; NOT EXISTS keeps it out of the first.
      EXPECT_EQ(titulos, "501:Notas de Entradas");
      EXPECT_EQ(F_Titulo_Pagar_Vencimentos_Notas_Entrada, nullptr) << "freed after its showing";
    }
    // the invoice has no file of its own, its title has one
    TScriptedDriver s;
    // Answered by a handler that just leaves: the point is that the viewer opens although the
    // invoice itself has no file.
    s.On("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada", [&](TCustomForm& v) { UserClick(v, "B_Sair"); });
    EXPECT_TRUE(e.B_AnexosNotaEntrada->Enabled());
    UserClick(f, "B_AnexosNotaEntrada");
    EXPECT_TRUE(s.Done()) << s.Pending();
  });
  // With the title's attachment gone as well, nothing is left to list, and the same button must
  // show a message instead of the viewer.
  Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR_ANEXOS");
  Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
    UserSelectTab(f, "TabSheet6");
    TScriptedDriver s;
    s.Reply(mrOk, "ATENÇÃO! A Nota Fiscal selecionada não possue anexos.");
    UserClick(f, "B_AnexosNotaEntrada");
    EXPECT_TRUE(s.Done()) << s.Pending();
  });
}

TEST_F(Abas, RelatorioDoHistorico) {
  // Reading the report's text needs an outside program. The test fails without it rather than
  // being skipped, so the gap is noticed.
  if (!platform::print::teste::Have("pdftotext")) GTEST_FAIL() << "poppler-utils is not installed";
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    TScriptedDriver s;
    // Title 501 has no payment history, so printing shows this message and aborts before a preview
    // opens.
    s.Reply(mrOk, "Não há Dados para Imprimir! ");
    EXPECT_THROW(e.b_imprimirClick(nullptr), platform::EAbort);
  });
  // The process number in the name keeps runs at the same time from writing to one file.
  const fs::path pdf = fs::temp_directory_path() / ("historico-" + std::to_string(::getpid()) + ".pdf");
  Editor(502, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
    UserSelectTab(f, "TabSheet3");
    EXPECT_FALSE(e.LbEstrangeira1->Visible()) << "paid in reais only";
    TScriptedDriver s;
    // The report is printed to a file from inside the preview's handler, while the layout prepared
    // for this title is in effect.
    s.On("F_Preview", [&](TCustomForm& p) {
      EXPECT_FALSE(e.ppLabel14->Enabled) << "the foreign line is hidden";
      EXPECT_EQ(e.ppLabel19->Top, e.ppLabel14->Top) << "and its place goes to the open value";
      e.RB_Relatorio->DeviceType = "PDFFile";
      e.RB_Relatorio->ShowPrintDialog = false;
      e.RB_Relatorio->TextFileName = pdf.string();
      e.RB_Relatorio->Print();
      // Puts the device back, so that the report is left set for the screen as the preview is
      // closed.
      e.RB_Relatorio->DeviceType = "Screen";
      UserClick(p, "B_Sair");
    });
    UserClick(f, "b_imprimir");
    EXPECT_TRUE(s.Done()) << s.Pending();
  });
  const std::string texto = platform::print::teste::PdfText(pdf, true);
  // Deleted before the checks, because the text is already in memory.
  fs::remove(pdf);
  // Looks for titles, labels, amounts and payment references. A missing one is reported together
  // with the whole extracted text, so the layout can be read from the failure.
  for (const char* t : {"Histórico Pagamento", "N° Título:", "Fornecedor:", "TRANSPORTES RAPIDO SUL LTDA", "3.000,00",
                        "(CHQ) 1001", "(EST) 2002", "Original", "Em Aberto", "TALVO - Sistemas Corporativos (RB)"})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
}

}  // namespace
}  // namespace payables
