/*
 * Builds the texts of a run's warnings and keeps each distinct text once, in the order it arrived.
 * Each typed method words one case and passes through Branch, which adds the branch number and
 * name. Branch hands the text to General, which strips the installation prefix and drops
 * duplicates. SetRunWarningsNotes gives the list to the report as closing notes.
 */
#include "reports/core/run_warnings.h"

#include "reporting/report.h"
#include "xbase/field.h"

namespace orv::reports {

namespace {

// Falls back to the path as given when absolute fails, so a warning still names something. In both
// cases "." and ".." parts are folded.
std::filesystem::path AbsoluteNormal(const std::filesystem::path& p) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(p, ec);
  return (ec ? p : a).lexically_normal();
}

}  // namespace

RunWarnings::RunWarnings(const std::filesystem::path& installation) {
  if (installation.empty()) return;
  installation_ = AbsoluteNormal(installation);
  // /srv/hq/ normalises with an empty filename. Taking its parent gives /srv/hq, so FileText makes
  // paths relative to the folder itself.
  if (!installation_.has_filename()) installation_ = installation_.parent_path();  // a trailing separator
  // Appending an empty element adds the separator (/srv/hq/), so General removes the folder and
  // its separator together.
  installationPrefix_ = QString::fromStdString((installation_ / "").string());
}

QString RunWarnings::FileText(const std::filesystem::path& file) const {
  if (!installation_.empty() && !file.empty()) {
    const std::filesystem::path relative = AbsoluteNormal(file).lexically_relative(installation_);
    // A result starting with ".." lies outside the installation, and "." is the installation
    // itself; both keep the full path. So /srv/hq/BR1/CHECKS.DBF becomes BR1/CHECKS.DBF.
    if (!relative.empty() && *relative.begin() != ".." && relative != ".")
      return QString::fromStdString(relative.string());
  }
  return QString::fromStdString(file.string());
}

void RunWarnings::General(const QString& what) {
  // Texts that name a path themselves (a module's own message, the table engine's reason).
  QString text = what;
  // Skips an empty prefix and a lone "/" (a root installation), which would otherwise strip every
  // separator from the text.
  if (installationPrefix_.size() > 1) text.replace(installationPrefix_, QString());
  // A table reported again during the same run shows only once.
  if (!messages_.contains(text)) messages_ << text;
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
  // The month is padded to two digits, so month 3 of 2024 prints as 03/2024.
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
  // Date fields are said not to hold a date, any other field not to hold a number. The stored
  // bytes are shown as Latin-1, so every byte maps to one character.
  Branch(estNo, name,
         QStringLiteral("record %1 of %2: %3 holds \"%4\", which is not %5; the row was left out")
             .arg(recno)
             .arg(FileText(file), QString::fromStdString(field.name), QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                  date ? QStringLiteral("a date") : QStringLiteral("a number the field can hold")));
}

void RunWarnings::NumberOutOfRange(int32_t estNo, const QString& name, const std::filesystem::path& file,
                                   const char* field, double value, double first, double last) {
  // Fifteen significant digits show the value and its range without rounding that could make it
  // look inside.
  Branch(estNo, name,
         QStringLiteral("%1 = %2 in %3 lies outside %4 .. %5; the row was left out")
             .arg(QString::fromLatin1(field), QString::number(value, 'g', 15), FileText(file), QString::number(first, 'g', 15),
                  QString::number(last, 'g', 15)));
}

QString RunWarningsTitle() { return QStringLiteral("Run warnings: some branch data could not be read"); }

QString RunWarningsText(const QStringList& warnings) {
  return RunWarningsTitle() + QStringLiteral("\n\n") + warnings.join(QLatin1Char('\n'));
}

void SetRunWarningsNotes(reporting::Report& report, const RunWarnings& warnings) {
  reporting::ClosingNotes notes;
  // Notes are set on every call, left empty when no warning was kept.
  if (!warnings.empty()) notes = {RunWarningsTitle(), warnings.messages()};
  report.SetClosingNotes(std::move(notes));
}

}  // namespace orv::reports
