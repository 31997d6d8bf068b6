// Layout.cpp - bands and data into pages (TCustomReport::Generate).
//
// Positions are design pixels from the paper's top-left corner. A band
// prints at the current height `y` of its page, its elements at
// (left margin + Left, y + Top). Before a band prints its height is
// measured: a stretching text is broken into lines at its width and the
// band grows to hold the tallest. A band that does not fit above the
// footer's place moves to a new page; one that does not fit on a whole
// page prints what fits and goes on at the top of the next pages, texts
// cut between lines (at least one line per page, so it always ends).
// Texts are turned into glyphs here, once, and cut to their boxes; texts
// that need the page count wait until the last page is known.
#include "platform/print/Report.h"

#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/print/Fonts_p.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace platform::print {

namespace {

// Slack for comparisons between positions that are sums of rounded advances and millimetre
// conversions. It is also added to quotients before they are cut to whole lines, so 1.9999 lines
// counts as 2.
constexpr double kEps = 0.01;

// Swaps characters one for one, so "\r\n" becomes two spaces. For texts that neither wrap nor
// stretch; the others go through wrap, which needs the breaks.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return s;
}

/// Breaks a text into lines no wider than `width`: at line breaks, between
/// words, and inside a word that alone is too wide.
std::vector<std::string> wrap(TFontEntry& font, std::string_view text, double width) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The test is <= so that an empty text still gives one empty line, and "a\n" gives "a" and an
  // empty line. The result therefore holds at least one line.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view para = text.substr(start, end - start);
    // One paragraph.
    std::string line;
    double lineW = 0;
    std::size_t i = 0;
    // Splits at single spaces, so a run of spaces gives empty words. Inside a line they keep their
    // width; at the start of a line they add nothing, so leading spaces disappear.
    while (i < para.size()) {
      std::size_t j = para.find(' ', i);
      if (j == std::string_view::npos) j = para.size();
      const std::string_view word = para.substr(i, j - i);
      const double spaceW = line.empty() ? 0 : font.Glyph(' ').advance;
      const double wordW = font.TextWidth(word);
      // The space belongs to the word after it: when the word moves to the next line, the space is
      // dropped and not left at the end of this one.
      if (!line.empty() && lineW + spaceW + wordW > width + kEps) {
        out.push_back(line);
        line.clear();
        lineW = 0;
      }
      if (line.empty() && wordW > width + kEps) {
        // Break the word itself.
        for (std::size_t k = 0; k < word.size();) {
          // NextCodePoint moves k on, so [at, k) is one whole character and a multi-byte one is
          // not cut in two.
          const std::size_t at = k;
          const double cw = font.Glyph(NextCodePoint(word, k)).advance;
          // A character wider than the box still goes on an empty line; without the test for an
          // empty line, a narrow box would give empty lines. The word's last piece stays in
          // `line`, and the next words continue after it.
          if (!line.empty() && lineW + cw > width + kEps) {
            out.push_back(line);
            line.clear();
            lineW = 0;
          }
          line.append(word.substr(at, k - at));
          lineW += cw;
        }
      } else {
        if (!line.empty()) {
          line += ' ';
          lineW += spaceW;
        }
        line.append(word);
        lineW += wordW;
      }
      i = j + 1;
    }
    out.push_back(line);
    if (end >= text.size()) break;
    // "\r\n" is one break; a lone "\r" or "\n" is one too, so "\n\n" leaves an empty line between.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return out;
}

/// A band measured for printing.
struct Measured {
  // One enabled element of the band. `next` is moved on by emitItem, which is how printBand knows
  // what is left for the following pages.
  struct Item {
    const TReportElement* element;
    std::vector<std::string> lines;  ///< texts; several only when wrapping
    bool stretches = false;
    std::size_t next = 0;            ///< first line not printed yet
  };
  std::vector<Item> items;
  double height = 0;
};

// One run of a report into one document. Run opens pages with startPage and closes them with
// finishPage; between the two, printBand places bands at m_y and breaks pages itself, while
// printAt places headers and footers where it is told. Drawing goes to m_page, so a page must be
// open before anything is emitted.
class Layout {
 public:
  Layout(TCustomReport& report, TReportDocument& doc) : m_report(report), m_doc(doc) {}

  void Run();

 private:
  TFontEntry& font(const TFontSpec& spec, std::uint32_t& index);
  std::string textOf(const TReportText& t);
  Measured measure(TReportBand& band);
  void emitText(const TReportText& t, const std::string& text, double top, double lineTop,
                double height);
  void emitItem(Measured::Item& item, double bandTop, double fragmentTop, bool first,
                std::size_t lineCount);
  /// hook false: the band's before-print hook already ran (a sub-report's rows).
  void printBand(TReportBand& band, bool hook = true);
  // Prints a band once per row of its own DataSet, or once when it has none.
  void printSubDetail(TReportBand& band);
  void printAt(TReportBand& band, double y);
  void startPage();
  // `last` marks the report's final page, whose footer LastPageFooter can turn off.
  void finishPage(bool last);
  /// Where the layout stands, to lay a group out again from a new page.
  struct Marca {
    std::size_t pages, ops, glyphs, text, deferred;
    int pageNo;
    double y, bodyBottom, pageTopY;
  };
  Marca marca() const;
  void volta(const Marca& m);
  void printRows(int rows, const std::function<void()>& detail);
  std::vector<TReportBand*> bandsOf(TBandKind kind) const;
  double bandLeft() const { return MMToPixels(m_report.Page.LeftMargin); }
  double bodyTop() const { return MMToPixels(m_report.Page.TopMargin); }

  TCustomReport& m_report;
  TReportDocument& m_doc;
  // Points into m_doc.pages, whose growth can move the pages: startPage and volta take it again
  // after changing the vector, and deferred work keeps a page index instead.
  TPageLayout* m_page = nullptr;
  int m_pageNo = 0;
  double m_y = 0;
  double m_bodyBottom = 0;
  double m_pageTopY = 0;  ///< below the headers
  TDateTime m_now = 0;
  db::TDataSet* m_data = nullptr;
  // Runs parallel to m_doc.fonts: the same position in both is the index a text operation stores.
  // Entries are added to both together and stay when volta goes back.
  std::vector<std::pair<TFontSpec, TFontEntry*>> m_fonts;
  // Holds fields found in a text's own DataSet or the report's. A failed look-up is kept as null,
  // so it is not repeated for later rows.
  std::unordered_map<const TReportText*, db::TField*> m_fields;
  std::map<const TReportImage*, int> m_images;  ///< index in doc.images, -1 when undecodable
  // Texts that need the page count, run at the end of Run. volta drops those queued after its
  // mark.
  std::vector<std::function<void()>> m_deferred;
};

// Keeps the report's band order. Enabled is read at the call: headers and footers are asked for
// again on every page, detail bands once per run.
std::vector<TReportBand*> Layout::bandsOf(TBandKind kind) const {
  std::vector<TReportBand*> v;
  for (int i = 0; i < m_report.BandCount(); ++i)
    if (m_report.Bands(i)->Kind == kind && m_report.Bands(i)->Enabled) v.push_back(m_report.Bands(i));
  return v;
}

TFontEntry& Layout::font(const TFontSpec& spec, std::uint32_t& index) {
  for (std::size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i].first == spec) {
      index = std::uint32_t(i);
      return *m_fonts[i].second;
    }
  TFontEntry& e = FontFor(spec);
  // Keeping the address is sound because FontFor's entries live until exit.
  m_fonts.emplace_back(spec, &e);
  m_doc.fonts.push_back(spec);
  index = std::uint32_t(m_fonts.size() - 1);
  return e;
}

// The text for the current row, page and time, so it has to be called while the wanted row is
// being read.
std::string Layout::textOf(const TReportText& t) {
  switch (t.Source) {
    case TTextSource::Caption: return t.Caption;
    case TTextSource::Lines: {
      std::string s = t.Lines.Text();
      if (s.size() >= 2) s.resize(s.size() - 2);  // no break after the last line
      return s;
    }
    case TTextSource::Field: {
      auto it = m_fields.find(&t);
      if (it == m_fields.end()) {
        // The text's own DataSet comes first, then its band's, then the report's. `own` is set
        // just in the second case.
        db::TDataSet* own = !t.DataSet && t.Band() ? t.Band()->DataSet : nullptr;
        db::TDataSet* ds = t.DataSet ? t.DataSet : own ? own : m_data;
        db::TField* f = ds && ds->Active() ? ds->FindField(t.DataField) : nullptr;
        // a sub-report's rows are reopened between its runs: looked up each time
        if (own) return f && !own->IsEmpty() ? (f->IsBlob() ? f->AsString() : f->DisplayText()) : std::string();
        it = m_fields.emplace(&t, f).first;
      }
      db::TField* f = it->second;
      // Checked on each call, since the field is remembered while its data set may be closed or
      // emptied later.
      if (!f || !f->DataSet().Active() || f->DataSet().IsEmpty()) return {};
      return f->IsBlob() ? f->AsString() : f->DisplayText();
    }
    case TTextSource::SystemData: {
      // Caption is a prefix here, as in "Page " before 3. Date and time come from m_now, taken
      // once in Run, so all pages show the same moment.
      const auto& fs = platform::FormatSettings();
      const auto dt = [&](const std::string& def) {
        return platform::FormatDateTime(t.DisplayFormat.empty() ? def : t.DisplayFormat, m_now);
      };
      switch (t.Data) {
        case TSystemData::Date: return t.Caption + dt(fs.ShortDateFormat);
        case TSystemData::Time: return t.Caption + dt(fs.LongTimeFormat);
        case TSystemData::DateTime: return t.Caption + dt(fs.ShortDateFormat + " " + fs.LongTimeFormat);
        case TSystemData::PageNumber: return t.Caption + std::to_string(m_pageNo);
        case TSystemData::ReportTitle: return t.Caption + m_report.Title;
        case TSystemData::PageCount:
        case TSystemData::PageOfPages: return {};  // deferred
      }
      return {};
    }
  }
  return {};
}

// Computes texts and line breaks without drawing. It must run after the band's before-print hook,
// whose changes to texts then count, and with the right row current. The height starts at the
// band's own and can only grow.
Measured Layout::measure(TReportBand& band) {
  Measured m;
  m.height = band.Height;
  for (int i = 0; i < band.ElementCount(); ++i) {
    const TReportElement* e = band.Elements(i);
    if (!e->Enabled) continue;
    Measured::Item item{e, {}, false, 0};
    if (e->Kind() == TElementKind::Text) {
      const auto& t = static_cast<const TReportText&>(*e);
      const std::string text = textOf(t);
      std::uint32_t fi;
      TFontEntry& f = font(FontSpecOf(t.Font), fi);
      if (t.Stretch || t.WordWrap) {
        item.lines = wrap(f, text, t.Width);
        if (t.Stretch) {
          item.stretches = true;
          // With Top 4, Height 13 and three lines of 15, the text takes max(13, 45) = 45 and the
          // band is at least 49 high. A short text keeps its designed height.
          const double h = std::max<double>(t.Height, double(item.lines.size()) * f.LineHeight());
          m.height = std::max(m.height, t.Top + h);
        } else {
          // A wrapping text that does not stretch loses the lines below its box: Height 40 with
          // lines of 15 keeps 2. One line stays even in a box lower than a line.
          const std::size_t fit = std::max<std::size_t>(1, std::size_t(t.Height / f.LineHeight() + kEps));
          if (item.lines.size() > fit) item.lines.resize(fit);
        }
      } else {
        // No width limit here: emitText cuts the line to its box.
        item.lines.push_back(oneLine(text));
      }
    }
    m.items.push_back(std::move(item));
  }
  return m;
}

// Draws one line. `lineTop` is where the line itself starts, while `bandTop` and `height` serve
// the background.
void Layout::emitText(const TReportText& t, const std::string& text, double bandTop,
                      double lineTop, double height) {
  std::uint32_t fi;
  TFontEntry& f = font(FontSpecOf(t.Font), fi);
  const double bandW = m_report.Page.PrintableWidth();
  const double textW = f.TextWidth(text);
  // The box on the band.
  double boxL = t.Left, boxW = t.Width;
  if (t.AlignToBand) {
    boxL = 0;
    boxW = bandW;
  } else if (t.AutoSize && !t.WordWrap && !t.Stretch) {
    // The box takes the text's width and grows away from the aligned edge. Centred, with Left 100,
    // Width 50 and a text of 80, it starts at 100 + (50 - 80) / 2 = 85 and is 80 wide, so nothing
    // is cut.
    boxW = textW;
    if (t.Alignment == vcl::TAlignment::taRightJustify) boxL = t.Right() - textW;
    else if (t.Alignment == vcl::TAlignment::taCenter) boxL = t.Left + (t.Width - textW) / 2;
  }
  // In a fixed box the start can fall left of the box when the text is wider: right-aligned it
  // then loses its beginning, centred it loses both ends.
  double x0 = boxL;
  switch (t.Alignment) {
    case vcl::TAlignment::taLeftJustify: break;
    case vcl::TAlignment::taRightJustify: x0 = boxL + boxW - textW; break;
    case vcl::TAlignment::taCenter: x0 = boxL + (boxW - textW) / 2; break;
  }
  const double left = bandLeft();
  const double clipL = (t.AlignToBand ? 0 : boxL) + left;
  const double clipR = clipL + (t.AlignToBand ? bandW : boxW);
  if (!t.Transparent) {
    TDrawOp fill;
    fill.kind = TDrawKind::Fill;
    fill.x = float(left + boxL);
    fill.y = float(bandTop + t.Top);
    fill.w = float(boxW);
    fill.h = float(height);
    fill.color = ToRGB(t.Color);
    m_page->ops.push_back(fill);
  }
  TDrawOp op;
  op.kind = TDrawKind::Text;
  op.x = float(left + boxL);
  op.y = float(lineTop);
  op.w = float(boxW);
  op.h = float(f.LineHeight());
  op.color = ToRGB(t.Font.Color);
  op.resource = fi;
  // The ranges start at the present ends of the page's glyphs and text. Nothing else may append to
  // either until the counts are taken below.
  op.firstGlyph = std::uint32_t(m_page->glyphs.size());
  op.textStart = std::uint32_t(m_page->text.size());
  const double baseline = lineTop + f.Ascent();
  double x = left + x0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const TGlyphInfo& g = f.Glyph(NextCodePoint(text, i));
    // Characters are kept or dropped whole. The slack matters for an AutoSize box, which ends
    // exactly where its last glyph does.
    if (x + g.advance > clipR + kEps) break;
    // A character starting left of the box is skipped but still advances x, so those after it keep
    // their places.
    if (x >= clipL - kEps) {
      // Glyphs and source bytes are added together, so TextOf returns just the characters that
      // were drawn.
      m_page->glyphs.push_back({g.index, x, baseline});
      m_page->text.append(text, at, i - at);
    }
    x += g.advance;
  }
  op.glyphCount = std::uint32_t(m_page->glyphs.size()) - op.firstGlyph;
  op.textLength = std::uint32_t(m_page->text.size()) - op.textStart;
  // Empty texts and those cut away entirely leave no operation.
  if (op.glyphCount) m_page->ops.push_back(op);
}

/// Prints lines [next, next + lineCount) of a text, or a whole shape or
/// picture (only in a band's first fragment).
void Layout::emitItem(Measured::Item& item, double bandTop, double fragmentTop, bool first,
                      std::size_t lineCount) {
  const TReportElement& e = *item.element;
  const double left = bandLeft();
  switch (e.Kind()) {
    case TElementKind::Text: {
      const auto& t = static_cast<const TReportText&>(e);
      // A text that does not stretch was finished in the first fragment, so later pages of the
      // band skip it.
      if (!first && !item.stretches) return;
      if (t.Source == TTextSource::SystemData &&
          (t.Data == TSystemData::PageCount || t.Data == TSystemData::PageOfPages)) {
        const std::size_t page = m_doc.pages.size() - 1;
        const int pageNo = m_pageNo;
        // The page is captured by index, because the page vector may move its elements. The
        // element is captured by reference and read when the work runs, which is still inside Run.
        m_deferred.push_back([this, &t, page, pageNo, bandTop] {
          TPageLayout* keep = m_page;
          m_page = &m_doc.pages[page];
          const std::string total = std::to_string(m_doc.pages.size());
          const std::string v = t.Data == TSystemData::PageCount
                                    ? total
                                    : "Página " + std::to_string(pageNo) + " de " + total;
          emitText(t, t.Caption + v, bandTop, bandTop + t.Top, t.Height);
          m_page = keep;
        });
        return;
      }
      std::uint32_t fi;
      const double lh = font(FontSpecOf(t.Font), fi).LineHeight();
      // Top applies just to the first fragment; on following pages the text goes on from the top
      // of the body.
      const double top = first ? bandTop + t.Top : fragmentTop;
      const std::size_t end = std::min(item.lines.size(), item.next + lineCount);
      for (std::size_t k = item.next; k < end; ++k)
        emitText(t, item.lines[k], bandTop, top + double(k - item.next) * lh,
                 item.stretches ? double(end - item.next) * lh : t.Height);
      // Progress is recorded here for printBand, which compares it with the number of lines.
      item.next = end;
      return;
    }
    case TElementKind::Shape: {
      if (!first) return;
      const auto& s = static_cast<const TReportShape&>(e);
      const float x = float(left + s.Left), y = float(bandTop + s.Top);
      const float w = float(s.Width), h = float(s.Height);
      TDrawOp op;
      op.color = ToRGB(s.PenColor);
      op.penWidth = s.PenWidth;
      switch (s.Shape) {
        case TShapeKind::Rectangle:
          // The fill goes in before the frame so that the outline is drawn over it. With clNone
          // there is just the frame.
          if (s.BrushColor != vcl::clNone) {
            TDrawOp fill;
            fill.kind = TDrawKind::Fill;
            fill.x = x, fill.y = y, fill.w = w, fill.h = h;
            fill.color = ToRGB(s.BrushColor);
            m_page->ops.push_back(fill);
          }
          op.kind = TDrawKind::Frame;
          op.x = x, op.y = y, op.w = w, op.h = h;
          break;
        // A line runs from (x, y) to (x + w, y + h), and the extent left unset stays 0, which
        // makes it straight. At Top 10 and Height 20 this one lies 20 below the band's top.
        case TShapeKind::HorzLine: op.kind = TDrawKind::Line, op.x = x, op.y = y + h / 2, op.w = w; break;
        case TShapeKind::TopLine: op.kind = TDrawKind::Line, op.x = x, op.y = y, op.w = w; break;
        case TShapeKind::BottomLine: op.kind = TDrawKind::Line, op.x = x, op.y = y + h, op.w = w; break;
        case TShapeKind::VertLine: op.kind = TDrawKind::Line, op.x = x + w / 2, op.y = y, op.h = h; break;
      }
      m_page->ops.push_back(op);
      return;
    }
    case TElementKind::BarCode: {
      if (!first) return;
      const auto& b = static_cast<const TReportBarCode&>(e);
      const std::vector<int> modules = Code128Modules(textOf(b));
      int total = 0;
      for (int m : modules) total += m;
      if (!total) return;
      // Stretches the code to the element's width: 55 modules in a width of 110 are 2 pixels each.
      // The zero total was ruled out above, so the division is defined.
      const double unit = double(b.Width) / total;
      double x = left + b.Left;
      for (std::size_t k = 0; k < modules.size(); ++k) {
        // Even entries are bars, odd ones gaps: a gap draws nothing but still moves x. x stays a
        // double, so rounding to float does not add up from bar to bar.
        if (k % 2 == 0) {
          TDrawOp bar;
          bar.kind = TDrawKind::Fill;
          bar.x = float(x), bar.y = float(bandTop + b.Top);
          bar.w = float(modules[k] * unit), bar.h = float(b.Height);
          bar.color = ToRGB(b.BarColor);
          m_page->ops.push_back(bar);
        }
        x += modules[k] * unit;
      }
      return;
    }
    case TElementKind::Image: {
      if (!first) return;
      const auto& im = static_cast<const TReportImage&>(e);
      auto it = m_images.find(&im);
      // Decoded at the element's first printing and shared by later rows and pages, so the
      // document holds the picture once. An index of -1 remembers a failure and avoids decoding
      // again.
      if (it == m_images.end()) {
        std::shared_ptr<TImageData> data = im.Picture.empty() ? nullptr : DecodeImage(im.Picture);
        int index = -1;
        if (data) {
          index = int(m_doc.images.size());
          m_doc.images.push_back(std::move(data));
        }
        it = m_images.emplace(&im, index).first;
      }
      if (it->second < 0) return;  // none, or not a picture: left out
      const TImageData& img = *m_doc.images[std::size_t(it->second)];
      double w = im.Width, h = im.Height;
      // Without Stretch a picture keeps its proportions and is only ever reduced. One of 400 x 100
      // in a box of 200 x 100 gets scale 0.5 and becomes 200 x 50; Center then moves it down by
      // 25.
      if (!im.Stretch) {
        const double iw = ImageWidth(img), ih = ImageHeight(img);
        const double scale = std::min({1.0, im.Width / iw, im.Height / ih});
        w = iw * scale;
        h = ih * scale;
      }
      TDrawOp op;
      op.kind = TDrawKind::Image;
      op.resource = std::uint32_t(it->second);
      op.x = float(left + im.Left + (im.Center ? (im.Width - w) / 2 : 0));
      op.y = float(bandTop + im.Top + (im.Center ? (im.Height - h) / 2 : 0));
      op.w = float(w);
      op.h = float(h);
      op.smooth = im.Smooth;
      m_page->ops.push_back(op);
      return;
    }
  }
}

// Prints a band at `y` with no check for room and no page break, which lets startPage and
// finishPage use it without calling themselves again. A band refused by its hook leaves m_y alone.
void Layout::printAt(TReportBand& band, double y) {
  bool print = true;
  band.DoBeforePrint(print);
  if (!print) return;
  Measured m = measure(band);
  if (band.Color != vcl::clWhite && band.Color != vcl::clNone) {
    TDrawOp fill;
    fill.kind = TDrawKind::Fill;
    fill.x = float(bandLeft());
    fill.y = float(y);
    fill.w = float(band.Width());
    fill.h = float(m.height);
    fill.color = ToRGB(band.Color);
    m_page->ops.push_back(fill);
  }
  for (auto& item : m.items) emitItem(item, y, y, true, item.lines.size());
  m_y = y + m.height;
}

void Layout::printSubDetail(TReportBand& band) {
  if (!band.DataSet) return printBand(band);
  bool print = true;
  // The hook runs once for the whole set of rows, before Active and RecordCount are read, so it
  // can open or change the data set for the current main row.
  band.DoBeforePrint(print);
  if (!print || !band.DataSet->Active()) return;
  const int rows = band.DataSet->RecordCount();
  for (int recNo = 1; recNo <= rows; ++recNo) {
    // Records count from 1. The reader lives until the end of the pass, so the band is measured
    // and printed while this row is the one read.
    db::TRowReader row(*band.DataSet, recNo);
    printBand(band, false);
  }
}

void Layout::printBand(TReportBand& band, bool hook) {
  bool print = true;
  if (hook) band.DoBeforePrint(print);
  if (!print) return;
  // A page with nothing below its headers already counts as new; without this test a first band
  // with NewPage would leave an empty page.
  if (band.NewPage && m_y > m_pageTopY + kEps) {
    finishPage(false);
    startPage();
  }
  Measured m = measure(band);
  // Body height of a page, taken from the current one, so it assumes the next page's headers are
  // as tall.
  const double fresh = m_bodyBottom - m_pageTopY;
  // At the top of a page, moving on would gain nothing, so the band is printed here and split if
  // need be.
  if (m_y + m.height > m_bodyBottom + kEps && m_y > m_pageTopY + kEps) {
    // Moves whole to a new page when it fits there, or when not even the
    // first line of its texts fits here.
    bool firstLinesFit = true;
    for (const auto& item : m.items) {
      if (!item.stretches) continue;
      const auto& t = static_cast<const TReportText&>(*item.element);
      std::uint32_t fi;
      if (m_y + t.Top + font(FontSpecOf(t.Font), fi).LineHeight() > m_bodyBottom + kEps) firstLinesFit = false;
    }
    // With 900 of body and 50 left, a band of 80 moves. One of 1200 fits no page, so it starts
    // here if the first line of every stretching text fits, and otherwise starts on the next page.
    if (m.height <= fresh + kEps || !firstLinesFit) {
      finishPage(false);
      startPage();
    }
  }
  const double top = m_y;
  if (band.Color != vcl::clWhite && band.Color != vcl::clNone) {
    TDrawOp fill;
    fill.kind = TDrawKind::Fill;
    fill.x = float(bandLeft());
    fill.y = float(top);
    fill.w = float(band.Width());
    fill.h = float(std::min(m.height, m_bodyBottom - top));
    fill.color = ToRGB(band.Color);
    m_page->ops.push_back(fill);
  }
  // First fragment: everything, texts as far as they fit.
  double used = band.Height;
  bool more = false;
  // The height used is worked out again from the lines really placed, since the measured height
  // covers the whole text.
  for (auto& item : m.items) {
    std::size_t n = item.lines.size();
    if (item.stretches) {
      const auto& t = static_cast<const TReportText&>(*item.element);
      std::uint32_t fi;
      const double lh = font(FontSpecOf(t.Font), fi).LineHeight();
      const double room = m_bodyBottom - (top + t.Top);
      // Room for 100 with lines of 15 gives 6. The lower limit of 1 guarantees progress and also
      // keeps a negative room from being converted to an unsigned number.
      n = std::min(n, std::size_t(std::max(1.0, std::floor(room / lh + kEps))));
      used = std::max(used, t.Top + std::max<double>(t.Height, double(n) * lh));
      if (n < item.lines.size()) more = true;
    }
    emitItem(item, top, top, true, n);
  }
  m_y = top + used;
  // The rest of the stretching texts, page after page.
  while (more) {
    // Closes the page and opens the next, headers included, so m_y is then the top of the body.
    // Each round prints at least one line of every unfinished text, which ends the loop.
    finishPage(false);
    startPage();
    more = false;
    double height = 0;
    for (auto& item : m.items) {
      if (!item.stretches || item.next >= item.lines.size()) continue;
      const auto& t = static_cast<const TReportText&>(*item.element);
      std::uint32_t fi;
      const double lh = font(FontSpecOf(t.Font), fi).LineHeight();
      const double room = m_bodyBottom - m_y;
      const std::size_t n = std::min(item.lines.size() - item.next,
                                     std::size_t(std::max(1.0, std::floor(room / lh + kEps))));
      emitItem(item, top, m_y, false, n);
      // Texts side by side continue together; the tallest piece decides where the next band
      // starts.
      height = std::max(height, double(n) * lh);
      if (item.next < item.lines.size()) more = true;
    }
    m_y += height;
  }
}

// Opens a page and prints its headers: page header, then title on page 1, then column headers. The
// previous page must have been finished first, as m_page moves on.
void Layout::startPage() {
  TPageLayout page;
  page.widthMM = m_report.Page.WidthMM();
  page.heightMM = m_report.Page.HeightMM();
  m_doc.pages.push_back(std::move(page));
  m_page = &m_doc.pages.back();
  ++m_pageNo;
  m_y = bodyTop();
  // Footer space is reserved before anything prints, from the designed heights. It is kept on
  // every page, also where the footer is not printed in the end.
  double footer = 0;
  for (TReportBand* b : bandsOf(TBandKind::PageFooter)) footer += b->Height;
  m_bodyBottom = MMToPixels(m_report.Page.HeightMM() - m_report.Page.BottomMargin) - footer;
  if (m_pageNo > 1 || m_report.FirstPageHeader)
    for (TReportBand* b : bandsOf(TBandKind::PageHeader)) printAt(*b, m_y);
  if (m_pageNo == 1)
    for (TReportBand* b : bandsOf(TBandKind::Title)) printAt(*b, m_y);
  for (TReportBand* b : bandsOf(TBandKind::ColumnHeader)) printAt(*b, m_y);
  // Everything above this is headers. m_y beyond it is the test used elsewhere for a page that
  // already has content.
  m_pageTopY = m_y;
}

void Layout::finishPage(bool last) {
  if (last && !m_report.LastPageFooter) return;
  double y = m_bodyBottom;
  for (TReportBand* b : bandsOf(TBandKind::PageFooter)) {
    printAt(*b, y);
    // Moves by the designed height, matching the space reserved in startPage, even when a hook
    // refused the band.
    y += b->Height;
  }
}

Layout::Marca Layout::marca() const {
  return {m_doc.pages.size(), m_page->ops.size(), m_page->glyphs.size(), m_page->text.size(), m_deferred.size(),
          m_pageNo, m_y, m_bodyBottom, m_pageTopY};
}

// Works by cutting back, since pages, operations, glyphs, text and deferred work are only appended
// after a mark. This also removes a footer printed on the marked page since. Fonts and images
// stay, as their indices remain valid.
void Layout::volta(const Marca& m) {
  m_doc.pages.resize(m.pages);
  m_page = &m_doc.pages.back();
  m_page->ops.resize(m.ops);
  m_page->glyphs.resize(m.glyphs);
  m_page->text.resize(m.text);
  m_deferred.resize(m.deferred);
  m_pageNo = m.pageNo;
  m_y = m.y;
  m_bodyBottom = m.bodyBottom;
  m_pageTopY = m.pageTopY;
}

void Layout::printRows(int rows, const std::function<void()>& detail) {
  const std::vector<TReportGroup>& groups = m_report.Groups;
  const std::size_t n = groups.size();
  // each row's group texts, read first
  std::vector<std::vector<std::string>> keys(std::size_t(rows) + 1, std::vector<std::string>(n));
  // Reading all keys beforehand lets the loop below look one row ahead to see which groups end. An
  // unknown field leaves its keys empty, so it causes no break of its own.
  for (int recNo = 1; recNo <= rows && n; ++recNo) {
    db::TRowReader row(*m_data, recNo);
    for (std::size_t g = 0; g < n; ++g)
      if (db::TField* f = m_data->FindField(groups[g].FieldName)) keys[std::size_t(recNo)][g] = f->AsString();
  }
  // the outermost group that changes between a row and the one before (n: none)
  const auto quebra = [&](int recNo) {
    // The first row opens all groups. An outer change also breaks the inner groups: for rows (A,
    // X), (A, Y), (B, Y) the breaks are 0, 1 and 0, though Y repeats in the last.
    if (recNo <= 1 || recNo > rows) return std::size_t(0);
    for (std::size_t g = 0; g < n; ++g)
      if (keys[std::size_t(recNo)][g] != keys[std::size_t(recNo - 1)][g]) return g;
    return n;
  };
  const auto ativa = [](TReportBand* b) { return b && b->Enabled ? b : nullptr; };
  // Per group: where its current run began, the row it began with, and whether it has already been
  // laid out again. The last stops a group longer than a page from being retried forever.
  std::vector<Marca> inicio(n);
  std::vector<int> primeira(n, 1);
  std::vector<bool> refeita(n, false);
  for (int recNo = 1; recNo <= rows; ++recNo) {
    for (std::size_t g = quebra(recNo); g < n; ++g) {
      if (groups[g].NewPage && recNo > 1 && m_y > m_pageTopY + kEps) {
        finishPage(false);
        startPage();
      }
      // Coming back to the same first row keeps the mark; a group starting at another row clears
      // it.
      if (primeira[g] != recNo) refeita[g] = false;
      primeira[g] = recNo;
      // Taken after a possible page break and before the header, so going back removes the header
      // too.
      inicio[g] = marca();
      if (TReportBand* h = ativa(groups[g].Header)) {
        db::TRowReader row(*m_data, recNo);
        printBand(*h);
      }
    }
    {
      // The row is read for as long as the detail bands print, including any page headers that a
      // break in them brings up.
      db::TRowReader row(*m_data, recNo);
      detail();
    }
    // The outermost group that ends with this row, n when none does. After the last row all of
    // them end.
    const std::size_t fecha = recNo == rows ? 0 : quebra(recNo + 1);
    // Goes from the innermost group outwards, so inner footers print first. The test comes before
    // the decrement, which keeps the unsigned counter right when fecha is 0.
    for (std::size_t g = n; g-- > fecha;) {
      if (TReportBand* f = ativa(groups[g].Footer)) {
        // The footer reads the group's last row, not the first row of the next group.
        db::TRowReader row(*m_data, recNo);
        printBand(*f);
      }
      const Marca& m = inicio[g];
      // Checked once the footer is down, so it counts as part of the group. A group that began
      // directly below the headers is left alone, since a new page would give it no more room.
      if (groups[g].KeepTogether && !refeita[g] && m_doc.pages.size() > m.pages && m.y > m.pageTopY + kEps) {
        // laid out again from the top of a new page
        volta(m);
        // Going back may have taken this page's footer away, so the page is finished again before
        // the new one opens.
        finishPage(false);
        startPage();
        refeita[g] = true;
        // One less, because the row loop adds 1 after the jump to `proxima`.
        recNo = primeira[g] - 1;
        for (std::size_t k = g; k < n; ++k) primeira[k] = primeira[g];
        goto proxima;
      }
    }
  proxima:;
  }
}

void Layout::Run() {
  m_now = platform::Now();
  m_doc.title = m_report.Title;
  bool print = true;
  m_report.DoBeforePrint(print);
  // A refused report keeps its title and has no pages. The data set is read after the hook, so the
  // hook may still assign or open it.
  if (!print) return;
  m_data = m_report.DataSet;
  const bool hasData = m_data != nullptr;
  const int rows = hasData && m_data->Active() ? m_data->RecordCount() : 0;
  if (hasData && rows == 0 && !m_report.PrintIfEmpty) return;
  startPage();
  const std::vector<TReportBand*> details = bandsOf(TBandKind::Detail);
  const std::vector<TReportBand*> subDetails = bandsOf(TBandKind::SubDetail);
  const auto detail = [&] {
    for (TReportBand* b : details) printBand(*b);
    for (TReportBand* b : subDetails) printSubDetail(*b);
  };
  // Without a data set the detail bands print once. With one that has no rows, allowed by
  // PrintIfEmpty, they are left out and just the sub-details print before the summary.
  if (!hasData || rows == 0) {
    if (!hasData) detail();
    else
      for (TReportBand* b : subDetails) printSubDetail(*b);
  } else if (m_data->State() == db::TDataSetState::dsEdit ||
             m_data->State() == db::TDataSetState::dsInsert) {
    // Prints that row once, without group headers or footers.
    detail();  // only the row being edited can be read
  } else {
    printRows(rows, detail);
  }
  for (TReportBand* b : bandsOf(TBandKind::Summary)) printBand(*b);
  // The last footer comes before the deferred work because it may queue some itself, and by then
  // the number of pages is final.
  finishPage(true);
  for (auto& work : m_deferred) work();
}

}  // namespace

const TReportDocument& TCustomReport::Generate() {
  auto doc = std::make_shared<TReportDocument>();
  // The Layout is gone after this statement, so the document may keep nothing that points into it.
  Layout(*this, *doc).Run();
  // Replaced once the run has succeeded: an exception leaves the earlier document in place. Each
  // run builds a new object, so a holder of the previous one does not see it change.
  m_document = std::move(doc);
  return *m_document;
}

}  // namespace platform::print
