/*
 * Makes sure the sales-value band table exists and holds rows, then reads its VAL column.
 * OpenSalesValueBands must run first, because SalesValueLimits reads dm.tblSVals as already open.
 */
#include "reports/filters/sales_value_bands.h"

#include <filesystem>

#include "data/field.h"
#include "store/dm_zr.h"
#include "xbase/table.h"

namespace orv::reports {

void OpenSalesValueBands(store::TdmZR& dm) {
  const std::filesystem::path existing = dm.dbZR.TablePath(QStringLiteral("SVALS.DBF"));
  std::error_code ec;
  // The error_code overload is used, so a failure while checking the path counts as no file and
  // does not throw; the test looks for SVALS.DBF, while a new table is created as SVals.dbf.
  if (!std::filesystem::is_regular_file(existing, ec)) {
    const std::filesystem::path created = dm.dbZR.TablePath(QStringLiteral("SVals.dbf"));
    xb::Table::Create(created, {{"ID", xb::FieldType::Numeric, 2}, {"VAL", xb::FieldType::Numeric, 11}},
                      dm.session.options());
  }
  dm.tblSVals.Open();
  // A table that already has rows is left as it is, whatever their number.
  if (dm.tblSVals.RecordCount() > 0) return;
  for (int i = 1; i <= kDefaultBandCount; ++i) {
    dm.tblSVals.Append();
    dm.tblSVals.FieldByName(QStringLiteral("ID")).SetAsInteger(i);
    // The default rows are ID 1 to 10 with VAL 10, 20, and so on up to 100; the product is formed
    // in int64_t.
    dm.tblSVals.FieldByName(QStringLiteral("VAL")).SetAsLargeInt(int64_t{i} * kDefaultBandStep);
    dm.tblSVals.Post();
  }
  // Moves back to the first row after the appends.
  dm.tblSVals.First();
}

std::vector<int64_t> SalesValueLimits(store::TdmZR& dm) {
  std::vector<int64_t> out;
  const int val = dm.tblSVals.FieldByName(QStringLiteral("VAL")).index();
  // Reads rows 0 to RecordCount()-1 by position through ValueAt, using the VAL column's index.
  for (int row = 0; row < dm.tblSVals.RecordCount(); ++row) out.push_back(dm.tblSVals.ValueAt(row, val).toLongLong());
  return out;
}

}  // namespace orv::reports
