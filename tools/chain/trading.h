#pragma once
// A branch's trading over the period: sessions, checks with their lines, payments, taxes,
// coupons and item discounts, drawers and logins, written into the branch's yearly and monthly
// tables.
#include <cstdint>

#include "tools/chain/catalog.h"
#include "tools/chain/folder.h"
#include "tools/chain/options.h"
#include "tools/chain/plan.h"

namespace orv::chain {

// Writes every period table of `branch` (a branch with data) into `folder`.
void WriteTrading(const ChainPlan& plan, const BranchPlan& branch, const Catalog& catalog, const BranchFolder& folder,
                  const ChainOptions& options);

}  // namespace orv::chain
