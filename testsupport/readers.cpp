/*
 * Reads exported files with independent tools: Python scripts run through RunPythonCode for DBF
 * and XLS, and poppler's command-line programs run through RunProgram for PDF. Each reader throws
 * std::runtime_error carrying the tool's stderr when the tool exits with a non-zero code, and
 * otherwise parses the tool's stdout into lines, cells, pages or a number.
 */
#include "testsupport/readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <stdexcept>

#include "testsupport/process.h"

namespace orv::testsupport {

std::vector<std::string> ReadDbfRows(const std::filesystem::path& file, const std::string& fields) {
  // The file and the field list reach the script as sys.argv[1] and sys.argv[2]; ignorecase lets
  // `fields` use any letter case, and each value goes through str() and strip, so a row prints
  // like "ANNA|12".
  static const char* script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], ignorecase=True)\n"
      "for row in t:\n"
      "    print('|'.join(str(row[f]).strip() for f in sys.argv[2].split(',')))\n";
  const ProcessResult r = RunPythonCode(script, {file.string(), fields});
  if (!r.ok()) throw std::runtime_error("dbfread cannot read " + file.string() + ":\n" + r.err);
  return r.Lines();
}

std::vector<XlsCell> ReadXls(const std::filesystem::path& file) {
  // One JSON list of [sheet, row, col, kind, value]; numbers go as repr to keep every digit.
  static const char* script = R"(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
out = []
for n, s in enumerate(b.sheets()):
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY or cell.ctype == xlrd.XL_CELL_BLANK:
                continue
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                out.append([n, r, c, 'N', repr(cell.value)])
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                out.append([n, r, c, 'T', cell.value])
            else:
                out.append([n, r, c, 'O', repr(cell.value)])
print(json.dumps(out))
)";
  const ProcessResult r = RunPythonCode(script, {file.string()});
  if (!r.ok()) throw std::runtime_error("xlrd cannot read " + file.string() + ":\n" + r.err);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  // Anything but a JSON array on stdout throws, with Qt's parse message.
  if (!doc.isArray()) throw std::runtime_error("unreadable xlrd output: " + error.errorString().toStdString());
  std::vector<XlsCell> cells;
  for (const QJsonValue& v : doc.array()) {
    const QJsonArray a = v.toArray();
    XlsCell cell;
    cell.sheet = a[0].toInt();
    cell.row = a[1].toInt();
    cell.col = a[2].toInt();
    const QString kind = a[3].toString();
    if (kind == QLatin1String("N")) {
      cell.kind = XlsCell::Kind::Number;
      // The repr keeps every digit for `number`, while `text` is rounded for easy comparison:
      // 3.14159 becomes "3.14" and 2.0 becomes "2.00".
      cell.number = a[4].toString().toDouble();
      cell.text = QString::asprintf("%.2f", cell.number);
    } else {
      // Anything tagged neither N nor T, such as xlrd's booleans or dates, keeps its repr text.
      cell.kind = kind == QLatin1String("T") ? XlsCell::Kind::Text : XlsCell::Kind::Other;
      cell.text = a[4].toString();
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

QString ReadPdfText(const std::filesystem::path& file) {
  // -layout keeps columns at their places; "-" sends the text to stdout.
  const ProcessResult r = RunProgram("pdftotext", {"-layout", file.string(), "-"});
  if (!r.ok()) throw std::runtime_error("pdftotext cannot read " + file.string() + ":\n" + r.err);
  return r.qout();
}

std::vector<QString> ReadPdfPages(const std::filesystem::path& file) {
  // pdftotext ends each page with a form feed, so "A\fB\f" splits into "A", "B" and an empty last
  // piece, which the next line drops.
  QStringList pages = ReadPdfText(file).split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();  // after the last page's feed
  return {pages.begin(), pages.end()};
}

int PdfPageCount(const std::filesystem::path& file) {
  const ProcessResult r = RunProgram("pdfinfo", {file.string()});
  if (!r.ok()) throw std::runtime_error("pdfinfo cannot read " + file.string() + ":\n" + r.err);
  // Matches a line such as "Pages:   3" anywhere in pdfinfo's report; multi-line mode anchors ^
  // and $ at each line.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(?m)^Pages:\\s+(\\d+)\\s*$")).match(r.qout());
  if (!m.hasMatch()) throw std::runtime_error("pdfinfo gives no page count for " + file.string() + ":\n" + r.out);
  return m.captured(1).toInt();
}

QString ReadPdfWordBoxes(const std::filesystem::path& file) {
  const ProcessResult r = RunProgram("pdftotext", {"-bbox", file.string(), "-"});
  if (!r.ok()) throw std::runtime_error("pdftotext cannot read " + file.string() + ":\n" + r.err);
  QString out = r.qout();
  // The creation date line differs between runs, so removing it lets two files with the same words
  // and boxes compare equal.
  static const QRegularExpression created(QStringLiteral("<meta name=\"CreationDate\"[^\n]*\n"));
  return out.remove(created);
}

// Removes every white-space character: "To tal\n" becomes "Total".
QString Squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

}  // namespace orv::testsupport
