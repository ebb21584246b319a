/*
 * Fills the types-summary rows by booking discounted sales under a (number, kind) key for every
 * check of the period. Coupons come from the DSC uses; check-discount lines and item-discount
 * lines come from SDET. Each BranchWork holds its branch's bookings and the coupons already warned
 * about. At BranchFinished it hands the bookings to WriteBranch, which posts one tblData row per
 * booking.
 */
#include "reports/discounts/discount_types_summary_internal.h"

#include <set>

#include "data/field.h"
#include "reports/core/run_warnings.h"

namespace orv::reports {

TBranchDiscountsTypesSummaryData::TBranchDiscountsTypesSummaryData(ReportContext& ctx)
    : DiscountReport(ctx, KindOf(TReports::RNBranchDiscountsTypesSummarry)) {
  using data::FieldType;
  price_ = &tblData.AddField(QStringLiteral("Price"), FieldType::Float);
  rawPrice_ = &tblData.AddField(QStringLiteral("RawPrice"), FieldType::Float);
  discountType_ = &tblData.AddField(QStringLiteral("DiscountType"), FieldType::String, kDiscountTypeWidth);
  discountLabel_ = &tblData.AddField(QStringLiteral("DiscountLabel"), FieldType::String, kDiscountLabelWidth);
  discNo_ = &tblData.AddField(QStringLiteral("DiscNo"), FieldType::Int32);
  flag_ = &tblData.AddField(QStringLiteral("flag"), FieldType::Int32);
  price_->SetDisplayFormat(QStringLiteral("#,##0.00"));
  rawPrice_->SetDisplayFormat(QStringLiteral("#,##0.00"));
  LoadTemplate();
}

void TBranchDiscountsTypesSummaryData::CollectDataExecute(const CollectionRun& run) {
  // Coupon uses come first and lines second, matching kCouponUses and kLines; no lists are added
  // beyond the discount and coupon lists, and the rows end up ordered by CoID and then BranchID.
  RunFrame(run, sales_.list, {{"DSC", couponUses_.list}, {"SDET", lines_.list}}, {}, QStringLiteral("CoID; BranchID"));
}

class TBranchDiscountsTypesSummaryData::BranchWork : public DiscountReport::Work {
 public:
  BranchWork(TBranchDiscountsTypesSummaryData& module, RunWarnings& warnings) : Work(module, warnings), module_(module) {}

  void BranchStarted(const Branch& branch) override {
    Work::BranchStarted(branch);
    // Kept for CouponWarning, which names the branch in its warning.
    branch_ = &branch;
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    const int32_t billNo = check[sales_.billNo];
    const int32_t discType = check[sales_.discType];
    // A check without a check discount but with a discount amount took it off with coupons.
    if (discType == 0 && check[sales_.discount] != 0) {
      CouponStep(billNo, month);
    } else {
      // A discount number the list lacks reads as "N/D (Check)".
      const QString text = lists().Discount(discType).value_or(kNoName + QLatin1Char(' ')) + QStringLiteral("(Check)");
      LineStep(billNo, month, lines_.discAdj, kCheckDiscount, [&](const RowView&) { return discType; },
               [&](int32_t) { return text; });
    }
    // Item discounts are booked for every check, whichever branch was taken above.
    LineStep(billNo, month, lines_.itemAdj, kItemDiscount, [&](const RowView& line) { return line[lines_.discNo]; },
             [&](int32_t n) { return lists().Discount(n).value_or(kNoName + QLatin1Char(' ')) + QStringLiteral("(item)"); });
  }

  void CouponStep(int32_t billNo, MonthTables& month) {
    // Without the month's DSC table, the check's coupons are not booked; the table's absence was
    // already warned about.
    if (!month.HasDetail(kCouponUses)) return;
    DetailTable& uses = month.Detail(kCouponUses);
    for (uint32_t recno : uses.RowsOf(billNo)) {
      const RowView use = uses.Row(recno);
      const int32_t n = use[couponUses_.discNo];
      if (!Selected(options().couponDiscounts, n)) continue;
      const double amount = use[couponUses_.amount];
      const CouponEntry* coupon = lists().Coupon(n);
      if (!coupon) {
        // Only coupons of the list are booked: without its row a coupon has no percentage.
        CouponWarning(n, QStringLiteral("is not in COUPONS.DBF; its uses are left out"));
        continue;
      }
      if (coupon->action != 1) continue;  // only percentage coupons tell the sales they cover
      const QString text = coupon->name + QStringLiteral("(COUPON)");
      if (coupon->amount == 0) {
        CouponWarning(n, QStringLiteral("has the percentage 0; its uses are listed without the sales they cover"));
        Book(n, kCoupon, text, 0, 0);
        continue;
      }
      // The use's amount is the coupon's percentage of the sales it covers: 5.00 off at 10% gives
      // a gross of 50.00 and a net of 45.00.
      const double gross = amount * 100 / coupon->amount;
      Book(n, kCoupon, text, gross - amount, gross);
    }
  }

  // Books the lines of the check whose `adjustment` is not 0, each under `number(line)`.
  template <typename Number, typename Text>
  void LineStep(int32_t billNo, MonthTables& month, NumberField adjustment, Kind k, Number number, Text text) {
    if (!month.HasDetail(kLines)) return;
    DetailTable& lines = month.Detail(kLines);
    for (uint32_t recno : lines.RowsOf(billNo)) {
      const RowView line = lines.Row(recno);
      // The selection is tested on the line's DISC_NO, even when the row is booked under the
      // check's DISC_TYPE.
      if (line[adjustment] == 0 || !Selected(options().discounts, line[lines_.discNo])) continue;
      const double quantity = line[lines_.quantity];
      const int32_t n = number(line);
      // Each price is multiplied by the line's quantity: 2 units at 4.50 paid and 5.00 raw add
      // 9.00 net and 10.00 gross.
      Book(n, k, text(n), quantity * line[lines_.pricePaid], quantity * line[lines_.rawPrice]);
    }
  }

  void Book(int32_t n, Kind k, const QString& text, double net, double gross) {
    // The key is (number, kind), so one number used both as a check discount and as an item
    // discount gives two rows; the text of the first use stays.
    auto [it, created] = bookings_.try_emplace({n, k});
    if (created) it->second.text = text;
    it->second.net += net;
    it->second.gross += gross;
  }

  // A coupon whose figures cannot be computed: warned about once per branch; `what` says what
  // became of its uses.
  void CouponWarning(int32_t n, const QString& what) {
    // insert's second is false when the number was already warned about, so repeated uses add no
    // further warnings.
    if (!couponsWarned_.insert(n).second) return;
    warnings().Branch(branch_->EST_NO, branch_->EST_NAME, QStringLiteral("coupon %1 %2").arg(n).arg(what));
  }

  // Bookings reach the module only here, so its table is written branch by branch.
  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, bookings_); }

 private:
  TBranchDiscountsTypesSummaryData& module_;  // read only (fields) until BranchFinished
  const SalesFields& sales_ = module_.sales_;
  const CouponUseFields& couponUses_ = module_.couponUses_;
  const LineFields& lines_ = module_.lines_;
  const Branch* branch_ = nullptr;
  Bookings bookings_;
  std::set<int32_t> couponsWarned_;
};

std::unique_ptr<FrameModule> TBranchDiscountsTypesSummaryData::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TBranchDiscountsTypesSummaryData::WriteBranch(const Branch& branch, const Bookings& bookings) {
  // The map is ordered by (number, kind), so the rows come out in that order within a branch
  // before tblData is re-indexed.
  for (const auto& [key, b] : bookings) {
    AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
    price_->SetAsFloat(b.net);
    rawPrice_->SetAsFloat(b.gross);
    discountType_->SetAsString(b.text);  // cut to the field's width, as other readers know it
    discountLabel_->SetAsString(b.text);  // whole, for the printed row
    discNo_->SetAsInteger(key.first);
    flag_->SetAsInteger(key.second);
    tblData.Post();
  }
}

std::unique_ptr<TdmReport> MakeBranchDiscountsTypesSummaryData(ReportContext& ctx) { return std::make_unique<TBranchDiscountsTypesSummaryData>(ctx); }

}  // namespace orv::reports
