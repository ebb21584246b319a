/*
 * Runs the permission levels window. The grid browses tblseclevelgrid, while edits go to
 * tblSecLevels: focusing a grid row locates the same ID in tblSecLevels and redraws the revenue
 * centre ticks and the company and branch tree from that grid row's ACCESS_REV and Branches
 * values. The name and the report list are bound to tblSecLevels fields. The tree and the revenue
 * centre list are filled by hand and written back only in SaveActionExecute, as number lists and a
 * summed mask. Each action runs under events_ and then refreshes the buttons, and the tick
 * controls are changeable only between New or Edit and Save or Cancel.
 */
#include "admin/users/sec_levels_window.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "admin/users/mask_list_binding.h"
#include "data/table_use.h"
#include "data/ui/field_line_edit_binding.h"
#include "store/dm_zr.h"
#include "store/field_limits.h"

namespace orv::admin {

namespace {

const QString kId = QStringLiteral("ID");
const QString kAccessRev = QStringLiteral("ACCESS_REV");
const QString kBranches = QStringLiteral("Branches");
constexpr int kNumberRole = Qt::UserRole;  // a node's CEN_NO or EST_NO, a revenue centre's mask

// A branch node: second level, without children. A company node is a top-level node.
bool IsBranchNode(const QTreeWidgetItem* node) { return node->parent() && node->childCount() == 0; }

}  // namespace

// The position of each text gives that report its bit: item i in the report list is bit i of
// ACCESS_R through MaskListBinding, so inserting or reordering entries changes what every stored
// mask means.
const std::vector<QString>& ReportItemTexts() {
  static const std::vector<QString> texts = {
      QStringLiteral("Branch Sales Summary"),    QStringLiteral("Branch Sales Comparison"),
      QStringLiteral("Cash Tray Summary"),       QStringLiteral("Revenue Centers"),
      QStringLiteral("Sales By Group Type"),     QStringLiteral("Item Sales"),
      QStringLiteral("Hourly Sales"),            QStringLiteral("YTD Sales By Month"),
      QStringLiteral("Sales Summary By Values"), QStringLiteral("Item Sales Comparison"),
      QStringLiteral("Refunds"),                 QStringLiteral("Branch Discounts"),
      QStringLiteral("Branch Detail Discounts"), QStringLiteral("BranchDiscounts Types Summary"),
      QStringLiteral("Session Sales By Taxes"),  QStringLiteral("Item sales per revenue center "),
      QStringLiteral("Branch Monthly Menu mix"), QStringLiteral("Menu mix for a period"),
      QStringLiteral("Delivery Charge per resturant")};
  return texts;
}

TfrmSecurityLevels::TfrmSecurityLevels(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent)
    : ListWindow(prompts, parent), dm_(dm) {
  setObjectName(QStringLiteral("frmSecurityLevels"));
  setWindowTitle(QStringLiteral("User Permissions Level"));
  resize(744, 540);
  // The controls must exist before FormCreate fills the tree and list and opens the tables.
  // RefreshButtons needs the buttons, and the controls start locked for browsing.
  BuildControls();
  events_.Guard(this, [this] { FormCreate(); });
  RefreshButtons();
  SetChangeable(false);
}

void TfrmSecurityLevels::BuildControls() {
  framework::SearchBarOptions search;
  search.searchOnEdit = true;  // the grid follows the text as it is typed
  // ID and NAME come first, as BuildGrid's search bar requires; no cell text callback is given, so
  // every cell shows its stored value.
  BuildGrid(dm_.tblseclevelgrid,
            {{kId, QStringLiteral("ID")}, {QStringLiteral("NAME"), QStringLiteral(" Name")}, {kBranches, QStringLiteral("Branches")}},
            {}, search);
  grid()->setObjectName(QStringLiteral("SecLevelGrid"));

  pages_ = new QTabWidget(this);
  auto* companiesPage = new QWidget(pages_);
  editName_ = new QLineEdit(companiesPage);
  CompainesRzCheckTree_ = new QTreeWidget(companiesPage);
  CompainesRzCheckTree_->setHeaderHidden(true);
  auto* companiesLayout = new QFormLayout(companiesPage);
  companiesLayout->addRow(QStringLiteral("Permision Name:"), editName_);
  companiesLayout->addRow(new QLabel(QStringLiteral("Companies Info:"), companiesPage));
  companiesLayout->addRow(CompainesRzCheckTree_);
  pages_->addTab(companiesPage, QStringLiteral("Companies and Branches "));

  auto* listsPage = new QWidget(pages_);
  RevCenterscxCheckListBox_ = new QListWidget(listsPage);
  cxDBCheckListBox_ = new QListWidget(listsPage);
  // The report items are created unchecked before the MaskListBinding below is constructed,
  // because its constructor refreshes the ticks from the current row.
  for (const QString& text : ReportItemTexts()) {
    auto* item = new QListWidgetItem(text, cxDBCheckListBox_);
    item->setCheckState(Qt::Unchecked);
  }
  auto* listsLayout = new QVBoxLayout(listsPage);
  listsLayout->addWidget(new QLabel(QStringLiteral("Revenue Centers :"), listsPage));
  listsLayout->addWidget(RevCenterscxCheckListBox_);
  listsLayout->addWidget(new QLabel(QStringLiteral(" Reports :"), listsPage));
  listsLayout->addWidget(cxDBCheckListBox_);
  pages_->addTab(listsPage, QStringLiteral(" Revenue Centers And Reports "));

  const auto report = [this](const QString& message) { ShowControlError(message); };
  // Only the error connection is made here; errors from the name binding and the report binding go
  // to the same error box as the grid's.
  connect(new data::FieldLineEditBinding(editName_, &dm_.tblSecLevels, QStringLiteral("NAME")),
          &data::FieldBinding::errorOccurred, this, report);
  reports_ = new MaskListBinding(cxDBCheckListBox_, &dm_.tblSecLevels, QStringLiteral("ACCESS_R"));
  connect(reports_, &data::FieldBinding::errorOccurred, this, report);

  auto* buttonRow = new QHBoxLayout;
  BuildButtons(
      {QStringLiteral("New Access Level"), QStringLiteral("&Edit Access Level"), QStringLiteral("&Save Modifications"),
       QStringLiteral("&Delete Access Level"), QStringLiteral("Cance&l Modifications")},
      {[this] { Action1Execute(); }, [this] { EditActionExecute(); }, [this] { SaveActionExecute(); },
       [this] { DeleteActionExecute(); }, [this] { CancelActionExecute(); }},
      buttonRow);
  auto* right = new QVBoxLayout;
  right->addWidget(pages_, 1);
  right->addLayout(buttonRow);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(GridColumnLayout(), 2);
  layout->addLayout(right, 3);
}

void TfrmSecurityLevels::FormCreate() {
  BuildCompaniesTree();
  FillRevenueCentres();
  // The tables open only after the tree and the list are filled. FocusRow with a null ID then
  // picks the first grid row, if there is one, so that level's ticks are loaded.
  dm_.tblseclevelgrid.Open();
  dm_.tblSecLevels.Open();
  searchBar()->Choose(0);
  FocusRow({});
}

void TfrmSecurityLevels::BuildCompaniesTree() {
  CompainesRzCheckTree_->clear();
  for (data::OpenedFor company(dm_.tblCentcnfgTree, std::nullopt); !company->Eof(); company->Next()) {
    const int cen = company->FieldByName(QStringLiteral("CEN_NO")).AsInteger();
    auto* node = new QTreeWidgetItem(CompainesRzCheckTree_, {company->FieldByName(QStringLiteral("CEN_NAME")).AsString().trimmed()});
    node->setData(0, kNumberRole, cen);
    // Company nodes are auto-tristate, so their tick follows their branches: all branches ticked
    // gives Checked, and only some gives PartiallyChecked.
    node->setFlags(node->flags() | Qt::ItemIsAutoTristate);
    node->setCheckState(0, Qt::Unchecked);
    // Each company's branches are read with a CEN_NO filter and become its children, carrying
    // EST_NO in kNumberRole.
    data::OpenedFor branch(dm_.tblEstCentcnfgTree, xb::Term::Field("CEN_NO") == xb::Term::Int(cen));
    for (; !branch->Eof(); branch->Next()) {
      auto* child = new QTreeWidgetItem(node, {branch->FieldByName(QStringLiteral("EST_NAME")).AsString().trimmed()});
      child->setData(0, kNumberRole, branch->FieldByName(QStringLiteral("EST_NO")).AsInteger());
      child->setCheckState(0, Qt::Unchecked);
    }
  }
  CompainesRzCheckTree_->expandAll();
}

void TfrmSecurityLevels::FillRevenueCentres() {
  RevCenterscxCheckListBox_->clear();
  for (const store::TRevCenterMember& rc : dm_.state.VarrRevCenters) {
    auto* item = new QListWidgetItem(rc.Name, RevCenterscxCheckListBox_);
    // Each revenue centre's ID is stored as its mask, which ShowRevenueCentreMask tests and
    // SumTickedTags adds up.
    item->setData(kNumberRole, static_cast<qlonglong>(rc.ID));
    item->setCheckState(Qt::Unchecked);
  }
  // The list is rebuilt unchecked, so its lock must be set again, following whether tblSecLevels
  // is being edited.
  SetTicksChangeable(RevCenterscxCheckListBox_, dm_.tblSecLevels.editing());
}

void TfrmSecurityLevels::ShowRevenueCentreMask(int64_t mask) {
  for (int i = 0; i < RevCenterscxCheckListBox_->count(); ++i) {
    QListWidgetItem* item = RevCenterscxCheckListBox_->item(i);
    const int64_t own = item->data(kNumberRole).toLongLong();
    // An item is ticked only when all of its bits are in the mask: a mask of 6 ticks items with
    // IDs 2, 4 and 6 but not 1, and an item with ID 0 is always ticked.
    item->setCheckState((mask & own) == own ? Qt::Checked : Qt::Unchecked);
  }
}

int64_t TfrmSecurityLevels::SumTickedTags() const {
  int64_t sum = 0;
  for (int i = 0; i < RevCenterscxCheckListBox_->count(); ++i) {
    const QListWidgetItem* item = RevCenterscxCheckListBox_->item(i);
    // The IDs are added, not ORed: ticked items with IDs 1 and 4 give 5.
    if (item->checkState() == Qt::Checked) sum += item->data(kNumberRole).toLongLong();
  }
  return sum;
}

void TfrmSecurityLevels::ShowBranches(const QString& branches) {
  QSet<QString> named;
  // Branches holds comma-separated EST_NO values; "3, 7,,9" names 3, 7 and 9. Branch nodes are
  // matched by the decimal text of their number.
  for (const QString& part : branches.split(QLatin1Char(','), Qt::SkipEmptyParts)) named.insert(part.trimmed());
  for (QTreeWidgetItemIterator it(CompainesRzCheckTree_); *it; ++it) {
    QTreeWidgetItem* node = *it;
    // Only branch nodes are set directly, and companies with branches recompute their tick from
    // their children. A company without branches is forced unchecked.
    if (IsBranchNode(node))
      node->setCheckState(0, named.contains(QString::number(node->data(0, kNumberRole).toLongLong())) ? Qt::Checked : Qt::Unchecked);
    else if (!node->parent() && node->childCount() == 0)
      node->setCheckState(0, Qt::Unchecked);  // a company without branches holds no tick of its own
  }
}

std::vector<int64_t> TfrmSecurityLevels::TickedCompanies() const {
  std::vector<int64_t> numbers;
  for (int i = 0; i < CompainesRzCheckTree_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* node = CompainesRzCheckTree_->topLevelItem(i);
    // A company is saved when any of its branches is ticked (Checked or PartiallyChecked); a
    // company without branches is never saved.
    if (node->childCount() > 0 && node->checkState(0) != Qt::Unchecked) numbers.push_back(node->data(0, kNumberRole).toLongLong());
  }
  return numbers;
}

std::vector<int64_t> TfrmSecurityLevels::TickedBranches() const {
  std::vector<int64_t> numbers;
  for (QTreeWidgetItemIterator it(CompainesRzCheckTree_); *it; ++it)
    if (IsBranchNode(*it) && (*it)->checkState(0) == Qt::Checked) numbers.push_back((*it)->data(0, kNumberRole).toLongLong());
  return numbers;
}

void TfrmSecurityLevels::SetChangeable(bool changeable) {
  // The name edit is disabled while browsing, and the three tick controls are locked the same way.
  editName_->setEnabled(changeable);
  SetTicksChangeable(CompainesRzCheckTree_, changeable);
  SetTicksChangeable(RevCenterscxCheckListBox_, changeable);
  SetTicksChangeable(cxDBCheckListBox_, changeable);
}

void TfrmSecurityLevels::closeEvent(QCloseEvent* event) {
  // Both tables close with the window under the error box, and the event is then accepted, so this
  // handler never keeps the window open.
  events_.Guard(this, [this] {
    dm_.tblSecLevels.Close();
    dm_.tblseclevelgrid.Close();
  });
  event->accept();
}

void TfrmSecurityLevels::RefreshButtons() {
  data::DbfDataset& levels = dm_.tblSecLevels;
  ShowRecordState(levels);
  // New follows browsing like Edit but needs no row, so an empty table can still get its first
  // level.
  buttons_.New->setEnabled(levels.active() && levels.state() == data::DatasetState::Browse);
}

void TfrmSecurityLevels::FocusedRecordChanged(int row) {
  const QVariant id = IdAt(row);
  // A null ID means the row or the dataset is missing, and nothing is redrawn. Locate moves
  // tblSecLevels to the same level for the bound name and report list, while the ticks are read
  // from the grid's row.
  if (id.isNull()) return;
  dm_.tblSecLevels.Locate(kId, {id});
  ShowRevenueCentreMask(ValueAt(row, kAccessRev).toLongLong());
  ShowBranches(ValueAt(row, kBranches).toString());
  RefreshButtons();
}

void TfrmSecurityLevels::Action1Execute() {
  events_.Guard(this, [this] {
    data::DbfDataset& levels = dm_.tblSecLevels;
    // Open runs before Append so that New works even when the table was closed.
    levels.Open();
    levels.Append();
    // A new level starts with no report or revenue centre ticked; it keeps the companies and
    // branches of the level shown before, the usual start for a level alike.
    FillRevenueCentres();
    SetChangeable(true);
    editName_->setFocus();
  });
  RefreshButtons();
}

void TfrmSecurityLevels::EditActionExecute() {
  events_.Guard(this, [this] {
    dm_.tblSecLevels.Edit();
    SetChangeable(true);
  });
  RefreshButtons();
}

void TfrmSecurityLevels::SaveActionExecute() {
  events_.Guard(this, [this] {
    data::DbfDataset& levels = dm_.tblSecLevels;
    if (!levels.editing()) return;
    // A list that does not fit its field is refused before anything is set or written.
    store::SetNumberList(levels.FieldByName(QStringLiteral("Companies")), TickedCompanies());
    store::SetNumberList(levels.FieldByName(kBranches), TickedBranches());
    // The ticked centres' summed IDs, e.g. 5 for IDs 1 and 4, become ACCESS_REV, and the report
    // ticks become ACCESS_R.
    levels.FieldByName(kAccessRev).SetAsLargeInt(SumTickedTags());
    levels.FieldByName(QStringLiteral("ACCESS_R")).SetAsLargeInt(reports_->TickedMask());
    levels.Post();
    SetChangeable(false);
    // Once the post succeeds, the grid focuses the saved level by its ID.
    FocusRow(levels.FieldByName(kId).Value());
  });
  // If the guarded block stopped early, the controls are locked only when the table is no longer
  // editing; a save that failed leaves them open for another try.
  if (!dm_.tblSecLevels.editing()) SetChangeable(false);
  RefreshButtons();
}

void TfrmSecurityLevels::CancelActionExecute() {
  events_.Guard(this, [this] {
    data::DbfDataset& levels = dm_.tblSecLevels;
    levels.Cancel();
    // The ticks made during the edit go; the row's own come back.
    if (levels.active() && levels.RecordCount() > 0) {
      ShowRevenueCentreMask(levels.FieldByName(kAccessRev).AsLargeInt());
      ShowBranches(levels.FieldByName(kBranches).AsString());
    } else {
      ShowRevenueCentreMask(0);
      ShowBranches({});
    }
  });
  // The controls are locked whatever the guarded cancel did.
  SetChangeable(false);
  RefreshButtons();
}

void TfrmSecurityLevels::DeleteActionExecute() {
  events_.Guard(this, [this] {
    data::DbfDataset& levels = dm_.tblSecLevels;
    levels.Delete();  // refused for a level a user has; the data module packs SECLEVELS.DBF
    // Focus moves to the level tblSecLevels now stands on, or to the first grid row when the table
    // is empty or closed.
    FocusRow(levels.active() && levels.RecordCount() > 0 ? levels.FieldByName(kId).Value() : QVariant());
  });
  RefreshButtons();
}


}  // namespace orv::admin
