// Writes the template XML. Attributes equal to the reader's defaults are left out, so files
// stay short and reading them back gives the same template.
#include <QLocale>
#include "fileio/whole_file.h"
#include <QXmlStreamWriter>

#include "reporting/error.h"
#include "reporting/template_file.h"

namespace orv::reporting {

namespace {

QString Num(double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest); }

QString ColorText(const QColor& c) {
  if (!c.isValid()) return QStringLiteral("none");
  return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

class TemplateWriter {
 public:
  explicit TemplateWriter(QByteArray* out) : xml_(out) { xml_.setAutoFormatting(true); }

  void Write(const ReportTemplate& t) {
    xml_.writeStartDocument();
    xml_.writeStartElement("OrvenstarReport");
    xml_.writeAttribute("version", "1");
    if (!t.name.isEmpty()) xml_.writeAttribute("name", t.name);
    if (!t.title.isEmpty()) xml_.writeAttribute("title", t.title);
    Font(t.defaultFont, FontSpec{});
    if (!t.variables.empty()) {
      xml_.writeStartElement("Variables");
      for (const VariableDef& v : t.variables) {
        xml_.writeStartElement("Variable");
        xml_.writeAttribute("name", v.name);
        xml_.writeAttribute("expression", v.expression);
        xml_.writeEndElement();
      }
      xml_.writeEndElement();
    }
    for (const PageTemplate& p : t.pages) Page(p, t.defaultFont);
    xml_.writeEndElement();
    xml_.writeEndDocument();
  }

 private:
  void NumAttr(const char* a, double v, double def) {
    if (v != def) xml_.writeAttribute(a, Num(v));
  }
  void BoolAttr(const char* a, bool v, bool def) {
    if (v != def) xml_.writeAttribute(a, v ? "true" : "false");
  }
  void StrAttr(const char* a, const QString& v) {
    if (!v.isEmpty()) xml_.writeAttribute(a, v);
  }
  void ColorAttr(const char* a, const QColor& v, const QColor& def) {
    if (!(v == def)) xml_.writeAttribute(a, ColorText(v));
  }

  void Font(const FontSpec& f, const FontSpec& def) {
    if (f.family != def.family) xml_.writeAttribute("fontFamily", f.family);
    NumAttr("fontSize", f.size, def.size);
    BoolAttr("bold", f.bold, def.bold);
    BoolAttr("italic", f.italic, def.italic);
    BoolAttr("underline", f.underline, def.underline);
    BoolAttr("strikeout", f.strikeout, def.strikeout);
  }

  void Page(const PageTemplate& p, const FontSpec& font) {
    const PageTemplate def;
    xml_.writeStartElement("Page");
    xml_.writeAttribute("name", p.name);
    xml_.writeAttribute("width", Num(p.paperWidth));
    xml_.writeAttribute("height", Num(p.paperHeight));
    xml_.writeAttribute("orientation",
                        p.orientation == Orientation::Portrait ? "portrait" : "landscape");
    NumAttr("left", p.marginLeft, def.marginLeft);
    NumAttr("top", p.marginTop, def.marginTop);
    NumAttr("right", p.marginRight, def.marginRight);
    NumAttr("bottom", p.marginBottom, def.marginBottom);
    for (const Band& b : p.bands) WriteBand(b, font);
    xml_.writeEndElement();
  }

  void WriteBand(const Band& b, const FontSpec& font) {
    const Band def;
    xml_.writeStartElement("Band");
    xml_.writeAttribute("kind", BandKindName(b.kind));
    StrAttr("name", b.name);
    NumAttr("height", b.height, def.height);
    StrAttr("dataset", b.dataset);
    NumAttr("rows", b.rowCount, def.rowCount);
    StrAttr("condition", b.condition);
    BoolAttr("keepTogether", b.keepTogether, false);
    BoolAttr("printOnEveryPage", b.printOnEveryPage, false);
    BoolAttr("startNewPage", b.startNewPage, false);
    StrAttr("masterFields", b.masterFields.join(';'));
    StrAttr("detailFields", b.detailFields.join(';'));
    StrAttr("outline", b.outline);
    for (const ReportObject& o : b.objects) Object(o, font);
    xml_.writeEndElement();
  }

  void Object(const ReportObject& o, const FontSpec& font) {
    static const char* kTags[] = {"Text", "Line", "Shape", "Picture", "Chart", "CrossTab"};
    const ReportObject def;
    xml_.writeStartElement(kTags[static_cast<int>(o.kind)]);
    StrAttr("name", o.name);
    NumAttr("left", o.left, 0);
    NumAttr("top", o.top, 0);
    NumAttr("width", o.width, 0);
    NumAttr("height", o.height, 0);
    StrAttr("format", o.format);
    BoolAttr("stretch", o.stretch, false);
    const TextStyle& s = o.style;
    Font(s.font, font);
    ColorAttr("color", s.color, def.style.color);
    ColorAttr("fill", s.fill, def.style.fill);
    QStringList sides;
    if (s.frame.left) sides << "left";
    if (s.frame.top) sides << "top";
    if (s.frame.right) sides << "right";
    if (s.frame.bottom) sides << "bottom";
    StrAttr("frame", sides.join('|'));
    NumAttr("lineWidth", s.frame.width, def.style.frame.width);
    ColorAttr("frameColor", s.frame.color, def.style.frame.color);
    static const char* kH[] = {"left", "center", "right", "justify"};
    static const char* kV[] = {"top", "center", "bottom"};
    if (s.hAlign != def.style.hAlign) xml_.writeAttribute("hAlign", kH[static_cast<int>(s.hAlign)]);
    if (s.vAlign != def.style.vAlign) xml_.writeAttribute("vAlign", kV[static_cast<int>(s.vAlign)]);
    BoolAttr("wordWrap", s.wordWrap, false);
    if (o.shape != def.shape) xml_.writeAttribute("shape", "ellipse");
    BoolAttr("keepAspect", o.keepAspect, def.keepAspect);
    static const char* kCharts[] = {"bar", "line", "pie"};
    if (o.chart != def.chart) xml_.writeAttribute("chart", kCharts[static_cast<int>(o.chart)]);
    StrAttr("dataset", o.dataset);
    StrAttr("categoryField", o.categoryField);
    StrAttr("valueField", o.valueField);
    StrAttr("rowField", o.rowField);
    StrAttr("columnField", o.columnField);
    StrAttr("cellField", o.cellField);
    NumAttr("cellWidth", o.cellWidth, def.cellWidth);
    NumAttr("cellHeight", o.cellHeight, def.cellHeight);
    if (o.kind == ObjectKind::Text && !o.text.isEmpty()) xml_.writeCharacters(o.text);
    if (o.kind == ObjectKind::Picture && !o.image.isEmpty())
      xml_.writeCharacters(QString::fromLatin1(o.image.toBase64()));
    xml_.writeEndElement();
  }

  QXmlStreamWriter xml_;
};

}  // namespace

QByteArray SerializeTemplate(const ReportTemplate& t) {
  QByteArray out;
  TemplateWriter(&out).Write(t);
  return out;
}

void SaveTemplate(const ReportTemplate& t, const QString& path) {
  fileio::WholeFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw ReportError(QString("%1: cannot write the template: %2").arg(path, f.errorString()));
  const QByteArray data = SerializeTemplate(t);
  if (f.write(data) != data.size() || !f.commit())
    throw ReportError(QString("%1: cannot write the template: %2").arg(path, f.errorString()));
}

}  // namespace orv::reporting
