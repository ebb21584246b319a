#include "engine/saved_filter.h"

#include "data/table_use.h"
#include "engine/engine_error.h"
#include "reports/filters/criteria.h"
#include "reports/filters/saved_filters.h"
#include "store/dm_zr.h"
#include "xbase/builder.h"

namespace orv::engine {

namespace {

xb::Term IdIs(int id) { return xb::Term::Field("ID") == xb::Term::Int(id); }

}  // namespace

SavedFilter ReplaySavedFilter(store::TdmZR& dm, int filterId) {
  reports::CriteriaWriter criteria(dm.tblFilters);
  criteria.Clear();

  SavedFilter saved;
  {
    data::OpenedFor use(dm.tblFilterMasterEng, IdIs(filterId));
    data::DbfDataset& master = *use;
    if (master.Eof()) throw EngineError(QStringLiteral("the saved filter %1 does not exist").arg(filterId));
    saved.id = master.FieldByName(QStringLiteral("ID")).AsInteger();
    saved.reportKey = master.FieldByName(QStringLiteral("REPORTKEY")).AsInteger();
  }
  // The saved value's own field is narrower than the criteria row's: a list that fills it may
  // have been cut by whatever wrote it.
  const int valueWidth = reports::kSavedValueLimit;
  for (const reports::CriterionRow& row : reports::SavedFilterCriteria(dm, dm.tblFiltersDetailEng, saved.id)) {
    const QString& n = row.name;
    const QString& v = row.value;
    if (reports::IsListCriterion(n)) reports::CheckListNotCut(n, v, valueWidth);
    criteria.AddText(n, v);
    ++saved.criteria;
    if (n == QLatin1String(kCritRangeCode)) saved.codes.range = ReadRangeCode(n, v);
    else if (n == QLatin1String(kCritRangeCode2)) saved.codes.range2 = ReadRangeCode(n, v);
    else if (n == QLatin1String(kCritYearStartCode)) saved.codes.yearStart = ReadRangeCode(n, v);
  }
  return saved;
}

}  // namespace orv::engine
