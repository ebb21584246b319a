#pragma once
// What a run could not read but went on without: a branch folder that is missing, a table that
// is missing or cannot be read, a number outside the range a module keeps. Kept per run (the
// base module makes one for each DisplayReport and hands it to the module's collection),
// printed on pages after the report's own in every output (preview and exports alike), shown
// above the preview's pages before the figures, and written to standard error by an export.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xb {
struct FieldDef;
}
namespace orv::reporting {
class Report;
}

namespace orv::reports {

class RunWarnings {
 public:
  // Tables and folders inside `installation` (the headquarters folder the program runs from)
  // are named relative to it, so a mailed report does not show the server's layout; those
  // outside it, or all when `installation` is empty, keep their full path.
  explicit RunWarnings(const std::filesystem::path& installation = {});

  // A warning about the run as a whole (a headquarters or settings table), kept as written
  // except that the installation folder is left out of the paths it names.
  void General(const QString& what);
  // "Branch <estNo> (<name>): <what>"; the branch's row is still written.
  void Branch(int32_t estNo, const QString& name, const QString& what);
  // The branch folder named by EST_DIR is empty or does not exist.
  void FolderMissing(int32_t estNo, const QString& name, const std::filesystem::path& folder);
  // `file` of the branch was expected (a list or year table) and is missing.
  void TableMissing(int32_t estNo, const QString& name, const std::filesystem::path& file);
  // The monthly `file` of `year`/`month` is missing while the branch's session table shows
  // sessions in that month: the month's figures are missing, not zero.
  void MonthTableMissing(int32_t estNo, const QString& name, const std::filesystem::path& file, int year, int month);
  // `file` holds `rows` rows past the count in its header (copied while rows were appended):
  // only the counted rows were read.
  void RowsPastCount(int32_t estNo, const QString& name, const std::filesystem::path& file, uint32_t rows);
  // `file` exists but cannot be opened or read; `reason` is the engine's message.
  void TableUnreadable(int32_t estNo, const QString& name, const std::filesystem::path& file, const QString& reason);
  // Record `recno` of `file` holds `text` in `field`, which the typed reads refuse (a number
  // field that is not a number, a date field that is not a date): the row is left out.
  void MalformedField(int32_t estNo, const QString& name, const std::filesystem::path& file, uint32_t recno,
                      const xb::FieldDef& field, const std::string& text);
  // `field` of a row of `file` holds `value`, outside first .. last: the row is left out.
  void NumberOutOfRange(int32_t estNo, const QString& name, const std::filesystem::path& file, const char* field,
                        double value, double first, double last);

  const QStringList& messages() const { return messages_; }
  bool empty() const { return messages_.isEmpty(); }

 private:
  QString FileText(const std::filesystem::path& file) const;

  std::filesystem::path installation_;  // absolute and normal; empty: every path in full
  QString installationPrefix_;          // its text with a separator, as other texts write it
  QStringList messages_;
};

// The caption of the warnings page and of the preview's warnings bar.
QString RunWarningsTitle();
// What the preview's bar says: the caption, an empty line, then one warning a line.
QString RunWarningsText(const QStringList& warnings);
// Lists `warnings` on pages after the report's own (none when empty), in the report's page
// frame and counted in its page total, so every output of every template carries them.
void SetRunWarningsNotes(reporting::Report& report, const RunWarnings& warnings);

}  // namespace orv::reports
