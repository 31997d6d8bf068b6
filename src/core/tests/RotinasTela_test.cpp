// RotinasTela_test.cpp - the screen control routines against a table of control classes.
#include "core/RotinasTela.h"

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace core;
using namespace platform::vcl;

namespace {

// A descendant of an exact class: LiberaEdicaoControle leaves it alone.
class TMeuEdit : public TEdit {
 public:
  using TEdit::TEdit;
  VCL_CLASS(TMeuEdit, TEdit)
};

bool leitura(TControl& c) {
  if (auto* e = dynamic_cast<TCustomEdit*>(&c)) return e->ReadOnly();
  if (auto* cx = dynamic_cast<TcxCustomEdit*>(&c)) return cx->Properties.ReadOnly;
  if (auto* l = dynamic_cast<TDBLookupComboBox*>(&c)) return l->ReadOnly;
  if (auto* cb = dynamic_cast<TDBComboBox*>(&c)) return cb->ReadOnly;
  return false;
}
TColor cor(TControl& c) {
  if (auto* cx = dynamic_cast<TcxCustomEdit*>(&c)) return cx->Style.Color;
  return c.Color();
}
bool tabStop(TControl& c) {
  auto* w = dynamic_cast<TWinControl*>(&c);
  return w && w->TabStop();
}

/// What a routine did to a control that started enabled, editable, on clWindow, with tab stop:
/// '-' nothing; 'R' read-only only; 'D' disabled only; 'L' locked (read-only on the menu
/// colour, still enabled) without tab stop; 'M' locked keeping its tab stop.
char efeito(TControl& c) {
  const bool ro = leitura(c), en = c.Enabled(), menu = cor(c) == clMenu;
  if (!ro && en && !menu) return '-';
  if (ro && en && !menu) return 'R';
  if (!ro && !en && !menu) return 'D';
  if (ro && en && menu) return tabStop(c) ? 'M' : 'L';
  return '?';
}

struct Caso {
  const char* classe;
  std::function<TControl*(TComponent*)> cria;
  char habilita;         // HabilitaControles(false)
  char liberaControles;  // LiberaEdicaoControles(0)
  char liberaControle;   // LiberaEdicaoControle(0)
};
template <class T>
TControl* novo(TComponent* o) {
  return new T(o);
}

const Caso kCasos[] = {
    // plain and data edits: read-only through HabilitaControles
    {"TEdit", novo<TEdit>, 'R', 'L', 'L'},
    {"TDBEdit", novo<TDBEdit>, 'R', 'L', 'L'},
    // other edits and memos: disabled; locked only when their exact class is listed
    {"TMemo", novo<TMemo>, 'D', 'M', 'M'},
    {"TDBMemo", novo<TDBMemo>, 'D', 'M', 'M'},
    {"TDBDateEdit", novo<TDBDateEdit>, 'D', 'L', 'L'},
    {"TMaskEdit", novo<TMaskEdit>, 'D', '-', '-'},
    {"TMeuEdit (descendant of TEdit)", novo<TMeuEdit>, 'R', '-', '-'},
    // buttons, radio and check boxes
    {"TButton", novo<TButton>, 'D', 'D', '-'},
    {"TBitBtn", novo<TBitBtn>, 'D', 'D', '-'},
    {"TSpeedButton", novo<TSpeedButton>, 'D', 'D', '-'},
    {"TRadioGroup", novo<TRadioGroup>, 'D', 'D', '-'},
    {"TDBRadioGroup", novo<TDBRadioGroup>, 'D', 'D', '-'},
    {"TCheckBox", novo<TCheckBox>, 'D', 'D', '-'},
    {"TDBCheckBox", novo<TDBCheckBox>, 'D', 'D', '-'},
    // the grid component's editors; a DB radio group is not a plain one
    {"TcxRadioGroup", novo<TcxRadioGroup>, 'D', 'D', '-'},
    {"TcxDBRadioGroup", novo<TcxDBRadioGroup>, 'D', 'R', '-'},
    {"TcxDateEdit", novo<TcxDateEdit>, 'D', 'L', 'L'},
    {"TcxDBDateEdit", novo<TcxDBDateEdit>, 'D', 'L', 'L'},
    {"TcxDBCalcEdit", novo<TcxDBCalcEdit>, '-', 'L', 'L'},
    {"TcxDBCurrencyEdit", novo<TcxDBCurrencyEdit>, 'D', '-', '-'},
    {"TcxDBCheckBox", novo<TcxDBCheckBox>, 'D', '-', '-'},
    {"TcxCheckBox", novo<TcxCheckBox>, '-', '-', '-'},
    {"TcxTextEdit", novo<TcxTextEdit>, '-', '-', '-'},
    {"TcxDBMemo", novo<TcxDBMemo>, '-', '-', 'M'},
    {"TcxGrid", novo<TcxGrid>, 'D', '-', '-'},
    // lookups and combos
    {"TDBLookupComboBox", novo<TDBLookupComboBox>, 'D', 'L', 'L'},
    {"TDBComboBox", novo<TDBComboBox>, '-', 'L', 'L'},
    {"TComboBox", novo<TComboBox>, '-', '-', '-'},
    {"TLabel", novo<TLabel>, '-', '-', '-'},
};

TEST(RotinasTela, ClassesContraCadaRotina) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.classe);
    const std::function<void(TForm&, TControl&)> rotinas[] = {
        [](TForm& f, TControl&) { HabilitaControles(f, false); },
        [](TForm& f, TControl&) { LiberaEdicaoControles(f, 0); },
        [](TForm&, TControl& x) { LiberaEdicaoControle(x, 0); },
    };
    const char esperados[] = {c.habilita, c.liberaControles, c.liberaControle};
    for (int r = 0; r < 3; ++r) {
      SCOPED_TRACE(r);
      TForm f;
      TControl* x = c.cria(&f);
      x->SetParent(&f);
      if (auto* w = dynamic_cast<TWinControl*>(x)) w->SetTabStop(true);
      rotinas[r](f, *x);
      EXPECT_EQ(efeito(*x), esperados[r]);
    }
  }
}

TEST(RotinasTela, LiberarDevolveEdicaoCorBrancaEAcesso) {
  TForm f;
  auto* edit = new TEdit(&f);
  edit->SetParent(&f);
  auto* cx = new TcxDBDateEdit(&f);
  cx->SetParent(&f);
  auto* memo = new TcxDBMemo(&f);
  memo->SetParent(&f);
  edit->SetEnabled(false);
  memo->SetTabStop(false);
  LiberaEdicaoCampo(*edit, true);
  EXPECT_FALSE(edit->ReadOnly());
  EXPECT_TRUE(edit->Enabled());
  EXPECT_TRUE(edit->TabStop());
  EXPECT_EQ(edit->Color(), clWhite);
  LiberaEdicaoControles(f, 0);
  LiberaEdicaoControles(f, 1);
  EXPECT_FALSE(cx->Properties.ReadOnly);
  EXPECT_EQ(cx->Style.Color, clWhite);
  EXPECT_TRUE(cx->TabStop());
  LiberaEdicaoControle(*memo, 1);
  EXPECT_EQ(memo->Style.Color, clWhite);
  EXPECT_FALSE(memo->TabStop()) << "a TcxDBMemo's tab stop is left as it is";
  // HabilitaControles(true) gives back what HabilitaControles(false) took
  auto* b = new TButton(&f);
  b->SetParent(&f);
  HabilitaControles(f, false);
  HabilitaControles(f, true);
  EXPECT_TRUE(b->Enabled());
  EXPECT_FALSE(edit->ReadOnly());
}

TEST(RotinasTela, ConteineresInternos) {
  TForm f;
  auto* so = new TPanel(&f);  // holds exactly one edit: treated as one control
  so->SetParent(&f);
  auto* sozinho = new TEdit(&f);
  sozinho->SetParent(so);
  auto* dois = new TPanel(&f);  // holds two: entered
  dois->SetParent(&f);
  auto* a = new TEdit(&f);
  a->SetParent(dois);
  auto* bt = new TButton(&f);
  bt->SetParent(dois);
  LiberaEdicaoControles(f, 0);
  EXPECT_FALSE(sozinho->ReadOnly());
  EXPECT_NE(sozinho->Color(), clMenu);
  EXPECT_TRUE(a->ReadOnly());
  EXPECT_FALSE(bt->Enabled());
  // HabilitaControles enters every container, however many controls it holds
  HabilitaControles(f, false);
  EXPECT_TRUE(sozinho->ReadOnly());
  EXPECT_TRUE(so->Enabled()) << "a panel is not in the list";
}

TEST(RotinasTela, OrganizaToolBarPelasTags) {
  struct Botao { int tag; int largura; bool visivel; int esperado; };
  const Botao kBotoes[] = {
      {1, 30, true, 40}, {0, 40, true, 0}, {2, 50, true, 70},
      {4, 20, false, 800},  // hidden: keeps its place, takes no room
      {3, 25, true, 120},
      {3, 10, true, 1000},  // second of Tag 3: keeps its place
      {9, 10, true, 1100},  // Tag past the count: keeps its place
  };
  TForm f;
  auto* tb = new TToolBar(&f);
  tb->SetParent(&f);
  std::vector<TSpeedButton*> bs;
  int outro = 500;  // button i starts at 500 + 100 i
  for (const Botao& b : kBotoes) {
    auto* s = new TSpeedButton(&f);
    s->SetParent(tb);
    s->SetTag(b.tag);
    s->SetWidth(b.largura);
    s->SetVisible(b.visivel);
    s->SetLeft(outro);
    outro += 100;
    bs.push_back(s);
  }
  OrganizaToolBar(*tb);
  for (std::size_t i = 0; i < bs.size(); ++i) EXPECT_EQ(bs[i]->Left(), kBotoes[i].esperado) << i;
}

TEST(RotinasTela, FocaControleMostraAPaginaAntes) {
  auto* f = Create<TForm>(nullptr);
  auto* pc = new TPageControl(f);
  pc->SetParent(f);
  auto* p1 = new TTabSheet(f);
  p1->SetPageControl(pc);
  auto* p2 = new TTabSheet(f);
  p2->SetPageControl(pc);
  auto* e1 = new TEdit(f);
  e1->SetParent(p1);
  auto* painel = new TPanel(f);
  painel->SetParent(p2);
  auto* e2 = new TEdit(f);
  e2->SetParent(painel);
  pc->SetActivePage(p1);
  std::vector<std::string> ordem;
  p2->OnShow = [&](TObject*) { ordem.push_back("pagina"); };
  e2->OnEnter = [&](TObject*) {
    ordem.push_back(pc->ActivePage() == p2 ? "edit na pagina 2" : "edit escondido");
  };
  f->Show();
  FocaControle(*e2);
  EXPECT_EQ(pc->ActivePage(), p2);
  EXPECT_TRUE(e2->Focused());
  EXPECT_EQ(ordem, (std::vector<std::string>{"pagina", "edit na pagina 2"}));
  // a control that cannot take the focus only gets its page shown
  e1->SetEnabled(false);
  FocaControle(*e1);
  EXPECT_EQ(pc->ActivePage(), p1);
  EXPECT_FALSE(e1->Focused());
  f->Free();
}

}  // namespace
