#include "console/tasks/trigger_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>

namespace orv::console {
namespace {

using scheduler::Trigger;
using scheduler::TTriggerType;

Trigger Stored(TTriggerType type, scheduler::TriggerDetails d = {}) {
  Trigger t;
  t.type = type;
  t.beginDate = QDate(2025, 3, 3);
  t.startTime = QTime(6, 15);
  t.details = d;
  return t;
}

// A trigger shown in the panels and stored back unedited is the trigger it was, and the
// panel of its type is the one in front.
TEST(TriggerPanelsWidget, ShowsEveryKindAndGivesItBackWhole) {
  TriggerPanelsWidget w;
  const struct {
    Trigger t;
    QWidget* panel;
  } cases[] = {
      {Stored(TTriggerType::ttOnce), w.pnlOneTimeOnly()},
      {Stored(TTriggerType::ttDaily, {.daysInterval = 1}), w.pnlDaily()},
      {Stored(TTriggerType::ttDaily, {.daysInterval = 9}), w.pnlDaily()},
      {Stored(TTriggerType::ttWeekly, {.weeksInterval = 3, .daysOfTheWeek = 1 | 2 | 64}), w.pnlWeekly()},
      {Stored(TTriggerType::ttMonthlyDate, {.days = 1u | (1u << 14) | (1u << 30), .months = 1 | 2048}), w.pnlMonthly()},
      {Stored(TTriggerType::ttMonthlyDow, {.daysOfTheWeek = 1 | 32, .months = 0xFFF, .whichWeeks = 1 | 4 | 16}),
       w.pnlMonthly()},
      {Stored(TTriggerType::ttAtLogon), w.pnlNone()},
  };
  const QDate today(2026, 12, 14);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.t.type));
    w.setPanels(ShowTrigger(c.t));
    EXPECT_EQ(w.stack()->currentWidget(), c.panel);
    EXPECT_EQ(StoreTrigger(w.panels(), c.t, today), c.t);
  }
}

TEST(TriggerPanelsWidget, ControlsShowTheValuesTheirCaptionsName) {
  TriggerPanelsWidget w;
  w.setPanels(ShowTrigger(Stored(TTriggerType::ttWeekly, {.weeksInterval = 4, .daysOfTheWeek = 1 | 8})));
  EXPECT_EQ(w.seWeekInterval()->value(), 4);
  EXPECT_EQ(w.dtStartTimeWeekly()->time(), QTime(6, 15));
  for (QCheckBox* box : w.dayBoxes())
    EXPECT_EQ(box->isChecked(), box == w.dayBox(1) || box == w.dayBox(8)) << box->text().toStdString();
  EXPECT_EQ(w.dayBox(1)->text(), "S&unday");
  EXPECT_EQ(w.dayBox(8)->text(), "&Wednesday");

  w.setPanels(ShowTrigger(Stored(TTriggerType::ttMonthlyDow, {.daysOfTheWeek = 64, .months = 4, .whichWeeks = 16})));
  EXPECT_TRUE(w.rbMonthlyDow()->isChecked());
  EXPECT_EQ(w.cbWhichWeeks()->item(4)->text(), "Last");
  EXPECT_EQ(w.cbWhichWeeks()->item(4)->checkState(), Qt::Checked);
  EXPECT_EQ(w.cbDaysOfTheWeeks()->item(6)->text(), "Saturday");
  EXPECT_EQ(w.cbDaysOfTheWeeks()->item(6)->checkState(), Qt::Checked);
  EXPECT_EQ(w.monthBoxes()[2]->text(), "&Mar");
  EXPECT_TRUE(w.monthBoxes()[2]->isChecked());
  EXPECT_FALSE(w.monthBoxes()[3]->isChecked());
}

// Edited as a user edits: the values, the enable rules, completeness and the change signal follow.
TEST(TriggerPanelsWidget, UserEditsFollowTheEnableRules) {
  TriggerPanelsWidget w;
  QSignalSpy changed(&w, &TriggerPanelsWidget::panelsChanged);
  w.setPanels({.type = TTriggerType::ttDaily, .startDate = QDate(2026, 12, 14), .startTime = QTime(7, 0)});
  EXPECT_EQ(changed.count(), 1);

  // Daily: the interval only with "&Every".
  EXPECT_TRUE(w.rbEveryDay()->isChecked());
  EXPECT_FALSE(w.seIntervalDaily()->isEnabled());
  w.rbEvery()->click();
  EXPECT_TRUE(w.seIntervalDaily()->isEnabled());
  w.seIntervalDaily()->setValue(3);
  w.dtStartDateDaily()->setDate(QDate(2027, 2, 1));
  TriggerPanels p = w.panels();
  EXPECT_FALSE(p.everyDay);
  EXPECT_EQ(p.dailyInterval, 3);
  EXPECT_EQ(p.startDate, QDate(2027, 2, 1));
  EXPECT_EQ(p.startTime, QTime(7, 0));
  EXPECT_GE(changed.count(), 4);

  // Weekly: complete once a day is ticked.
  w.setType(TTriggerType::ttWeekly);
  EXPECT_EQ(w.stack()->currentWidget(), w.pnlWeekly());
  EXPECT_FALSE(w.complete());
  w.dayBox(32)->click();
  EXPECT_TRUE(w.complete());
  EXPECT_EQ(w.panels().weekDays, 32);

  // Monthly: the day list only with "&Day", the week lists only with "T&he"; "T&he" makes the
  // trigger monthly by weekday, and it needs a week, a weekday and a month.
  w.setType(TTriggerType::ttMonthlyDate);
  EXPECT_TRUE(w.seMonthDays()->isEnabled());
  EXPECT_FALSE(w.cbWhichWeeks()->isEnabled());
  w.rbMonthlyDow()->click();
  EXPECT_FALSE(w.seMonthDays()->isEnabled());
  EXPECT_TRUE(w.cbWhichWeeks()->isEnabled());
  EXPECT_TRUE(w.cbDaysOfTheWeeks()->isEnabled());
  EXPECT_EQ(w.panels().type, TTriggerType::ttMonthlyDow);
  w.cbWhichWeeks()->item(1)->setCheckState(Qt::Checked);
  w.cbWhichWeeks()->item(3)->setCheckState(Qt::Checked);
  w.cbDaysOfTheWeeks()->item(0)->setCheckState(Qt::Checked);
  EXPECT_FALSE(w.complete());
  const int before = changed.count();
  w.monthBoxes()[11]->click();
  EXPECT_GT(changed.count(), before);
  EXPECT_TRUE(w.complete());
  p = w.panels();
  EXPECT_EQ(p.whichWeeks, 2 | 8);
  EXPECT_EQ(p.weekdays, 1);
  EXPECT_EQ(p.months, 2048);
  w.rbMonthlyDate()->click();
  EXPECT_EQ(w.panels().type, TTriggerType::ttMonthlyDate);

  // The properties dialog keeps a monthly trigger's kind: the other radio button is disabled.
  w.setMonthlyKindFixed(true);
  EXPECT_TRUE(w.rbMonthlyDate()->isEnabled());
  EXPECT_FALSE(w.rbMonthlyDow()->isEnabled());
}

}  // namespace
}  // namespace orv::console
