#pragma once
// The collection frame: how a report module walks the selected branches (F1), finds each
// branch's folder (F2) and, for each walk the module asks for (a period, a second period, a
// single day), the walk's session range (F3), walks its months (F4), queries each month's sales
// table (F5), reports progress (F6), reads detail tables in step (F7) and leaves the branch row
// to the module (F8). A module states what varies in FrameParameters and the walks it passes
// to Run, and reads and accumulates in the FrameModule hooks. The periods come in as
// arguments: nothing of a run is kept in shared state. The run uses as many threads as the
// process has cores (ReportContext::collectionThreads forces a count). A module that works a
// branch apart from the others (BranchWorks::NewBranchWork) has its branches worked at once,
// each on a thread of its own, and what each found is merged on the calling thread in branch
// order; for any other module the monthly tables of a walk are read by the threads at once and
// its hooks come on the calling thread in month order. Either way the hooks, the progress and
// the warnings a module sees are those of a one-thread run, in the same order.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/core/detail_table.h"
#include "reports/core/report_periods.h"
#include "reports/core/row_fields.h"
#include "reports/core/session_range.h"
#include "xbase/builder.h"
#include "xbase/scan.h"

namespace xb {
class Table;
}
namespace orv::data {
class Database;
}

namespace orv::reports {

struct ReportContext;
struct ReportOptions;
class ReportProgress;
class RunWarnings;

enum class SessionRule {
  Period,  // F3: the sessions that opened in the walk's period
  Day,     // the sessions that opened on the walk's single day (one REP query on DATE_START)
  None,    // no session part in the sales query (the modules that walk one year's months)
};

enum class OpenSessions {
  AsAsked,  // a still-open last session counts only with IncludeOpenSessions
  Kept,     // a still-open last session always counts (the second range of the item comparison)
};

enum class MonthsWalked {
  Period,             // F4: every month from the period start's to the period end's
  YearOfPeriodStart,  // January to December of the period start's year
};

// One pass over a branch's tables: the period, its session rule and the months it reads.
struct Walk {
  RunPeriod period;
  SessionRule sessions = SessionRule::Period;
  OpenSessions open = OpenSessions::AsAsked;
  MonthsWalked months = MonthsWalked::Period;

  static Walk Over(RunPeriod period) { return Walk{period}; }
  static Walk Day(xb::Date day) { return Walk{{day, day}, SessionRule::Day}; }
  // The last day the walk covers: its day under SessionRule::Day, else its period's end.
  xb::Date LastDay() const { return sessions == SessionRule::Day ? period.start : period.end; }
};

enum class ZeroChecks {
  OutUnlessAsked,  // "NOT (TOTAL = 0)" unless IncludeZeroChecks
  AlwaysIn,        // checks with total 0 always read (discount modules)
};

enum class ProgressParts {
  PerBranch,  // pbAll: one part per branch (its total is the branch count)
  PerWalk,    // pbAll: its total multiplied by the number of walks, one part per walk
  PerMonth,   // pbAll: set per branch to the number of months, one part per month
};

// Which revenue centres the sales query keeps.
enum class RevenueCentres {
  Criteria,    // RCFilter: the criteria, on an interactive run within the user's rights
  RightsOnly,  // the user's rights alone (reports that offer no revenue-centre choice)
};

// The conditions of the sales query after the session part.
struct SalesConditions {
  std::vector<int64_t> payTypesOut{4, 5, 0};
  // Pay types left out instead when zero checks are included; nullopt: payTypesOut.
  std::optional<std::vector<int64_t>> payTypesOutWithZeroChecks;
  ZeroChecks zeroChecks = ZeroChecks::OutUnlessAsked;
  RevenueCentres revenueCentres = RevenueCentres::Criteria;
  std::optional<xb::Term> moduleCondition;  // further conditions of the module, ANDed last
};

// A monthly detail table read in step with the sales table: prefix + MMYY + ".DBF".
struct DetailTableSpec {
  enum class Access {
    Indexed,  // F7: through its BILL_NO index, built beside it when missing or stale
    Grouped,  // kept without an index: grouped by BILL_NO once per month table
  };
  std::string prefix;  // "PMT", "SDET", "TAX", "IDSC", "DSC"
  FieldList fields;    // fields the module reads from it
  Access access = Access::Indexed;
  bool optional = false;  // the month is worked without it (MonthTables::HasDetail tells)
};

// A yearly table read after each walk's months: prefix + YY + ".DBF" for every year of the
// walk's period, the rows whose `sessionField` lies in the walk's session range.
struct YearTableSpec {
  std::string prefix;        // "DRAW", "LOGIN"
  std::string sessionField;  // "SESSION_NO", "IN_SESS"
  FieldList fields;
};

// A branch list read once per branch: "REVCENT.DBF", "MENU.DBF", "PAGES.DBF", ...
struct ListTableSpec {
  std::string file;
  FieldList fields;
  // An index kept beside the list ("Menu.NTX" on REF_NO): created when missing, so the branch
  // folder holds it as the point-of-sale side expects, and never replaced. Empty: none.
  std::string indexFile = {};
  std::string indexKey = {};
};

// How the progress text writes the month being read: "03/17", or "0317" as the monthly menu mix
// and the delivery charges show it.
enum class ProgressMonth { MonthSlashYear, MonthYearDigits };

// What varies between modules (the defaults are the branch sales report's).
struct FrameParameters {
  SalesConditions sales;
  FieldList salesFields;                      // fields read per check
  std::vector<DetailTableSpec> detailTables;  // read in step with the sales table
  std::vector<YearTableSpec> yearTables;      // read after each walk's months
  std::vector<ListTableSpec> listTables;      // read once per branch, before its walks
  QString progressText = QStringLiteral("Sales of ");  // followed by the month as progressMonth writes it
  ProgressMonth progressMonth = ProgressMonth::MonthSlashYear;
  ProgressParts progressParts = ProgressParts::PerBranch;
  bool trimBranchName = true;  // EST_NAME trimmed, else as stored
};

// A branch list's live rows in record order; empty when the list is missing or unreadable.
class ListTable {
 public:
  ListTable();
  ListTable(ListTable&&) noexcept;
  ListTable& operator=(ListTable&&) noexcept;
  ~ListTable();

  int size() const { return static_cast<int>(rows_.size()); }
  bool empty() const { return rows_.empty(); }
  // Whether the table was there and read whole, even without a live row.
  bool found() const { return table_ != nullptr; }
  // The i-th live row (0-based, REQUIRES 0 <= i < size()); valid while the branch is read.
  RowView Row(int i) const;

 private:
  friend class CollectionFrame;
  std::unique_ptr<xb::Table> table_;
  std::unique_ptr<RowFields> fields_;
  std::vector<std::vector<uint8_t>> rows_;
};

// The branch being read.
struct Branch {
  int32_t CEN_NO = 0;
  int32_t EST_NO = 0;
  QString EST_NAME;
  std::filesystem::path folder;  // its data folder; empty when EST_DIR is empty
  bool folderFound = false;      // the folder exists: its tables are read
  std::vector<ListTable> lists;  // by the order of FrameParameters::listTables

  const ListTable& List(int i) const { return lists[static_cast<size_t>(i)]; }
};

// One walk of one branch, with the session range found for it.
struct BranchWalk {
  const Branch& branch;
  const Walk& walk;
  int index;              // of the walk in the list passed to Run
  SessionRange sessions;  // F3 (empty under SessionRule::None)
};

// The tables of the month being worked.
class MonthTables {
 public:
  MonthTables(const BranchWalk& walk, int year, int month) : walk(walk), branch(walk.branch), year(year), month(month) {}
  const BranchWalk& walk;
  const Branch& branch;
  const int year, month;
  // Whether the i-th detail table of FrameParameters::detailTables was read (an optional
  // table may be missing).
  bool HasDetail(int i) const { return details_[static_cast<size_t>(i)] != nullptr; }
  // The i-th detail table (REQUIRES HasDetail(i)).
  DetailTable& Detail(int i) { return *details_[static_cast<size_t>(i)]; }

 private:
  friend class CollectionFrame;
  std::vector<std::unique_ptr<DetailTable>> details_;
};

// The hooks through which a module reads and accumulates.
class FrameModule {
 public:
  virtual ~FrameModule() = default;
  virtual void BranchStarted(const Branch& branch) {}  // after F2 and the branch lists
  virtual void WalkStarted(const BranchWalk& walk) {}  // after F3 of the walk
  virtual void MonthStarted(MonthTables& month) {}     // after the sales query and F6
  // One check of the sales query's result, in record order.
  virtual void CheckRead(const RowView& check, MonthTables& month) = 0;
  // One row of the `table`-th yearly table whose session lies in the walk's range.
  virtual void YearRowRead(const RowView& row, int table, const BranchWalk& walk) {}
  virtual void WalkFinished(const BranchWalk& walk) {}  // after its months and yearly tables
  virtual void BranchFinished(const Branch& branch) {}  // after every walk: F8
};

// A module whose branches can be worked apart: for each branch it makes the hooks of that
// branch, an object that keeps what the branch finds and touches nothing shared (no dataset,
// no frame, nothing of the module that another branch changes) before its BranchFinished; what
// it warns of goes into the `warnings` it is given, never the run's. The frame asks for one per
// branch on the calling thread; each gets BranchStarted to WalkFinished of its branch, on a
// thread of the frame when the run has several, then BranchFinished on the calling thread in
// branch order, where it adds what it kept into the module's datasets and totals. Make the
// object small: what it needs for the branch's figures is made in BranchStarted, so only the
// branches being worked hold it.
class BranchWorks {
 public:
  virtual ~BranchWorks() = default;
  // `warnings` outlives the object: the branch's, replayed into the run's at its turn.
  virtual std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) = 0;
  // Called on the calling thread for every branch in branch order, once its row is read and
  // before any branch's work starts on a thread: where a module reads what the works of every
  // branch then only read (the first branch's menu). `warnings` is the branch's, as above.
  virtual void BranchRowRead(const Branch& branch, RunWarnings& warnings) {}
};

// The usual base of a module's work for one branch: the module, which it only reads (fields,
// options, choices) until its BranchFinished writes into it, and the branch's warnings.
template <typename Module>
class BranchWorkOf : public FrameModule {
 public:
  BranchWorkOf(Module& module, RunWarnings& warnings) : module_(module), warnings_(warnings) {}

 protected:
  Module& module_;
  RunWarnings& warnings_;
};

// The threads a collection uses unless told otherwise: the cores this process may run on (its
// CPU affinity), at least 1.
int CollectionCores();

class CollectionFrame {
 public:
  // `ctx`, `options` and `warnings` must outlive the frame.
  CollectionFrame(ReportContext& ctx, const ReportOptions& options, RunWarnings& warnings, FrameParameters params);
  ~CollectionFrame();

  // F1: handles every row of dmZR.tblESTBCNFG from its current one to its end (F2 to F8),
  // each branch with `walks` in their order, advancing pbAll. A missing or unreadable branch
  // folder or table goes into the run's warnings and the branch still gets its row; so does a
  // row whose number or date field (one the query tests or the module declared) holds
  // malformed text: the row is left out, never read as 0. An error while the rows of a
  // readable table are walked ends the run (with the first such error in branch order, once
  // every thread of the run has stopped).
  void Run(FrameModule& module, const std::vector<Walk>& walks);
  // How the branches of a BranchWorks module are worked: at once by the run's threads, or one
  // after another (each walk's months read at once), for a module whose merge is slower than its
  // reading, so that finished branches would only wait in memory for their turn.
  enum class Branches { AtOnce, InTurn };
  // The same for a module whose branches are worked apart, merged in branch order.
  void Run(BranchWorks& works, const std::vector<Walk>& walks, Branches branches = Branches::AtOnce);

  // The sales query of F5 for `sessions` under `rule` (ignored under SessionRule::None).
  xb::Term SalesQuery(SessionRule rule, const SessionRange& sessions) const;
  // The months of `walk`, as (year, month).
  static std::vector<std::pair<int, int>> Months(const Walk& walk);
  // A branch list of `branch` read on demand (for a module that reads a list only at some
  // branches): empty with a warning in `warnings` when missing or unreadable, empty when the
  // folder is missing. On the calling thread only (never from a branch's own work).
  ListTable ReadList(const Branch& branch, const ListTableSpec& spec, RunWarnings& warnings);
  const FrameParameters& params() const { return params_; }

 private:
  // Where the work of one branch reports: the module, the run's progress and warnings and the
  // frame's room when branches are worked one after another; the branch's own hooks, a record
  // of its progress and warnings (replayed in branch order) and a thread's room when they are
  // worked at once.
  // What one reader reads a month into: the scanner of its sales table (and of the lists, session
  // and yearly tables), kept for the run so that its memory grows to the largest tables read and
  // stays; and, for the months of a walk read at once, a room for each detail table. There a
  // month is read on one thread and freed on another, and the tables freed came back from the
  // allocator's pool of the thread that took them, so every thread's pool grew to several months'
  // tables; a room handed from month to month holds one. A thread that reads its months one after
  // another has no rooms: the month it frees goes back to its own pool, which serves its next.
  struct ReadRoom {
    xb::Scanner scanner;
    std::vector<DetailRoom> details;  // by FrameParameters::detailTables, or empty
  };
  struct Scope {
    FrameModule& hooks;
    ReportProgress& progress;
    RunWarnings& warnings;
    ReadRoom& room;
  };
  // One branch worked on a thread of its own, waiting for its turn to be merged.
  struct BranchJob;
  class RecordedProgress;

  // The branches one after another, each walk's months read by `threads` threads at once; the
  // hooks are `works`' work for each branch, or else `module`.
  void RunBranchesInTurn(FrameModule* module, BranchWorks* works, const std::vector<Walk>& walks, int threads);
  // The branches worked at once by up to `threads` threads.
  void RunBranchesAtOnce(BranchWorks& works, const std::vector<Walk>& walks, int threads);
  // The run's thread count, once the overall bar is sized when it counts walks.
  int StartRun(const std::vector<Walk>& walks);
  // F2 without the lists: the current row of tblESTBCNFG as a Branch (a missing folder is a
  // warning in `warnings`).
  Branch ReadBranchRow(RunWarnings& warnings) const;
  // F2 to F8 but BranchFinished for `branch` (its row read), its months read by `threads` threads.
  void WorkBranch(Branch& branch, const std::vector<Walk>& walks, const Scope& scope, int threads);
  ListTable ReadList(const Branch& branch, const ListTableSpec& spec, RunWarnings& warnings, xb::Scanner& scanner);
  // F3 for `branch` and `walk`; a missing year session table is a warning.
  SessionRange FindSessions(const Branch& branch, const Walk& walk, const Scope& scope);
  // F5 to F7 for one month of `walk`; a month whose sales (or required detail) table is
  // missing is skipped, with a warning when the session table shows sessions in that month, an
  // unreadable one with a warning; a table holding rows past its header's count is a warning.
  // Each table is read once: the checks come straight from the scan. Returns whether the month
  // was worked.
  bool WorkMonth(const BranchWalk& walk, int year, int month, const Scope& scope);
  // WorkMonth for every month of `walk` in order, their tables read by up to `threads`
  // threads at once (ahead of the month being handed to the hooks).
  void WorkMonths(const BranchWalk& walk, const Scope& scope, int threads);
  // The yearly tables of the walk's period (missing: a warning).
  void ReadYearTables(const BranchWalk& walk, const Scope& scope);

  std::filesystem::path BranchFolder(const QString& estDir) const;
  static void Unreadable(RunWarnings& warnings, const Branch& branch, const std::filesystem::path& file,
                         const std::string& reason);
  // A row of `file` left out for malformed text, as a warning; the second form: every row the
  // last scan of `scanner` left out.
  static void LeftOut(RunWarnings& warnings, const Branch& branch, const std::filesystem::path& file,
                      const xb::MalformedRow& row);
  static void LeftOut(RunWarnings& warnings, const xb::Scanner& scanner, const Branch& branch,
                      const std::filesystem::path& file);
  // A warning when `table` (read as `file`) holds rows past its header's count.
  static void CountPast(RunWarnings& warnings, const Branch& branch, const std::filesystem::path& file,
                        const xb::Table& table);
  // Runs `read` on `file` of `branch`, a table that exists: a table the engine cannot read
  // (damaged header or record, missing field, no permission) becomes a run warning and is
  // passed over; a query text the engine rejects is a fault of the program and ends the run.
  // Returns whether `read` finished.
  template <typename Read>
  static bool ReadOrWarn(RunWarnings& warnings, const Branch& branch, const std::filesystem::path& file, Read&& read);

  // One month's tables as read (on any thread) before they are handed to the module.
  struct MonthRead;
  // Reads the tables of a month into `read` with `room` (whose scanner then holds its checks and
  // whose detail rooms its detail tables, until `read` is done with); touches nothing of the
  // frame but its parameters and options, so months of a walk are read at once. What it could
  // not read is kept in `read`'s notes, in order.
  void ReadMonth(const BranchWalk& walk, const std::string& salesQuery, ReadRoom& room, MonthRead& read) const;
  // Puts `read`'s notes into the scope's warnings and hands its checks to the scope's hooks
  // (F6 and the hooks); rethrows what its read threw. Returns whether the month was worked.
  bool DeliverMonth(const BranchWalk& walk, MonthRead& read, const xb::Scanner& scanner, const Scope& scope);
  // Threads for the run: the context's count, or CollectionCores().
  int RunThreads() const;

  ReportContext& ctx_;
  const ReportOptions& options_;
  RunWarnings& warnings_;
  FrameParameters params_;
  // Reads every table of the run: its buffers grow to the largest tables and stay for the run.
  ReadRoom room_;
  // The months read ahead of the one handed to the module (or the branches worked at once), one
  // room each; made once for the run, so their buffers too are grown once and kept.
  std::vector<std::unique_ptr<ReadRoom>> aheadRooms_;
  // The threads that read them, started at the first walk that needs them and kept for the run.
  class ReaderThreads;
  std::unique_ptr<ReaderThreads> readers_;
};

}  // namespace orv::reports
