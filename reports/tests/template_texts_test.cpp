// The fixed texts of every template (titles, column headings, labels) fit their boxes: a text
// wider than its box is cut where it is drawn ("mployee paid-outs"), a wrapped one taller than
// its box loses its last line. Each text is measured in its own font, read from the template
// file here, not through the report engine's reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QXmlStreamReader>

#include "reporting/style.h"
#include "reporting/text_metrics.h"

namespace orv::reports::test {
namespace {

constexpr double kMeasureDpi = 600;
constexpr double kMmPerInch = 25.4;

struct FixedText {
  QString templateName, objectName, text;
  reporting::FontSpec font;
  double widthMm = 0, heightMm = 0;
  bool wraps = false;
};

// The texts without an expression, with the fonts they are drawn in.
std::vector<FixedText> FixedTexts(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  QXmlStreamReader xml(&file);
  reporting::FontSpec base;
  std::vector<FixedText> out;
  const QString name = QFileInfo(path).fileName();
  auto number = [](const QXmlStreamAttributes& a, const char* attr, double fallback) {
    return a.hasAttribute(QLatin1String(attr)) ? a.value(QLatin1String(attr)).toDouble() : fallback;
  };
  auto flag = [](const QXmlStreamAttributes& a, const char* attr, bool fallback) {
    return a.hasAttribute(QLatin1String(attr)) ? a.value(QLatin1String(attr)) == QLatin1String("true") : fallback;
  };
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (xml.name() == QLatin1String("OrvenstarReport")) {
      base.family = a.value(QLatin1String("fontFamily")).toString();
      base.size = number(a, "fontSize", base.size);
      base.bold = flag(a, "bold", false);
      base.italic = flag(a, "italic", false);
    } else if (xml.name() == QLatin1String("Text")) {
      FixedText t;
      t.templateName = name;
      t.objectName = a.value(QLatin1String("name")).toString();
      t.widthMm = number(a, "width", 0);
      t.heightMm = number(a, "height", 0);
      t.font = base;
      if (a.hasAttribute(QLatin1String("fontFamily"))) t.font.family = a.value(QLatin1String("fontFamily")).toString();
      t.font.size = number(a, "fontSize", base.size);
      t.font.bold = flag(a, "bold", base.bold);
      t.font.italic = flag(a, "italic", base.italic);
      t.wraps = flag(a, "wordWrap", false);
      t.text = xml.readElementText();
      if (!t.text.contains(u'[') && !t.text.isEmpty()) out.push_back(t);
    }
  }
  if (xml.hasError()) throw std::runtime_error(path.toStdString() + ": " + xml.errorString().toStdString());
  return out;
}

TEST(TemplateTexts, EveryFixedTextFitsItsBox) {
  QImage device(1, 1, QImage::Format_Mono);
  const int dotsPerMetre = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
  device.setDotsPerMeterX(dotsPerMetre);
  device.setDotsPerMeterY(dotsPerMetre);
  const QDir templates(QStringLiteral(ORV_SOURCE_DIR "/reports/templates"));
  const QStringList files = templates.entryList({QStringLiteral("*.fr3")}, QDir::Files);
  ASSERT_EQ(files.size(), 19);
  int measured = 0;
  for (const QString& file : files) {
    for (const FixedText& t : FixedTexts(templates.filePath(file))) {
      const QFontMetricsF metrics(reporting::MakeFont(t.font), &device);
      const std::string what = t.templateName.toStdString() + " " + t.objectName.toStdString() + " \"" +
                               t.text.toStdString() + "\"";
      if (t.wraps) {
        const double widthPx = (t.widthMm - 2 * reporting::kTextPadX) / kMmPerInch * kMeasureDpi;
        const double height = metrics.boundingRect(QRectF(0, 0, widthPx, 1e7), Qt::TextWordWrap, t.text).height();
        const double needed = height / kMeasureDpi * kMmPerInch + 2 * reporting::kTextPadY;
        EXPECT_LE(needed, t.heightMm) << what << " needs " << needed << " mm of height";
      } else {
        const double needed = metrics.horizontalAdvance(t.text) / kMeasureDpi * kMmPerInch + 2 * reporting::kTextPadX;
        EXPECT_LE(needed, t.widthMm) << what << " needs " << needed << " mm";
      }
      ++measured;
    }
  }
  EXPECT_GT(measured, 19 * 5);  // the headings of every template were measured
}

}  // namespace
}  // namespace orv::reports::test
