/*
 * Builds the branch discounts report: per branch, one row per discount or coupon number and kind,
 * with summed amount, percent and transaction count. A BranchWork per branch books each sales
 * check's check discount, its DSC coupon uses and its SDET item discount lines into Bookings keyed
 * by number and kind. When the branch ends, WriteBranch writes one row per booking, with the kind
 * in "flag".
 */
#include "reports/discounts/branch_discounts_internal.h"

#include <cmath>

#include "data/field.h"

namespace orv::reports {

TdmBranchDiscounts::TdmBranchDiscounts(ReportContext& ctx) : DiscountReport(ctx, KindOf(TReports::RNBranchDiscounts)) {
  using data::FieldType;
  discNo_ = &tblData.AddField(QStringLiteral("Disc_No"), FieldType::Int32);
  discName_ = &tblData.AddField(QStringLiteral("Disc_Name"), FieldType::String, 20);
  discAmt_ = &tblData.AddField(QStringLiteral("Disc_Amt"), FieldType::Float);
  discType_ = &tblData.AddField(QStringLiteral("Disc_Type"), FieldType::Int32);
  discTrans_ = &tblData.AddField(QStringLiteral("Disc_Trans"), FieldType::Int32);
  discPct_ = &tblData.AddField(QStringLiteral("Disc_PCT"), FieldType::Float);
  flag_ = &tblData.AddField(QStringLiteral("flag"), FieldType::Int32);
  discAmt_->SetDisplayFormat(QStringLiteral("#,##0.00"));
  discPct_->SetDisplayFormat(QStringLiteral("#,##0.00"));
  LoadTemplate();
}

void TdmBranchDiscounts::CollectDataExecute(const CollectionRun& run) {
  // The detail tables are looked up below by their position in this list, through kCouponUses and
  // kLines.
  RunFrame(run, sales_.list, {{"DSC", couponUses_.list}, {"SDET", lines_.list}}, {},
           QStringLiteral("CoID; BranchID; Disc_No"));
}

class TdmBranchDiscounts::BranchWork : public DiscountReport::Work {
 public:
  BranchWork(TdmBranchDiscounts& module, RunWarnings& warnings) : Work(module, warnings), module_(module) {}

  QString DiscountName(int32_t n) const { return lists().Discount(n).value_or(kNoName); }

  void CheckRead(const RowView& check, MonthTables& month) override {
    const int32_t billNo = check[sales_.billNo];
    const int32_t discType = check[sales_.discType];
    // The check discount, within the discount selection.
    if (discType != 0 && Selected(options().discounts, discType))
      Book(discType, kCheckDiscount, DiscountName(discType), discType, check[sales_.discount], check[sales_.discPct], 1);
    // The check's coupon uses that took something off, within the coupon selection.
    if (month.HasDetail(kCouponUses)) {
      DetailTable& uses = month.Detail(kCouponUses);
      for (uint32_t recno : uses.RowsOf(billNo)) {
        const RowView use = uses.Row(recno);
        const double amount = use[couponUses_.amount];
        const int32_t n = use[couponUses_.discNo];
        if (amount == 0 || !Selected(options().couponDiscounts, n)) continue;
        const CouponEntry* coupon = lists().Coupon(n);
        // A coupon booking takes its type and percent from the coupon use row, not from the check.
        Book(n, kCoupon, coupon ? coupon->name : kNoName, use[couponUses_.discType], amount, use[couponUses_.pct], 1);
      }
    }
    // The check's lines with an item discount, within the discount selection.
    if (month.HasDetail(kLines)) {
      DetailTable& lines = month.Detail(kLines);
      for (uint32_t recno : lines.RowsOf(billNo)) {
        const RowView line = lines.Row(recno);
        const double itemAdj = line[lines_.itemAdj];
        const int32_t n = line[lines_.discNo];
        if (itemAdj == 0 || !Selected(options().discounts, n)) continue;
        const double quantity = line[lines_.quantity];
        // Example: quantity 3 with ITEM_ADJ -0.50 books 1.50. The percent counts as 1, the
        // transactions as WholeQuantity of the quantity, and the type is the check's DISC_TYPE.
        Book(n, kItemDiscount, DiscountName(n), discType, std::fabs(quantity * itemAdj), 1, WholeQuantity(quantity));
      }
    }
  }

  void Book(int32_t n, Kind k, const QString& name, int32_t type, double amount, double pct, int32_t trans) {
    // Keying on number and kind keeps a check discount, a coupon and an item discount with the
    // same number on separate rows. Name and type come from the first booking only, while amount,
    // percent and transactions are summed.
    auto [it, created] = bookings_.try_emplace({n, k});
    Booking& b = it->second;
    if (created) {
      b.name = name;
      b.type = type;
    }
    b.amount += amount;
    b.pct += pct;
    b.trans += trans;
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, bookings_); }

 private:
  TdmBranchDiscounts& module_;  // read only (fields) until BranchFinished
  const SalesFields& sales_ = module_.sales_;
  const CouponUseFields& couponUses_ = module_.couponUses_;
  const LineFields& lines_ = module_.lines_;
  Bookings bookings_;
};

std::unique_ptr<FrameModule> TdmBranchDiscounts::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmBranchDiscounts::WriteBranch(const Branch& branch, const Bookings& bookings) {
  // Bookings come out ordered by number, then kind, and key.second becomes the row's flag.
  for (const auto& [key, b] : bookings) {
    AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
    discNo_->SetAsInteger(key.first);
    discName_->SetAsString(b.name);
    discAmt_->SetAsFloat(b.amount);
    discType_->SetAsInteger(b.type);
    discTrans_->SetAsInteger(b.trans);
    discPct_->SetAsFloat(b.pct);
    flag_->SetAsInteger(key.second);
    tblData.Post();
  }
}

std::unique_ptr<TdmReport> MakeBranchDiscounts(ReportContext& ctx) { return std::make_unique<TdmBranchDiscounts>(ctx); }

}  // namespace orv::reports
