#include "reporting/ui/page_view.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "reporting/ui/page_painter.h"

namespace orv::reporting {

namespace {

constexpr int kGap = 16;          // pixels around and between pages
constexpr size_t kCacheSize = 8;  // rendered pages kept for scrolling back and forth
const QColor kBackground(0x5f, 0x67, 0x70);
const QColor kHighlightFill(255, 214, 0, 90);
const QColor kHighlightPen(230, 120, 0);

}  // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // fit-width must not flip it on and off
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  setFrameShape(QFrame::NoFrame);
}

PageView::~PageView() = default;

void PageView::SetReport(const PreparedReport* r) {
  report_ = r;
  painter_ = r ? std::make_unique<PagePainter>(*r) : nullptr;
  cache_.clear();
  highlightPage_ = -1;
  current_ = 0;
  UpdateFitZoom();
  Relayout();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit currentPageChanged(current_);
}

int PageView::pageCount() const { return report_ ? static_cast<int>(report_->pages.size()) : 0; }

double PageView::PxPerMm() const { return zoom_ * logicalDpiX() / 25.4; }

void PageView::SetZoom(double zoom) {
  mode_ = ZoomMode::Fixed;
  const double z = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (std::abs(z - zoom_) < 1e-9) {
    emit zoomChanged(zoom_);
    return;
  }
  // Keep the same spot of the current page at the top of the view.
  const int keepPage = current_;
  const double keepMm =
      pageCount() ? (verticalScrollBar()->value() - tops_[keepPage]) / PxPerMm() : 0;
  zoom_ = z;
  Relayout();
  if (pageCount()) {
    navigating_ = true;
    verticalScrollBar()->setValue(tops_[keepPage] + static_cast<int>(std::lround(keepMm * PxPerMm())));
    navigating_ = false;
  }
  emit zoomChanged(zoom_);
}

void PageView::SetZoomMode(ZoomMode mode) {
  if (mode == ZoomMode::Fixed) {
    SetZoom(zoom_);
    return;
  }
  mode_ = mode;
  const int keepPage = current_;
  UpdateFitZoom();
  Relayout();
  if (pageCount()) GoToPage(keepPage);
  emit zoomChanged(zoom_);
}

void PageView::UpdateFitZoom() {
  if (mode_ == ZoomMode::Fixed || pageCount() == 0) return;
  const double base = logicalDpiX() / 25.4;
  const PreparedPage& page = report_->pages[std::clamp(current_, 0, pageCount() - 1)];
  double widest = 0;
  for (const PreparedPage& p : report_->pages) widest = std::max(widest, p.width);
  const double fitWidth = (viewport()->width() - 2 * kGap) / (widest * base);
  double z = fitWidth;
  if (mode_ == ZoomMode::FitPage)
    z = std::min(fitWidth, (viewport()->height() - 2 * kGap) / (page.height * base));
  z = std::clamp(z, kMinZoom, kMaxZoom);
  if (std::abs(z - zoom_) > 1e-9) {
    zoom_ = z;
    cache_.clear();
  }
}

void PageView::Relayout() {
  cache_.clear();
  tops_.clear();
  const double px = PxPerMm();
  int y = kGap, widest = 0;
  for (int i = 0; i < pageCount(); ++i) {
    const PreparedPage& p = report_->pages[i];
    tops_.push_back(y);
    y += static_cast<int>(std::lround(p.height * px)) + kGap;
    widest = std::max(widest, static_cast<int>(std::lround(p.width * px)));
  }
  contentWidth_ = widest + 2 * kGap;
  contentHeight_ = y;
  const QSize vp = viewport()->size();
  verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - vp.height()));
  verticalScrollBar()->setPageStep(vp.height());
  verticalScrollBar()->setSingleStep(std::max(20, vp.height() / 20));
  horizontalScrollBar()->setRange(0, std::max(0, contentWidth_ - vp.width()));
  horizontalScrollBar()->setPageStep(vp.width());
  horizontalScrollBar()->setSingleStep(20);
  viewport()->update();
}

QRect PageView::PageRect(int page) const {
  const PreparedPage& p = report_->pages[page];
  const double px = PxPerMm();
  const int w = static_cast<int>(std::lround(p.width * px));
  const int h = static_cast<int>(std::lround(p.height * px));
  // Centred in the view when narrower than it, else from the left gap.
  const int x = contentWidth_ <= viewport()->width() ? (viewport()->width() - w) / 2
                                                     : kGap + (contentWidth_ - 2 * kGap - w) / 2;
  return QRect(x, tops_[page], w, h);
}

int PageView::PageAt(int contentY) const {
  if (tops_.empty()) return 0;
  const auto it = std::upper_bound(tops_.begin(), tops_.end(), contentY);
  return std::max(0, static_cast<int>(it - tops_.begin()) - 1);
}

void PageView::GoToPage(int page) {
  if (pageCount() == 0) return;
  page = std::clamp(page, 0, pageCount() - 1);
  navigating_ = true;
  verticalScrollBar()->setValue(tops_[page] - kGap);
  navigating_ = false;
  if (current_ != page) {
    current_ = page;
    if (mode_ == ZoomMode::FitPage) {  // pages of another size fit differently
      UpdateFitZoom();
      Relayout();
      navigating_ = true;
      verticalScrollBar()->setValue(tops_[page] - kGap);
      navigating_ = false;
    }
    emit currentPageChanged(current_);
  }
  viewport()->update();
}

void PageView::ScrollToPosition(int page, double yMm) {
  if (pageCount() == 0) return;
  page = std::clamp(page, 0, pageCount() - 1);
  navigating_ = true;
  const int y = tops_[page] + static_cast<int>(std::lround(yMm * PxPerMm())) - 2 * kGap;
  verticalScrollBar()->setValue(std::max(tops_[page] - kGap, y));
  navigating_ = false;
  if (current_ != page) {
    current_ = page;
    emit currentPageChanged(current_);
  }
  viewport()->update();
}

void PageView::UpdateCurrentFromScroll() {
  if (navigating_ || pageCount() == 0) return;
  const int page = PageAt(verticalScrollBar()->value() + viewport()->height() * 2 / 5);
  if (page != current_) {
    current_ = page;
    emit currentPageChanged(current_);
  }
}

void PageView::SetHighlight(int page, const QRectF& rectMm) {
  highlightPage_ = rectMm.isEmpty() ? -1 : page;
  highlightMm_ = rectMm;
  viewport()->update();
}

QRectF PageView::MapToViewport(int page, const QRectF& rectMm) const {
  if (page < 0 || page >= pageCount()) return {};
  const QRect pr = PageRect(page);
  const double px = PxPerMm();
  return QRectF(pr.x() - horizontalScrollBar()->value() + rectMm.x() * px,
                pr.y() - verticalScrollBar()->value() + rectMm.y() * px, rectMm.width() * px,
                rectMm.height() * px);
}

const QImage& PageView::Rendered(int page) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first == page) {
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().second;
    }
  }
  const double dpr = devicePixelRatioF();
  const QRect pr = PageRect(page);
  QImage img(pr.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    painter_->Paint(p, page, PxPerMm());
  }
  cache_.emplace_front(page, std::move(img));
  if (cache_.size() > kCacheSize) cache_.pop_back();
  return cache_.front().second;
}

void PageView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), kBackground);
  lastPainted_.clear();
  if (pageCount() == 0) {
    p.setPen(QColor(230, 233, 237));
    p.drawText(viewport()->rect(), Qt::AlignCenter, tr("The report has no pages."));
    return;
  }
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  const int dx = -horizontalScrollBar()->value();
  for (int i = PageAt(top); i < pageCount() && tops_[i] < bottom; ++i) {
    QRect r = PageRect(i).translated(dx, -top);
    if (r.bottom() < 0) continue;
    lastPainted_.push_back(i);
    p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 70));  // shadow
    p.drawImage(r.topLeft(), Rendered(i));
    p.setPen(QColor(40, 44, 50));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (i == highlightPage_) {
      const QRectF h = MapToViewport(i, highlightMm_).adjusted(-2, -1, 2, 1);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(kHighlightPen, 1.5));
      p.setBrush(kHighlightFill);
      p.drawRoundedRect(h, 2, 2);
      p.setBrush(Qt::NoBrush);
      p.setRenderHint(QPainter::Antialiasing, false);
    }
  }
}

void PageView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  if (pageCount() == 0) return;
  const int keep = current_;
  const double before = zoom_;
  UpdateFitZoom();
  Relayout();
  if (std::abs(before - zoom_) > 1e-9) {
    GoToPage(keep);
    emit zoomChanged(zoom_);
  }
}

void PageView::scrollContentsBy(int, int) {
  UpdateCurrentFromScroll();
  viewport()->update();
}

void PageView::wheelEvent(QWheelEvent* e) {
  if (e->modifiers() & Qt::ControlModifier) {
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0) SetZoom(zoom_ * std::pow(1.1, steps));
    e->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(e);
}

void PageView::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_PageDown: GoToPage(current_ + 1); return;
    case Qt::Key_PageUp: GoToPage(current_ - 1); return;
    case Qt::Key_Home: GoToPage(0); return;
    case Qt::Key_End: GoToPage(pageCount() - 1); return;
    default: QAbstractScrollArea::keyPressEvent(e);
  }
}

}  // namespace orv::reporting
