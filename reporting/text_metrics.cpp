#include "reporting/text_metrics.h"

#include <optional>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>

#include "reporting/error.h"

namespace orv::reporting {

namespace {
constexpr double kMeasureDpi = 600;
}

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

}  // namespace orv::reporting
