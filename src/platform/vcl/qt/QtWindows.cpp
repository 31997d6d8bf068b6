// QtWindows.cpp - form windows, their widgets, input and native dialogs.
//
// Each FormView becomes a top-level window whose widgets sit at the
// controls' own bounds (a control of no size gets its kind's usual size).
// Widgets are kept from turn to turn by a key (parent key, then name, or
// class and position when unnamed) and only their changed properties are
// set again. Input never changes a widget by itself: an application-wide
// event filter turns keys and clicks on a form window into UserActions and
// swallows them, so the model decides and the next turn shows the result.
// A control that takes its text whole (combos, pickers, the grid
// component's editors) edits natively, and hands its whole text over as a
// Type action at every change.
//
// Invariants:
//   1. Library code never runs inside a Qt event handler: handlers only
//      queue actions; NextAction returns them after its event loop ends.
//   2. Grid rows are read only while NextAction waits (Sink::Rows);
//      otherwise the grids paint the rows they hold.
//   3. A form window lives from its form's first turn until CloseWindow.
#include "platform/vcl/qt/QtWindows.h"

#include "platform/vcl/Classes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/QtWindows_p.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace platform::vcl {

namespace qtw {

// Splits a TColor three ways: clNone is transparent, a value with bit 31 set is a system colour
// looked up in `pal`, and the rest is a literal colour. A system colour with no case here takes
// the role the caller passes as `fallback`, so the caller decides what an unlisted one looks like.
QColor toColor(TColor c, const QPalette& pal, QPalette::ColorRole fallback) {
  if (c == clNone) return Qt::transparent;
  if (c & 0x80000000) {
    switch (c) {
      case clWindow: return pal.color(QPalette::Base);
      case clWindowText: return pal.color(QPalette::Text);
      case clHighlight: return pal.color(QPalette::Highlight);
      case clHighlightText: return pal.color(QPalette::HighlightedText);
      case clBtnFace: return pal.color(QPalette::Button);
      case clGrayText: return pal.color(QPalette::Disabled, QPalette::Text);
      case clInfoBk: return pal.color(QPalette::ToolTipBase);
      case clMenu: return pal.color(QPalette::Window);
      default: return pal.color(fallback);
    }
  }
  // A literal colour keeps red in the lowest byte, the reverse of the usual RRGGBB reading:
  // 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF, a light blue and not an orange.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// True for literal colours alone. apply and refresh ask this before they touch a palette, so that
// a form or control left at a system colour keeps what the Qt theme gives it.
bool explicitColor(TColor c) { return c != clNone && !(c & 0x80000000); }

/// The face the forms were laid out with: Tahoma from Debian's fonts-wine (its MS Sans Serif when
/// Tahoma is missing), loaded into the application (again after a new application object replaced
/// the one that had it); "" when neither is installed.
QString faceDosForms() {
  static QString face;
  // The face is cached between calls, but only a found one: while `face` is empty, each call tries
  // the files again. The family is looked up anew because fonts added to one QApplication go away
  // with it.
  if (!face.isEmpty() && QFontDatabase::hasFamily(face)) return face;
  face.clear();
  const QString pasta = QStringLiteral("/usr/share/wine/fonts/");
  for (const char* arquivo : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
    const int id = QFontDatabase::addApplicationFont(pasta + arquivo);
    // Once a face is chosen the loop still loads the remaining files and skips just the naming. So
    // every file that is present gets registered, while the first one that yields a family decides
    // the name.
    if (id < 0 || !face.isEmpty()) continue;
    const QStringList familias = QFontDatabase::applicationFontFamilies(id);
    if (!familias.isEmpty()) face = familias.front();
  }
  return face;
}

// Starts from the application's font and overrides what the form states, so a font with neither
// name nor size still comes out usable. apply, legenda and the width of auto-sized labels all go
// through here, which keeps measured and drawn text in the same face.
QFont toFont(const TFont& f) {
  QFont q = QApplication::font();
  // The platform's stock faces: the bundled face at the forms' own sizes (points at 96 dpi, as
  // pixels, so that the forms' positions and widths hold on any screen).
  const bool estoque = f.Name.empty() || f.Name == "MS Sans Serif" || f.Name == "Tahoma" ||
                       f.Name == "Microsoft Sans Serif";
  if (!estoque) q.setFamily(QString::fromStdString(f.Name));
  else if (const QString face = faceDosForms(); !face.isEmpty()) q.setFamily(face);
  // Points become pixels at 96 dpi, with 36 (half of 72) added so that the integer division rounds
  // to nearest: size 8 gives (768 + 36) / 72 = 11, size 10 gives (960 + 36) / 72 = 13. A size of
  // zero or less keeps the application font's own.
  if (f.Size > 0) q.setPixelSize((f.Size * 96 + 36) / 72);
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setUnderline(f.Style & fsUnderline);
  q.setStrikeOut(f.Style & fsStrikeOut);
  return q;
}

TShiftState toShift(Qt::KeyboardModifiers m) {
  TShiftState s = ssNone;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  return s;
}

}  // namespace qtw

using namespace qtw;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

/// Sizes the platform gives a control that was never sized.
QSize defaultSize(WidgetKind k) {
  switch (k) {
    case WidgetKind::Label: return {65, 13};
    case WidgetKind::Panel: return {185, 41};
    case WidgetKind::GroupBox: return {185, 105};
    case WidgetKind::Bevel: return {50, 50};
    case WidgetKind::Image: return {105, 105};
    case WidgetKind::ScrollBox: return {185, 41};
    case WidgetKind::ToolBar: return {150, 29};
    case WidgetKind::Button: return {75, 25};
    case WidgetKind::SpeedButton: return {55, 22};
    case WidgetKind::Edit: return {121, 21};
    case WidgetKind::Memo: return {185, 89};
    case WidgetKind::RichEdit: return {185, 89};
    case WidgetKind::CheckBox: return {97, 17};
    case WidgetKind::RadioButton: return {113, 17};
    case WidgetKind::RadioGroup: return {185, 105};
    case WidgetKind::ComboBox: return {145, 21};
    case WidgetKind::ListBox: return {121, 97};
    case WidgetKind::DatePicker: return {186, 21};
    case WidgetKind::ProgressBar: return {150, 16};
    case WidgetKind::StatusBar: return {200, 19};
    case WidgetKind::PageControl: return {289, 193};
    case WidgetKind::TabSheet: return {281, 165};
    case WidgetKind::DataGrid: return {320, 120};
    case WidgetKind::TableGrid: return {250, 200};
    case WidgetKind::VerticalGrid: return {250, 200};
    case WidgetKind::Other: return {185, 41};
  }
  // Every case above returns, so this is reached only by a value that is none of the listed kinds.
  return {100, 20};
}

/// The short part of a "short|long" hint.
QString hintText(const std::string& h) { return qs(h.substr(0, h.find('|'))); }
/// A button's text: its caption; a button the form draws with a picture alone (a lookup beside its box)
/// shows the ellipsis of a button that opens more, its hint naming it.
QString textoBotao(const ControlView& c) { return c.caption.empty() ? QString::fromUtf8("\u2026") : qs(c.caption); }

QString withoutHotkey(const std::string& s) { return qs(StripHotkey(s)); }

/// CR LF line breaks as Qt's.
QString plainText(const std::string& s) {
  QString t = qs(s);
  // Qt's text editors hand back plain line feeds. Without this, apply would find a multi-line memo
  // different from the model's text at each turn and set it again, losing the caret. currentText
  // makes the opposite change on the way out.
  t.replace("\r\n", "\n");
  return t;
}

// Letters, digits and F1 to F12 are mapped by their distance from the first of their run: Key_C is
// two past Key_A, so it gives 'A' + 2 = 'C'. Zero means the key has no code here; key() then sends
// its text, or drops it when it has none.
WORD virtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return WORD('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return WORD('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return WORD(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    // Both Tab keys share one code. The direction would be lost here, so key() adds ssShift for
    // Key_Backtab.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

/// The character the form layer makes of a key code (letters, digits, space), as WM_CHAR would.
char charOfKey(WORD vk, TShiftState shift) {
  if (shift & (ssCtrl | ssAlt)) return 0;
  if (vk >= 'A' && vk <= 'Z') return (shift & ssShift) ? char(vk) : char(vk - 'A' + 'a');
  // A shifted digit gives 0, since the symbol it types depends on the keyboard layout. key() then
  // sees a mismatch with the typed text and sends the text itself.
  if (vk >= '0' && vk <= '9' && !(shift & ssShift)) return char(vk);
  if (vk == VK_SPACE) return ' ';
  return 0;
}

bool isModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

/// Keys a control that takes its text whole edits natively.
bool editingKey(const QKeyEvent& k) {
  // Ctrl and Alt combinations are left to the model even in a natively edited control, so they
  // arrive as Key actions. Enter, Tab and the up and down arrows also fail the tests below and go
  // the same way.
  if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (k.key()) {
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Home: case Qt::Key_End:
      return true;
    default: break;
  }
  const QString t = k.text();
  return !t.isEmpty() && t.at(0).isPrint();
}

// Compares two menus item by item, in order, and goes down into submenus. refresh uses the answer
// to leave an unchanged menu bar alone rather than clear and rebuild it at each turn.
bool sameItems(const std::vector<MenuItemView>& a, const std::vector<MenuItemView>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const MenuItemView &x = a[i], &y = b[i];
    if (x.name != y.name || x.caption != y.caption || x.shortcut != y.shortcut ||
        x.enabled != y.enabled || x.visible != y.visible || x.checked != y.checked ||
        !sameItems(x.items, y.items))
      return false;
  }
  return true;
}

/// Adds the visible items to `into`; `leaf` is told of each action made for an item.
void fillMenu(QMenu* into, const std::vector<MenuItemView>& items,
              const std::function<void(QAction*, const MenuItemView&)>& leaf) {
  // Recurses for submenus, and `leaf` is told only of items that can be chosen, not of separators
  // or submenu titles. The menu bar uses it to connect a Click, the popup menu to store the item's
  // name for reading after the menu closes.
  for (const MenuItemView& i : items) {
    if (!i.visible) continue;
    if (i.line) {
      into->addSeparator();
      continue;
    }
    // Qt shows what follows a tab in a menu text in the shortcut column. It is display only: no Qt
    // shortcut is registered, and the key itself reaches the model as a Key action.
    const QString text = qs(i.caption) + (i.shortcut.empty() ? "" : "\t" + qs(i.shortcut));
    if (!i.items.empty()) {
      QMenu* sub = into->addMenu(text);
      sub->setEnabled(i.enabled);
      fillMenu(sub, i.items, leaf);
      continue;
    }
    QAction* a = into->addAction(text);
    a->setEnabled(i.enabled);
    a->setCheckable(i.checked);
    a->setChecked(i.checked);
    leaf(a, i);
  }
}

// These dynamic properties lead from a widget back to the model. A control's widget carries its
// index in view.controls, a radio group's button its item index, and a top-level window its form
// id. windowOf and controlOf rest on them, and a widget without them is not treated as a form's.
const char* kControlProperty = "talvo.control";
const char* kItemProperty = "talvo.item";
const char* kFormProperty = "talvo.form";

// What is kept of one control between turns. `last` is the view most recently applied, against
// which apply looks for changes; `fresh` makes apply set everything once, because a new widget has
// no earlier view to compare with.
struct Entry {
  WidgetKind kind = WidgetKind::Other;
  QWidget* widget = nullptr;
  // The same as `widget` except for a scroll box, whose children go into the scrolled contents and
  // not into the scroll area itself.
  QWidget* inner = nullptr;  ///< where the children go
  GridWidget* grid = nullptr;
  QLabel* legenda = nullptr;  ///< a data control's own caption, beside it
  ControlView last;
  bool fresh = true;
};

// Owns its top-level widget, and through it the menu bar, client and controls, hence no copying:
// two copies would delete the same window. The map holds it by pointer, so its address stays put
// for the signal handlers that keep a reference to it.
struct FormWindow {
  FormWindow() = default;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;
  ~FormWindow() { delete top; }  // its widgets go with it
  std::uint64_t id = 0;
  QWidget* top = nullptr;
  QMenuBar* bar = nullptr;
  QScrollArea* vista = nullptr;  ///< the client, scrolled where the screen is smaller than the form
  QWidget* client = nullptr;
  FormView view;
  std::map<std::string, Entry> entries;
  // Runs parallel to view.controls, so the two must be replaced together. Inside refresh the view
  // is new while this list is still the old one, until the gone controls have been dropped.
  std::vector<std::string> keys;  ///< entry key of view.controls[i]
  std::vector<MenuItemView> mainMenu;
  bool hasMainMenu = false;
  bool updating = false;  ///< the window is being refreshed: widget signals are not the person's
};

}  // namespace

// Turns a caption into what a QLabel shows. With no accelerator mark the result is plain text and
// `rich` is false; with one it is HTML with the marked character underlined, and the caller must
// switch the label to rich text. For "&Nome", at = 0 and fim = 2, so N goes between the underline
// tags.
QString qtw::labelText(const std::string& texto, bool& rich) {
  // A carriage return, alone or before a line feed, breaks the line as on the platform.
  std::string caption;
  caption.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '\r') caption += texto[i];
    else if (i + 1 >= texto.size() || texto[i + 1] != '\n') caption += '\n';
  }
  rich = false;
  std::size_t at = std::string::npos;
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    // A doubled mark stands for a literal ampersand, so both characters are stepped over and the
    // search goes on. The loop stops one short of the end, so a lone mark as the last character
    // counts as no accelerator.
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    at = i;
    break;
  }
  if (at == std::string::npos) return withoutHotkey(caption);
  // The accelerator is the whole UTF-8 character after the mark.
  std::size_t fim = at + 2;
  while (fim < caption.size() && (static_cast<unsigned char>(caption[fim]) & 0xC0) == 0x80) ++fim;
  // `fim` has by now moved past any UTF-8 continuation bytes. In "&Índice" the letter after the
  // mark takes bytes 1 and 2, so fim goes from 2 to 3 and the substring holds both; cutting at 2
  // would split the character.
  rich = true;
  // Each piece is escaped on its own before the tags are added, so a "<" in a caption shows as
  // typed while the underline still works.
  QString html = withoutHotkey(caption.substr(0, at)).toHtmlEscaped() + "<u>" +
                 qs(caption.substr(at + 1, fim - at - 1)).toHtmlEscaped() + "</u>" +
                 withoutHotkey(caption.substr(fim)).toHtmlEscaped();
  // Done after escaping, or the tag itself would be escaped. HTML treats a bare line feed as a
  // space, so the breaks need it.
  return html.replace('\n', "<br>");
}

// ---- the system --------------------------------------------------------------------

struct TQtWindowSystem::Impl final : public QObject, public Sink {
  explicit Impl(TQtWindowSystem& o) : owner(o) {}
  ~Impl() override {
    // The filter comes off first, then the windows go, and the QApplication last, since widgets
    // must not outlive it. The test covers an application object that belongs to someone else and
    // has already gone.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    windows.clear();
    app.reset();
  }

  TQtWindowSystem& owner;
  std::unique_ptr<QApplication> app;
  QTranslator traducao;  // after app: removed before the application goes
  // Ordered by form id. dialogParent walks it backwards, so the visible form with the highest id
  // is the one it tries first.
  std::map<std::uint64_t, std::unique_ptr<FormWindow>> windows;
  // Can hold several actions, as one pass of the event loop may deliver several keys. NextAction
  // hands out one per call, in the order they came.
  std::deque<UserAction> queue;
  // Points at NextAction's local event loop and is set only while that loop runs. Code that quits
  // it has to test for null, as actions are also queued when no such loop is turning, for instance
  // after a popup menu.
  QEventLoop* loop = nullptr;
  TRowSource* rows = nullptr;
  // Nothing here clears it again: once set, NextAction returns false at its start.
  bool shutdown = false;
  bool waitCursor = false;
  bool passMouse = false;  ///< a press was left to the widget: its release and moves go too

  void start(int& argc, char** argv) {
    // An application object that already exists is used as it is. `app` then stays null, and the
    // destructor leaves that object to its owner.
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    // Without this Qt would end the application when the last form window closes, though the
    // program may go on to open another.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own dialogs and texts in Portuguese, from Debian's translations.
    if (!traducao.load(QLocale(QLocale::Portuguese, QLocale::Brazil), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      (void)traducao.load("qt_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!traducao.isEmpty()) QCoreApplication::installTranslator(&traducao);
    // A filter on the application object sees events before the widget they are meant for, which
    // is what lets eventFilter hold back keys and clicks from any form window without subclassing
    // the widgets.
    QCoreApplication::instance()->installEventFilter(this);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
      shutdown = true;
      if (loop) loop->quit();
    });
  }

  // ---- Sink
  void Enqueue(UserAction a) override {
    // quit only asks the loop to return after the current events, so more actions may be queued
    // behind this one. They wait for the following NextAction calls.
    queue.push_back(std::move(a));
    if (loop) loop->quit();
  }
  TRowSource* Rows() override { return rows; }

  static QString currentText(QWidget* widget) {
    if (auto* l = qobject_cast<QLineEdit*>(widget)) return l->text();
    if (auto* c = qobject_cast<QComboBox*>(widget)) return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) {
      QString t = p->toPlainText();
      t.replace("\n", "\r\n");
      return t;
    }
    return {};
  }

  /// The person changed a whole-text control's text: the model gets it whole.
  void typed(FormWindow& w, QWidget* widget) {
    // Setting a memo's text from apply fires textChanged just as typing does. Without this test
    // the model's own text would come back to it as a Type action.
    if (w.updating) return;
    const QVariant v = widget->property(kControlProperty);
    if (!v.isValid() || std::size_t(v.toInt()) >= w.view.controls.size()) return;
    const ControlView& c = w.view.controls[std::size_t(v.toInt())];
    // Actions address a control by name, so an unnamed one has no way to report its text. Controls
    // that don't take their text whole get their keys one by one through key() instead.
    if (!c.wholeText || c.name.empty()) return;
    UserAction a = Act(ActionKind::Type, c.name);
    a.text = currentText(widget).toStdString();
    Enqueue(std::move(a));
  }

  /// The window takes the focus move ahead of the model, for keys typed before the next turn.
  static void expectFocus(FormWindow& w, int control) {
    // Changes just the window's copy of the view, which the next refresh overwrites. It matters
    // because key() lets a widget edit only when the view calls it focused; otherwise keys typed
    // right after the click would go to the model as single keys.
    for (std::size_t i = 0; i < w.view.controls.size(); ++i)
      w.view.controls[i].focused = int(i) == control;
  }

  FormWindow* windowOf(QWidget* w) {
    // Dialogs, menus and a combo's drop-down list are windows of their own and carry no form
    // property, so this gives null for them and eventFilter leaves their events to Qt.
    QWidget* top = w->window();
    const QVariant id = top->property(kFormProperty);
    if (!id.isValid()) return nullptr;
    auto it = windows.find(id.toULongLong());
    return it == windows.end() ? nullptr : it->second.get();
  }

  /// The nearest control of the form window at or above `w`; -1 for none.
  static int controlOf(QWidget* w, const FormWindow& fw) {
    // Climbs from the widget that got the event, which is often an inner part such as a list's
    // viewport or a combo's line edit, to the one that carries a control index.
    for (QWidget* p = w; p && p != fw.top; p = p->parentWidget()) {
      const QVariant v = p->property(kControlProperty);
      if (v.isValid()) return v.toInt();
    }
    return -1;
  }

  static bool underScrollBar(QWidget* w, QWidget* control) {
    for (QWidget* p = w; p && p != control; p = p->parentWidget())
      if (qobject_cast<QScrollBar*>(p)) return true;
    return false;
  }

  static bool underGrid(QWidget* w, QWidget* control) {
    // Tests a widget before comparing it with `control`, because the grid is the control's own
    // widget. underScrollBar stops before `control` instead, looking just at the parts inside it.
    for (QWidget* p = w; p; p = p->parentWidget()) {
      if (dynamic_cast<GridWidget*>(p)) return true;
      if (p == control) break;
    }
    return false;
  }

  bool eventFilter(QObject* o, QEvent* e) override;
  bool key(FormWindow& w, QWidget* receiver, QKeyEvent& k);
  bool mouse(FormWindow& w, QWidget* receiver, QMouseEvent& m);

  // ---- windows
  FormWindow& window(const FormView& v);
  void refresh(FormWindow& w, const FormView& v);
  Entry make(FormWindow& w, const ControlView& c, QWidget* parent, Entry* parentEntry);
  void apply(FormWindow& w, Entry& e, const ControlView& c, int index);
  /// Makes or hides the data control's own caption.
  void legenda(Entry& e, const ControlView& c);
  /// Places each own caption once every control stands where it goes.
  void placeLegendas(FormWindow& w);
  void mirrorFocus(FormWindow& w);
  QWidget* dialogParent() const;
  void waiting() {
    // The zero timer fires once an event loop runs, so the callback finds the menu, dialog or
    // waiting loop already open. A direct call would come before exec had started.
    if (owner.OnWaiting) QTimer::singleShot(0, this, [this] { owner.OnWaiting(); });
  }
};

// True swallows an event, false lets it go on to the widget. The first switch drops uninteresting
// types before the window lookup, since every event of the application passes through here. Keys
// go to key(), mouse events to mouse(), and both see only widgets of a form window.
bool TQtWindowSystem::Impl::eventFilter(QObject* o, QEvent* e) {
  if (!o->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(o);
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Close:
      break;
    default:
      return false;
  }
  FormWindow* w = windowOf(widget);
  if (!w) return false;
  switch (e->type()) {
    case QEvent::Close:
      if (widget != w->top) return false;
      // Ignored and swallowed, so the window stays open. The model gets a Close action and
      // decides; the window goes when CloseWindow is called.
      e->ignore();
      Enqueue(Act(ActionKind::Close));
      return true;
    case QEvent::ShortcutOverride:
      // Every key of a form window is the model's: no Qt shortcut takes it.
      e->accept();
      return true;
    case QEvent::Shortcut: return true;
    case QEvent::KeyPress: return key(*w, widget, static_cast<QKeyEvent&>(*e));
    case QEvent::KeyRelease: {
      // A release follows the rule of its press: it passes to the widget only for editing keys of
      // a whole-text control, and is swallowed otherwise.
      const int c = controlOf(widget, *w);
      return !(c >= 0 && w->view.controls[std::size_t(c)].wholeText &&
               editingKey(static_cast<QKeyEvent&>(*e)));
    }
    default: return mouse(*w, widget, static_cast<QMouseEvent&>(*e));
  }
}

// Turns a key press into one of three outcomes: left to a focused whole-text editor, sent as a Key
// with its code, or sent as Text when no code can express the character. For anything but native
// editing it returns true, so the widget does not react by itself.
bool TQtWindowSystem::Impl::key(FormWindow& w, QWidget* receiver, QKeyEvent& k) {
  const int ci = controlOf(receiver, w);
  const ControlView* c = ci >= 0 ? &w.view.controls[std::size_t(ci)] : nullptr;
  if (c && c->wholeText && !c->readOnly && c->focused && editingKey(k))
    return false;  // the widget edits; the text goes over before the next action
  // A modifier alone makes no action; its state travels in the shift of the key pressed with it.
  if (isModifierKey(k.key())) return true;
  TShiftState shift = toShift(k.modifiers());
  if (k.key() == Qt::Key_Backtab) shift |= ssShift;
  const WORD vk = virtualKey(k.key());
  const QString text = k.text();
  const bool printable = !text.isEmpty() && text.at(0).isPrint() && !(shift & (ssCtrl | ssAlt));
  UserAction a;
  // A key code is sent only if the form layer would make exactly this character of it. "a" gives
  // VK 'A' and charOfKey returns 'a', so it goes as Key. "é" takes two bytes and "A" typed under
  // Caps Lock without Shift differs from 'a', so both go as Text.
  if (printable && (!vk || charOfKey(vk, shift) != text.toStdString().front() ||
                    text.toStdString().size() != 1)) {
    a.kind = ActionKind::Text;  // a character no key code carries (punctuation, accents)
    a.text = text.toStdString();
  } else if (vk) {
    a.kind = ActionKind::Key;
    a.key = vk;
    a.shift = shift;
  } else {
    // Neither a printable text nor a known code, such as F13: the key is swallowed without an
    // action.
    return true;
  }
  Enqueue(std::move(a));
  return true;
}

// Decides for each press whether the model or the widget gets it. The order of the tests matters:
// scroll bars first, then the right button, then grids, so that a right click inside a grid still
// opens a popup while its other clicks go to the grid.
bool TQtWindowSystem::Impl::mouse(FormWindow& w, QWidget* receiver, QMouseEvent& m) {
  const QEvent::Type t = m.type();
  const int ci = controlOf(receiver, w);
  if (ci < 0) return false;  // the menu bar, the window's own frame
  const ControlView& c = w.view.controls[std::size_t(ci)];
  QWidget* control = w.entries[w.keys[std::size_t(ci)]].widget;
  if (underScrollBar(receiver, control)) return false;
  if (t == QEvent::MouseButtonPress && m.button() == Qt::RightButton) {
    // The popup menu in force: the control's, a parent's, or the form's.
    bool menu = w.view.popupMenu >= 0;
    // Climbs the parent indices until a control with a popup menu is found. The action still names
    // the control that was clicked, not the one owning the menu; the model picks the menu and
    // hands it back as the view's popup.
    for (int p = ci; p >= 0 && !menu; p = w.view.controls[std::size_t(p)].parent)
      menu = w.view.controls[std::size_t(p)].popupMenu >= 0;
    if (menu && !c.name.empty()) Enqueue(Act(ActionKind::Popup, c.name));
    return true;
  }
  if (underGrid(receiver, control)) return false;  // the grid's own filter
  if (t == QEvent::MouseButtonRelease || t == QEvent::MouseMove) {
    // A release or move goes where its press went. If a passed press lost its release, the widget
    // would stay in its pressed state; if a swallowed press let its release through, the widget
    // would see one without a press.
    const bool pass = passMouse;
    if (t == QEvent::MouseButtonRelease) passMouse = false;
    return !pass;
  }
  if (m.button() != Qt::LeftButton || c.name.empty()) return true;
  if (t == QEvent::MouseButtonDblClick) {
    Enqueue(Act(ActionKind::DblClick, c.name));
    return true;
  }
  // Clears what an earlier press may have left behind when its release did not arrive here.
  passMouse = false;
  switch (c.kind) {
    case WidgetKind::Button:
    case WidgetKind::SpeedButton:
    case WidgetKind::CheckBox:
    case WidgetKind::RadioButton:
    case WidgetKind::Label:
    case WidgetKind::Image:
      // The press is swallowed after this, so a check box or radio button doesn't flip by itself.
      // It changes when the model's next view says so.
      Enqueue(Act(ActionKind::Click, c.name));
      return true;
    case WidgetKind::RadioGroup: {
      // The receiver is one of the group's radio buttons, which carries its item index. A press on
      // the frame or title has none and does nothing.
      const QVariant item = receiver->property(kItemProperty);
      if (item.isValid()) {
        UserAction a = Act(ActionKind::Select, c.name);
        a.index = item.toInt();
        Enqueue(std::move(a));
      }
      return true;
    }
    case WidgetKind::ListBox: {
      auto* list = qobject_cast<QListWidget*>(control);
      // itemAt expects viewport coordinates, while the press position is relative to the receiver,
      // hence the mapping. A press below the last item gives row -1 and at most moves the focus.
      const QPoint pos = list ? list->viewport()->mapFrom(receiver, m.position().toPoint()) : QPoint();
      const int row = list ? list->row(list->itemAt(pos)) : -1;
      if (row >= 0) {
        UserAction a = Act(ActionKind::Select, c.name);
        a.index = row;
        Enqueue(std::move(a));
      } else if (!c.focused) {
        Enqueue(Act(ActionKind::Focus, c.name));
      }
      return true;
    }
    case WidgetKind::PageControl: {
      auto* bar = qobject_cast<QTabBar*>(receiver);
      if (!bar) return true;
      const int tab = bar->tabAt(m.position().toPoint());
      const auto* tabs = qobject_cast<QTabWidget*>(control);
      if (tab < 0 || !tabs) return true;
      // The tab's page widget carries its control index, so the sheet's name is found without
      // assuming that tabs and controls come in the same order.
      const QVariant sheet = tabs->widget(tab)->property(kControlProperty);
      if (sheet.isValid())
        Enqueue(Act(ActionKind::SelectTab, w.view.controls[std::size_t(sheet.toInt())].name));
      return true;
    }
    case WidgetKind::Edit:
    case WidgetKind::Memo:
    case WidgetKind::RichEdit:
    case WidgetKind::ComboBox:
    case WidgetKind::DatePicker: {
      const bool native = c.wholeText && !c.readOnly;
      if (!c.focused) {
        Enqueue(Act(ActionKind::Focus, c.name));
        expectFocus(w, ci);
        // A combo is left out because its press has to reach the widget to open the list; it falls
        // through to passMouse below. The other native editors get focus and selection here and
        // their press is swallowed, as Qt would otherwise place the caret and undo the selection.
        if (native && c.kind != WidgetKind::ComboBox) {
          // Entering selects the whole text, as the model's edits do.
          control->setFocus(Qt::MouseFocusReason);
          if (auto* l = qobject_cast<QLineEdit*>(control)) l->selectAll();
          if (auto* p = qobject_cast<QPlainTextEdit*>(control)) p->selectAll();
          return true;
        }
      }
      // A combo opens its list, a focused whole-text editor places its caret: the widget's own.
      passMouse = c.kind == WidgetKind::ComboBox || native;
      return !passMouse;
    }
    // A press on these is swallowed without an action. The grid kinds are listed for completeness
    // of the switch: their presses have already returned at the underGrid test.
    case WidgetKind::Panel:
    case WidgetKind::GroupBox:
    case WidgetKind::Bevel:
    case WidgetKind::ScrollBox:
    case WidgetKind::ToolBar:
    case WidgetKind::ProgressBar:
    case WidgetKind::StatusBar:
    case WidgetKind::TabSheet:
    case WidgetKind::DataGrid:
    case WidgetKind::TableGrid:
    case WidgetKind::VerticalGrid:
    case WidgetKind::Other:
      return true;
  }
  return true;
}

QWidget* TQtWindowSystem::Impl::dialogParent() const {
  // Prefers the active form window. When a dialog or nothing is active, it takes the visible form
  // with the highest id, and null, for a dialog without parent, when no form is visible.
  QWidget* active = QApplication::activeWindow();
  if (active && active->property(kFormProperty).isValid()) return active;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (it->second->top->isVisible()) return it->second->top;
  return nullptr;
}

FormWindow& TQtWindowSystem::Impl::window(const FormView& v) {
  // The lookup inserts an empty slot for a new id, so the shell of the window is built once and
  // later turns get the same one back. Title, size and controls are left to refresh.
  std::unique_ptr<FormWindow>& slot = windows[v.id];
  if (!slot) {
    slot = std::make_unique<FormWindow>();
    FormWindow& w = *slot;
    w.id = v.id;
    w.top = new QWidget(nullptr, Qt::Window);
    w.top->setProperty(kFormProperty, QVariant::fromValue<qulonglong>(v.id));
    auto* layout = new QVBoxLayout(w.top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    w.bar = new QMenuBar(w.top);
    w.bar->setVisible(false);
    layout->setMenuBar(w.bar);
    w.vista = new QScrollArea(w.top);
    w.vista->setFrameShape(QFrame::NoFrame);
    w.client = new QWidget;
    w.client->setAutoFillBackground(true);
    w.vista->setWidget(w.client);
    layout->addWidget(w.vista);
    // Ties the window's size to its layout: it follows the fixed size refresh gives `vista`, and
    // the person can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
  }
  return *slot;
}

// Builds the widget for a control's kind and sets what stays the same for its whole life, signal
// connections included. Whatever depends on the view's values is left to apply, which refresh
// calls right after on the fresh entry.
Entry TQtWindowSystem::Impl::make(FormWindow& w, const ControlView& c, QWidget* parent,
                                  Entry* parentEntry) {
  Entry e;
  e.kind = c.kind;
  // Captures the window by reference, which holds because the connected widgets are deleted with
  // that same window.
  auto changed = [this, &w](QWidget* widget) { typed(w, widget); };
  QWidget* q = nullptr;
  switch (c.kind) {
    case WidgetKind::Label: q = new QLabel(parent); break;
    case WidgetKind::Panel: {
      auto* l = new QLabel(parent);
      l->setFrameStyle(QFrame::Panel | QFrame::Raised);
      l->setAlignment(Qt::AlignCenter);
      q = l;
      break;
    }
    case WidgetKind::StatusBar: {
      auto* l = new QLabel(parent);
      l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      q = l;
      break;
    }
    case WidgetKind::GroupBox: q = new QGroupBox(parent); break;
    case WidgetKind::RadioGroup: {
      auto* g = new QGroupBox(parent);
      new QGridLayout(g);
      q = g;
      break;
    }
    case WidgetKind::Bevel: {
      auto* f = new QFrame(parent);
      f->setFrameStyle(QFrame::Box | QFrame::Sunken);
      q = f;
      break;
    }
    case WidgetKind::Image: {
      auto* l = new QLabel(parent);
      l->setAlignment(Qt::AlignCenter);
      q = l;
      break;
    }
    case WidgetKind::ScrollBox: {
      auto* s = new QScrollArea(parent);
      // The contents widget is made apart from the scroll area so that children can be parented to
      // it. refresh sizes it once they all stand in place.
      e.inner = new QWidget;
      s->setWidget(e.inner);
      q = s;
      break;
    }
    case WidgetKind::ToolBar: {
      auto* f = new QFrame(parent);
      f->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
      q = f;
      break;
    }
    case WidgetKind::Button: {
      auto* b = new QPushButton(parent);
      b->setAutoDefault(false);
      q = b;
      break;
    }
    case WidgetKind::SpeedButton: {
      auto* b = new QToolButton(parent);
      b->setAutoRaise(true);
      b->setCheckable(true);
      b->setFocusPolicy(Qt::NoFocus);
      q = b;
      break;
    }
    case WidgetKind::Edit:
    case WidgetKind::DatePicker: {
      auto* l = new QLineEdit(parent);
      // textEdited fires for the person's edits and not for setText, so the model's own changes
      // stay silent. QPlainTextEdit offers no such signal; its textChanged fires for both, and the
      // memo depends on the `updating` test in typed.
      QObject::connect(l, &QLineEdit::textEdited, this, [changed, l] { changed(l); });
      q = l;
      break;
    }
    case WidgetKind::Memo: {
      auto* p = new QPlainTextEdit(parent);
      QObject::connect(p, &QPlainTextEdit::textChanged, this, [changed, p] { changed(p); });
      q = p;
      break;
    }
    case WidgetKind::RichEdit: {
      auto* t = new QTextEdit(parent);
      t->setAcceptRichText(false);
      q = t;
      break;
    }
    case WidgetKind::CheckBox: {
      auto* b = new QCheckBox(parent);
      b->setTristate(true);
      q = b;
      break;
    }
    case WidgetKind::RadioButton: {
      auto* r = new QRadioButton(parent);
      // With auto-exclusion Qt would switch off sibling buttons and refuse to uncheck the one that
      // is on. The model says which buttons are checked, so Qt's own grouping must stay out.
      r->setAutoExclusive(false);
      q = r;
      break;
    }
    case WidgetKind::ComboBox: {
      auto* cb = new QComboBox(parent);
      // By default Enter in an editable combo adds the typed text to the list; the items here must
      // stay those of the view.
      cb->setInsertPolicy(QComboBox::NoInsert);
      // Copied because the view `c` refers to is replaced each turn while the connection lives as
      // long as the widget.
      const std::string name = c.name;
      QObject::connect(cb, &QComboBox::activated, this, [this, name](int index) {
        UserAction a = Act(ActionKind::Select, name);
        a.index = index;
        Enqueue(std::move(a));
      });
      q = cb;
      break;
    }
    case WidgetKind::ListBox: q = new QListWidget(parent); break;
    case WidgetKind::ProgressBar: q = new QProgressBar(parent); break;
    case WidgetKind::PageControl: q = new QTabWidget(parent); break;
    case WidgetKind::TabSheet: {
      q = new QWidget;
      // addTab hands the new page over to the tab widget. A sheet whose parent is no page control
      // becomes an ordinary child instead.
      if (auto* tabs = parentEntry ? qobject_cast<QTabWidget*>(parentEntry->widget) : nullptr)
        tabs->addTab(q, QString());
      else
        q->setParent(parent);
      break;
    }
    case WidgetKind::DataGrid:
    case WidgetKind::TableGrid:
    case WidgetKind::VerticalGrid: {
      e.grid = new GridWidget(*this, parent);
      q = e.grid;
      break;
    }
    case WidgetKind::Other: q = new QWidget(parent); break;
  }
  e.widget = q;
  if (!e.inner) e.inner = q;
  q->setObjectName(qs(c.name));
  return e;
}

void TQtWindowSystem::Impl::legenda(Entry& e, const ControlView& c) {
  QWidget* q = e.widget;
  if (!c.ownLabel || c.label.empty() || !q->parentWidget()) {
    if (e.legenda) e.legenda->hide();
    return;
  }
  if (!e.legenda) {
    // Parented beside the control and not inside it, as it is drawn outside the control's bounds.
    // The label therefore doesn't go when the control is deleted, so the connection below deletes
    // it then.
    e.legenda = new QLabel(q->parentWidget());
    // placeLegendas recognises these labels among a parent's children by this suffix.
    e.legenda->setObjectName(qs(c.name + ":legenda"));
    QObject::connect(q, &QObject::destroyed, e.legenda, &QObject::deleteLater);
  }
  e.legenda->setFont(toFont(c.font));
  e.legenda->setText(qs(c.label));
}

void TQtWindowSystem::Impl::placeLegendas(FormWindow& w) {
  // Captions not placed yet in this pass stand where they stood before (or nowhere yet): no obstacle.
  std::set<const QWidget*> postas;
  // Goes through the controls in view order, so an earlier caption claims its room first and
  // becomes an obstacle for later ones. `postas` holds the captions dealt with in this pass.
  for (std::size_t i = 0; i < w.view.controls.size(); ++i) {
    const ControlView& c = w.view.controls[i];
    auto it = w.entries.find(w.keys[i]);
    if (it == w.entries.end() || !it->second.legenda) continue;
    Entry& e = it->second;
    QWidget* q = e.widget;
    QWidget* pai = q->parentWidget();
    const bool mostra = c.ownLabel && !c.label.empty() && c.visible && pai;
    QRect r;
    if (mostra) {
      // Above the control, as the forms place their labels, else at its left: where the parent has the
      // room and no other control of it stands.
      const QFontMetrics fm(e.legenda->font());
      const int largura = fm.horizontalAdvance(qs(c.label)) + 2, altura = fm.height();
      const QRect g = q->geometry();
      // For a box at (100, 50) of 121 x 21 and a caption 40 wide and 13 high, the place above
      // starts at (100, 50 - 13 - 1) = (100, 36), and the one at the left at (100 - 40 - 4, 50 +
      // (21 - 13) / 2) = (56, 54), centred on the box's height.
      const QRect candidatos[] = {QRect(g.left(), g.top() - altura - 1, largura, altura),
                                  QRect(g.left() - largura - 4, g.top() + (g.height() - altura) / 2, largura, altura)};
      for (const QRect& k : candidatos) {
        // The caption has to fit wholly inside the parent, or part of it would be cut off.
        if (!pai->rect().contains(k)) continue;
        bool livre = true;
        for (QObject* o : pai->children()) {
          auto* irmao = qobject_cast<QWidget*>(o);
          if (!irmao || irmao == e.legenda || irmao == q || irmao->isHidden()) continue;
          if (irmao->objectName().endsWith(":legenda") && !postas.count(irmao)) continue;
          if (irmao->geometry().intersects(k)) {
            livre = false;
            break;
          }
        }
        if (livre) {
          r = k;
          break;
        }
      }
    }
    // `r` is still the null rectangle if neither place was free or the caption isn't wanted, and
    // the label is then hidden.
    if (r.isValid()) e.legenda->setGeometry(r);
    e.legenda->setVisible(r.isValid());
    postas.insert(e.legenda);
    // Nowhere to stand: an empty box shows its caption inside.
    if (auto* l = qobject_cast<QLineEdit*>(q)) l->setPlaceholderText(mostra && !r.isValid() ? qs(c.label) : QString());
  }
}

// Brings one widget in line with its view. Costly or disturbing settings are made only when the
// value differs from `e.last` or the widget is fresh; others are compared with the widget itself
// or simply set again. It runs inside refresh, while `updating` is on.
void TQtWindowSystem::Impl::apply(FormWindow& w, Entry& e, const ControlView& c, int index) {
  QWidget* q = e.widget;
  const ControlView& o = e.last;
  const bool all = e.fresh;
  // Set at each turn, because a control's index shifts when others before it come or go while its
  // widget stays.
  q->setProperty(kControlProperty, index);
  const QPalette& appPal = QApplication::palette();
  // Position and visibility of a sheet belong to the tab widget, which lays out its pages and
  // shows the current one.
  if (c.kind != WidgetKind::TabSheet) {
    const QSize def = defaultSize(c.kind);
    // Width and height fall back separately: a label with width 0 and height 20 becomes 65 x 20.
    int largura = c.width > 0 ? c.width : def.width();
    // An auto-sized label is as wide as its text in the face it is drawn with.
    if (c.autoSize && !c.caption.empty())
      largura = QFontMetrics(toFont(c.font)).horizontalAdvance(withoutHotkey(c.caption)) + 1;
    const QRect r(c.left, c.top, largura, c.height > 0 ? c.height : def.height());
    // Compared with the widget's actual geometry and not the last view, so a size the widget took
    // on by other means is put back too.
    if (q->geometry() != r) q->setGeometry(r);
    if (all || c.visible != o.visible) q->setVisible(c.visible);
  }
  if (all || c.enabled != o.enabled) q->setEnabled(c.enabled);
  if (all || c.hint != o.hint) q->setToolTip(hintText(c.hint));
  if (all || c.label != o.label || c.ownLabel != o.ownLabel || c.left != o.left || c.top != o.top ||
      c.visible != o.visible || c.font.Size != o.font.Size)
    legenda(e, c);
  if (all || c.font.Name != o.font.Name || c.font.Size != o.font.Size ||
      c.font.Style != o.font.Style)
    q->setFont(toFont(c.font));
  if (all || c.color != o.color || c.font.Color != o.font.Color) {
    QPalette pal = q->palette();
    // Text inputs and lists paint their background with the palette's Base colour, other widgets
    // with Window. The latter also need autoFillBackground, without which a plain widget paints no
    // background of its own.
    const bool textLike = c.kind == WidgetKind::Edit || c.kind == WidgetKind::Memo ||
                          c.kind == WidgetKind::RichEdit || c.kind == WidgetKind::ListBox ||
                          c.kind == WidgetKind::ComboBox || c.kind == WidgetKind::DatePicker;
    if (explicitColor(c.color) && !c.transparent) {
      pal.setColor(textLike ? QPalette::Base : QPalette::Window, toColor(c.color, appPal, QPalette::Window));
      pal.setColor(QPalette::Button, toColor(c.color, appPal, QPalette::Button));
      q->setAutoFillBackground(!textLike);
    }
    if (c.font.Color != clWindowText) {
      const QColor fc = toColor(c.font.Color, appPal, QPalette::WindowText);
      pal.setColor(QPalette::WindowText, fc);
      pal.setColor(QPalette::Text, fc);
      pal.setColor(QPalette::ButtonText, fc);
    }
    q->setPalette(pal);
  }

  switch (c.kind) {
    case WidgetKind::Label:
    case WidgetKind::Panel:
    case WidgetKind::StatusBar: {
      auto* l = static_cast<QLabel*>(q);
      bool rich = false;
      const QString text = c.kind == WidgetKind::StatusBar ? qs(c.text)
                           : c.kind == WidgetKind::Label   ? labelText(c.caption, rich)
                                                           : withoutHotkey(c.caption);
      // The format is stated outright since QLabel otherwise guesses, and a plain caption that
      // contains something like a tag would be drawn as markup.
      l->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
      if (l->text() != text) l->setText(text);
      if (c.kind == WidgetKind::Label) {
        Qt::Alignment a = Qt::AlignTop;
        if (c.alignment == TAlignment::taRightJustify) a |= Qt::AlignRight;
        else if (c.alignment == TAlignment::taCenter) a |= Qt::AlignHCenter;
        else a |= Qt::AlignLeft;
        l->setAlignment(a);
        l->setWordWrap(c.wordWrap);
        if (c.width <= 0) l->adjustSize();
      }
      break;
    }
    case WidgetKind::GroupBox: static_cast<QGroupBox*>(q)->setTitle(qs(c.caption)); break;
    case WidgetKind::RadioGroup: {
      auto* g = static_cast<QGroupBox*>(q);
      g->setTitle(qs(c.caption));
      if (all || c.items != o.items || c.columns != o.columns) {
        // The buttons are rebuilt when items or columns change and fill column by column. Five
        // items in two columns give rowsPerCol = (5 + 1) / 2 = 3, so item 3 goes to row 0 of
        // column 1 and item 4 to row 1.
        for (QRadioButton* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) delete r;
        auto* grid = static_cast<QGridLayout*>(g->layout());
        const int cols = std::max(1, c.columns);
        const int rowsPerCol = (int(c.items.size()) + cols - 1) / cols;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
          auto* r = new QRadioButton(qs(c.items[i]), g);
          r->setAutoExclusive(false);
          r->setFocusPolicy(Qt::NoFocus);
          r->setProperty(kItemProperty, int(i));
          grid->addWidget(r, int(i) % std::max(1, rowsPerCol), int(i) / std::max(1, rowsPerCol));
        }
      }
      const auto radios = g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
      for (QRadioButton* r : radios) {
        const int i = r->property(kItemProperty).toInt();
        r->setChecked(i == c.itemIndex);
        // Items past the end of itemsEnabled count as enabled, so an empty list leaves the whole
        // group usable.
        r->setEnabled(std::size_t(i) >= c.itemsEnabled.size() || c.itemsEnabled[std::size_t(i)]);
      }
      break;
    }
    case WidgetKind::Image:
      if (all || c.picture != o.picture) {
        QPixmap pm;
        pm.loadFromData(reinterpret_cast<const uchar*>(c.picture.data()), uint(c.picture.size()));
        static_cast<QLabel*>(q)->setPixmap(pm);
      }
      static_cast<QLabel*>(q)->setScaledContents(c.stretch);
      break;
    case WidgetKind::Button: {
      auto* b = static_cast<QPushButton*>(q);
      b->setText(textoBotao(c));
      b->setDefault(c.isDefault);
      break;
    }
    case WidgetKind::SpeedButton: {
      auto* b = static_cast<QToolButton*>(q);
      b->setText(textoBotao(c));
      b->setChecked(c.check == 1);
      break;
    }
    case WidgetKind::Edit:
    case WidgetKind::DatePicker: {
      auto* l = static_cast<QLineEdit*>(q);
      const QString text = qs(c.text);
      // Setting equal text would still move the caret and drop the selection, so it is compared
      // first.
      if (l->text() != text) l->setText(text);
      l->setReadOnly(c.readOnly);
      l->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
      // The caret of a focused control follows the model, except in a whole-text editor, where the
      // person moves it and the model's position would pull it back. An unfocused box is scrolled
      // to the start of its text.
      if (c.focused && !c.wholeText) l->setSelection(c.selStart, c.selLength);
      else if (!c.focused) l->setCursorPosition(0);
      if (c.selLength == 0 && c.focused && !c.wholeText) l->setCursorPosition(c.selStart);
      break;
    }
    case WidgetKind::Memo: {
      auto* p = static_cast<QPlainTextEdit*>(q);
      const QString text = plainText(c.text);
      // Setting the text resets caret, scroll position and undo history, so it is skipped when the
      // editor already shows it.
      if (p->toPlainText() != text) p->setPlainText(text);
      p->setReadOnly(c.readOnly);
      p->setLineWrapMode(c.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      break;
    }
    case WidgetKind::RichEdit: {
      auto* t = static_cast<QTextEdit*>(q);
      if (all || c.text != o.text || c.lineStyles.size() != o.lineStyles.size()) {
        t->clear();
        QTextCursor cur(t->document());
        const QStringList lines = plainText(c.text).split('\n');
        for (int i = 0; i < lines.size(); ++i) {
          QTextCharFormat f;
          // Lines past the end of lineStyles are written in the default format.
          if (std::size_t(i) < c.lineStyles.size()) {
            const LineStyleView& s = c.lineStyles[std::size_t(i)];
            if (s.color != clWindowText) f.setForeground(toColor(s.color, appPal, QPalette::Text));
            f.setFontWeight(s.style & fsBold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(s.style & fsItalic);
            f.setFontUnderline(s.style & fsUnderline);
          }
          // A new block is opened before every line but the first, so the document has exactly as
          // many blocks as lines and no blank one at its end.
          if (i) cur.insertBlock();
          cur.insertText(lines[i], f);
        }
      }
      t->setReadOnly(true);  // its lines change only through the program or typed keys
      break;
    }
    case WidgetKind::CheckBox: {
      auto* b = static_cast<QCheckBox*>(q);
      b->setText(qs(c.caption));
      b->setCheckState(c.check == 1 ? Qt::Checked : c.check == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
      break;
    }
    case WidgetKind::RadioButton: {
      auto* r = static_cast<QRadioButton*>(q);
      r->setText(qs(c.caption));
      r->setChecked(c.check == 1);
      break;
    }
    case WidgetKind::ComboBox: {
      auto* cb = static_cast<QComboBox*>(q);
      // Equal values mean the combo is in the wrong mode: editable yet read-only, or neither.
      // Switching to editable creates a new line edit, so its signal is connected each time that
      // happens.
      if (cb->isEditable() == c.readOnly) {
        cb->setEditable(!c.readOnly);
        if (QLineEdit* l = cb->lineEdit())
          QObject::connect(l, &QLineEdit::textEdited, this, [this, &w, cb] { typed(w, cb); });
      }
      if (all || c.items != o.items) {
        // Clearing and refilling moves the current index, and setting the index rewrites the edit
        // text. So items come first, then the index, and the text last.
        cb->clear();
        for (const std::string& i : c.items) cb->addItem(qs(i));
      }
      if (cb->currentIndex() != c.itemIndex) cb->setCurrentIndex(c.itemIndex);
      if (cb->isEditable() && cb->currentText() != qs(c.text)) cb->setEditText(qs(c.text));
      // A combo that isn't editable can't display a text that is none of its items; the
      // placeholder shows it while no item is current.
      if (!cb->isEditable() && c.itemIndex < 0 && !c.text.empty()) cb->setPlaceholderText(qs(c.text));
      break;
    }
    case WidgetKind::ListBox: {
      auto* l = static_cast<QListWidget*>(q);
      if (all || c.items != o.items) {
        l->clear();
        for (const std::string& i : c.items) l->addItem(qs(i));
      }
      for (int i = 0; i < l->count(); ++i)
        l->item(i)->setSelected(std::size_t(i) < c.selected.size() && c.selected[std::size_t(i)]);
      // NoUpdate moves the current row without touching the selection just set from the view.
      if (c.itemIndex >= 0 && c.itemIndex < l->count()) l->setCurrentRow(c.itemIndex, QItemSelectionModel::NoUpdate);
      break;
    }
    case WidgetKind::ProgressBar: {
      auto* p = static_cast<QProgressBar*>(q);
      // The range goes first because a progress bar ignores a value outside its present range.
      p->setRange(c.min, c.max);
      p->setValue(c.position);
      break;
    }
    case WidgetKind::TabSheet: {
      // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
      // grandparent.
      if (auto* tabs = qobject_cast<QTabWidget*>(q->parentWidget() ? q->parentWidget()->parentWidget() : nullptr)) {
        const int i = tabs->indexOf(q);
        if (i >= 0) {
          tabs->setTabText(i, qs(c.caption));
          tabs->setTabVisible(i, c.tabVisible);
          tabs->setTabEnabled(i, c.enabled);
        }
      }
      break;
    }
    case WidgetKind::PageControl: break;
    case WidgetKind::DataGrid:
    case WidgetKind::TableGrid:
    case WidgetKind::VerticalGrid: e.grid->Update(w.view, c); break;
    case WidgetKind::Bevel:
    case WidgetKind::ScrollBox:
    case WidgetKind::ToolBar:
    case WidgetKind::Other:
      break;
  }
  e.last = c;
  e.fresh = false;
}

/// Deletes a control's widget (and so its children's) and forgets their entries.
static void dropEntry(FormWindow& w, const std::string& key) {
  // The caller's key must not be a reference to a key in the map, because the loop erases entries
  // while still comparing with it.
  auto it = w.entries.find(key);
  if (it == w.entries.end()) return;
  QWidget* widget = it->second.widget;
  // The slash after the prefix keeps relatives apart: dropping "/Painel" takes "/Painel/Nome" but
  // not "/Painel2". The entries go before the widget, so no entry is left pointing at a deleted
  // child.
  for (auto j = w.entries.begin(); j != w.entries.end();)
    j = j->first == key || j->first.rfind(key + "/", 0) == 0 ? w.entries.erase(j) : std::next(j);
  delete widget;
}

// Makes the window match a view: title and menu, then controls, then the sizes that depend on
// them, then captions, and focus last. `updating` stays on until the widgets are settled, which
// keeps their signals from being taken for the person's input.
void TQtWindowSystem::Impl::refresh(FormWindow& w, const FormView& v) {
  w.updating = true;
  w.view = v;
  w.top->setObjectName(qs(v.name));
  if (w.top->windowTitle() != qs(v.caption)) w.top->setWindowTitle(qs(v.caption));
  // Qt applies modality when a window is shown, so it is set only while the window is still
  // hidden.
  if (v.modal && !w.top->isVisible()) w.top->setWindowModality(Qt::ApplicationModal);
  if (explicitColor(v.color)) {
    QPalette pal = w.client->palette();
    pal.setColor(QPalette::Window, toColor(v.color, QApplication::palette(), QPalette::Window));
    w.client->setPalette(pal);
  }
  w.client->setFont(toFont(v.font));

  // Main menu, rebuilt when it changed.
  const std::vector<MenuItemView> none;
  const std::vector<MenuItemView>& menu =
      v.mainMenu >= 0 ? v.menus[std::size_t(v.mainMenu)] : none;
  // hasMainMenu marks the first pass; comparing alone can't tell a bar not yet built from a form
  // with an empty menu.
  if (!w.hasMainMenu || !sameItems(menu, w.mainMenu)) {
    w.bar->clear();
    auto leaf = [this](QAction* a, const MenuItemView& i) {
      const std::string name = i.name;
      QObject::connect(a, &QAction::triggered, this,
                       [this, name] { Enqueue(Act(ActionKind::Click, name)); });
    };
    for (const MenuItemView& top : menu) {
      if (!top.visible || top.line) continue;
      if (top.items.empty()) {
        QAction* a = w.bar->addAction(qs(top.caption));
        const std::string name = top.name;
        QObject::connect(a, &QAction::triggered, this,
                         [this, name] { Enqueue(Act(ActionKind::Click, name)); });
        continue;
      }
      QMenu* m = w.bar->addMenu(qs(top.caption));
      m->setEnabled(top.enabled);
      fillMenu(m, top.items, leaf);
    }
    w.bar->setVisible(!menu.empty());
    w.mainMenu = menu;
    w.hasMainMenu = true;
  }

  // Controls: kept by key, made when new, dropped (with their children) when gone.
  std::vector<std::string> keys(v.controls.size());
  std::map<std::string, int> unnamed;
  for (std::size_t i = 0; i < v.controls.size(); ++i) {
    const ControlView& c = v.controls[i];
    const std::string parentKey = c.parent < 0 ? std::string() : keys[std::size_t(c.parent)];
    std::string key = parentKey + "/";
    if (!c.name.empty()) key += c.name;
    else key += "#" + c.className + "#" + std::to_string(unnamed[parentKey + c.className]++);
    keys[i] = key;
    auto it = w.entries.find(key);
    if (it != w.entries.end() && it->second.kind != c.kind) {
      // Another kind of control took the name: the old widget and its children go.
      dropEntry(w, key);
      it = w.entries.end();
    }
    if (it == w.entries.end()) {
      // The parent's entry already exists, having been made earlier in this loop, and inserting
      // into a std::map leaves the reference valid.
      Entry* parentEntry = c.parent < 0 ? nullptr : &w.entries[parentKey];
      QWidget* parent = parentEntry ? parentEntry->inner : w.client;
      it = w.entries.emplace(key, make(w, c, parent, parentEntry)).first;
    }
    apply(w, it->second, c, int(i));
  }
  // Gone controls, parents first (deleting a widget deletes its children).
  std::vector<std::string> gone;
  for (const auto& [key, e] : w.entries)
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) gone.push_back(key);
  // A child's key starts with its parent's and is therefore longer, so sorting by length puts
  // parents first. By the time a child's turn comes its entry is gone and dropEntry returns at
  // once.
  std::sort(gone.begin(), gone.end(), [](const std::string& a, const std::string& b) {
    return a.size() < b.size();
  });
  for (const std::string& key : gone) dropEntry(w, key);
  // From here on keys and view match again, and the code below may look up entries by control
  // index.
  w.keys = std::move(keys);

  // Page controls show their active sheet; scroll boxes take their contents' size.
  for (std::size_t i = 0; i < v.controls.size(); ++i) {
    const ControlView& c = v.controls[i];
    Entry& e = w.entries[w.keys[i]];
    // Done after the loop because the active sheet comes later in the list than its page control,
    // so its widget may not have existed until now.
    if (c.kind == WidgetKind::PageControl && c.activePage >= 0) {
      auto* tabs = static_cast<QTabWidget*>(e.widget);
      QWidget* page = w.entries[w.keys[std::size_t(c.activePage)]].widget;
      if (tabs->currentWidget() != page) tabs->setCurrentWidget(page);
    } else if (c.kind == WidgetKind::ScrollBox) {
      e.inner->adjustSize();
    }
  }

  // The client area: the form's size, or what its controls need.
  QSize size(v.width, v.height);
  if (size.width() <= 0 || size.height() <= 0) {
    QRect box;
    for (const ControlView& c : v.controls)
      if (c.parent < 0 && c.visible) {
        const QSize def = defaultSize(c.kind);
        box |= QRect(c.left, c.top, c.width > 0 ? c.width : def.width(),
                     c.height > 0 ? c.height : def.height());
      }
    // QRect's right edge is the last pixel inside, so +9 leaves a margin of 8: a button at 10 with
    // width 75 ends at pixel 84, and the client is 93 wide. With no visible control the box is
    // empty and the minimum of 120 x 40 applies.
    size = QSize(box.right() + 9, box.bottom() + 9).expandedTo(QSize(120, 40));
  }
  if (w.client->size() != size) w.client->setFixedSize(size);
  // The window within the screen: a form larger than the room the screen offers (less the frame the window
  // manager draws around it) scrolls.
  QSize vista = size;
  if (const QScreen* tela = w.top->screen()) {
    // The frame's size is known only once the window is on screen. On the first turn it counts as
    // zero, and a later turn takes it off the room available.
    const QSize moldura = w.top->isVisible() ? w.top->frameGeometry().size() - w.top->geometry().size() : QSize(0, 0);
    const QSize livre = tela->availableGeometry().size() - moldura - QSize(0, w.bar->isVisible() ? w.bar->height() : 0);
    if (livre.width() > 0 && livre.height() > 0) vista = size.boundedTo(livre);
  }
  if (w.vista->size() != vista) w.vista->setFixedSize(vista);
  placeLegendas(w);
  w.updating = false;
  mirrorFocus(w);
}

void TQtWindowSystem::Impl::mirrorFocus(FormWindow& w) {
  // The first control marked as focused gets the keyboard. With none, the client takes it, so that
  // key presses still land in this form window and reach the model.
  for (std::size_t i = 0; i < w.view.controls.size(); ++i)
    if (w.view.controls[i].focused) {
      QWidget* q = w.entries[w.keys[i]].widget;
      if (QApplication::focusWidget() != q) q->setFocus(Qt::OtherFocusReason);
      return;
    }
  w.client->setFocus(Qt::OtherFocusReason);
}

// ---- public ----------------------------------------------------------------------------

bool WindowDisplayAvailable() {
  // Looks just for a non-empty variable and opens no display, so it can be asked before any
  // application object exists.
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* s = std::getenv(v); s && *s) return true;
  return false;
}

TQtWindowSystem::TQtWindowSystem() : d(std::make_unique<Impl>(*this)) {
  // QApplication keeps references to argc and argv for as long as it lives, hence statics and not
  // locals.
  static int argc = 1;
  static char name[] = "NotasEntrada";
  static char* argv[] = {name, nullptr};
  d->start(argc, argv);
}

// The caller's argc and argv must stay valid as long as the application object made from them.
TQtWindowSystem::TQtWindowSystem(int& argc, char** argv) : d(std::make_unique<Impl>(*this)) {
  d->start(argc, argv);
}

TQtWindowSystem::~TQtWindowSystem() {
  // The override cursor belongs to the application, which may outlive this object.
  if (d->waitCursor) QGuiApplication::restoreOverrideCursor();
}

// Shows the form's current state and returns the next thing the person did. It refreshes the
// window, runs a requested popup menu, then waits in an event loop until something is queued.
// False means there is no action to return, as after a shutdown.
bool TQtWindowSystem::NextAction(const FormView& form, TRowSource& rows, UserAction& action) {
  if (d->shutdown) return false;
  FormWindow& w = d->window(form);
  // Set before refresh, so Rows() already answers while the grids take their update.
  d->rows = &rows;
  d->refresh(w, form);
  if (!w.top->isVisible()) {
    w.top->show();
    w.top->raise();
    w.top->activateWindow();
  }
  // A popup waits while older actions are still queued, as these must reach the model first.
  // Choosing an item queues a Click on it; dismissing the menu queues nothing, and the call goes
  // on to wait.
  if (form.popup >= 0 && d->queue.empty()) {
    QMenu menu(w.top);
    fillMenu(&menu, form.menus[std::size_t(form.popup)],
             [](QAction* a, const MenuItemView& i) { a->setData(qs(i.name)); });
    QWidget* at = form.popupControl >= 0 ? w.entries[w.keys[std::size_t(form.popupControl)]].widget
                                         : w.client;
    d->waiting();
    if (QAction* chosen = menu.exec(at->mapToGlobal(at->rect().center())))
      d->Enqueue(Act(ActionKind::Click, chosen->data().toString().toStdString()));
  }
  QTimer timer;
  timer.setSingleShot(true);
  if (RealTimeTimers && form.timerDue >= 0) {
    const long long due = form.timerDue;
    QObject::connect(&timer, &QTimer::timeout, d.get(), [this, due] {
      UserAction a = Act(ActionKind::Wait);
      // The action reports the time waited in milliseconds. The cap of 1 << 30 keeps a very long
      // wait within an int, and the same cap with a minimum of 1 is used to start the timer. Being
      // local, the timer ends with this call.
      a.index = int(std::min<long long>(due, 1 << 30));
      d->Enqueue(std::move(a));
    });
    timer.start(int(std::min<long long>(std::max<long long>(due, 1), 1 << 30)));
  }
  // bytes on a watched descriptor (a serial reader) wake the loop; the application serves them
  std::vector<std::unique_ptr<QSocketNotifier>> descritores;
  if (Application)
    for (int fd : Application->WatchedDescriptors()) {
      auto n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      QObject::connect(n.get(), &QSocketNotifier::activated, d.get(), [this, p = n.get()] {
        // A notifier keeps firing while bytes lie unread, and they are read only after this call
        // returns. Switched off, it queues a single Wait; the next call makes new notifiers.
        p->setEnabled(false);
        UserAction a = Act(ActionKind::Wait);
        a.index = 0;
        d->Enqueue(std::move(a));
      });
      descritores.push_back(std::move(n));
    }
  // With an action in hand no loop is run at all. The shutdown flag is tested again since it may
  // have been set while the popup menu was open.
  if (d->queue.empty() && !d->shutdown) {
    QEventLoop loop;
    d->loop = &loop;
    d->waiting();
    loop.exec();
    // The loop is a local about to go; Enqueue and Shutdown test this pointer before they quit it.
    d->loop = nullptr;
  }
  d->rows = nullptr;
  // The loop ended without an action, as on shutdown. One queued before the shutdown is still
  // returned below, and the next call then answers false.
  if (d->queue.empty()) return false;
  action = std::move(d->queue.front());
  d->queue.pop_front();
  return true;
}

namespace {

// One row per button: its bit in the request's mask, its UTF-8 text and the result Dialog returns
// for it. Row order is also the order in which Dialog adds the buttons and picks the default.
struct ButtonName {
  TMsgDlgButtons bit;
  const char* text;
  int result;
};
// In the platform's order; the texts the Portuguese dialogs carry.
constexpr ButtonName kButtons[] = {
    {mbYes, "&Sim", mrYes},           {mbNo, "&Não", mrNo},
    {mbOK, "OK", mrOk},               {mbCancel, "Cancelar", mrCancel},
    {mbAbort, "&Abortar", mrAbort},   {mbRetry, "&Repetir", mrRetry},
    {mbIgnore, "&Ignorar", mrIgnore}, {mbAll, "&Todos", mrAll},
    {mbNoToAll, "N&ão para todos", mrNoToAll}, {mbYesToAll, "Sim para t&odos", mrYesToAll},
    {mbClose, "&Fechar", mrClose},
};

QMessageBox::Icon iconOf(TMsgDlgType t) {
  switch (t) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

/// "XML|*.xml|Todos|*.*" as Qt's "XML (*.xml)" list.
QStringList nameFilters(const std::string& filter) {
  QStringList parts = qs(filter).split('|');
  QStringList out;
  // Parts are taken in pairs, so a description without a pattern at the end is dropped and an
  // empty filter gives an empty list. "Imagens|*.png;*.jpg" becomes "Imagens (*.png *.jpg)", as Qt
  // separates patterns with spaces.
  for (int i = 0; i + 1 < parts.size(); i += 2)
    out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return out;
}

}  // namespace

// Runs one modal dialog and returns its result code and value. The program calls it in the midst
// of its own work, so the row source and the wait cursor are put aside first, and the two local
// guards bring them back on every return path.
DialogAnswer TQtWindowSystem::Dialog(const DialogRequest& r) {
  QWidget* parent = d->dialogParent();
  TRowSource* rows = d->rows;
  d->rows = nullptr;  // the program is in the middle of its work
  struct Restore {
    Impl& d;
    TRowSource* rows;
    ~Restore() { d.rows = rows; }
  } restore{*d, rows};
  const bool busy = d->waitCursor;
  // The person has to answer, so the hourglass is lifted while the dialog is open. waitCursor
  // itself stays as it was, and the guard below sets the cursor again.
  if (busy) QGuiApplication::restoreOverrideCursor();
  struct Busy {
    bool on;
    ~Busy() {
      if (on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
  } again{busy};

  switch (r.kind) {
    case DialogKind::InputBox: {
      QInputDialog dlg(parent);
      dlg.setWindowTitle(qs(r.caption));
      dlg.setLabelText(qs(r.text));
      dlg.setTextValue(qs(r.value));
      dlg.setOkButtonText("OK");
      dlg.setCancelButtonText("Cancelar");
      d->waiting();
      if (dlg.exec() == QDialog::Accepted) return {mrOk, dlg.textValue().toStdString()};
      return {mrCancel, {}};
    }
    case DialogKind::OpenDialog:
    case DialogKind::SaveDialog: {
      const bool open = r.kind == DialogKind::OpenDialog;
      QFileDialog dlg(parent, qs(r.caption), qs(r.text));
      dlg.setOption(QFileDialog::DontUseNativeDialog);
      dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
      dlg.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      dlg.setLabelText(QFileDialog::Accept, open ? "&Abrir" : "&Salvar");
      dlg.setLabelText(QFileDialog::Reject, "Cancelar");
      // These labels have no buddy: an "&" would show as it stands.
      dlg.setLabelText(QFileDialog::FileName, "Nome:");
      dlg.setLabelText(QFileDialog::FileType, "Tipo:");
      const QStringList filtros = nameFilters(r.filter);
      if (!filtros.isEmpty()) dlg.setNameFilters(filtros);
      // filterIndex counts from 1. On acceptance the chosen filter's position goes back the same
      // way, and as indexOf gives -1 with no filters, the answer is then 0.
      if (r.filterIndex >= 1 && r.filterIndex <= filtros.size()) dlg.selectNameFilter(filtros[r.filterIndex - 1]);
      if (!r.value.empty()) dlg.selectFile(qs(r.value));
      d->waiting();
      if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        return {mrOk, dlg.selectedFiles().front().toStdString(), int(filtros.indexOf(dlg.selectedNameFilter())) + 1};
      return {mrCancel, {}};
    }
    case DialogKind::FolderDialog: {
      QFileDialog dlg(parent, qs(r.caption), qs(r.value));
      dlg.setOption(QFileDialog::DontUseNativeDialog);
      dlg.setFileMode(QFileDialog::Directory);
      dlg.setOption(QFileDialog::ShowDirsOnly);
      dlg.setLabelText(QFileDialog::Accept, "&Selecionar");
      dlg.setLabelText(QFileDialog::Reject, "Cancelar");
      dlg.setLabelText(QFileDialog::FileName, "Pasta:");
      d->waiting();
      if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        return {mrOk, dlg.selectedFiles().front().toStdString()};
      return {mrCancel, {}};
    }
    case DialogKind::PrintDialog: {
      QDialog dlg(parent);
      dlg.setWindowTitle(qs(r.caption.empty() ? "Imprimir" : r.caption));
      auto* grade = new QGridLayout(&dlg);
      auto* impressora = new QComboBox(&dlg);
      // Editable, so that a printer outside the list can be typed and the requested one is shown
      // even when it isn't among the items.
      impressora->setEditable(true);
      for (const std::string& p : r.items) impressora->addItem(qs(p));
      impressora->setCurrentText(qs(r.value));
      auto* copias = new QSpinBox(&dlg);
      copias->setRange(1, 999);
      auto* rotuloImpressora = new QLabel("&Impressora:", &dlg);
      rotuloImpressora->setBuddy(impressora);
      auto* rotuloCopias = new QLabel("&Cópias:", &dlg);
      rotuloCopias->setBuddy(copias);
      grade->addWidget(rotuloImpressora, 0, 0);
      grade->addWidget(impressora, 0, 1);
      grade->addWidget(rotuloCopias, 1, 0);
      grade->addWidget(copias, 1, 1);
      auto* botoes = new QDialogButtonBox(&dlg);
      botoes->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
      botoes->addButton("Cancelar", QDialogButtonBox::RejectRole);
      QObject::connect(botoes, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
      QObject::connect(botoes, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
      grade->addWidget(botoes, 2, 0, 1, 2);
      d->waiting();
      if (dlg.exec() != QDialog::Accepted) return {mrCancel, r.value};
      // Two answers share one string: the printer's name, a line feed, then the number of copies,
      // as in "Laser\n2".
      return {mrOk, impressora->currentText().trimmed().toStdString() + "\n" + std::to_string(copias->value())};
    }
    case DialogKind::MessageDlg:
    case DialogKind::MessageBox:
    case DialogKind::ShowMessage:
    case DialogKind::ShowModal:
    case DialogKind::Clipboard:
      break;
  }
  QMessageBox box(iconOf(r.type), qs(r.caption), qs(r.text), QMessageBox::NoButton, parent);
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  // A request that names no buttons gets OK, so the box can always be answered.
  const TMsgDlgButtons wanted = r.buttons ? r.buttons : mbOK;
  for (const ButtonName& b : kButtons) {
    if (!(wanted & b.bit)) continue;
    const QMessageBox::ButtonRole role =
        b.result == mrCancel || b.result == mrNo || b.result == mrAbort
            ? QMessageBox::RejectRole
            : QMessageBox::AcceptRole;
    buttons.emplace_back(box.addButton(QString::fromUtf8(b.text), role), b.result);
  }
  // The default is the first button, or the one MB_DEFBUTTON2/3 names.
  const std::size_t def = r.kind == DialogKind::MessageBox ? (r.flags >> 8) & 3 : 0;
  if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(
                            buttons[std::min(def, buttons.size() - 1)].first));
  // Escape and the window's close button answer with the first of these results the box offers: a
  // Yes and No box gives No, a box with just OK gives OK.
  for (int escape : {mrCancel, mrNo, mrOk, mrClose})
    if (auto it = std::find_if(buttons.begin(), buttons.end(),
                               [&](const auto& b) { return b.second == escape; });
        it != buttons.end()) {
      box.setEscapeButton(it->first);
      break;
    }
  d->waiting();
  box.exec();
  for (const auto& [button, result] : buttons)
    if (box.clickedButton() == button) return {result, r.value};
  // Reached when the box closed without one of its listed buttons being clicked; that counts as a
  // cancel.
  return {mrCancel, r.value};
}

// An id without a window is ignored, so closing twice does no harm. Erasing the entry deletes the
// window with all its widgets, and a later turn of the same form would build a new one.
void TQtWindowSystem::CloseWindow(std::uint64_t formId) {
  auto it = d->windows.find(formId);
  if (it == d->windows.end()) return;
  it->second->top->hide();
  d->windows.erase(it);
}

void TQtWindowSystem::Shutdown() {
  // The flag is set before anything is closed. The dialog, menu or loop that ends below returns to
  // code that may come round to NextAction again, which must then find it.
  d->shutdown = true;
  if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) menu->close();
  if (d->loop) d->loop->quit();
}

void TQtWindowSystem::SetCursor(int cursor) {
  const bool wait = cursor == crHourGlass || cursor == crSQLWait;
  // Calls that change nothing stop here, so at most one override is on Qt's cursor stack and a
  // single restore takes it off.
  if (wait == d->waitCursor) return;
  d->waitCursor = wait;
  if (wait) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else QGuiApplication::restoreOverrideCursor();
  // Shown at once: the program is busy and the loop will not turn until it is done.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace platform::vcl
