#pragma once
// Generates a whole chain: headquarters tables, branch folders with their lists and period
// tables, and the ledger, deterministically from the options.
#include "tools/chain/options.h"
#include "tools/chain/plan.h"
#include "tools/chain/sink.h"

namespace orv::chain {

struct ChainSummary {
  ChainPlan plan;
  Tally tally;
};

// Writes the chain into options.out (created when missing; refused when not empty).
// Throws OptionsError for bad options, xb::XBaseError or std::runtime_error when a write fails.
ChainSummary GenerateChain(const ChainOptions& options);

}  // namespace orv::chain
