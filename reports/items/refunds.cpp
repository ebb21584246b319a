#include "reports/items/refunds_internal.h"

#include "data/field.h"
#include "data/xb_date.h"
#include "reports/filters/criteria.h"
#include "reports/core/report_context.h"
#include "store/dm_zr.h"

namespace orv::reports {

namespace {

// The flag as the logical getter reads it: T or Y, either case, in its first byte. These letters
// are the same byte in every code page a branch table is written in, so nothing is decoded.
bool Flagged(const RowView& line, TextField flag) {
  const uint8_t c = line.record[(*line.fields)[flag.index].offset];
  return c == 'T' || c == 'Y' || c == 't' || c == 'y';
}

}  // namespace

TdmRefunds::TdmRefunds(ReportContext& ctx) : ItemReport(ctx, KindOf(TReports::RNRefunds), MenuLoading::CompanyChange) {
  using data::FieldType;
  branchId_ = &tblSubData.FieldByName(QStringLiteral("BranchID"));
  orderDate_ = &tblSubData.AddField(QStringLiteral("OrderDate"), FieldType::Date);
  orderTime_ = &tblSubData.AddField(QStringLiteral("OrderTime"), FieldType::String, 8);
  orderNo_ = &tblSubData.AddField(QStringLiteral("OrderNo"), FieldType::Int32);
  qty_ = &tblSubData.AddField(QStringLiteral("Qty"), FieldType::Float);
  itemNo_ = &tblSubData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  itemName_ = &tblSubData.AddField(QStringLiteral("ItemName"), FieldType::String, 25);
  amount_ = &tblSubData.AddField(QStringLiteral("Amount"), FieldType::Float);
  orderEmpNo_ = &tblSubData.AddField(QStringLiteral("OrderEmpNo"), FieldType::Int32);
  qty_->SetDisplayFormat(QStringLiteral("#,##0.00"));
  amount_->SetDisplayFormat(QStringLiteral("#,##0.00"));
  LoadTemplate();
}

void TdmRefunds::CollectDataExecute(const CollectionRun& run) {
  items_ = NumberChoice(ctx_.dm.tblFilters, kCritItems, NumberChoice::EmptyRow::EveryNumber);

  FrameParameters params;
  params.sales = ItemSalesConditions();
  params.salesFields = sales_.list;
  params.detailTables = {SaleLinesTable(lines_.list)};
  RunFrame(run, std::move(params), {Walk::Over(run.periods.first)}, *this);
}

class TdmRefunds::BranchWork : public BranchWorkOf<TdmRefunds> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void CheckRead(const RowView& check, MonthTables& month) override {
    const SalesFields& sales = module_.sales_;
    const LineFields& f = module_.lines_;
    DetailTable& lines = month.Detail(0);
    for (uint32_t rec : lines.RowsOf(check[sales.billNo])) {
      const RowView line = lines.Row(rec);
      const int32_t ref = line[f.refNo];
      if (!module_.items_.Counts(ref) || !Flagged(line, f.refund)) continue;
      // An item number outside the name table still lists its line, without a name.
      if (!MenuTables::ItemInRange(ref)) ItemNumberUsable(ref, month, "SDET", warnings_);
      const bool ordered = line.Has(f.ordDate);
      const double qty = line[f.qty];
      refunds_.push_back({ordered ? line[f.ordDate] : check[sales.date],
                          (ordered ? line[f.ordTime] : check[sales.billTime]).left(8), line[f.billNo], ref,
                          line[f.empNo], qty, qty * line[f.pricePaid]});
    }
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, refunds_); }

 private:
  std::vector<Refund> refunds_;
};

std::unique_ptr<FrameModule> TdmRefunds::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmRefunds::WriteBranch(const Branch& branch, const std::vector<Refund>& refunds) {
  // The names are those the policy has read by this branch, in branch order.
  ReadMenu(branch);
  for (const Refund& r : refunds) {
    tblSubData.Append();
    branchId_->SetAsInteger(branch.EST_NO);
    if (r.date) orderDate_->SetAsDate(data::ToQDate(*r.date));
    orderTime_->SetAsString(r.time);
    orderNo_->SetAsInteger(r.orderNo);
    qty_->SetAsFloat(r.qty);
    itemNo_->SetAsInteger(r.itemNo);
    itemName_->SetAsString(MenuTables::ItemInRange(r.itemNo) ? menu_.Item(r.itemNo).name : QString());
    amount_->SetAsFloat(r.amount);
    orderEmpNo_->SetAsInteger(r.empNo);
    tblSubData.Post();
  }
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  tblData.Post();
}

std::unique_ptr<TdmReport> MakeRefunds(ReportContext& ctx) { return std::make_unique<TdmRefunds>(ctx); }

}  // namespace orv::reports
