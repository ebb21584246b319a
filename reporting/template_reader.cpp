// Reads the template XML. Every element and attribute is checked; a bad value or an unknown
// element is an error naming the file and line, never a silently different report.
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "reporting/error.h"
#include "reporting/template_file.h"

namespace orv::reporting {

namespace {

constexpr int kFormatVersion = 1;

class TemplateReader {
 public:
  TemplateReader(const QByteArray& xml, QString origin) : xml_(xml), origin_(std::move(origin)) {}

  ReportTemplate Read() {
    ReportTemplate t;
    if (!xml_.readNextStartElement()) Fail(xml_.hasError() ? xml_.errorString() : "no root element");
    if (xml_.name() != QLatin1String("OrvenstarReport"))
      Fail(QString("root element is <%1>, not <OrvenstarReport>").arg(xml_.name()));
    const int version = Int("version", 0);
    if (version < 1 || version > kFormatVersion)
      Fail(QString("unsupported template version %1").arg(version));
    t.name = Str("name");
    t.title = Str("title");
    t.defaultFont = Font(FontSpec{});
    while (xml_.readNextStartElement()) {
      if (xml_.name() == QLatin1String("Variables")) {
        while (xml_.readNextStartElement()) {
          Expect("Variable");
          VariableDef v{Str("name"), Str("expression")};
          if (v.name.isEmpty()) Fail("variable without a name");
          t.variables.push_back(v);
          xml_.skipCurrentElement();
        }
      } else if (xml_.name() == QLatin1String("Page")) {
        t.pages.push_back(Page(t.defaultFont));
      } else {
        Unknown();
      }
    }
    if (xml_.hasError()) Fail(xml_.errorString());
    return t;
  }

 private:
  [[noreturn]] void Fail(const QString& why) {
    throw ReportError(QString("%1:%2: %3").arg(origin_).arg(xml_.lineNumber()).arg(why));
  }
  [[noreturn]] void Unknown() { Fail(QString("unknown element <%1>").arg(xml_.name())); }
  void Expect(const char* name) {
    if (xml_.name() != QLatin1String(name)) Unknown();
  }

  bool Has(const char* a) { return xml_.attributes().hasAttribute(QLatin1String(a)); }
  QString Str(const char* a, const QString& def = {}) {
    return Has(a) ? xml_.attributes().value(QLatin1String(a)).toString() : def;
  }
  double Num(const char* a, double def) {
    if (!Has(a)) return def;
    bool ok = false;
    const double d = xml_.attributes().value(QLatin1String(a)).toDouble(&ok);
    if (!ok || !std::isfinite(d)) Fail(QString("attribute %1 is not a number").arg(a));
    return d;
  }
  int Int(const char* a, int def) {
    if (!Has(a)) return def;
    bool ok = false;
    const int v = xml_.attributes().value(QLatin1String(a)).toInt(&ok);
    if (!ok) Fail(QString("attribute %1 is not a whole number").arg(a));
    return v;
  }
  bool Bool(const char* a, bool def) {
    if (!Has(a)) return def;
    const QString v = Str(a);
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    Fail(QString("attribute %1 is not true or false").arg(a));
  }
  QColor Color(const char* a, const QColor& def) {
    if (!Has(a)) return def;
    const QString v = Str(a);
    if (v.isEmpty() || v == "none") return QColor();
    const QColor c = QColor::fromString(v);
    if (!c.isValid() || !v.startsWith('#')) Fail(QString("attribute %1 is not a colour").arg(a));
    return c;
  }
  template <typename E>
  E Choice(const char* a, std::initializer_list<std::pair<const char*, E>> options, E def) {
    if (!Has(a)) return def;
    const QString v = Str(a);
    for (const auto& [name, value] : options)
      if (v.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return value;
    Fail(QString("attribute %1 has the unknown value \"%2\"").arg(a, v));
  }
  double Length(const char* a, double def) {
    const double d = Num(a, def);
    if (d < 0 || d > 10000) Fail(QString("attribute %1 is out of range").arg(a));
    return d;
  }

  FontSpec Font(const FontSpec& def) {
    FontSpec f;
    f.family = Str("fontFamily", def.family);
    f.size = Num("fontSize", def.size);
    if (f.size <= 0 || f.size > 1000) Fail("attribute fontSize is out of range");
    f.bold = Bool("bold", def.bold);
    f.italic = Bool("italic", def.italic);
    f.underline = Bool("underline", def.underline);
    f.strikeout = Bool("strikeout", def.strikeout);
    return f;
  }

  PageTemplate Page(const FontSpec& font) {
    PageTemplate p;
    p.name = Str("name", p.name);
    p.paperWidth = Length("width", p.paperWidth);
    p.paperHeight = Length("height", p.paperHeight);
    if (p.paperWidth < 10 || p.paperHeight < 10) Fail("paper smaller than 10 mm");
    p.orientation = Choice<Orientation>("orientation", {{"portrait", Orientation::Portrait},
                                                        {"landscape", Orientation::Landscape}},
                                        p.orientation);
    p.marginLeft = Length("left", p.marginLeft);
    p.marginTop = Length("top", p.marginTop);
    p.marginRight = Length("right", p.marginRight);
    p.marginBottom = Length("bottom", p.marginBottom);
    if (p.marginLeft + p.marginRight >= p.width() || p.marginTop + p.marginBottom >= p.height())
      Fail("margins leave no room on the paper");
    while (xml_.readNextStartElement()) {
      Expect("Band");
      p.bands.push_back(ReadBand(font));
    }
    return p;
  }

  Band ReadBand(const FontSpec& font) {
    Band b;
    if (!BandKindFromName(Str("kind"), &b.kind))
      Fail(QString("unknown band kind \"%1\"").arg(Str("kind")));
    b.name = Str("name");
    b.height = Length("height", b.height);
    b.dataset = Str("dataset");
    b.rowCount = Int("rows", b.rowCount);
    if (b.rowCount < 0) Fail("attribute rows is negative");
    b.condition = Str("condition");
    b.keepTogether = Bool("keepTogether", false);
    b.printOnEveryPage = Bool("printOnEveryPage", false);
    b.startNewPage = Bool("startNewPage", false);
    b.masterFields = Fields("masterFields");
    b.detailFields = Fields("detailFields");
    if (b.masterFields.size() != b.detailFields.size())
      Fail("masterFields and detailFields differ in count");
    b.outline = Str("outline");
    while (xml_.readNextStartElement()) b.objects.push_back(Object(font));
    return b;
  }

  QStringList Fields(const char* a) {
    QStringList out;
    for (const QString& f : Str(a).split(';', Qt::SkipEmptyParts)) out << f.trimmed();
    return out;
  }

  ReportObject Object(const FontSpec& font) {
    ReportObject o;
    const auto name = xml_.name();
    if (name == QLatin1String("Text")) o.kind = ObjectKind::Text;
    else if (name == QLatin1String("Line")) o.kind = ObjectKind::Line;
    else if (name == QLatin1String("Shape")) o.kind = ObjectKind::Shape;
    else if (name == QLatin1String("Picture")) o.kind = ObjectKind::Picture;
    else if (name == QLatin1String("Chart")) o.kind = ObjectKind::Chart;
    else if (name == QLatin1String("CrossTab")) o.kind = ObjectKind::CrossTab;
    else Unknown();
    o.name = Str("name");
    o.left = Length("left", 0);
    o.top = Length("top", 0);
    o.width = Num("width", 0);
    o.height = Num("height", 0);
    if (o.kind != ObjectKind::Line && (o.width < 0 || o.height < 0))
      Fail("negative object size");
    o.format = Str("format");
    o.stretch = Bool("stretch", false);
    TextStyle& s = o.style;
    s.font = Font(font);
    s.color = Color("color", s.color);
    s.fill = Color("fill", s.fill);
    const QString frame = Str("frame");
    for (const QString& side : frame.split('|', Qt::SkipEmptyParts)) {
      if (side == "left") s.frame.left = true;
      else if (side == "top") s.frame.top = true;
      else if (side == "right") s.frame.right = true;
      else if (side == "bottom") s.frame.bottom = true;
      else if (side == "all") s.frame.left = s.frame.top = s.frame.right = s.frame.bottom = true;
      else Fail(QString("unknown frame side \"%1\"").arg(side));
    }
    s.frame.width = Length("lineWidth", s.frame.width);
    s.frame.color = Color("frameColor", s.frame.color);
    s.hAlign = Choice<HAlign>("hAlign", {{"left", HAlign::Left}, {"center", HAlign::Center},
                                         {"right", HAlign::Right}, {"justify", HAlign::Justify}},
                              s.hAlign);
    s.vAlign = Choice<VAlign>("vAlign", {{"top", VAlign::Top}, {"center", VAlign::Center},
                                         {"bottom", VAlign::Bottom}}, s.vAlign);
    s.wordWrap = Bool("wordWrap", false);
    o.shape = Choice<ShapeKind>("shape", {{"rectangle", ShapeKind::Rectangle},
                                          {"ellipse", ShapeKind::Ellipse}}, o.shape);
    o.keepAspect = Bool("keepAspect", true);
    o.chart = Choice<ChartKind>("chart", {{"bar", ChartKind::Bar}, {"line", ChartKind::Line},
                                          {"pie", ChartKind::Pie}}, o.chart);
    o.dataset = Str("dataset");
    o.categoryField = Str("categoryField");
    o.valueField = Str("valueField");
    o.rowField = Str("rowField");
    o.columnField = Str("columnField");
    o.cellField = Str("cellField");
    o.cellWidth = Length("cellWidth", o.cellWidth);
    o.cellHeight = Length("cellHeight", o.cellHeight);
    if ((o.kind == ObjectKind::Chart || o.kind == ObjectKind::CrossTab) && o.dataset.isEmpty())
      Fail(QString("object %1 needs a dataset").arg(o.name));
    if (o.kind == ObjectKind::CrossTab && (o.cellWidth <= 0 || o.cellHeight <= 0))
      Fail(QString("object %1 has an empty cell size").arg(o.name));
    const qint64 line = xml_.lineNumber();
    const QString content = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml_.hasError()) Fail(xml_.errorString());
    if (o.kind == ObjectKind::Text) {
      o.text = content;
    } else if (o.kind == ObjectKind::Picture) {
      const auto decoded = QByteArray::fromBase64Encoding(content.trimmed().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) {
        throw ReportError(QString("%1:%2: picture %3 is not valid base64")
                              .arg(origin_).arg(line).arg(o.name));
      }
      o.image = *decoded;
    }
    return o;
  }

  QXmlStreamReader xml_;
  QString origin_;
};

}  // namespace

ReportTemplate ParseTemplate(const QByteArray& xml, const QString& origin) {
  return TemplateReader(xml, origin).Read();
}

ReportTemplate LoadTemplate(const QString& path) {
  QFile f(path);
  if (!f.exists()) return {};
  if (!f.open(QIODevice::ReadOnly))
    throw ReportError(QString("%1: cannot read the template: %2").arg(path, f.errorString()));
  return ParseTemplate(f.readAll(), path);
}

}  // namespace orv::reporting
