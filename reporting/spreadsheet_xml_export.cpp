#include "reporting/spreadsheet_xml_export.h"

#include <QFileInfo>
#include <QSet>
#include "fileio/whole_file.h"
#include <QXmlStreamWriter>

#include "reporting/cell_grid.h"
#include "reporting/error.h"
#include "reporting/value.h"

namespace orv::reporting {

namespace {

const QString kSs = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
const QString kX = QStringLiteral("urn:schemas-microsoft-com:office:excel");
const QString kO = QStringLiteral("urn:schemas-microsoft-com:office:office");

QString Pt(double mm) { return QString::number(mm * 72 / 25.4, 'f', 2); }
QString Inch(double mm) { return QString::number(mm / 25.4, 'f', 3); }

// A cell's style, format, fill and whether its format's decimals are left out.
QString StyleId(const GridCell& c, bool whole) {
  return QString("s%1_%2_%3_%4").arg(c.style + 1).arg(c.format + 1).arg(c.fill, 0, 16).arg(whole ? 1 : 0);
}

void WriteStyle(QXmlStreamWriter& x, const PreparedReport& r, const GridCell& c, bool whole) {
  const TextStyle s = CellStyle(r, c);
  const int format = c.format;
  x.writeStartElement(kSs, "Style");
  x.writeAttribute(kSs, "ID", StyleId(c, whole));
  static const char* kH[] = {"Left", "Center", "Right", "Justify"};
  static const char* kV[] = {"Top", "Center", "Bottom"};
  x.writeStartElement(kSs, "Alignment");
  x.writeAttribute(kSs, "Horizontal", kH[static_cast<int>(s.hAlign)]);
  x.writeAttribute(kSs, "Vertical", kV[static_cast<int>(s.vAlign)]);
  if (s.wordWrap) x.writeAttribute(kSs, "WrapText", "1");
  x.writeEndElement();
  if (s.frame.any()) {
    x.writeStartElement(kSs, "Borders");
    const std::pair<bool, const char*> sides[] = {{s.frame.left, "Left"}, {s.frame.top, "Top"},
                                                  {s.frame.right, "Right"}, {s.frame.bottom, "Bottom"}};
    for (const auto& [on, name] : sides) {
      if (!on) continue;
      x.writeStartElement(kSs, "Border");
      x.writeAttribute(kSs, "Position", name);
      x.writeAttribute(kSs, "LineStyle", "Continuous");
      x.writeAttribute(kSs, "Weight", s.frame.width < 0.4 ? "1" : (s.frame.width < 0.8 ? "2" : "3"));
      x.writeAttribute(kSs, "Color", s.frame.color.name());
      x.writeEndElement();
    }
    x.writeEndElement();
  }
  x.writeStartElement(kSs, "Font");
  x.writeAttribute(kSs, "FontName", s.font.family);
  x.writeAttribute(kSs, "Size", QString::number(s.font.size));
  x.writeAttribute(kSs, "Color", s.color.name());
  if (s.font.bold) x.writeAttribute(kSs, "Bold", "1");
  if (s.font.italic) x.writeAttribute(kSs, "Italic", "1");
  if (s.font.underline) x.writeAttribute(kSs, "Underline", "Single");
  if (s.font.strikeout) x.writeAttribute(kSs, "StrikeThrough", "1");
  x.writeEndElement();
  if (s.fill.isValid()) {
    x.writeStartElement(kSs, "Interior");
    x.writeAttribute(kSs, "Color", s.fill.name());
    x.writeAttribute(kSs, "Pattern", "Solid");
    x.writeEndElement();
  }
  if (format >= 0) {
    x.writeStartElement(kSs, "NumberFormat");
    x.writeAttribute(kSs, "Format", SpreadsheetFormat(r.formats[format], whole));
    x.writeEndElement();
  }
  x.writeEndElement();
}

void WriteSheet(QXmlStreamWriter& x, const PreparedReport& report, const GridSheet& s, const QString& name) {
  x.writeStartElement(kSs, "Worksheet");
  x.writeAttribute(kSs, "Name", name);
  x.writeStartElement(kSs, "Table");
  x.writeAttribute(kSs, "ExpandedColumnCount", QString::number(std::max<size_t>(1, s.colWidths.size())));
  x.writeAttribute(kSs, "ExpandedRowCount", QString::number(std::max<size_t>(1, s.rowHeights.size())));
  for (double w : s.colWidths) {
    x.writeStartElement(kSs, "Column");
    x.writeAttribute(kSs, "Width", Pt(w));
    x.writeEndElement();
  }
  size_t next = 0;
  for (size_t r = 0; r < s.rowHeights.size(); ++r) {
    x.writeStartElement(kSs, "Row");
    x.writeAttribute(kSs, "Index", QString::number(r + 1));
    x.writeAttribute(kSs, "Height", Pt(s.rowHeights[r]));
    x.writeAttribute(kSs, "AutoFitHeight", "0");
    for (; next < s.cells.size() && s.cells[next].row == static_cast<int>(r); ++next) {
      const GridCell& c = s.cells[next];
      const CellValue v = ValueOf(report, c);
      x.writeStartElement(kSs, "Cell");
      x.writeAttribute(kSs, "Index", QString::number(c.col + 1));
      if (c.colSpan > 1) x.writeAttribute(kSs, "MergeAcross", QString::number(c.colSpan - 1));
      if (c.rowSpan > 1) x.writeAttribute(kSs, "MergeDown", QString::number(c.rowSpan - 1));
      x.writeAttribute(kSs, "StyleID", StyleId(c, v.whole));
      if (v.kind != CellValue::Kind::Blank) {
        x.writeStartElement(kSs, "Data");
        switch (v.kind) {
          case CellValue::Kind::Number:
            x.writeAttribute(kSs, "Type", "Number");
            x.writeCharacters(QString::number(v.number, 'g', 17));
            break;
          case CellValue::Kind::Date:
            x.writeAttribute(kSs, "Type", "DateTime");
            x.writeCharacters(SerialToDateTime(v.number).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            break;
          default:
            x.writeAttribute(kSs, "Type", "String");
            x.writeCharacters(v.text);
        }
        x.writeEndElement();
      }
      x.writeEndElement();
    }
    x.writeEndElement();
  }
  x.writeEndElement();  // Table
  x.writeStartElement(kX, "WorksheetOptions");
  x.writeStartElement(kX, "PageSetup");
  if (s.firstPage) {
    x.writeStartElement(kX, "Layout");
    x.writeAttribute(kX, "Orientation", s.firstPage->width > s.firstPage->height ? "Landscape" : "Portrait");
    x.writeEndElement();
    x.writeStartElement(kX, "PageMargins");
    x.writeAttribute(kX, "Left", Inch(s.firstPage->marginLeft));
    x.writeAttribute(kX, "Top", Inch(s.firstPage->marginTop));
    x.writeAttribute(kX, "Right", Inch(s.firstPage->marginRight));
    x.writeAttribute(kX, "Bottom", Inch(s.firstPage->marginBottom));
    x.writeEndElement();
  }
  x.writeEndElement();  // PageSetup
  x.writeEndElement();  // WorksheetOptions
  if (!s.pageBreaks.empty()) {
    x.writeStartElement(kX, "PageBreaks");
    x.writeStartElement(kX, "RowBreaks");
    for (int row : s.pageBreaks) {
      x.writeStartElement(kX, "RowBreak");
      x.writeTextElement(kX, "Row", QString::number(row));
      x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
  }
  x.writeEndElement();  // Worksheet
}

}  // namespace

void ExportSpreadsheetXml(const PreparedReport& r, const QString& path) {
  const std::vector<GridSheet> sheets = BuildGrid(r);
  fileio::WholeFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw ReportError(QString("%1: cannot write the XML spreadsheet: %2").arg(path, f.errorString()));
  QXmlStreamWriter x(&f);
  x.setAutoFormatting(true);
  x.writeStartDocument();
  x.writeProcessingInstruction("mso-application", "progid=\"Excel.Sheet\"");
  x.writeNamespace(kSs, "ss");
  x.writeNamespace(kX, "x");
  x.writeNamespace(kO, "o");
  x.writeDefaultNamespace(kSs);
  x.writeStartElement(kSs, "Workbook");
  x.writeStartElement(kO, "DocumentProperties");
  x.writeTextElement(kO, "Title", r.title.isEmpty() ? QStringLiteral("Orvenstar Reports") : r.title);
  x.writeTextElement(kO, "Author", QStringLiteral("Orvenstar Reports"));
  x.writeEndElement();
  x.writeStartElement(kSs, "Styles");
  QSet<QString> written;
  for (const GridSheet& s : sheets)
    for (const GridCell& c : s.cells) {
      const bool whole = ValueOf(r, c).whole;
      const QString id = StyleId(c, whole);
      if (written.contains(id)) continue;
      written.insert(id);
      WriteStyle(x, r, c, whole);
    }
  x.writeEndElement();
  const QString name = r.title.isEmpty() ? QFileInfo(path).completeBaseName() : r.title;
  for (size_t i = 0; i < sheets.size(); ++i) WriteSheet(x, r, sheets[i], SheetName(name, static_cast<int>(i)));
  x.writeEndElement();
  x.writeEndDocument();
  if (x.hasError() || !f.commit())
    throw ReportError(QString("%1: cannot write the XML spreadsheet: %2").arg(path, f.errorString()));
}

}  // namespace orv::reporting
