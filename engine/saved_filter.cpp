#include "engine/saved_filter.h"

#include "data/table_use.h"
#include "engine/engine_error.h"
#include "reports/filters/criteria.h"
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
  data::OpenedFor use(dm.tblFilterMasterEng, IdIs(filterId));
  data::DbfDataset& master = *use;
  if (master.Eof()) throw EngineError(QStringLiteral("the saved filter %1 does not exist").arg(filterId));
  saved.id = master.FieldByName(QStringLiteral("ID")).AsInteger();
  saved.reportKey = master.FieldByName(QStringLiteral("REPORTKEY")).AsInteger();

  data::OpenedFor useDetail(dm.tblFiltersDetailEng, IdIs(saved.id));
  data::DbfDataset& detail = *useDetail;
  data::Field& name = detail.FieldByName(QStringLiteral("FILTERNAME"));
  data::Field& value = detail.FieldByName(QStringLiteral("FILTERVALU"));
  for (; !detail.Eof(); detail.Next()) {
    const QString n = name.AsString();
    const QString v = value.AsString();
    // The saved value's own field is narrower than the criteria row's: a list that fills it may
    // have been cut by whatever wrote it.
    if (reports::IsListCriterion(n)) reports::CheckListNotCut(n, v, value.size());
    criteria.AddText(n, v);
    ++saved.criteria;
    if (n == QLatin1String(kCritRangeCode)) saved.codes.range = ReadRangeCode(n, v);
    else if (n == QLatin1String(kCritRangeCode2)) saved.codes.range2 = ReadRangeCode(n, v);
    else if (n == QLatin1String(kCritYearStartCode)) saved.codes.yearStart = ReadRangeCode(n, v);
  }
  return saved;
}

}  // namespace orv::engine
