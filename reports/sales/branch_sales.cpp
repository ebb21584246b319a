#include "reports/sales/branch_sales_internal.h"

#include "data/field.h"
#include "data/xb_date.h"

namespace orv::reports {

TdmBranchSales::TdmBranchSales(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNBranchSales)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  trans_ = &tblData.AddField(QStringLiteral("Trans"), FieldType::Int32);
  total_ = &tblData.AddField(QStringLiteral("Total"), FieldType::Float);
  taxes_ = &tblData.AddField(QStringLiteral("Taxes"), FieldType::Float);
  pct_ = &tblData.AddField(QStringLiteral("PCT"), FieldType::Float);
  for (data::Field* f : {total_, taxes_, pct_}) f->SetDisplayFormat(money);

  subBranchId_ = &tblSubData.FieldByName(QStringLiteral("BranchID"));
  billNo_ = &tblSubData.AddField(QStringLiteral("BillNo"), FieldType::Int32);
  saleDate_ = &tblSubData.AddField(QStringLiteral("SaleDate"), FieldType::Date);
  phone_ = &tblSubData.AddField(QStringLiteral("Phone"), FieldType::String, 17);
  custName_ = &tblSubData.AddField(QStringLiteral("CustName"), FieldType::String, 22);
  ordTotal_ = &tblSubData.AddField(QStringLiteral("OrdTotal"), FieldType::Float);
  ordTaxes_ = &tblSubData.AddField(QStringLiteral("OrdTaxes"), FieldType::Float);
  sendTime_ = &tblSubData.AddField(QStringLiteral("SendTime"), FieldType::String, 8);
  for (data::Field* f : {ordTotal_, ordTaxes_}) f->SetDisplayFormat(money);

  LoadTemplate();
}

void TdmBranchSales::CollectDataExecute(const CollectionRun& run) {
  details_ = options().ShowDetails;
  FrameParameters params;
  params.salesFields = sales_.list;
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, {Walk::Over(run.periods.first)});
  SetPercentages();
  Report.SetOutlineVisible(options().ShowDetails);
}

void TdmBranchSales::BranchStarted(const Branch& branch) {
  rec_ = TDataRec{branch.CEN_NO, branch.EST_NO, branch.EST_NAME};
}

void TdmBranchSales::CheckRead(const RowView& check, MonthTables&) {
  const double total = check[sales_.total];
  const double taxes = check[sales_.taxes];
  ++rec_.Trans;
  rec_.Total += total;
  rec_.Taxes += taxes;
  if (!details_) return;
  tblSubData.Append();
  subBranchId_->SetAsInteger(rec_.EST_NO);
  billNo_->SetAsInteger(check[sales_.billNo]);
  if (const std::optional<xb::Date> d = check[sales_.date]) saleDate_->SetAsDate(data::ToQDate(*d));
  phone_->SetAsString(check[sales_.phone]);
  custName_->SetAsString(check[sales_.note]);
  ordTotal_->SetAsFloat(total);
  ordTaxes_->SetAsFloat(taxes);
  sendTime_->SetAsString(check[sales_.sendTime]);
  tblSubData.Post();
}

void TdmBranchSales::BranchFinished(const Branch&) {
  AppendBranchRow(rec_.CEN_NO, rec_.EST_NO, rec_.EST_NAME);
  trans_->SetAsInteger(rec_.Trans);
  total_->SetAsFloat(rec_.Total);
  taxes_->SetAsFloat(rec_.Taxes);
  pct_->SetAsFloat(0);
  tblData.Post();
}

void TdmBranchSales::SetPercentages() {
  double grand = 0;
  for (tblData.First(); !tblData.Eof(); tblData.Next()) grand += total_->AsFloat();
  if (grand == 0) return;  // every share stays 0
  for (tblData.First(); !tblData.Eof(); tblData.Next()) {
    tblData.Edit();
    pct_->SetAsFloat(total_->AsFloat() / grand * 100);
    tblData.Post();
  }
}

std::unique_ptr<TdmReport> MakeBranchSales(ReportContext& ctx) { return std::make_unique<TdmBranchSales>(ctx); }

}  // namespace orv::reports
