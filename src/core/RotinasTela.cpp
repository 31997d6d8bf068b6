// RotinasTela.cpp - screen control routines over the form layer's classes.
//
// Each routine is a table of class names and what it does to a control of
// that class; the first row whose class the control belongs to applies.
//
// On the platform the data-aware twins of the grid component's editors
// (TcxDBRadioGroup, TcxDBDateEdit, TcxDBCalcEdit, ...) are siblings of the
// plain editors, not their descendants, while our form layer derives them
// from the plain ones. `pertence` restores the platform's answer, so a
// TcxDBRadioGroup is not taken for a TcxRadioGroup.
#include "core/RotinasTela.h"

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace core {

using namespace platform::vcl;

namespace {

/// Whether `c` is of class `cls` or a descendant, as on the platform.
bool pertence(const TControl& c, std::string_view cls) {
  if (!c.InheritsFrom(cls)) return false;
  if (cls.substr(0, 3) == "Tcx" && cls.substr(0, 5) != "TcxDB")
    return !c.InheritsFrom("TcxDB" + std::string(cls.substr(3)));
  return true;
}

bool pertenceA(const TControl& c, std::initializer_list<std::string_view> classes) {
  for (std::string_view cls : classes)
    if (pertence(c, cls)) return true;
  return false;
}

/// Read-only of the edits of the form layer and of the grid component alike.
void somenteLeitura(TControl& c, bool on) {
  if (auto* e = dynamic_cast<TCustomEdit*>(&c)) e->SetReadOnly(on);
  else if (auto* cx = dynamic_cast<TcxCustomEdit*>(&c)) cx->Properties.ReadOnly = on;
  else if (auto* l = dynamic_cast<TDBLookupComboBox*>(&c)) l->ReadOnly = on;
  else if (auto* cb = dynamic_cast<TDBComboBox*>(&c)) cb->ReadOnly = on;
}

/// What `decide` answers for c's class, remembered by the class: the answer
/// depends on the class alone, and a screen walks the same few classes again
/// and again.
template <class Decide>
int porClasse(const TControl& c, Decide decide) {
  thread_local std::unordered_map<const std::type_info*, int> lembrados;
  const std::type_info* t = &typeid(c);
  auto it = lembrados.find(t);
  if (it == lembrados.end()) it = lembrados.emplace(t, decide(c)).first;
  return it->second;
}

void trataHabilita(TControl& c, bool Habilita) {
  struct Decide {
    int operator()(const TControl& x) const {
      if (pertenceA(x, {"TEdit", "TDBEdit"})) return 1;
      if (pertenceA(x, {"TCustomEdit", "TButton", "TSpeedButton", "TCustomRadioGroup", "TCheckBox", "TDBCheckBox",
                        "TcxRadioGroup", "TcxDBRadioGroup", "TcxDateEdit", "TcxDBDateEdit", "TDBLookupComboBox",
                        "TcxDBCurrencyEdit", "TcxGrid", "TcxDBCheckBox"}))
        return 2;
      return 0;
    }
  };
  switch (porClasse(c, Decide{})) {
    case 1: somenteLeitura(c, !Habilita); break;
    case 2: c.SetEnabled(Habilita); break;
    default: break;
  }
}

void trataLibera(TControl& c, int Libera) {
  struct Decide {
    int operator()(const TControl& x) const {
      if (pertenceA(x, {"TEdit", "TDBEdit", "TCustomEdit"})) return 1;
      if (pertenceA(x, {"TButton", "TSpeedButton", "TCustomRadioGroup", "TCheckBox", "TDBCheckBox", "TcxRadioGroup"}))
        return 2;
      if (pertence(x, "TcxDBRadioGroup")) return 3;
      if (pertenceA(x, {"TcxDateEdit", "TcxDBDateEdit", "TDBLookupComboBox", "TcxDBCalcEdit", "TDBComboBox"})) return 1;
      return 0;
    }
  };
  switch (porClasse(c, Decide{})) {
    case 1: LiberaEdicaoControle(c, Libera); break;
    case 2: c.SetEnabled(Libera == 1); break;
    case 3: somenteLeitura(c, Libera == 0); break;
    default: break;
  }
}

/// How LiberaEdicaoControle treats one exact class.
struct Edicao {
  const char* classe;
  bool estiloCx;       ///< colour in the editor's style, read-only in its properties
  bool tabStopAoLiberar;  ///< release: enabled and tab stop on
  enum { Desliga, Liga, Mantem } tabStopAoTravar;
};
constexpr Edicao kEdicoes[] = {
    {"TEdit", false, true, Edicao::Desliga},
    {"TDBEdit", false, true, Edicao::Desliga},
    {"TMemo", false, true, Edicao::Liga},
    {"TDBMemo", false, true, Edicao::Liga},
    {"TcxDateEdit", true, true, Edicao::Desliga},
    {"TcxDBDateEdit", true, true, Edicao::Desliga},
    {"TDBLookupComboBox", false, true, Edicao::Desliga},
    {"TDBDateEdit", false, true, Edicao::Desliga},
    {"TcxDBCalcEdit", true, true, Edicao::Desliga},
    {"TDBComboBox", false, true, Edicao::Desliga},
    {"TcxDBMemo", true, false, Edicao::Mantem},
};

}  // namespace

void HabilitaControles(TWinControl& Container, bool Habilita) {
  for (int i = 0; i < Container.ControlCount(); ++i) {
    TControl* c = Container.Controls(i);
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->ControlCount() > 0)
      HabilitaControles(*w, Habilita);
    trataHabilita(*c, Habilita);
  }
}

void LiberaEdicaoControles(TWinControl& Container, int Libera) {
  for (int i = 0; i < Container.ControlCount(); ++i) {
    TControl* c = Container.Controls(i);
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->ControlCount() > 1)
      LiberaEdicaoControles(*w, Libera);
    else
      trataLibera(*c, Libera);
  }
}

void LiberaEdicaoControle(TControl& Controle, int Libera) {
  const std::string_view cls = Controle.ClassName();
  for (const Edicao& e : kEdicoes) {
    if (cls != e.classe) continue;
    const bool libera = Libera != 0;
    somenteLeitura(Controle, !libera);
    const TColor cor = libera ? clWhite : clMenu;
    if (e.estiloCx) static_cast<TcxCustomEdit&>(Controle).Style.Color = cor;
    else Controle.SetColor(cor);
    auto& w = static_cast<TWinControl&>(Controle);
    if (libera && e.tabStopAoLiberar) {
      w.SetEnabled(true);
      w.SetTabStop(true);
    } else if (!libera && e.tabStopAoTravar != Edicao::Mantem) {
      w.SetTabStop(e.tabStopAoTravar == Edicao::Liga);
    }
    return;
  }
}

void LiberaEdicaoCampo(TControl& Controle, bool Libera) {
  LiberaEdicaoControle(Controle, Libera ? 1 : 0);
}

void FocaControle(TControl& Controle) {
  std::vector<TControl*> cadeia;
  for (TControl* c = &Controle; c && !c->InheritsFrom("TCustomForm"); c = c->Parent())
    cadeia.push_back(c);
  for (auto it = cadeia.rbegin(); it != cadeia.rend(); ++it) {
    if (auto* sheet = dynamic_cast<TTabSheet*>(*it); sheet && sheet->PageControl() &&
                                                      sheet->Parent() == sheet->PageControl())
      sheet->PageControl()->SetActivePage(sheet);
    if (auto* w = dynamic_cast<TWinControl*>(*it); w && w->CanFocus()) w->SetFocus();
  }
}

void OrganizaToolBar(TToolBar& ToolBar) {
  const int n = ToolBar.ControlCount();
  int posicao = 0;
  for (int tag = 0; tag < n; ++tag) {
    for (int i = 0; i < n; ++i) {
      TControl* c = ToolBar.Controls(i);
      if (c->Tag() != tag) continue;
      if (c->Visible()) {
        c->SetLeft(posicao);
        posicao += c->Width();
      }
      break;
    }
  }
}

}  // namespace core
