#include "reporting/pdf_export.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <zlib.h>

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include "fileio/whole_file.h"

#include "reporting/error.h"
#include "reporting/pdf_join.h"
#include "reporting/run_at_once.h"
#include "reporting/text_metrics.h"

namespace {

// The level of the PDF's compressed streams. Qt's writer asks zlib for its default (6), which
// took a fifth of a large export. On a year of branch detail discounts level 3 compresses the
// pages 2.5 times as fast and makes the file a fifth larger (23 MB to 28 MB); level 1 gains
// little more speed for half as much again in size.
constexpr int kPdfDeflateLevel = 3;
constexpr int kCallersLevel = -2;  // no override: zlib gets the level its caller asks for
constexpr int kZlibMemLevel = 8;   // what deflateInit_ itself passes on

// Set on the thread that runs ExportPdf while it writes.
thread_local int pdfDeflateLevel = kCallersLevel;

}  // namespace

// Qt's PDF writer has no setting for its compression: it starts every stream with zlib's
// deflateInit_ at the default level. This program's own deflateInit_ (found before zlib's)
// does what zlib's does, except that on a thread writing a PDF the default level becomes
// kPdfDeflateLevel; every other caller, and any explicit level, is left as asked.
extern "C" __attribute__((visibility("default"))) int deflateInit_(z_streamp strm, int level,
                                                                   const char* version, int stream_size) {
  if (pdfDeflateLevel != kCallersLevel && level == Z_DEFAULT_COMPRESSION) level = pdfDeflateLevel;
  return deflateInit2_(strm, level, Z_DEFLATED, MAX_WBITS, kZlibMemLevel, Z_DEFAULT_STRATEGY, version,
                       stream_size);
}

namespace orv::reporting {

namespace {

// Streams this thread compresses start at the PDF's level while this lives.
class PdfDeflateLevel {
 public:
  PdfDeflateLevel() { pdfDeflateLevel = kPdfDeflateLevel; }
  ~PdfDeflateLevel() { pdfDeflateLevel = kCallersLevel; }
  PdfDeflateLevel(const PdfDeflateLevel&) = delete;
  PdfDeflateLevel& operator=(const PdfDeflateLevel&) = delete;
};

constexpr int kDpi = 600;
constexpr double kPx = kDpi / 25.4;  // device pixels per mm

QPageLayout LayoutOf(double w, double h) {
  return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter), QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

class PdfPainter {
 public:
  PdfPainter(const PreparedReport& r, QPainter& p, PdfTextShaping shaping, size_t shapesPerGeneration)
      : r_(r), p_(p), texts_(p, Fonts(r.styles, fontOf_), shaping == PdfTextShaping::ReuseShapes, shapesPerGeneration) {
    images_.resize(r.pictures.size());
    for (const TextStyle& s : r.styles) {
      textPens_.emplace_back(s.color.isValid() ? s.color : QColor(Qt::black));  // as setPen(QColor) makes it
      framePens_.push_back(Pen(s.frame.color, s.frame.width));
      linePens_.push_back(Pen(s.color, s.frame.width));
      fills_.push_back(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
    }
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
        if (s.fill.isValid()) p_.fillRect(rect, fills_[it.style]);
        if (!it.text.isEmpty()) {
          p_.setPen(textPens_[it.style]);
          const QRectF inner = rect.adjusted(kTextPadX * kPx, kTextPadY * kPx, -kTextPadX * kPx,
                                             -kTextPadY * kPx);
          texts_.Draw(fontOf_[it.style], TextFlags(s), inner, it.text);
        }
        if (s.frame.any()) {
          p_.setPen(framePens_[it.style]);
          if (s.frame.left) p_.drawLine(rect.topLeft(), rect.bottomLeft());
          if (s.frame.top) p_.drawLine(rect.topLeft(), rect.topRight());
          if (s.frame.right) p_.drawLine(rect.topRight(), rect.bottomRight());
          if (s.frame.bottom) p_.drawLine(rect.bottomLeft(), rect.bottomRight());
        }
        break;
      }
      case ItemKind::Line:
        p_.setPen(linePens_[it.style]);
        p_.drawLine(QPointF(it.x * kPx, it.y * kPx), QPointF((it.x + it.w) * kPx, (it.y + it.h) * kPx));
        break;
      case ItemKind::Rect:
      case ItemKind::Ellipse:
      case ItemKind::Pie:
        p_.setPen(linePens_[it.style]);
        p_.setBrush(fills_[it.style]);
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

  // The styles' different fonts; `fontOf` gets each style's index among them.
  static std::vector<QFont> Fonts(const std::vector<TextStyle>& styles, std::vector<int>& fontOf) {
    std::vector<QFont> fonts;
    for (const TextStyle& s : styles) {
      const QFont f = MakeFont(s.font);
      const auto same = std::find(fonts.begin(), fonts.end(), f);
      fontOf.push_back(static_cast<int>(same - fonts.begin()));
      if (same == fonts.end()) fonts.push_back(f);
    }
    return fonts;
  }

  const PreparedReport& r_;
  QPainter& p_;
  std::vector<int> fontOf_;  // per style: its font in texts_ (filled before texts_ is made)
  TextShapes texts_;
  std::vector<QImage> images_;
  // Per style, made once: the painter compares a pen or brush it already holds by its shared
  // data and returns at once, where one made afresh for every item costs allocations and a
  // comparison field by field.
  std::vector<QPen> textPens_, framePens_, linePens_;
  std::vector<QBrush> fills_;  // Qt::NoBrush for a style without fill
};

}  // namespace

void KeepMemoryForPdfPages() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

namespace {

// Draws pages [first, last) of `r` as a PDF onto `device` (a blank page when there are none).
void WritePdf(const PreparedReport& r, size_t first, size_t last, QIODevice& device, const QString& path,
              PdfTextShaping shaping, size_t parts) {
  const PdfDeflateLevel fast;
  QPdfWriter writer(&device);
  writer.setResolution(kDpi);
  writer.setCreator(QStringLiteral("Orvenstar Reports"));
  writer.setTitle(r.title.isEmpty() ? QStringLiteral("Orvenstar Reports") : r.title);
  const PreparedPage blank;
  const PreparedPage& firstPage = first < last ? r.pages[first] : blank;
  writer.setPageLayout(LayoutOf(firstPage.width, firstPage.height));
  QPainter painter;
  if (!painter.begin(&writer)) throw ReportError(QString("%1: cannot start the PDF file").arg(path));
  // The parts share the memory one export keeps for shapes.
  PdfPainter draw(r, painter, shaping, TextShapes::kMaxShapesPerGeneration / parts);
  for (size_t i = first; i < last; ++i) {
    if (i > first) {
      writer.setPageLayout(LayoutOf(r.pages[i].width, r.pages[i].height));
      if (!writer.newPage()) throw ReportError(QString("%1: cannot add a PDF page").arg(path));
    }
    draw.Page(r.pages[i]);
  }
  painter.end();
}

// Draws the parts of `r` into temporary files beside `path`, all at once, and joins them.
void WriteInParts(const PreparedReport& r, size_t parts, QIODevice& out, const QString& path,
                  PdfTextShaping shaping) {
  const size_t pages = r.pages.size();
  std::vector<std::unique_ptr<QTemporaryFile>> files;
  std::vector<QString> names;
  for (size_t i = 0; i < parts; ++i) {
    files.push_back(std::make_unique<QTemporaryFile>(path + QStringLiteral(".part-XXXXXX")));
    if (!files.back()->open())
      throw ReportError(QString("%1: cannot write a part of the PDF file: %2").arg(path, files.back()->errorString()));
    names.push_back(files.back()->fileName());
  }
  std::vector<std::function<void()>> draws;
  for (size_t i = 0; i < parts; ++i)
    draws.push_back([&, i] {
      WritePdf(r, pages * i / parts, pages * (i + 1) / parts, *files[i], path, shaping, parts);
      if (!files[i]->flush())
        throw ReportError(QString("%1: cannot write a part of the PDF file: %2").arg(path, files[i]->errorString()));
    });
  RunAtOnce(draws);
  JoinPdfParts(names, out);
}

}  // namespace

void ExportPdf(const PreparedReport& r, const QString& path, PdfTextShaping shaping, size_t parts) {
  fileio::WholeFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw ReportError(QString("%1: cannot write the PDF file: %2").arg(path, file.errorString()));
  const size_t pages = r.pages.size();
  if (parts == 0) parts = std::min({static_cast<size_t>(UsableCores()), pages / kMinPdfPagesPerPart, kMaxPdfParts});
  parts = std::min(parts, pages);
  if (parts <= 1) WritePdf(r, 0, pages, file, path, shaping, 1);
  else WriteInParts(r, parts, file, path, shaping);
  if (!file.commit())
    throw ReportError(QString("%1: cannot write the PDF file: %2").arg(path, file.errorString()));
}

}  // namespace orv::reporting
