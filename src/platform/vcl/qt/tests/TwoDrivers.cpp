// TwoDrivers.cpp - the two players of a table of user actions, and the
// photograph of a form's window on a real display.
#include "TwoDrivers.h"

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/cxGrid.h"
#include "platform/vcl/qt/QtWindows.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <set>
#include <string_view>

namespace windowtest {

using namespace platform::vcl;

namespace {

// Turns a step's button text into the result queued with Reply. Text other than the three tested,
// "OK" included, gives mrOk, whereas the window player must find a button with exactly that text.
int answerOf(std::string_view button) {
  if (button == "Sim") return mrYes;
  if (button == "Não") return mrNo;
  if (button == "Cancelar") return mrCancel;
  return mrOk;
}

/// The record number of a 1-based view position (a table grid may be sorted).
int recordAt(TCustomForm& form, const Step& s) {
  const int position = std::atoi(s.arg);
  // ViewOrder() holds record indexes from 0, so the position loses 1 going in and the record gains
  // 1 coming out. With four entities sorted descending, position 1 reads element 0, which is 3,
  // and gives record 4.
  if (auto* g = dynamic_cast<TcxGrid*>(form.FindComponent(s.target)))
    return g->FocusedView()->ViewOrder().at(std::size_t(position - 1)) + 1;
  return position;
}

/// The step through UserInput, as the scripted driver runs it.
void perform(TCustomForm& f, const Step& s) {
  const std::string verb = s.verb;
  // For "key" the target holds the key's text, and for "menu" the item's name, which is clicked
  // like a control.
  if (verb == "type") UserType(f, s.target, s.arg);
  else if (verb == "key") UserKey(f, s.target);
  else if (verb == "click") UserClick(f, s.target);
  else if (verb == "dblclick") UserDblClick(f, s.target);
  else if (verb == "cell") UserClickCell(f, s.target, recordAt(f, s), s.column, s.ctrl ? ssCtrl : ssNone);
  else if (verb == "button") UserClickCellButton(f, s.target, recordAt(f, s), s.column);
  else if (verb == "title") UserTitleClick(f, s.target, s.column);
  else if (verb == "expand") UserExpand(f, s.target, recordAt(f, s), true);
  else if (verb == "popup") UserPopup(f, s.target);
  else if (verb == "select") UserSelect(f, s.target, std::atoi(s.arg));
  else if (verb == "menu") UserClick(f, s.target);
  else FAIL() << "unknown verb " << verb;
}

}  // namespace

// Queues the whole table before ShowModal starts: answers as dialog replies, the other steps as
// handlers under the form's name. ShowModal then works through them, and anything left over fails
// the test.
Played PlayScripted(TCustomForm& form, std::span<const Step> steps) {
  Played run;
  ClearTranscript();
  TScriptedDriver script;
  script.AutoOk = false;
  for (const Step& s : steps) {
    // An answer leaves no drawing, so eight steps with one answer give seven screens. PlayWindowed
    // keeps the same rule; otherwise ExpectSame would pair the wrong drawings.
    if (std::string_view(s.verb) == "answer") {
      script.Reply(answerOf(s.target));
      continue;
    }
    // The step is copied into the handler, which runs after this loop has ended; run is held by
    // reference and outlives ShowModal below.
    script.On(form.Name(), [&run, s](TCustomForm& f) {
      run.screens.push_back(RenderForm(f));
      perform(f, s);
    });
  }
  run.result = form.ShowModal();
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(script.Error(), "");
  run.transcript = TranscriptText();
  return run;
}

QWidget* FormWindow(const TCustomForm& form) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QString::fromStdString(form.Name())) return w;
  return nullptr;
}

QTableView* GridTable(QWidget* grid) {
  for (QTableView* t : grid->findChildren<QTableView*>())
    if (t->isVisible()) return t;
  return nullptr;
}

namespace {

Qt::Key qtKey(WORD vk) {
  // Letters, digits and function keys run without gaps in both sets, so the distance from the
  // first carries over: 'C' is 'A' + 2 and becomes Qt::Key_A + 2, which is Qt::Key_C.
  if (vk >= 'A' && vk <= 'Z') return Qt::Key(Qt::Key_A + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return Qt::Key(Qt::Key_0 + (vk - '0'));
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key(Qt::Key_F1 + (vk - VK_F1));
  switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    default: return Qt::Key_unknown;
  }
}


/// The header section whose title starts with the grid column's caption.
int sectionOf(TCustomForm& form, QTableView* t, const Step& s) {
  // A grid's column index is not a header section: hidden columns have no section and bands can
  // change the order. The caption is therefore taken from the form and searched for among the
  // titles.
  std::string caption;
  if (auto* g = dynamic_cast<TDBGrid*>(form.FindComponent(s.target)))
    caption = g->Columns(s.column).Title.Caption;
  else if (auto* cx = dynamic_cast<TcxGrid*>(form.FindComponent(s.target)))
    caption = cx->FocusedView()->Columns(s.column)->Caption;
  // The first title from the left that begins with the caption wins, so "Valor" is told from
  // "Valor 2" only while it stands before it.
  for (int i = 0; i < t->model()->columnCount(); ++i)
    if (t->model()->headerData(i, Qt::Horizontal).toString().startsWith(QString::fromStdString(caption)))
      return i;
  ADD_FAILURE() << "no title " << caption;
  return 0;
}

void clickCell(QTableView* t, int position, int section, Qt::KeyboardModifiers mods, bool twice,
               bool atButton = false) {
  const QModelIndex i = t->model()->index(position - 1, section);
  // Scrolling comes first: the rectangle below is in viewport coordinates, and a cell out of sight
  // would give a point outside the visible area.
  t->scrollTo(i);
  const QRect r = t->visualRect(i);
  const QPoint at = atButton ? QPoint(r.right() - 4, r.center().y()) : r.center();
  if (twice) QTest::mouseDClick(t->viewport(), Qt::LeftButton, mods, at);
  else QTest::mouseClick(t->viewport(), Qt::LeftButton, mods, at);
}

/// Key presses for each character; a Latin-1 letter comes with its own key code, as a keyboard gives it.
void typeKeys(QWidget* w, const QString& text) {
  for (QChar c : text) {
    // Beyond ASCII the upper-case code point serves as the key: 'ç' (U+00E7) gives 'Ç' (U+00C7),
    // the value of Qt::Key_Ccedilla, while the text sent stays 'ç'.
    if (c.unicode() < 0x80) QTest::keyClick(w, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
  }
}

/// The step as a person does it at the window: synthetic key and mouse events.
void act(TCustomForm& form, QWidget* top, const Step& s) {
  const std::string verb = s.verb;
  // May be null for "menu" and "key", whose target is not a control of this window, so the null
  // check comes after those two branches.
  QWidget* w = top->findChild<QWidget*>(QString::fromUtf8(s.target));
  if (verb == "menu") {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no popup menu for " << s.target;
    for (QAction* a : menu->actions())
      if (a->data().toString() == QString::fromUtf8(s.target)) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
    ADD_FAILURE() << "the menu has no item " << s.target;
    return;
  }
  if (verb == "key") {
    WORD key;
    TShiftState shift;
    ShortCutToKey(TextToShortCut(s.target), key, shift);
    Qt::KeyboardModifiers mods;
    if (shift & ssShift) mods |= Qt::ShiftModifier;
    if (shift & ssCtrl) mods |= Qt::ControlModifier;
    if (shift & ssAlt) mods |= Qt::AltModifier;
    // The key goes to the widget that holds the focus within this window, so where the previous
    // step left the focus decides who gets it.
    QTest::keyClick(top->focusWidget() ? top->focusWidget() : top, qtKey(key), mods);
    return;
  }
  ASSERT_NE(w, nullptr) << s.target;
  if (verb == "type") {
    // The click brings the focus in first, so entering the control has its effect before the first
    // character arrives.
    QTest::mouseClick(w, Qt::LeftButton);
    typeKeys(w, QString::fromUtf8(s.arg));
  } else if (verb == "click") {
    QTest::mouseClick(w, Qt::LeftButton);
  } else if (verb == "popup") {
    QTest::mouseClick(w, Qt::RightButton);
  } else if (verb == "select") {
    const int index = std::atoi(s.arg);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      QTest::mouseClick(combo, Qt::LeftButton);  // its list opens
      QAbstractItemView* list = combo->view();
      ASSERT_TRUE(list->isVisible()) << "the list did not open";
      // Arrows and Enter in the open list (a click this soon after opening is ignored by Qt).
      list->setCurrentIndex(list->model()->index(index, 0));
      QTest::keyClick(list, Qt::Key_Return);
    } else {
      const auto radios = w->findChildren<QRadioButton*>();
      ASSERT_LT(index, radios.size());
      QTest::mouseClick(radios[index], Qt::LeftButton);
    }
  } else if (verb == "dblclick" || verb == "cell" || verb == "button" || verb == "expand") {
    QTableView* t = GridTable(w);
    ASSERT_NE(t, nullptr);
    if (verb == "dblclick") {
      // On the current row (the indicator marks it), in the selected column.
      int row = 1;
      for (int r = 0; r < t->model()->rowCount(); ++r)
        if (t->model()->headerData(r, Qt::Vertical).toString() == "▶") row = r + 1;
      // A copy, so that the column can be replaced: a data grid is clicked in its selected column,
      // a table grid in the step's own.
      Step at = s;
      if (auto* g = dynamic_cast<TDBGrid*>(form.FindComponent(s.target))) at.column = g->SelectedIndex();
      clickCell(t, row, sectionOf(form, t, at), {}, true);
    } else if (verb == "cell" || verb == "button") {
      // The position is used without recordAt, because the window's rows already stand in view
      // order.
      clickCell(t, std::atoi(s.arg), sectionOf(form, t, s), s.ctrl ? Qt::ControlModifier : Qt::NoModifier,
                false, verb == "button");
    } else {
      clickCell(t, std::atoi(s.arg), 0, {}, false);  // the expander
    }
  } else if (verb == "title") {
    QTableView* t = GridTable(w);
    ASSERT_NE(t, nullptr);
    QHeaderView* h = t->horizontalHeader();
    const int sec = sectionOf(form, t, s);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(sec) + h->sectionSize(sec) / 2, h->height() / 2));
  } else {
    ADD_FAILURE() << "unknown verb " << verb;
  }
}

/// Clicks the dialog's button of that text (accelerator marks aside).
void answer(const char* button) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  ASSERT_NE(box, nullptr) << "no dialog for " << button;
  // text() returns a copy, so removing '&' leaves the button alone: "&Não" is compared as "Não".
  for (QAbstractButton* b : box->buttons())
    if (b->text().remove('&') == QString::fromUtf8(button)) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "the dialog has no button " << button;
}

}  // namespace

// Each wait of the program takes one step: OnWaiting sends the events, they become a queued
// action, and the program works on until it waits again, at the form or at a dialog the step has
// opened.
Played PlayWindowed(TCustomForm& form, std::span<const Step> steps) {
  Played run;
  ClearTranscript();
  TQtWindowSystem windows;
  // With the wall clock off, a slow run cannot fire a form's timer between two steps and make the
  // players differ.
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  std::size_t next = 0;
  windows.OnWaiting = [&] {
    const bool dialog = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
    // Returning without a step would leave the program waiting; Shutdown ends the wait, so the
    // form fails instead of hanging the test.
    if (next == steps.size()) {
      ADD_FAILURE() << "the program waits for more than the table holds";
      windows.Shutdown();
      return;
    }
    // next moves on before the step is played, so in the message below it is already this step's
    // number counted from 1.
    const Step& s = steps[next++];
    const bool answerStep = std::string_view(s.verb) == "answer";
    if (answerStep != dialog) {
      ADD_FAILURE() << "step " << next << " (" << s.verb << ") met " << (dialog ? "a dialog" : "the form");
      windows.Shutdown();
      return;
    }
    if (answerStep) {
      answer(s.target);
      return;
    }
    run.screens.push_back(RenderForm(form));
    QWidget* top = FormWindow(form);
    if (!top) {
      ADD_FAILURE() << "no window for " << form.Name();
      windows.Shutdown();
      return;
    }
    act(form, top, s);
  };
  run.result = form.ShowModal();
  EXPECT_EQ(next, steps.size()) << "steps left";
  run.transcript = TranscriptText();
  return run;
}

void ExpectSame(const Played& script, const Played& window) {
  // Has to hold before the loop, which reads both lists with one index; ASSERT leaves the function
  // here.
  ASSERT_EQ(window.screens.size(), script.screens.size());
  for (std::size_t i = 0; i < script.screens.size(); ++i)
    EXPECT_EQ(window.screens[i], script.screens[i]) << "before action " << i + 1;
  EXPECT_EQ(window.transcript, script.transcript);
  EXPECT_EQ(window.result, script.result);
}

bool OnRealDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform && std::string_view(platform) == "xcb";
}

void Photograph(TCustomForm& form, const Step& close) {
  const char* dir = std::getenv("TALVO_SCREENSHOT_DIR");
  TQtWindowSystem windows;
  windows.RealTimeTimers = false;
  TWindowDriver driver(windows);
  bool done = false;
  windows.OnWaiting = [&] {
    // A second wait means the closing step did not close the form, so the run is ended by force.
    if (done) return windows.Shutdown();
    done = true;
    QWidget* top = FormWindow(form);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    top->repaint();
    const QImage shot = top->screen()->grabWindow(0).toImage();
    const QString file = QString::fromUtf8(dir ? dir : ".") + "/" + QString::fromStdString(form.Name()) + ".png";
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
    // Something was drawn where the window is: more than a handful of colours.
    const QRect r = QRect(top->mapToGlobal(QPoint(0, 0)), top->size()).intersected(shot.rect());
    // Samples every third pixel both ways. The rectangle was cut to the picture because a window
    // may reach past the screen, where there is no pixel to read.
    std::set<QRgb> colours;
    for (int y = r.top(); y < r.bottom(); y += 3)
      for (int x = r.left(); x < r.right(); x += 3) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8u) << file.toStdString();
    act(form, top, close);
  };
  form.ShowModal();
  // Catches a form that closed before it ever waited, when none of the checks above ran.
  EXPECT_TRUE(done);
}

}  // namespace windowtest
