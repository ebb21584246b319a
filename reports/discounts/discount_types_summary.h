#pragma once
// TBranchDiscountsTypesSummaryData (report key 8192): per branch and discount or coupon, what
// the discounted sales came to before (RawPrice) and after (Price) the discount: the lines
// bearing a share of a check discount, the lines with an item discount, and percentage coupons.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TBranchDiscountsTypesSummaryData), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeBranchDiscountsTypesSummaryData(ReportContext& ctx);

}  // namespace orv::reports
