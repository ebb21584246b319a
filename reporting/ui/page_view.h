#pragma once
// The preview's page area: the prepared pages one below the other, scrolled continuously.
// Only the pages that intersect the viewport are painted, each rendered once per zoom into a
// small cache, so a report of thousands of pages scrolls as fast as one of two.
#include <list>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>

#include "reporting/prepared_report.h"

namespace orv::reporting {

class PagePainter;

class PageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum class ZoomMode { FitWidth, FitPage, Fixed };

  explicit PageView(QWidget* parent = nullptr);
  ~PageView() override;

  // Shows `r` (not owned; must outlive the view or be replaced first), from its first page.
  void SetReport(const PreparedReport* r);
  int pageCount() const;
  // The page at the top of the view, 0-based (0 when there are no pages).
  int currentPage() const { return current_; }
  // Scrolls so that page `page` starts at the top; clamped to the existing pages.
  void GoToPage(int page);
  // Scrolls so that `yMm` of page `page` shows near the top.
  void ScrollToPosition(int page, double yMm);

  ZoomMode zoomMode() const { return mode_; }
  // The current scale: 1.0 shows paper at its real size on this screen.
  double zoom() const { return zoom_; }
  void SetZoom(double zoom);  // fixed zoom, clamped to [kMinZoom, kMaxZoom]
  void SetZoomMode(ZoomMode mode);
  static constexpr double kMinZoom = 0.25, kMaxZoom = 4.0;

  // Marks `rectMm` on page `page` (a find result); an empty rect clears the mark.
  void SetHighlight(int page, const QRectF& rectMm);
  // Where `rectMm` of page `page` shows in viewport coordinates now.
  QRectF MapToViewport(int page, const QRectF& rectMm) const;
  // The pages painted by the last paint event, for checking that only visible pages are drawn.
  const std::vector<int>& lastPaintedPages() const { return lastPainted_; }

 signals:
  void currentPageChanged(int page);
  void zoomChanged(double zoom);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  double PxPerMm() const;
  void Relayout();        // page positions and scroll ranges for the current zoom
  void UpdateFitZoom();   // zoom of the fit modes from the viewport size
  void UpdateCurrentFromScroll();
  QRect PageRect(int page) const;  // in content coordinates
  int PageAt(int contentY) const;
  const QImage& Rendered(int page);

  const PreparedReport* report_ = nullptr;
  std::unique_ptr<PagePainter> painter_;
  ZoomMode mode_ = ZoomMode::FitWidth;
  double zoom_ = 1.0;
  int current_ = 0;
  bool navigating_ = false;  // scrolling by GoToPage: keep the page it asked for
  std::vector<int> tops_;    // content y of each page's top
  int contentWidth_ = 0, contentHeight_ = 0;
  int highlightPage_ = -1;
  QRectF highlightMm_;
  std::list<std::pair<int, QImage>> cache_;  // most recently used first
  std::vector<int> lastPainted_;
};

}  // namespace orv::reporting
