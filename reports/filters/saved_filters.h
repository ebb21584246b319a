#pragma once
// The saved filters of the own tables: the FilterMaster.DBF rows of a report key and the
// FiltersDetail.DBF criteria rows of one filter, read and written through the data module's
// handles. The FilterMaster.DBF row itself is edited by the filter window (its name is bound
// to tblFilterMaster); this file handles what hangs under its ID.
#include <QString>
#include <vector>

#include "reports/filters/filter_criteria.h"

namespace orv::store {
class TdmZR;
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

// The criteria rows of saved filter `id` in record order, read through dm.tblFiltersDetail
// (closed again, also on error).
std::vector<CriterionRow> SavedFilterCriteria(store::TdmZR& dm, int id);

// Appends `rows` under `id` to FiltersDetail.DBF (a new filter). Throws FilterError for a value
// longer than kSavedValueLimit before anything is written, and the engine's error otherwise.
void AppendSavedFilterCriteria(store::TdmZR& dm, int id, const std::vector<CriterionRow>& rows);

// Replaces the criteria rows of saved filter `id` by `rows`: the new rows are written first and
// only then are the old ones marked deleted, so the filter never lacks criteria; the pack that
// follows waits for a later chance while the other program has the table open. Throws
// FilterError naming the filter and the cause; when the new rows could not all be written, the
// ones that were are taken back and the old rows stay as they were.
void ReplaceSavedFilterCriteria(store::TdmZR& dm, int id, const std::vector<CriterionRow>& rows);

}  // namespace orv::reports
