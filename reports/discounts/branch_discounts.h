#pragma once
// TdmBranchDiscounts (report key 2048): per branch, each check discount, coupon and item
// discount used in the period with its amount, number of uses and percentages, one row per
// branch, number and kind.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmBranchDiscounts), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeBranchDiscounts(ReportContext& ctx);

}  // namespace orv::reports
