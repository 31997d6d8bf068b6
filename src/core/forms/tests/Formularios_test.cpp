// Formularios_test.cpp - what every base form shows and how it takes keys:
// the captions, hints and shortcuts of their form files, Enter as Tab in
// each base, Esc closing a single form, and the two parameter dialogs.
#include "core/forms/C_DetailGrid2.h"
#include "core/forms/C_DetailGrid5.h"
#include "core/forms/C_EntryGrid2.h"
#include "core/forms/C_EntryGrid5.h"
#include "core/forms/C_Filter.h"
#include "core/forms/C_Filter5.h"
#include "core/forms/C_FiltroGlobal.h"
#include "core/forms/C_FiltroGlobal2.h"
#include "core/forms/C_Form.h"
#include "core/forms/C_Form5.h"
#include "core/forms/C_Global_Form.h"
#include "core/forms/C_Global_Form5.h"
#include "core/forms/U_ProcessarContabilizacaoInconsistencia.h"
#include "core/tests/TelaSuite.h"

#include "platform/Exception.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Translation.h"
#include "platform/vcl/UserInput.h"

#include <functional>
#include <map>
#include <string>

namespace core {
namespace {

using namespace platform::vcl;
using Fabrica = std::function<TCustomForm*()>;

// Puts the constructor of T behind one function type, so that unrelated form classes can sit in
// the same table. The form is made with a null owner, so whoever calls the factory must Free it.
template <class T>
Fabrica fabrica() {
  return [] { return new T(nullptr); };  // no OnCreate: nothing reads the database
}

// The map holds factories and not forms: a lookup costs nothing, and calling the result builds a
// new form. The keys must match the base names in the case tables below letter by letter, since
// at() throws on a name it does not find. Being a function-local static, it is filled on the first
// call.
const std::map<std::string, Fabrica>& bases() {
  static const std::map<std::string, Fabrica> m = {
      {"TF_Global_Form", fabrica<TF_Global_Form>()},
      {"TF_Global_Form5", fabrica<TF_Global_Form5>()},
      {"TF_Single_Form", fabrica<TF_Single_Form>()},
      {"TF_Single_Form5", fabrica<TF_Single_Form5>()},
      {"TFilter", fabrica<TFilter>()},
      {"TFilter5", fabrica<TFilter5>()},
      {"TF_DetailGrid2", fabrica<TF_DetailGrid2>()},
      {"TF_DetailGrid5", fabrica<TF_DetailGrid5>()},
      {"TF_EntryGrid2", fabrica<TF_EntryGrid2>()},
      {"TF_EntryGrid5", fabrica<TF_EntryGrid5>()},
      {"TF_FiltroGlobal", fabrica<TF_FiltroGlobal>()},
      {"TF_FiltroGlobal2", fabrica<TF_FiltroGlobal2>()},
      {"TF_ProcessarContabilizacaoInconsistencia",
       fabrica<TF_ProcessarContabilizacaoInconsistencia>()},
  };
  return m;
}

class Formularios : public teste::TelaSuite {};

// ---- the form files --------------------------------------------------------------

TEST_F(Formularios, LegendasDicasEAtalhos) {
  // A null legenda skips the caption too, as in the TF_EntryGrid2 "Novo1" row, while "" is a real
  // expectation, as for Panel_Separator_1. The componente field may be empty but not null, since
  // it is dereferenced. An atalho is compared just for menu items and a dica just for other
  // controls, so a value given to the wrong kind of component goes unchecked.
  struct Caso {
    const char* base;
    const char* componente;  // "" for the form itself
    const char* legenda;
    const char* dica;        // nullptr: not checked
    const char* atalho;      // nullptr: not checked
  };
  const Caso casos[] = {
      {"TF_Global_Form", "", "<Inserir um Título>", nullptr, nullptr},
      {"TF_Global_Form5", "Panel_Separator_1", "", nullptr, nullptr},
      {"TF_Single_Form", "B_Sair", "&Sair", "Cerra la pantalla", nullptr},
      {"TF_Single_Form", "Sair1", "&Salir", nullptr, "Esc"},
      {"TF_Single_Form5", "B_Sair", "&Sair", "Fechar a tela", nullptr},
      {"TF_Single_Form5", "Sair1", "&Sair", nullptr, "Esc"},
      {"TFilter", "", "Filter", nullptr, nullptr},
      {"TFilter", "B_OK", "&OK", nullptr, nullptr},
      {"TFilter", "B_Cancela", "&Cancela", nullptr, nullptr},
      {"TFilter5", "", "Filter5", nullptr, nullptr},
      {"TFilter5", "SpeedButton2", "&OK", nullptr, nullptr},
      {"TFilter5", "SpeedButton1", "&Cancela", nullptr, nullptr},
      // record editors
      {"TF_DetailGrid2", "B_Novo", "&Novo", "Grava e insere um novo registro", nullptr},
      {"TF_DetailGrid2", "B_Grava", "&Grava", "Grava e fecha a tela", nullptr},
      {"TF_DetailGrid2", "B_Sair", "&Sair", "Fechar a tela", nullptr},
      {"TF_DetailGrid2", "Novo1", "&Novo", nullptr, "Ins"},
      {"TF_DetailGrid2", "Grava1", "&Grava", nullptr, "Ctrl+S"},
      {"TF_DetailGrid2", "Sair1", "&Sair", nullptr, "Esc"},
      {"TF_DetailGrid2", "Adiciona1", "&Adiciona", nullptr, "Ins"},
      {"TF_DetailGrid2", "Modifica1", "&Modifica", nullptr, "Alt+Enter"},
      {"TF_DetailGrid2", "Exclui1", "&Exclui", nullptr, "Ctrl+Del"},
      {"TF_DetailGrid5", "B_Novo", "&Novo", "Gravar e inserir um registro", nullptr},
      {"TF_DetailGrid5", "B_Grava", "&Grava", "Gravar e fechar a tela", nullptr},
      {"TF_DetailGrid5", "B_Sair", "&Sair", "Fechar a janela", nullptr},
      {"TF_DetailGrid5", "Modifica1", "&Modifica", nullptr, "Enter"},
      // lists
      {"TF_EntryGrid2", "B_Novo", "&Novo", "Cria um novo registro", nullptr},
      {"TF_EntryGrid2", "B_Altera", "&Altera", "Altera o registro corrente", nullptr},
      {"TF_EntryGrid2", "B_Exclui", "&Exclui", "Exclui o registro corrente", nullptr},
      {"TF_EntryGrid2", "B_Filtro", "&Filtro", "Filtra os dados", nullptr},
      {"TF_EntryGrid2", "B_Print", "&Imprime", "Imprime relatório de conferência", nullptr},
      {"TF_EntryGrid2", "B_Sair", "&Sair", "Fechar a tela", nullptr},
      {"TF_EntryGrid2", "Novo1", nullptr, nullptr, "Ins"},
      {"TF_EntryGrid2", "Altera1", nullptr, nullptr, "Alt+Enter"},
      {"TF_EntryGrid2", "Exclui1", nullptr, nullptr, "Ctrl+Del"},
      {"TF_EntryGrid2", "Filtro1", nullptr, nullptr, "Ctrl+F"},
      {"TF_EntryGrid2", "Imprime1", nullptr, nullptr, "Ctrl+P"},
      {"TF_EntryGrid2", "Sair1", nullptr, nullptr, "Alt+F4"},
      {"TF_EntryGrid2", "Permisses1", "Permissões", nullptr, nullptr},
      {"TF_EntryGrid5", "B_Localiza", "&Localiza", "Localiza um registro", nullptr},
      {"TF_EntryGrid5", "B_Pesquisa_Principal", "&Pesquisa", nullptr, nullptr},
      {"TF_EntryGrid5", "B_Sair", "&Sair", "Fechar a janela", nullptr},
      {"TF_EntryGrid5", "Filtro1", nullptr, nullptr, "Ctrl+F"},
      // criteria dialogs
      {"TF_FiltroGlobal", "", "Filtro", nullptr, nullptr},
      {"TF_FiltroGlobal", "TabSheet1", "Critério de Seleção", nullptr, nullptr},
      {"TF_FiltroGlobal", "TabSheet2", "Classificação", nullptr, nullptr},
      {"TF_FiltroGlobal", "SpeedButton1", "&Limpar", nullptr, nullptr},
      {"TF_FiltroGlobal", "SpeedButton2", "&Restaurar", nullptr, nullptr},
      {"TF_FiltroGlobal", "GroupBox1", "Operadores", nullptr, nullptr},
      {"TF_FiltroGlobal", "B_Igual", "=", "Igual", nullptr},
      {"TF_FiltroGlobal", "B_Diferente", "<>", "Diferente", nullptr},
      {"TF_FiltroGlobal", "B_MenorIgual", "<=", "Menor ou Igual", nullptr},
      {"TF_FiltroGlobal", "B_MaiorIgual", ">=", "Maior ou Igual", nullptr},
      {"TF_FiltroGlobal", "B_Periodo", "Período", nullptr, nullptr},
      {"TF_FiltroGlobal", "ckDesc", "Decrescente", nullptr, nullptr},
      {"TF_FiltroGlobal", "B_adiciona", "&Adiciona >>", nullptr, nullptr},
      {"TF_FiltroGlobal", "B_Remove", "<< &Remove", nullptr, nullptr},
      {"TF_FiltroGlobal2", "", "Filtro", nullptr, nullptr},
      {"TF_FiltroGlobal2", "Label1", "Critério de Seleção", nullptr, nullptr},
      {"TF_FiltroGlobal2", "Label4", "Valor", nullptr, nullptr},
      {"TF_FiltroGlobal2", "B_OK", "&OK", nullptr, nullptr},
      // error reporting
      {"TF_ProcessarContabilizacaoInconsistencia", "", "Inconsistências Contábeis", nullptr, nullptr},
      {"TF_ProcessarContabilizacaoInconsistencia", "B_Imprime", "&Imprime", "Imprimir o relatório",
       nullptr},
  };
  // Each row builds its own form and frees it, so that no row depends on what an earlier one did.
  // The trace names base and component, without which a failing caption could not be tied to its
  // row.
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.base) + " " + c.componente);
    TCustomForm* f = bases().at(c.base)();
    TComponent* comp = *c.componente ? f->FindComponent(c.componente) : f;
    // A renamed or removed component ends the test here, before the casts below have a null
    // pointer to work on.
    ASSERT_NE(comp, nullptr);
    // Menu items are components but not controls, so they need a branch of their own. The form
    // itself, chosen by an empty componente, takes the other branch.
    if (auto* item = dynamic_cast<TMenuItem*>(comp)) {
      // The guard is needed because comparing a string with a null character pointer is undefined.
      if (c.legenda) {
        EXPECT_EQ(item->Caption, c.legenda);
      }
      if (c.atalho) {
        // The key code is turned into text, so that the table can state "Ctrl+Del" or "Alt+Enter"
        // as a user reads it.
        EXPECT_EQ(ShortCutToText(item->ShortCut), c.atalho);
      }
    } else {
      auto* ctl = dynamic_cast<TControl*>(comp);
      ASSERT_NE(ctl, nullptr);
      if (c.legenda) {
        EXPECT_EQ(ctl->Caption(), c.legenda);
      }
      if (c.dica) {
        EXPECT_EQ(ctl->Hint(), c.dica);
      }
    }
    f->Free();
  }
}

// The forms are built and read without being shown, so these are the values that construction
// alone leaves.
TEST_F(Formularios, EstadoInicialDosComponentes) {
  auto* lista2 = new TF_EntryGrid2(nullptr);
  EXPECT_FALSE(lista2->B_Print->Enabled());
  EXPECT_TRUE(lista2->B_Novo->Enabled());
  lista2->Free();
  auto* lista5 = new TF_EntryGrid5(nullptr);
  EXPECT_FALSE(lista5->B_Pesquisa_Principal->Visible());
  // The permissions item belongs to TF_EntryGrid2, where the table above expects its caption; this
  // list must not have it.
  EXPECT_EQ(lista5->FindComponent("Permisses1"), nullptr);
  // The trailing space is part of the text: the printed list joins it to the form's caption, as in
  // "Listagem Cadastro".
  EXPECT_EQ(lista5->siLang_F_EntryGrid5->GetText("IDS_0"), "Listagem ");
  lista5->Free();
  auto* filtro2 = new TF_FiltroGlobal2(nullptr);
  EXPECT_EQ(filtro2->DBCtrlGrid1->RowCount, 8);
  EXPECT_EQ(filtro2->DBComboBox3->Items().CommaText(), "E,OU");
  // CommaText quotes an item that contains a space, so "MAIOR IGUAL" is one operator and not two.
  // The comparison fixes the order of the twelve items as well as their presence.
  EXPECT_EQ(filtro2->DBComboBox2->Items().CommaText(),
            "CONTENDO,DENTRO,DIFERENTE,ENTRE,FINALIZADO,IGUAL,INICIADO,MAIOR,\"MAIOR IGUAL\","
            "MENOR,\"MENOR IGUAL\",NULO");
  // Equality on the whole set: a further visible button would fail here just as a missing one
  // would.
  EXPECT_EQ(filtro2->DBNavigator1->VisibleButtons,
            NavButton(TNavigateBtn::nbInsert) | NavButton(TNavigateBtn::nbDelete));
  EXPECT_FALSE(filtro2->DBNavigator1->ConfirmDelete);
  filtro2->Free();
  auto* editor = new TF_DetailGrid5(nullptr);
  EXPECT_EQ(editor->siLang_F_DetailGrid5->GetText("IDS_1"),
            "Dados alterados. Deseja gravar o registro?");
  EXPECT_TRUE(editor->KeyPreview);
  EXPECT_EQ(editor->Position, TPosition::poScreenCenter);
  editor->Free();
}

// ---- Enter as Tab ------------------------------------------------------------------------

/// A grid of the framework's own: a descendant counts as a grid.
class TGradeDerivada : public TDBGrid {
 public:
  using TDBGrid::TDBGrid;
  VCL_CLASS(TGradeDerivada, TDBGrid)
};

// Puts the same five controls on a new instance of the base, focuses the one named by the row and
// presses Enter. What is checked is where the focus ends, which grid column is selected and
// whether the memo received the key.
TEST_F(Formularios, EnterComoTabEmCadaBase) {
  // ProximaColuna keeps the focus in the grid and moves one column on, going back to the first
  // after the last. ProximoControle moves the focus along the tab order and types nothing.
  // FicaNoMemo leaves Enter to the memo as a line break.
  enum Espera { ProximaColuna, ProximoControle, FicaNoMemo };
  struct Caso {
    const char* base;
    const char* controle;
    Espera espera;
  };
  // The bases really differ, so the rows must not be made uniform. A memo keeps Enter in
  // TF_Single_Form5, both TF_DetailGrid forms and TFilter, and gives it up in the other four.
  // TF_EntryGrid2 is the one base here where Enter leaves the grid instead of changing column.
  const Caso casos[] = {
      // base            control   what Enter does
      {"TF_Single_Form", "Grade", ProximaColuna},
      {"TF_Single_Form", "Memo", ProximoControle},
      {"TF_Single_Form", "Edit", ProximoControle},
      {"TF_Single_Form5", "Grade", ProximaColuna},
      {"TF_Single_Form5", "Memo", FicaNoMemo},
      {"TF_Single_Form5", "Edit", ProximoControle},
      {"TF_DetailGrid2", "Grade", ProximaColuna},
      {"TF_DetailGrid2", "Memo", FicaNoMemo},
      {"TF_DetailGrid2", "Edit", ProximoControle},
      {"TF_DetailGrid5", "Grade", ProximaColuna},
      {"TF_DetailGrid5", "Memo", FicaNoMemo},
      {"TF_DetailGrid5", "Edit", ProximoControle},
      {"TF_EntryGrid2", "Grade", ProximoControle},
      {"TF_EntryGrid2", "Memo", ProximoControle},
      {"TF_EntryGrid2", "Edit", ProximoControle},
      {"TF_EntryGrid5", "Grade", ProximaColuna},
      {"TF_EntryGrid5", "Memo", ProximoControle},
      {"TF_EntryGrid5", "Edit", ProximoControle},
      {"TFilter", "Grade", ProximaColuna},
      {"TFilter", "Memo", FicaNoMemo},
      {"TFilter", "Edit", ProximoControle},
      {"TFilter5", "Grade", ProximaColuna},
      {"TFilter5", "Memo", ProximoControle},
      {"TFilter5", "Edit", ProximoControle},
      // descendants count as their class
      {"TF_DetailGrid2", "GradeDerivada", ProximaColuna},
      {"TF_EntryGrid2", "GradeDerivada", ProximoControle},
  };
  // Three fields give the grids columns 0 to 2, which the wrap check relies on. The table and its
  // data source are declared outside the loop so that they outlive the forms whose grids point at
  // them.
  platform::db::TRxMemoryData t;
  t.AddField("A", platform::db::TFieldType::ftString, 5);
  t.AddField("B", platform::db::TFieldType::ftString, 5);
  t.AddField("C", platform::db::TFieldType::ftString, 5);
  t.Open();
  t.AppendRecord({"a", "b", "c"});
  platform::db::TDataSource ds(&t);
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.base) + " / " + c.controle);
    TCustomForm* f = bases().at(c.base)();
    f->OnShow = nullptr;  // the lists' show would open their queries
    // Tab order: Edit, Memo, Grade, GradeDerivada, Depois.
    auto* edit = new TEdit(f);
    // These names are what the rows' controle is looked up by.
    edit->SetName("Edit");
    edit->SetParent(f);
    auto* memo = new TMemo(f);
    memo->SetName("Memo");
    memo->SetParent(f);
    // Both grids are on the form in every case, so the plain one always has a grid after it in the
    // tab order.
    TDBGrid* grades[2] = {new TDBGrid(f), new TGradeDerivada(f)};
    grades[0]->SetName("Grade");
    grades[1]->SetName("GradeDerivada");
    for (TDBGrid* g : grades) {
      g->SetParent(f);
      g->SetDataSource(&ds);
    }
    // Gives the last grid somewhere to go: the TF_EntryGrid2 "GradeDerivada" row ends here.
    auto* depois = new TEdit(f);
    depois->SetName("Depois");
    depois->SetParent(f);
    // The form has to be visible before a control on it can take the focus.
    f->Show();
    // The result is used without a check, so a row may name just the controls created above.
    auto* ctl = static_cast<TWinControl*>(f->FindComponent(c.controle));
    ctl->SetFocus();
    // Starts on the last column, so that the first Enter has to wrap.
    if (auto* g = dynamic_cast<TDBGrid*>(ctl)) g->SetSelectedIndex(2);
    UserKey(*f, "Enter");
    switch (c.espera) {
      case ProximaColuna: {
        EXPECT_EQ(f->ActiveControl(), ctl);
        EXPECT_EQ(static_cast<TDBGrid*>(ctl)->SelectedIndex(), 0) << "wrapped to the first column";
        // The second press shows an ordinary step. The column goes 2, 0, 1, which a handler that
        // simply jumped to the first column would not produce.
        UserKey(*f, "Enter");
        EXPECT_EQ(static_cast<TDBGrid*>(ctl)->SelectedIndex(), 1);
        break;
      }
      case ProximoControle: {
        // Walks the tab order one step: Edit to Memo, Memo to Grade, Grade to GradeDerivada. The
        // derived grid matches none of the tests and keeps the default, Depois.
        TWinControl* seguinte = depois;
        if (ctl == edit) seguinte = memo;
        if (ctl == memo) seguinte = grades[0];
        if (ctl == grades[0]) seguinte = grades[1];
        EXPECT_EQ(f->ActiveControl(), seguinte);
        // Moving the focus is not enough: the same Enter must not also leave a line break in the
        // memo, whether it was the control left or the one entered.
        EXPECT_EQ(memo->Text(), "");
        break;
      }
      case FicaNoMemo:
        EXPECT_EQ(f->ActiveControl(), memo);
        EXPECT_EQ(memo->Text(), "\r\n") << "a line break";
        break;
    }
    f->Hide();
    f->Free();
  }
}

// Covers two edges of Enter as Tab in TFilter5: no active control to move from, and a control
// whose exit handler refuses to let the focus go.
TEST_F(Formularios, EnterNoFilter5SemControleOuComSaidaRecusada) {
  auto* f = new TFilter5(nullptr);
  auto* a = new TEdit(f);
  a->SetParent(f);
  auto* b = new TEdit(f);
  b->SetParent(f);
  f->Show();
  f->SetActiveControl(nullptr);
  UserKey(*f, "Enter");
  EXPECT_EQ(f->ActiveControl(), nullptr) << "nothing when no control is active";
  a->SetFocus();
  // Abort raises the silent exception from inside the focus change, which is how an exit handler
  // vetoes the move.
  a->OnExit = [](TObject*) { platform::Abort(); };
  EXPECT_NO_THROW(UserKey(*f, "Enter"));
  EXPECT_EQ(f->ActiveControl(), a) << "the refused move is let go";
  // Removed before the form is hidden and freed, so that no exit run during the teardown can raise
  // the abort again.
  a->OnExit = nullptr;
  f->Hide();
  f->Free();
}

// ---- closing, OK and Cancel ------------------------------------------------------------------

class TFerramenta : public TF_Single_Form {
 public:
  using TF_Single_Form::TF_Single_Form;
  // Counts the call and then hands over to the base handler, which still has to close the form for
  // ShowModal to return.
  void B_SairClick(TObject* Sender) override {
    ++saidas;
    TF_Single_Form::B_SairClick(Sender);
  }
  int saidas = 0;
};

// The count of one proves that Esc goes through the virtual B_SairClick, so a descendant's
// override runs; a form closed directly would give the same mrCancel with a count of zero.
TEST_F(Formularios, EscFechaAFormaSimplesPeloB_Sair) {
  auto* f = Create<TFerramenta>(nullptr);
  f->SetName("F_Ferramenta");
  auto* e = new TEdit(f);
  e->SetParent(f);
  TScriptedDriver s;
  // The step is registered before ShowModal, which does not return until the form closes, and it
  // is matched by the form name set above.
  s.On("F_Ferramenta", [](TCustomForm& form) { UserKey(form, "Esc"); });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_TRUE(s.Done()) << s.Error();
  EXPECT_EQ(f->saidas, 1);
  f->Free();
}

// In TFilter a caller cannot tell OK from Cancel by the modal result. TFilter5 does return mrOk,
// but the edit still holding the focus gets its exit handler run first and can stop the closing.
TEST_F(Formularios, OkDoFilterFechaComCancelEODoFilter5RodaASaidaPendente) {
  auto* filtro = Create<TFilter>(nullptr);
  filtro->SetName("F_Parametros");
  {
    // The inner block ends this driver before the second one is created for TFilter5.
    TScriptedDriver s;
    s.On("F_Parametros", [](TCustomForm& f) { UserClick(f, "B_OK"); });
    EXPECT_EQ(filtro->ShowModal(), mrCancel) << "the buttons carry no modal result";
  }
  filtro->Free();

  auto* f5 = Create<TFilter5>(nullptr);
  f5->SetName("F_Parametros5");
  auto* data = new TEdit(f5);
  data->SetName("Edit_Data");
  data->SetParent(f5);
  int validacoes = 0;
  // Captures by reference, which works because the counter and the edit both outlive the modal
  // loop.
  data->OnExit = [&](TObject*) {
    ++validacoes;
    // A plain text comparison stands in for date validation: "31/13/2024" is refused and
    // "31/12/2024" passes.
    if (data->Text() != "31/12/2024") {
      MessageDlg("Data inválida!", TMsgDlgType::mtWarning, mbOK);
      data->SetFocus();
      // The abort cuts the click short after the focus is put back, so the OK action does not
      // follow and the dialog stays open for the second step.
      platform::Abort();
    }
  };
  TScriptedDriver s;
  // Two steps under the same form name run in the order they were added; the second has a dialog
  // to act on just because the first click was refused.
  s.On("F_Parametros5", [](TCustomForm& f) {
    UserType(f, "Edit_Data", "31/13/2024");
    UserClick(f, "SpeedButton2");  // the exit refuses: the dialog stays
  });
  s.On("F_Parametros5", [](TCustomForm& f) {
    UserType(f, "Edit_Data", "31/12/2024");
    UserClick(f, "SpeedButton2");
  });
  EXPECT_EQ(f5->ShowModal(), mrOk);
  EXPECT_TRUE(s.Done()) << s.Error();
  // One refused exit and one accepted: the handler ran once for each press of OK, and closing the
  // dialog did not run it again.
  EXPECT_EQ(validacoes, 2);
  EXPECT_NE(TranscriptText().find("Data inválida!"), std::string::npos);
  f5->Free();
}

}  // namespace
}  // namespace core
