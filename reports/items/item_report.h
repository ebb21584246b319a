#pragma once
// What the item report modules share while their collection runs: the collection frame, the
// run's warnings and the menu tables, read by the report's loading policy.
#include <vector>

#include "reports/core/collection_frame.h"
#include "reports/items/menu_tables.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class ItemReport : public TdmReport {
 protected:
  ItemReport(ReportContext& ctx, const ReportKind& kind, MenuLoading loading);

  // Runs the frame with `params` over `walks` for this run (fresh menu tables), each branch with
  // its work of `works` (branches at once).
  void RunFrame(const CollectionRun& run, FrameParameters params, const std::vector<Walk>& walks, BranchWorks& works);
  // Reads the menu tables the policy asks for at `branch`. Called for every branch in walk
  // order on the thread that runs the report (a branch work's BranchFinished, or
  // BranchWorks::BranchRowRead); what it cannot read is a warning of the run,
  // or in `warnings` (the branch's) for the second form.
  void ReadMenu(const Branch& branch);
  void ReadMenu(const Branch& branch, RunWarnings& warnings);
  // Forgets the run's frame and warnings, then ReleaseItems.
  void ReleaseCollection() noexcept final;
  // Frees what the module keeps for one run (empty by default). Must not throw.
  virtual void ReleaseItems() noexcept {}
  // The warnings of the run under way (REQUIRES a run under way).
  RunWarnings& warnings() { return *warnings_; }

  MenuTables menu_;

 private:
  MenuLoading loading_;
  CollectionFrame* frame_ = nullptr;
  RunWarnings* warnings_ = nullptr;
};

}  // namespace orv::reports
