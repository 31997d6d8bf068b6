// DetailGrid_test.cpp - the record-editor protocol of both generations,
// driven as a person would through scripted modal sessions on the fixture
// table: saving, read-only openings, the closing answers, deletions, commit
// callbacks, failed writes, nesting, and what the two generations do apart.
#include "core/RotinasBanco.h"
#include "core/forms/C_DetailGrid2.h"
#include "core/forms/C_DetailGrid5.h"
#include "core/forms/Gravacao.h"
#include "core/tests/TelaSuite.h"

#include "platform/Exception.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Translation.h"
#include "platform/vcl/UserInput.h"

#include <string>
#include <vector>

namespace core {
namespace {

using namespace platform::vcl;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using teste::Cadastro;

/// A speed button of a class of its own: the read-only recording leaves it alone.
class TBotaoProprio : public TSpeedButton {
 public:
  using TSpeedButton::TSpeedButton;
  VCL_CLASS(TBotaoProprio, TSpeedButton)
};

/// An editor of TALVO.TESTE_CADASTRO: code and name edits, a grid, a button
/// of its own class; the commit callback writes "grava" or "exclui" to the
/// log, or fails when told to.
template <class Base>
class TEditor : public Base {
 public:
  TEditor(TComponent* owner, Cadastro& c, const char* nome = "F_Editor") : Base(owner) {
    this->SetName(nome);
    this->SetCaption("Cadastro");
    DBEdit_Codigo = campo("DBEdit_Codigo", "CODIGO", c);
    DBEdit_Nome = campo("DBEdit_Nome", "NOME", c);
    DBGrid1 = new TDBGrid(this);
    DBGrid1->SetName("DBGrid1");
    DBGrid1->SetParent(this);
    DBGrid1->SetDataSource(&c.DS);
    B_Proprio = new TBotaoProprio(this);
    B_Proprio->SetName("B_Proprio");
    B_Proprio->SetParent(this->ToolBar1);
    this->FirstTabField = DBEdit_Codigo;
  }
  void FormShow(TObject* Sender) override {
    Base::FormShow(Sender);
    ++mostras;
    this->OnCommit = [this](bool exclusao) {
      if (falhaNoCommit) throw platform::Exception("falha no commit");
      auto q = NovaQuery();
      q->SQL.Add(exclusao ? "INSERT INTO TALVO.TESTE_LOG VALUES ('exclui')"
                          : "INSERT INTO TALVO.TESTE_LOG VALUES ('grava')");
      q->ExecSQL();
    };
  }
  TDBEdit* DBEdit_Codigo;
  TDBEdit* DBEdit_Nome;
  TDBGrid* DBGrid1;
  TBotaoProprio* B_Proprio;
  int mostras = 0;
  bool falhaNoCommit = false;

 private:
  TDBEdit* campo(const char* nome, const char* field, Cadastro& c) {
    auto* e = new TDBEdit(this);
    e->SetName(nome);
    e->SetParent(this);
    e->SetDataSource(&c.DS);
    e->SetDataField(field);
    return e;
  }
};

/// The fixture table opened, with the name validation of the screens: a
/// name "INVALIDO" is refused with a warning and a silent abort.
class Editor : public teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    AbreCadastro(c);
    c.Q.BeforePost = [](TDataSet& ds) {
      if (ds.FieldByName("NOME").AsString() == "INVALIDO") {
        MessageDlg("Nome inválido!", TMsgDlgType::mtWarning, mbOK);
        platform::Abort();
      }
    };
  }
  template <class E>
  E* cria() {
    return Create<E>(Application, c);
  }
  /// Script steps: type a code and a name into a new row (the name's text
  /// reaches its field when the focus leaves it, or at the save).
  static void digita(TScriptedDriver& s, const char* codigo, const char* nome) {
    s.On("F_Editor", [=](TCustomForm& f) {
      UserType(f, "DBEdit_Codigo", codigo);
      UserType(f, "DBEdit_Nome", nome);
    });
  }
  Cadastro c;
};

template <class E>
class EditorDasDuasGeracoes : public Editor {};
using Geracoes = ::testing::Types<TEditor<TF_DetailGrid2>, TEditor<TF_DetailGrid5>>;
TYPED_TEST_SUITE(EditorDasDuasGeracoes, Geracoes);

void exclui(TF_DetailGrid2& e, platform::db::TQuery& q) {
  TScriptedDriver s;
  s.Reply(mrYes, "Deseja excluir registro?");
  e.ExcluiRegistro(q);
}
void exclui(TF_DetailGrid5& e, platform::db::TQuery& q) { e.ExcluiRegistro(q, false, mrYes); }

// ---- saving -------------------------------------------------------------------

TYPED_TEST(EditorDasDuasGeracoes, NovoGravaEFechaNumaTransacao) {
  auto* e = this->template cria<TypeParam>();
  {
    TScriptedDriver s;
    this->digita(s, "6", "MILHO");
    s.On("F_Editor", [](TCustomForm& f) { UserClick(f, "B_Grava"); });
    e->NovoRegistro(this->c.Q);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  EXPECT_EQ(this->Linhas(), "1:ARROZ;2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO;6:MILHO");
  EXPECT_EQ(this->Log(), "grava");
  EXPECT_FALSE(this->c.Q.UpdatesPending());
  EXPECT_EQ(this->c.Q.State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(this->session->InTransaction());
  EXPECT_EQ(e->mostras, 1);
  e->Free();
}

// Every write of a save fails in turn: nothing of it reaches the database,
// the editor stays open on the row with the user's values, and closing
// without saving leaves the list as it was.
TYPED_TEST(EditorDasDuasGeracoes, CadaEscritaDaGravacaoQueFalhaDesfazTudo) {
  int falhas = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    Cadastro c;
    teste::TelaSuite::AbreCadastro(c);
    auto* e = Create<TypeParam>(Application, c);
    bool falhou = false;
    {
      TScriptedDriver s;
      this->digita(s, "6", "MILHO");
      s.On("F_Editor", [n](TCustomForm& f) {
        platform::db::FailNthWrite(n);
        UserClick(f, "B_Grava");
      });
      s.On("F_Editor", [&](TCustomForm& f) {
        falhou = true;
        EXPECT_EQ(c.Q.State(), TDataSetState::dsEdit) << "the posted new row back in edit state";
        EXPECT_EQ(c.Q.FieldByName("NOME").AsString(), "MILHO");
        EXPECT_EQ(this->Linhas(), "1:ARROZ;2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO");
        EXPECT_EQ(this->Log(), "");
        EXPECT_FALSE(this->session->InTransaction());
        UserClick(f, "B_Sair");
      });
      s.Reply(mrNo, "Dados alterados. Deseja gravar o registro?");
      e->NovoRegistro(c.Q);
    }
    platform::db::FailNthWrite(0);
    e->Free();
    if (!falhou) {
      EXPECT_EQ(this->Linhas(), "1:ARROZ;2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO;6:MILHO");
      break;
    }
    ++falhas;
    EXPECT_NE(TranscriptText().find("Simulated write failure"), std::string::npos);
    EXPECT_EQ(c.Q.RecordCount(), 5) << "the closing discarded the new row";
  }
  EXPECT_EQ(falhas, 2) << "the insert and the commit callback's own write";
}

TYPED_TEST(EditorDasDuasGeracoes, NovoNumaLinhaQueFalhaFicaNelaSemInserirOutra) {
  auto* e = this->template cria<TypeParam>();
  {
    TScriptedDriver s;
    this->digita(s, "6", "INVALIDO");
    s.On("F_Editor", [&](TCustomForm& f) { UserClick(f, "B_Novo"); });  // warning: auto OK
    s.On("F_Editor", [&](TCustomForm& f) {
      EXPECT_EQ(this->c.Q.State(), TDataSetState::dsInsert);
      EXPECT_EQ(this->c.Q.FieldByName("NOME").AsString(), "INVALIDO");
      EXPECT_EQ(this->c.Q.RecordCount(), 5);
      UserType(f, "DBEdit_Nome", "MILHO");
      UserClick(f, "B_Novo");
    });
    s.On("F_Editor", [&](TCustomForm& f) {
      EXPECT_EQ(this->c.Q.State(), TDataSetState::dsInsert) << "the next new row";
      EXPECT_TRUE(this->c.Q.FieldByName("NOME").IsNull());
      UserClick(f, "B_Sair");
    });
    e->NovoRegistro(this->c.Q);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  EXPECT_NE(TranscriptText().find("Nome inválido!"), std::string::npos);
  EXPECT_EQ(this->Linhas(), "1:ARROZ;2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO;6:MILHO");
  EXPECT_EQ(this->c.Q.RecordCount(), 6) << "the empty new row was cancelled";
  EXPECT_EQ(e->mostras, 2) << "B_Novo prepares the new row through the form's OnShow";
  e->Free();
}

// Cancel keeps the editor open, No discards, Yes saves; a failed save keeps it open.
TYPED_TEST(EditorDasDuasGeracoes, AsTresRespostasAoFechar) {
  auto* e = this->template cria<TypeParam>();
  TScriptedDriver s;
  const auto altera = [&](const char* nome) {
    s.On("F_Editor", [=](TCustomForm& f) {
      UserType(f, "DBEdit_Nome", nome);
      UserFocus(f, "DBEdit_Codigo");
      UserClick(f, "B_Sair");
    });
  };
  altera("ARROZ INTEGRAL");
  s.Reply(mrCancel, "Dados alterados. Deseja gravar o registro?");
  s.On("F_Editor", [](TCustomForm& f) { UserKey(f, "Esc"); });  // Sair1 clicks B_Sair
  s.Reply(mrNo, "Dados alterados");
  e->AlteraRegistro(this->c.Q);
  EXPECT_EQ(this->c.Q.FieldByName("NOME").AsString(), "ARROZ");
  EXPECT_EQ(this->Linhas().substr(0, 7), "1:ARROZ");

  e->falhaNoCommit = true;
  altera("ARROZ PARBOILIZADO");
  s.Reply(mrYes, "Dados alterados");  // the save fails: the editor stays
  s.On("F_Editor", [&](TCustomForm& f) {
    EXPECT_EQ(this->c.Q.State(), TDataSetState::dsEdit);
    e->falhaNoCommit = false;
    UserClick(f, "B_Sair");
  });
  s.Reply(mrYes, "Dados alterados");
  e->AlteraRegistro(this->c.Q);
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_NE(TranscriptText().find("falha no commit"), std::string::npos);
  EXPECT_EQ(this->Linhas().substr(0, 20), "1:ARROZ PARBOILIZADO");
  EXPECT_EQ(this->Log(), "grava");
  e->Free();
}

// An OnCommit that fails after ApplyUpdates: the database as it was, the
// saved row back in edit state, the deleted row back in the list.
TYPED_TEST(EditorDasDuasGeracoes, OnCommitQueFalhaDesfazGravacaoEExclusao) {
  auto* e = this->template cria<TypeParam>();
  e->Show();
  e->falhaNoCommit = true;
  e->OnCommit = [](bool) { throw platform::Exception("falha no commit"); };
  e->MainTable = &this->c.Q;
  this->c.Q.Edit();
  this->c.Q.FieldByName("NOME").SetAsString("ARROZ 2");
  EXPECT_THROW(e->Grava(), platform::Exception);
  EXPECT_EQ(this->c.Q.State(), TDataSetState::dsEdit);
  EXPECT_EQ(this->c.Q.FieldByName("NOME").AsString(), "ARROZ 2");
  EXPECT_EQ(this->Linhas().substr(0, 8), "1:ARROZ;");
  e->Cancela();
  this->c.Q.Last();
  EXPECT_THROW(exclui(*e, this->c.Q), platform::Exception);
  EXPECT_EQ(this->c.Q.RecordCount(), 5);
  EXPECT_EQ(this->Linhas(), "1:ARROZ;2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO");
  EXPECT_FALSE(this->session->InTransaction());
  e->Hide();
  e->Free();
}

TYPED_TEST(EditorDasDuasGeracoes, CadaEscritaDaExclusaoQueFalhaDevolveALinha) {
  auto* e = this->template cria<TypeParam>();
  e->Show();
  int falhas = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    this->c.Q.First();
    platform::db::FailNthWrite(n);
    try {
      exclui(*e, this->c.Q);
    } catch (const platform::db::EDatabaseError& err) {
      EXPECT_STREQ(err.what(), "Simulated write failure");
      EXPECT_EQ(this->c.Q.RecordCount(), 5);
      EXPECT_EQ(this->Linhas(), "1:ARROZ;2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO");
      EXPECT_EQ(this->Log(), "");
      ++falhas;
      continue;
    }
    break;
  }
  platform::db::FailNthWrite(0);
  EXPECT_EQ(falhas, 2);
  EXPECT_EQ(this->Linhas(), "2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO");
  EXPECT_EQ(this->Log(), "exclui");
  EXPECT_EQ(this->c.Q.RecordCount(), 4);
  e->Hide();
  e->Free();
}

// ---- read-only opening ------------------------------------------------------------

TYPED_TEST(EditorDasDuasGeracoes, AlteraSemPermissaoDeAlterarAbreSoParaLeitura) {
  this->Restringe(false, true, false);
  auto* e = this->template cria<TypeParam>();
  {
    TScriptedDriver s;
    s.On("F_Editor", [&](TCustomForm& f) {
      EXPECT_EQ(this->c.Q.State(), TDataSetState::dsEdit) << "edit state in read-only mode too";
      for (const char* n : {"B_Novo", "B_Grava", "Novo1", "Grava1", "N1", "Adiciona1", "Modifica1", "Exclui1"})
        EXPECT_THROW(UserClick(f, n), EModalDriverError) << n;
      EXPECT_TRUE(e->DBGrid1->ReadOnly);
      EXPECT_TRUE(e->B_Proprio->Enabled()) << "not exactly a TSpeedButton";
      EXPECT_TRUE(e->B_Sair->Enabled() && e->Sair1->Enabled);
      EXPECT_FALSE(f.OnShow) << "detached while read-only";
      UserType(f, "DBEdit_Nome", "ALTERADO");  // data edits stay editable
      UserFocus(f, "DBEdit_Codigo");
      UserClick(f, "B_Sair");  // no question
    });
    e->AlteraRegistro(this->c.Q);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  EXPECT_EQ(this->c.Q.State(), TDataSetState::dsBrowse) << "the edit was cancelled";
  EXPECT_EQ(this->c.Q.FieldByName("NOME").AsString(), "ARROZ");
  EXPECT_FALSE(e->B_Grava->Enabled()) << "stays so until the next NovoRegistro";

  this->Restringe(false, false, false);
  {
    TScriptedDriver s;
    s.On("F_Editor", [&](TCustomForm& f) {
      EXPECT_TRUE(e->B_Grava->Enabled() && e->Grava1->Enabled && e->N1->Enabled);
      EXPECT_FALSE(e->DBGrid1->ReadOnly);
      UserClick(f, "B_Sair");
    });
    e->NovoRegistro(this->c.Q);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  EXPECT_EQ(e->mostras, 2) << "the OnShow handler came back";
  e->Free();
}

// Past the 512 entries of the original's array every control is still recorded.
TEST_F(Editor, SomenteLeituraGravaTodosOsBotoesAlemDe512) {
  Restringe(false, true, false);
  auto* e = cria<TEditor<TF_DetailGrid2>>();
  std::vector<TSpeedButton*> botoes;
  for (int i = 0; i < 600; ++i) {
    botoes.push_back(new TSpeedButton(e));
    botoes.back()->SetParent(e);
  }
  botoes[3]->SetEnabled(false);
  {
    TScriptedDriver s;
    s.On("F_Editor", [&](TCustomForm& f) {
      int ligados = 0;
      for (TSpeedButton* b : botoes) ligados += b->Enabled();
      EXPECT_EQ(ligados, 0);
      UserClick(f, "B_Sair");
    });
    e->AlteraRegistro(c.Q);
  }
  Restringe(false, false, false);
  {
    TScriptedDriver s;
    s.On("F_Editor", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    e->NovoRegistro(c.Q);
  }
  int ligados = 0;
  for (TSpeedButton* b : botoes) ligados += b->Enabled();
  EXPECT_EQ(ligados, 599);
  EXPECT_FALSE(botoes[3]->Enabled()) << "back to its own state";
  e->Free();
}

// Entered by AlteraRegistro, a user who may not insert cannot "save, then
// insert" either; the buttons get their own state back afterwards.
TYPED_TEST(EditorDasDuasGeracoes, AlteraSemPermissaoDeInserirDesligaONovo) {
  this->Restringe(true, false, false);
  auto* e = this->template cria<TypeParam>();
  {
    TScriptedDriver s;
    s.On("F_Editor", [&](TCustomForm& f) {
      EXPECT_THROW(UserClick(f, "B_Novo"), EModalDriverError);
      UserKey(f, "Ins");  // Novo1's shortcut: disabled, it does not answer
      EXPECT_EQ(this->c.Q.State(), TDataSetState::dsEdit);
      EXPECT_EQ(this->c.Q.RecordCount(), 5);
      UserClick(f, "B_Sair");
    });
    e->AlteraRegistro(this->c.Q);
    EXPECT_TRUE(s.Done()) << s.Error();
  }
  EXPECT_TRUE(e->B_Novo->Enabled() && e->Novo1->Enabled);
  EXPECT_EQ(this->c.Q.RecordCount(), 5);

  // A caller's own choice stays; and the check never applies to NovoRegistro.
  this->Restringe(false, false, false);
  e->B_Novo->SetEnabled(false);
  {
    TScriptedDriver s;
    s.On("F_Editor", [](TCustomForm& f) { UserClick(f, "B_Sair"); });
    e->AlteraRegistro(this->c.Q);
  }
  EXPECT_FALSE(e->B_Novo->Enabled());
  e->Free();
}

// ---- deleting ----------------------------------------------------------------------

TEST_F(Editor, ExcluiDaGeracao2PerguntaAntes) {
  auto* e = cria<TEditor<TF_DetailGrid2>>();
  e->Show();
  e->Hide();
  TScriptedDriver s;
  s.Reply(mrNo, "Deseja excluir registro?");
  e->ExcluiRegistro(c.Q);
  EXPECT_EQ(Linhas().substr(0, 7), "1:ARROZ");
  s.Reply(mrYes, "Deseja excluir registro?");
  e->ExcluiRegistro(c.Q);
  EXPECT_TRUE(s.Done());
  EXPECT_EQ(Linhas(), "2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO");
  EXPECT_EQ(Log(), "exclui");
  e->Free();
}

TEST_F(Editor, ExcluiDaGeracao5PerguntaOuTomaORetorno) {
  auto* e = cria<TEditor<TF_DetailGrid5>>();
  e->Show();
  e->Hide();
  e->ExcluiRegistro(c.Q, false, mrNo);
  e->ExcluiRegistro(c.Q, false, 0);
  EXPECT_EQ(Linhas().substr(0, 7), "1:ARROZ");
  EXPECT_TRUE(Transcript().empty()) << "asked nothing";
  e->ExcluiRegistro(c.Q, false, mrYes);
  EXPECT_EQ(Linhas(), "2:O'BRIEN;3:FEIJAO;4:joao;5:JOAO");
  EXPECT_TRUE(Transcript().empty());
  // Asked in the interface language.
  TsiLangDispatcher idioma;
  idioma.SetActiveLanguage(3);
  e->siLang_F_DetailGrid5->SetDispatcher(&idioma);
  TScriptedDriver s;
  s.Reply(mrYes, "Do you delete record?");
  e->ExcluiRegistro(c.Q, true, 0);
  EXPECT_TRUE(s.Done()) << s.Error();
  EXPECT_EQ(Linhas(), "3:FEIJAO;4:joao;5:JOAO");
  e->siLang_F_DetailGrid5->SetDispatcher(nullptr);
  e->Free();
}

// ---- what the generations do apart ---------------------------------------------------------

TEST_F(Editor, Geracao5PerguntaAoFecharComOTextoAindaNoCampo) {
  // Generation 5 runs the pending exit before asking; generation 2 sees no
  // change while the typed text is still in the focused edit.
  auto* e5 = cria<TEditor<TF_DetailGrid5>>();
  {
    TScriptedDriver s;
    s.On("F_Editor", [](TCustomForm& f) {
      UserType(f, "DBEdit_Nome", "ARROZ 5");
      UserClick(f, "B_Sair");
    });
    s.Reply(mrYes, "Dados alterados. Deseja gravar o registro?");
    e5->AlteraRegistro(c.Q);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  EXPECT_EQ(Linhas().substr(0, 9), "1:ARROZ 5");
  e5->Free();
  auto* e2 = cria<TEditor<TF_DetailGrid2>>();
  {
    TScriptedDriver s;
    s.On("F_Editor", [](TCustomForm& f) {
      UserType(f, "DBEdit_Nome", "ARROZ 2");
      UserClick(f, "B_Sair");
    });
    e2->AlteraRegistro(c.Q);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  EXPECT_EQ(Linhas().substr(0, 9), "1:ARROZ 5");
  e2->Free();
}

TEST_F(Editor, ConsultaDevolveOsBotoes) {
  auto* e2 = cria<TEditor<TF_DetailGrid2>>();
  auto* e5 = Create<TEditor<TF_DetailGrid5>>(Application, c, "F_Editor5");
  for (TForm* f : {static_cast<TForm*>(e2), static_cast<TForm*>(e5)}) {
    TScriptedDriver s;
    s.On(f->Name(), [](TCustomForm& form) {
      EXPECT_THROW(UserClick(form, "B_Grava"), EModalDriverError);
      EXPECT_THROW(UserClick(form, "Novo1"), EModalDriverError);
      UserClick(form, "B_Sair");
    });
    auto* b = static_cast<TSpeedButton*>(f->FindComponent("B_Novo"));
    b->SetEnabled(false);
    if (f == e2) e2->ConsultaRegistro(c.Q);
    else e5->ConsultaRegistro(c.Q);
    EXPECT_TRUE(s.Done()) << s.Error();
  }
  EXPECT_TRUE(e2->B_Novo->Enabled()) << "generation 2 enables all four";
  EXPECT_FALSE(e5->B_Novo->Enabled()) << "generation 5 gives back the state before";
  EXPECT_TRUE(e5->B_Grava->Enabled());
  EXPECT_EQ(c.Q.State(), TDataSetState::dsBrowse) << "no Edit";
  e2->Free();
  e5->Free();
}

/// A generation-2 editor that replaces the save, as the payment-modality editor does.
class TEditorComGrava : public TEditor<TF_DetailGrid2> {
 public:
  using TEditor::TEditor;
  void Grava() override {
    ++gravacoes;
    TEditor::Grava();
  }
  int gravacoes = 0;
};

TEST_F(Editor, GravaDaGeracao2PodeSerSubstituida) {
  auto* e = cria<TEditorComGrava>();
  TScriptedDriver s;
  s.On("F_Editor", [](TCustomForm& f) {
    UserType(f, "DBEdit_Nome", "ARROZ 3");
    UserKey(f, "Ctrl+S");  // Grava1 clicks B_Grava
  });
  e->AlteraRegistro(c.Q);
  EXPECT_TRUE(s.Done()) << s.Error();
  EXPECT_EQ(e->gravacoes, 1);
  EXPECT_EQ(Linhas().substr(0, 9), "1:ARROZ 3");
  e->Free();
}

// ---- the unit of work ---------------------------------------------------------------------

TEST_F(Editor, GravacaoDentroDeOutraSeAninha) {
  auto* e = cria<TEditor<TF_DetailGrid5>>();
  e->Show();
  e->MainTable = &c.Q;
  // Inside a save of the screen's own, the editor's save is a savepoint.
  {
    platform::db::TransactionGuard tx(database);
    TGravacaoAninhada aninha;
    c.Q.Insert();
    c.Q.FieldByName("CODIGO").SetAsInteger(6);
    c.Q.FieldByName("NOME").SetAsString("MILHO");
    e->Grava();
    EXPECT_TRUE(session->InTransaction());
  }  // rolled back
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.TESTE_CADASTRO").AsInteger(), 5);
  EXPECT_EQ(Log(), "");
  // A save inside another's commit callback nests in that save.
  Cadastro outro;
  AbreCadastro(outro);
  auto* interno = Create<TEditor<TF_DetailGrid5>>(Application, outro, "F_Interno");
  interno->MainTable = &outro.Q;
  e->OnCommit = [&](bool) {
    outro.Q.Insert();
    outro.Q.FieldByName("CODIGO").SetAsInteger(7);
    outro.Q.FieldByName("NOME").SetAsString("SOJA");
    interno->Grava();
    throw platform::Exception("falha depois do interno");
  };
  c.Q.Insert();
  c.Q.FieldByName("CODIGO").SetAsInteger(6);
  c.Q.FieldByName("NOME").SetAsString("MILHO");
  EXPECT_THROW(e->Grava(), platform::Exception);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.TESTE_CADASTRO").AsInteger(), 5);
  // A transaction someone else opened, outside any save: the save commits it.
  e->OnCommit = [](bool) {};
  database.StartTransaction();
  Exec("INSERT INTO TALVO.TESTE_LOG VALUES ('antes')");
  e->Grava();
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(Log(), "antes");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.TESTE_CADASTRO").AsInteger(), 6);
  e->Hide();
  e->Free();
  interno->Free();
}

}  // namespace
}  // namespace core
