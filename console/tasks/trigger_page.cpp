/*
 * Builds one stacked widget with an editor panel for each scheduled trigger type plus an empty
 * panel for the rest, and converts between those editors and a TriggerPanels value. setPanels
 * writes every editor whatever panel is in front, then setType raises the matching page; panels
 * reads the shared fields from all editors but the start time and date only from the panel in
 * front. Every editor's change signal goes to Changed, which does nothing while the setting_ flag
 * is set, and otherwise refreshes enabled states, keeps type_ in step with the monthly radio
 * buttons and emits panelsChanged. The build helpers run before the connections in the
 * constructor, which read the member pointers they fill.
 */
#include "console/tasks/trigger_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace orv::console {

using scheduler::TTriggerType;

namespace {

// The day boxes as the panel lists them, Monday first, with their day bits.
constexpr std::array<const char*, 7> kDayCaptions = {"&Monday", "Tuesda&y", "&Wednesday", "T&hursday",
                                                     "&Friday", "&Saturday", "S&unday"};
// Bit of each box in kDayCaptions order: Monday 2 through Saturday 64, and Sunday, listed last, 1,
// matching the weekDays bits of TriggerPanels. Index 3 (Thursday) therefore maps to 16.
constexpr std::array<uint16_t, 7> kDayBoxBits = {2, 4, 8, 16, 32, 64, 1};
constexpr std::array<const char*, 12> kMonthCaptions = {"&Jan", "&Feb", "&Mar", "&Apr", "Ma&y", "J&un",
                                                        "Ju&l", "Au&g", "&Sep", "&Oct", "No&v", "D&ec"};

// Every row is a checkable, unchecked item, and row i stands for bit i in TickedBits and TickBits,
// so the order of entries fixes the bit values.
QListWidget* CheckList(const QStringList& entries, QWidget* parent) {
  auto* list = new QListWidget(parent);
  for (const QString& e : entries) {
    auto* item = new QListWidgetItem(e, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
  return list;
}

// Bit i for each ticked entry i.
uint32_t TickedBits(const QListWidget* list) {
  // Row i sets bit 1u << i; the 31-row day list fills bits 0 to 30, so a uint32_t holds every row.
  // Ticking rows 0 and 2 gives 5.
  uint32_t bits = 0;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) bits |= 1u << i;
  return bits;
}

// Each row is set from its bit, so rows whose bit is clear are unticked; bits beyond the row count
// are ignored. Each state set fires itemChanged, which reaches Changed unless setting_ is true.
void TickBits(QListWidget* list, uint32_t bits) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState((bits >> i) & 1u ? Qt::Checked : Qt::Unchecked);
}

QTimeEdit* TimeEdit(QWidget* parent) {
  auto* e = new QTimeEdit(parent);
  e->setDisplayFormat(QStringLiteral("HH:mm"));
  return e;
}

QDateEdit* DateEdit(QWidget* parent) {
  auto* e = new QDateEdit(parent);
  e->setCalendarPopup(true);
  return e;
}

// The minimum is 1, so an interval can't be zero; the maximum differs by caller (255 days, 52
// weeks), the same limits StoreTrigger clamps to.
QSpinBox* SpinEdit(int maximum, QWidget* parent) {
  auto* e = new QSpinBox(parent);
  e->setRange(1, maximum);
  return e;
}

bool IsMonthly(TTriggerType t) { return t == TTriggerType::ttMonthlyDate || t == TTriggerType::ttMonthlyDow; }

}  // namespace

// stack_ is created in the initializer list because the Build methods parent their panels to it.
TriggerPanelsWidget::TriggerPanelsWidget(QWidget* parent) : QWidget(parent), stack_(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  pnlOneTimeOnly_ = BuildOnce();
  pnlDaily_ = BuildDaily();
  pnlWeekly_ = BuildWeekly();
  pnlMonthly_ = BuildMonthly();
  pnlNone_ = new QWidget(stack_);
  pnlOneTimeOnly_->setObjectName(QStringLiteral("pnlOneTimeOnly"));
  pnlDaily_->setObjectName(QStringLiteral("pnlDaily"));
  pnlWeekly_->setObjectName(QStringLiteral("pnlWeekly"));
  pnlMonthly_->setObjectName(QStringLiteral("pnlMonthly"));
  // Pages are added in this order but always raised by widget, not by index, so setType does not
  // depend on it.
  for (QWidget* w : {pnlOneTimeOnly_, pnlDaily_, pnlWeekly_, pnlMonthly_, pnlNone_}) stack_->addWidget(w);

  // Every editor reports a change the same way.
  for (QTimeEdit* e : {dtStartTimeOnce_, dtStartTimeDaily_, dtStartTimeWeekly_, dtStartTimeMonthly_})
    connect(e, &QTimeEdit::timeChanged, this, &TriggerPanelsWidget::Changed);
  for (QDateEdit* e : {dtStartDateOnce_, dtStartDateDaily_})
    connect(e, &QDateEdit::dateChanged, this, &TriggerPanelsWidget::Changed);
  for (QSpinBox* e : {seIntervalDaily_, seWeekInterval_})
    connect(e, &QSpinBox::valueChanged, this, &TriggerPanelsWidget::Changed);
  for (QRadioButton* r : {rbEveryDay_, rbEvery_, rbMonthlyDate_, rbMonthlyDow_})
    connect(r, &QRadioButton::toggled, this, &TriggerPanelsWidget::Changed);
  // The day and month boxes exist only because BuildWeekly and BuildMonthly ran above; before that
  // both arrays hold null pointers.
  for (QCheckBox* c : dayBoxes_) connect(c, &QCheckBox::toggled, this, &TriggerPanelsWidget::Changed);
  for (QCheckBox* c : monthBoxes_) connect(c, &QCheckBox::toggled, this, &TriggerPanelsWidget::Changed);
  for (QListWidget* l : {seMonthDays_, cbWhichWeeks_, cbDaysOfTheWeeks_})
    connect(l, &QListWidget::itemChanged, this, &TriggerPanelsWidget::Changed);

  // Starts from a default TriggerPanels: the once panel is in front, every time editor shows
  // 00:00, the date editors keep their own default because the default date is invalid, and one
  // panelsChanged is emitted.
  setPanels(TriggerPanels{});
}

QWidget* TriggerPanelsWidget::BuildOnce() {
  auto* panel = new QWidget(stack_);
  auto* grid = new QGridLayout(panel);
  dtStartTimeOnce_ = TimeEdit(panel);
  dtStartDateOnce_ = DateEdit(panel);
  grid->addWidget(new QLabel(tr("Start time:"), panel), 0, 0);
  grid->addWidget(dtStartTimeOnce_, 0, 1);
  grid->addWidget(new QLabel(tr("Start date:"), panel), 1, 0);
  grid->addWidget(dtStartDateOnce_, 1, 1);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(2, 1);
  return panel;
}

QWidget* TriggerPanelsWidget::BuildDaily() {
  auto* panel = new QWidget(stack_);
  auto* grid = new QGridLayout(panel);
  dtStartTimeDaily_ = TimeEdit(panel);
  dtStartDateDaily_ = DateEdit(panel);
  rbEveryDay_ = new QRadioButton(tr("Every d&ay"), panel);
  rbEvery_ = new QRadioButton(tr("&Every"), panel);
  // The group makes the two radio buttons exclusive within this panel, so checking one unchecks
  // the other and both fire toggled.
  auto* group = new QButtonGroup(panel);
  group->addButton(rbEveryDay_);
  group->addButton(rbEvery_);
  seIntervalDaily_ = SpinEdit(255, panel);
  lblDays_ = new QLabel(tr("days"), panel);
  grid->addWidget(new QLabel(tr("Start time:"), panel), 0, 0);
  grid->addWidget(dtStartTimeDaily_, 0, 1);
  grid->addWidget(rbEveryDay_, 1, 0);
  grid->addWidget(rbEvery_, 2, 0);
  grid->addWidget(seIntervalDaily_, 2, 1);
  grid->addWidget(lblDays_, 2, 2);
  grid->addWidget(new QLabel(tr("Start date:"), panel), 3, 0);
  grid->addWidget(dtStartDateDaily_, 3, 1);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(3, 1);
  return panel;
}

QWidget* TriggerPanelsWidget::BuildWeekly() {
  auto* panel = new QWidget(stack_);
  auto* grid = new QGridLayout(panel);
  dtStartTimeWeekly_ = TimeEdit(panel);
  seWeekInterval_ = SpinEdit(52, panel);
  grid->addWidget(new QLabel(tr("Start time:"), panel), 0, 0);
  grid->addWidget(dtStartTimeWeekly_, 0, 1);
  grid->addWidget(new QLabel(tr("Every"), panel), 1, 0);
  grid->addWidget(seWeekInterval_, 1, 1);
  grid->addWidget(new QLabel(tr("weeks"), panel), 1, 2);
  grid->addWidget(new QLabel(tr("Select the week day below:"), panel), 2, 0, 1, 4);
  for (size_t i = 0; i < dayBoxes_.size(); ++i) {
    dayBoxes_[i] = new QCheckBox(tr(kDayCaptions[i]), panel);
    // Seven boxes over rows 3 and 4, four per row: index 5 (Saturday) goes to row 4, column 1.
    grid->addWidget(dayBoxes_[i], 3 + int(i) / 4, int(i) % 4);
  }
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(4, 1);
  return panel;
}

QWidget* TriggerPanelsWidget::BuildMonthly() {
  auto* panel = new QWidget(stack_);
  auto* grid = new QGridLayout(panel);
  dtStartTimeMonthly_ = TimeEdit(panel);
  rbMonthlyDate_ = new QRadioButton(tr("&Day"), panel);
  rbMonthlyDow_ = new QRadioButton(tr("T&he"), panel);
  auto* group = new QButtonGroup(panel);
  group->addButton(rbMonthlyDate_);
  group->addButton(rbMonthlyDow_);
  QStringList days;
  // Row d - 1 is day d, so ticking "1" sets bit 0 of monthDays.
  for (int d = 1; d <= 31; ++d) days << QString::number(d);
  seMonthDays_ = CheckList(days, panel);
  // Row order gives First bit 1 up to Last bit 16 in whichWeeks.
  cbWhichWeeks_ = CheckList({tr("First"), tr("Second"), tr("Third"), tr("Forth"), tr("Last")}, panel);
  // Sunday comes first here, so this list's bits follow the Sunday 1 to Saturday 64 layout
  // directly, while the weekly boxes start on Monday and need kDayBoxBits.
  cbDaysOfTheWeeks_ = CheckList(
      {tr("Sunday"), tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"), tr("Friday"), tr("Saturday")},
      panel);
  grid->addWidget(new QLabel(tr("Start time:"), panel), 0, 0);
  grid->addWidget(dtStartTimeMonthly_, 0, 1);
  grid->addWidget(rbMonthlyDate_, 1, 0);
  grid->addWidget(seMonthDays_, 1, 1);
  grid->addWidget(rbMonthlyDow_, 2, 0);
  grid->addWidget(cbWhichWeeks_, 2, 1);
  grid->addWidget(cbDaysOfTheWeeks_, 2, 2);
  grid->addWidget(new QLabel(tr("of the month(s):"), panel), 3, 0, 1, 3);
  // The month boxes get their own grid, two rows of six, placed under the label across three
  // columns; box i is bit 1 << i, January 1 to December 2048.
  auto* months = new QGridLayout;
  for (size_t i = 0; i < monthBoxes_.size(); ++i) {
    monthBoxes_[i] = new QCheckBox(tr(kMonthCaptions[i]), panel);
    months->addWidget(monthBoxes_[i], int(i) / 6, int(i) % 6);
  }
  grid->addLayout(months, 4, 0, 1, 3);
  grid->setColumnStretch(3, 1);
  return panel;
}

// A linear search over the seven bits; a value that is not exactly one day bit, such as 0 or 3,
// gives null.
QCheckBox* TriggerPanelsWidget::dayBox(uint16_t bit) const {
  for (size_t i = 0; i < dayBoxes_.size(); ++i)
    if (kDayBoxBits[i] == bit) return dayBoxes_[i];
  return nullptr;
}

void TriggerPanelsWidget::setPanels(const TriggerPanels& p) {
  // Holds Changed off while all controls are written, so their many toggled and changed signals
  // give a single panelsChanged at the end.
  setting_ = true;
  // Kept for panels(), which returns it for types whose panel has no date editor.
  startDate_ = p.startDate;
  for (QTimeEdit* e : {dtStartTimeOnce_, dtStartTimeDaily_, dtStartTimeWeekly_, dtStartTimeMonthly_})
    e->setTime(p.startTime.isValid() ? p.startTime : QTime(0, 0));
  // An invalid date leaves the date editors as they are instead of writing it.
  for (QDateEdit* e : {dtStartDateOnce_, dtStartDateDaily_})
    if (p.startDate.isValid()) e->setDate(p.startDate);
  (p.everyDay ? rbEveryDay_ : rbEvery_)->setChecked(true);
  seIntervalDaily_->setValue(p.dailyInterval);
  seWeekInterval_->setValue(p.weekInterval);
  // Each box is ticked when its own bit is set; weekDays 3 ticks Sunday (1) and Monday (2).
  for (size_t i = 0; i < dayBoxes_.size(); ++i) dayBoxes_[i]->setChecked(p.weekDays & kDayBoxBits[i]);
  TickBits(seMonthDays_, p.monthDays);
  TickBits(cbWhichWeeks_, p.whichWeeks);
  TickBits(cbDaysOfTheWeeks_, p.weekdays);
  // Bit i ticks box i, so 0x801 ticks January and December.
  for (size_t i = 0; i < monthBoxes_.size(); ++i) monthBoxes_[i]->setChecked((p.months >> i) & 1u);
  // setType chooses the monthly kind from the type; a monthly panels value says it by byDate.
  TTriggerType type = p.type;
  if (IsMonthly(type)) type = p.byDate ? TTriggerType::ttMonthlyDate : TTriggerType::ttMonthlyDow;
  // setType saves and restores setting_, so it stays true here and setType's own Changed call
  // returns at once.
  setType(type);
  setting_ = false;
  // Runs with setting_ clear: it refreshes enabled states, settles type_ and emits the one
  // panelsChanged.
  Changed();
}

void TriggerPanelsWidget::setType(TTriggerType type) {
  // The flag is restored rather than cleared at the end, so a call from setPanels leaves setting_
  // true for the rest of setPanels.
  const bool was = setting_;
  setting_ = true;
  type_ = type;
  switch (type) {
    case TTriggerType::ttOnce: stack_->setCurrentWidget(pnlOneTimeOnly_); break;
    case TTriggerType::ttDaily: stack_->setCurrentWidget(pnlDaily_); break;
    case TTriggerType::ttWeekly: stack_->setCurrentWidget(pnlWeekly_); break;
    case TTriggerType::ttMonthlyDate:
      // Checking the button fires toggled, which Changed ignores while setting_ is set.
      rbMonthlyDate_->setChecked(true);
      stack_->setCurrentWidget(pnlMonthly_);
      break;
    case TTriggerType::ttMonthlyDow:
      rbMonthlyDow_->setChecked(true);
      stack_->setCurrentWidget(pnlMonthly_);
      break;
    // Any other type shows the empty page; type_ still records it.
    default: stack_->setCurrentWidget(pnlNone_); break;
  }
  setting_ = was;
  // Enabled states depend on the radio button just checked, so they are refreshed here even when
  // Changed is silenced.
  UpdateEnabled();
  Changed();
}

TriggerPanels TriggerPanelsWidget::panels() const {
  TriggerPanels p;
  p.type = type_;
  // Starts from the date last set; only the once and daily cases below replace it with their
  // editor's date.
  p.startDate = startDate_;
  // Every panel's values are read whatever the type, so the result carries, say, the weekly days
  // even with the daily panel in front.
  p.everyDay = rbEveryDay_->isChecked();
  p.dailyInterval = seIntervalDaily_->value();
  p.weekInterval = seWeekInterval_->value();
  // Screen index maps to a day bit through kDayBoxBits, so ticked Monday and Sunday give 2 | 1 =
  // 3.
  for (size_t i = 0; i < dayBoxes_.size(); ++i)
    if (dayBoxes_[i]->isChecked()) p.weekDays |= kDayBoxBits[i];
  p.byDate = rbMonthlyDate_->isChecked();
  p.monthDays = TickedBits(seMonthDays_);
  // The cast keeps the low 16 bits; these lists have 5 and 7 rows.
  p.whichWeeks = static_cast<uint16_t>(TickedBits(cbWhichWeeks_));
  p.weekdays = static_cast<uint16_t>(TickedBits(cbDaysOfTheWeeks_));
  for (size_t i = 0; i < monthBoxes_.size(); ++i)
    if (monthBoxes_[i]->isChecked()) p.months |= uint16_t(1u << i);
  switch (type_) {
    case TTriggerType::ttOnce:
      p.startTime = dtStartTimeOnce_->time();
      p.startDate = dtStartDateOnce_->date();
      break;
    case TTriggerType::ttDaily:
      p.startTime = dtStartTimeDaily_->time();
      p.startDate = dtStartDateDaily_->date();
      break;
    case TTriggerType::ttWeekly: p.startTime = dtStartTimeWeekly_->time(); break;
    case TTriggerType::ttMonthlyDate:
    case TTriggerType::ttMonthlyDow:
      p.startTime = dtStartTimeMonthly_->time();
      // The radio buttons decide the monthly type, so the result agrees with what the monthly
      // panel shows.
      p.type = p.byDate ? TTriggerType::ttMonthlyDate : TTriggerType::ttMonthlyDow;
      break;
    default: break;  // the event triggers have no time of their own
  }
  return p;
}

// Builds the whole value on each call; nothing is cached.
bool TriggerPanelsWidget::complete() const { return PanelsComplete(panels()); }

void TriggerPanelsWidget::setMonthlyKindFixed(bool fixed) {
  kindFixed_ = fixed;
  UpdateEnabled();
}

void TriggerPanelsWidget::UpdateEnabled() {
  // Enabled states follow the checked radio buttons only, not which panel is in front.
  const bool every = rbEvery_->isChecked();
  seIntervalDaily_->setEnabled(every);
  lblDays_->setEnabled(every);
  const bool byDate = rbMonthlyDate_->isChecked();
  seMonthDays_->setEnabled(byDate);
  cbWhichWeeks_->setEnabled(!byDate);
  cbDaysOfTheWeeks_->setEnabled(!byDate);
  // With kindFixed_, only the chosen monthly button stays enabled: with "&Day" checked, "T&he" is
  // disabled, and the other way round.
  rbMonthlyDate_->setEnabled(!kindFixed_ || byDate);
  rbMonthlyDow_->setEnabled(!kindFixed_ || !byDate);
}

void TriggerPanelsWidget::Changed() {
  // Changes made while setPanels or setType write controls stop here; those calls run
  // UpdateEnabled and Changed themselves.
  if (setting_) return;
  UpdateEnabled();
  // A user click on "&Day" or "T&he" moves type_ between the two monthly types; other types are
  // left as they are even when those buttons change.
  if (IsMonthly(type_))
    type_ = rbMonthlyDate_->isChecked() ? TTriggerType::ttMonthlyDate : TTriggerType::ttMonthlyDow;
  emit panelsChanged();
}

}  // namespace orv::console
