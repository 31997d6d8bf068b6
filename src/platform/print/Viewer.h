// Viewer.h - the preview control: a laid-out report, one page at a time.
//
// The viewer shows one page of a TReportDocument at a zoom inside a scroll
// box: the page at its zoomed size with DeadSpace pixels around it. Its
// size is the control's Width and Height (the visible part of the scroll
// box). Zoom settings: whole page and page width follow the control's size,
// 100% is the page at 96 pixels per inch, a percentage any other scale.
// Scroll positions run from 0 to the range less the visible size; a new
// page starts at the top. OnPageChange follows every change of the page,
// OnStatusChange every change of the status text ("Página 2 de 5").
//
// Headless: the renderers read the page as text (DisplayText) or as a
// picture at the zoom (PagePNG).
#pragma once

#include "platform/print/Document.h"
#include "platform/vcl/Controls.h"

#include <memory>
#include <string>

namespace platform::print {

enum class TZoomSetting { zsWholePage, zsPageWidth, zs100Percent, zsPercentage };

class TReportViewer;

/// One scroll bar of the viewer's scroll box.
class TViewerScrollBar {
 public:
  TViewerScrollBar(TReportViewer& viewer, bool vertical) : m_viewer(viewer), m_vertical(vertical) {}
  int Position() const { return m_position; }
  /// Clamped to 0..Range() - the visible size.
  void SetPosition(int position);
  /// The zoomed page plus the dead space on both sides.
  int Range() const;
  /// The largest position (the bottom, or the right edge).
  int MaxPosition() const;
  /// One step of the bar's arrows (pixels).
  int Increment = 8;

 private:
  friend class TReportViewer;
  TReportViewer& m_viewer;
  bool m_vertical;
  int m_position = 0;
};

struct TViewerScrollBox {
  TViewerScrollBar VertScrollBar;
  TViewerScrollBar HorzScrollBar;
};

class TReportViewer : public vcl::TCustomControl {
 public:
  explicit TReportViewer(vcl::TComponent* owner = nullptr);
  ~TReportViewer() override;
  VCL_CLASS(TReportViewer, TCustomControl)

  /// Shows `doc` from its first page (nullptr: nothing); the status follows.
  void SetDocument(std::shared_ptr<const TReportDocument> doc);
  const TReportDocument* Document() const { return m_doc.get(); }
  int PageCount() const { return m_doc ? m_doc->PageCount() : 0; }

  /// 1-based; 0 without pages.
  int AbsolutePageNo() const { return m_page; }
  /// The nearest page of 1..PageCount; a new page is shown from its top.
  void GotoPage(int page);
  void FirstPage() { GotoPage(1); }
  void PriorPage() { GotoPage(m_page - 1); }
  void NextPage() { GotoPage(m_page + 1); }
  void LastPage() { GotoPage(PageCount()); }

  TZoomSetting ZoomSetting() const { return m_zoomSetting; }
  void SetZoomSetting(TZoomSetting z);
  /// Sets the zoom setting to a percentage as well.
  void SetZoomPercentage(int percent);
  int ZoomPercentage() const { return m_percent; }
  /// The scale in use (1 is 96 pixels per inch).
  double Zoom() const;

  TViewerScrollBox& ScrollBox() { return m_scroll; }
  const TViewerScrollBox& ScrollBox() const { return m_scroll; }

  int DeadSpace = 30;
  vcl::TColor PageColor = vcl::clWindow;

  const std::string& Status() const { return m_status; }
  void SetStatus(std::string status);

  /// The current page as text ("" without pages).
  std::string DisplayText() const;
  /// The current page as PNG at the zoom.
  std::string PagePNG() const;

  vcl::TNotifyEvent OnPageChange;
  vcl::TNotifyEvent OnStatusChange;

 private:
  friend class TViewerScrollBar;
  void pageSize(double& w, double& h) const;
  void clampScroll();
  std::shared_ptr<const TReportDocument> m_doc;
  int m_page = 0;
  TZoomSetting m_zoomSetting = TZoomSetting::zsPageWidth;
  int m_percent = 100;
  TViewerScrollBox m_scroll{TViewerScrollBar(*this, true), TViewerScrollBar(*this, false)};
  std::string m_status;
};

}  // namespace platform::print
