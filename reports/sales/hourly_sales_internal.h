#pragma once
// TdmHourlySales, the module behind hourly_sales.h: its fields and what it keeps while it collects,
// for its source file and its tests (callers make it through hourly_sales.h).
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/sales/hourly_sales.h"
#include "reports/core/collection_frame.h"
#include "reports/core/revenue_centre_list.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmHourlySales : public TdmReport, private BranchWorks {
 public:
  static constexpr int kHours = 24;
  // Branches a title names one by one; more are counted.
  static constexpr int kBranchesNamed = 4;

  // One hour of the day (its index in HourSlots is the hour 0 .. 23).
  struct HourSlot {
    int32_t SlotNo = 0;  // 0 for the hour the business day starts in, then on round the clock
    QString TimeSlot;    // "06:00 AM to 06:59 AM"
    QString TimeOf;      // "06:00": the slot's start on the 24-hour clock
  };
  // The 24 hour slots of a business day starting at `startTime` ("06:00 AM", "6:30 pm" or
  // "18:00"; empty: midnight). Throws ReportRunError naming the text when it is not a time.
  static std::array<HourSlot, kHours> HourSlots(const QString& startTime);
  // The hour of a check's OPEN_TIME from its first two characters; nullopt when they are not
  // a whole number.
  static std::optional<int> OpenHour(const QString& openTime);
  // The same at once from OPEN_TIME's stored bytes when they start with two ASCII digits (the
  // form every till writes); nullopt for any other text, which OpenHour reads once decoded.
  static std::optional<int> TwoDigitHour(std::string_view stored);

  // DataModuleCreate: the base step, the module's fields, then "HourlySales.fr3".
  explicit TdmHourlySales(ReportContext& ctx);

 protected:
  // Runs the frame over the report period; the rows are ordered by slot, company and branch.
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  // Per-hour accumulator of the branch being read.
  struct TDataRec {
    int32_t Trans = 0;
    double Sales = 0, Taxes = 0;
  };

  // One branch's hours and the names its list gives the chosen centres, kept apart until its
  // turn to be written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // F8: the branch's 24 rows; its names join the chart's scope.
  void WriteBranch(const Branch& branch, const std::array<TDataRec, kHours>& hours,
                   const std::vector<std::pair<int64_t, QString>>& centreNames);

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
    TextField openTime = list.Text("OPEN_TIME");
    NumberField total = list.Number("TOTAL"), taxes = list.Number("TAXES");
  };

  // "all branches", or the branches read by name (a count when they are many), and the chosen
  // revenue centres by name: what the chart and the totals stand for.
  QString Scope() const;

  const SalesFields sales_;
  const RevCentFields revCent_;
  QStringList branchNames_;                    // of the run, in walk order
  std::map<int64_t, QStringList> centreNames_;  // of the chosen centres, by number
  std::array<HourSlot, kHours> slots_;
  data::Field *slotNo_, *timeSlot_, *trans_, *salesField_, *taxesField_, *timeOf_;
};

}  // namespace orv::reports
