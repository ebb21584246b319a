#include "reporting/pdf_export.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include "fileio/whole_file.h"

#include "reporting/error.h"
#include "reporting/text_metrics.h"

namespace orv::reporting {

namespace {

constexpr int kDpi = 600;
constexpr double kPx = kDpi / 25.4;  // device pixels per mm

QPageLayout LayoutOf(double w, double h) {
  return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter), QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

class PdfPainter {
 public:
  PdfPainter(const PreparedReport& r, QPainter& p) : r_(r), p_(p) {
    for (const TextStyle& s : r.styles) {
      const QFont f = MakeFont(s.font);
      const auto same = std::find(fonts_.begin(), fonts_.end(), f);
      fontOf_.push_back(static_cast<int>(same - fonts_.begin()));
      if (same == fonts_.end()) fonts_.push_back(f);
    }
    images_.resize(r.pictures.size());
  }

  void Page(const PreparedPage& page) {
    for (const DrawItem& it : page.items) Item(it);
  }

 private:
  QRectF Rect(const DrawItem& it) const { return QRectF(it.x * kPx, it.y * kPx, it.w * kPx, it.h * kPx); }

  QPen Pen(const QColor& c, double widthMm) const {
    QPen pen(c);
    pen.setWidthF(std::max(0.05, widthMm) * kPx);
    return pen;
  }

  void Item(const DrawItem& it) {
    const TextStyle& s = r_.styles[it.style];
    const QRectF rect = Rect(it);
    switch (it.kind) {
      case ItemKind::Text: {
        if (s.fill.isValid()) p_.fillRect(rect, s.fill);
        if (!it.text.isEmpty()) {
          if (fontOf_[it.style] != font_) {  // setting a font resolves it again for the device
            font_ = fontOf_[it.style];
            p_.setFont(fonts_[font_]);
          }
          p_.setPen(s.color);
          const QRectF inner = rect.adjusted(kTextPadX * kPx, kTextPadY * kPx, -kTextPadX * kPx,
                                             -kTextPadY * kPx);
          p_.drawText(inner, TextFlags(s), it.text);
        }
        if (s.frame.any()) {
          p_.setPen(Pen(s.frame.color, s.frame.width));
          if (s.frame.left) p_.drawLine(rect.topLeft(), rect.bottomLeft());
          if (s.frame.top) p_.drawLine(rect.topLeft(), rect.topRight());
          if (s.frame.right) p_.drawLine(rect.topRight(), rect.bottomRight());
          if (s.frame.bottom) p_.drawLine(rect.bottomLeft(), rect.bottomRight());
        }
        break;
      }
      case ItemKind::Line:
        p_.setPen(Pen(s.color, s.frame.width));
        p_.drawLine(QPointF(it.x * kPx, it.y * kPx), QPointF((it.x + it.w) * kPx, (it.y + it.h) * kPx));
        break;
      case ItemKind::Rect:
      case ItemKind::Ellipse:
      case ItemKind::Pie:
        p_.setPen(Pen(s.color, s.frame.width));
        p_.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
        if (it.kind == ItemKind::Rect) p_.drawRect(rect);
        else if (it.kind == ItemKind::Ellipse) p_.drawEllipse(rect);
        else p_.drawPie(rect, static_cast<int>(it.startAngle * 16), static_cast<int>(it.spanAngle * 16));
        p_.setBrush(Qt::NoBrush);
        break;
      case ItemKind::Picture: {
        QImage& img = images_[it.picture];
        if (img.isNull()) img.loadFromData(r_.pictures[it.picture]);
        if (img.isNull()) break;  // undecodable bytes draw nothing
        QRectF target = rect;
        const QSizeF fitted = QSizeF(img.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        target.setSize(fitted);
        p_.drawImage(target, img);
        break;
      }
    }
  }

  const PreparedReport& r_;
  QPainter& p_;
  std::vector<QFont> fonts_;  // the styles' different fonts
  std::vector<int> fontOf_;   // per style: its font in fonts_
  std::vector<QImage> images_;
  int font_ = -1;  // the font the painter has
};

}  // namespace

void KeepMemoryForPdfPages() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void ExportPdf(const PreparedReport& r, const QString& path) {
  fileio::WholeFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw ReportError(QString("%1: cannot write the PDF file: %2").arg(path, file.errorString()));
  {
    QPdfWriter writer(&file);
    writer.setResolution(kDpi);
    writer.setCreator(QStringLiteral("Orvenstar Reports"));
    writer.setTitle(r.title.isEmpty() ? QStringLiteral("Orvenstar Reports") : r.title);
    const PreparedPage blank;
    const PreparedPage& first = r.pages.empty() ? blank : r.pages.front();
    writer.setPageLayout(LayoutOf(first.width, first.height));
    QPainter painter;
    if (!painter.begin(&writer))
      throw ReportError(QString("%1: cannot start the PDF file").arg(path));
    PdfPainter draw(r, painter);
    for (size_t i = 0; i < r.pages.size(); ++i) {
      if (i > 0) {
        writer.setPageLayout(LayoutOf(r.pages[i].width, r.pages[i].height));
        if (!writer.newPage()) throw ReportError(QString("%1: cannot add a PDF page").arg(path));
      }
      draw.Page(r.pages[i]);
    }
    painter.end();
  }
  if (!file.commit())
    throw ReportError(QString("%1: cannot write the PDF file: %2").arg(path, file.errorString()));
}

}  // namespace orv::reporting
