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
  RunFrame(run, std::move(params), {Walk::Over(run.periods.first)});
}

void TdmRefunds::CheckRead(const RowView& check, MonthTables& month) {
  DetailTable& lines = month.Detail(0);
  for (uint32_t rec : lines.RowsOf(check[sales_.billNo])) {
    const RowView line = lines.Row(rec);
    const int32_t ref = line[lines_.refNo];
    if (!items_.Counts(ref) || !Flagged(line, lines_.refund)) continue;
    // An item number outside the name table still lists its line, without a name.
    const QString name = MenuTables::ItemInRange(ref) ? menu_.Item(ref).name : QString();
    if (!MenuTables::ItemInRange(ref)) ItemNumberUsable(ref, month, "SDET", warnings());
    const bool ordered = line.Has(lines_.ordDate);
    const std::optional<xb::Date> date = ordered ? line[lines_.ordDate] : check[sales_.date];
    const double qty = line[lines_.qty];
    tblSubData.Append();
    branchId_->SetAsInteger(month.branch.EST_NO);
    if (date) orderDate_->SetAsDate(data::ToQDate(*date));
    orderTime_->SetAsString((ordered ? line[lines_.ordTime] : check[sales_.billTime]).left(8));
    orderNo_->SetAsInteger(line[lines_.billNo]);
    qty_->SetAsFloat(qty);
    itemNo_->SetAsInteger(ref);
    itemName_->SetAsString(name);
    amount_->SetAsFloat(qty * line[lines_.pricePaid]);
    orderEmpNo_->SetAsInteger(line[lines_.empNo]);
    tblSubData.Post();
  }
}

void TdmRefunds::BranchFinished(const Branch& branch) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  tblData.Post();
}

std::unique_ptr<TdmReport> MakeRefunds(ReportContext& ctx) { return std::make_unique<TdmRefunds>(ctx); }

}  // namespace orv::reports
