// The smallest real job of the system until the console exists: lay out a branch folder with a
// month of checks, index its check numbers, and add up the month's sales the way the branch
// sales report selects them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/sales_table.h"
#include "xbase/builder.h"
#include "xbase/error.h"
#include "xbase/names.h"
#include "xbase/ntx.h"
#include "xbase/query.h"
#include "xbase/table.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: xbase_demo <demo folder>\n");
    return 2;
  }
  try {
    const fs::path branch = fs::path(argv[1]) / "B001";
    fs::create_directories(branch);
    const fs::path sales = xb::ResolveInFolder(branch, "SLS0317.DBF");
    if (!fs::exists(sales)) orv::tools::WriteSalesTable(sales, 20000);

    auto table = xb::Table::Open(sales, xb::OpenMode::ReadOnly);
    table->AttachIndex(xb::NtxIndex::OpenOrBuild(branch / "SLS0317.NTX", *table, "BILL_NO"));

    using xb::Term;
    const Term session = Term::Field("SESSION_NO");
    const Term pay = Term::Field("PAY_TYPE");
    const Term filter = session >= Term::Int(1010) && session <= Term::Int(1200) &&
                        !(Term::Field("TOTAL") == Term::Int(0)) && !Term::AnyOf(pay, {4, 5, 0});
    xb::Query checks(*table, filter.text());
    double total = 0, taxes = 0;
    for (checks.First(); !checks.Eof(); checks.Next()) {
      total += checks.GetDouble("TOTAL").value_or(0);
      taxes += checks.GetDouble("TAXES").value_or(0);
    }
    std::printf("table %s: %u records, %u live\n", sales.string().c_str(), table->RecordCount(),
                table->LiveCount());
    std::printf("sessions 1010-1200: %u checks, total %.2f, taxes %.2f\n", checks.Count(), total, taxes);

    xb::Query one(*table, (Term::Field("BILL_NO") == Term::Int(12345)).text());
    std::printf("check 12345 found through the index: %s (%u row)\n", one.usedIndex() ? "yes" : "no",
                one.Count());
    return 0;
  } catch (const xb::XBaseError& e) {
    std::fprintf(stderr, "xbase_demo: %s\n", e.what());
    return 1;
  }
}
