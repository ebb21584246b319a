// The smallest real job of the system until the console exists: walk the branches listed in
// a chain's ESTBCNFG.DBF, open each branch's monthly sales tables and add up the checks that
// count as sales (no voids, no zero checks, pay types 0, 4 and 5 left out).
//   chain_summary <install folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "xbase/builder.h"
#include "xbase/error.h"
#include "xbase/names.h"
#include "xbase/query.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

struct Totals {
  int tables = 0;
  long checks = 0;
  double total = 0;
  double taxes = 0;
};

Totals SumBranch(const fs::path& folder, const std::string& filter) {
  Totals t;
  if (!fs::is_directory(folder)) return t;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.size() != 11 || upper.rfind("SLS", 0) != 0 || upper.substr(7) != ".DBF") continue;
    auto table = xb::Table::Open(entry.path(), xb::OpenMode::ReadOnly);
    xb::Query checks(*table, filter);
    for (checks.First(); !checks.Eof(); checks.Next()) {
      t.total += checks.GetDouble("TOTAL").value_or(0);
      t.taxes += checks.GetDouble("TAXES").value_or(0);
    }
    t.checks += checks.Count();
    ++t.tables;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chain_summary <install folder>\n");
    return 2;
  }
  const fs::path install = argv[1];
  try {
    using xb::Term;
    const std::string filter =
        (!(Term::Field("TOTAL") == Term::Int(0)) && !Term::AnyOf(Term::Field("PAY_TYPE"), {4, 5, 0})).text();
    auto branches = xb::Table::Open(xb::ResolveInFolder(install, "ESTBCNFG.DBF"), xb::OpenMode::ReadOnly);
    xb::Query list(*branches, "");
    std::printf("%-6s %-24s %7s %9s %14s %12s\n", "EST_NO", "EST_NAME", "months", "checks", "total", "taxes");
    Totals all;
    for (list.First(); !list.Eof(); list.Next()) {
      const std::string dir = xb::NormalizeFolderText(list.GetTrimString("EST_DIR"));
      const Totals t = SumBranch(xb::ResolvePath(install / dir), filter);
      std::printf("%-6d %-24s %7d %9ld %14.2f %12.2f\n", list.GetInt32("EST_NO").value_or(0),
                  list.GetTrimString("EST_NAME").c_str(), t.tables, t.checks, t.total, t.taxes);
      all.checks += t.checks;
      all.total += t.total;
      all.taxes += t.taxes;
    }
    std::printf("%-31s %7s %9ld %14.2f %12.2f\n", "all branches", "", all.checks, all.total, all.taxes);
    return 0;
  } catch (const xb::XBaseError& e) {
    std::fprintf(stderr, "chain_summary: %s\n", e.what());
    return 1;
  }
}
