/*
 * Builds the hourly sales report: for each branch, 24 rows of one hour each, holding the count,
 * sales and taxes of the checks opened in that hour. CollectDataExecute first turns the start time
 * into slots_, then the collection frame walks the period. For each branch a BranchWork sums its
 * checks into 24 hour buckets by OPEN_TIME. When the branch is finished, WriteBranch appends its
 * rows and records its name and centre names for Scope. The "Scope" variable is set only after the
 * walk, and the last index orders the rows by slot, company and branch.
 */
#include "reports/sales/hourly_sales_internal.h"

#include <QRegularExpression>

#include "data/field.h"
#include "reports/core/fixed_table.h"
#include "reports/core/report_errors.h"
#include "reports/core/run_warnings.h"

namespace orv::reports {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Minutes after midnight of "hh:mm AM/PM" (12-hour) or "HH:MM" (24-hour); nullopt otherwise.
std::optional<int> ClockMinutes(const QString& text) {
  // Group 1 is the hour, group 2 the minutes, and group 3 the A or P of an optional AM/PM suffix
  // in any case; spaces around the time are allowed.
  static const QRegularExpression clock(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})\s*(?:([AaPp])[Mm])?\s*$)"));
  const QRegularExpressionMatch m = clock.match(text);
  if (!m.hasMatch()) return std::nullopt;
  int hour = m.captured(1).toInt();
  const int minute = m.captured(2).toInt();
  const QString half = m.captured(3).toUpper();
  if (minute > 59) return std::nullopt;
  // Without AM/PM the hour must be 0 .. 23; with it, 1 .. 12, where 12 becomes 0 and PM adds 12:
  // "12:15 AM" gives 15, "12:15 PM" gives 735 and "6:30 pm" gives 1110.
  if (half.isEmpty()) {
    if (hour > 23) return std::nullopt;
  } else {
    if (hour < 1 || hour > 12) return std::nullopt;
    hour = hour % 12 + (half == QLatin1String("P") ? 12 : 0);
  }
  return hour * 60 + minute;
}

// "06:59 AM": the 12-hour clock, as the slot texts show it.
QString AmPm(int minutes) {
  // Wraps past midnight, so a slot end such as 1410 + 59 = 1469 becomes 29, "12:29 AM".
  minutes %= kMinutesPerDay;
  const int hour = minutes / 60;
  return QStringLiteral("%1:%2 %3")
      .arg(hour % 12 == 0 ? 12 : hour % 12, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'))
      .arg(hour < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

// "17:00": the 24-hour clock.
QString Clock24(int minutes) {
  // No wrap here: HourSlots passes only values below 1440.
  return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::array<TdmHourlySales::HourSlot, TdmHourlySales::kHours> TdmHourlySales::HourSlots(const QString& startTime) {
  // Without a "Start Time:" row the business day starts at midnight.
  const std::optional<int> start = startTime.trimmed().isEmpty() ? std::optional<int>(0) : ClockMinutes(startTime);
  if (!start)
    throw ReportRunError(QStringLiteral("The start time \"%1\" is not a time such as 06:00 AM").arg(startTime));
  std::array<HourSlot, kHours> hours;
  // Each step adds 60 minutes modulo a day, so t / 60 takes each hour 0 .. 23 exactly once and
  // every slot is filled once. Example: "06:30 AM" gives t = 390, so hours[6] is slot 0, "06:30 AM
  // to 07:29 AM", TimeOf "06:30"; hours[7] is slot 1; hours[0] is slot 18.
  int t = *start;
  // The first slot shows the start text as the user wrote it; later slots use AmPm's form.
  QString current = startTime.trimmed().isEmpty() ? AmPm(0) : startTime;
  for (int i = 0; i < kHours; ++i) {
    HourSlot& s = hours[static_cast<size_t>(t / 60)];
    s.SlotNo = i;
    s.TimeSlot = current + QStringLiteral(" to ") + AmPm(t + 59);
    s.TimeOf = Clock24(t);
    t = (t + 60) % kMinutesPerDay;
    current = AmPm(t);
  }
  return hours;
}

std::optional<int> TdmHourlySales::OpenHour(const QString& openTime) {
  // Only the first two characters count, trimmed: "9:15" fails on the colon, while " 9:15" gives
  // 9. Values up to 99 pass here, and the caller checks the range.
  const QString head = openTime.left(2).trimmed();
  if (head.isEmpty()) return std::nullopt;
  for (QChar c : head)
    if (!c.isDigit()) return std::nullopt;
  return head.toInt();
}

std::optional<int> TdmHourlySales::TwoDigitHour(std::string_view stored) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Needs at least two bytes, both ASCII digits: "14:05" gives 14 and "9:05" gives nullopt.
  if (stored.size() < 2 || !digit(stored[0]) || !digit(stored[1])) return std::nullopt;
  return (stored[0] - '0') * 10 + (stored[1] - '0');
}

TdmHourlySales::TdmHourlySales(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNHourlySales)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  slotNo_ = &tblData.AddField(QStringLiteral("SlotNo"), FieldType::Int32);
  timeSlot_ = &tblData.AddField(QStringLiteral("TimeSlot"), FieldType::String, 20);
  trans_ = &tblData.AddField(QStringLiteral("Trans"), FieldType::Int32);
  salesField_ = &tblData.AddField(QStringLiteral("Sales"), FieldType::Float);
  taxesField_ = &tblData.AddField(QStringLiteral("Taxes"), FieldType::Float);
  timeOf_ = &tblData.AddField(QStringLiteral("TimeOf"), FieldType::String, 5);
  for (data::Field* f : {salesField_, taxesField_}) f->SetDisplayFormat(money);
  LoadTemplate();
}

void TdmHourlySales::CollectDataExecute(const CollectionRun& run) {
  // A start time that is no time ends the run before any table is read.
  slots_ = HourSlots(options().StartTime);
  tblData.SetIndexFieldNames(QStringLiteral("BranchID;TimeOf"));
  // Both name lists are cleared, so a second run carries over none of the previous run's scope.
  branchNames_.clear();
  centreNames_.clear();
  FrameParameters params;
  params.salesFields = sales_.list;
  params.trimBranchName = false;
  // The chosen revenue centres are named from the branches' lists.
  if (options().revCenters) params.listTables.push_back(RevCentTable(revCent_));
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, {Walk::Over(run.periods.first)});
  // Scope reads branchNames_ and centreNames_, which WriteBranch fills during the walk, so this
  // must come after Run.
  Report.SetVariable(QStringLiteral("Scope"), Scope());
  // The hours from the day's start, branch by branch within each hour.
  tblData.SetIndexFieldNames(QStringLiteral("SlotNo;CoID;BranchID"));
}

QString TdmHourlySales::Scope() const {
  QString scope;
  // Example: 3 limited branches read give their names joined by ", "; 6 give "6 branches".
  if (!options().branchesLimited) scope = QStringLiteral("all branches");
  else if (branchNames_.isEmpty()) scope = QStringLiteral("no branch");
  else if (branchNames_.size() <= kBranchesNamed) scope = branchNames_.join(QStringLiteral(", "));
  else scope = QStringLiteral("%1 branches").arg(branchNames_.size());
  if (!options().revCenters) return scope;
  QStringList centres;
  // A chosen centre that no branch named shows as "centre N"; several names for one number are
  // joined by " / ".
  for (const auto& [number, names] : centreNames_)
    centres << (names.isEmpty() ? QStringLiteral("centre %1").arg(number) : names.join(QStringLiteral(" / ")));
  if (centres.isEmpty()) return scope + QStringLiteral(", no revenue centre");
  return scope + (centres.size() == 1 ? QStringLiteral(", revenue centre ") : QStringLiteral(", revenue centres ")) +
         centres.join(QStringLiteral(", "));
}

class TdmHourlySales::BranchWork : public BranchWorkOf<TdmHourlySales> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void BranchStarted(const Branch& branch) override {
    // Without a centre choice no list table was requested, so List(0) must not be read.
    if (!module_.options().revCenters) return;
    const ListTable& centres = branch.List(0);
    for (int i = 0; i < centres.size(); ++i) {
      const RowView row = centres.Row(i);
      centreNames_.emplace_back(row[module_.revCent_.number], QString(row[module_.revCent_.name]).trimmed());
    }
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    const SalesFields& f = module_.sales_;
    // Only a time in another form is made a text (and named in the warning when it is none).
    std::optional<int> hour = TwoDigitHour(check.Stored(f.openTime));
    QString openTime;
    // OPEN_TIME is decoded to text only when its stored bytes do not start with two digits.
    if (!hour) {
      openTime = check[f.openTime];
      hour = OpenHour(openTime);
    }
    if (!hour) {
      warnings_.Branch(month.branch.EST_NO, month.branch.EST_NAME,
                       QStringLiteral("OPEN_TIME \"%1\" of check %2 in %3 is not a time; the check was counted in no hour")
                           .arg(openTime)
                           .arg(check[f.billNo])
                           .arg(QString::fromStdString(MonthFile(month, "SLS")().string())));
      return;
    }
    // A check whose hour falls outside 0 .. 23 is left out of every hour.
    if (!InFixedTable(warnings_, month.branch, MonthFile(month, "SLS"), "OPEN_TIME hour", *hour, 0, kHours - 1)) return;
    TDataRec& h = hours_[static_cast<size_t>(*hour)];
    ++h.Trans;
    h.Sales += check[f.total];
    h.Taxes += check[f.taxes];
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, hours_, centreNames_); }

 private:
  std::array<TDataRec, kHours> hours_{};
  std::vector<std::pair<int64_t, QString>> centreNames_;  // (REV_CENTER, trimmed RC_NAME) in list order
};

std::unique_ptr<FrameModule> TdmHourlySales::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmHourlySales::WriteBranch(const Branch& branch, const std::array<TDataRec, kHours>& hours,
                                 const std::vector<std::pair<int64_t, QString>>& centreNames) {
  const QString name = branch.EST_NAME.trimmed();
  // Each trimmed name is kept once, in walk order, even when a branch is read twice.
  if (!branchNames_.contains(name)) branchNames_ << name;
  if (options().revCenters) {
    // operator[] adds an empty entry for each chosen centre, so Scope lists a centre even when no
    // branch names it.
    for (const int64_t chosen : *options().revCenters) centreNames_[chosen];
    for (const auto& [number, centreName] : centreNames) {
      const auto chosen = centreNames_.find(number);
      // Names of centres that were not chosen are ignored, and an empty or repeated name is not
      // added.
      if (chosen != centreNames_.end() && !centreName.isEmpty() && !chosen->second.contains(centreName))
        chosen->second << centreName;
    }
  }
  // Rows are appended in hour-of-day order h, each carrying its SlotNo; the closing index in
  // CollectDataExecute puts them in slot order.
  for (size_t h = 0; h < kHours; ++h) {
    AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
    slotNo_->SetAsInteger(slots_[h].SlotNo);
    timeSlot_->SetAsString(slots_[h].TimeSlot);
    trans_->SetAsInteger(hours[h].Trans);
    salesField_->SetAsFloat(hours[h].Sales);
    taxesField_->SetAsFloat(hours[h].Taxes);
    timeOf_->SetAsString(slots_[h].TimeOf);
    tblData.Post();
  }
}

std::unique_ptr<TdmReport> MakeHourlySales(ReportContext& ctx) { return std::make_unique<TdmHourlySales>(ctx); }

}  // namespace orv::reports
