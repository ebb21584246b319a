#pragma once
// The "Settings" page of the task properties: the job's flags and its six time properties
// (time limit, restart interval and count, delete after, idle time and idle wait), shown in
// lists of durations. A stored duration that no list entry gives (say a 72-hour limit) is
// shown as it is and kept, unless the user changes that setting. The flags and the idle
// settings that the job runner does not carry out are shown greyed, each with the reason as its
// tooltip, and keep what the job stored.
#include <QWidget>
#include <array>

#include "scheduler/job.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace orv::console {

class TaskSettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit TaskSettingsPage(QWidget* parent = nullptr);

  // Shows `job`'s flags and time properties. Throws std::runtime_error for a restart count
  // that is not a number.
  void Load(const scheduler::ScheduledJob& job);
  // Writes the flags and the time properties into `job`; a setting the user left alone keeps
  // its stored text.
  void Apply(scheduler::ScheduledJob& job) const;
  // RefreshStates: the check boxes and the enabled state follow the lists.
  void RefreshStates();

  std::array<QCheckBox*, scheduler::kVistaFlagCount> ListVistaFlags{};
  QComboBox* EditIdle;
  QComboBox* EditIdleWait;
  QCheckBox* CheckTaskFails;
  QComboBox* EditRestartTime;
  QSpinBox* EditRestartCount;
  QCheckBox* CheckStopRuning;
  QComboBox* EditStopRuning;
  QCheckBox* CheckDeleteAfter;
  QComboBox* EditDeleteAfter;

 private:
  // A time property as loaded, and whether the user changed its control since.
  struct Shown {
    QString stored;
    bool touched = false;
  };
  QComboBox* ListOf(int property) const;
  // Whether property `p` counts as set for its check box.
  bool IsSet(int p) const;
  void CheckClick(QCheckBox* box, int property);

  std::array<Shown, scheduler::kTimePropertyCount> shown_{};
  bool isRefreshing_ = false;
  bool loading_ = false;
};

}  // namespace orv::console
