#pragma once
// Replaying a saved filter: its FilterMaster.DBF row gives the report key, its FiltersDetail.DBF
// rows become the criteria rows of dmZR.tblFilters, and its relative date choices are read on
// the way.
#include <QString>

#include "engine/report_period.h"

namespace orv::store {
class TdmZR;
}

namespace orv::engine {

struct SavedFilter {
  int id = 0;
  int reportKey = 0;
  RangeCodes codes;
  int criteria = 0;  // rows copied into tblFilters
};

// Empties dm.tblFilters, then copies the criteria rows of saved filter `filterId` into it in
// record order (FilterName -> FilterName, FilterValu -> Filter), through tblFilterMasterEng and
// tblFiltersDetailEng (both closed again, also on error). Nothing of an earlier saved filter
// survives. The rows are those of the filter's last whole save (reports::SavedFilterCriteria).
// Throws EngineError when no FilterMaster.DBF row has that ID, or when a range code criterion is
// no number; reports::FilterError for rows that are not one save.
SavedFilter ReplaySavedFilter(store::TdmZR& dm, int filterId);

}  // namespace orv::engine
