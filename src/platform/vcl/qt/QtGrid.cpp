// QtGrid.cpp - grids as Qt table views over rows read on demand.
//
// The table model knows only the row count; a row is asked of the row
// source when the view paints it, and kept until the next refresh, so a
// grid over 100,000 rows reads what fits on screen, as one over 100 does.
// Scrolling is the view's own: it never moves the dataset. A data grid
// whose dataset has rows still to fetch grows as its last row comes into
// sight (fetchMore), as the dataset fetches them. Clicks become
// actions: a cell click (the row becomes current, check cells flip, a link
// starts; in a data grid the column is selected, its exit running first),
// a click at the right edge of a cell that shows its editor's button
// ("[...]", the hint as tool tip), a title click, the expander of a master
// row, a group row (opens or closes it), a double click. A vertical
// grid (caption and value per row) takes none. A data grid shows its selected column's cell in the current row
// the other way round; link cells are underlined.
#include "platform/vcl/qt/QtWindows_p.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace platform::vcl::qtw {

namespace {

constexpr int kExpanderWidth = 18;
constexpr int kButtonWidth = 18;  ///< the editor button at a cell's right edge
constexpr std::size_t kMaxCachedRows = 4096;
constexpr int kFetchRows = 100;  ///< rows a fetchMore adds

QString qs(const std::string& s) { return QString::fromStdString(s); }

Qt::Alignment alignmentOf(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: return Qt::AlignLeft | Qt::AlignVCenter;
    case TAlignment::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

bool sameColumns(const GridView& a, const GridView& b) {
  if (a.columns.size() != b.columns.size() || a.expandable != b.expandable) return false;
  for (std::size_t i = 0; i < a.columns.size(); ++i) {
    const GridColumnView &x = a.columns[i], &y = b.columns[i];
    if (x.index != y.index || x.caption != y.caption || x.width != y.width || x.check != y.check ||
        x.sort != y.sort || x.band != y.band || x.alignment != y.alignment)
      return false;
  }
  return true;
}

/// Rows of one grid level, fetched when the view asks for them.
class RowModel final : public QAbstractTableModel {
 public:
  RowModel(Sink& sink, QObject* parent) : QAbstractTableModel(parent), m_sink(sink) {}

  const GridView& view() const { return m_view; }
  int offset() const { return m_view.expandable ? 1 : 0; }

  /// True when the columns or the row count changed (the view was reset).
  bool set(const GridView& view, int grid, bool dataGrid) {
    const bool reset = !sameColumns(view, m_view) || view.rowCount != m_view.rowCount;
    if (reset) beginResetModel();
    m_view = view;
    m_grid = grid;
    m_dataGrid = dataGrid;
    m_cache.clear();
    if (reset) {
      endResetModel();
    } else if (rowCount() > 0 && columnCount() > 0) {
      emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
      emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    return reset;
  }

  /// The row at a view position; nullptr when it cannot be read now.
  const GridRow* row(int position) const {
    auto it = m_cache.find(position);
    if (it != m_cache.end()) return &it->second;
    TRowSource* rows = m_sink.Rows();
    if (!rows) return nullptr;
    GridRow r;
    if (!rows->Row(m_grid, position, r)) return nullptr;
    if (m_cache.size() >= kMaxCachedRows) m_cache.clear();
    return &m_cache.emplace(position, std::move(r)).first->second;
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : m_view.rowCount;
  }
  // Rows the dataset has not fetched yet: the view asks for them as its last row comes into sight.
  bool canFetchMore(const QModelIndex& parent) const override {
    return !parent.isValid() && m_view.more && m_sink.Rows();
  }
  void fetchMore(const QModelIndex& parent) override {
    if (!canFetchMore(parent)) return;
    int n = 0;
    while (n < kFetchRows && row(m_view.rowCount + n)) ++n;
    if (n < kFetchRows) m_view.more = false;
    if (n == 0) return;
    beginInsertRows({}, m_view.rowCount, m_view.rowCount + n - 1);
    m_view.rowCount += n;
    endInsertRows();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_view.columns.size()) + offset();
  }
  Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }

  QVariant data(const QModelIndex& index, int role) const override {
    const GridRow* r = row(index.row());
    if (!r) return {};
    const int c = index.column() - offset();
    if (!r->group.empty()) {  // a group row: its text across the row, bold
      if (c != 0) return {};
      if (role == Qt::DisplayRole)
        return QString(r->groupLevel * 2, ' ') + (r->expanded ? "▾ " : "▸ ") + qs(r->group);
      if (role != Qt::FontRole) return {};
      QFont f;
      f.setBold(true);
      return f;
    }
    if (c < 0) return role == Qt::DisplayRole ? QVariant(r->expanded ? "−" : "+") : QVariant();
    if (std::size_t(c) >= r->cells.size()) return {};
    const GridCell& cell = r->cells[std::size_t(c)];
    const QPalette& pal = QApplication::palette();
    const bool mark = m_dataGrid && r->current;  // a data grid marks its current row
    // ... and, inside it, the selected column's cell the other way round
    const bool cellMark = mark && c == m_view.selected;
    switch (role) {
      case Qt::DisplayRole:
        if (cell.check >= 0) return {};
        return qs(cell.text) + (cell.button ? QString(" [...]") : QString());
      case Qt::ToolTipRole: return cell.hint.empty() ? QVariant() : QVariant(qs(cell.hint));
      case Qt::CheckStateRole:
        return cell.check < 0 ? QVariant() : QVariant(cell.check ? Qt::Checked : Qt::Unchecked);
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(m_view.columns[std::size_t(c)].alignment));
      case Qt::ForegroundRole:
        if (cellMark) return pal.color(QPalette::Highlight);
        if (mark) return pal.color(QPalette::HighlightedText);
        if (cell.link) return pal.color(QPalette::Link);
        return explicitColor(cell.textColor) || cell.textColor != clWindowText
                   ? QVariant(toColor(cell.textColor, pal, QPalette::Text))
                   : QVariant();
      case Qt::BackgroundRole:
        if (cellMark) return pal.color(QPalette::Base);
        if (mark) return pal.color(QPalette::Highlight);
        return cell.color != clWindow ? QVariant(toColor(cell.color, pal, QPalette::Base))
                                      : QVariant();
      case Qt::FontRole: {
        if (!cell.style && !cellMark && !cell.link) return {};
        QFont f;
        if (cellMark) f.setBold(true);
        if (cell.link) f.setUnderline(true);
        if (cell.style & fsBold) f.setBold(true);
        f.setItalic(cell.style & fsItalic);
        if (cell.style & fsUnderline) f.setUnderline(true);
        f.setStrikeOut(cell.style & fsStrikeOut);
        return f;
      }
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) {
      if (section != m_view.current) return QString();
      const GridRow* r = row(section);
      return r && r->inserting ? QString("*") : QString("▶");
    }
    const int c = section - offset();
    if (c < 0 || std::size_t(c) >= m_view.columns.size()) return QString();
    const GridColumnView& col = m_view.columns[std::size_t(c)];
    return qs(col.caption) + (col.sort > 0 ? " ▲" : col.sort < 0 ? " ▼" : "");
  }

 private:
  Sink& m_sink;
  GridView m_view;
  int m_grid = -1;
  bool m_dataGrid = false;
  mutable std::unordered_map<int, GridRow> m_cache;
};

/// A strip of labelled spans aligned with the table's columns: the bands
/// above the titles, the footer below the rows.
class Strip final : public QWidget {
 public:
  struct Span {
    int first, last;  ///< model columns
    QString text;
  };
  Strip(QTableView& table, bool header, QWidget* parent)
      : QWidget(parent), m_table(table), m_header(header) {}
  /// Its accessible name reads the spans' texts, " | " between them.
  void setSpans(std::vector<Span> spans) {
    m_spans = std::move(spans);
    QStringList texts;
    for (const Span& s : m_spans) texts << s.text;
    setAccessibleName(texts.join(" | "));
    setFixedHeight(fontMetrics().height() + 8);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QHeaderView* h = m_table.horizontalHeader();
    const int x0 = m_table.frameWidth() +
                   (m_table.verticalHeader()->isVisible() ? m_table.verticalHeader()->width() : 0);
    for (const Span& s : m_spans) {
      int x = h->sectionViewportPosition(s.first), w = 0;
      for (int c = s.first; c <= s.last; ++c) w += h->sectionSize(c);
      const QRect r(x0 + x, 0, w, height());
      if (m_header) {
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.text = s.text;
        opt.textAlignment = Qt::AlignCenter;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
      } else {
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, s.text);
      }
    }
  }

 private:
  QTableView& m_table;
  bool m_header;
  std::vector<Span> m_spans;
};

QTableView* makeTable(RowModel*& model, Sink& sink, QWidget* parent) {
  auto* t = new QTableView(parent);
  model = new RowModel(sink, t);
  t->setModel(model);
  t->setSelectionMode(QAbstractItemView::NoSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setWordWrap(false);
  t->setFocusPolicy(Qt::StrongFocus);
  t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 4);
  t->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  t->horizontalHeader()->setHighlightSections(false);
  t->horizontalHeader()->setSectionsClickable(true);
  return t;
}

}  // namespace

struct GridWidget::Impl {
  explicit Impl(Sink& s) : sink(s) {}
  Sink& sink;
  std::string name;
  QTableView* table = nullptr;
  RowModel* model = nullptr;
  Strip* bands = nullptr;
  Strip* footer = nullptr;
  QTableView* detail = nullptr;
  RowModel* detailModel = nullptr;
  int lastCurrent = -2;
  bool clickable = true;  ///< a vertical grid only shows its rows

  void applyWidths(QTableView& t, const RowModel& m) {
    QHeaderView* h = t.horizontalHeader();
    if (m.offset()) h->resizeSection(0, kExpanderWidth);
    // A column is at least as wide as its title, so that the title reads whole.
    const QFontMetrics fm(h->font());
    for (std::size_t c = 0; c < m.view().columns.size(); ++c) {
      const GridColumnView& col = m.view().columns[c];
      h->resizeSection(int(c) + m.offset(), std::max(col.width, fm.horizontalAdvance(qs(col.caption)) + 10));
    }
  }

  /// The model columns' spans of the bands and of the footer texts.
  void updateStrips(const GridView& g) {
    const int off = model->offset();
    std::vector<Strip::Span> bandSpans, footSpans;
    for (std::size_t c = 0; c < g.columns.size(); ++c) {
      const int band = g.columns[c].band;
      const QString text =
          band >= 0 && std::size_t(band) < g.bands.size() ? qs(g.bands[std::size_t(band)]) : "";
      if (!bandSpans.empty() && band >= 0 && bandSpans.back().text == text &&
          g.columns[c - 1].band == band)
        bandSpans.back().last = int(c) + off;
      else
        bandSpans.push_back({int(c) + off, int(c) + off, text});
      if (c < g.footer.size()) footSpans.push_back({int(c) + off, int(c) + off, qs(g.footer[c])});
    }
    bands->setVisible(!g.bands.empty());
    bands->setSpans(std::move(bandSpans));
    footer->setVisible(!g.footer.empty());
    footer->setSpans(std::move(footSpans));
  }

  /// The click on a cell at a view position (`onButton`: at its right edge,
  /// where a button cell shows its button); false when its row cannot be read now.
  bool cellAction(int position, int column, Qt::KeyboardModifiers mods, UserAction& a,
                  bool onButton = false) const {
    const GridRow* r = model->row(position);
    if (!r || model->view().columns.empty()) return false;
    a.name = name;
    a.index = r->record;
    if (!r->group.empty()) {  // a group row opens or closes
      a.kind = ActionKind::ExpandGroup;
      a.index = position;
      a.on = !r->expanded;
      return true;
    }
    const int c = column - model->offset();
    if (c < 0) {
      a.kind = ActionKind::Expand;
      a.on = !r->expanded;
      return true;
    }
    const bool button = onButton && std::size_t(c) < r->cells.size() && r->cells[std::size_t(c)].button;
    a.kind = button ? ActionKind::CellButton : ActionKind::CellClick;
    a.column = model->view().columns[std::size_t(c)].index;
    a.shift = toShift(mods);
    return true;
  }
};

GridWidget::GridWidget(Sink& sink, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>(sink)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  d->table = makeTable(d->model, sink, this);
  d->bands = new Strip(*d->table, true, this);
  d->footer = new Strip(*d->table, false, this);
  d->detail = makeTable(d->detailModel, sink, this);
  d->detail->setVisible(false);
  d->bands->setObjectName("bands");
  d->footer->setObjectName("footer");
  d->bands->setVisible(false);
  d->footer->setVisible(false);
  layout->addWidget(d->bands);
  layout->addWidget(d->table, 2);
  layout->addWidget(d->footer);
  layout->addWidget(d->detail, 1);
  for (QWidget* w : {d->table->viewport(), d->table->horizontalHeader()->viewport(),
                     d->table->verticalHeader()->viewport(), d->detail->viewport(),
                     d->detail->horizontalHeader()->viewport(),
                     d->detail->verticalHeader()->viewport()})
    w->installEventFilter(this);
  auto repaintStrips = [this] {
    d->bands->update();
    d->footer->update();
  };
  connect(d->table->horizontalHeader(), &QHeaderView::sectionResized, this, repaintStrips);
  connect(d->table->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintStrips);
}

GridWidget::~GridWidget() = default;

void GridWidget::Update(const FormView& form, const ControlView& control) {
  d->name = control.name;
  if (control.grid < 0 || std::size_t(control.grid) >= form.grids.size()) {
    d->model->set(GridView{}, -1, false);
    return;
  }
  const GridView& g = form.grids[std::size_t(control.grid)];
  const bool dataGrid = control.kind == WidgetKind::DataGrid;
  d->clickable = control.kind != WidgetKind::VerticalGrid;
  const int scroll = d->table->verticalScrollBar()->value();
  if (d->model->set(g, control.grid, dataGrid)) {
    d->applyWidths(*d->table, *d->model);
    d->table->verticalScrollBar()->setValue(scroll);
  }
  // A group row spans the data columns.
  d->table->clearSpans();
  for (int p : g.groupRows)
    if (!g.columns.empty()) d->table->setSpan(p, d->model->offset(), 1, int(g.columns.size()));
  d->table->horizontalHeader()->setVisible(g.titles);
  d->table->verticalHeader()->setVisible(g.indicator);
  d->updateStrips(g);
  if (g.current != d->lastCurrent && g.current >= 0)
    d->table->scrollTo(d->model->index(g.current, 0), QAbstractItemView::EnsureVisible);
  d->lastCurrent = g.current;

  // The detail level shows under its master while the current record is expanded.
  bool showDetail = false;
  if (g.detail >= 0 && std::size_t(g.detail) < form.grids.size() && g.current >= 0) {
    const GridRow* r = d->model->row(g.current);
    showDetail = r && r->expanded;
  }
  d->detail->setVisible(showDetail);
  if (showDetail && d->detailModel->set(form.grids[std::size_t(g.detail)], g.detail, false))
    d->applyWidths(*d->detail, *d->detailModel);
}

int GridWidget::FirstVisibleRow() const { return d->table->rowAt(0); }

bool GridWidget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick &&
      t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
    return QWidget::eventFilter(watched, event);
  auto* me = static_cast<QMouseEvent*>(event);
  // The detail level is shown only; moves and releases never reach Qt's own selection.
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick) return true;
  if (me->button() != Qt::LeftButton || !d->clickable) return true;
  QTableView& top = *d->table;
  const QPoint pos = me->position().toPoint();
  if (t == QEvent::MouseButtonDblClick) {
    if (watched == top.viewport()) d->sink.Enqueue(Act(ActionKind::DblClick, d->name));
    return true;
  }
  if (watched == top.viewport()) {
    const QModelIndex i = top.indexAt(pos);
    UserAction a;
    const bool onButton = i.isValid() && pos.x() >= top.visualRect(i).right() - kButtonWidth;
    if (i.isValid() && d->cellAction(i.row(), i.column(), me->modifiers(), a, onButton))
      d->sink.Enqueue(a);
  } else if (watched == top.horizontalHeader()->viewport()) {
    const int c = top.horizontalHeader()->logicalIndexAt(pos) - d->model->offset();
    if (c >= 0 && std::size_t(c) < d->model->view().columns.size()) {
      UserAction a = Act(ActionKind::TitleClick, d->name);
      a.column = d->model->view().columns[std::size_t(c)].index;
      d->sink.Enqueue(a);
    }
  } else if (watched == top.verticalHeader()->viewport()) {
    const int r = top.verticalHeader()->logicalIndexAt(pos);
    UserAction a;
    if (r >= 0 && d->cellAction(r, d->model->offset(), me->modifiers(), a)) d->sink.Enqueue(a);
  }
  return true;
}

}  // namespace platform::vcl::qtw
