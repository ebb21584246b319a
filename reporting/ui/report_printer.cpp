#include "reporting/ui/report_printer.h"

#include <algorithm>

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "reporting/ui/page_painter.h"

namespace orv::reporting {

void MatchPaperToReport(const PreparedReport& r, QPrinter& printer) {
  const PreparedPage first = r.pages.empty() ? PreparedPage{} : r.pages.front();
  const bool landscape = first.width > first.height;
  const QSizeF portrait(std::min(first.width, first.height), std::max(first.width, first.height));
  printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
}

bool PrintReport(const PreparedReport& r, QPrinter& printer, int from, int to) {
  const int count = static_cast<int>(r.pages.size());
  if (count == 0) return true;
  if (from <= 0 && to <= 0) {
    from = 1;
    to = count;
  }
  from = std::clamp(from, 1, count);
  to = std::clamp(to, from, count);
  // The report's pages carry their own margins: print from the paper's edge.
  printer.setFullPage(true);
  QPainter p;
  if (!p.begin(&printer)) return false;
  PagePainter pages(r);
  const double devPerMm = printer.resolution() / 25.4;
  for (int i = from - 1; i < to; ++i) {
    if (i > from - 1 && !printer.newPage()) return false;
    const PreparedPage& page = r.pages[i];
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double fit = std::min({1.0, paper.width() / (page.width * devPerMm),
                                 paper.height() / (page.height * devPerMm)});
    pages.Paint(p, i, devPerMm * fit);
  }
  return p.end();
}

}  // namespace orv::reporting
