#pragma once
// The companies tree of the report-filter window: a check tree of the companies the user may
// see, each with the branches of it the user may see. A company node with branches follows
// them (unticked, partly ticked, ticked); one without branches is ticked on its own.
#include <cstdint>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace orv::store {
class TdmZR;
}

namespace orv::reports {

// Fills `tree` (cleared first) from CENTCNFG.DBF and ESTBCNFG.DBF in record order, read through
// dm.tblCentcnfgTree and dm.tblEstCentcnfgTree (closed again, also on error), keeping to the
// user's company and branch rights in dm.state. Nothing is ticked. Throws the engine's error.
void BuildCompaniesTree(QTreeWidget* tree, store::TdmZR& dm);

struct TickedNodes {
  std::vector<int64_t> companies;  // CEN_NO of every company node ticked or partly ticked
  std::vector<int64_t> branches;   // EST_NO of every ticked branch node
};

// The ticked nodes in display order. A company node counts as a company whether or not it has
// branches.
TickedNodes CollectTicked(const QTreeWidget* tree);

// Ticks exactly the branches listed in `branches` and the companies without branches listed in
// `companies`; companies with branches follow them.
void ApplyTicks(QTreeWidget* tree, const std::vector<int64_t>& companies, const std::vector<int64_t>& branches);

// The node of company `cenNo` (nullptr when not shown) and of branch `estNo` (likewise).
QTreeWidgetItem* CompanyNode(const QTreeWidget* tree, int64_t cenNo);
QTreeWidgetItem* BranchNode(const QTreeWidget* tree, int64_t estNo);

}  // namespace orv::reports
