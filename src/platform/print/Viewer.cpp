// Viewer.cpp - page, zoom and scroll state of the preview control.
#include "platform/print/Viewer.h"

#include "platform/print/Render.h"

#include <algorithm>
#include <cmath>

namespace platform::print {

void TViewerScrollBar::SetPosition(int position) {
  m_position = std::clamp(position, 0, MaxPosition());
}

// The result is in pixels at the current zoom. A page 800 pixels wide at zoom 0.5 with DeadSpace
// 30 gives 400 + 60 = 460. Without a page it is 0, which makes MaxPosition 0 too.
int TViewerScrollBar::Range() const {
  double w = 0, h = 0;
  m_viewer.pageSize(w, h);
  if (w == 0) return 0;
  const double z = m_viewer.Zoom();
  return int(std::lround((m_vertical ? h : w) * z)) + 2 * m_viewer.DeadSpace;
}

int TViewerScrollBar::MaxPosition() const {
  const int visible = m_vertical ? m_viewer.Height() : m_viewer.Width();
  return std::max(0, Range() - visible);
}

TReportViewer::TReportViewer(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, 800, 600);
}

TReportViewer::~TReportViewer() = default;

// A zero width is the signal for "no page" that Range and Zoom test. The check on m_page covers
// both 0 and the -1 that SetDocument sets briefly.
void TReportViewer::pageSize(double& w, double& h) const {
  w = h = 0;
  if (!m_doc || m_page < 1) return;
  const TPageLayout& p = m_doc->pages[std::size_t(m_page - 1)];
  w = p.WidthPx();
  h = p.HeightPx();
}

double TReportViewer::Zoom() const {
  double w = 0, h = 0;
  pageSize(w, h);
  // An A4 page stands in when there is none, so the divisions below never see a zero size.
  if (w == 0) w = MMToPixels(210), h = MMToPixels(297);
  const double fitW = (Width() - 2.0 * DeadSpace) / w;
  const double fitH = (Height() - 2.0 * DeadSpace) / h;
  double z = 1;
  switch (m_zoomSetting) {
    case TZoomSetting::zsWholePage: z = std::min(fitW, fitH); break;
    case TZoomSetting::zsPageWidth: z = fitW; break;
    case TZoomSetting::zs100Percent: z = 1; break;
    case TZoomSetting::zsPercentage: z = m_percent / 100.0; break;
  }
  // A control narrower than its dead space gives a negative fit: width 50 with DeadSpace 30 leaves
  // -10 pixels. The floor keeps the scale positive.
  return std::max(z, 0.01);
}

void TReportViewer::clampScroll() {
  // Setting a bar to its own position is not idle: SetPosition clamps it again to the maximum,
  // which moves with the zoom and the page.
  m_scroll.VertScrollBar.SetPosition(m_scroll.VertScrollBar.Position());
  m_scroll.HorzScrollBar.SetPosition(m_scroll.HorzScrollBar.Position());
}

void TReportViewer::SetZoomSetting(TZoomSetting z) {
  m_zoomSetting = z;
  clampScroll();
}

void TReportViewer::SetZoomPercentage(int percent) {
  m_percent = std::max(1, percent);
  m_zoomSetting = TZoomSetting::zsPercentage;
  clampScroll();
}

void TReportViewer::SetStatus(std::string status) {
  if (status == m_status) return;
  m_status = std::move(status);
  if (OnStatusChange) OnStatusChange(this);
}

void TReportViewer::SetDocument(std::shared_ptr<const TReportDocument> doc) {
  m_doc = std::move(doc);
  m_page = 0;
  if (PageCount() == 0) {
    m_scroll.VertScrollBar.m_position = m_scroll.HorzScrollBar.m_position = 0;
    SetStatus("Nenhuma página");
    if (OnPageChange) OnPageChange(this);
    return;
  }
  m_page = -1;  // any page is a change
  GotoPage(1);
}

void TReportViewer::GotoPage(int page) {
  const int n = PageCount();
  if (n == 0) return;
  page = std::clamp(page, 1, n);
  if (page == m_page) return;
  m_page = page;
  // Only the vertical bar returns to 0. The horizontal one keeps its place, clamped to the width
  // of the new page.
  m_scroll.VertScrollBar.m_position = 0;
  clampScroll();
  SetStatus("Página " + std::to_string(m_page) + " de " + std::to_string(n));
  if (OnPageChange) OnPageChange(this);
}

std::string TReportViewer::DisplayText() const {
  return m_doc && m_page > 0 ? RenderText(*m_doc, m_page - 1) : std::string();
}

std::string TReportViewer::PagePNG() const {
  // m_page counts from 1 and the renderer's index from 0. The zoom scales the resolution, so zoom
  // 0.5 renders at half of kPixelsPerInch.
  return m_doc && m_page > 0 ? RenderPNG(*m_doc, m_page - 1, kPixelsPerInch * Zoom())
                             : std::string();
}

}  // namespace platform::print
