#pragma once
// The saved filters of the own tables: the FilterMaster.DBF rows of a report key and the
// FiltersDetail.DBF criteria rows of one filter, read and written through the data module's
// handles. The FilterMaster.DBF row itself is edited by the filter window (its name is bound
// to tblFilterMaster); this file handles what hangs under its ID.
#include <QString>
#include <filesystem>
#include <vector>

#include "reports/filters/filter_criteria.h"

namespace orv::store {
class TdmZR;
}
namespace orv::data {
class DbfDataset;
}

namespace orv::reports {

struct SavedFilterEntry {
  int id = 0;
  QString name;  // FilterName, trimmed
  friend bool operator==(const SavedFilterEntry&, const SavedFilterEntry&) = default;
};

// The saved filters of `reportKey` in record order, read through dm.tblGetReportsFilters
// (closed again, also on error).
std::vector<SavedFilterEntry> SavedFiltersOf(store::TdmZR& dm, int reportKey);

// The criteria rows of saved filter `id` as last saved whole, read through `detail` (the
// console's tblFiltersDetail or the engine's tblFiltersDetailEng, closed again, also on error)
// while the table's row-set lock is held shared, so a save under way is never seen half done.
// When a saver died after its save was decided, the rows come from the save's record beside the
// table. Throws FilterError for rows that are not one save: a criterion twice (two saves mixed
// by an older version) or no row at all; xb::LockError when a save holds the table too long.
std::vector<CriterionRow> SavedFilterCriteria(store::TdmZR& dm, data::DbfDataset& detail, int id);
// The same through the console's tblFiltersDetail.
std::vector<CriterionRow> SavedFilterCriteria(store::TdmZR& dm, int id);

// Writes `rows` as the criteria of a new saved filter `id`; the same whole save as
// ReplaceSavedFilterCriteria.
void AppendSavedFilterCriteria(store::TdmZR& dm, int id, const std::vector<CriterionRow>& rows);

// Replaces the criteria rows of saved filter `id` by `rows`, whole: holding the table's row-set
// lock exclusive, the save is first recorded beside the table ("FiltersDetail.DBF.pending",
// written whole), which decides it; then the old rows are marked deleted, the new ones appended
// and the record removed. A saver killed before the record leaves the old rows; one killed
// after it leaves a record that every reader follows and the next save completes. The pack
// that follows waits for a later chance while the other program has the table open.
// Throws FilterError before anything is written for a value longer than kSavedValueLimit;
// FilterError naming the filter and the cause when the save could not be decided (nothing
// changed), and another when it was decided but the table could not be brought up to it.
void ReplaceSavedFilterCriteria(store::TdmZR& dm, int id, const std::vector<CriterionRow>& rows);

// The file beside `table` that records a decided save of its rows until the rows are written.
std::filesystem::path PendingSaveFile(const std::filesystem::path& table);

}  // namespace orv::reports
