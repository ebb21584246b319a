#pragma once
// TdmBranchDetailDiscounts (report key 4096): per branch, each check of the period that carries
// a discount (order row) with its detail lines: the sale lines bearing a share of a check
// discount or an item discount, the lines a coupon covers, and the coupons used. A detail line
// stays under its own check: the link is on branch and order number.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmBranchDetailDiscounts), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeBranchDetailDiscounts(ReportContext& ctx);

}  // namespace orv::reports
