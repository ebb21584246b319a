#include "console/report_dashboard.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidget>

#include "data/table_use.h"
#include "framework/application_events.h"
#include "framework/dock_caption.h"
#include "framework/icons.h"
#include "store/dm_zr.h"
#include "store/login.h"

namespace orv::console {

namespace {

constexpr int kAdministratorLevel = -2;
constexpr int kKeyRole = Qt::UserRole;

}  // namespace

TDWDockingIForm::TDWDockingIForm(store::TdmZR& dm, framework::TOVApplicationEvents& events,
                                 std::function<QWidget*(int, QWidget*)> openReportFilter, QWidget* parent)
    : QDockWidget(tr("Orvenstar Reports Dashboard"), parent),
      dm_(dm),
      openReportFilter_(std::move(openReportFilter)),
      treeReps_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("QNTDockingIForm"));
  // Docked for the whole run: neither closable, movable nor floatable.
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  // The window's own icon, drawn at the left of its caption band.
  setWindowIcon(framework::MakeIcon(framework::Glyph::Preview));
  treeReps_->setObjectName(QStringLiteral("treeReps"));
  treeReps_->setHeaderHidden(true);
  treeReps_->setRootIsDecorated(false);
  treeReps_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  treeReps_->setSelectionBehavior(QAbstractItemView::SelectRows);
  treeReps_->setMouseTracking(true);
  treeReps_->setSortingEnabled(true);
  treeReps_->sortByColumn(0, Qt::AscendingOrder);
  // The selection stays visible when the list loses the focus.
  QPalette palette = treeReps_->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  treeReps_->setPalette(palette);
  setWidget(treeReps_);
  // The gradient caption band, bold while the focus is inside the dashboard.
  new framework::TOVDockCaption(this);
  for (const reports::ReportKind& kind : reports::ReportKinds())
    VarrMemberReports_[static_cast<size_t>(kind.kind)] = TMember{QString::fromUtf8(kind.displayName), kind.key};
  connect(treeReps_, &QTreeWidget::currentItemChanged, this,
          framework::Guarded(events, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) { treeRepsChange(current); }));
  // The entry stays highlighted after its window was closed; a click on it opens the window again.
  connect(treeReps_, &QTreeWidget::itemClicked, this, framework::Guarded(events, this, [this](QTreeWidgetItem* item, int) {
            if (!frmMain_ && item == treeReps_->currentItem()) treeRepsChange(item);
          }));
}

TDWDockingIForm::~TDWDockingIForm() { FreeFilterWindow(); }

void TDWDockingIForm::FreeFilterWindow() {
  if (frmMain_) delete frmMain_.data();
  frmMain_ = nullptr;
}

void TDWDockingIForm::AdjustUserReports() {
  FreeFilterWindow();
  SystemStart_ = false;
  treeReps_->clear();
  SystemStart_ = true;
  const int level = dm_.state.ViCurrentUserLevel;
  int64_t access = 0;
  {
    data::OpenedFor row(dm_.tblCheckSecLevels, xb::Term::Field("ID") == xb::Term::Int(level));
    if (!row->Eof()) access = row->FieldByName(QStringLiteral("ACCESS_R")).AsLargeInt();
  }
  // Items go in unsorted and are sorted once, so no change event fires while the list fills.
  treeReps_->setSortingEnabled(false);
  const QSignalBlocker quiet(treeReps_);
  for (const TMember& member : VarrMemberReports_) {
    if ((access & member.ID) != member.ID && level != kAdministratorLevel) continue;
    auto* item = new QTreeWidgetItem(treeReps_, QStringList{member.Name});
    item->setData(0, kKeyRole, member.ID);
  }
  treeReps_->setSortingEnabled(true);
  treeReps_->sortByColumn(0, Qt::AscendingOrder);
  treeReps_->setCurrentItem(nullptr);
}

void TDWDockingIForm::AdjustUserPrivirages() { store::LoadUserRights(dm_); }

std::vector<int> TDWDockingIForm::ListedKeys() const {
  std::vector<int> keys;
  for (int i = 0; i < treeReps_->topLevelItemCount(); ++i)
    keys.push_back(treeReps_->topLevelItem(i)->data(0, kKeyRole).toInt());
  return keys;
}

void TDWDockingIForm::treeRepsChange(QTreeWidgetItem* current) {
  if (!SystemStart_ || !current) return;
  FreeFilterWindow();
  if (openReportFilter_) frmMain_ = openReportFilter_(current->data(0, kKeyRole).toInt(), this);
}

void TDWDockingIForm::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace orv::console
