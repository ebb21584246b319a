/*
 * Builds and drives the filter window of one report key. The constructor lays out every filter
 * panel, shows only the key's panels, fills the companies tree and lists the key's saved filters
 * from tblFilterMaster. Values and SetValues move the criteria between the controls and
 * FilterWindowValues. Print turns those values into criteria rows and runs or designs the key's
 * report module. The saved-filter actions move tblFilterMaster through browse, insert and edit,
 * and UpdateActions must follow each step so the buttons and the list match the dataset's state.
 * The window and its run share the flags running_ and closeAfterRun_.
 */
#include "reports/ui/report_filter_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/field.h"
#include "data/ui/field_line_edit_binding.h"
#include "data/xb_date.h"
#include "framework/label_blinker.h"
#include "framework/user_prompts.h"
#include "reports/filters/criteria.h"
#include "reports/filters/date_ranges.h"
#include "reports/filters/filter_texts.h"
#include "reports/filters/last_used_filters.h"
#include "reports/core/program_runtime.h"
#include "reports/filters/saved_filters.h"
#include "reports/ui/companies_tree.h"
#include "reports/ui/pick_list_dialog.h"
#include "reports/ui/sales_values_window.h"
#include "reports/ui/typed_date_edit.h"
#include "xbase/builder.h"

namespace orv::reports {

namespace {

// The window's title, which its message boxes carry too.
const QString kMessageTitle = QStringLiteral("Orvenstar Reports");
// Shown when this window's run is under way, or when the runtime reports that another run is.
const QString kBusyMessage =
    QStringLiteral("A report is being prepared; wait until it has finished before printing another");
const QString kDiscardQuestion = QStringLiteral("Modifications will Be Discard \n Continuo......... ??");

// Report keys that take one date: RunReport passes that date as both its start and its end.
bool IsSingleDateKey(int key) { return key == 2 || key == 128 || key == 0x10000 || key == 0x40000; }

// A date edit of `combo`'s range: a date the user sets by hand turns the combo to "Set
// Manually", so the window (and a filter saved from it) keeps the dates as set.
QDateEdit* NewDateEdit(QWidget* parent, QComboBox* combo) {
  // Each edit is tied to its own combo, so a date typed by hand switches only that combo.
  auto* edit = new TypedDateEdit(parent);
  QObject::connect(edit, &TypedDateEdit::dateEdited, combo, [combo] {
    // Without the blocker, the index change would fire currentIndexChanged, and RangeChanged would
    // overwrite the typed date with a computed one.
    const QSignalBlocker quiet(combo);  // nothing to compute
    combo->setCurrentIndex(kSetManually);
  });
  // The locale's order of day and month, always with four-digit years.
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // For example, "dd/MM/yy" becomes "dd/MM/yyyy". A format that already holds "yyyy" is left
  // alone, because replacing "yy" there would give eight y's.
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  edit->setDisplayFormat(format);
  return edit;
}

QSpinBox* NewCountEdit(QWidget* parent) {
  auto* edit = new QSpinBox(parent);
  // The count edits accept 0 to 999999999 and start at 1.
  edit->setRange(0, 999999999);
  edit->setValue(1);
  edit->setGroupSeparatorShown(true);
  return edit;
}

// A panel: a caption on the left, then `controls` in a row.
QWidget* Panel(QWidget* parent, const QString& caption, std::initializer_list<QWidget*> controls) {
  auto* panel = new QFrame(parent);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(4, 2, 4, 2);
  if (!caption.isEmpty()) row->addWidget(new QLabel(caption, panel));
  for (QWidget* c : controls) {
    // Controls may be created with any parent; they are moved into the panel here.
    c->setParent(panel);
    row->addWidget(c);
  }
  // The stretch keeps the controls packed to the left.
  row->addStretch();
  return panel;
}

// The blinking maroon note beside a date range that a saved filter's mail will cover.
QLabel* EmailNote(QWidget* parent, framework::LabelBlinker& blinker) {
  auto* note = new QLabel(QStringLiteral("Date range for sending report by email "), parent);
  // The note blinks maroon, on the window's shared blinker.
  blinker.Add(note, QColor(0x80, 0, 0));
  return note;
}

// FillSavedFilters stores the id in column 0's UserRole; a node without one gives 0.
int64_t SavedFilterId(const QTreeWidgetItem* node) { return node->data(0, Qt::UserRole).toLongLong(); }

}  // namespace

TfrmMain::TfrmMain(FilterWindowEnv& env, int reportKey, QWidget* parent)
    : QWidget(parent), env_(env), reportKey_(reportKey), blinker_(new framework::LabelBlinker(this)) {
  setWindowTitle(kMessageTitle);
  resize(683, 740);
  // The panels must exist before DisplayFilters and the tree are touched.
  BuildForm();
  // FormCreate
  DisplayFilters(0);
  // The first call, with 0, sets the visibility of every panel; the second shows the panels of
  // this key's filter set.
  DisplayFilters(FilterSetOf(reportKey_));
  store::TdmZR& dm = env_.runtime.dm();
  BuildCompaniesTree(CompainesRzCheckTree, dm);
  // The master is restricted to this key's rows before the name binding and the list read it.
  dm.tblFilterMaster.Requery(xb::Term::Field("REPORTKEY") == xb::Term::Int(reportKey_));
  new data::FieldLineEditBinding(FilterNameRzDBEdit, &dm.tblFilterMaster, QStringLiteral("FILTERNAME"));
  // The destructor does not run for a constructor that throws, so the master is closed here before
  // the error goes on.
  try {
    FillSavedFilters();
  } catch (...) {
    ReleaseSavedFilters();
    throw;
  }
  UpdateActions();
  // Only the administrator level sees the saved-filter buttons.
  SenbyMailrzpanel->setVisible(env_.runtime.state().ViCurrentUserLevel == kAdministratorLevel);
}

TfrmMain::~TfrmMain() { ReleaseSavedFilters(); }

// Called from both closeEvent and the destructor; the flag makes the second call do nothing.
void TfrmMain::ReleaseSavedFilters() {
  // Once only: after a close the handle may already serve the next window.
  if (savedFiltersReleased_) return;
  savedFiltersReleased_ = true;
  env_.runtime.dm().tblFilterMaster.Close();
}

void TfrmMain::BuildForm() {
  // Filter panels, in the order they stack when shown.
  SetcxComboBox = new QComboBox(this);
  editFromDate = NewDateEdit(this, SetcxComboBox);
  editToDate = NewDateEdit(this, SetcxComboBox);
  pnlDate = Panel(this, QStringLiteral("Date Range :"),
                  {SetcxComboBox, new QLabel(QStringLiteral("Between:")), editFromDate, new QLabel(QStringLiteral("and")),
                   editToDate, EmailNote(this, *blinker_)});
  SinglecxComboBox = new QComboBox(this);
  editDate = NewDateEdit(this, SinglecxComboBox);
  pnlDateSingle = Panel(this, QStringLiteral("Date Range:"),
                        {SinglecxComboBox, new QLabel(QStringLiteral("Date:")), editDate, EmailNote(this, *blinker_)});
  cxComboBox1 = new QComboBox(this);
  editFromDate2 = NewDateEdit(this, cxComboBox1);
  editToDate2 = NewDateEdit(this, cxComboBox1);
  pnlDate2 = Panel(this, QStringLiteral("Date Range2 :"),
                   {cxComboBox1, new QLabel(QStringLiteral("Between:")), editFromDate2, new QLabel(QStringLiteral("and")),
                    editToDate2});

  CompainesRzCheckTree = new QTreeWidget(this);
  CompainesRzCheckTree->setHeaderHidden(true);
  CompainesRzCheckTree->setMinimumHeight(180);
  {
    auto* box = new QGroupBox(QStringLiteral("Companies Info"), this);
    auto* l = new QVBoxLayout(box);
    l->addWidget(CompainesRzCheckTree);
    pnlCompanies = box;
  }

  auto pickEdit = [this](QLineEdit*& edit, void (TfrmMain::*handler)()) {
    edit = new QLineEdit(this);
    edit->setMinimumWidth(260);
    QAction* button = edit->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    connect(button, &QAction::triggered, this, handler);
  };
  pickEdit(editRC, &TfrmMain::editRCButtonClick);
  pickEdit(EditDiscount, &TfrmMain::EditDiscountButtonClick);
  pickEdit(EditCoupon, &TfrmMain::EditCouponButtonClick);
  pickEdit(editMenuGroups, &TfrmMain::editMenuGroupsButtonClick);
  pickEdit(editMenuItems, &TfrmMain::editMenuItemsButtonClick);
  pnlRevCent = Panel(this, QStringLiteral("Revenue Center:"), {editRC});
  pnlCoupon = Panel(this, QStringLiteral("Coupon:"), {EditCoupon});
  pnlDiscount = Panel(this, QStringLiteral("Discount :"), {EditDiscount});
  pnlMenuItems = Panel(this, QStringLiteral("Menu Items:"), {editMenuItems});
  pnlMenuGroups = Panel(this, QStringLiteral("Menu Groups:"), {editMenuGroups});
  editPhoneNo = new QLineEdit(this);
  pnlPhoneNo = Panel(this, QStringLiteral("Phone Number:"), {editPhoneNo});
  editOrderNumbers = new QLineEdit(this);
  pnlOrderNumbers = Panel(this, QStringLiteral("Order Numbers:"), {editOrderNumbers});
  editOrderCountFrom2 = NewCountEdit(this);
  editOrderCountTo2 = NewCountEdit(this);
  pnlOrdCount2 = Panel(this, QStringLiteral("Period Count:"),
                       {editOrderCountFrom2, new QLabel(QStringLiteral("To:")), editOrderCountTo2});
  editOrderCountFrom = NewCountEdit(this);
  editOrderCountTo = NewCountEdit(this);
  pnlOrderCount = Panel(this, QStringLiteral("Order Count:"),
                        {editOrderCountFrom, new QLabel(QStringLiteral("To:")), editOrderCountTo});
  cbStartTime = new QComboBox(this);
  cbStartTime->addItems(StartTimeTexts());
  pnlStartTime = Panel(this, QStringLiteral("Day Start At:"), {cbStartTime});
  cbOpenSessions = new QCheckBox(QStringLiteral("Include Open Sessions"), this);
  pnlOpenSession = Panel(this, {}, {cbOpenSessions});
  cbZeroChecks = new QCheckBox(QStringLiteral("Include Zero Value Checks"), this);
  pnlZeroChecks = Panel(this, {}, {cbZeroChecks});
  cbDetails = new QCheckBox(QStringLiteral("Show Details"), this);
  pnlDetails = Panel(this, {}, {cbDetails});
  RzButton1 = new QPushButton(QStringLiteral("Edit Values"), this);
  connect(RzButton1, &QPushButton::clicked, this, &TfrmMain::RzButton1Click);
  pnlSalesVals = Panel(this, {}, {RzButton1});

  // Maps each filter kind to its panel for DisplayFilters and PanelOf. The stacking order comes
  // from PanelStackOrder, and at() throws std::out_of_range for a kind it yields that this map
  // lacks.
  panels_ = {{fltDate, pnlDate},           {fltDate2, pnlDate2},           {fltDateSingle, pnlDateSingle},
             {fltCompanies, pnlCompanies}, {fltRevCenter, pnlRevCent},     {fltDiscount, pnlDiscount},
             {fltCoupon, pnlCoupon},       {fltMenuGroup, pnlMenuGroups},  {fltMenuItem, pnlMenuItems},
             {fltOrderNo, pnlOrderNumbers}, {fltPhoneNo, pnlPhoneNo},      {fltOrderCount, pnlOrderCount},
             {fltOrderCount2, pnlOrdCount2}, {fltStartTime, pnlStartTime}, {fltOpenSession, pnlOpenSession},
             {fltZeroChecks, pnlZeroChecks}, {fltDetails, pnlDetails},     {fltSalesVals, pnlSalesVals}};

  auto* filterPage = new QWidget(this);
  auto* stack = new QVBoxLayout(filterPage);
  for (TAvailableFilters kind : PanelStackOrder()) stack->addWidget(panels_.at(kind));
  stack->addStretch();
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setWidget(filterPage);

  auto* page = new QHBoxLayout;
  // The filters take three parts of the width and the saved-filter area one.
  page->addWidget(scroll, 3);
  page->addWidget(BuildSavedFilterArea(), 1);

  cbDesign = new QCheckBox(QStringLiteral("Modify Report"), this);
  btnPrint = new QPushButton(QStringLiteral("Print Report"), this);
  connect(cbDesign, &QCheckBox::toggled, this, &TfrmMain::cbDesignClick);
  connect(btnPrint, &QPushButton::clicked, this, &TfrmMain::btnPrintClick);
  auto* bar = new QHBoxLayout;
  bar->addWidget(cbDesign);
  bar->addStretch();
  bar->addWidget(btnPrint);
  statusBar = new QStatusBar(this);

  auto* main = new QVBoxLayout(this);
  main->addLayout(page, 1);
  main->addLayout(bar);
  main->addWidget(statusBar);

  // The combos start at their initial texts without computing; the edits hold today.
  SetcxComboBox->addItems(DateRangeTexts());
  cxComboBox1->addItems(DateRangeTexts());
  SinglecxComboBox->addItems(YearStartTexts());
  SetcxComboBox->setCurrentText(QLatin1String(kInitialRangeText));
  cxComboBox1->setCurrentText(QLatin1String(kInitialRangeText));
  SinglecxComboBox->setCurrentText(QLatin1String(kInitialYearStartText));
  const QDate today = env_.today();
  for (QDateEdit* e : {editFromDate, editToDate, editDate}) e->setDate(today);
  for (QDateEdit* e : {editFromDate2, editToDate2}) e->setDate(today.addMonths(-1));
  // Each range combo recomputes only its own pair of date edits.
  connect(SetcxComboBox, &QComboBox::currentIndexChanged, this,
          [this] { RangeChanged(SetcxComboBox, editFromDate, editToDate); });
  connect(cxComboBox1, &QComboBox::currentIndexChanged, this,
          [this] { RangeChanged(cxComboBox1, editFromDate2, editToDate2); });
  connect(SinglecxComboBox, &QComboBox::currentIndexChanged, this, &TfrmMain::YearStartChanged);
}

QWidget* TfrmMain::BuildSavedFilterArea() {
  auto* area = new QWidget(this);
  auto* l = new QVBoxLayout(area);
  auto* caption = new QLabel(QStringLiteral("Saved Filters"), area);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  // The caption blinks in its own normal text colour.
  blinker_->Add(caption, caption->palette().color(QPalette::WindowText));
  l->addWidget(caption);
  reportsfilter = new QTreeWidget(area);
  reportsfilter->setHeaderHidden(true);
  reportsfilter->setRootIsDecorated(false);
  // The list is sorted by name, so its order is not the order of insertion, and SavedFilterNode
  // searches by id.
  reportsfilter->setSortingEnabled(true);
  reportsfilter->sortByColumn(0, Qt::AscendingOrder);
  reportsfilter->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(reportsfilter, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { Guarded([&] { reportsfilterChange(node); }); });
  l->addWidget(reportsfilter, 1);
  l->addWidget(new QLabel(QStringLiteral("Fileter Name"), area));
  FilterNameRzDBEdit = new QLineEdit(area);
  FilterNameRzDBEdit->setToolTip(QStringLiteral("Enter Filter name ( name used in defining tasks)"));
  l->addWidget(FilterNameRzDBEdit);

  SenbyMailrzpanel = new QWidget(area);
  auto* buttons = new QVBoxLayout(SenbyMailrzpanel);
  // Each action gets a mirror button: a click triggers the action, and the action's changed signal
  // copies its enabled state to the button, so UpdateActions drives both.
  auto action = [this, buttons](QAction*& act, const QString& text, void (TfrmMain::*handler)()) {
    act = new QAction(text, this);
    connect(act, &QAction::triggered, this, handler);
    auto* button = new QPushButton(text, SenbyMailrzpanel);
    connect(button, &QPushButton::clicked, act, &QAction::trigger);
    connect(act, &QAction::changed, button, [act, button] { button->setEnabled(act->isEnabled()); });
    buttons->addWidget(button);
  };
  action(actAddNewFilters, QStringLiteral("Add New Filters"), &TfrmMain::actAddNewFiltersExecute);
  action(actEditFilters, QStringLiteral("Edit Filters"), &TfrmMain::actEditFiltersExecute);
  action(actSaveFilters, QStringLiteral("Save Filters"), &TfrmMain::actSaveFiltersExecute);
  action(actCancel, QStringLiteral("Cancel Modifiations"), &TfrmMain::actCancelExecute);
  l->addWidget(SenbyMailrzpanel);
  return area;
}

QWidget* TfrmMain::PanelOf(TAvailableFilters kind) const {
  const auto it = panels_.find(kind);
  return it == panels_.end() ? nullptr : it->second;
}

void TfrmMain::DisplayFilters(TFilterList filters) {
  // Each panel is visible exactly when its kind is in `filters`; panels of other kinds are hidden.
  for (const auto& [kind, panel] : panels_) panel->setVisible(HasFilter(filters, kind));
}

FilterWindowValues TfrmMain::Values() const {
  FilterWindowValues v;
  v.rangeCode = SetcxComboBox->currentIndex();
  v.rangeCode2 = cxComboBox1->currentIndex();
  v.yearStartCode = SinglecxComboBox->currentIndex();
  v.from = editFromDate->date();
  v.to = editToDate->date();
  v.from2 = editFromDate2->date();
  v.to2 = editToDate2->date();
  v.single = editDate->date();
  // Companies and branches are read from the ticks in the companies tree.
  const TickedNodes ticked = CollectTicked(CompainesRzCheckTree);
  v.companies = ticked.companies;
  v.branches = ticked.branches;
  v.revCenters = editRC->text();
  v.menuGroups = editMenuGroups->text();
  v.items = editMenuItems->text();
  v.discounts = EditDiscount->text();
  v.coupons = EditCoupon->text();
  v.startTime = cbStartTime->currentText();
  v.details = cbDetails->isChecked();
  v.openSessions = cbOpenSessions->isChecked();
  v.zeroChecks = cbZeroChecks->isChecked();
  return v;
}

void TfrmMain::SetValues(const FilterWindowValues& v) {
  // The dates come computed with the values: the combos must not compute them again.
  for (QComboBox* c : {SetcxComboBox, cxComboBox1, SinglecxComboBox}) c->blockSignals(true);
  // A code beyond the combo's items falls back to the first item: for example, 40 with 20 items
  // gives 0.
  SetcxComboBox->setCurrentIndex(v.rangeCode < SetcxComboBox->count() ? v.rangeCode : 0);
  cxComboBox1->setCurrentIndex(v.rangeCode2 < cxComboBox1->count() ? v.rangeCode2 : 0);
  SinglecxComboBox->setCurrentIndex(v.yearStartCode < SinglecxComboBox->count() ? v.yearStartCode : 0);
  for (QComboBox* c : {SetcxComboBox, cxComboBox1, SinglecxComboBox}) c->blockSignals(false);
  editFromDate->setDate(v.from);
  editToDate->setDate(v.to);
  editFromDate2->setDate(v.from2);
  editToDate2->setDate(v.to2);
  editDate->setDate(v.single);
  ApplyTicks(CompainesRzCheckTree, v.companies, v.branches);
  editRC->setText(v.revCenters);
  editMenuGroups->setText(v.menuGroups);
  editMenuItems->setText(v.items);
  EditDiscount->setText(v.discounts);
  EditCoupon->setText(v.coupons);
  // A start time that is not among the items leaves the current choice.
  if (const int i = cbStartTime->findText(v.startTime); i >= 0) cbStartTime->setCurrentIndex(i);
  cbDetails->setChecked(v.details);
  cbOpenSessions->setChecked(v.openSessions);
  cbZeroChecks->setChecked(v.zeroChecks);
}

QTreeWidgetItem* TfrmMain::SavedFilterNode(int id) const {
  // A linear search over the top-level nodes by the stored id.
  for (int i = 0; i < reportsfilter->topLevelItemCount(); ++i)
    if (SavedFilterId(reportsfilter->topLevelItem(i)) == id) return reportsfilter->topLevelItem(i);
  return nullptr;
}

// Only std::exception is caught and shown; other exceptions propagate to the caller.
bool TfrmMain::Guarded(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    env_.prompts.ShowError(this, kMessageTitle, QString::fromUtf8(e.what()));
    return false;
  }
}

// ---- showing and closing ----

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // FormShow runs on the first show only, so showing the window again keeps the user's dates.
  if (shown_) return;
  shown_ = true;
  Guarded([this] { FormShow(); });
}

void TfrmMain::FormShow() {
  // The dates are set again from today() at show time, which may differ from construction time.
  const QDate today = env_.today();
  for (QDateEdit* e : {editFromDate, editToDate, editDate}) e->setDate(today);
  for (QDateEdit* e : {editFromDate2, editToDate2}) e->setDate(today.addMonths(-1));
  // The last used start time from workFolder is applied only when it matches an item of the combo.
  if (const auto start = ReadLastUsedStartTime(env_.workFolder))
    if (const int i = cbStartTime->findText(*start); i >= 0) cbStartTime->setCurrentIndex(i);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // While a run is under way the close is refused and only remembered; btnPrintClick closes the
  // window once RunReport returns.
  if (running_) {
    // The run still uses this window's stack frame: hide now, close when it has ended.
    closeAfterRun_ = true;
    // Inside an MDI area the sub-window frame is hidden; otherwise the widget itself is.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->hide();
    else hide();
    event->ignore();
    return;
  }
  // The master is released before the close goes on; WA_DeleteOnClose then deletes the window.
  ReleaseSavedFilters();
  QWidget::closeEvent(event);
}

// ---- print ----

void TfrmMain::cbDesignClick() {
  // With "Modify Report" ticked, the same button opens the designer instead of printing.
  btnPrint->setText(cbDesign->isChecked() ? QStringLiteral("Design Report") : QStringLiteral("Print Report"));
}

void TfrmMain::btnPrintClick() {
  framework::UserPrompts& prompts = env_.prompts;
  // Both this window's run and a run elsewhere in the runtime block a new one.
  if (running_ || env_.runtime.context().runUnderWay) {
    prompts.ShowError(this, kMessageTitle, kBusyMessage);
    return;
  }
  // The guard becomes null if the window is deleted while RunReport is still running.
  QPointer<TfrmMain> self(this);
  running_ = true;
  QString failure;
  try {
    // Only std::exception is caught; its text is kept so that it can be shown after the run.
    RunReport();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Members of a deleted window must not be touched, so only the message is shown, without a
  // parent.
  if (!self) {
    // Deleted by its owner during the run; only the message is left to give.
    if (!failure.isEmpty()) prompts.ShowError(nullptr, kMessageTitle, failure);
    return;
  }
  // running_ is cleared first, so the close below is no longer deferred by closeEvent.
  running_ = false;
  if (!failure.isEmpty()) prompts.ShowError(this, kMessageTitle, failure);
  if (closeAfterRun_) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
  }
}

void TfrmMain::RunReport() {
  // Every value is read once, before the run, and the rows are built before anything is written.
  const FilterWindowValues v = Values();
  const std::vector<CriterionRow> rows = PrintRows(reportKey_, v, env_.runtime.state());
  TdmReport& module = env_.runtime.Module(reportKey_);
  // The companies, branches and start time are saved for FormShow of the next window.
  WriteLastUsedFilters(env_.workFolder, {JoinNumbers(v.companies), JoinNumbers(v.branches), v.startTime});
  CriteriaWriter criteria = env_.runtime.Criteria();
  // The criteria table is cleared, then refilled with one text entry for each row.
  criteria.Clear();
  for (const CriterionRow& r : rows) criteria.AddText(r.name, r.value);
  // Nothing of this window is touched once the run has started: it may be closed meanwhile.
  // The designer gets a run of its own, so its preview shows this user's figures and criteria.
  const bool design = cbDesign->isChecked();
  // Each range runs from midnight of its first day to kEndOfDayMillis of its last day.
  auto start = [](const QDate& d) { return QDateTime(d, QTime(0, 0)); };
  auto end = [](const QDate& d) { return QDateTime(d, QTime::fromMSecsSinceStartOfDay(kEndOfDayMillis)); };
  // Single-date keys pass the day's midnight twice, key 512 passes two ranges and every other key
  // passes one.
  if (IsSingleDateKey(reportKey_)) {
    if (design) module.DesignReport(start(v.single), start(v.single));
    else module.DisplayReport(true, kExportNothing, start(v.single), start(v.single), {});
  } else if (reportKey_ == 512) {
    if (design) module.DesignReport(start(v.from), end(v.to), start(v.from2), end(v.to2));
    else module.DisplayReport(true, kExportNothing, start(v.from), end(v.to), start(v.from2), end(v.to2), {});
  } else {
    if (design) module.DesignReport(start(v.from), end(v.to));
    else module.DisplayReport(true, kExportNothing, start(v.from), end(v.to), {});
  }
}

// ---- relative ranges ----

void TfrmMain::RangeChanged(QComboBox* combo, QDateEdit* from, QDateEdit* to) {
  Guarded([&] {
    // The selected combo's code is resolved against today; when nothing is returned the dates stay
    // as they are.
    const auto range = ResolveDateRange(combo->currentIndex(), data::ToXbDate(env_.today()));
    if (!range) return;
    from->setDate(data::ToQDate(range->from));
    to->setDate(data::ToQDate(range->to));
  });
}

void TfrmMain::YearStartChanged() {
  Guarded([&] {
    const auto start = ResolveYearStart(SinglecxComboBox->currentIndex(), data::ToXbDate(env_.today()));
    if (start) editDate->setDate(data::ToQDate(start->from));
  });
}

// ---- pick lists and bands ----

void TfrmMain::PickInto(PickList list, QLineEdit* edit) {
  Guarded([&] {
    store::TdmZR& dm = env_.runtime.dm();
    // The pick list is read from the folder given by the ticked branches.
    const auto folder = PickListFolder(dm, CollectTicked(CompainesRzCheckTree).branches);
    const std::vector<PickItem> items = ReadPickList(dm, list, folder);
    // The grid dialog is made on first use, parented to this window, and reused afterwards.
    if (!picker_) picker_ = new TfrmGrid(this);
    // The edit changes only when Ask returns a value.
    if (const auto picked = picker_->Ask(env_.prompts, QLatin1String(SpecOf(list).caption), items, window()))
      edit->setText(*picked);
  });
}

void TfrmMain::RzButton1Click() {
  // The band editor is made once, parented to this window; later clicks only show it and raise it.
  if (!frmSalesVals_) frmSalesVals_ = new TfrmSalesVals(env_.runtime.dm(), env_.prompts, this);
  frmSalesVals_->show();
  frmSalesVals_->raise();
}

// ---- saved filters ----

void TfrmMain::FillSavedFilters() {
  // Blocked so that clearing and refilling do not fire reportsfilterChange; the list ends with no
  // current node.
  reportsfilter->blockSignals(true);
  reportsfilter->clear();
  for (const SavedFilterEntry& f : SavedFiltersOf(env_.runtime.dm(), reportKey_)) {
    auto* node = new QTreeWidgetItem(reportsfilter, QStringList{f.name});
    node->setData(0, Qt::UserRole, f.id);
  }
  reportsfilter->setCurrentItem(nullptr);
  reportsfilter->blockSignals(false);
}

void TfrmMain::UpdateActions() {
  data::DbfDataset& master = env_.runtime.dm().tblFilterMaster;
  // While browsing, Add is enabled, and Edit too when rows exist; while inserting or editing, only
  // Save and Cancel are.
  const bool browsing = master.state() == data::DatasetState::Browse;
  actAddNewFilters->setEnabled(browsing);
  actEditFilters->setEnabled(browsing && master.RecordCount() > 0);
  actSaveFilters->setEnabled(master.editing());
  actCancel->setEnabled(master.editing());
  // The name is typed only while a saved filter is being added or edited, and the list cannot
  // change the filter under an unsaved one.
  FilterNameRzDBEdit->setReadOnly(!master.editing());
  reportsfilter->setEnabled(!master.editing());
}

void TfrmMain::actAddNewFiltersExecute() {
  Guarded([this] {
    data::DbfDataset& master = env_.runtime.dm().tblFilterMaster;
    // Append leaves the master in insert state for the name typed into the bound edit.
    master.Open();
    master.Append();
  });
  UpdateActions();
}

void TfrmMain::actEditFiltersExecute() {
  Guarded([this] { env_.runtime.dm().tblFilterMaster.Edit(); });
  UpdateActions();
}

void TfrmMain::actCancelExecute() {
  // The edit is cancelled only after confirmation; the actions are refreshed either way.
  if (env_.prompts.ConfirmOkCancel(this, kMessageTitle, kDiscardQuestion)) env_.runtime.dm().tblFilterMaster.Cancel();
  UpdateActions();
}

void TfrmMain::actSaveFiltersExecute() {
  Guarded([this] {
    store::TdmZR& dm = env_.runtime.dm();
    data::DbfDataset& master = dm.tblFilterMaster;
    if (!master.editing()) return;
    // Every row is made (and a list too long refused) before anything is written.
    const std::vector<CriterionRow> rows = SavedFilterRows(reportKey_, Values());
    const bool isNew = master.state() == data::DatasetState::Insert;
    // A new record gets this report key so that the constructor's Requery finds it.
    if (isNew) master.FieldByName(QStringLiteral("REPORTKEY")).SetAsInteger(reportKey_);
    try {
      master.Post();
    } catch (...) {
      // A failed Post is cancelled so the master leaves edit state; Guarded then shows the error.
      master.Cancel();
      throw;
    }
    // The ID is read after Post. A new filter gets its rows appended, and an existing one has its
    // rows replaced.
    const int id = master.FieldByName(QStringLiteral("ID")).AsInteger();
    if (isNew) AppendSavedFilterCriteria(dm, id, rows);
    else ReplaceSavedFilterCriteria(dm, id, rows);
    // The list is rebuilt and no node is current, so the saved name appears in sorted order.
    FillSavedFilters();
  });
  UpdateActions();
}

void TfrmMain::reportsfilterChange(QTreeWidgetItem* node) {
  if (!node) return;
  store::TdmZR& dm = env_.runtime.dm();
  const int id = static_cast<int>(SavedFilterId(node));
  // The master is narrowed to the chosen row, so the name binding shows it and Edit changes it.
  dm.tblFilterMaster.Requery((xb::Term::Field("REPORTKEY") == xb::Term::Int(reportKey_)) &&
                             (xb::Term::Field("ID") == xb::Term::Int(id)));
  // Starting from the current values keeps every criterion the saved rows do not set; relative
  // ranges are resolved against today.
  FilterWindowValues v = Values();
  LoadSavedRows(SavedFilterCriteria(dm, id), data::ToXbDate(env_.today()), v);
  SetValues(v);
  UpdateActions();
}

TfrmMain* OpenReportFilter(FilterWindowEnv& env, int reportKey, QWidget* parent) {
  // The window deletes itself when closed; the caller receives a pointer to it but does not own
  // it.
  auto* window = new TfrmMain(env, reportKey, parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  return window;
}

}  // namespace orv::reports
