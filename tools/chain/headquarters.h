#pragma once
// The tables beside the programs: companies, branches, the restaurant's settings, the sales-value
// bands, and the console's own branch settings (delivery-charge item per branch).
#include <filesystem>
#include <vector>

#include "tools/chain/ledger.h"
#include "tools/chain/plan.h"

namespace orv::chain {

// Writes the headquarters tables into `root` and the console's branch settings into
// root/KQDB. `deliveryRefs[i]` is the delivery-charge item of plan.branches[i] (0 for none).
void WriteHeadquarters(const std::filesystem::path& root, const ChainPlan& plan, const std::vector<int>& deliveryRefs,
                       Ledger* ledger, Tally* tally);

}  // namespace orv::chain
