// Appending a report's worth of rows to an in-memory dataset the way a report module does:
// index "CoID; BranchID", a master-detail link, a model attached, controls disabled.
//   dataset_bench [rows]
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/dataset_model.h"
#include "data/mem_dataset.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  constexpr int kCompanies = 20, kBranchesPerCompany = 10;
  using orv::data::FieldType;

  orv::data::MemDataset branches("tblData");
  branches.AddField("CoID", FieldType::Int32);
  branches.AddField("BranchID", FieldType::Int32);
  branches.CreateDataSet();
  for (int co = 1; co <= kCompanies; ++co)
    for (int b = 1; b <= kBranchesPerCompany; ++b) {
      branches.Append();
      branches.FieldByName("CoID").SetAsInteger(co);
      branches.FieldByName("BranchID").SetAsInteger(co * 100 + b);
      branches.Post();
    }
  branches.First();

  orv::data::MemDataset detail("tblSubData");
  orv::data::Field& coId = detail.AddField("CoID", FieldType::Int32);
  orv::data::Field& branchId = detail.AddField("BranchID", FieldType::Int32);
  orv::data::Field& billNo = detail.AddField("BillNo", FieldType::Int32);
  orv::data::Field& total = detail.AddField("Total", FieldType::Float);
  orv::data::Field& item = detail.AddField("Item", FieldType::String, 30);
  total.SetDisplayFormat("#,##0.00");
  detail.CreateDataSet();
  detail.SetIndexFieldNames("CoID; BranchID");
  detail.SetMasterLink(&branches, "CoID; BranchID");
  orv::data::DatasetModel model(&detail);
  const QString items[] = {"Burger", "Fries", "Cola", "Salad", "Coffee"};

  detail.DisableControls();
  auto start = Clock::now();
  for (int i = 0; i < rows; ++i) {
    const int branch = (i * 7919) % (kCompanies * kBranchesPerCompany);
    detail.Append();
    coId.SetAsInteger(branch / kBranchesPerCompany + 1);
    branchId.SetAsInteger((branch / kBranchesPerCompany + 1) * 100 + branch % kBranchesPerCompany + 1);
    billNo.SetAsInteger(i);
    total.SetAsFloat((i % 1000) * 0.25);
    item.SetAsString(items[i % 5]);
    detail.Post();
  }
  const double appendMs = Ms(start);

  start = Clock::now();
  detail.EnableControls();  // one reset: the model asks for the row count, which orders the rows
  const double resumeMs = Ms(start);

  start = Clock::now();
  long long seen = 0;
  for (branches.First(); !branches.Eof(); branches.Next()) seen += detail.RecordCount();
  const double walkMs = Ms(start);

  std::printf("append %d rows (index CoID; BranchID, master-detail link, model attached, controls disabled): %.1f ms (%.0f ns/row)\n",
              rows, appendMs, appendMs * 1e6 / rows);
  std::printf("EnableControls (one model reset, order + range of %d rows): %.1f ms\n", rows, resumeMs);
  std::printf("walk %d master rows, detail ranges: %.1f ms, %lld detail rows seen\n", branches.RecordCount(), walkMs, seen);
  std::printf("model rows after resume: %d\n", model.rowCount());
  return seen == rows ? 0 : 1;
}
