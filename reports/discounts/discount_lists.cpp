/*
 * Gives the discount reports per-branch lookups of DISCOUNT.DBF and COUPONS.DBF, read through the
 * collection frame's list tables, along with helpers for criteria selections, whole quantities and
 * missing detail-table warnings. AddTo must run before the frame is built so that the recorded
 * positions match the branch's lists; Load then refills both maps at each branch.
 */
#include "reports/discounts/discount_lists.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "reports/core/run_warnings.h"
#include "reports/core/session_range.h"
#include "xbase/names.h"

namespace orv::reports {

void DiscountLists::AddTo(FrameParameters& params) {
  // Each position is taken before its push, so it is the index the list gets in params.listTables.
  discountList_ = static_cast<int>(params.listTables.size());
  params.listTables.push_back({"DISCOUNT.DBF", discountFields_.list});
  couponList_ = static_cast<int>(params.listTables.size());
  params.listTables.push_back({"COUPONS.DBF", couponFields_.list});
}

void DiscountLists::Load(const Branch& branch) {
  // Cleared first so that a list the branch lacks leaves no numbers behind from the previous
  // branch.
  discounts_.clear();
  coupons_.clear();
  const ListTable& discounts = branch.List(discountList_);
  for (int i = 0; i < discounts.size(); ++i) {
    const RowView row = discounts.Row(i);
    // try_emplace keeps the first row of a repeated number and ignores later ones.
    discounts_.try_emplace(row[discountFields_.no], row[discountFields_.name].trimmed());
  }
  const ListTable& coupons = branch.List(couponList_);
  for (int i = 0; i < coupons.size(); ++i) {
    const RowView row = coupons.Row(i);
    coupons_.try_emplace(row[couponFields_.ref], CouponEntry{row[couponFields_.name].trimmed(),
                                                             row[couponFields_.amount], row[couponFields_.action]});
  }
}

std::optional<QString> DiscountLists::Discount(int32_t n) const {
  const auto it = discounts_.find(n);
  if (it == discounts_.end()) return std::nullopt;
  return it->second;
}

const CouponEntry* DiscountLists::Coupon(int32_t n) const {
  const auto it = coupons_.find(n);
  return it == coupons_.end() ? nullptr : &it->second;
}

bool Selected(const std::optional<std::vector<int64_t>>& selection, int64_t number) {
  // A linear search: a selection of {3, 7} passes 7 and rejects 5.
  return !selection || selection->empty() || std::find(selection->begin(), selection->end(), number) != selection->end();
}

int32_t WholeQuantity(double quantity) {
  const double whole = std::round(quantity);
  // The negated form also turns NaN into 0, because every comparison with NaN is false; 2.5 rounds
  // to 3 and -2.5 to -3.
  if (!(whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<int32_t>(whole);
}

void WarnMissingDetails(const MonthTables& month, const FrameParameters& params, RunWarnings& warnings) {
  for (size_t i = 0; i < params.detailTables.size(); ++i) {
    if (month.HasDetail(static_cast<int>(i))) continue;
    const std::string name = MonthTableName(params.detailTables[i].prefix.c_str(), month.year, month.month);
    if (xb::FileExistsInFolder(month.branch.folder, name)) continue;  // unreadable: the frame said so
    warnings.TableMissing(month.branch.EST_NO, month.branch.EST_NAME, xb::ResolveInFolder(month.branch.folder, name));
  }
}

}  // namespace orv::reports
