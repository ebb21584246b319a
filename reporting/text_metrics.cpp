#include "reporting/text_metrics.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include "reporting/error.h"

namespace orv::reporting {

namespace {
constexpr double kMeasureDpi = 600;

// The line width drawText gives a text it does not wrap.
constexpr qreal kUnwrappedLineWidth = 0x01000000;
// From here on Unicode has right-to-left scripts and the bidirectional controls.
constexpr char16_t kFirstRightToLeft = 0x0590;
// Slots of the record of texts drawn once (a power of two; 8 bytes each).
constexpr size_t kSeenOnceSlots = size_t{1} << 14;

// Whether drawText takes `text` as it stands and lays it out left to right: no line breaks,
// tabs or other controls (which it rewrites), nothing that could run right to left.
bool PlainLeftToRight(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u >= kFirstRightToLeft) return false;
  }
  return true;
}
}  // namespace

QFont MakeFont(const FontSpec& f) {
  QFont font(f.family);
  font.setPointSizeF(f.size);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeout);
  // Layout must not depend on the screen: no hinting, fractional positions.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

int TextFlags(const TextStyle& s) {
  int flags = 0;
  switch (s.hAlign) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    case HAlign::Justify: flags |= Qt::AlignJustify; break;
  }
  switch (s.vAlign) {
    case VAlign::Top: flags |= Qt::AlignTop; break;
    case VAlign::Center: flags |= Qt::AlignVCenter; break;
    case VAlign::Bottom: flags |= Qt::AlignBottom; break;
  }
  if (s.wordWrap) flags |= Qt::TextWordWrap;
  return flags;
}

struct TextMeasurer::Impl {
  const std::vector<TextStyle>& styles;
  QImage device{1, 1, QImage::Format_Mono};
  std::vector<std::optional<QFontMetricsF>> metrics;
  explicit Impl(const std::vector<TextStyle>& s) : styles(s) {
    const int dpm = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
    device.setDotsPerMeterX(dpm);
    device.setDotsPerMeterY(dpm);
  }
};

TextMeasurer::TextMeasurer(const std::vector<TextStyle>& styles)
    : d_(std::make_unique<Impl>(styles)) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw ReportError(QString("preparing a report needs a QGuiApplication (fonts are measured)"));
}

TextMeasurer::~TextMeasurer() = default;

double TextMeasurer::Height(int style, double widthMm, const QString& text) {
  if (static_cast<size_t>(style) >= d_->metrics.size()) d_->metrics.resize(d_->styles.size());
  auto& m = d_->metrics[style];
  if (!m) m.emplace(MakeFont(d_->styles[style].font), &d_->device);
  const double widthPx = std::max(1.0, (widthMm - 2 * kTextPadX) / 25.4 * kMeasureDpi);
  const QRectF r = m->boundingRect(QRectF(0, 0, widthPx, 1e7), TextFlags(d_->styles[style]),
                                   text.isEmpty() ? QStringLiteral(" ") : text);
  return r.height() * 25.4 / kMeasureDpi + 2 * kTextPadY;
}

struct TextShapes::Impl {
  struct Key {
    QString text;
    int font;
    qreal lineWidth;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return qHashMulti(0, k.text, k.font, k.lineWidth);
    }
  };
  // A text laid out on one line at (0, 0), with the sizes drawText places it by.
  struct Shape {
    QTextLayout layout;
    qreal width = 0;    // natural width: the box it is aligned in
    qreal height = 0;   // the line's height
    qreal advance = 0;  // where the line ends: what a right or centred line is moved by
    Shape(const QString& text, const QFont& font, const QPaintDevice* device) : layout(text, font, device) {}
  };
  // nullptr: the text does not fit one line, drawText lays it out
  using Generation = std::unordered_map<Key, std::unique_ptr<Shape>, KeyHash>;

  QPainter& painter;
  std::vector<QFont> fonts;
  std::vector<bool> plainFont;  // neither underlined nor struck out
  Generation newer, older;
  // Most texts of a long report are drawn once (amounts, check numbers), and kept they would
  // push out the names and headings that recur. A text is kept from its second drawing on:
  // each slot holds the hash of a text drawn once, overwritten by the next text of that slot.
  std::vector<size_t> seenOnce = std::vector<size_t>(kSeenOnceSlots);
  std::unique_ptr<Shape> transient;  // the shape of a text drawn for the first time
  int painterFont = -1;  // the font last set on the painter
  size_t perGeneration;

  Impl(QPainter& p, std::vector<QFont> f, size_t generation)
      : painter(p), fonts(std::move(f)), perGeneration(std::max<size_t>(1, generation)) {
    for (const QFont& font : fonts) plainFont.push_back(!font.underline() && !font.strikeOut());
  }

  // The shape of `key`: the kept one, or laid out now (and kept when `key` was drawn before).
  // Valid until the next call.
  const Shape* Find(Key&& key) {
    if (auto it = newer.find(key); it != newer.end()) return it->second.get();
    std::unique_ptr<Shape> shape;
    if (auto it = older.find(key); it != older.end()) {
      shape = std::move(it->second);
    } else {
      const size_t hash = KeyHash{}(key);
      size_t& seen = seenOnce[hash & (kSeenOnceSlots - 1)];
      if (seen != hash) {
        seen = hash;
        transient = Lay(key);
        return transient.get();
      }
      shape = Lay(key);
    }
    if (newer.size() >= perGeneration) {
      older = std::move(newer);
      newer.clear();
    }
    return newer.emplace(std::move(key), std::move(shape)).first->second.get();
  }

  // Lays `key` out as drawText does its first line.
  std::unique_ptr<Shape> Lay(const Key& key) const {
    auto shape = std::make_unique<Shape>(key.text, fonts[key.font], painter.device());
    QTextOption option;
    option.setAlignment(Qt::AlignLeft);  // drawText aligns the line itself
    option.setTextDirection(painter.layoutDirection());
    QTextLayout& layout = shape->layout;
    layout.setTextOption(option);
    layout.setCacheEnabled(true);  // keeps the shaping for every later draw
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(key.lineWidth);
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine) return nullptr;
    shape->width = line.naturalTextWidth();
    shape->height = line.ascent() + line.descent();  // not height(), which is rounded up
    shape->advance = line.horizontalAdvance();
    return shape;
  }

  void DrawText(int font, int flags, const QRectF& box, const QString& text) {
    if (font != painterFont) {  // setting a font resolves it again for the device
      painterFont = font;
      painter.setFont(fonts[font]);
    }
    painter.drawText(box, flags, text);
  }
};

TextShapes::TextShapes(QPainter& painter, std::vector<QFont> fonts, bool keepShapes, size_t shapesPerGeneration)
    : d_(std::make_unique<Impl>(painter, std::move(fonts), shapesPerGeneration)), keepShapes_(keepShapes) {}

TextShapes::~TextShapes() = default;

void TextShapes::Draw(int font, int flags, const QRectF& box, const QString& text) {
  const Impl::Shape* shape = nullptr;
  if (keepShapes_ && !(flags & Qt::AlignJustify) && d_->plainFont[font] && PlainLeftToRight(text)) {
    const bool wrap = flags & Qt::TextWordWrap;
    shape = d_->Find({text, font, wrap ? std::max<qreal>(0, box.width()) : kUnwrappedLineWidth});
  }
  if (!shape) {
    d_->DrawText(font, flags, box, text);
    return;
  }
  // Placed as drawText places a single line: the line's box aligned in `box`, clipped to it
  // when it sticks out.
  qreal y = 0;
  if (flags & Qt::AlignBottom) y = box.height() - shape->height;
  else if (flags & Qt::AlignVCenter) y = (box.height() - shape->height) / 2;
  qreal boundsX = 0, lineX = 0;
  if (flags & Qt::AlignRight) {
    boundsX = box.width() - shape->width;
    lineX = box.width() - shape->advance;
  } else if (flags & Qt::AlignHCenter) {
    boundsX = (box.width() - shape->width) / 2;
    lineX = (box.width() - shape->advance) / 2;
  }
  QPainter& p = d_->painter;
  const bool clip = !box.contains(QRectF(box.x() + boundsX, box.y() + y, shape->width, shape->height));
  if (clip) {
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
  }
  shape->layout.lineAt(0).draw(&p, QPointF(box.x() + lineX, box.y() + y));
  if (clip) p.restore();
}

}  // namespace orv::reporting
