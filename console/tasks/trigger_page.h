#pragma once
// TriggerPanelsWidget: the four schedule panels ("once", "daily", "weekly", "monthly" by day or
// by "T&he" week and weekday) in one place, one brought to the front per trigger type; none for
// the event triggers. The wizard's Trigger Details page and the properties dialog's Schedule
// page both show it. It edits a TriggerPanels (trigger_panels.h) and nothing else: storing the
// values into a trigger is StoreTrigger's work.
#include <QWidget>
#include <array>

#include "console/tasks/trigger_panels.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace orv::console {

class TriggerPanelsWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TriggerPanelsWidget(QWidget* parent = nullptr);

  // Sets every panel's controls from `p` and brings the panel of `p.type` to the front.
  // Emits panelsChanged once.
  void setPanels(const TriggerPanels& p);
  // The values of the panel in front, typed as it shows them (a monthly panel gives
  // ttMonthlyDate with "&Day" chosen, else ttMonthlyDow). The start date of a panel without a
  // date control is the one last set.
  TriggerPanels panels() const;
  // Brings the panel of `type` to the front, keeping every control's value (the wizard's
  // schedule choice). A monthly type also chooses "&Day" or "T&he".
  void setType(scheduler::TTriggerType type);
  // Whether the panel in front is complete enough for Next / OK (PanelsComplete).
  bool complete() const;
  // With `fixed`, the monthly radio button not chosen is disabled, so a monthly trigger keeps
  // its kind (the properties dialog); without, both stay enabled (the wizard).
  void setMonthlyKindFixed(bool fixed);

  // The panels and their controls, for the windows that show them and for tests.
  QStackedWidget* stack() const { return stack_; }
  QWidget* pnlOneTimeOnly() const { return pnlOneTimeOnly_; }
  QWidget* pnlDaily() const { return pnlDaily_; }
  QWidget* pnlWeekly() const { return pnlWeekly_; }
  QWidget* pnlMonthly() const { return pnlMonthly_; }
  QWidget* pnlNone() const { return pnlNone_; }  // in front for the event triggers
  QTimeEdit* dtStartTimeOnce() const { return dtStartTimeOnce_; }
  QDateEdit* dtStartDateOnce() const { return dtStartDateOnce_; }
  QTimeEdit* dtStartTimeDaily() const { return dtStartTimeDaily_; }
  QDateEdit* dtStartDateDaily() const { return dtStartDateDaily_; }
  QRadioButton* rbEveryDay() const { return rbEveryDay_; }
  QRadioButton* rbEvery() const { return rbEvery_; }
  QSpinBox* seIntervalDaily() const { return seIntervalDaily_; }
  QTimeEdit* dtStartTimeWeekly() const { return dtStartTimeWeekly_; }
  QSpinBox* seWeekInterval() const { return seWeekInterval_; }
  // The day boxes in screen order, Monday to Sunday; dayBox(bit) finds one by its day bit.
  const std::array<QCheckBox*, 7>& dayBoxes() const { return dayBoxes_; }
  QCheckBox* dayBox(uint16_t bit) const;
  QTimeEdit* dtStartTimeMonthly() const { return dtStartTimeMonthly_; }
  QRadioButton* rbMonthlyDate() const { return rbMonthlyDate_; }
  QRadioButton* rbMonthlyDow() const { return rbMonthlyDow_; }
  QListWidget* seMonthDays() const { return seMonthDays_; }          // "1" .. "31", checkable
  QListWidget* cbWhichWeeks() const { return cbWhichWeeks_; }        // "First" .. "Last", checkable
  QListWidget* cbDaysOfTheWeeks() const { return cbDaysOfTheWeeks_; }  // "Sunday" .. "Saturday", checkable
  // The month boxes, January to December (entry i has the bit 1 << i).
  const std::array<QCheckBox*, 12>& monthBoxes() const { return monthBoxes_; }

 signals:
  // A control's value changed (by the user or by setPanels / setType).
  void panelsChanged();

 private:
  QWidget* BuildOnce();
  QWidget* BuildDaily();
  QWidget* BuildWeekly();
  QWidget* BuildMonthly();
  void UpdateEnabled();
  void Changed();

  QStackedWidget* stack_;
  QWidget* pnlOneTimeOnly_ = nullptr;
  QWidget* pnlDaily_ = nullptr;
  QWidget* pnlWeekly_ = nullptr;
  QWidget* pnlMonthly_ = nullptr;
  QWidget* pnlNone_ = nullptr;
  QTimeEdit* dtStartTimeOnce_ = nullptr;
  QDateEdit* dtStartDateOnce_ = nullptr;
  QTimeEdit* dtStartTimeDaily_ = nullptr;
  QDateEdit* dtStartDateDaily_ = nullptr;
  QRadioButton* rbEveryDay_ = nullptr;
  QRadioButton* rbEvery_ = nullptr;
  QSpinBox* seIntervalDaily_ = nullptr;
  QLabel* lblDays_ = nullptr;
  QTimeEdit* dtStartTimeWeekly_ = nullptr;
  QSpinBox* seWeekInterval_ = nullptr;
  std::array<QCheckBox*, 7> dayBoxes_{};
  QTimeEdit* dtStartTimeMonthly_ = nullptr;
  QRadioButton* rbMonthlyDate_ = nullptr;
  QRadioButton* rbMonthlyDow_ = nullptr;
  QListWidget* seMonthDays_ = nullptr;
  QListWidget* cbWhichWeeks_ = nullptr;
  QListWidget* cbDaysOfTheWeeks_ = nullptr;
  std::array<QCheckBox*, 12> monthBoxes_{};

  scheduler::TTriggerType type_ = scheduler::TTriggerType::ttOnce;
  QDate startDate_;  // the start date of the panels without a date control
  bool kindFixed_ = false;
  bool setting_ = false;  // true while setPanels sets the controls: one signal at its end
};

}  // namespace orv::console
