#pragma once
// TdmSalesbytaxes, the module behind session_sales_by_taxes.h: its fields and what it keeps while
// it collects, for its source file and its tests (callers make it through
// session_sales_by_taxes.h).
#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "reports/sales/session_sales_by_taxes.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

constexpr int kTaxNumbers = 10;

class TdmSalesbytaxes : public TdmReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, SessionNo, SessionDate, Tax1 .. Tax10, Cust, Totals,
  // Taxes, then "SessionSalesByTaxes.fr3".
  explicit TdmSalesbytaxes(ReportContext& ctx);

 protected:
  // Runs the frame over the report period with the tax table in step, then writes the
  // session rows ordered on CoID, BranchID and SessionNo.
  void CollectDataExecute(const CollectionRun& run) override;
  void ReleaseCollection() noexcept override;

 private:
  struct SessionRow {
    int32_t coId = 0;
    QString branchName;
    std::optional<xb::Date> date;  // of the first check read
    std::array<double, kTaxNumbers> tax{};
    int32_t cust = 0;
    double totals = 0, taxes = 0;
  };

  using Sessions = std::map<std::pair<int32_t, int32_t>, SessionRow>;  // by (branch, session)
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // A branch's sessions into the run's, in branch order.
  void AddSessions(const Sessions& branch);
  void WriteRows();

  struct SalesFields {
    FieldList list;
    IntField session = list.Int("SESSION_NO"), billNo = list.Int("BILL_NO"), people = list.Int("PEOPLE_NO");
    NumberField total = list.Number("TOTAL"), taxes = list.Number("TAXES");
    DateField date = list.Date("DATE");
  };
  struct TaxFields {
    FieldList list;
    IntField taxNo = list.Int("TAX_NO");
    NumberField amount = list.Number("TAX_AMT");
  };

  const SalesFields sales_;
  const TaxFields taxFields_;
  Sessions sessions_;  // of the run under way
  data::Field *sessionNo_, *sessionDate_, *cust_, *totals_, *taxes_;
  std::array<data::Field*, kTaxNumbers> taxColumns_{};
};

}  // namespace orv::reports
