// Legibilidade_test.cpp - every form of the table (Telas.h) reached as a
// person reaches it and shown in a window at its own size, with the forms'
// face, on Qt's offscreen platform; what a person could not read is listed:
// two visible sibling controls that overlap, a caption or a button's text
// that does not fit its control, a button showing nothing, a control
// outside its parent (or its form), a data control with no caption or with
// its own caption left no room beside it (the box would show it only while
// empty), a grid column narrower than its title. Each form's picture is
// written to the build folder (<form>.png) for a look.
//
// A form's findings are compared with what conhecidos.txt still holds for
// it: a new finding fails, and so does one of the list no longer found (the
// list only shrinks).
#include "host/telas/Rastreador.h"
#include "host/telas/SuiteTelas.h"

#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/qt/QtWindows.h"
#include "platform/vcl/qt/tests/TwoDrivers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace telas {
namespace {

using namespace platform::vcl;

std::string texto(const QString& s) { return s.toStdString(); }

/// The text as drawn: an accelerator's '&' is not (a doubled one is one).
QString semAtalho(QString s) {
  s.replace("&&", QString(QChar(0x1)));
  s.remove('&');
  s.replace(QChar(0x1), "&");
  return s;
}

/// A control of the form (named in the model), or a data control's own caption.
bool doForm(const QWidget* w) {
  // A tab bar's scroll arrows are Qt's own.
  return !w->objectName().isEmpty() && !w->objectName().startsWith("qt_") &&
         !qobject_cast<const QTabBar*>(w->parentWidget());
}

class Achados {
 public:
  explicit Achados(QWidget& top) : m_top(top) {}

  std::set<std::string> lista;

  void confere(QWidget& w) {
    const QList<QWidget*> filhos = w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QWidget*> visiveis;
    for (QWidget* f : filhos)
      if (f->isVisibleTo(&m_top) && f->width() > 0 && f->height() > 0) visiveis.push_back(f);
    for (QWidget* f : visiveis) {
      if (doForm(f)) {
        textos(*f);
        // Outside its parent (a tab sheet is its page's size, not its own).
        if (!qobject_cast<QTabWidget*>(&w) && !w.rect().contains(f->geometry().adjusted(1, 1, -1, -1)) &&
            doForm(&w))
          lista.insert(nome(*f) + " fora de " + nome(w));
      }
      confere(*f);
    }
    for (std::size_t i = 0; i < visiveis.size(); ++i)
      for (std::size_t j = i + 1; j < visiveis.size(); ++j) {
        QWidget& a = *visiveis[i];
        QWidget& b = *visiveis[j];
        if (!doForm(&a) || !doForm(&b)) continue;
        const QRect r = a.geometry().intersected(b.geometry());
        if (r.width() > 1 && r.height() > 1) lista.insert(nome(a) + " sobre " + nome(b));
      }
  }

 private:
  static std::string nome(const QWidget& w) { return telas::texto(w.objectName()); }

  void textos(QWidget& w) {
    const QFontMetrics fm(w.font());
    auto cabe = [&](const QString& t, int folga) {
      if (t.isEmpty()) return;
      if (fm.horizontalAdvance(semAtalho(t)) + folga > w.width())
        lista.insert(nome(w) + ": \"" + telas::texto(semAtalho(t)) + "\" não cabe");
    };
    if (auto* l = qobject_cast<QLabel*>(&w); l && !l->wordWrap() && l->pixmap().isNull())
      cabe(l->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text(), 0);
    else if (qobject_cast<QCheckBox*>(&w) || qobject_cast<QRadioButton*>(&w))
      cabe(static_cast<QAbstractButton&>(w).text(), 18);
    else if (auto* b = qobject_cast<QAbstractButton*>(&w)) {
      // A button with neither text nor picture says nothing of what it does.
      if (semAtalho(b->text()).trimmed().isEmpty() && b->icon().isNull()) lista.insert(nome(w) + " sem texto");
      cabe(b->text(), 6);
    }
    else if (auto* g = qobject_cast<QGroupBox*>(&w)) cabe(g->title(), 12);
    for (QTableView* t : w.findChildren<QTableView*>(Qt::FindDirectChildrenOnly)) {
      QHeaderView* h = t->horizontalHeader();
      const QFontMetrics hm(h->font());
      for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        const QString titulo = t->model()->headerData(c, Qt::Horizontal).toString();
        if (hm.horizontalAdvance(titulo) + 8 > h->sectionSize(c))
          lista.insert(nome(w) + ": coluna \"" + telas::texto(titulo) + "\" mais estreita que o título");
      }
    }
  }

  QWidget& m_top;
};

/// No grid rows: the titles are what is read here.
class SemLinhas : public TRowSource {
 public:
  bool Row(int, int, GridRow&) override { return false; }
};

/// conhecidos.txt: "FORM: finding" lines; '#' comments.
std::multiset<std::string> conhecidos(const std::string& form) {
  std::ifstream in(std::string(TELAS_DIR) + "/janelas/conhecidos.txt");
  std::multiset<std::string> r;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    const auto dois = l.find(": ");
    if (dois != std::string::npos && l.substr(0, dois) == form) r.insert(l.substr(dois + 2));
  }
  return r;
}

using Legivel = SuiteTelas;

TEST_P(Legivel, AtItsSizeWithTheFormsFace) {
  const Tela& tela = GetParam();
  Rastreador r(tela);
  std::set<std::string> achados;
  bool mostrou = false;
  r.aoAlcancar = [&](TCustomForm& form) {
    const FormView v = DescribeForm(form, 1);
    // The form's own controls inside its bounds (its outer size: the frame is not counted against them).
    for (const ControlView& c : v.controls)
      if (c.parent < 0 && c.visible && !c.name.empty() &&
          (c.left + c.width > v.width || c.top + c.height > v.height || c.left < 0 || c.top < 0))
        achados.insert(c.name + " fora do formulário");
    for (const ControlView& c : v.controls) {
      const bool dado = c.kind == WidgetKind::Edit || c.kind == WidgetKind::Memo || c.kind == WidgetKind::ComboBox ||
                        c.kind == WidgetKind::ListBox || c.kind == WidgetKind::DatePicker ||
                        c.kind == WidgetKind::RichEdit;
      if (dado && c.label.empty()) {
        const auto* ctl = dynamic_cast<const TControl*>(form.FindComponent(c.name));
        if (ctl && ctl->Showing()) achados.insert(c.name + " sem legenda");
      }
    }
    TQtWindowSystem janelas;
    janelas.RealTimeTimers = false;
    SemLinhas linhas;
    janelas.OnWaiting = [&] {
      QWidget* top = windowtest::FormWindow(form);
      if (top) {
        mostrou = true;
        top->adjustSize();
        top->resize(std::max(top->width(), v.width), std::max(top->height(), v.height));
        Achados a(*top);
        a.confere(*top);
        // An own caption with no room beside its box: the box shows it only while empty.
        for (QLabel* l : top->findChildren<QLabel*>())
          if (l->objectName().endsWith(":legenda") && l->isHidden() && l->parentWidget()->isVisibleTo(top)) {
            const QString dono = l->objectName().chopped(int(std::strlen(":legenda")));
            auto* caixa = l->parentWidget()->findChild<QWidget*>(dono, Qt::FindDirectChildrenOnly);
            if (caixa && caixa->isVisibleTo(top)) achados.insert(texto(dono) + ": legenda sem lugar");
          }
        achados.insert(a.lista.begin(), a.lista.end());
        // The whole form, also where the screen is smaller than it and the window scrolls it.
        QWidget* folha = top;
        if (auto* vista = top->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) folha = vista->widget();
        const std::string foto = tela.aba ? form.Name() + "_" + tela.aba : form.Name();
        const QString arquivo = QString::fromUtf8(TELAS_FOTOS) + "/" + QString::fromStdString(foto) + ".png";
        EXPECT_TRUE(folha->grab().toImage().save(arquivo)) << arquivo.toStdString();
      }
      janelas.Shutdown();
    };
    UserAction nada;
    janelas.NextAction(v, linhas, nada);
    janelas.CloseWindow(1);
  };
  r.Executa();
  EXPECT_TRUE(r.alcancado) << tela.nome;
  EXPECT_TRUE(mostrou) << tela.nome;
  // TELAS_ACHADOS=1: every finding written to <build>/<form>.achados, for a look or the list.
  if (const char* grava = std::getenv("TELAS_ACHADOS"); grava && std::string(grava) == "1") {
    std::ofstream out(std::string(TELAS_FOTOS) + "/" + tela.nome + ".achados");
    for (const std::string& a : achados) out << tela.nome << ": " << a << "\n";
  }
  std::multiset<std::string> lista = conhecidos(tela.nome);
  std::string novos, resolvidos;
  for (const std::string& a : achados) {
    auto it = lista.find(a);
    if (it == lista.end()) novos += std::string(tela.nome) + ": " + a + "\n";
    else lista.erase(it);
  }
  for (const std::string& a : lista) resolvidos += std::string(tela.nome) + ": " + a + "\n";
  EXPECT_EQ(novos, "") << "found now";
  EXPECT_EQ(resolvidos, "") << "no longer found: take them off janelas/conhecidos.txt";
}

INSTANTIATE_TEST_SUITE_P(Telas, Legivel, ::testing::ValuesIn(kTelas), NomeDoTeste);

}  // namespace
}  // namespace telas
