#include "reports/core/run_warnings.h"

#include "reporting/prepared_report.h"
#include "xbase/field.h"

namespace orv::reports {

namespace {

QString FileText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Page layout of the warnings pages, in millimetres.
constexpr double kLineHeight = 5.5;
constexpr double kTitleHeight = 9;

}  // namespace

void RunWarnings::General(const QString& what) {
  if (!messages_.contains(what)) messages_ << what;
}

void RunWarnings::Branch(int32_t estNo, const QString& name, const QString& what) {
  const QString message = QStringLiteral("Branch %1 (%2): %3").arg(estNo).arg(name.trimmed(), what);
  General(message);  // a table is reported once per run
}

void RunWarnings::FolderMissing(int32_t estNo, const QString& name, const std::filesystem::path& folder) {
  if (folder.empty())
    Branch(estNo, name, QStringLiteral("no data folder is set (EST_DIR is empty); its figures are zero"));
  else
    Branch(estNo, name, QStringLiteral("the folder %1 does not exist; its figures are zero").arg(FileText(folder)));
}

void RunWarnings::TableMissing(int32_t estNo, const QString& name, const std::filesystem::path& file) {
  Branch(estNo, name, QStringLiteral("the table %1 is missing; it was read as empty").arg(FileText(file)));
}

void RunWarnings::MonthTableMissing(int32_t estNo, const QString& name, const std::filesystem::path& file, int year,
                                    int month) {
  Branch(estNo, name,
         QStringLiteral("the table %1 is missing although the session table shows sessions in %2/%3; that month "
                        "was read as empty")
             .arg(FileText(file))
             .arg(month, 2, 10, QLatin1Char('0'))
             .arg(year));
}

void RunWarnings::RowsPastCount(int32_t estNo, const QString& name, const std::filesystem::path& file, uint32_t rows) {
  Branch(estNo, name,
         QStringLiteral("the table %1 holds %2 row(s) more than its header counts (it was copied while rows were "
                        "added); only the counted rows were read")
             .arg(FileText(file))
             .arg(rows));
}

void RunWarnings::TableUnreadable(int32_t estNo, const QString& name, const std::filesystem::path& file,
                                  const QString& reason) {
  Branch(estNo, name,
         QStringLiteral("the table %1 cannot be read (%2); it was left out").arg(FileText(file), reason));
}

void RunWarnings::MalformedField(int32_t estNo, const QString& name, const std::filesystem::path& file,
                                 uint32_t recno, const xb::FieldDef& field, const std::string& text) {
  const bool date = field.type == xb::FieldType::Date;
  Branch(estNo, name,
         QStringLiteral("record %1 of %2: %3 holds \"%4\", which is not %5; the row was left out")
             .arg(recno)
             .arg(FileText(file), QString::fromStdString(field.name), QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                  date ? QStringLiteral("a date") : QStringLiteral("a number the field can hold")));
}

void RunWarnings::NumberOutOfRange(int32_t estNo, const QString& name, const std::filesystem::path& file,
                                   const char* field, double value, double first, double last) {
  Branch(estNo, name,
         QStringLiteral("%1 = %2 in %3 lies outside %4 .. %5; the row was left out")
             .arg(QString::fromLatin1(field), QString::number(value, 'g', 15), FileText(file), QString::number(first, 'g', 15),
                  QString::number(last, 'g', 15)));
}

QString RunWarningsTitle() { return QStringLiteral("Run warnings: some branch data could not be read"); }

QString RunWarningsText(const QStringList& warnings) {
  return RunWarningsTitle() + QStringLiteral("\n\n") + warnings.join(QLatin1Char('\n'));
}

void AppendRunWarningsPages(reporting::PreparedReport& report, const RunWarnings& warnings) {
  if (warnings.empty()) return;
  reporting::PreparedPage blank;
  if (!report.pages.empty()) {
    const reporting::PreparedPage& first = report.pages.front();
    blank.width = first.width;
    blank.height = first.height;
    blank.marginLeft = first.marginLeft;
    blank.marginTop = first.marginTop;
    blank.marginRight = first.marginRight;
    blank.marginBottom = first.marginBottom;
  }
  reporting::TextStyle body;
  body.wordWrap = true;
  reporting::TextStyle title = body;
  title.font.bold = true;
  title.font.size = 12;
  const auto bodyStyle = static_cast<short>(report.InternStyle(body));
  const auto titleStyle = static_cast<short>(report.InternStyle(title));
  const float width = static_cast<float>(blank.width - blank.marginLeft - blank.marginRight);
  const double bottom = blank.height - blank.marginBottom;

  reporting::PreparedPage page = blank;
  double y = blank.marginTop;
  auto add = [&](const QString& text, short style, double height) {
    if (y + height > bottom && !page.items.empty()) {
      report.pages.push_back(std::move(page));
      page = blank;
      y = blank.marginTop;
    }
    reporting::DrawItem item;
    item.kind = reporting::ItemKind::Text;
    item.style = style;
    item.x = static_cast<float>(blank.marginLeft);
    item.y = static_cast<float>(y);
    item.w = width;
    item.h = static_cast<float>(height);
    item.text = text;
    page.items.push_back(std::move(item));
    y += height;
  };
  add(RunWarningsTitle(), titleStyle, kTitleHeight);
  for (const QString& m : warnings.messages()) {
    // Long paths wrap: room for a row per 90 characters (fewer fit a row of the page).
    add(m, bodyStyle, kLineHeight * static_cast<double>(1 + m.size() / 90));
  }
  report.pages.push_back(std::move(page));
}

}  // namespace orv::reports
