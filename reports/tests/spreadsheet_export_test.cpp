// Every report exported as the mail engine exports it (the criteria run_report writes), read
// back by xlrd with its formatting: texts readable, figures equal to their printed decimals,
// each sheet named after its report, dates as date cells, one row per record under the
// headings' columns, no chart in the cells.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "reporting/formatting.h"
#include "reports/core/report_kinds.h"
#include "reports/filters/criteria.h"
#include "reports/filters/criteria_dates.h"
#include "reports/tests/report_harness.h"
#include "testsupport/process.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

// Per workbook, one JSON line: sheet names, light texts on no fill, figures that differ from
// themselves rounded to the decimals their number format prints, texts that read as figures
// (a figure written as text does not add up), and the cells row by row ([column, kind, value,
// number format]; kind T text, N number, D date).
constexpr const char* kReadBack = R"(
import json, re, sys, xlrd
def light(rgb):
    return rgb is not None and (rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114) / 1000 > 200
figure = re.compile(r'^[-+]?[0-9,]*[0-9](\.[0-9]+)?%?$')
def decimals(fmt):
    section = re.sub(r'"[^"]*"', '', fmt.split(';')[0])
    return sum(1 for ch in section.split('.', 1)[1] if ch in '0#') if '.' in section else 0
for path in sys.argv[1:]:
    b = xlrd.open_workbook(path, formatting_info=True)
    out = {'sheets': b.sheet_names(), 'unreadable': [], 'unrounded': [], 'figures': [], 'rows': []}
    for s in b.sheets():
        for r in range(s.nrows):
            row = []
            for c in range(s.ncols):
                cell = s.cell(r, c)
                xf = b.xf_list[cell.xf_index]
                fmt = b.format_map[xf.format_key].format_str
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    colour = b.colour_map.get(b.font_list[xf.font_index].colour_index)
                    if xf.background.fill_pattern == 0 and light(colour):
                        out['unreadable'].append(cell.value)
                    if figure.match(cell.value.strip()):
                        out['figures'].append(cell.value)
                    row.append([c, 'T', cell.value, fmt])
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    if fmt != 'General' and cell.value != float('%.*f' % (decimals(fmt), cell.value)):
                        out['unrounded'].append('%r %s' % (cell.value, fmt))
                    row.append([c, 'N', cell.value, fmt])
                elif cell.ctype == xlrd.XL_CELL_DATE:
                    row.append([c, 'D', cell.value, fmt])
            out['rows'].append(row)
    print(json.dumps(out))
)";

struct SheetCell {
  int col;
  QChar kind;
  QJsonValue value;
  QString format;
};
struct Workbook {
  QStringList sheets, unreadable, unrounded, figures;
  std::vector<std::vector<SheetCell>> rows;  // every sheet's rows, one after another

  std::vector<SheetCell> All(QChar kind) const {
    std::vector<SheetCell> out;
    for (const auto& row : rows)
      for (const SheetCell& c : row)
        if (c.kind == kind) out.push_back(c);
    return out;
  }
};

std::vector<Workbook> ReadBack(const QStringList& files) {
  const testsupport::ProcessResult peer = testsupport::RunPythonCode(QString::fromLatin1(kReadBack), files);
  EXPECT_TRUE(testsupport::Succeeded(peer)) << peer.err;
  std::vector<Workbook> out;
  for (const QString& line : peer.qout().split(u'\n', Qt::SkipEmptyParts)) {
    const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
    Workbook w;
    for (const char* key : {"sheets", "unreadable", "unrounded", "figures"}) {
      QStringList& list = key[0] == 's' ? w.sheets : key[0] == 'f' ? w.figures : key[2] == 'r' ? w.unreadable : w.unrounded;
      for (const QJsonValue& v : o.value(QLatin1String(key)).toArray()) list << v.toString();
    }
    for (const QJsonValue& r : o.value(QLatin1String("rows")).toArray()) {
      std::vector<SheetCell> row;
      for (const QJsonValue& c : r.toArray())
        row.push_back({c[0].toInt(), c[1].toString().at(0), c[2], c[3].toString()});
      w.rows.push_back(std::move(row));
    }
    out.push_back(std::move(w));
  }
  EXPECT_EQ(out.size(), static_cast<size_t>(files.size()));
  return out;
}

// The title its template gives a report, read from the template file.
QString TemplateTitle(const char* templateFile) {
  QFile f(QStringLiteral(ORV_SOURCE_DIR "/reports/templates/") + QString::fromLatin1(templateFile));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << templateFile;
  QXmlStreamReader x(&f);
  while (x.readNextStartElement())
    if (x.name() == QLatin1String("OrvenstarReport")) return x.attributes().value(QLatin1String("title")).toString();
  return {};
}

bool SingleDate(int key) { return key == 2 || key == 128 || key == 0x10000 || key == 0x40000; }

class SpreadsheetExports : public ::testing::Test {
 protected:
  // Exports report `key` as run_report does: the period (one day for the single-date reports,
  // a second period for the item sales comparison), zero checks off. Returns the files' base path.
  QString Export(int key, const std::vector<uint8_t>& types = {kExportSpreadsheet}) {
    const ReportKind& kind = *FindReportKind(key);
    const QDate from = SingleDate(key) ? to_ : from_;
    CriteriaWriter criteria = p_.runtime.Criteria();
    criteria.Clear();
    criteria.AddPeriod(from, to_);
    if (key == 512) criteria.AddText(QLatin1String(kCritDate2), CriteriaDateText(from2_, to2_));
    criteria.AddFlag(QLatin1String(kCritZeroChecks), false);
    const QString name = QFileInfo(QString::fromLatin1(kind.templateFile)).completeBaseName();
    TdmReport& report = p_.modules.Module(key);
    const QDateTime start(from, QTime(0, 0)), end(to_, QTime(23, 59, 59, 999));
    if (key == 512)
      report.ExportReport(types, start, end, QDateTime(from2_, QTime(0, 0)), QDateTime(to2_, QTime(23, 59, 59, 999)), name);
    else
      report.ExportReport(types, start, end, name);
    return p_.MailFile(name);
  }

  const QDate from_{2016, 11, 1}, to_{2017, 1, 31}, from2_{2016, 12, 1}, to2_{2016, 12, 31};
  Program p_{SmallChain(3)};
};

TEST_F(SpreadsheetExports, EveryReportIsReadableAddsUpAsPrintedAndNamesItsSheet) {
  QStringList files, titles;
  for (const ReportKind& kind : ReportKinds()) {
    files << Export(kind.key) + QStringLiteral(".xls");
    titles << TemplateTitle(kind.templateFile);
  }
  const std::vector<Workbook> books = ReadBack(files);
  ASSERT_EQ(books.size(), static_cast<size_t>(files.size()));
  for (size_t i = 0; i < books.size(); ++i) {
    SCOPED_TRACE(files[static_cast<int>(i)].toStdString());
    const Workbook& b = books[i];
    EXPECT_EQ(b.sheets, QStringList{titles[static_cast<int>(i)]});
    EXPECT_EQ(b.unreadable, QStringList{});
    EXPECT_EQ(b.unrounded, QStringList{});
    EXPECT_EQ(b.figures, QStringList{});  // the figures are numbers
    EXPECT_GT(b.All(u'N').size(), 0u);
  }
}

TEST_F(SpreadsheetExports, SessionSalesByTaxesHoldsItsDatesAsDateCells) {
  const QString file = Export(0x4000) + QStringLiteral(".xls");
  // The sessions' dates as the run collected them.
  std::multiset<double> expected;
  data::MemDataset& d = p_.modules.Module(0x4000).tblData;
  for (int row = 0; row < d.RecordCount(); ++row) {
    const QVariant date = Cell(d, row, QStringLiteral("SessionDate"));
    if (!date.isNull()) expected.insert(QDate(1899, 12, 30).daysTo(date.toDate()));
  }
  ASSERT_FALSE(expected.empty());
  const Workbook b = ReadBack({file}).at(0);
  std::multiset<double> dates;
  for (const SheetCell& c : b.All(u'D')) dates.insert(c.value.toDouble());
  EXPECT_EQ(dates, expected);
  const QRegularExpression shortDate(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$"));
  for (const SheetCell& c : b.All(u'T')) EXPECT_FALSE(shortDate.match(c.value.toString()).hasMatch()) << c.value.toString().toStdString();
}

TEST_F(SpreadsheetExports, BranchSalesRowsStandTogetherUnderTheirHeadings) {
  const QString file = Export(1) + QStringLiteral(".xls");
  const std::map<int, BranchRow> branches = BranchRows(p_.BranchSales());
  std::set<int> companies;
  for (const auto& [id, b] : branches) companies.insert(b.coId);
  const Workbook b = ReadBack({file}).at(0);
  // The headings' row and their columns.
  const QStringList headings{"No.", "Branch", "Checks", "Total", "Taxes", "% of total"};
  std::vector<int> headingCols;
  for (const auto& row : b.rows) {
    QStringList texts;
    for (const SheetCell& c : row) texts << c.value.toString();
    if (texts != headings) continue;
    for (const SheetCell& c : row) headingCols.push_back(c.col);
    break;
  }
  ASSERT_EQ(headingCols, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "one column per field, no column between";
  // A branch row: its number and name, then its four figures, each under its heading.
  std::vector<int> branchRows;
  for (size_t r = 0; r < b.rows.size(); ++r) {
    const auto& row = b.rows[r];
    if (row.size() != 6 || row[0].kind != u'N' || row[1].kind != u'T') continue;
    const auto it = branches.find(row[0].value.toInt());
    if (it == branches.end() || it->second.name != row[1].value.toString()) continue;
    SCOPED_TRACE(it->second.name.toStdString());
    for (size_t k = 0; k < row.size(); ++k) EXPECT_EQ(row[k].col, headingCols[k]);
    EXPECT_EQ(row[2].value.toDouble(), it->second.trans);
    EXPECT_EQ(row[3].value.toDouble(), std::round(it->second.total * 100) / 100);
    branchRows.push_back(static_cast<int>(r));
  }
  ASSERT_EQ(branchRows.size(), branches.size());
  // Consecutive rows within each company: as many runs as companies.
  size_t runs = 1;
  for (size_t i = 1; i < branchRows.size(); ++i) runs += branchRows[i] != branchRows[i - 1] + 1;
  EXPECT_EQ(runs, companies.size());
}

// The number cells below heading `heading` (the first row holding it), in its column.
std::vector<SheetCell> NumbersUnder(const Workbook& b, const QString& heading) {
  std::vector<SheetCell> out;
  int col = -1;
  for (const auto& row : b.rows) {
    for (const SheetCell& c : row) {
      if (col < 0 && c.kind == u'T' && c.value.toString() == heading) col = c.col;
      else if (col >= 0 && c.col == col && c.kind == u'N') out.push_back(c);
    }
  }
  EXPECT_GE(col, 0) << "no heading " << heading.toStdString();
  return out;
}

// A figure as the report prints it ("#,##0.00" or "#,##0"), read back as a number.
double PrintedAs(const char* format, double x) {
  return reporting::FormatFloat(QLatin1String(format), x).remove(u',').toDouble();
}

// Shares and counts the discount reports print only for some rows (a blank for the others) are
// number cells holding the printed figure, the blanks no cell at all.
TEST_F(SpreadsheetExports, DiscountSharesAndCountsAreNumbersAsPrinted) {
  struct Case {
    int key;
    const char* heading;
    const char* format;
    // The figure a row of the report's data prints in that column, if any.
    std::function<std::optional<double>(data::MemDataset& d, int row)> figure;
  };
  auto v = [](data::MemDataset& d, int row, const char* field) { return Cell(d, row, QLatin1String(field)).toDouble(); };
  const Case cases[] = {
      {2048, "Average %", "#,##0.00",
       [&](data::MemDataset& d, int row) -> std::optional<double> {
         if (v(d, row, "flag") == 3 || v(d, row, "Disc_Trans") == 0) return std::nullopt;
         return v(d, row, "Disc_PCT") / v(d, row, "Disc_Trans");
       }},
      {2048, "Lines", "#,##0",
       [&](data::MemDataset& d, int row) -> std::optional<double> {
         if (v(d, row, "flag") != 3) return std::nullopt;
         return v(d, row, "Disc_PCT");
       }},
      {8192, "% off", "#,##0.00",
       [&](data::MemDataset& d, int row) -> std::optional<double> {
         const double raw = v(d, row, "RawPrice");
         if (raw == 0) return std::nullopt;
         return (raw - v(d, row, "Price")) / raw * 100;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const Workbook b = ReadBack({Export(c.key) + QStringLiteral(".xls")}).at(0);
    data::MemDataset& d = p_.modules.Module(c.key).tblData;
    std::multiset<double> expected;
    for (int row = 0; row < d.RecordCount(); ++row)
      if (const std::optional<double> x = c.figure(d, row)) expected.insert(PrintedAs(c.format, *x));
    ASSERT_FALSE(expected.empty());
    std::multiset<double> cells;
    for (const SheetCell& cell : NumbersUnder(b, QLatin1String(c.heading))) cells.insert(cell.value.toDouble());
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(b.figures, QStringList{});
  }
}

// Quantities of items are counted in units or weighed: a whole quantity prints whole ("213"),
// a weighed one with the decimals the till booked ("22.75"), in the PDF and in the cells, which
// hold the figure with a format that shows it so.
TEST_F(SpreadsheetExports, ItemQuantitiesPrintWholeOrWithTheirDecimals) {
  const QString base = Export(32, {kExportSpreadsheet, kExportPdf});
  const QString pdf = testsupport::ReadPdfText((base + QStringLiteral(".pdf")).toStdString());
  const Workbook b = ReadBack({base + QStringLiteral(".xls")}).at(0);
  std::map<double, QString> formatOf;  // quantity -> the number format of its cell
  for (const SheetCell& c : NumbersUnder(b, QStringLiteral("Quantity"))) formatOf[c.value.toDouble()] = c.format;
  data::MemDataset& d = p_.modules.Module(32).tblSubData;
  int whole = 0, weighed = 0;
  for (int row = 0; row < d.RecordCount(); ++row) {
    const double qty = Cell(d, row, QStringLiteral("Qty")).toDouble();
    const QString name = Cell(d, row, QStringLiteral("ItemName")).toString().trimmed();
    SCOPED_TRACE(name.toStdString());
    const double cents = std::round(qty * 100) / 100;
    const bool isWhole = cents == std::round(cents);
    (isWhole ? whole : weighed) += 1;
    QString printed = QLocale::c().toString(cents, 'f', isWhole ? 0 : 2);
    if (!isWhole && printed.endsWith(u'0')) printed.chop(1);
    // The item's line: number, name, quantity, gross.
    const QRegularExpression line(QStringLiteral("(^|\\n)\\s*%1\\s+%2\\s+%3\\s+%4\\s")
                                      .arg(Cell(d, row, QStringLiteral("ItemNo")).toInt())
                                      .arg(QRegularExpression::escape(name), QRegularExpression::escape(printed),
                                           QRegularExpression::escape(QLocale::c().toString(Cell(d, row, QStringLiteral("Gross")).toDouble(), 'f', 2))));
    EXPECT_TRUE(line.match(pdf).hasMatch()) << printed.toStdString();
    ASSERT_TRUE(formatOf.count(cents)) << "no quantity cell " << cents;
    EXPECT_EQ(formatOf[cents], QLatin1String(isWhole ? "#,##0" : "#,##0.##"));
  }
  EXPECT_GT(whole, 0);
  EXPECT_GT(weighed, 0);
}

// Hourly sales and the year's sales by month draw bar charts: the PDF shows the charts' labels
// (hours, months and the value axis), the spreadsheet holds none of them as a cell (the months'
// names also head the year's columns, so only the hours are looked for).
TEST_F(SpreadsheetExports, ChartsAreLeftOutOfTheCells) {
  struct Case {
    int key;
    const char* dataset;
    const char* category;
    const char* value;
    bool categoriesOnlyInChart;
  };
  for (const Case& c : {Case{64, "Data", "TimeOf", "Sales", true}, Case{128, "Totals", "MonthName", "Sales", false}}) {
    SCOPED_TRACE(c.key);
    const QString base = Export(c.key, {kExportSpreadsheet, kExportPdf});
    // What the chart draws: each category once, and the value axis' top as "#,##0". Read while
    // a preview of the same run shows, as the run closes the totals afterwards.
    TdmReport& module = p_.modules.Module(c.key);
    std::map<QString, double> bars;
    RunModule(p_, module, SingleDate(c.key) ? to_ : from_, to_, RunOutput::Preview, [&] {
      data::MemDataset& d = QLatin1String(c.dataset) == QLatin1String("Data") ? module.tblData : module.tblTotals;
      for (int row = 0; row < d.RecordCount(); ++row)
        bars[Cell(d, row, QLatin1String(c.category)).toString().trimmed()] += Cell(d, row, QLatin1String(c.value)).toDouble();
    });
    ASSERT_FALSE(bars.empty());
    double top = 0;
    for (const auto& [name, v] : bars) top = std::max(top, v);
    const QString axis = reporting::FormatFloat(QStringLiteral("#,##0"), top);
    const QString pdf = testsupport::ReadPdfText((base + QStringLiteral(".pdf")).toStdString());
    EXPECT_TRUE(pdf.contains(axis)) << axis.toStdString();
    QStringList texts;
    for (const SheetCell& cell : ReadBack({base + QStringLiteral(".xls")}).at(0).All(u'T')) texts << cell.value.toString().trimmed();
    EXPECT_FALSE(texts.contains(axis)) << axis.toStdString();
    for (const auto& [name, v] : bars) {
      EXPECT_TRUE(pdf.contains(name)) << name.toStdString();
      if (c.categoriesOnlyInChart) EXPECT_EQ(texts.count(name), 0) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace orv::reports::test
