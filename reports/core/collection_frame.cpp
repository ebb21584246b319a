#include "reports/core/collection_frame.h"

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "data/field.h"
#include "reports/core/report_context.h"
#include "reports/core/report_options.h"
#include "reports/core/report_progress.h"
#include "reports/core/run_warnings.h"
#include "reporting/run_at_once.h"
#include "store/branch_folder.h"
#include "store/dm_zr.h"
#include "xbase/error.h"
#include "xbase/names.h"
#include "xbase/expr.h"
#include "xbase/ntx.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace orv::reports {

namespace {

void AndWith(std::optional<xb::Term>* acc, const xb::Term& t) { *acc = *acc ? (**acc && t) : t; }

QString MonthLabel(int year, int month, ProgressMonth form) {
  char buf[8];
  std::snprintf(buf, sizeof buf, form == ProgressMonth::MonthSlashYear ? "%02d/%02d" : "%02d%02d", month,
                ((year % 100) + 100) % 100);
  return QString::fromLatin1(buf);
}

xb::Term SessionsBetween(const std::string& field, const SessionRange& sessions) {
  using xb::Term;
  return Term::Field(field) >= Term::Int(sessions.first) && Term::Field(field) <= Term::Int(sessions.last);
}

// Runs `read`; a table the engine cannot read, or whose field has another type than the query
// reads, goes to `unreadable(reason)`, and the result is false. A query text the engine rejects
// otherwise is a fault of the program: it propagates.
template <typename Read, typename Unreadable>
bool ReadOr(Read&& read, Unreadable&& unreadable) {
  try {
    read();
    return true;
  } catch (const xb::FieldTypeError& e) {
    // The query is right for the table format; this table stores the field otherwise.
    unreadable(e.TableFault());
  } catch (const xb::ExpressionError&) {
    throw;
  } catch (const xb::XBaseError& e) {
    unreadable(std::string(e.what()));
  } catch (const fs::filesystem_error& e) {
    unreadable(std::string(e.what()));
  }
  return false;
}

// Stops the threads of a pass and waits for them on every way out of it, an exception too.
template <typename Readers>
struct StopAtEnd {
  Readers& readers;
  std::mutex& mutex;
  std::condition_variable& changed;
  bool& stop;
  ~StopAtEnd() {
    {
      std::lock_guard<std::mutex> guard(mutex);
      stop = true;
    }
    changed.notify_all();
    readers.Wait();
  }
};

// Asks the kernel to read `file` into its cache now, in the background, so its pages are there
// when it is read. A hint: a file it cannot open is read, or found missing, as usual.
void ReadAheadHint(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  ::close(fd);
}

}  // namespace

ListTable::ListTable() = default;
ListTable::ListTable(ListTable&&) noexcept = default;
ListTable& ListTable::operator=(ListTable&&) noexcept = default;
ListTable::~ListTable() = default;

RowView ListTable::Row(int i) const { return RowView{rows_[static_cast<size_t>(i)].data(), fields_.get()}; }

// Threads that run one task at a time, each on as many of them as asked. Starting a thread costs
// a tenth of a millisecond and more on a busy machine, a cost paid per branch when the readers of
// a walk were started for it; these are started once and kept until the frame ends.
class CollectionFrame::ReaderThreads {
 public:
  ReaderThreads() = default;
  ReaderThreads(const ReaderThreads&) = delete;
  ReaderThreads& operator=(const ReaderThreads&) = delete;
  ~ReaderThreads() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Runs `task` on `copies` threads at once, starting the threads still missing. REQUIRES: the
  // previous task was waited for; `task` does not throw and lives until Wait returns.
  void Start(const std::function<void()>& task, int copies) {
    std::lock_guard<std::mutex> guard(mutex_);
    while (static_cast<int>(threads_.size()) < copies) threads_.emplace_back([this] { Serve(); });
    task_ = &task;
    pending_ = copies;
    wake_.notify_all();
  }
  // Returns once every copy of the task started has returned.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0 && running_ == 0; });
    task_ = nullptr;
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || pending_ > 0; });
      if (quit_) return;
      --pending_;
      ++running_;
      const std::function<void()>& task = *task_;
      lock.unlock();
      task();
      lock.lock();
      --running_;
      if (pending_ == 0 && running_ == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void()>* task_ = nullptr;
  int pending_ = 0;  // copies of the task not yet taken by a thread
  int running_ = 0;  // copies being run
  bool quit_ = false;
};

// The progress calls of a branch worked on a thread of its own, kept in order and made on the
// run's progress when the branch's turn comes. A run of steps is kept as one entry.
class CollectionFrame::RecordedProgress : public ReportProgress {
 public:
  void SetAllTotal(int parts) override { calls_.push_back({Call::AllTotal, parts}); }
  void SetAllComplete(int parts) override { calls_.push_back({Call::AllComplete, parts}); }
  void StepAll() override { Step(Call::StepAll); }
  void SetSubTotal(int parts) override { calls_.push_back({Call::SubTotal, parts}); }
  void SetSubComplete(int parts) override { calls_.push_back({Call::SubComplete, parts}); }
  void StepSub() override { Step(Call::StepSub); }
  void SetSubText(const QString& text) override { calls_.push_back({Call::SubText, 0, text}); }
  void Show() override { calls_.push_back({Call::Show}); }
  void Hide() override { calls_.push_back({Call::Hide}); }
  void ProcessPendingEvents() override { calls_.push_back({Call::Events}); }

  void ReplayOn(ReportProgress& progress) const {
    for (const Entry& e : calls_) {
      switch (e.call) {
        case Call::AllTotal: progress.SetAllTotal(e.parts); break;
        case Call::AllComplete: progress.SetAllComplete(e.parts); break;
        case Call::StepAll: for (int i = 0; i < e.parts; ++i) progress.StepAll(); break;
        case Call::SubTotal: progress.SetSubTotal(e.parts); break;
        case Call::SubComplete: progress.SetSubComplete(e.parts); break;
        case Call::StepSub: for (int i = 0; i < e.parts; ++i) progress.StepSub(); break;
        case Call::SubText: progress.SetSubText(e.text); break;
        case Call::Show: progress.Show(); break;
        case Call::Hide: progress.Hide(); break;
        case Call::Events: progress.ProcessPendingEvents(); break;
      }
    }
  }

 private:
  enum class Call { AllTotal, AllComplete, StepAll, SubTotal, SubComplete, StepSub, SubText, Show, Hide, Events };
  struct Entry {
    Call call;
    int parts = 0;  // the count set, or the steps of a run of steps
    QString text = {};
  };
  void Step(Call call) {
    if (!calls_.empty() && calls_.back().call == call) ++calls_.back().parts;
    else calls_.push_back({call, 1});
  }
  std::vector<Entry> calls_;
};

struct CollectionFrame::BranchJob {
  Branch branch;
  std::unique_ptr<FrameModule> work;
  RunWarnings warnings;
  RecordedProgress progress;
  std::exception_ptr error;  // what its work threw; the branches after it are not merged
};

CollectionFrame::CollectionFrame(ReportContext& ctx, const ReportOptions& options, RunWarnings& warnings,
                                 FrameParameters params)
    : ctx_(ctx), options_(options), warnings_(warnings), params_(std::move(params)) {}

CollectionFrame::~CollectionFrame() = default;

int CollectionFrame::StartRun(const std::vector<Walk>& walks) {
  if (params_.progressParts == ProgressParts::PerWalk)
    ctx_.progress.SetAllTotal(ctx_.dm.tblESTBCNFG.RecordCount() * static_cast<int>(walks.size()));
  return RunThreads();  // once per run: every walk reads with the same pool size
}

void CollectionFrame::Run(FrameModule& module, const std::vector<Walk>& walks) {
  RunBranchesInTurn(&module, nullptr, walks, StartRun(walks));
}

void CollectionFrame::Run(BranchWorks& works, const std::vector<Walk>& walks, Branches branches) {
  const int threads = StartRun(walks);
  // A single branch is worked alone: its months are read at once instead.
  if (branches == Branches::AtOnce && threads > 1 && ctx_.dm.tblESTBCNFG.RecordCount() > 1)
    return RunBranchesAtOnce(works, walks, threads);
  RunBranchesInTurn(nullptr, &works, walks, threads);
}

void CollectionFrame::RunBranchesInTurn(FrameModule* module, BranchWorks* works, const std::vector<Walk>& walks,
                                        int threads) {
  // With a core to spare, a list or yearly table is read a chunk ahead of its tests (the months
  // of a walk already overlap on the pool).
  room_.scanner.SetReadAhead(threads > 1);
  data::DbfDataset& branches = ctx_.dm.tblESTBCNFG;
  while (!branches.Eof()) {
    Branch branch = ReadBranchRow(warnings_);
    if (works) works->BranchRowRead(branch, warnings_);
    const std::unique_ptr<FrameModule> work = works ? works->NewBranchWork(warnings_) : nullptr;
    FrameModule& hooks = work ? *work : *module;
    WorkBranch(branch, walks, Scope{hooks, ctx_.progress, warnings_, room_}, threads);
    hooks.BranchFinished(branch);
    branches.Next();
    if (params_.progressParts == ProgressParts::PerBranch) ctx_.progress.StepAll();
  }
}

void CollectionFrame::RunBranchesAtOnce(BranchWorks& works, const std::vector<Walk>& walks, int threads) {
  // The branch rows are read here (the dataset is this thread's), each with its own work.
  std::vector<std::unique_ptr<BranchJob>> jobs;
  data::DbfDataset& branches = ctx_.dm.tblESTBCNFG;
  for (; !branches.Eof(); branches.Next()) {
    auto job = std::make_unique<BranchJob>();
    job->branch = ReadBranchRow(job->warnings);
    works.BranchRowRead(job->branch, job->warnings);
    job->work = works.NewBranchWork(job->warnings);
    jobs.push_back(std::move(job));
  }
  const int count = static_cast<int>(jobs.size());
  const int workers = std::min(threads, count);
  // Branches are worked at most `window` ahead of the one being merged: what waits to be
  // merged stays a few branches' figures however many branches the run reads.
  const int window = 2 * workers;
  while (static_cast<int>(aheadRooms_.size()) < workers) aheadRooms_.push_back(std::make_unique<ReadRoom>());
  std::vector<char> ready(static_cast<size_t>(count), 0);
  std::mutex mutex;
  std::condition_variable changed;
  int next = 0, merged = 0, started = 0;
  bool stop = false;

  const std::function<void()> work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    ReadRoom& room = *aheadRooms_[static_cast<size_t>(started++)];
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= count || next < merged + window; });
      if (stop || next >= count) return;
      const int i = next++;
      BranchJob& job = *jobs[static_cast<size_t>(i)];
      lock.unlock();
      try {
        // The cores are busy with branches: each walk's months are read in turn.
        WorkBranch(job.branch, walks, Scope{*job.work, job.progress, job.warnings, room}, 1);
      } catch (...) {
        job.error = std::current_exception();
      }
      lock.lock();
      ready[static_cast<size_t>(i)] = 1;
      changed.notify_all();
    }
  };
  if (!readers_) readers_ = std::make_unique<ReaderThreads>();
  StopAtEnd<ReaderThreads> stopAtEnd{*readers_, mutex, changed, stop};
  readers_->Start(work, workers);

  for (int i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return ready[static_cast<size_t>(i)] != 0; });
    }
    BranchJob& job = *jobs[static_cast<size_t>(i)];
    // The branch's turn: what it found goes where a one-thread run puts it, in the same order.
    for (const QString& message : job.warnings.messages()) warnings_.General(message);
    job.progress.ReplayOn(ctx_.progress);
    if (job.error) std::rethrow_exception(job.error);
    job.work->BranchFinished(job.branch);
    if (params_.progressParts == ProgressParts::PerBranch) ctx_.progress.StepAll();
    jobs[static_cast<size_t>(i)].reset();  // its figures are merged: freed before the next
    {
      std::lock_guard<std::mutex> guard(mutex);
      merged = i + 1;
    }
    changed.notify_all();
  }
}

Branch CollectionFrame::ReadBranchRow(RunWarnings& warnings) const {
  data::DbfDataset& row = ctx_.dm.tblESTBCNFG;
  Branch b;
  b.CEN_NO = row.FieldByName(QStringLiteral("CEN_NO")).AsInteger();
  b.EST_NO = row.FieldByName(QStringLiteral("EST_NO")).AsInteger();
  const QString name = row.FieldByName(QStringLiteral("EST_NAME")).AsString();
  b.EST_NAME = params_.trimBranchName ? name.trimmed() : name;
  b.folder = BranchFolder(row.FieldByName(QStringLiteral("EST_DIR")).AsString());
  std::error_code ec;
  b.folderFound = !b.folder.empty() && fs::is_directory(b.folder, ec);
  if (!b.folderFound) warnings.FolderMissing(b.EST_NO, b.EST_NAME, b.folder);
  // Branch tables are named relative to dbLoc from here on.
  ctx_.dm.dbLoc.SetFolder(QString::fromStdString(b.folder.string()));
  return b;
}

void CollectionFrame::WorkBranch(Branch& branch, const std::vector<Walk>& walks, const Scope& scope, int threads) {
  for (const ListTableSpec& spec : params_.listTables) branch.lists.push_back(ReadList(branch, spec, scope.warnings, scope.room.scanner));
  scope.hooks.BranchStarted(branch);
  if (params_.progressParts == ProgressParts::PerMonth) {
    size_t months = 0;
    for (const Walk& w : walks) months += Months(w).size();
    scope.progress.SetAllTotal(static_cast<int>(months));
    scope.progress.SetAllComplete(0);
  }
  for (size_t i = 0; i < walks.size(); ++i) {
    const BranchWalk walk{branch, walks[i], static_cast<int>(i), FindSessions(branch, walks[i], scope)};
    scope.hooks.WalkStarted(walk);
    const bool readable = branch.folderFound && (walk.walk.sessions == SessionRule::None || !walk.sessions.empty());
    if (readable) {
      WorkMonths(walk, scope, threads);
      ReadYearTables(walk, scope);
    } else if (params_.progressParts == ProgressParts::PerMonth) {
      for (size_t m = Months(walk.walk).size(); m > 0; --m) scope.progress.StepAll();
    }
    scope.hooks.WalkFinished(walk);
    if (params_.progressParts == ProgressParts::PerWalk) scope.progress.StepAll();
  }
}

fs::path CollectionFrame::BranchFolder(const QString& estDir) const { return store::BranchFolder(ctx_.dm, estDir); }

void CollectionFrame::Unreadable(RunWarnings& warnings, const Branch& branch, const fs::path& file,
                                 const std::string& reason) {
  warnings.TableUnreadable(branch.EST_NO, branch.EST_NAME, file, QString::fromStdString(reason));
}

void CollectionFrame::LeftOut(RunWarnings& warnings, const Branch& branch, const fs::path& file,
                              const xb::MalformedRow& row) {
  if (row.field) {
    warnings.MalformedField(branch.EST_NO, branch.EST_NAME, file, row.recno, *row.field, row.text);
    return;
  }
  warnings.Branch(branch.EST_NO, branch.EST_NAME,
                  QStringLiteral("record %1 of %2 holds malformed text; the row was left out")
                      .arg(row.recno)
                      .arg(QString::fromStdString(file.string())));
}

void CollectionFrame::LeftOut(RunWarnings& warnings, const xb::Scanner& scanner, const Branch& branch,
                              const fs::path& file) {
  for (const xb::MalformedRow& row : scanner.malformed()) LeftOut(warnings, branch, file, row);
}

void CollectionFrame::CountPast(RunWarnings& warnings, const Branch& branch, const fs::path& file,
                                const xb::Table& table) {
  if (const uint32_t past = table.RecordsPastCount()) warnings.RowsPastCount(branch.EST_NO, branch.EST_NAME, file, past);
}

template <typename Read>
bool CollectionFrame::ReadOrWarn(RunWarnings& warnings, const Branch& branch, const fs::path& file, Read&& read) {
  return ReadOr(read, [&](const std::string& why) { Unreadable(warnings, branch, file, why); });
}

ListTable CollectionFrame::ReadList(const Branch& branch, const ListTableSpec& spec, RunWarnings& warnings) {
  return ReadList(branch, spec, warnings, room_.scanner);  // the calling thread's own
}

ListTable CollectionFrame::ReadList(const Branch& branch, const ListTableSpec& spec, RunWarnings& warnings,
                                    xb::Scanner& scanner) {
  ListTable list;
  if (!branch.folderFound) return list;  // the folder's warning says it all
  const fs::path file = xb::ResolveInFolder(branch.folder, spec.file);
  if (!xb::IsRegularFile(file)) {
    warnings.TableMissing(branch.EST_NO, branch.EST_NAME, file);
    return list;
  }
  const bool read = ReadOrWarn(warnings, branch, file, [&] {
    list.table_ = xb::Table::Open(file, xb::OpenMode::ReadOnly, ctx_.dm.session.options());
    list.fields_ = std::make_unique<RowFields>(*list.table_, spec.fields);
    // Created when missing; one already there is the point-of-sale side's and stays as it is.
    if (!spec.indexFile.empty())
      xb::NtxIndex::Create(*list.table_, spec.indexKey, xb::ResolveInFolder(branch.folder, spec.indexFile));
    scanner.Select(*list.table_, nullptr, &list.fields_->check());
    const size_t length = static_cast<size_t>(list.table_->recordLength());
    list.rows_.reserve(scanner.Count());
    for (uint32_t i = 0; i < scanner.Count(); ++i) list.rows_.emplace_back(scanner.Record(i), scanner.Record(i) + length);
  });
  if (read) {
    LeftOut(warnings, scanner, branch, file);
    CountPast(warnings, branch, file, *list.table_);
  }
  // Never part of a list: a list that could not be read whole is empty.
  return read ? std::move(list) : ListTable{};
}

SessionRange CollectionFrame::FindSessions(const Branch& branch, const Walk& walk, const Scope& scope) {
  if (walk.sessions == SessionRule::None || !branch.folderFound) return {};
  const bool includeOpen = walk.open == OpenSessions::Kept || options_.IncludeOpenSessions;
  // A single day is one query "DATE_START = <day>" on its year's table.
  RunWarnings& warnings = scope.warnings;
  SessionTableNotes notes;
  notes.missing = [&](const fs::path& file) { warnings.TableMissing(branch.EST_NO, branch.EST_NAME, file); };
  notes.unreadable = [&](const fs::path& file, const std::string& why) { Unreadable(warnings, branch, file, why); };
  notes.malformed = [&](const fs::path& file, const xb::MalformedRow& row) { LeftOut(warnings, branch, file, row); };
  notes.read = [&](const fs::path& file, const xb::Table& table) { CountPast(warnings, branch, file, table); };
  return FindSessionRange(branch.folder, walk.period.start, walk.LastDay(), includeOpen, ctx_.dm.session.options(),
                          scope.room.scanner, notes);
}

std::vector<std::pair<int, int>> CollectionFrame::Months(const Walk& walk) {
  std::vector<std::pair<int, int>> out;
  if (walk.months == MonthsWalked::YearOfPeriodStart) {
    for (int m = 1; m <= 12; ++m) out.emplace_back(walk.period.start.Year(), m);
    return out;
  }
  const xb::Date from = walk.period.start;
  const xb::Date to = walk.LastDay();
  const int first = from.Year() * 12 + from.Month() - 1;
  const int last = to.Year() * 12 + to.Month() - 1;
  for (int i = first; i <= last; ++i) out.emplace_back(i / 12, i % 12 + 1);
  return out;
}

xb::Term CollectionFrame::SalesQuery(SessionRule rule, const SessionRange& sessions) const {
  using xb::Term;
  const SalesConditions& c = params_.sales;
  std::optional<Term> q;
  if (rule != SessionRule::None) q = SessionsBetween("SESSION_NO", sessions);
  const bool zeroIn = c.zeroChecks == ZeroChecks::AlwaysIn || options_.IncludeZeroChecks;
  if (!zeroIn) AndWith(&q, !(Term::Field("TOTAL") == Term::Int(0)));
  const std::vector<int64_t>& payOut =
      zeroIn && c.payTypesOutWithZeroChecks ? *c.payTypesOutWithZeroChecks : c.payTypesOut;
  if (!payOut.empty()) AndWith(&q, !Term::AnyOf(Term::Field("PAY_TYPE"), payOut));
  const std::optional<Term> rc =
      c.revenueCentres == RevenueCentres::Criteria ? options_.RCFilter() : options_.RevCenterRightsFilter();
  if (rc) AndWith(&q, *rc);
  if (c.moduleCondition) AndWith(&q, *c.moduleCondition);
  return q ? *q : Term::Bool(true);
}

struct CollectionFrame::MonthRead {
  // A table that could not be read (reason), or a row of it left out for malformed text (row).
  struct Note {
    fs::path file;
    std::string reason;
    std::optional<xb::MalformedRow> row;
    bool missing = false;   // the month's table is missing while sessions opened in the month
    uint32_t rowsPast = 0;  // rows the file holds past its header's count
  };
  int year = 0, month = 0;
  bool worked = false;
  std::unique_ptr<xb::Table> sales;
  std::optional<RowFields> fields;
  std::vector<std::unique_ptr<DetailTable>> details;
  std::vector<Note> notes;
  std::exception_ptr error;  // what the read threw (a query the engine rejects, no memory)
};

void CollectionFrame::ReadMonth(const BranchWalk& walk, const std::string& salesQuery, ReadRoom& room,
                                MonthRead& read) const {
  xb::Scanner& scanner = room.scanner;
  const Branch& branch = walk.branch;
  // F5: the month is worked only when its sales table (and every required detail table) exists.
  // A month in which the session table shows sessions has sales: a table missing there is named.
  const bool hadSessions = walk.sessions.HasSessionsIn(read.year, read.month);
  const auto missing = [&](const fs::path& file) {
    if (hadSessions) read.notes.push_back({file, {}, std::nullopt, true});
  };
  const fs::path salesPath = xb::ResolveInFolder(branch.folder, MonthTableName("SLS", read.year, read.month));
  if (!xb::IsRegularFile(salesPath)) return missing(salesPath);
  std::vector<fs::path> detailPaths;  // by detailTables; empty for an optional table that is missing
  for (const DetailTableSpec& d : params_.detailTables) {
    fs::path path = xb::ResolveInFolder(branch.folder, MonthTableName(d.prefix.c_str(), read.year, read.month));
    if (!xb::IsRegularFile(path)) {
      if (!d.optional) return missing(path);
      path.clear();
    }
    detailPaths.push_back(std::move(path));
  }
  // The detail tables are read once the sales table's scan is done: the disk fetches them
  // while it computes.
  for (const fs::path& path : detailPaths)
    if (!path.empty()) ReadAheadHint(path);
  const auto countPast = [&](const fs::path& file, const xb::Table& table) {
    if (const uint32_t past = table.RecordsPastCount()) read.notes.push_back({file, {}, std::nullopt, false, past});
  };

  const xb::Options& options = ctx_.dm.session.options();
  auto note = [&](const fs::path& file) {
    return [&read, file](const std::string& why) { read.notes.push_back({file, why, std::nullopt}); };
  };
  if (!ReadOr([&] {
        read.sales = xb::Table::Open(salesPath, xb::OpenMode::ReadOnly, options);
        const xb::Expression checks =
            xb::Expression::Compile(salesQuery, read.sales->fields(), read.sales->codec(), read.sales->options());
        read.fields.emplace(*read.sales, params_.salesFields);
        scanner.Select(*read.sales, &checks, &read.fields->check());
      }, note(salesPath)))
    return;
  countPast(salesPath, *read.sales);
  for (const xb::MalformedRow& row : scanner.malformed()) read.notes.push_back({salesPath, {}, row});

  // F7: detail tables with their BILL_NO index, built when missing or stale, or grouped.
  for (size_t i = 0; i < params_.detailTables.size(); ++i) {
    const DetailTableSpec& d = params_.detailTables[i];
    const fs::path& path = detailPaths[i];
    std::unique_ptr<DetailTable>& detail = read.details.emplace_back();
    if (path.empty()) continue;  // optional and missing
    const bool done = ReadOr([&] {
      const fs::path index =
          d.access == DetailTableSpec::Access::Grouped
              ? fs::path()
              : xb::ResolveInFolder(branch.folder, MonthTableName(d.prefix.c_str(), read.year, read.month, ".NTX"));
      DetailRoom* detailRoom = room.details.empty() ? nullptr : &room.details[i];
      detail = index.empty() ? std::make_unique<DetailTable>(path, d.fields, options, detailRoom)
                             : std::make_unique<DetailTable>(path, index, d.fields, options, detailRoom);
    }, note(path));
    if (!done && !d.optional) return;
    if (!detail) continue;
    countPast(path, detail->table());
    for (const xb::MalformedRow& row : detail->malformed()) read.notes.push_back({path, {}, row});
  }
  read.worked = true;
}

bool CollectionFrame::DeliverMonth(const BranchWalk& walk, MonthRead& read, const xb::Scanner& scanner,
                                   const Scope& scope) {
  const Branch& branch = walk.branch;
  RunWarnings& warnings = scope.warnings;
  for (const MonthRead::Note& note : read.notes) {
    if (note.row) LeftOut(warnings, branch, note.file, *note.row);
    else if (note.missing) warnings.MonthTableMissing(branch.EST_NO, branch.EST_NAME, note.file, read.year, read.month);
    else if (note.rowsPast > 0) warnings.RowsPastCount(branch.EST_NO, branch.EST_NAME, note.file, note.rowsPast);
    else Unreadable(warnings, branch, note.file, note.reason);
  }
  if (read.error) std::rethrow_exception(read.error);
  if (!read.worked) return false;

  MonthTables tables(walk, read.year, read.month);
  tables.details_ = std::move(read.details);

  // F6: once per worked month, right after the sales query.
  ReportProgress& progress = scope.progress;
  const uint32_t count = scanner.Count();
  progress.SetSubTotal(static_cast<int>(count));
  progress.SetSubComplete(0);
  progress.SetSubText(params_.progressText + MonthLabel(read.year, read.month, params_.progressMonth));
  progress.ProcessPendingEvents();

  scope.hooks.MonthStarted(tables);
  for (uint32_t i = 0; i < count; ++i) {
    scope.hooks.CheckRead(RowView{scanner.Record(i), &*read.fields, scanner.Values(i)}, tables);
    progress.StepSub();
  }
  return true;
}

bool CollectionFrame::WorkMonth(const BranchWalk& walk, int year, int month, const Scope& scope) {
  MonthRead read;
  read.year = year;
  read.month = month;
  try {
    ReadMonth(walk, SalesQuery(walk.walk.sessions, walk.sessions).text(), scope.room, read);
  } catch (...) {
    read.error = std::current_exception();
  }
  return DeliverMonth(walk, read, scope.room.scanner, scope);
}

int CollectionFrame::RunThreads() const { return ctx_.collectionThreads > 0 ? ctx_.collectionThreads : CollectionCores(); }

int CollectionCores() { return reporting::UsableCores(); }

void CollectionFrame::WorkMonths(const BranchWalk& walk, const Scope& scope, int threads) {
  const std::vector<std::pair<int, int>> months = Months(walk.walk);
  const int count = static_cast<int>(months.size());
  const bool perMonth = params_.progressParts == ProgressParts::PerMonth;
  const int workers = std::min(threads, count) - 1;  // besides this thread's own reading
  if (workers <= 0) {
    for (const auto& [year, month] : months) {
      WorkMonth(walk, year, month, scope);
      if (perMonth) scope.progress.StepAll();
    }
    return;
  }
  // Months are read at most `window` ahead of the one handed to the module: memory stays
  // `window` months' tables whatever the period's length. One room a thread: every reader has a
  // month to read while this thread hands one over; twice that held twice the tables and read
  // no faster.
  const int window = workers + 1;
  while (static_cast<int>(aheadRooms_.size()) < window) aheadRooms_.push_back(std::make_unique<ReadRoom>());
  for (int i = 0; i < window; ++i) aheadRooms_[static_cast<size_t>(i)]->details.resize(params_.detailTables.size());
  const std::string query = SalesQuery(walk.walk.sessions, walk.sessions).text();
  std::vector<MonthRead> reads(static_cast<size_t>(window));
  std::vector<char> ready(static_cast<size_t>(count), 0);
  std::mutex mutex;
  std::condition_variable changed;
  int next = 0, handed = 0;
  bool stop = false;

  // Takes the next month to read, or -1 when there is none (or the walk stopped).
  auto take = [&](std::unique_lock<std::mutex>& lock) {
    changed.wait(lock, [&] { return stop || next >= count || next < handed + window; });
    return stop || next >= count ? -1 : next++;
  };
  auto readOne = [&](int i) {
    MonthRead& read = reads[static_cast<size_t>(i % window)];
    try {
      ReadMonth(walk, query, *aheadRooms_[static_cast<size_t>(i % window)], read);
    } catch (...) {
      read.error = std::current_exception();
    }
  };
  const std::function<void()> work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (int i; (i = take(lock)) >= 0;) {
      lock.unlock();
      readOne(i);
      lock.lock();
      ready[static_cast<size_t>(i)] = 1;
      changed.notify_all();
    }
  };
  if (!readers_) readers_ = std::make_unique<ReaderThreads>();
  StopAtEnd<ReaderThreads> stopAtEnd{*readers_, mutex, changed, stop};
  for (int i = 0; i < window && i < count; ++i) {
    reads[static_cast<size_t>(i)].year = months[static_cast<size_t>(i)].first;
    reads[static_cast<size_t>(i)].month = months[static_cast<size_t>(i)].second;
  }
  readers_->Start(work, workers);

  for (int i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      // This thread reads too while its month is not ready.
      while (!ready[static_cast<size_t>(i)]) {
        if (next < count && next < handed + window) {
          const int mine = next++;
          lock.unlock();
          readOne(mine);
          lock.lock();
          ready[static_cast<size_t>(mine)] = 1;
          changed.notify_all();
        } else {
          changed.wait(lock);
        }
      }
    }
    MonthRead& read = reads[static_cast<size_t>(i % window)];
    DeliverMonth(walk, read, aheadRooms_[static_cast<size_t>(i % window)]->scanner, scope);
    if (perMonth) scope.progress.StepAll();
    // The slot takes the month `window` ahead.
    read = MonthRead{};
    if (i + window < count) {
      read.year = months[static_cast<size_t>(i + window)].first;
      read.month = months[static_cast<size_t>(i + window)].second;
    }
    {
      std::lock_guard<std::mutex> guard(mutex);
      handed = i + 1;
    }
    changed.notify_all();
  }
}

void CollectionFrame::ReadYearTables(const BranchWalk& walk, const Scope& scope) {
  const Branch& branch = walk.branch;
  for (size_t t = 0; t < params_.yearTables.size(); ++t) {
    const YearTableSpec& spec = params_.yearTables[t];
    std::optional<xb::Term> inRange;
    if (walk.walk.sessions != SessionRule::None) inRange = SessionsBetween(spec.sessionField, walk.sessions);
    for (int year = walk.walk.period.start.Year(); year <= walk.walk.period.end.Year(); ++year) {
      const std::string name = YearTableName(spec.prefix.c_str(), year);
      const fs::path path = xb::ResolveInFolder(branch.folder, name);
      if (!xb::IsRegularFile(path)) {
        scope.warnings.TableMissing(branch.EST_NO, branch.EST_NAME, path);
        continue;
      }
      std::unique_ptr<xb::Table> table;
      std::optional<RowFields> fields;
      xb::Scanner& scanner = scope.room.scanner;
      if (!ReadOrWarn(scope.warnings, branch, path, [&] {
            table = xb::Table::Open(path, xb::OpenMode::ReadOnly, ctx_.dm.session.options());
            std::optional<xb::Expression> rows;
            if (inRange) rows = xb::Expression::Compile(inRange->text(), table->fields(), table->codec(), table->options());
            fields.emplace(*table, spec.fields);
            scanner.Select(*table, rows ? &*rows : nullptr, &fields->check());
          }))
        continue;
      LeftOut(scope.warnings, scanner, branch, path);
      CountPast(scope.warnings, branch, path, *table);
      for (uint32_t i = 0; i < scanner.Count(); ++i)
        scope.hooks.YearRowRead(RowView{scanner.Record(i), &*fields}, static_cast<int>(t), walk);
    }
  }
}

}  // namespace orv::reports
