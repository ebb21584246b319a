#include "tools/chain/chain.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "tools/chain/catalog.h"
#include "tools/chain/headquarters.h"
#include "tools/chain/trading.h"

namespace orv::chain {

namespace fs = std::filesystem;

ChainSummary GenerateChain(const ChainOptions& options) {
  ValidateOptions(options);
  const fs::path root = options.out;
  std::error_code ec;
  if (fs::exists(root, ec) && !fs::is_empty(root, ec))
    throw OptionsError("the output folder " + root.string() + " is not empty");
  fs::create_directories(root);

  ChainSummary summary;
  summary.plan = MakePlan(options);
  const ChainPlan& plan = summary.plan;
  std::unique_ptr<Ledger> ledger;
  if (options.ledger) ledger = std::make_unique<Ledger>(root / "ledger");

  std::vector<std::optional<Catalog>> catalogs(plan.branches.size());
  std::vector<int> deliveryRefs(plan.branches.size(), 0);
  for (size_t i = 0; i < plan.branches.size(); ++i) {
    const BranchPlan& b = plan.branches[i];
    if (b.state != BranchState::Data) continue;
    catalogs[i] = BuildCatalog(b, options.seed);
    if (b.deliveryItem) deliveryRefs[i] = catalogs[i]->deliveryRef;
  }
  WriteHeadquarters(root, plan, deliveryRefs, ledger.get(), &summary.tally);

  for (size_t i = 0; i < plan.branches.size(); ++i) {
    const BranchPlan& b = plan.branches[i];
    if (!b.folder.empty()) fs::create_directories(root / b.folder);
    if (ledger) {
      CsvFile& f = ledger->Folders();
      f.Int(b.estNo);
      f.Comma();
      f.Int(b.cenNo);
      f.Comma();
      f.Raw(BranchStateText(b.state));
      f.Comma();
      f.Text(b.estDir);
      f.Comma();
      f.Text(b.folder);
      f.Comma();
      if (b.state == BranchState::Data) f.Raw(NameStyleText(b.style));
      f.Comma();
      f.Int(deliveryRefs[i]);
      f.Comma();
      if (b.missingMonth >= 0) f.Raw(MonthText(plan.firstDay, b.missingMonth));
      f.EndRow();
    }
    if (b.state != BranchState::Data) continue;
    BranchFolder folder{root, b.folder, b.style, b.estNo, ledger.get(), &summary.tally};
    WriteCatalog(*catalogs[i], folder, plan.lastDay, xb::Date{plan.lastDay.jdn + 60});
    WriteTrading(plan, b, *catalogs[i], folder, options);
  }
  if (ledger) ledger->Close();
  return summary;
}

}  // namespace orv::chain
