#pragma once
// A scheduled job as the console's task windows see it: a name, who made it, what it runs
// (its actions), when (its triggers) and how (its flags and time limits). The runner, the task
// list, the wizard and the properties dialog all work on this one value type; job_file.h stores
// it and schedule.h computes its run times.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <optional>
#include <vector>

namespace orv::scheduler {

// Trigger kinds, numbered as the task windows store them.
enum class TTriggerType : int {
  ttOnce = 0,
  ttDaily = 1,
  ttWeekly = 2,
  ttMonthlyDate = 3,
  ttMonthlyDow = 4,
  ttOnIdle = 5,
  ttAtStartup = 6,
  ttAtLogon = 7,
  ttOnConnect = 8,
  ttOnDisconnect = 9,
  ttOnLock = 10,
  ttOnUnlock = 11,
};
inline constexpr int kTriggerTypeCount = 12;
// Whether `t` fires at a time of day (the others wait for an event of the desktop session).
bool IsTimeTrigger(TTriggerType t);

// Day bits: Sunday 1, Monday 2, ... Saturday 64. Month bits: January 1 ... December 2048.
// Week bits (monthly by weekday): first 1, second 2, third 4, fourth 8, last 16.
inline constexpr uint16_t kAllDays = 0x7F;
inline constexpr uint16_t kAllMonths = 0xFFF;
inline constexpr uint16_t kLastWeek = 16;
// The day bit of `date` (Sunday 1 ... Saturday 64).
uint16_t DayBit(const QDate& date);

// What a trigger of each type reads: daily `daysInterval`; weekly `weeksInterval` and
// `daysOfTheWeek`; monthly by date `days` (bit d - 1 for day d) and `months`; monthly by
// weekday `whichWeeks`, `daysOfTheWeek` and `months`. Zero where unused.
struct TriggerDetails {
  uint16_t daysInterval = 0;
  uint16_t weeksInterval = 0;
  uint16_t daysOfTheWeek = 0;
  uint32_t days = 0;
  uint16_t months = 0;
  uint16_t whichWeeks = 0;
  bool operator==(const TriggerDetails&) const = default;
};

struct Trigger {
  TTriggerType type = TTriggerType::ttOnce;
  QDate beginDate;
  QTime startTime;  // minutes and seconds; the runner fires on the minute
  TriggerDetails details;
  QString userName;      // event triggers: whose session ("" = any)
  int connectionType = 0;  // event triggers of a session
  bool operator==(const Trigger&) const = default;
};

enum class ActionKind : int {
  Exec = 0,     // start a program
  EMail = 6,    // send an e-mail
  Message = 7,  // display a message
};

struct JobAction {
  ActionKind kind = ActionKind::Exec;
  // Exec: the program, its arguments (each passed whole: no shell splits or expands them) and
  // the working folder ("" = the program's folder).
  QString program;
  QStringList arguments;
  QString workingDirectory;
  // EMail
  QString mailFrom, mailTo, mailSubject, mailContent, mailServer;
  // Message
  QString messageTitle, messageText;
  bool operator==(const JobAction&) const = default;
};

// Settings flags: bit i of ScheduledJob::flags.
enum class TTaskVistaFlag : int {
  AllowDemandStart = 0,  // "Allow task to be run on demand"
  AllowHardTerminate,    // "Force stop runing task"
  StartOnAcPower,        // "Start if the computer is on AC power"
  StopOnBattery,         // "Stop if switches to battery power"
  Enabled,               // "Enabled"
  Hidden,                // "Hiden"
  RunOnlyIfIdle,         // "Start if the computer is idle"
  StopOnIdleEnd,         // "Stop on idle end"
  RestartOnIdle,         // "Restart if the idle resume"
  RunOnlyIfNetwork,      // "Start if the connection Avaible"
  StartWhenAvailable,    // "Start as soon as possible"
  WakeToRun,             // "Wake the computer to run task"
  RunOnlyIfLoggedOn,     // "Start Only when user logged on"
};
inline constexpr int kVistaFlagCount = 13;
inline constexpr uint32_t FlagBit(TTaskVistaFlag f) { return 1u << static_cast<int>(f); }
// A new job's flags: on demand, hard terminate, enabled.
inline constexpr uint32_t kDefaultFlags =
    FlagBit(TTaskVistaFlag::AllowDemandStart) | FlagBit(TTaskVistaFlag::AllowHardTerminate) | FlagBit(TTaskVistaFlag::Enabled);

// The six time properties, in this order, as duration texts ("PT1H", "P90D", "PT10M"; the
// restart count as a number text; "" = not set).
enum TimeProperty : int { StopRunning = 0, RestartInterval, RestartCount, DeleteAfter, IdleDuration, IdleWait };
inline constexpr int kTimePropertyCount = 6;

struct ScheduledJob {
  QString name;     // as typed: case kept, blanks kept
  QString creator;  // "Korvane" for the console's jobs
  QString comment;
  QString account;  // the account label shown; jobs run as the user who owns the job folder
  int runLevel = 0;  // 1: highest privileges asked (kept for the dialog; never root here)
  std::vector<JobAction> actions;
  std::vector<Trigger> triggers;
  uint32_t flags = kDefaultFlags;
  QStringList timeProperties = QStringList(kTimePropertyCount, QString());
  bool operator==(const ScheduledJob&) const = default;

  bool enabled() const { return flags & FlagBit(TTaskVistaFlag::Enabled); }
};

// Seconds of a duration text ("PT1H" 3600, "P90D", "PT10M", "P1DT2H"); nullopt for "" or a text
// that is not such a duration. A text too long for int64_t gives its largest value.
std::optional<int64_t> DurationSeconds(const QString& text);

// The longest duration a job file may hold: a year, leap day included. Anything longer is a
// typing slip or a damaged file, and would overflow the runner's clock arithmetic.
inline constexpr int64_t kLongestDurationSeconds = 366 * 86400;

}  // namespace orv::scheduler
