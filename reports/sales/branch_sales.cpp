/*
 * Builds the branch sales report: one tblData row per branch with its check count, total, taxes
 * and share of the grand total, and, when details are asked for, one tblSubData row per check.
 * CollectDataExecute runs the collection frame, which gives each branch a BranchWork that sums its
 * checks and hands them to WriteBranch when the branch ends. SetPercentages fills the shares only
 * after every branch is written, because a share needs the total of all rows.
 */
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

  // BranchID is looked up, not added, so tblSubData must already hold it here; each detail row
  // carries its branch's EST_NO in it.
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
  // Kept on the module so that each BranchWork can read it per check and decide whether to keep
  // the check.
  details_ = options().ShowDetails;
  FrameParameters params;
  params.salesFields = sales_.list;
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, {Walk::Over(run.periods.first)});
  SetPercentages();
  Report.SetOutlineVisible(options().ShowDetails);
}

class TdmBranchSales::BranchWork : public BranchWorkOf<TdmBranchSales> {
 public:
  using BranchWorkOf::BranchWorkOf;

  // A fresh record per branch, so its counts and sums start from zero.
  void BranchStarted(const Branch& branch) override { rec_ = TDataRec{branch.CEN_NO, branch.EST_NO, branch.EST_NAME}; }

  void CheckRead(const RowView& check, MonthTables&) override {
    const SalesFields& f = module_.sales_;
    const double total = check[f.total];
    const double taxes = check[f.taxes];
    ++rec_.Trans;
    rec_.Total += total;
    rec_.Taxes += taxes;
    // Checks are kept only with details on; without them a branch costs only its running sums.
    if (module_.details_)
      checks_.push_back({check[f.billNo], check[f.date], check[f.phone], check[f.note], check[f.sendTime], total, taxes});
  }

  void BranchFinished(const Branch&) override { module_.WriteBranch(rec_, checks_); }

 private:
  TDataRec rec_;
  std::vector<TCheck> checks_;
};

std::unique_ptr<FrameModule> TdmBranchSales::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmBranchSales::WriteBranch(const TDataRec& rec, const std::vector<TCheck>& checks) {
  for (const TCheck& c : checks) {
    tblSubData.Append();
    subBranchId_->SetAsInteger(rec.EST_NO);
    billNo_->SetAsInteger(c.billNo);
    // A check with no date leaves SaleDate unset.
    if (c.date) saleDate_->SetAsDate(data::ToQDate(*c.date));
    phone_->SetAsString(c.phone);
    custName_->SetAsString(c.note);
    ordTotal_->SetAsFloat(c.total);
    ordTaxes_->SetAsFloat(c.taxes);
    sendTime_->SetAsString(c.sendTime);
    tblSubData.Post();
  }
  // The detail rows are posted before the branch row, and PCT is written as 0 until SetPercentages
  // fills it.
  AppendBranchRow(rec.CEN_NO, rec.EST_NO, rec.EST_NAME);
  trans_->SetAsInteger(rec.Trans);
  total_->SetAsFloat(rec.Total);
  taxes_->SetAsFloat(rec.Taxes);
  pct_->SetAsFloat(0);
  tblData.Post();
}

// Two passes over tblData: the first sums Total and the second sets each row's share, so branches
// of 300 and 100 give a grand total of 400 and shares of 75 and 25.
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
