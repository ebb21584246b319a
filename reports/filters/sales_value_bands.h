#pragma once
// SVALS.DBF, the limits of the sales summary by values: created with ten default limits the
// first time the band editor opens, and kept as the user edits it afterwards.
#include <cstdint>
#include <vector>

namespace orv::store {
class TdmZR;
}

namespace orv::reports {

inline constexpr int kDefaultBandCount = 10;
inline constexpr int kDefaultBandStep = 10;

// Creates "SVals.dbf" (ID N2, VAL N11) in the headquarters folder when no SVALS.DBF is there,
// opens dm.tblSVals and, when the table holds no row, appends the ten rows ID i, VAL i * 10.
// Existing rows are left as they are, however many. Leaves dm.tblSVals open. Throws the
// engine's error naming the file when the table cannot be created or opened.
void OpenSalesValueBands(store::TdmZR& dm);

// The VAL of every row of dm.tblSVals (open) in record order.
std::vector<int64_t> SalesValueLimits(store::TdmZR& dm);

}  // namespace orv::reports
