// ConsoleRenderer.cpp - text drawing of forms and dialogs, and the
// command-reading driver.
#include "platform/vcl/ItensRadio.h"
#include "platform/vcl/console/ConsoleRenderer.h"

#include "platform/vcl/console/ConsoleText.h"

#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"
#include "platform/vcl/cxVGrid.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace platform::vcl {

namespace {

// Grids are drawn one page of this many rows at a time. The page is always the one holding the
// current or focused row, so the view moves in whole pages instead of scrolling row by row.
constexpr int kPageRows = 10;
// Widest a table column may get, in characters; longer titles and cells are cut to it.
constexpr std::size_t kMaxCell = 20;

// Falls back to the class name, so a component without a name still shows something in the output.
std::string nameOf(const TComponent& c) {
  return c.Name().empty() ? std::string(c.ClassName()) : c.Name();
}


// Keeps a value from breaking the one-line layout: "a\r\nb" becomes "a | b", while a lone '\n'
// becomes a space. The pairs must go first, or the second step would take their '\n' and leave a
// stray '\r' behind.
std::string oneLine(std::string s) {
  for (std::string::size_type p; (p = s.find("\r\n")) != std::string::npos;) s.replace(p, 2, " | ");
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

/// The bands of a banded view's drawn columns: each column's band index
/// (-1 none) and the captions by index.
struct BandRow {
  std::vector<int> of;
  std::vector<std::string> captions;
};

/// A table: the band row when there is one, header, rows with a
/// two-character marker, column widths capped. A band's caption spans its
/// neighbouring columns, cut to their width.
std::string table(const std::vector<std::string>& header,
                  const std::vector<std::pair<std::string, std::vector<std::string>>>& rows,
                  const std::string& indent, const BandRow& bands = {}) {
  // The header fixes the number of columns: cells of a row beyond it are dropped, and missing ones
  // are drawn blank. Each width is the widest title or cell, capped at kMaxCell.
  std::vector<std::size_t> w(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) w[c] = std::min(kMaxCell, TextWidth(header[c]));
  for (const auto& r : rows)
    for (std::size_t c = 0; c < r.second.size() && c < w.size(); ++c)
      w[c] = std::min(kMaxCell, std::max(w[c], TextWidth(r.second[c])));
  // Each column takes its width plus 3 characters here: a space before the cell, then a space and
  // a bar after it. The band row below counts on that 3.
  auto line = [&](const std::string& mark, const std::vector<std::string>& cells) {
    std::string s = indent + mark + "|";
    for (std::size_t c = 0; c < w.size(); ++c)
      s += " " + FitText(c < cells.size() ? cells[c] : std::string(), w[c]) + " |";
    return s + "\n";
  };
  std::string out;
  // The two blanks before the bar stand where the rows have their two-character marker, so the
  // bars line up.
  if (!bands.of.empty()) {
    out = indent + "  |";
    for (std::size_t c = 0; c < w.size();) {
      const int band = c < bands.of.size() ? bands.of[c] : -1;
      // Takes in the following columns while they share this band. The do-while takes at least
      // one, so the outer loop always advances, and a column without a band (-1) stands alone.
      // Equal bands that aren't neighbours get separate captions.
      std::size_t span = 0, end = c;
      do span += w[end++] + 3;
      while (end < w.size() && band >= 0 && end < bands.of.size() && bands.of[end] == band);
      const std::string caption =
          band >= 0 && std::size_t(band) < bands.captions.size() ? bands.captions[std::size_t(band)] : "";
      // The caption gets the span less its own blank, blank and bar. Widths 5 and 8 give a span of
      // 8 + 11 = 19, so the caption has 16 characters and its closing bar falls under the second
      // column's.
      out += " " + FitText(caption, span - 3) + " |";
      c = end;
    }
    out += "\n";
  }
  out += line("  ", header);
  for (const auto& r : rows) out += line(r.first, r.second);
  return out;
}

/// A focused grid shows its selected column's title in brackets.
std::string renderDBGrid(const TDBGrid& g, bool focused, const std::string& indent) {
  std::vector<std::string> header;
  // Grid indexes of the visible columns, in step with the header, so that the cells read later
  // match their titles when hidden columns lie between.
  std::vector<int> cols;
  for (int i = 0; i < g.ColumnCount(); ++i)
    if (g.Columns(i).Visible) {
      const std::string& t = g.Columns(i).Title.Caption;
      header.push_back(focused && i == g.SelectedIndex() ? "[" + t + "]" : t);
      cols.push_back(i);
    }
  db::TDataSet* ds = g.DataSet();
  if (!ds || !ds->Active()) return indent + "  (no data)\n";
  const int count = ds->RecordCount();
  const int current = ds->RecNo();
  // Record numbers start at 1 here. With current 23 the page starts at ((23 - 1) / 10) * 10 + 1 =
  // 21 and ends at 30 or at the last record. Without a current record the first page is shown.
  const int first = current > 0 ? ((current - 1) / kPageRows) * kPageRows + 1 : 1;
  const int last = std::min(count, first + kPageRows - 1);
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  // Any state but browse counts as editing, so an insert is drawn like an edit: one row and the
  // "(editing)" line.
  const bool editing = ds->State() != db::TDataSetState::dsBrowse;
  // The page's rows, read in place (only the current one while editing).
  const int from = editing ? current : first, to = editing ? current : last;
  for (int recNo = from; recNo <= to && (editing || !ds->IsEmpty()); ++recNo) {
    db::TRowReader row(*ds, recNo);
    std::vector<std::string> cells;
    for (int c : cols) {
      // A column whose field the data set doesn't have keeps its place with an empty cell, so the
      // later cells don't shift left.
      db::TField* f = ds->FindField(g.Columns(c).FieldName);
      cells.push_back(f ? oneLine(f->DisplayText()) : std::string());
    }
    // First character for the current row, second for selection. Selection is asked of the grid
    // for its current row alone, so no other row can carry the "*" here.
    std::string mark = recNo == current ? ">" : " ";
    mark += g.CurrentRowSelected() && recNo == current ? "*" : " ";
    rows.emplace_back(mark, std::move(cells));
  }
  std::string out = table(header, rows, indent);
  if (editing)
    out += indent + "  row " + std::to_string(current) + " of " + std::to_string(count) +
           " (editing)\n";
  else
    out += indent + "  rows " + std::to_string(rows.empty() ? 0 : first) + "-" +
           std::to_string(last) + " of " + std::to_string(count) + "\n";
  return out;
}

// Draws one page of a grid view in the view's own order, with the band row and the footer when it
// has them. Rows are positions in ViewOrder, which map to record indexes; the markers compare
// record indexes, the paging uses positions.
std::string renderView(const TcxGridTableView& v, const std::string& indent) {
  std::vector<const TcxGridColumn*> cols;
  std::vector<std::string> header;
  BandRow bands;
  const auto* banded = dynamic_cast<const TcxGridDBBandedTableView*>(&v);
  // A banded view with no bands is drawn as a plain one: the band list stays empty and table()
  // leaves the band row out.
  if (banded && banded->BandCount() == 0) banded = nullptr;
  if (banded) bands.captions = banded->Bands;
  for (const TcxGridColumn* c : v.VisibleColumns()) {
    cols.push_back(c);
    header.push_back(c->Caption);
    if (banded) bands.of.push_back(c->BandIndex);
  }
  db::TDataSet* ds = v.DataSet();
  if (!ds || !ds->Active()) return indent + "  (no data)\n";
  const std::vector<int> order = v.ViewOrder();
  const int focused = v.FocusedRecordIndex();
  const auto pos = std::find(order.begin(), order.end(), focused);
  // Position of the focused record in the view order. A focused record that isn't in the order
  // falls back to the first page.
  const int at = pos == order.end() ? 0 : int(pos - order.begin());
  const int first = (at / kPageRows) * kPageRows;
  // Positions start at 0 and last is inclusive. With 23 rows and the focus at position 12, first
  // is 10 and last is min(23, 20) - 1 = 19, reported below as "rows 11-20 of 23". An empty view
  // gives last = -1, so the loop doesn't run.
  const int last = std::min(int(order.size()), first + kPageRows) - 1;
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  for (int i = first; i <= last; ++i) {
    const int rec = order[std::size_t(i)];
    std::vector<std::string> cells;
    for (const TcxGridColumn* c : cols) {
      if (c->Kind == TcxColumnKind::CheckBox) {
        const Variant val = v.Values(rec, c);
        // The box is ticked only when the value equals the column's checked value, ignoring case;
        // an empty value or any other text draws as unticked.
        cells.push_back(!val.IsClear() && SameText(val.AsString(), c->Properties.ValueChecked)
                            ? "[x]"
                            : "[ ]");
      } else {
        // A cell showing its editor's button ends in "[...]".
        const bool button = v.ShowsButton(rec, const_cast<TcxGridColumn*>(c));
        cells.push_back(oneLine(v.DisplayText(rec, c)) + (button ? " [...]" : ""));
      }
    }
    std::string mark = rec == focused ? ">" : " ";
    mark += v.IsSelected(rec) ? "*" : " ";
    rows.emplace_back(mark, std::move(cells));
  }
  std::string out = table(header, rows, indent, bands);
  if (v.OptionsView.Footer && !v.FooterSummaryItems.empty()) {
    out += indent + "  footer:";
    for (std::size_t i = 0; i < v.FooterSummaryItems.size(); ++i) {
      const TcxGridSummaryItem& s = v.FooterSummaryItems[i];
      // An item tied to a column is labelled with that column's caption, otherwise with its field
      // name.
      out += " " + (s.Column ? s.Column->Caption : s.FieldName) + "=" +
             v.FooterSummaryText(int(i));
    }
    out += "\n";
  }
  out += indent + "  rows " + std::to_string(order.empty() ? 0 : first + 1) + "-" +
         std::to_string(last + 1) + " of " + std::to_string(order.size()) + "\n";
  return out;
}

/// A combo: its text, then its items with the chosen one.
std::string comboLine(const std::string& text, const std::vector<std::string>& items, int chosen) {
  std::string s = "[" + text + " v]";
  // A chosen index of -1 matches no item, so the list is drawn without brackets. ItemsLine
  // shortens long lists.
  if (!items.empty()) s += " " + ItemsLine(items, [&](std::size_t i) { return int(i) == chosen; }, "before", "more");
  return s;
}

// Gives the text shown after a control's name, or nothing. The first matching type wins, so a
// special type has to be tested before a more general one it derives from: a memo before the plain
// edit, the cx check box, radio group and combo before TcxCustomEdit. A new control type belongs
// above any base of its own.
std::string valueOf(const TControl& c) {
  const std::string caption = StripHotkey(c.Caption());
  if (auto* m = dynamic_cast<const TCustomMemo*>(&c)) return "[" + oneLine(m->Text()) + "]";
  if (auto* e = dynamic_cast<const TCustomEdit*>(&c)) {
    if (e->PasswordChar)  // one mark a character, never the text
      return "[" + std::string(TextWidth(e->Text()), e->PasswordChar) + "]";
    // While focused, an edit shows the text being edited; otherwise it shows the formatted display
    // text.
    return "[" + (e->Focused() ? e->EditText() : e->DisplayText()) + "]";
  }
  if (auto* x = dynamic_cast<const TcxCheckBox*>(&c))
    return std::string(x->Checked() ? "[x] " : "[ ] ") + caption;
  if (auto* r = dynamic_cast<const TcxRadioGroup*>(&c)) {
    std::string s = caption.empty() ? "" : caption + ":";
    for (std::size_t i = 0; i < r->Properties.Items.Count(); ++i)
      s += std::string(int(i) == r->ItemIndex() ? " (*) " : " ( ) ") + r->Properties.Items[i];
    return s;
  }
  if (auto* cb = dynamic_cast<const TcxComboBox*>(&c)) {
    const std::vector<std::string> items = cb->Properties.Items.Lines();
    // The chosen item is found by comparing texts, so with duplicate items the first is marked,
    // and a text that isn't in the list marks none.
    const auto at = std::find(items.begin(), items.end(), c.Text());
    return comboLine(c.Text(), items, at == items.end() ? -1 : int(at - items.begin()));
  }
  if (dynamic_cast<const TcxCustomEdit*>(&c)) return "[" + c.Text() + "]";
  if (auto* b = dynamic_cast<const TCustomCheckBox*>(&c)) {
    switch (b->State()) {
      case TCheckBoxState::cbChecked: return "[x] " + caption;
      case TCheckBoxState::cbUnchecked: return "[ ] " + caption;
      case TCheckBoxState::cbGrayed: return "[-] " + caption;
    }
  }
  if (auto* r = dynamic_cast<const TRadioButton*>(&c))
    return std::string(r->Checked() ? "(*) " : "( ) ") + caption;
  if (auto* g = dynamic_cast<const TCustomRadioGroup*>(&c)) {
    std::string s = caption.empty() ? "" : caption + ":";
    // An item that is disabled and not chosen shows as "(-)"; the chosen one keeps "(*)" even when
    // disabled.
    for (std::size_t i = 0; i < g->Items().Count(); ++i)
      s += std::string(int(i) == g->ItemIndex()     ? " (*) "
                       : ItemEnabled(*g, int(i)) ? " ( ) "
                                                : " (-) ") +
           g->Items()[i];
    return s;
  }
  if (auto* cb = dynamic_cast<const TCustomComboBox*>(&c))
    return comboLine(c.Text(), cb->Items().Lines(), cb->ItemIndex());
  if (dynamic_cast<const TDBLookupComboBox*>(&c)) return "[" + c.Text() + " v]";
  if (auto* l = dynamic_cast<const TCustomListBox*>(&c))
    return ItemsLine(l->Items().Lines(), [l](std::size_t i) { return l->Selected(int(i)); }, "before", "more");
  if (dynamic_cast<const TDateTimePicker*>(&c)) return "[" + c.Text() + "]";
  if (auto* p = dynamic_cast<const TProgressBar*>(&c))
    return std::to_string(p->Position) + "/" + std::to_string(p->Max);
  if (auto* s = dynamic_cast<const TStatusBar*>(&c)) return "\"" + s->SimpleText + "\"";
  if (dynamic_cast<const TButtonControl*>(&c) || dynamic_cast<const TSpeedButton*>(&c) ||
      dynamic_cast<const TToolButton*>(&c))
    return "[" + caption + "]";
  if (auto* pc = dynamic_cast<const TPageControl*>(&c)) {
    std::string s;
    for (int i = 0; i < pc->PageCount(); ++i) {
      TTabSheet* t = pc->Pages(i);
      // Hidden tabs are left out; the active one is set in angle brackets, the others in square
      // ones.
      if (!t->TabVisible()) continue;
      const std::string tc = StripHotkey(t->Caption());
      s += t == pc->ActivePage() ? " <" + tc + ">" : " [" + tc + "]";
    }
    return "tabs:" + s;
  }
  if (dynamic_cast<const TCustomLabel*>(&c)) return "\"" + caption + "\"";
  // Any other control with a caption shows it in quotes; one without a caption gets only its name
  // on the line.
  if (!caption.empty()) return "\"" + caption + "\"";
  return "";
}

// Appends the control's line to out, then its contents, calling itself for children one level
// deeper. An invisible control ends the call at once, so everything inside it is left out too.
void renderControl(const TControl& c, int depth, const TCustomForm& form, std::string& out) {
  if (!c.Visible()) return;
  if (dynamic_cast<const TBevel*>(&c) || dynamic_cast<const TImage*>(&c)) return;
  const std::string indent(std::size_t(2 * depth), ' ');
  const bool focused = form.ActiveControl() == &c;
  // The focus mark comes before the indent, so it stands in the first column at every depth and
  // can be found by scanning the left edge.
  std::string line = std::string(focused ? "> " : "  ") + indent;
  // A data control no label names is read by its own caption.
  if (const ControlCaption legenda = CaptionFor(c); IsDataControl(c) && legenda.source == CaptionSource::Own)
    line += StripHotkey(legenda.text) + " (" + nameOf(c) + ")";
  else
    line += nameOf(c);
  const std::string v = valueOf(c);
  if (!v.empty()) line += " " + v;
  if (!c.Enabled()) line += " (off)";
  if (auto* e = dynamic_cast<const TCustomEdit*>(&c); e && e->ReadOnly()) line += " (ro)";
  out += line + "\n";
  // Grids draw their contents as a table or as lines and return, so any child controls they hold
  // aren't listed as well.
  if (auto* g = dynamic_cast<const TDBGrid*>(&c)) {
    out += renderDBGrid(*g, focused, "  " + indent + "  ");
    return;
  }
  if (auto* g = dynamic_cast<const TcxGrid*>(&c)) {
    if (TcxGridTableView* view = g->FocusedView()) out += renderView(*view, "  " + indent + "  ");
    return;
  }
  if (auto* g = dynamic_cast<const TcxDBVerticalGrid*>(&c)) {
    for (int i = 0; i < g->RowCount(); ++i) {
      if (!g->Rows(i).Visible) continue;
      const std::string v = oneLine(g->DisplayText(i));
      out += "  " + indent + "  " + g->Rows(i).Caption + ":" + (v.empty() ? "" : " " + v) + "\n";
    }
    return;
  }
  auto* w = dynamic_cast<const TWinControl*>(&c);
  // Children of a cx editor are not drawn; its value on the line above already stands for it.
  if (!w || dynamic_cast<const TcxCustomEdit*>(&c)) return;
  std::vector<const TControl*> kids;
  for (int i = 0; i < w->ControlCount(); ++i) kids.push_back(w->Controls(i));
  // Reading order: by top, then by left. The tops are compared exactly, so a control at top 10,
  // left 200 comes before one at top 12, left 8. Controls at the same position keep their order in
  // the parent.
  std::stable_sort(kids.begin(), kids.end(), [](const TControl* a, const TControl* b) {
    return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  for (const TControl* k : kids) renderControl(*k, depth + 1, form, out);
}

// Lists the buttons of a set in the order of the table, whatever their bit values: mbNo with mbYes
// gives "[Yes] [No]". An empty set gives an empty string.
std::string buttonsText(TMsgDlgButtons b) {
  struct B {
    TMsgDlgButtons bit;
    const char* name;
  };
  static constexpr B kNames[] = {{mbYes, "Yes"},       {mbNo, "No"},        {mbOK, "OK"},
                                 {mbCancel, "Cancel"}, {mbAbort, "Abort"},  {mbRetry, "Retry"},
                                 {mbIgnore, "Ignore"}, {mbAll, "All"},      {mbNoToAll, "NoToAll"},
                                 {mbYesToAll, "YesToAll"}, {mbHelp, "Help"}, {mbClose, "Close"}};
  std::string s;
  for (const B& n : kNames)
    if (b & n.bit) s += std::string(s.empty() ? "" : " ") + "[" + n.name + "]";
  return s;
}

}  // namespace

// Draws the title line, then the form's direct children at depth 0 in the same order renderControl
// uses for nested ones. The form is passed along because the focus mark needs its active control.
std::string RenderForm(const TCustomForm& form) {
  std::string out = "== " + form.Caption() + " (" + nameOf(form) + ") ==\n";
  std::vector<const TControl*> kids;
  for (int i = 0; i < form.ControlCount(); ++i) kids.push_back(form.Controls(i));
  std::stable_sort(kids.begin(), kids.end(), [](const TControl* a, const TControl* b) {
    return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  for (const TControl* k : kids) renderControl(*k, 0, form, out);
  return out;
}

std::string RenderDialog(const DialogRequest& r) {
  std::string out = std::string("-- ") + DialogKindName(r.kind) +
                    (r.caption.empty() ? "" : ": " + r.caption) + " --\n";
  // Splits the message at '\n' and drops every '\r', so each line gets the same indent. The last
  // piece is added even when empty: an empty text gives one blank line, and a trailing line break
  // gives one more.
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         std::string cur;
         for (char c : r.text) {
           if (c == '\n') {
             lines.push_back(cur);
             cur.clear();
           } else if (c != '\r') {
             cur += c;
           }
         }
         lines.push_back(cur);
         return lines;
       }())
    out += "   " + line + "\n";
  // These kinds carry a value the user can change, so the proposed one is shown; a "text" answer
  // replaces it.
  if (r.kind == DialogKind::InputBox || r.kind == DialogKind::OpenDialog ||
      r.kind == DialogKind::SaveDialog || r.kind == DialogKind::FolderDialog)
    out += "   value: [" + r.value + "]\n";
  if (r.kind == DialogKind::PrintDialog) {
    out += "   impressora: [" + r.value + "]\n";
    if (!r.items.empty()) {
      out += "   impressoras:";
      for (const std::string& p : r.items) out += " " + p;
      out += "\n";
    }
  }
  out += "   " + buttonsText(r.buttons) + "\n";
  return out;
}

// The streams are kept by reference and must outlive the driver. Since each driver remembers the
// one it replaced, nested drivers have to be destroyed in reverse order of creation, or the wrong
// one is put back.
TConsoleDriver::TConsoleDriver(std::istream& in, std::ostream& out) : m_in(in), m_out(out) {
  m_previous = SetModalDriver(this);
}

TConsoleDriver::~TConsoleDriver() { SetModalDriver(m_previous); }

// Gives the next command with outer blanks removed, passing over empty lines and "#" comments, or
// false when the input ends. Step and Answer both read through it from the same stream, so a
// dialog opened by a command takes the line after that command.
bool TConsoleDriver::nextLine(std::string& line) {
  while (std::getline(m_in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    line = t;
    // Echoed only after the filtering, so skipped lines leave no trace in the output.
    if (Echo) m_out << "> " << line << "\n";
    return true;
  }
  return false;
}

// Cuts at the first space: "click Button1" gives "click" and "Button1". Only the word is put in
// lower case; the rest keeps its case and any further spaces, which matters for typed text.
static void split(const std::string& line, std::string& word, std::string& rest) {
  const auto sp = line.find(' ');
  word = LowerCase(line.substr(0, sp));
  rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
}

// Draws the form, then runs one command. It returns false only when the input has ended; an
// unknown or refused command is reported and still returns true, so the caller can go on with the
// next line.
bool TConsoleDriver::Step(TCustomForm& form) {
  m_out << RenderForm(form);
  std::string line;
  if (!nextLine(line)) return false;
  std::string cmd, rest;
  split(line, cmd, rest);
  try {
    if (cmd == "click") UserClick(form, rest);
    else if (cmd == "dblclick") UserDblClick(form, rest);
    else if (cmd == "focus") UserFocus(form, rest);
    else if (cmd == "key") UserKey(form, rest);
    else if (cmd == "tab") UserSelectTab(form, rest);
    else if (cmd == "wait") Application->AdvanceTime(StrToIntDef(rest, 0));
    else if (cmd == "show") {
    } else if (cmd == "type" || cmd == "select") {
      std::string name, arg;
      split(rest, name, arg);
      // split has put the name in lower case; this takes it again from rest as it was written,
      // using only the length of the lowered word.
      name = rest.substr(0, name.size());
      if (cmd == "type") UserType(form, name, arg);
      else UserSelect(form, name, StrToIntDef(arg, -1));
    } else {
      m_out << "! unknown command " << cmd << "\n";
    }
  } catch (const EModalDriverError& e) {
    m_out << "! " << e.what() << "\n";
  }
  return true;
}

// Draws the dialog once and reads lines until one is a known answer. "text VALUE" confirms with
// the given value; the other words return their result with the value the request came with. An
// unknown word is reported and the next line is tried.
DialogAnswer TConsoleDriver::Answer(const DialogRequest& r) {
  m_out << RenderDialog(r);
  std::string line;
  while (nextLine(line)) {
    std::string word, rest;
    split(line, word, rest);
    if (word == "text") return {mrOk, rest};
    static constexpr std::pair<const char*, int> kAnswers[] = {
        {"yes", mrYes},     {"no", mrNo},         {"ok", mrOk},     {"cancel", mrCancel},
        {"abort", mrAbort}, {"retry", mrRetry}, {"ignore", mrIgnore}};
    for (const auto& [name, result] : kAnswers)
      if (word == name) return {result, r.value};
    m_out << "! unknown answer " << word << "\n";
  }
  // With no input left there is no answer to give, and returning a default could confirm something
  // nobody chose. Step catches this same exception type.
  throw EModalDriverError(std::string("no answer for ") + DialogKindName(r.kind) + ": " + r.text);
}

}  // namespace platform::vcl
