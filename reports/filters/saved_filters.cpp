#include "reports/filters/saved_filters.h"

#include "data/field.h"
#include "data/table_use.h"
#include "store/dm_zr.h"
#include "xbase/builder.h"

namespace orv::reports {

namespace {

const QString kId = QStringLiteral("ID");
const QString kName = QStringLiteral("FILTERNAME");
const QString kValue = QStringLiteral("FILTERVALU");

xb::Term IdIs(int id) { return xb::Term::Field("ID") == xb::Term::Int(id); }

void CheckAllFit(const std::vector<CriterionRow>& rows) {
  for (const CriterionRow& r : rows)
    if (r.value.size() > kSavedValueLimit)
      throw FilterError(QStringLiteral("The list \"%1\" holds %2 characters, more than the %3 a saved filter "
                                       "keeps; choose fewer entries")
                            .arg(r.name)
                            .arg(r.value.size())
                            .arg(kSavedValueLimit));
}

// Appends the rows at the end of the open handle, counting in `written` those posted.
void AppendRows(data::DbfDataset& detail, int id, const std::vector<CriterionRow>& rows, int& written) {
  for (const CriterionRow& r : rows) {
    detail.Append();
    detail.FieldByName(kId).SetAsInteger(id);
    detail.FieldByName(kName).SetAsString(r.name);
    detail.FieldByName(kValue).SetAsString(r.value);
    detail.Post();
    ++written;
  }
}

// Marks `count` rows deleted starting at the first row of the open handle's selection.
void DeleteLeadingRows(data::DbfDataset& detail, int count) {
  detail.First();
  for (int i = 0; i < count && detail.RecordCount() > 0; ++i) detail.Delete();
}

}  // namespace

std::vector<SavedFilterEntry> SavedFiltersOf(store::TdmZR& dm, int reportKey) {
  data::OpenedFor master(dm.tblGetReportsFilters, xb::Term::Field("REPORTKEY") == xb::Term::Int(reportKey));
  std::vector<SavedFilterEntry> out;
  for (master->First(); !master->Eof(); master->Next())
    out.push_back({master->FieldByName(kId).AsInteger(), master->FieldByName(kName).AsString().trimmed()});
  return out;
}

std::vector<CriterionRow> SavedFilterCriteria(store::TdmZR& dm, int id) {
  data::OpenedFor detail(dm.tblFiltersDetail, IdIs(id));
  std::vector<CriterionRow> out;
  for (detail->First(); !detail->Eof(); detail->Next())
    out.push_back({detail->FieldByName(kName).AsString().trimmed(), detail->FieldByName(kValue).AsString()});
  return out;
}

void AppendSavedFilterCriteria(store::TdmZR& dm, int id, const std::vector<CriterionRow>& rows) {
  CheckAllFit(rows);
  data::OpenedFor detail(dm.tblFiltersDetail, IdIs(id));
  const int before = detail->RecordCount();
  int written = 0;
  try {
    AppendRows(*detail, id, rows, written);
  } catch (...) {
    // Record order puts the new ones after those the filter had.
    detail->Cancel();
    if (written > 0) {
      detail->Requery(IdIs(id));
      detail->SetRecNo(before + 1);
      for (int i = 0; i < written && detail->RecordCount() > before; ++i) detail->Delete();
    }
    throw;
  }
}

void ReplaceSavedFilterCriteria(store::TdmZR& dm, int id, const std::vector<CriterionRow>& rows) {
  CheckAllFit(rows);
  try {
    int old = 0;
    {
      data::OpenedFor detail(dm.tblFiltersDetail, IdIs(id));
      old = detail->RecordCount();
    }
    AppendSavedFilterCriteria(dm, id, rows);
    {
      // The filter's rows in record order: the old ones first, then the ones just written.
      data::OpenedFor detail(dm.tblFiltersDetail, IdIs(id));
      DeleteLeadingRows(*detail, old);
    }
    if (old > 0) dm.PackWhenFree(dm.tblFiltersDetail);
  } catch (const std::exception& e) {
    throw FilterError(QStringLiteral("The criteria of saved filter %1 could not be replaced: %2")
                          .arg(id)
                          .arg(QString::fromStdString(e.what())));
  }
}

}  // namespace orv::reports
