#include "reports/branch_sales.h"

#include "data/field.h"

namespace orv::reports {

namespace {

// The fields of SLSmmyy.DBF this module reads, in RowView order.
enum SalesField { kBillNo, kTotal, kTaxes, kDate, kPhone, kNote, kSendTime };

}  // namespace

FrameParameters TdmBranchSales::Parameters() {
  FrameParameters p;
  p.salesFields = {"BILL_NO", "TOTAL", "TAXES", "DATE", "PHONE", "NOTE", "SEND_TIME"};
  return p;
}

TdmBranchSales::TdmBranchSales(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNBranchSales)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  coId_ = &tblData.FieldByName(QStringLiteral("CoID"));
  branchId_ = &tblData.FieldByName(QStringLiteral("BranchID"));
  branchName_ = &tblData.FieldByName(QStringLiteral("BranchName"));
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

void TdmBranchSales::CollectDataExecute() {
  details_ = options().ShowDetails;
  CollectionFrame frame(ctx_, options(), Parameters());
  frame.Run(*this);
  SetPercentages();
  Report.SetOutlineVisible(options().ShowDetails);
}

void TdmBranchSales::BranchStarted(const Branch& branch) {
  rec_ = TDataRec{};
  rec_.CEN_NO = branch.CEN_NO;
  rec_.EST_NO = branch.EST_NO;
  rec_.EST_NAME = branch.EST_NAME;
}

void TdmBranchSales::CheckRead(const RowView& check, MonthTables&) {
  const double total = check.Number(kTotal);
  const double taxes = check.Number(kTaxes);
  ++rec_.Trans;
  rec_.Total += total;
  rec_.Taxes += taxes;
  if (!details_) return;
  tblSubData.Append();
  subBranchId_->SetAsInteger(rec_.EST_NO);
  billNo_->SetAsInteger(check.Int(kBillNo));
  if (const std::optional<xb::Date> d = check.Date(kDate)) {
    int y, m, day;
    d->ToYmd(&y, &m, &day);
    saleDate_->SetAsDate(QDate(y, m, day));
  }
  phone_->SetAsString(check.Text(kPhone));
  custName_->SetAsString(check.Text(kNote));
  ordTotal_->SetAsFloat(total);
  ordTaxes_->SetAsFloat(taxes);
  sendTime_->SetAsString(check.Text(kSendTime));
  tblSubData.Post();
}

void TdmBranchSales::BranchFinished(const Branch&) {
  tblData.Append();
  coId_->SetAsInteger(rec_.CEN_NO);
  branchId_->SetAsInteger(rec_.EST_NO);
  branchName_->SetAsString(rec_.EST_NAME);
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

}  // namespace orv::reports
