// Rastreador.cpp - the crawler's driver: the way walked, the form used, the faults kept.
#include "host/telas/Rastreador.h"

#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/DBTypes.h"
#include "platform/db/DataSet.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <typeinfo>

namespace telas {

using namespace platform::vcl;

namespace {

// An unnamed component goes by its class name, both in fault lines and where Step compares a form
// with the way and the table entry.
std::string nomeDe(const TComponent& c) { return c.Name().empty() ? std::string(c.ClassName()) : c.Name(); }

std::string apara(const std::string& s) {
  // Text of blanks only has to leave early: find_first_not_of gives npos, and substr from npos
  // would throw.
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool temDigito(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string minusculas(std::string s) {
  // tolower is undefined for a negative char, so each byte passes as unsigned char first; the
  // names searched for are plain ASCII.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

/// A button whose click ends the form (its cancel, its exit): used last, once everything else was.
bool fechaForm(const TComponent& c) {
  // A TButton that carries any ModalResult counts as an exit whatever its name, an OK as much as a
  // cancel. Other components are judged by name alone.
  if (auto* b = dynamic_cast<const TButton*>(&c); b && (b->ModalResult != 0 || b->Cancel)) return true;
  const std::string n = minusculas(c.Name());
  return n.find("sair") != std::string::npos || n.find("cancela") != std::string::npos;
}

/// A click that changes what the form shows as a whole (a new or deleted record, a save, a closed invoice):
/// used after the others, which it would have disabled.
bool mudaForm(const TComponent& c) {
  // The fragments match anywhere in the lowered name, so "B_Grava" becomes "b_grava" and matches
  // "grava".
  const std::string n = minusculas(c.Name());
  for (const char* p : {"novo", "exclui", "fechar", "reabr", "grava", "baixa"})
    if (n.find(p) != std::string::npos) return true;
  return false;
}

/// The order of the crawl: tabs, then buttons and items, tabs again, what changes the form, its exits.
enum Prioridade { kAba = 1, kBotao, kAbaDeNovo, kMuda, kSaida };
// The exit test comes first: a name such as "B_CancelaBaixa" holds both "cancela" and "baixa" and
// is ranked kSaida.
int prioridade(const TComponent& c) { return fechaForm(c) ? kSaida : mudaForm(c) ? kMuda : kBotao; }

/// The menu whose item tree holds `item`.
TMenu* menuDe(TCustomForm& form, TMenuItem& item) {
  // The top item of the parent chain is the menu's own Items(), so the menu is found by comparing
  // addresses. An item under no menu of this form gives nullptr, and proxima skips it.
  TMenuItem* raiz = &item;
  while (raiz->Parent()) raiz = raiz->Parent();
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* m = dynamic_cast<TMenu*>(form.Components(i)); m && &m->Items() == raiz) return m;
  return nullptr;
}

/// A control of the form a person can right-click for `menu`, nullptr when none shows.
TControl* quemAbre(TCustomForm& form, const TPopupMenu& menu) {
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(form.Components(i));
    // The name is required because the caller hands it to UserPopup, which finds the control by
    // name.
    if (!c || c->Name().empty() || !c->Showing() || !c->EnabledChain()) continue;
    for (TControl* p = c; p; p = p->Parent())
      if (TPopupMenu* m = p->PopupMenu()) {
        // The nearest popup menu up the parent chain decides. A control inside a panel with a
        // different menu is passed over even if an outer parent has the wanted one.
        if (m == &menu) return c;
        break;
      }
  }
  return nullptr;
}

/// Visible and enabled up to `ate` (a tab sheet whose page is not forward).
bool visivelAte(const TControl& c, const TControl& ate) {
  // The walk stops before `ate` itself, so the state of the sheet is not tested. When `ate` is no
  // ancestor it runs to the top, which is why proxima asks dentroDe first.
  for (const TControl* p = &c; p && p != &ate; p = p->Parent())
    if (!p->Visible() || !p->Enabled()) return false;
  return true;
}

bool dentroDe(const TControl& c, const TControl& pai) {
  for (const TControl* p = c.Parent(); p; p = p->Parent())
    if (p == &pai) return true;
  return false;
}

/// A button, a speed or tool button with something to do.
bool clicavel(const TComponent& comp) {
  auto* c = dynamic_cast<const TControl*>(&comp);
  // Menu items are not controls and end here; proxima handles them in a branch of its own.
  if (!c) return false;
  // A button with a ModalResult and no handler still has an effect, since its click ends the form.
  if (auto* b = dynamic_cast<const TButton*>(c)) return b->OnClick || b->ModalResult != 0;
  if (dynamic_cast<const TSpeedButton*>(c) || dynamic_cast<const TToolButton*>(c)) return bool(c->OnClick);
  // A label that answers a click is a link.
  if (dynamic_cast<const TCustomLabel*>(c)) return bool(c->OnClick);
  return false;
}

/// An item a person can reach: shown and enabled with every item above it.
bool itemUsavel(const TMenuItem& item) {
  // One hidden or disabled submenu above puts the item out of reach even when its own flags are
  // set.
  for (const TMenuItem* i = &item; i; i = i->Parent())
    if (!i->Visible || !i->Enabled) return false;
  return true;
}

}  // namespace

std::string NomeInterno(const std::string& texto, const TCustomForm* form) {
  static const char* const kMotor[] = {
      "ORA-",          "SQLite",      "sqlite",         "no such table",  "no such column", "syntax error",
      "constraint failed", "Field '", "not found",      "is not a valid", "List index",     "Cannot ",
      "Invalid ",      "Operation aborted", "SELECT ",  "INSERT INTO",    "UPDATE ",        "DELETE FROM",
      "Unknown exception", "bad_",    "std::",          "nullptr"};
  // Engine phrases are tried before tokens, case-sensitively and in table order, and the phrase
  // itself is returned. "Q_Nota_Entrada: Field 'X' not found" therefore gives "Field '", neither
  // "not found" nor the component's name.
  for (const char* m : kMotor)
    if (texto.find(m) != std::string::npos) return m;
  // Tokens of letters, digits, '_', '.' and ':' (a parameter's colon, a schema's dot).
  std::string token;
  // Judges one token and returns it when it looks internal, "" otherwise. Dots and colons that end
  // a sentence or label are cut first, but a leading colon stays because it marks a parameter.
  auto confere = [&](std::string t) -> std::string {
    while (!t.empty() && (t.back() == '.' || t.back() == ':')) t.pop_back();
    while (!t.empty() && t.front() == '.') t.erase(t.begin());
    if (t.empty()) return "";
    const auto sub = t.find('_');
    // Only an underscore with something on both sides counts: "NOTA_ENTRADA.VALOR_TOTAL" is
    // returned whole, while "_x" and "total_" pass this test.
    if (sub != std::string::npos && sub > 0 && sub + 1 < t.size()) return t;
    // A letter must follow the colon, so ":codigo" is caught and ":30" is not; "18:30" starts with
    // a digit and passes too.
    if (t.front() == ':' && t.size() > 1 && std::isalpha(static_cast<unsigned char>(t[1]))) return t;
    // A word with digits and no underscore, such as "Edit1", may be ordinary text. It counts only
    // when the form really has a component of that name, and without a form the test is skipped.
    if (form && temDigito(t) && std::isalpha(static_cast<unsigned char>(t.front())) &&
        const_cast<TCustomForm*>(form)->FindComponent(t))
      return t;
    return "";
  };
  for (char c : texto) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':') {
      token += c;
      continue;
    }
    if (std::string t = confere(token); !t.empty()) return t;
    token.clear();
  }
  // The last token has no separator after it to trigger the check in the loop;
  // ":ELIMINAR_FILTRO_DATA" is a single token and is caught only here.
  return confere(token);
}

Rastreador::Rastreador(const Tela& tela) : m_tela(tela) {
  for (const std::string& p : tela.caminho) {
    // Only the first colon separates the form from its commands, so the commands may hold colons
    // themselves. A step without a colon names a form and has no commands.
    const auto dois = p.find(':');
    m_caminho.push_back({apara(p.substr(0, dois)), dois == std::string::npos ? "" : apara(p.substr(dois + 1))});
  }
  m_idas.assign(m_caminho.size(), -1);
  // The destructor puts this previous driver back, so nested drivers have to be destroyed in the
  // reverse order of their creation.
  m_anterior = SetModalDriver(this);
}

Rastreador::~Rastreador() { SetModalDriver(m_anterior); }

void Rastreador::falha(const std::string& texto) { falhas.push_back(m_acao + ": " + texto); }

void Rastreador::excecao(const std::exception& e) {
  const std::string texto = e.what();
  const std::string tipo = typeid(e).name();
  // The order of the tests sorts the error. Database errors get their own label; errors outside
  // platform::Exception and the listed programming errors are faults whatever they say. The rest
  // are taken as messages meant for the user and are faults only when their text shows an internal
  // name.
  if (dynamic_cast<const platform::db::EDatabaseError*>(&e)) {
    falha("erro de banco: " + texto);
  } else if (!dynamic_cast<const platform::Exception*>(&e) ||
             dynamic_cast<const platform::EConvertError*>(&e) || dynamic_cast<const platform::EListError*>(&e) ||
             dynamic_cast<const platform::EVariantError*>(&e) ||
             dynamic_cast<const platform::EStringListError*>(&e) ||
             dynamic_cast<const EInvalidOperation*>(&e) || dynamic_cast<const EComponentError*>(&e) ||
             dynamic_cast<const platform::EZeroDivide*>(&e) || dynamic_cast<const platform::EOverflow*>(&e)) {
    falha("exceção não tratada (" + tipo + "): " + texto);
  } else if (const std::string n = NomeInterno(texto, m_form); !n.empty()) {
    falha("mensagem com nome interno \"" + n + "\": " + texto);
  }
}

void Rastreador::Executa() {
  platform::os::FakeShell shell;
  auto anterior = Application->OnException;
  Application->OnException = [this](TObject*, const std::exception& e) {
    excecao(e);
    // While ShowException runs, Answer sees the same text as a dialog; the flag keeps it from
    // being recorded as a second fault.
    m_naExcecao = true;
    Application->ShowException(e);
    m_naExcecao = false;
  };
  try {
    m_tela.abre();
  } catch (const EModalDriverError& e) {
    falha(std::string("o roteiro parou: ") + e.what());
  } catch (const std::exception& e) {
    excecao(e);
    // This line comes on top of what excecao recorded, so one escaping database error gives two
    // faults. An EAbort gets no line for escaping.
    if (dynamic_cast<const platform::EAbort*>(&e) == nullptr) falha(std::string("escapou da exportação: ") + e.what());
  }
  // The handler captures this object, so it must not stay installed after the call.
  Application->OnException = anterior;
  // Added without falha's prefix, because no single action is to blame.
  if (!alcancado) falhas.push_back(std::string(m_tela.nome) + " não foi alcançado pelo seu caminho");
}

void Rastreador::FormHidden(TCustomForm& form) {
  auto it = std::find(m_pilha.begin(), m_pilha.end(), &form);
  // Forms that were opened above this one on the way leave the stack with it.
  if (it != m_pilha.end()) m_pilha.erase(it, m_pilha.end());
  // The count is keyed by address, and a later form may be created at the same one; it has to
  // start from zero tries.
  m_tentativas.erase(&form);
  if (m_form == &form) m_form = nullptr;
  if (m_fechando == &form) m_fechando = nullptr;
}

bool Rastreador::Step(TCustomForm& form) {
  // A form that gets another step is no longer in the middle of closing, so its questions are
  // ordinary again until fecha sets this anew.
  m_fechando = nullptr;
  const std::string nome = nomeDe(form);
  // A form of the way: walked again while its last walk brought something new.
  std::size_t nivel = m_pilha.size();
  if (auto it = std::find(m_pilha.begin(), m_pilha.end(), &form); it != m_pilha.end()) {
    // nivel sorts the form into one of three cases: below m_caminho.size() it is a form of the
    // way, equal to it the form under test, one above it anything else. With an empty way, the
    // form under test is level 0.
    nivel = std::size_t(it - m_pilha.begin());
    // Control has come back to this form, so those stacked above it are gone.
    m_pilha.erase(it + 1, m_pilha.end());
  } else if (nivel < m_caminho.size() && nome == m_caminho[nivel].form) {
    m_pilha.push_back(&form);
  } else if (nivel < m_caminho.size() || nome != m_tela.nome) {
    nivel = m_caminho.size() + 1;
  }
  if (nivel < m_caminho.size()) {
    // The way is walked again as long as feitos grew since this form's last walk. The first walk
    // stores 0; if three actions follow, 3 differs from 0 and it walks again, storing 3. If
    // nothing is added after that, 3 equals 3 and the form is closed.
    if (m_terminado || (m_idas[nivel] >= 0 && feitos.size() == std::size_t(m_idas[nivel]))) {
      if (!m_terminado && !alcancado) falha("o caminho não abriu " + std::string(m_tela.nome));
      m_terminado = true;
      fecha(form);
      return true;
    }
    // Stored before the commands run, because a click among them can run the next form's modal
    // loop inside it, where feitos grows. Stored afterwards, the count would include that growth
    // and the way would never be repeated.
    m_idas[nivel] = int(feitos.size());
    const std::string antes = m_acao;
    m_acao = "caminho em " + nome + ": " + m_caminho[nivel].comandos;
    try {
      comandos(form, m_caminho[nivel].comandos);
      // A "sim" that no question used up must not say Yes to something asked later.
      m_sim = false;
    } catch (const EModalDriverError& e) {
      m_sim = false;
      // Walked again, the way may be gone by what the form did (a stored item's code is locked): the
      // form was used as far as its way lets.
      if (!alcancado) falha(e.what());
      m_terminado = true;
    }
    m_acao = antes;
    return true;
  }
  if (nivel == m_caminho.size() && nome == m_tela.nome) {
    // Runs before alcancado is set, so the starting tab is chosen only the first time the form is
    // reached, not at each step or reopening.
    if (!alcancado && m_tela.aba) UserSelectTab(form, m_tela.aba);
    alcancado = true;
    m_form = &form;
    // Repeated at every step, since a click or a tab can bring up controls that did not show
    // before; the set drops the repeats.
    confereLegendas(form);
    if (aoAlcancar && !m_terminado) {
      aoAlcancar(form);
      // Ends the crawl after the callback, so the form is closed just below and the forms of the
      // way close in turn as they are stepped.
      m_terminado = true;
    }
    const std::size_t antes = feitos.size();
    if (m_terminado || !proxima(form)) {
      if (!m_terminado && antes == 0) nadaAUsar = true;
      m_terminado = true;
      fecha(form);
    }
    return true;
  }
  // Anything a click opened: left with its own cancel.
  if (&form != m_form) abertos.insert(nome);
  fecha(form);
  return true;
}

void Rastreador::confereLegendas(TCustomForm& form) {
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(form.Components(i));
    if (c && IsDataControl(*c) && c->Showing() && CaptionFor(*c).text.empty()) semLegenda.insert(nomeDe(*c));
  }
}

bool Rastreador::proxima(TCustomForm& form) {
  struct Candidato {
    TComponent* c;
    int prioridade;
  };
  // The candidates are gathered afresh on each call because the previous action may have enabled,
  // hidden or disabled controls. One of them is used per call.
  std::vector<Candidato> v;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    TComponent* comp = form.Components(i);
    // Used names are kept for the whole crawl, so a form that is closed and opened again goes on
    // with what is left.
    if (comp->Name().empty() || m_feitos.count(comp->Name())) continue;
    if (auto* item = dynamic_cast<TMenuItem*>(comp)) {
      if (item->Count() > 0 || item->IsLine() || !item->OnClick || !itemUsavel(*item)) continue;
      TMenu* menu = menuDe(form, *item);
      if (!menu) continue;
      if (auto* popup = dynamic_cast<TPopupMenu*>(menu); popup && !quemAbre(form, *popup)) continue;
      v.push_back({comp, prioridade(*comp)});
    } else if (clicavel(*comp)) {
      auto* c = static_cast<TControl*>(comp);
      if (c->Showing() && c->EnabledChain()) v.push_back({comp, prioridade(*c)});
    } else if (auto* aba = dynamic_cast<TTabSheet*>(comp)) {
      TPageControl* pc = aba->PageControl();
      // The page control has to show, not the sheet, since a sheet that is not forward is exactly
      // what there is to select.
      if (aba->TabVisible() && pc && pc->Showing() && pc->EnabledChain()) v.push_back({comp, kAba});
    }
  }
  // A tab already seen that holds something not yet used.
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* aba = dynamic_cast<TTabSheet*>(form.Components(i));
    // At most three returns per tab. A control that stays unusable after its tab comes forward
    // would otherwise bring the tab back without end.
    if (!aba || !m_feitos.count(aba->Name()) || m_reabas[aba->Name()] >= 3) continue;
    TPageControl* pc = aba->PageControl();
    if (!aba->TabVisible() || !pc || !pc->Showing() || !pc->EnabledChain() || pc->ActivePage() == aba) continue;
    for (int j = 0; j < form.ComponentCount(); ++j) {
      auto* c = dynamic_cast<TControl*>(form.Components(j));
      // An exit button alone is no reason to bring a tab back.
      if (c && !c->Name().empty() && !m_feitos.count(c->Name()) && clicavel(*c) && !fechaForm(*c) &&
          dentroDe(*c, *aba) && visivelAte(*c, *aba)) {
        v.push_back({aba, kAbaDeNovo});
        break;
      }
    }
  }
  if (v.empty()) return false;
  // min_element returns the first of equal entries, so components of the same priority are used in
  // the form's component order.
  const Candidato escolhido =
      *std::min_element(v.begin(), v.end(), [](const Candidato& a, const Candidato& b) { return a.prioridade < b.prioridade; });
  const std::string n = escolhido.c->Name();
  auto* aba = dynamic_cast<TTabSheet*>(escolhido.c);
  if (escolhido.prioridade == kAbaDeNovo) ++m_reabas[n];
  // Recorded before the click, which may open another form or close this one before returning. A
  // fault raised meanwhile then carries this action, and the action is not chosen twice.
  m_feitos.insert(n);
  m_acao = (aba ? "tab " : "click ") + n;
  feitos.push_back(m_acao);
  try {
    if (aba) {
      UserSelectTab(form, n);
    } else if (auto* item = dynamic_cast<TMenuItem*>(escolhido.c)) {
      if (auto* popup = dynamic_cast<TPopupMenu*>(menuDe(form, *item))) {
        // quemAbre cannot give nullptr here: the item became a candidate only because a control
        // was found, and nothing has run on the form since.
        UserPopup(form, quemAbre(form, *popup)->Name());
        // Opening the menu can change its items. One that is no longer usable is left alone but
        // stays counted as used.
        if (!itemUsavel(*item)) return true;
      }
      UserClick(form, n);
    } else {
      UserClick(form, n);
    }
  } catch (const EModalDriverError& e) {
    // Refused as a person's hand would be (an exit kept the focus): not a fault of the form.
    const std::string t = e.what();
    // These two texts mean the crawl itself cannot go on, so they are passed up. They are matched
    // literally: if the driver's wording changed, such a stop would be swallowed like a refusal.
    if (t.find("no user action left") != std::string::npos || t.find("no driver") != std::string::npos) throw;
  }
  return true;
}

void Rastreador::comandos(TCustomForm& form, const std::string& linha) {
  std::stringstream todos(linha);
  std::string cmd;
  // A semicolon always ends a command, so no typed text can contain one.
  while (std::getline(todos, cmd, ';')) {
    cmd = apara(cmd);
    if (cmd.empty()) continue;
    std::stringstream in(cmd);
    std::string verbo, nome;
    in >> verbo >> nome;
    std::string resto;
    std::getline(in, resto);
    resto = apara(resto);
    try {
      // The EAbort catch surrounds one command, so the commands after it still run; an
      // EModalDriverError leaves the loop and ends the walk in Step.
      comando(form, cmd, verbo, nome, resto);
    } catch (const platform::EAbort&) {
      // Refused after saying why (a save a tab change runs): the person reads it and goes on.
    }
  }
}

void Rastreador::comando(TCustomForm& form, const std::string& cmd, const std::string& verbo,
                         const std::string& nome, std::string resto) {
  if (verbo == "click") {
    UserClick(form, nome);
  } else if (verbo == "dblclick") {
    UserDblClick(form, nome);
  } else if (verbo == "tab") {
    UserSelectTab(form, nome);
  } else if (verbo == "select") {
    UserSelect(form, nome, std::stoi(resto));
  } else if (verbo == "type") {
    // "{hoje}": today's date as a person types it; "{hoje-N}" the date N days before.
    if (const auto at = resto.find("{hoje"); at != std::string::npos) {
      // For "{hoje-7}", at is 0 and fim is 7, so menos is the two characters "-7" and dias becomes
      // 7. The eight characters of the mark are replaced, and text around them is kept.
      const auto fim = resto.find('}', at);
      if (fim == std::string::npos) throw EModalDriverError("data sem fim: " + cmd);
      const std::string menos = resto.substr(at + 5, fim - at - 5);
      int dias = 0;
      if (!menos.empty()) {
        if (menos[0] != '-' || menos.size() < 2 || menos.find_first_not_of("0123456789", 1) != std::string::npos)
          throw EModalDriverError("data desconhecida: " + cmd);
        dias = std::stoi(menos.substr(1));
      }
      resto.replace(at, fim - at + 1, platform::DateToStr(platform::Date() - dias));
    }
    UserType(form, nome, resto);
  } else if (verbo == "focus") {
    UserFocus(form, nome);
  } else if (verbo == "key") {
    UserKey(form, nome);
  } else if (verbo == "cell" && dynamic_cast<TDBGrid*>(&FindOn(form, nome))) {
    auto& grid = static_cast<TDBGrid&>(FindOn(form, nome));
    int coluna = -1;
    // Fields are compared exactly, and the loop runs to the end, so the later of two columns on
    // the same field wins.
    for (int i = 0; i < grid.ColumnCount(); ++i)
      if (grid.Columns(i).FieldName == resto) coluna = i;
    if (coluna < 0 || !grid.DataSet()) throw EModalDriverError(nome + " não tem a coluna " + resto);
    // The click lands on the dataset's current record; a "linha" command before it chooses the
    // row.
    UserClickCell(form, nome, grid.DataSet()->RecNo(), coluna);
  } else if (verbo == "button" || verbo == "cell") {
    auto* cx = dynamic_cast<TcxGrid*>(&FindOn(form, nome));
    TcxGridTableView* view = cx ? cx->FocusedView() : nullptr;
    TcxGridColumn* coluna = view ? view->GetColumnByFieldName(resto) : nullptr;
    // A component that is not a TcxGrid leaves view and coluna null and ends in this same error.
    // view is read only when coluna was found, which implies a view.
    if (!coluna || !view->DataSet()) throw EModalDriverError(nome + " não tem a coluna " + resto);
    if (verbo == "cell") UserClickCell(form, nome, view->DataSet()->RecNo(), coluna->Index());
    else UserClickCellButton(form, nome, view->DataSet()->RecNo(), coluna->Index());
  } else if (verbo == "expande") {
    auto* cx = dynamic_cast<TcxGrid*>(&FindOn(form, nome));
    TcxGridTableView* view = cx ? cx->FocusedView() : nullptr;
    if (!view || !view->DataSet()) throw EModalDriverError(nome + " não é uma grade de tabela");
    UserExpand(form, nome, view->DataSet()->RecNo(), true);
  } else if (verbo == "marca") {
    auto* box = dynamic_cast<TCustomCheckBox*>(&FindOn(form, nome));
    if (!box) throw EModalDriverError(nome + " não é uma caixa de marcar");
    // Clicked only when unchecked: the way can be walked more than once, and a second click would
    // clear the box.
    if (!box->Checked()) UserClick(form, nome);
  } else if (verbo == "sim") {
    // Has to come before the command that raises the question, and lasts until a question with a
    // Yes button or the end of this form's commands.
    m_sim = true;
  } else if (verbo == "empresa") {
    // The number counts from 1 and the list from 0, so "empresa 2" selects index 1.
    UserSelect(form, "Combo_Empresa", std::stoi(nome) - 1);
  } else if (verbo == "linha") {
    TComponent& g = FindOn(form, nome);
    platform::db::TDataSet* ds = nullptr;
    if (auto* cx = dynamic_cast<TcxGrid*>(&g)) ds = cx->FocusedView() ? cx->FocusedView()->DataSet() : nullptr;
    else if (auto* grid = dynamic_cast<TDBGrid*>(&g); grid && grid->DataSource()) ds = grid->DataSource()->DataSet();
    std::stringstream r(resto);
    std::string coluna, valor;
    r >> coluna >> valor;
    // A value of digits only is looked up as an integer, anything else as text. temDigito keeps
    // out the empty value, which the second test alone would let through to stoi. Being read with
    // >>, the value cannot contain blanks.
    const platform::Variant v = temDigito(valor) && valor.find_first_not_of("0123456789") == std::string::npos
                                    ? platform::Variant(std::stoi(valor))
                                    : platform::Variant(valor);
    // Locate also moves the current record, which is what later "cell", "button" and "expande"
    // commands act on.
    if (!ds || !ds->Locate(coluna, v))
      throw EModalDriverError(nome + " não lista a linha " + coluna + " = " + valor +
                              (ds ? " (" + std::to_string(ds->RecordCount()) + " linhas: " +
                                        (ds->Active() ? "aberta" : "fechada") + ", estado " +
                                        std::to_string(int(ds->State())) + ")"
                                  : ""));
  } else {
    throw EModalDriverError("comando desconhecido: " + cmd);
  }

}

void Rastreador::fecha(TCustomForm& form) {
  // Each call is one try, and the modal loop's next step shows whether it worked. Try 1 clicks an
  // exit button or else calls Close, tries 2 to 5 call Close, tries 6 to 8 force mrCancel with the
  // fault recorded at the 6th, and the 9th throws.
  int& vezes = m_tentativas[&form];
  ++vezes;
  // Until it is hidden: its closing questions come from the modal loop, after the click.
  m_fechando = &form;
  if (vezes > 5) {
    if (vezes == 6) falha(nomeDe(form) + " não fecha");
    form.SetModalResult(mrCancel);
    if (vezes > 8) throw EModalDriverError(nomeDe(form) + " não fecha");
    return;
  }
  if (vezes == 1) {
    static const char* const kSaidas[] = {"B_Cancela", "B_Cancelar", "B_Sair", "btnSair", "btnCancelar", "B_Fechar"};
    for (const char* s : kSaidas)
      if (auto* c = dynamic_cast<TControl*>(form.FindComponent(s)); c && c->Showing() && c->EnabledChain()) {
        try {
          UserClick(*c);
        } catch (const EModalDriverError&) {
          // A refused button ends the search, and the form's own Close is tried instead.
          break;
        }
        return;
      }
  }
  form.Close();
}

DialogAnswer Rastreador::Answer(const DialogRequest& r) {
  // The text is judged whatever the kind of dialog, before an answer is chosen.
  if (!m_naExcecao)
    if (const std::string n = NomeInterno(r.text, m_form); !n.empty())
      falha("mensagem com nome interno \"" + n + "\": " + r.text);
  switch (r.kind) {
    case DialogKind::MessageDlg:
    case DialogKind::MessageBox: {
      const TMsgDlgButtons b = r.buttons;
      // A question without a Yes button leaves m_sim set for the next one.
      if (m_sim && (b & mbYes)) {
        m_sim = false;
        return {mrYes, {}};
      }
      if (m_fechando) {
        // Leaving: "Deseja realmente sair?" Yes; "Dados alterados. Deseja gravar?" No, nothing kept.
        const std::string t = minusculas(r.text);
        const bool sair = t.find("sair") != std::string::npos || t.find("fechar") != std::string::npos;
        if (sair && (b & mbYes)) return {mrYes, {}};
        if (b & mbNo) return {mrNo, {}};
      }
      // The least committing button offered wins: Yes/No gets No, a lone OK gets OK. Yes is not
      // picked from here on; a box offering only Yes or Retry is answered mrCancel.
      if (b & mbCancel) return {mrCancel, {}};
      if (b & mbNo) return {mrNo, {}};
      if (b & mbOK) return {mrOk, {}};
      if (b & mbAbort) return {mrAbort, {}};
      if (b & mbIgnore) return {mrIgnore, {}};
      return {mrCancel, {}};
    }
    case DialogKind::ShowMessage:
      return {mrOk, {}};
    default:
      return {mrCancel, {}};
  }
}

}  // namespace telas
