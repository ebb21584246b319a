/*
 * Names the yearly and monthly tables and finds, in a branch's yearly REP tables, the first and
 * last session numbers whose start date lies in a period. FindSessionRange queries each year's
 * table from the period's first year to its last. The first session comes from the earliest year
 * with a match and the last from the latest one, so a period across New Year spans two tables.
 * Missing tables are skipped, unreadable ones go to `unreadable` when it is set, and an expression
 * error is always rethrown.
 */
#include "reports/session_range.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "xbase/builder.h"
#include "xbase/error.h"
#include "xbase/names.h"
#include "xbase/query.h"
#include "xbase/table.h"

namespace orv::reports {

std::string YearTableName(const char* prefix, int year) {
  char buf[32];
  // The year is kept in 0..99 even for negative values; 2024 gives REP24.DBF and 2005 gives
  // REP05.DBF.
  std::snprintf(buf, sizeof buf, "%s%02d.DBF", prefix, ((year % 100) + 100) % 100);
  return buf;
}

std::string MonthTableName(const char* prefix, int year, int month, const char* ext) {
  char buf[40];
  // Month before year: prefix TAX, year 2024 and month 3 give TAX0324 followed by ext.
  std::snprintf(buf, sizeof buf, "%s%02d%02d%s", prefix, month, ((year % 100) + 100) % 100, ext);
  return buf;
}

SessionRange FindSessionRange(const std::filesystem::path& branchFolder, xb::Date from, xb::Date to,
                              bool includeOpenSessions, const xb::Options& options,
                              const UnreadableTable& unreadable) {
  using xb::Term;
  SessionRange r;
  const std::string inPeriod =
      from == to ? (Term::Field("DATE_START") == Term::DateValue(from)).text()
                 : (Term::Field("DATE_START") >= Term::DateValue(from) && Term::Field("DATE_START") <= Term::DateValue(to)).text();
  for (int year = from.Year(); year <= to.Year(); ++year) {
    const std::string name = YearTableName("REP", year);
    if (!xb::FileExistsInFolder(branchFolder, name)) continue;
    const std::filesystem::path path = xb::ResolveInFolder(branchFolder, name);
    std::unique_ptr<xb::Table> table;
    std::optional<xb::Query> found;
    try {
      table = xb::Table::Open(path, xb::OpenMode::ReadOnly, options);
      found.emplace(*table, inPeriod);
    } catch (const xb::ExpressionError&) {
      throw;
    } catch (const xb::XBaseError& e) {
      // Without a callback, a read error leaves the whole search.
      if (!unreadable) throw;
      unreadable(path, e.what());
      continue;
    }
    xb::Query& sessions = *found;
    if (sessions.Count() == 0) continue;  // keeps what the earlier years found
    // Only the first year with a match sets first; later years only move last.
    if (!r.found) r.first = sessions.GetInt32("SESSION_NO").value_or(0);
    sessions.Last();
    r.last = sessions.GetInt32("SESSION_NO").value_or(0);
    const std::optional<xb::Date> closed = sessions.GetDate("DATE_END");
    // A missing DATE_END, or one whose serial is below 10, marks the last session found as open.
    const bool open = !closed || closed->ToSerial() < 10;
    // With open sessions left out, last steps back by one; sessions 40 to 45 with 45 open give
    // last = 44.
    if (open && !includeOpenSessions) --r.last;
    r.found = true;
  }
  return r;
}

}  // namespace orv::reports
