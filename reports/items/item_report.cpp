/*
 * Keeps the frame and warnings pointers only while RunFrame executes, so ReadMenu works only
 * during a run.
 */
#include "reports/items/item_report.h"

namespace orv::reports {

ItemReport::ItemReport(ReportContext& ctx, const ReportKind& kind, MenuLoading loading)
    : TdmReport(ctx, kind), menu_(loading), loading_(loading) {}

void ItemReport::RunFrame(const CollectionRun& run, FrameParameters params, const std::vector<Walk>& walks,
                          BranchWorks& works) {
  // Each run starts from fresh menu tables, read by the policy stored at construction.
  menu_ = MenuTables(loading_);
  warnings_ = &run.warnings;
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame_ = &frame;
  frame.Run(works, walks);
  frame_ = nullptr;
}

void ItemReport::ReadMenu(const Branch& branch) { ReadMenu(branch, *warnings_); }

void ItemReport::ReadMenu(const Branch& branch, RunWarnings& warnings) { menu_.BranchStarted(*frame_, branch, warnings); }

void ItemReport::ReleaseCollection() noexcept {
  frame_ = nullptr;
  warnings_ = nullptr;
  // The pointers are cleared first; the derived module then frees its own run data.
  ReleaseItems();
}

}  // namespace orv::reports
