/*
 * Builds and reads the filter window's two-level check tree: companies at the top, their branches
 * beneath, each node carrying its CEN_NO or EST_NO in the UserRole data of column 0.
 * BuildCompaniesTree fills the tree from the data module's tables, keeping only what the user's
 * rights allow. CollectTicked and ApplyTicks convert between check states and lists of numbers.
 * Company nodes are auto-tristate, so Qt derives a company's state from its branches; this is why
 * only companies without branches are ticked directly. CompanyNode and BranchNode find a node by a
 * linear search.
 */
#include "reports/ui/companies_tree.h"

#include <QTreeWidget>
#include <algorithm>

#include "data/field.h"
#include "data/table_use.h"
#include "store/dm_zr.h"
#include "xbase/builder.h"

namespace orv::reports {

namespace {

// Reads the number that NewNode stored in the node.
int64_t NumberOf(const QTreeWidgetItem* node) { return node->data(0, Qt::UserRole).toLongLong(); }

// Only company nodes get ItemIsAutoTristate, so their check state follows their children. Branch
// nodes are plain checkboxes. Every node starts unchecked.
QTreeWidgetItem* NewNode(const QString& text, int64_t number, bool company) {
  auto* node = new QTreeWidgetItem(QStringList{text});
  node->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(number));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
  if (company) flags |= Qt::ItemIsAutoTristate;
  node->setFlags(flags);
  node->setCheckState(0, Qt::Unchecked);
  return node;
}

bool Contains(const std::vector<int64_t>& list, int64_t n) { return std::find(list.begin(), list.end(), n) != list.end(); }

}  // namespace

void BuildCompaniesTree(QTreeWidget* tree, store::TdmZR& dm) {
  // Cleared first so that a rebuild does not add the nodes a second time.
  tree->clear();
  const store::Common& s = dm.state;
  data::OpenedFor companies(dm.tblCentcnfgTree, std::nullopt);
  for (companies->First(); !companies->Eof(); companies->Next()) {
    const int64_t cenNo = companies->FieldByName(QStringLiteral("CEN_NO")).AsLargeInt();
    // A company the user may not see is skipped together with all of its branches.
    if (!s.UserCompanies.Allows(cenNo)) continue;
    QTreeWidgetItem* company =
        NewNode(companies->FieldByName(QStringLiteral("CEN_NAME")).AsString().trimmed(), cenNo, true);
    tree->addTopLevelItem(company);
    // Each company opens its own branch table filtered on its CEN_NO, so a branch appears only
    // under its own company.
    data::OpenedFor branches(dm.tblEstCentcnfgTree, xb::Term::Field("CEN_NO") == xb::Term::Int(cenNo));
    for (branches->First(); !branches->Eof(); branches->Next()) {
      const int64_t estNo = branches->FieldByName(QStringLiteral("EST_NO")).AsLargeInt();
      // A company whose branches are all disallowed is still shown, as a childless node ticked on
      // its own.
      if (!s.UserBranches.Allows(estNo)) continue;
      company->addChild(NewNode(branches->FieldByName(QStringLiteral("EST_NAME")).AsString().trimmed(), estNo, false));
    }
  }
  tree->expandAll();
}

TickedNodes CollectTicked(const QTreeWidget* tree) {
  TickedNodes out;
  for (int c = 0; c < tree->topLevelItemCount(); ++c) {
    const QTreeWidgetItem* company = tree->topLevelItem(c);
    // Checked and PartiallyChecked both count, so a company with only some of its branches ticked
    // is listed.
    if (company->checkState(0) != Qt::Unchecked) out.companies.push_back(NumberOf(company));
    for (int b = 0; b < company->childCount(); ++b)
      if (company->child(b)->checkState(0) == Qt::Checked) out.branches.push_back(NumberOf(company->child(b)));
  }
  return out;
}

void ApplyTicks(QTreeWidget* tree, const std::vector<int64_t>& companies, const std::vector<int64_t>& branches) {
  for (int c = 0; c < tree->topLevelItemCount(); ++c) {
    QTreeWidgetItem* company = tree->topLevelItem(c);
    // Only a childless company takes its state from `companies`. For a company with branches,
    // setting the branches decides the company's state, and its entry in `companies` is ignored.
    if (company->childCount() == 0) {
      company->setCheckState(0, Contains(companies, NumberOf(company)) ? Qt::Checked : Qt::Unchecked);
      continue;
    }
    for (int b = 0; b < company->childCount(); ++b) {
      QTreeWidgetItem* branch = company->child(b);
      branch->setCheckState(0, Contains(branches, NumberOf(branch)) ? Qt::Checked : Qt::Unchecked);
    }
  }
}

// Linear search over the top-level nodes; the first match is returned.
QTreeWidgetItem* CompanyNode(const QTreeWidget* tree, int64_t cenNo) {
  for (int c = 0; c < tree->topLevelItemCount(); ++c)
    if (NumberOf(tree->topLevelItem(c)) == cenNo) return tree->topLevelItem(c);
  return nullptr;
}

// Searches every company's children in order. If an EST_NO appears under two companies, the first
// one found is returned.
QTreeWidgetItem* BranchNode(const QTreeWidget* tree, int64_t estNo) {
  for (int c = 0; c < tree->topLevelItemCount(); ++c) {
    QTreeWidgetItem* company = tree->topLevelItem(c);
    for (int b = 0; b < company->childCount(); ++b)
      if (NumberOf(company->child(b)) == estNo) return company->child(b);
  }
  return nullptr;
}

}  // namespace orv::reports
