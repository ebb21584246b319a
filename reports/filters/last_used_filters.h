#pragma once
// "SavedFilters.dat": the companies, branches and start time of the last print, kept in the
// working folder between runs of the console. The file is an in-memory table saved in the data
// layer's versioned, checksummed form (data/mem_file_format.h) with the fields FilterName
// (String 20) and Values (String 255), one row each for "Companies", "Branches" and
// "StartTime". Only the start time is read back.
#include <QString>
#include <optional>

namespace orv::reports {

inline constexpr char kLastUsedFiltersFile[] = "SavedFilters.dat";

struct LastUsedFilters {
  QString companies;  // ticked CEN_NO list
  QString branches;   // ticked EST_NO list
  QString startTime;  // cbStartTime
};

// Writes `filters` to `folder`/SavedFilters.dat, replacing the file whole (written under a
// temporary name first). Throws DatasetError naming the file when it cannot be written.
void WriteLastUsedFilters(const QString& folder, const LastUsedFilters& filters);

// The start time of `folder`/SavedFilters.dat; nullopt when there is no file or no such row.
// A file that cannot be read (damaged, foreign, of another version) is deleted and gives
// nullopt.
std::optional<QString> ReadLastUsedStartTime(const QString& folder);

}  // namespace orv::reports
