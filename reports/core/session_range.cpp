/*
 * Finds one branch's first and last session numbers over a date period from its yearly session
 * tables, and the months in which those sessions opened. FindSessionRange builds one DATE_START
 * filter, then walks the years, naming each table with YearTableName. For each table it resolves
 * and type-checks three fields and lets `scanner` select the matching rows. Missing or unreadable
 * tables go to `notes` and are skipped, so the range comes only from the years that could be read.
 */
#include "reports/core/session_range.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "xbase/builder.h"
#include "xbase/error.h"
#include "xbase/names.h"
#include "xbase/expr.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports {

std::string YearTableName(const char* prefix, int year) {
  char buf[32];
  // The year is cut to two digits that stay non-negative even for a negative year: prefix "REP"
  // with 2024 gives "REP24.DBF", with 2007 "REP07.DBF".
  std::snprintf(buf, sizeof buf, "%s%02d.DBF", prefix, ((year % 100) + 100) % 100);
  return buf;
}

std::string MonthTableName(const char* prefix, int year, int month, const char* ext) {
  char buf[40];
  // Month comes before year: prefix "SLS", year 2024, month 3 gives "SLS0324.DBF".
  std::snprintf(buf, sizeof buf, "%s%02d%02d%s", prefix, month, ((year % 100) + 100) % 100, ext);
  return buf;
}

SessionRange FindSessionRange(const std::filesystem::path& branchFolder, xb::Date from, xb::Date to,
                              bool includeOpenSessions, const xb::Options& options, xb::Scanner& scanner,
                              const SessionTableNotes& notes) {
  using xb::Term;
  SessionRange r;
  // The filter is built once as text and compiled below against each year table's own fields,
  // codec and options.
  const std::string inPeriod =
      from == to ? (Term::Field("DATE_START") == Term::DateValue(from)).text()
                 : (Term::Field("DATE_START") >= Term::DateValue(from) && Term::Field("DATE_START") <= Term::DateValue(to)).text();
  for (int year = from.Year(); year <= to.Year(); ++year) {
    const std::string name = YearTableName("REP", year);
    const std::filesystem::path path = xb::ResolveInFolder(branchFolder, name);
    if (!xb::IsRegularFile(path)) {
      if (notes.missing) notes.missing(path);
      continue;
    }
    std::unique_ptr<xb::Table> table;
    const xb::FieldDef* sessionNo = nullptr;
    const xb::FieldDef* dateEnd = nullptr;
    const xb::FieldDef* dateStart = nullptr;
    try {
      table = xb::Table::Open(path, xb::OpenMode::ReadOnly, options);
      const xb::Expression filter = xb::Expression::Compile(inPeriod, table->fields(), table->codec(), table->options());
      for (const auto& [field, name] :
           {std::pair{&sessionNo, "SESSION_NO"}, std::pair{&dateEnd, "DATE_END"}, std::pair{&dateStart, "DATE_START"}}) {
        const int i = table->FieldIndex(name);
        // A missing field throws XBaseError, which the last handler turns into an unreadable-table
        // note when one is given.
        if (i < 0) throw xb::XBaseError(std::string("field ") + name + " not found in " + path.filename().string());
        *field = &table->fields()[static_cast<size_t>(i)];
      }
      xb::FieldCheck check;
      check.Add(*sessionNo, xb::FieldCheck::Kind::Int32);
      check.Add(*dateEnd, xb::FieldCheck::Kind::Date);
      check.Add(*dateStart, xb::FieldCheck::Kind::Date);
      scanner.Select(*table, &filter, &check);
    } catch (const xb::FieldTypeError& e) {
      if (!notes.unreadable) throw;
      notes.unreadable(path, e.TableFault());
      continue;
    } catch (const xb::ExpressionError&) {
      // An ExpressionError is rethrown even when notes.unreadable is set, so it never passes as
      // one unreadable table.
      throw;
    } catch (const xb::XBaseError& e) {
      if (!notes.unreadable) throw;
      notes.unreadable(path, e.what());
      continue;
    }
    if (notes.malformed)
      for (const xb::MalformedRow& row : scanner.malformed()) notes.malformed(path, row);
    if (notes.read) notes.read(path, *table);
    if (scanner.Count() == 0) continue;  // keeps what the earlier years found
    // Month keys are year * 12 + month - 1: a session opened in March 2024 adds 24290.
    for (uint32_t i = 0; i < scanner.Count(); ++i)
      if (const std::optional<xb::Date> opened = xb::GetDate(scanner.Record(i), *dateStart))
        r.monthsWithSessions.insert(opened->Year() * 12 + opened->Month() - 1);
    // The checked fields are well formed in every row selected.
    const auto session = [&](uint32_t i) { return static_cast<int32_t>(xb::GetInteger(scanner.Record(i), *sessionNo).value_or(0)); };
    // first is set only from the earliest year table whose selection is not empty; each later such
    // table only overwrites last.
    if (!r.found) r.first = session(0);
    const uint32_t last = scanner.Count() - 1;
    r.last = session(last);
    const std::optional<xb::Date> closed = xb::GetDate(scanner.Record(last), *dateEnd);
    // Only the last selected row's DATE_END decides whether it is open. When it is open and open
    // sessions are not asked for, last drops by one, e.g. 1207 becomes 1206; if first was also
    // 1207, the range is then empty().
    const bool open = !closed || closed->ToSerial() < 10;
    if (open && !includeOpenSessions) --r.last;
    r.found = true;
  }
  return r;
}

}  // namespace orv::reports
