/*
 * Builds the branch detail discounts report: one order row per discounted check and, under it, the
 * detail lines behind the discount. A BranchWork per branch loads the menu names, then for each
 * sales check reads its SDET lines, DSC coupon uses and IDSC coupon items through DetailTable
 * lookups by bill number. It gathers them into Orders keyed by bill number. When the branch ends,
 * WriteBranch appends the detail lines to tblSubData and then the order rows to tblData.
 */
#include "reports/discounts/branch_detail_discounts_internal.h"

#include <QLocale>
#include <cstdio>

#include "data/field.h"
#include "data/xb_date.h"

namespace orv::reports {

namespace {

// "(2.50 off)": a coupon's amount with two decimals and the locale's decimal separator.
QString AmountOff(double amount) {
  // With 2.5 this gives "(2.50 off)", and with a comma decimal point "(2,50 off)"; the '.' from
  // "%.2f" is what gets replaced.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", amount);
  QString text = QString::fromLatin1(buf);
  text.replace(QLatin1Char('.'), QLocale().decimalPoint());
  return QStringLiteral("(%1 off)").arg(text);
}

}  // namespace

TdmBranchDetailDiscounts::TdmBranchDetailDiscounts(ReportContext& ctx)
    : DiscountReport(ctx, KindOf(TReports::RNBranchDetailDiscounts)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  sendDate_ = &tblData.AddField(QStringLiteral("SendDate"), FieldType::Date);
  sendTime_ = &tblData.AddField(QStringLiteral("SendTime"), FieldType::String, 20);
  orderNo_ = &tblData.AddField(QStringLiteral("OrderNo"), FieldType::Int64);
  serverNo_ = &tblData.AddField(QStringLiteral("ServerNo"), FieldType::Int32);
  qty_ = &tblData.AddField(QStringLiteral("Qty"), FieldType::Float);
  price_ = &tblData.AddField(QStringLiteral("Price"), FieldType::Float);
  rawPrice_ = &tblData.AddField(QStringLiteral("RawPrice"), FieldType::Float);
  item_ = &tblData.AddField(QStringLiteral("Item"), FieldType::String, 50);
  discountType_ = &tblData.AddField(QStringLiteral("Discounttype"), FieldType::String, 50);

  // BranchID already exists in tblSubData, so it is looked up rather than added like the other sub
  // fields.
  subBranchId_ = &tblSubData.FieldByName(QStringLiteral("BranchID"));
  subOrderNo_ = &tblSubData.AddField(QStringLiteral("OrderNo"), FieldType::Int64);
  subServerNo_ = &tblSubData.AddField(QStringLiteral("ServerNo"), FieldType::Int32);
  subQty_ = &tblSubData.AddField(QStringLiteral("Qty"), FieldType::Float);
  subItem_ = &tblSubData.AddField(QStringLiteral("Item"), FieldType::String, 50);
  subPrice_ = &tblSubData.AddField(QStringLiteral("Price"), FieldType::Float);
  subRawPrice_ = &tblSubData.AddField(QStringLiteral("RawPrice"), FieldType::Float);
  subDiscountType_ = &tblSubData.AddField(QStringLiteral("DiscountType"), FieldType::String, 50);
  for (data::Field* f : {price_, rawPrice_, subPrice_, subRawPrice_}) f->SetDisplayFormat(money);

  // Both datasets are registered before LoadTemplate, so the template can bind to the orders and
  // their lines.
  Report.SetDataSource(&ordersSource_);
  Report.SetDataSource(&linesSource_);
  LoadTemplate();
}

void TdmBranchDetailDiscounts::CollectDataExecute(const CollectionRun& run) {
  // The position of each detail prefix is the index the kLines, kCouponUses and kCouponItems
  // constants give to month.Detail, and MENU.DBF is list kMenu.
  RunFrame(run, sales_.list, {{"SDET", lines_.list}, {"DSC", couponUses_.list}, {"IDSC", couponItems_.list}},
           {{"MENU.DBF", menuFields_.list, "Menu.NTX", "REF_NO"}}, QStringLiteral("CoID; BranchID; OrderNo"),
           // Its rows take longer to write than to read: branches worked at once would wait,
           // orders and all, for their turn (a year at 400 checks a day took twice the time and a
           // third more memory).
           CollectionFrame::Branches::InTurn);
}

void TdmBranchDetailDiscounts::tblDataAfterScroll() {
  // The rows stay; a view that ranges tblSubData on the current order sees that order's lines.
  if (tblSubData.active()) tblSubData.Refresh();
}

void TdmBranchDetailDiscounts::LinkDetails() {
  Report.ClearDetailLinks();
  // Both sides link on BranchID and OrderNo, and tblSubData is indexed on the same pair so an
  // order's lines form one range.
  const QStringList key{QStringLiteral("BranchID"), QStringLiteral("OrderNo")};
  Report.SetDetailLink(linesSource_.name(), key, key);
  tblSubData.SetIndexFieldNames(QStringLiteral("BranchID;OrderNo"));
}

class TdmBranchDetailDiscounts::BranchWork : public DiscountReport::Work {
 public:
  BranchWork(TdmBranchDetailDiscounts& module, RunWarnings& warnings) : Work(module, warnings), module_(module) {}

  void BranchStarted(const Branch& branch) override {
    Work::BranchStarted(branch);
    // try_emplace keeps the first DESCRIPT when a REF_NO appears twice in the menu.
    const ListTable& menu = ExtraList(branch, kMenu);
    for (int i = 0; i < menu.size(); ++i) {
      const RowView row = menu.Row(i);
      menu_.try_emplace(row[menuFields_.refNo], row[menuFields_.descript].trimmed());
    }
  }

  QString ItemText(int32_t refNo) const {
    const auto it = menu_.find(refNo);
    // A REF_NO not on the branch menu shows as kNoName.
    return it == menu_.end() ? kNoName : it->second;
  }

  void CheckRead(const RowView& row, MonthTables& month) override {
    const Check check{row[sales_.billNo], row[sales_.waiter], row[sales_.discType], row[sales_.discount],
                      row[sales_.date],   row[sales_.sendTime]};
    // Lines are read before coupons, so an order made by both takes its first row from a
    // discounted line.
    ReadLines(check, month);
    ReadCoupons(check, month);
  }

  // The check's order, made from `first` when the check has none yet.
  Order& OrderOf(const Check& check, const Line& first) {
    // Only the call that creates the order sets its date, time and first row; later calls for the
    // same bill number leave them as they are. A check without a date leaves sendDate invalid, and
    // WriteBranch then leaves SendDate unset.
    auto [it, created] = orders_.try_emplace(check.billNo);
    if (created) {
      if (check.date) it->second.sendDate = data::ToQDate(*check.date);
      it->second.sendTime = check.sendTime;
      it->second.first = first;
    }
    return it->second;
  }

  void ReadLines(const Check& check, MonthTables& month) {
    if (!month.HasDetail(kLines)) return;
    DetailTable& lines = month.Detail(kLines);
    for (uint32_t recno : lines.RowsOf(check.billNo)) {
      const RowView line = lines.Row(recno);
      const int32_t discNo = line[lines_.discNo];
      // A line whose DISC_NO is outside the discount selection is dropped entirely, coupon
      // matching included.
      if (!Selected(options().discounts, discNo)) continue;
      const double quantity = line[lines_.quantity], pricePaid = line[lines_.pricePaid];
      // Example: quantity 2, PRICE_PAID 4.50, RAW_PRICE 5.00 gives net 9.00 and gross 10.00.
      const double net = quantity * pricePaid, gross = quantity * line[lines_.rawPrice];
      const QString item = ItemText(line[lines_.refNo]);
      const int32_t empNo = line[lines_.empNo];
      const bool share = line[lines_.discAdj] != 0, itemDiscount = line[lines_.itemAdj] != 0;
      if (share) {
        const QString name = lists().Discount(check.discType).value_or(kNoName);
        const int32_t whole = WholeQuantity(quantity);
        // For a share of the check discount, the order's first row takes WholeQuantity of the
        // quantity and that times the price paid. The detail row keeps the exact quantity and net.
        Order& order = OrderOf(check, {check.waiter, double(whole), whole * pricePaid, gross, item, name});
        order.details.push_back({check.waiter, quantity, net, gross, item, name + QStringLiteral("(Check)")});
      }
      // A line with both adjustments yields two detail rows, "(Check)" and "(item)". The order's
      // first row then comes from the share, if the order was new.
      if (itemDiscount) {
        const QString name = lists().Discount(discNo).value_or(kNoName);
        Order& order = OrderOf(check, {empNo, quantity, net, gross, item, name});
        order.details.push_back({check.waiter, quantity, net, gross, item, name + QStringLiteral("(item)")});
      }
      if (share || itemDiscount || !month.HasDetail(kCouponItems) || !month.HasDetail(kCouponUses)) continue;
      // A line without adjustments belongs to a coupon when a coupon item of the check names its
      // item and the coupon row that item names exists.
      DetailTable& items = month.Detail(kCouponItems);
      // Each nested loop walks RowsOf on a different DetailTable, since a second RowsOf on the
      // same table would replace the vector being walked.
      for (uint32_t i : items.RowsOf(check.billNo)) {
        const RowView couponItem = items.Row(i);
        if (couponItem[couponItems_.refNo] != line[lines_.refNo]) continue;
        const int32_t couRec = couponItem[couponItems_.couRec];
        DetailTable& uses = month.Detail(kCouponUses);
        for (uint32_t u : uses.RowsOf(check.billNo)) {
          if (uses.Row(u)[couponUses_.couRec] != couRec) continue;
          Order& order = OrderOf(check, {empNo, quantity, net, gross, item, QString()});
          order.details.push_back({check.waiter, quantity, net, gross, item, QString()});
          break;
        }
        // If the first coupon item with this REF_NO has no coupon use with its COU_REC, the line
        // is not shown, and later items with that REF_NO are not tried.
        break;  // the first coupon item of that item decides
      }
    }
  }

  // Whether the check's coupon items hold a row of its coupon row `couRec`.
  bool HasCouponItems(int32_t billNo, int32_t couRec, MonthTables& month) {
    // Without an IDSC table no coupon use of the check is shown.
    if (!month.HasDetail(kCouponItems)) return false;
    DetailTable& items = month.Detail(kCouponItems);
    for (uint32_t i : items.RowsOf(billNo))
      if (items.Row(i)[couponItems_.couRec] == couRec) return true;
    return false;
  }

  void ReadCoupons(const Check& check, MonthTables& month) {
    if (!month.HasDetail(kCouponUses)) return;
    DetailTable& uses = month.Detail(kCouponUses);
    for (uint32_t recno : uses.RowsOf(check.billNo)) {
      const RowView use = uses.Row(recno);
      const double amount = use[couponUses_.amount];
      const int32_t n = use[couponUses_.discNo];
      // Zero amounts and coupon numbers outside the coupon selection are skipped.
      if (amount == 0 || !Selected(options().couponDiscounts, n)) continue;
      const int32_t couRec = use[couponUses_.couRec];
      // A coupon row without the items it covers is not shown.
      if (!HasCouponItems(check.billNo, couRec, month)) continue;
      const CouponEntry* coupon = lists().Coupon(n);
      // An unknown coupon number is labelled kNoName, without the "(COUPON)" suffix.
      const QString label = coupon ? coupon->name + QStringLiteral("(COUPON)") : kNoName;
      // If the coupon creates the order, its first row carries the check's DISCOUNT as a negative
      // price, not the coupon's amount.
      Order& order = OrderOf(check, {check.waiter, 0, -check.discount, 0, AmountOff(check.discount), label});
      // Uses of the same label merge into one detail row: two 2.00 uses of "X(COUPON)" give one
      // row priced -4.00 whose item text stays "(2.00 off)".
      const auto [it, created] = order.coupons.try_emplace(label, order.details.size());
      if (created)
        order.details.push_back({check.waiter, 0, -amount, 0, AmountOff(amount), label});
      else
        order.details[it->second].price -= amount;
    }
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, orders_); }

 private:
  TdmBranchDetailDiscounts& module_;  // read only (fields) until BranchFinished
  const SalesFields& sales_ = module_.sales_;
  const LineFields& lines_ = module_.lines_;
  const CouponUseFields& couponUses_ = module_.couponUses_;
  const CouponItemFields& couponItems_ = module_.couponItems_;
  const MenuFields& menuFields_ = module_.menuFields_;
  std::map<int32_t, QString> menu_;  // REF_NO -> DESCRIPT of the branch
  Orders orders_;
};

std::unique_ptr<FrameModule> TdmBranchDetailDiscounts::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmBranchDetailDiscounts::WriteBranch(const Branch& branch, const Orders& orders) {
  // Lines first: each order row appended below re-applies tblSubData's view.
  for (const auto& [billNo, order] : orders) {
    for (const Line& d : order.details) {
      tblSubData.Append();
      subBranchId_->SetAsInteger(branch.EST_NO);
      subOrderNo_->SetAsLargeInt(billNo);
      subServerNo_->SetAsInteger(d.serverNo);
      subQty_->SetAsFloat(d.qty);
      subItem_->SetAsString(d.item);
      subPrice_->SetAsFloat(d.price);
      subRawPrice_->SetAsFloat(d.rawPrice);
      subDiscountType_->SetAsString(d.discountType);
      tblSubData.Post();
    }
  }
  // Orders is a map, so order rows come out in bill-number order, as their lines did above.
  for (const auto& [billNo, order] : orders) {
    // AppendBranchRow starts the order row that the Post below completes.
    AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
    if (order.sendDate.isValid()) sendDate_->SetAsDate(order.sendDate);
    sendTime_->SetAsString(order.sendTime);
    orderNo_->SetAsLargeInt(billNo);
    serverNo_->SetAsInteger(order.first.serverNo);
    qty_->SetAsFloat(order.first.qty);
    price_->SetAsFloat(order.first.price);
    rawPrice_->SetAsFloat(order.first.rawPrice);
    item_->SetAsString(order.first.item);
    discountType_->SetAsString(order.first.discountType);
    tblData.Post();
  }
}

std::unique_ptr<TdmReport> MakeBranchDetailDiscounts(ReportContext& ctx) { return std::make_unique<TdmBranchDetailDiscounts>(ctx); }

}  // namespace orv::reports
