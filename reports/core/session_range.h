#pragma once
// The first and last session of a branch in a period, from its yearly session tables
// ("REP" + two-digit year + ".DBF"). Each call starts from nothing, so a branch never
// inherits another branch's range.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "xbase/date.h"
#include "xbase/options.h"
#include "xbase/scan.h"

namespace xb {
class Table;
}

namespace orv::reports {

struct SessionRange {
  bool found = false;  // some session table of the period holds a session that opened in it
  int32_t first = 0;   // SESSION_NO of the first such session (earliest year table holding one)
  int32_t last = 0;    // SESSION_NO of the last one (latest year table holding one), minus one
                       // when that session is still open and open sessions are not asked for

  // The months (year * 12 + month - 1) in which a session of the period opened: a month table
  // missing there is missing, not empty.
  std::set<int> monthsWithSessions;

  // Whether no check can fall in the range.
  bool empty() const { return !found || last < first; }
  bool HasSessionsIn(int year, int month) const { return monthsWithSessions.count(year * 12 + month - 1) > 0; }
};

// Told of a table that exists but cannot be read; the table is then passed over.
using UnreadableTable = std::function<void(const std::filesystem::path& file, const std::string& reason)>;

// What FindSessionRange tells of the year tables it reads; any may be empty.
struct SessionTableNotes {
  // A year table of the period that does not exist.
  std::function<void(const std::filesystem::path& file)> missing;
  // A year table that cannot be read (then passed over); when empty, the engine's error is thrown.
  UnreadableTable unreadable;
  // A session row left out: its DATE_START, SESSION_NO or DATE_END holds malformed text.
  std::function<void(const std::filesystem::path& file, const xb::MalformedRow& row)> malformed;
  // A year table that was read.
  std::function<void(const std::filesystem::path& file, const xb::Table& table)> read;
};

// Walks the years of `from` .. `to` (REQUIRES from <= to). A missing year table is skipped;
// a year table without a session of the period leaves the range as the earlier years made
// it. Only the last session found is tested for being open (blank DATE_END). A single day
// (from == to) is one query "DATE_START = <day>" on that year's table. Tables are read through
// `scanner`; what goes wrong on the way goes to `notes`.
SessionRange FindSessionRange(const std::filesystem::path& branchFolder, xb::Date from, xb::Date to,
                              bool includeOpenSessions, const xb::Options& options, xb::Scanner& scanner,
                              const SessionTableNotes& notes = {});

// "REPyy.DBF", "SLSmmyy.DBF", ...: a period table's file name.
std::string YearTableName(const char* prefix, int year);
std::string MonthTableName(const char* prefix, int year, int month, const char* ext = ".DBF");

}  // namespace orv::reports
