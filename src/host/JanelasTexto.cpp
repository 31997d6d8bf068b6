// JanelasTexto.cpp - forms drawn as text from their FormView, and the
// commands a person types turned into actions.
#include "host/JanelasTexto.h"

#include "platform/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/console/ConsoleText.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

namespace host {

namespace {

using namespace platform::vcl;

// Caps both the rows asked of the row source and the rows drawn. A fully read grid of 50 rows
// shows 20 and then "... 30 mais".
constexpr int kLinhasGrade = 20;
// Limit for a grid title or a cell's text. Brackets round a selected title and the " [...]" of a
// button cell are added after the cut, so such a cell can come out wider.
constexpr std::size_t kLarguraCelula = 24;

std::string semAtalho(const std::string& s) { return StripHotkey(s); }

/// The items without their hotkey marks, on one line (ItemsLine).
template <class Escolhido>
std::string itens(const std::vector<std::string>& lista, Escolhido escolhido) {
  // No entry is skipped here, so the index that escolhido receives is still the index in lista.
  std::vector<std::string> textos;
  for (const std::string& i : lista) textos.push_back(semAtalho(i));
  return ItemsLine(textos, escolhido, "antes", "mais");
}

/// Control i is enabled, and so is every container of it.
/// The words for a row's text colour, as a note after the row; "" for the
/// ordinary colours (and white, the colour of a selected row).
std::string notaCor(TColor c) {
  static const std::pair<TColor, const char*> nomes[] = {
      {clBlue, "azul"},     {clNavy, "azul-marinho"}, {clRed, "vermelho"}, {clMaroon, "grená"},
      {clGreen, "verde"},   {clLime, "verde-limão"},  {clOlive, "oliva"},  {clTeal, "azul-petróleo"},
      {clPurple, "roxo"},   {clFuchsia, "fúcsia"},    {clGray, "cinza"},  {clSilver, "prata"},
      {clYellow, "amarelo"}, {clAqua, "ciano"},       {clGrayText, "cinza"}};
  // An early return keeps ordinary rows free of a note; without it black or white would reach the
  // hex fallback below.
  if (c == clWindowText || c == clBlack || c == clWhite || c == clHighlightText) return {};
  for (const auto& [cor, nome] : nomes)
    if (cor == c) return nome;
  // Exactly room for "#RRGGBB", seven characters, and the terminating zero.
  char rgb[8];
  // TColor holds red in its lowest byte, so the bytes are taken from the low end up: 0x336699 is
  // written as "#996633". Bits above the third byte are dropped.
  std::snprintf(rgb, sizeof rgb, "#%02X%02X%02X", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                unsigned((c >> 16) & 0xFF));
  return std::string("cor ") + rgb;
}

// Climbs the parent indexes from the control itself to the top of the form, where the parent is
// negative. One disabled container is enough for false; a negative i gives true at once.
bool habilitado(const FormView& f, int i) {
  for (; i >= 0; i = f.controls[std::size_t(i)].parent)
    if (!f.controls[std::size_t(i)].enabled) return false;
  return true;
}

// One drawing of one form: controle draws a control and filhos its children, each calling the
// other down the tree, and all text gathers in out. It holds references to the view and the row
// source, so it must not outlive them.
struct Desenho {
  const FormView& f;
  TRowSource& rows;
  std::ostringstream out;

  bool ligado(int i) const { return habilitado(f, i); }
  /// A data control by its name, after the words that name it when no label of the form shows them.
  static std::string rotulado(const ControlView& c) {
    // The name is kept even beside a label, because the typed commands address controls by name:
    // label "&Cliente" on edCliente gives "Cliente (edCliente)".
    return c.ownLabel && !c.label.empty() ? semAtalho(c.label) + " (" + c.name + ")" : c.name;
  }

  // A case that ends in break goes on to filhos at the bottom, which draws the children; a case
  // that returns has drawn what it wants of them itself. A new container kind must pick one, or
  // its children appear twice or not at all.
  void controle(int i, int nivel) {
    const ControlView& c = f.controls[std::size_t(i)];
    // Children are reached only through their parent, so returning here leaves out the whole
    // subtree of a hidden control.
    if (!c.visible || (c.kind == WidgetKind::TabSheet && !c.tabVisible)) return;
    const std::string recuo(std::size_t(2 * nivel), ' ');
    const std::string foco = c.focused ? "> " : "";
    // Looks at the containers too, so an enabled edit inside a disabled panel is also marked off.
    const std::string off = ligado(i) ? "" : " (off)";
    switch (c.kind) {
      case WidgetKind::Label:
        if (!c.caption.empty()) out << recuo << foco << semAtalho(c.caption) << "\n";
        break;
      case WidgetKind::Button:
      case WidgetKind::SpeedButton:
        out << recuo << foco << "[" << semAtalho(c.caption.empty() ? c.hint : c.caption) << "] " << c.name
            << off << "\n";
        break;
      case WidgetKind::CheckBox:
      case WidgetKind::RadioButton:
        out << recuo << foco << (c.check ? "[x] " : "[ ] ") << semAtalho(c.caption) << " " << c.name << off
            << "\n";
        break;
      case WidgetKind::Edit:
      case WidgetKind::DatePicker:
        out << recuo << foco << rotulado(c) << ": " << c.text << off << "\n";
        break;
      case WidgetKind::ComboBox:
        out << recuo << foco << rotulado(c) << ": " << c.text << off;
        if (!c.items.empty()) out << "  " << itens(c.items, [&](std::size_t k) { return int(k) == c.itemIndex; });
        out << "\n";
        break;
      case WidgetKind::ListBox:
        out << recuo << foco << rotulado(c) << ":" << off << " "
            << itens(c.items, [&](std::size_t k) {
                 // The per-item flags decide where they exist, which allows several chosen items;
                 // an item beyond the flags falls back to itemIndex.
                 return k < c.selected.size() ? bool(c.selected[k]) : int(k) == c.itemIndex;
               })
            << "\n";
        break;
      case WidgetKind::RadioGroup: {
        out << recuo << foco << (c.caption.empty() ? "" : semAtalho(c.caption) + " ") << c.name << ":";
        for (std::size_t k = 0; k < c.items.size(); ++k)
          out << (int(k) == c.itemIndex ? " (*) " : " ( ) ") << semAtalho(c.items[k]);
        out << off << "\n";
        return;
      }
      case WidgetKind::Memo:
      case WidgetKind::RichEdit: {
        out << recuo << foco << rotulado(c) << ":\n";
        std::istringstream linhas(c.text);
        for (std::string l; std::getline(linhas, l);) {
          // Text with CR LF line ends leaves the CR at the end of each piece getline returns;
          // printed, it would send the terminal's cursor back to the start of the line.
          if (!l.empty() && l.back() == '\r') l.pop_back();
          out << recuo << "  | " << l << "\n";
        }
        break;
      }
      case WidgetKind::PageControl: {
        out << recuo << "abas:";
        for (std::size_t k = 0; k < f.controls.size(); ++k) {
          const ControlView& t = f.controls[k];
          if (t.parent != i || t.kind != WidgetKind::TabSheet || !t.tabVisible) continue;
          // activePage is an index into f.controls, not the position among the tabs, hence the
          // comparison with k. With tsGeral active the line reads "abas: [Geral](tsGeral)
          // Itens(tsItens)".
          out << (int(k) == c.activePage ? " [" + semAtalho(t.caption) + "]" : " " + semAtalho(t.caption))
              << "(" << t.name << ")";
        }
        out << "\n";
        // Goes straight to the sheet's children, since controle draws nothing for a sheet. A
        // negative activePage leaves only the line of tabs.
        if (c.activePage >= 0) filhos(c.activePage, nivel + 1);
        return;
      }
      case WidgetKind::DataGrid:
      case WidgetKind::TableGrid:
        if (c.grid >= 0) grade(f.grids[std::size_t(c.grid)], c.name, recuo, c.focused);
        return;
      case WidgetKind::VerticalGrid:
        if (c.grid >= 0) gradeVertical(c.grid, c.name, recuo);
        return;
      case WidgetKind::ToolBar: {
        // Buttons side by side, as they stand from the left.
        std::vector<const ControlView*> botoes;
        for (const ControlView& b : f.controls)
          if (b.parent == i && b.visible && !b.caption.empty() &&
              (b.kind == WidgetKind::SpeedButton || b.kind == WidgetKind::Button))
            botoes.push_back(&b);
        // Stable, so buttons with the same left edge keep the order they have in the form.
        std::stable_sort(botoes.begin(), botoes.end(),
                         [](const ControlView* a, const ControlView* b) { return a->left < b->left; });
        out << recuo;
        // The pointers point into f.controls, so subtracting its start gives back the control's
        // index, which ligado needs.
        for (const ControlView* b : botoes)
          out << "[" << semAtalho(b->caption) << (ligado(int(b - f.controls.data())) ? "" : " (off)") << "] ("
              << b->name << ") ";
        out << "\n";
        // What else the bar holds (a page box, a zoom list), under it.
        for (std::size_t k = 0; k < f.controls.size(); ++k) {
          const ControlView& d = f.controls[k];
          if (d.parent == i && d.kind != WidgetKind::SpeedButton && d.kind != WidgetKind::Button)
            controle(int(k), nivel + 1);
        }
        return;
      }
      case WidgetKind::TabSheet:
        return;  // drawn by its page control, only when active
      default:
        break;
    }
    filhos(i, nivel);
  }

  // Children come out in the order of f.controls. A negative pai stands for the form itself, whose
  // direct children are not indented further.
  void filhos(int pai, int nivel) {
    for (std::size_t k = 0; k < f.controls.size(); ++k)
      if (f.controls[k].parent == pai) controle(int(k), pai < 0 ? nivel : nivel + 1);
  }

  /// One line per row: "caption: value" ("caption:" without a value).
  void gradeVertical(int grid, const std::string& nome, const std::string& recuo) {
    out << recuo << nome << ":\n";
    const GridView& g = f.grids[std::size_t(grid)];
    for (int p = 0; p < g.rowCount; ++p) {
      GridRow r;
      // The first row that cannot be had, or that lacks a caption and a value cell, ends the
      // drawing.
      if (!rows.Row(grid, p, r) || r.cells.size() < 2) break;
      const std::string& valor = r.cells[1].text;
      out << recuo << "  " << r.cells[0].text << ":" << (valor.empty() ? "" : " " + valor) << "\n";
    }
  }

  /// A focused data grid shows its selected column's title in brackets. A
  /// banded grid is drawn in aligned columns under a row of its bands, each
  /// band's caption over its neighbouring columns.
  void grade(const GridView& g, const std::string& nome, const std::string& recuo, bool focada) {
    // Rows still to be fetched: the count is of those read so far.
    out << recuo << nome << " (" << g.rowCount << (g.more ? "+" : "") << " linhas)\n";
    // The row source wants the grid's index, found here from its address. That works only while g
    // is an element of f.grids; passing a copy would break it.
    const int grid = int(&g - f.grids.data());
    // Rows are collected before anything is drawn, because the column widths of a banded grid
    // depend on their cells.
    std::vector<GridRow> linhas;
    for (int p = 0; p < g.rowCount && p < kLinhasGrade; ++p) {
      GridRow r;
      if (!rows.Row(grid, p, r)) break;
      linhas.push_back(std::move(r));
    }
    std::vector<std::string> titulos;
    for (std::size_t k = 0; k < g.columns.size(); ++k) {
      const std::string titulo = CutText(g.columns[k].caption, kLarguraCelula);
      titulos.push_back(focada && int(k) == g.selected ? "[" + titulo + "]" : titulo);
    }
    auto celula = [](const GridCell& c) {
      // A negative check means the cell is no check box; otherwise the mark replaces the cell's
      // text.
      if (c.check >= 0) return std::string(c.check ? "[x]" : "[ ]");
      return CutText(c.text, kLarguraCelula) + (c.button ? " [...]" : "");
    };
    const bool bandas = !g.bands.empty();
    std::vector<std::size_t> largura(g.columns.size(), 0);
    if (bandas) {
      // A column is as wide as the widest of its title and its collected cells. Without bands the
      // widths stay zero and are not used.
      for (std::size_t k = 0; k < titulos.size(); ++k) largura[k] = TextWidth(titulos[k]);
      for (const GridRow& r : linhas)
        for (std::size_t k = 0; k < r.cells.size() && k < largura.size(); ++k)
          largura[k] = std::max(largura[k], TextWidth(celula(r.cells[k])));
      out << recuo << "    ";
      for (std::size_t k = 0; k < g.columns.size();) {
        const int banda = g.columns[k].band;
        std::size_t fim = k, extensao = 0;
        // Each column costs its width plus 3, for the "| " before it and the space after.
        // Neighbours 5 and 7 wide in one band add up to 8 + 10 = 18; the caption is fitted to 15
        // and its own frame restores the 18. A column with a negative band stands alone under an
        // empty caption, and the do loop takes at least one column, so k always advances.
        do extensao += largura[fim++] + 3;
        while (fim < g.columns.size() && banda >= 0 && g.columns[fim].band == banda);
        const std::string titulo =
            banda >= 0 && std::size_t(banda) < g.bands.size() ? g.bands[std::size_t(banda)] : "";
        out << "| " << FitText(titulo, extensao - 3) << " ";
        k = fim;
      }
      out << "|\n";
    }
    auto linha = [&](const std::vector<std::string>& textos, const std::string& nota = {}) {
      // The check against largura lets a row with more cells than the grid has columns print the
      // extra ones unpadded.
      for (std::size_t k = 0; k < textos.size(); ++k)
        out << "| " << (bandas && k < largura.size() ? FitText(textos[k], largura[k]) : textos[k]) << " ";
      out << "|" << (nota.empty() ? "" : " (" + nota + ")") << "\n";
    };
    out << recuo << "    ";
    linha(titulos);
    for (const GridRow& r : linhas) {
      // A group row prints its text in place of cells, two spaces further in per level, and skips
      // the column drawing.
      if (!r.group.empty()) {  // a group row: its state and text, indented by its depth
        out << recuo << (r.current ? "  > " : "    ") << std::string(std::size_t(2 * r.groupLevel), ' ')
            << (r.expanded ? "▾ " : "▸ ") << r.group << "\n";
        continue;
      }
      out << recuo << (r.current ? "  > " : "    ");
      std::vector<std::string> textos;
      for (const GridCell& c : r.cells) textos.push_back(celula(c));
      // A row drawn in one colour other than the ordinary ones says so.
      std::string nota;
      // The note appears only if every cell shares one colour: a row all in clRed ends in
      // "(vermelho)", while a single differing cell suppresses it. The empty test guards the calls
      // to front().
      if (!r.cells.empty() && std::all_of(r.cells.begin(), r.cells.end(), [&](const GridCell& c) {
            return c.textColor == r.cells.front().textColor;
          }))
        nota = notaCor(r.cells.front().textColor);
      linha(textos, nota);
    }
    // While rows remain to be fetched rowCount is not the total, so no remaining number is given;
    // only a fully read grid can say how many were left out.
    if (g.more)
      out << recuo << "    ... mais\n";
    else if (g.rowCount > kLinhasGrade)
      out << recuo << "    ... " << g.rowCount - kLinhasGrade << " mais\n";
    // The footer's summaries, each under its column's caption.
    std::string rodape;
    // Summaries are matched to columns by position and empty ones skipped, giving for instance
    // "rodapé: Valor=10".
    for (std::size_t k = 0; k < g.footer.size() && k < g.columns.size(); ++k)
      if (!g.footer[k].empty()) rodape += " " + g.columns[k].caption + "=" + g.footer[k];
    if (!rodape.empty()) out << recuo << "    rodapé:" << rodape << "\n";
  }
};

/// A menu item's path (the item last) found by name.
bool achaItem(const std::vector<MenuItemView>& itens, const std::string& nome,
              std::vector<const MenuItemView*>& caminho) {
  // Depth-first search with caminho as a stack: an item is pushed before it is tested and popped
  // when neither it nor its subitems match. On success the path runs from the top item to the one
  // found; on failure caminho is as it was.
  for (const MenuItemView& i : itens) {
    caminho.push_back(&i);
    if (i.name == nome || achaItem(i.items, nome, caminho)) return true;
    caminho.pop_back();
  }
  return false;
}

/// Why a person could not do the action on the form as drawn; empty when
/// they could. A control is hidden when it or a container of it is, or it
/// lies on a page not shown; disabled when it or a container of it is.
std::string recusa(const FormView& f, const UserAction& a) {
  // These actions are not aimed at a named control, so there is nothing to look up; for a key, the
  // name field holds the key's text.
  switch (a.kind) {
    case ActionKind::Key:
    case ActionKind::Text:
    case ActionKind::Close:
    case ActionKind::Wait:
      return {};
    default:
      break;
  }
  const std::string& nome = a.name;
  int achado = -1;
  // The first control with the name wins, and an empty name matches none, so a bare "click" is
  // refused. Menus are searched only when no control matched, and only for a click.
  for (std::size_t k = 0; k < f.controls.size() && achado < 0; ++k)
    if (!nome.empty() && f.controls[k].name == nome) achado = int(k);
  if (achado < 0) {
    std::vector<const MenuItemView*> caminho;
    for (const auto& menu : f.menus)
      if (a.kind == ActionKind::Click && !nome.empty() && achaItem(menu, nome, caminho)) {
        // The whole path is checked, since an item under a hidden or disabled menu cannot be
        // reached. Hidden is reported before disabled.
        for (const MenuItemView* i : caminho)
          if (!i->visible) return nome + " está oculto";
        for (const MenuItemView* i : caminho)
          if (!i->enabled) return nome + " está desabilitado";
        return {};
      }
    return "nenhum controle " + nome + " neste formulário";
  }
  const ControlView& alvo = f.controls[std::size_t(achado)];
  // A sheet is chosen by its tab: its page control is what must be shown.
  const bool aba = a.kind == ActionKind::SelectTab && alvo.kind == WidgetKind::TabSheet;
  if (aba && !alvo.tabVisible) return nome + " está oculto";
  // Starting from the sheet would make the activePage test below refuse each tab but the one
  // already shown, so a tab choice starts at its page control.
  const int inicio = aba ? alvo.parent : achado;
  for (int k = inicio; k >= 0; k = f.controls[std::size_t(k)].parent) {
    const ControlView& c = f.controls[std::size_t(k)];
    const int pai = c.parent;
    if (!c.visible) return nome + " está oculto";
    // On the way up, each sheet passed must be the active page of its parent; a visible control on
    // another page still counts as hidden.
    if (c.kind == WidgetKind::TabSheet && pai >= 0 && f.controls[std::size_t(pai)].activePage != k)
      return nome + " está oculto";
  }
  if (!habilitado(f, inicio)) return nome + " está desabilitado";
  return {};
}

// Expects a single button bit. A combination or a button without a word here gives nullptr, which
// Dialog uses to leave it out of the offer.
const char* nomeBotao(TMsgDlgButtons b) {
  switch (b) {
    case mbYes: return "yes";
    case mbNo: return "no";
    case mbOK: return "ok";
    case mbCancel: return "cancel";
    case mbAbort: return "abort";
    case mbRetry: return "retry";
    case mbIgnore: return "ignore";
    default: return nullptr;
  }
}

/// The buttons of a request as the platform offers them.
TMsgDlgButtons botoes(const DialogRequest& r) {
  if (r.kind != DialogKind::MessageBox) return r.buttons;
  // The low four bits of message box flags hold the button set, the higher ones icon and defaults.
  // MB_YESNO with a question icon is 0x24, and 0x24 & 0xF = 4 selects mbYesNo.
  switch (r.flags & 0xF) {
    case MB_OKCANCEL: return mbOKCancel;
    case MB_ABORTRETRYIGNORE: return mbAbortRetryIgnore;
    case MB_YESNOCANCEL: return mbYesNoCancel;
    case MB_YESNO: return mbYesNo;
    case MB_RETRYCANCEL: return mbRetry | mbCancel;
    default: return mbOK;
  }
}

}  // namespace

// Starts from parent -1, the form's top level. Drawing pulls grid rows through the row source as
// it goes.
std::string DesenhaFormulario(const FormView& form, TRowSource& rows) {
  Desenho d{form, rows, {}};
  d.out << "=== " << form.caption << " (" << form.name << ") ===\n";
  d.filhos(-1, 0);
  return d.out.str();
}

// Gives the next trimmed line that is neither blank nor starts with '#', so a command script may
// hold comments. False means no input stream or its end, which both callers take as nobody there
// to answer.
bool TJanelasTexto::linha(std::string& l) {
  if (!m_in) return false;
  while (std::getline(*m_in, l)) {
    l = platform::Trim(l);
    if (!l.empty() && l[0] != '#') return true;
  }
  return false;
}

// Draws the form once, then reads until a command is valid and possible on it. Unknown or refused
// commands print a "!" line and reading goes on without a redraw; "show" asks for one.
bool TJanelasTexto::NextAction(const FormView& form, TRowSource& rows, UserAction& a) {
  m_out << DesenhaFormulario(form, rows) << std::flush;
  for (std::string l; linha(l);) {
    std::istringstream in(l);
    std::string verbo, nome;
    in >> verbo >> nome;
    // Cleared for each line, so nothing of a refused command leaks into the next.
    a = UserAction{};
    a.name = nome;
    if (verbo == "click") a.kind = ActionKind::Click;
    else if (verbo == "dblclick") a.kind = ActionKind::DblClick;
    else if (verbo == "focus") a.kind = ActionKind::Focus;
    else if (verbo == "tab") a.kind = ActionKind::SelectTab;
    else if (verbo == "close") a.kind = ActionKind::Close;
    else if (verbo == "show") {
      m_out << DesenhaFormulario(form, rows) << std::flush;
      continue;
    } else if (verbo == "type") {
      a.kind = ActionKind::Type;
      // Takes the rest of the line with its inner spaces: "type edNome Ana Maria" gives the name
      // edNome and the text "Ana Maria". With nothing after the name the text stays empty.
      std::getline(in >> std::ws, a.text);
    } else if (verbo == "key") {
      a.kind = ActionKind::Key;
      const TShortCut sc = TextToShortCut(nome);
      if (!sc) {
        m_out << "! tecla desconhecida: " << nome << "\n";
        continue;
      }
      ShortCutToKey(sc, a.key, a.shift);
    } else if (verbo == "select" || verbo == "title") {
      a.kind = verbo == "select" ? ActionKind::Select : ActionKind::TitleClick;
      // A missing or unreadable number leaves 0, the first row or column.
      int n = 0;
      in >> n;
      (verbo == "select" ? a.index : a.column) = n;
    } else if (verbo == "cell" || verbo == "button") {
      a.kind = verbo == "cell" ? ActionKind::CellClick : ActionKind::CellButton;
      in >> a.index >> a.column;
    } else {
      m_out << "! comando desconhecido: " << verbo << "\n";
      continue;
    }
    // Checked against the same view that was drawn, so a script cannot do what a person looking at
    // the form could not.
    if (const std::string porque = recusa(form, a); !porque.empty()) {
      m_out << "! " << porque << "\n";
      continue;
    }
    return true;
  }
  // Input is over, so the form is asked to close, once per form id: the first insertion into
  // m_fechados succeeds and returns a Close. Without this memory a form that refuses to close
  // would be asked again without end.
  a = UserAction{};
  // A second turn of the same form: its close was refused, and no one is
  // left to answer it.
  if (!m_fechados.insert(form.id).second) return false;
  a.kind = ActionKind::Close;
  return true;
}

// Prints the request, then reads lines until one is an answer: one of the known words, or "text "
// followed by a value. Unknown lines are reported and reading continues; when input ends, a
// default is chosen below.
DialogAnswer TJanelasTexto::Dialog(const DialogRequest& r) {
  const TMsgDlgButtons b = botoes(r);
  m_out << "--- " << (r.caption.empty() ? DialogKindName(r.kind) : r.caption) << ": " << r.text;
  if (r.kind == DialogKind::MessageDlg || r.kind == DialogKind::MessageBox || r.kind == DialogKind::ShowMessage) {
    m_out << " [";
    // Walks the mask bit by bit from 1 up to mbIgnore, so the words appear in bit order, whatever
    // order the caller combined them in.
    for (TMsgDlgButtons k = 1; k <= mbIgnore; k <<= 1)
      if ((b & k) && nomeBotao(k)) m_out << " " << nomeBotao(k);
    m_out << " ]";
  }
  m_out << "\n" << std::flush;
  static const struct {
    const char* nome;
    int resultado;
  } kRespostas[] = {{"yes", mrYes}, {"no", mrNo},       {"ok", mrOk},       {"cancel", mrCancel},
                    {"abort", mrAbort}, {"retry", mrRetry}, {"ignore", mrIgnore}};
  for (std::string l; linha(l);) {
    // Five is the length of "text ", so "text 12" returns mrOk with "12".
    if (l.rfind("text ", 0) == 0) return {mrOk, l.substr(5)};
    for (const auto& k : kRespostas)
      if (l == k.nome) return {k.resultado, {}};
    m_out << "! resposta desconhecida: " << l << "\n";
  }
  // No one to answer: the answer that changes nothing.
  const bool mensagem =
      r.kind == DialogKind::MessageDlg || r.kind == DialogKind::MessageBox || r.kind == DialogKind::ShowMessage;
  // Requests other than messages, such as those that ask for a value, count as cancelled.
  if (!mensagem) return {mrCancel, {}};
  if (b == mbOK) return {mrOk, {}};
  // Cancel is tried before No: a yes/no/cancel question ends in mrCancel, a plain yes/no one in
  // mrNo.
  if (b & mbCancel) return {mrCancel, {}};
  if (b & mbNo) return {mrNo, {}};
  return {mrOk, {}};
}

}  // namespace host
