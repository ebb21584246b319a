#pragma once
// The collection frame: how a report module walks the selected branches (F1), finds each
// branch's folder (F2) and session range (F3), walks the months (F4), queries each month's
// sales table (F5), reports progress (F6), reads detail tables in step through their BILL_NO
// index (F7) and leaves the branch row to the module (F8). A module states what varies in
// FrameParameters and reads and accumulates in the FrameModule hooks.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/detail_table.h"
#include "reports/row_fields.h"
#include "reports/session_range.h"
#include "xbase/builder.h"

namespace orv::reports {

struct ReportContext;
struct ReportOptions;

enum class SessionRangeRule {
  Period,  // F3: the sessions that opened in the report period
  None,    // no session part in the sales query (the modules that walk one year's months)
};

enum class MonthsWalked {
  Period,             // F4: every month from the period start's to the period end's
  YearOfPeriodStart,  // January to December of the period start's year
};

enum class ZeroChecks {
  OutUnlessAsked,  // "NOT (TOTAL = 0)" unless IncludeZeroChecks
  AlwaysIn,        // checks with total 0 always read (discount modules)
};

enum class ProgressParts {
  PerBranch,  // pbAll: one part per branch (its total is the branch count)
  PerMonth,   // pbAll: set per branch to the number of months, one part per month
};

// The conditions of the sales query after the session part.
struct SalesConditions {
  std::vector<int64_t> payTypesOut{4, 5, 0};
  // Pay types left out instead when zero checks are included; nullopt: payTypesOut.
  std::optional<std::vector<int64_t>> payTypesOutWithZeroChecks;
  ZeroChecks zeroChecks = ZeroChecks::OutUnlessAsked;
  bool revenueCentreFilter = true;          // apply RCFilter
  std::optional<xb::Term> moduleCondition;  // further conditions of the module, ANDed last
};

// A monthly detail table read in step with the sales table: prefix + MMYY + ".DBF".
struct DetailTableSpec {
  std::string prefix;               // "PMT", "SDET", "TAX", "IDSC", "DSC"
  std::vector<std::string> fields;  // fields the module reads from it
};

// What varies between modules (the defaults are the branch sales report's).
struct FrameParameters {
  SessionRangeRule sessionRange = SessionRangeRule::Period;
  MonthsWalked months = MonthsWalked::Period;
  SalesConditions sales;
  std::vector<std::string> salesFields;      // fields read per check, in RowView order
  std::vector<DetailTableSpec> detailTables;  // read through their BILL_NO index
  QString progressText = QStringLiteral("Sales of ");  // followed by the month as "MM/YY"
  ProgressParts progressParts = ProgressParts::PerBranch;
  bool trimBranchName = true;  // EST_NAME trimmed, else as stored
};

// The branch being read.
struct Branch {
  int32_t CEN_NO = 0;
  int32_t EST_NO = 0;
  QString EST_NAME;
  std::filesystem::path folder;  // its data folder; empty when EST_DIR is empty
  SessionRange sessions;         // F3 (empty when the module uses no session range)
};

// The tables of the month being worked.
class MonthTables {
 public:
  MonthTables(const Branch& branch, int year, int month) : branch(branch), year(year), month(month) {}
  const Branch& branch;
  const int year, month;
  // The i-th detail table of FrameParameters::detailTables.
  DetailTable& Detail(int i) { return *details_[static_cast<size_t>(i)]; }

 private:
  friend class CollectionFrame;
  std::vector<std::unique_ptr<DetailTable>> details_;
};

// The hooks through which a module reads and accumulates.
class FrameModule {
 public:
  virtual ~FrameModule() = default;
  virtual void BranchStarted(const Branch& branch) {}  // after F2 and F3
  virtual void MonthStarted(MonthTables& month) {}     // after the sales query and F6
  // One check of the sales query's result, in record order.
  virtual void CheckRead(const RowView& check, MonthTables& month) = 0;
  virtual void BranchFinished(const Branch& branch) {}  // after the month walk: F8
};

class CollectionFrame {
 public:
  // `ctx` and `options` must outlive the frame.
  CollectionFrame(ReportContext& ctx, const ReportOptions& options, FrameParameters params);

  // F1: handles every row of dmZR.tblESTBCNFG from its current one to its end (F2 to F8),
  // advancing pbAll. Throws the table engine's error for an unreadable table.
  void Run(FrameModule& module);

  // F2: the current row of tblESTBCNFG as a Branch; points dbLoc at its folder.
  Branch ReadBranch();
  // F3 for `branch` and the period of the run; sets the shared first and last session.
  void FindSessions(Branch& branch);
  // F5 to F7 for one month of `branch`; a month whose sales (or detail) table is missing
  // is skipped silently. Returns whether the month was worked.
  bool WorkMonth(const Branch& branch, int year, int month, FrameModule& module);

  // The sales query of F5 for `sessions` (ignored under SessionRangeRule::None).
  xb::Term SalesQuery(const SessionRange& sessions) const;
  const FrameParameters& params() const { return params_; }

 private:
  std::filesystem::path BranchFolder(const QString& estDir) const;
  std::vector<std::pair<int, int>> Months() const;

  ReportContext& ctx_;
  const ReportOptions& options_;
  FrameParameters params_;
};

}  // namespace orv::reports
