/*
 * Converts a ScheduledJob to and from the JSON text of its job file. WriteJobFile turns each
 * action and trigger into an object that carries every member, whatever its kind. ReadJobFile
 * first checks that the document parses, then its format, then its version, and only then reads
 * the members. Each member is read through Members, which throws SchedulerError naming the file,
 * the action or trigger, and the member. An invalid date or time is written as "" and read back as
 * invalid, so a job survives a write and a read unchanged.
 */
#include "scheduler/job_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "scheduler/scheduler_error.h"

namespace orv::scheduler {

namespace {

QJsonArray Strings(const QStringList& list) {
  QJsonArray a;
  for (const QString& s : list) a.append(s);
  return a;
}

// Every member is written even when the kind does not use it, because ReadAction refuses an action
// that lacks any of them.
QJsonObject ActionObject(const JobAction& a) {
  return QJsonObject{{"kind", static_cast<int>(a.kind)},
                     {"program", a.program},
                     {"arguments", Strings(a.arguments)},
                     {"workingDirectory", a.workingDirectory},
                     {"mailFrom", a.mailFrom},
                     {"mailTo", a.mailTo},
                     {"mailSubject", a.mailSubject},
                     {"mailContent", a.mailContent},
                     {"mailServer", a.mailServer},
                     {"messageTitle", a.messageTitle},
                     {"messageText", a.messageText}};
}

// An invalid beginDate or startTime is written as "", which Day and TimeOfDay read back as an
// invalid value. `days` is widened to qint64 so the written number equals the bits unchanged.
QJsonObject TriggerObject(const Trigger& t) {
  const TriggerDetails& d = t.details;
  return QJsonObject{{"type", static_cast<int>(t.type)},
                     {"beginDate", t.beginDate.isValid() ? t.beginDate.toString(Qt::ISODate) : QString()},
                     {"startTime", t.startTime.isValid() ? t.startTime.toString(QStringLiteral("HH:mm:ss")) : QString()},
                     {"daysInterval", d.daysInterval},
                     {"weeksInterval", d.weeksInterval},
                     {"daysOfTheWeek", d.daysOfTheWeek},
                     {"days", static_cast<qint64>(d.days)},
                     {"months", d.months},
                     {"whichWeeks", d.whichWeeks},
                     {"userName", t.userName},
                     {"connectionType", t.connectionType}};
}

// Reads members of one JSON object, naming the file and the member in every refusal.
class Members {
 public:
  // Keeps references to `o` and `file`, so a Members must not outlive them. `where` is put in
  // front of the member name, e.g. "trigger 2: ", and is empty for the job's own members.
  Members(const QJsonObject& o, const QString& file, QString where) : o_(o), file_(file), where_(std::move(where)) {}

  // For example: "The job file x.job is damaged: trigger 1: months is not a whole number from 0 to
  // 4095".
  [[noreturn]] void Fail(const QString& member, const QString& why) const {
    throw SchedulerError(QStringLiteral("The job file %1 is damaged: %2%3 %4").arg(file_, where_, member, why));
  }
  // Only an absent member is undefined. A JSON null counts as present and passes here, so the
  // typed readers below refuse it by its type.
  QJsonValue Get(const char* member) const {
    const QJsonValue v = o_.value(QLatin1String(member));
    if (v.isUndefined()) Fail(QLatin1String(member), QStringLiteral("is missing"));
    return v;
  }
  QString Text(const char* member) const {
    const QJsonValue v = Get(member);
    if (!v.isString()) Fail(QLatin1String(member), QStringLiteral("is not a text"));
    return v.toString();
  }
  // A value that is not a number falls back to -1e300 and fails the range check. Whole numbers are
  // tested by a round trip through int64_t, and both bounds are inclusive. For example, 2.5
  // becomes 2 and is refused, and 4096 for `months` exceeds 4095 and is refused.
  int64_t Number(const char* member, int64_t min, int64_t max) const {
    const QJsonValue v = Get(member);
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != static_cast<double>(static_cast<int64_t>(d)) || d < static_cast<double>(min) ||
        d > static_cast<double>(max))
      Fail(QLatin1String(member), QStringLiteral("is not a whole number from %1 to %2").arg(min).arg(max));
    return static_cast<int64_t>(d);
  }
  // One element that is not a text refuses the whole list.
  QStringList TextList(const char* member) const {
    const QJsonValue v = Get(member);
    if (!v.isArray()) Fail(QLatin1String(member), QStringLiteral("is not a list"));
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
      if (!e.isString()) Fail(QLatin1String(member), QStringLiteral("holds something other than texts"));
      out << e.toString();
    }
    return out;
  }
  // Every element is checked before the array is returned, so callers can call toObject() without
  // checking.
  QJsonArray Objects(const char* member) const {
    const QJsonValue v = Get(member);
    if (!v.isArray()) Fail(QLatin1String(member), QStringLiteral("is not a list"));
    for (const QJsonValue& e : v.toArray())
      if (!e.isObject()) Fail(QLatin1String(member), QStringLiteral("holds something other than objects"));
    return v.toArray();
  }
  // An empty text means "no date" and gives an invalid QDate, the same thing the writer emits for
  // one.
  QDate Day(const char* member) const {
    const QString s = Text(member);
    if (s.isEmpty()) return {};
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid()) Fail(QLatin1String(member), QStringLiteral("is not a date (YYYY-MM-DD)"));
    return d;
  }
  // The format is strict: "09:00:00" is accepted, while "9:00" or "09:00" is refused.
  QTime TimeOfDay(const char* member) const {
    const QString s = Text(member);
    if (s.isEmpty()) return {};
    const QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    if (!t.isValid()) Fail(QLatin1String(member), QStringLiteral("is not a time (HH:MM:SS)"));
    return t;
  }

 private:
  const QJsonObject& o_;
  const QString& file_;
  QString where_;
};

// `i` counts from 0, and messages count from 1. The range 0 to 7 is checked first; then only 0, 6
// and 7 are accepted, so a kind of 3 is refused.
JobAction ReadAction(const QJsonObject& o, const QString& file, int i) {
  const Members m(o, file, QStringLiteral("action %1: ").arg(i + 1));
  JobAction a;
  const int64_t kind = m.Number("kind", 0, 7);
  if (kind != 0 && kind != 6 && kind != 7) m.Fail(QStringLiteral("kind"), QStringLiteral("is not 0, 6 or 7"));
  a.kind = static_cast<ActionKind>(kind);
  a.program = m.Text("program");
  a.arguments = m.TextList("arguments");
  a.workingDirectory = m.Text("workingDirectory");
  a.mailFrom = m.Text("mailFrom");
  a.mailTo = m.Text("mailTo");
  a.mailSubject = m.Text("mailSubject");
  a.mailContent = m.Text("mailContent");
  a.mailServer = m.Text("mailServer");
  a.messageTitle = m.Text("messageTitle");
  a.messageText = m.Text("messageText");
  return a;
}

// The ranges follow the bit layouts in job.h. `type` runs 0 to 11, so the cast always gives a
// named trigger type. `daysOfTheWeek` runs up to 127, seven bits, and `days` up to 2^31 - 1, which
// covers bits for days 1 to 31. `months` runs up to 4095, twelve bits, and `whichWeeks` up to 31,
// five bits.
Trigger ReadTrigger(const QJsonObject& o, const QString& file, int i) {
  const Members m(o, file, QStringLiteral("trigger %1: ").arg(i + 1));
  Trigger t;
  t.type = static_cast<TTriggerType>(m.Number("type", 0, kTriggerTypeCount - 1));
  t.beginDate = m.Day("beginDate");
  t.startTime = m.TimeOfDay("startTime");
  TriggerDetails& d = t.details;
  d.daysInterval = static_cast<uint16_t>(m.Number("daysInterval", 0, 255));
  d.weeksInterval = static_cast<uint16_t>(m.Number("weeksInterval", 0, 52));
  d.daysOfTheWeek = static_cast<uint16_t>(m.Number("daysOfTheWeek", 0, kAllDays));
  d.days = static_cast<uint32_t>(m.Number("days", 0, (int64_t{1} << 31) - 1));
  d.months = static_cast<uint16_t>(m.Number("months", 0, kAllMonths));
  d.whichWeeks = static_cast<uint16_t>(m.Number("whichWeeks", 0, 31));
  t.userName = m.Text("userName");
  t.connectionType = static_cast<int>(m.Number("connectionType", 0, 255));
  return t;
}

}  // namespace

// Format and version go beside the job's members so that ReadJobFile can refuse another format or
// a newer version. Indented output keeps the file readable by hand.
QByteArray WriteJobFile(const ScheduledJob& job) {
  QJsonArray actions, triggers;
  for (const JobAction& a : job.actions) actions.append(ActionObject(a));
  for (const Trigger& t : job.triggers) triggers.append(TriggerObject(t));
  const QJsonObject o{{"format", kJobFormat},
                      {"version", kJobFormatVersion},
                      {"name", job.name},
                      {"creator", job.creator},
                      {"comment", job.comment},
                      {"account", job.account},
                      {"runLevel", job.runLevel},
                      {"flags", static_cast<qint64>(job.flags)},
                      {"timeProperties", Strings(job.timeProperties)},
                      {"actions", actions},
                      {"triggers", triggers}};
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

ScheduledJob ReadJobFile(const QByteArray& bytes, const QString& fileName) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  // A parse error reports the byte offset at which QJsonDocument stopped.
  if (error.error != QJsonParseError::NoError)
    throw SchedulerError(QStringLiteral("The job file %1 is damaged: %2 at byte %3").arg(fileName, error.errorString()).arg(error.offset));
  if (!doc.isObject()) throw SchedulerError(QStringLiteral("The job file %1 is damaged: it holds no job").arg(fileName));
  const QJsonObject o = doc.object();
  const Members m(o, fileName, QString());
  if (m.Text("format") != QLatin1String(kJobFormat))
    throw SchedulerError(QStringLiteral("The file %1 is not a job file").arg(fileName));
  // A version above kJobFormatVersion is refused outright rather than read with members this
  // reader might not know.
  const int64_t version = m.Number("version", 1, 1 << 20);
  if (version > kJobFormatVersion)
    throw SchedulerError(QStringLiteral("The job file %1 was written by a newer version (%2)").arg(fileName).arg(version));
  ScheduledJob job;
  job.name = m.Text("name");
  if (job.name.isEmpty()) m.Fail(QStringLiteral("name"), QStringLiteral("is empty"));
  job.creator = m.Text("creator");
  job.comment = m.Text("comment");
  job.account = m.Text("account");
  job.runLevel = static_cast<int>(m.Number("runLevel", 0, 1));
  // `flags` holds only the 13 settings bits, so the largest value allowed is 8191.
  job.flags = static_cast<uint32_t>(m.Number("flags", 0, (1 << kVistaFlagCount) - 1));
  job.timeProperties = m.TextList("timeProperties");
  if (job.timeProperties.size() != kTimePropertyCount)
    m.Fail(QStringLiteral("timeProperties"), QStringLiteral("does not hold %1 texts").arg(kTimePropertyCount));
  // Each time property except the restart count is checked as a duration. An empty text, or one
  // that is not a duration, gives nullopt and passes. "P400D" is 34,560,000 seconds, more than
  // 31,622,400, and is refused.
  for (int p = 0; p < kTimePropertyCount; ++p) {
    if (p == RestartCount) continue;  // a count, not a duration
    const std::optional<int64_t> seconds = DurationSeconds(job.timeProperties[p]);
    if (seconds && *seconds > kLongestDurationSeconds)
      m.Fail(QStringLiteral("timeProperties"), QStringLiteral("holds the duration \"%1\", longer than the longest allowed (%2 days)")
                                                   .arg(job.timeProperties[p])
                                                   .arg(kLongestDurationSeconds / 86400));
  }
  // Actions and triggers are kept in file order, and empty lists are allowed.
  const QJsonArray actions = m.Objects("actions");
  for (int i = 0; i < actions.size(); ++i) job.actions.push_back(ReadAction(actions[i].toObject(), fileName, i));
  const QJsonArray triggers = m.Objects("triggers");
  for (int i = 0; i < triggers.size(); ++i) job.triggers.push_back(ReadTrigger(triggers[i].toObject(), fileName, i));
  return job;
}

}  // namespace orv::scheduler
