// The console's saves of several rows, as the engine reads them: a saver killed at any moment,
// or two consoles saving at once, leave the old set or the new one, never a mix; a mix an older
// version left is refused, never mailed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define ORV_PURGE_BEFORE_FORK 1
#endif
#endif

#include "console/tasks/task_rows.h"
#include "engine/saved_filter.h"
#include "engine/task_mailing.h"
#include "reports/filters/criteria.h"
#include "reports/filters/saved_filters.h"
#include "store/tests/store_fixture.h"
#include "testsupport/readers.h"

namespace orv::engine {
namespace {

using reports::CriterionRow;
namespace fs = std::filesystem;

constexpr int kFilterId = 4;
constexpr int kKillRounds = 200;
constexpr int kKillSeed = 20261214;
constexpr int kMostSavesBeforeKill = 1;  // whole saves a killed saver finishes first: 0 .. this
constexpr double kKillPointSpread = 1.2;  // the kill falls within this many save times after the last whole save
constexpr int kSavesPerSaver = 30;
constexpr int kTickLimitMs = 60000;
constexpr int kLockWaitMs = 60000;  // savers and readers wait for each other this long at most

// Two saves of one branch sales filter that differ in every row and in their number of rows.
const std::vector<CriterionRow> kOldCriteria = {
    {"DateRangID:", "6"}, {"Date:", "2017-01-01 - 2017-01-31"}, {"Details:", "False"}, {"Companies:", "1"},
    {"Branches:", "1,2"}, {"Open Sessions:", "False"}, {"Zero checks:", "False"}};
const std::vector<CriterionRow> kNewCriteria = {
    {"DateRangID:", "5"}, {"Date:", "2017-02-01 - 2017-02-28"}, {"Details:", "True"}, {"Companies:", "2"},
    {"Branches:", "3"},   {"Revenue Centers:", "4"},             {"Open Sessions:", "True"}, {"Zero checks:", "True"}};

// What the engine reads of task "weekly": its group, comment and report lines.
struct TaskSeen {
  int group = 0;
  QString comment;
  std::vector<std::pair<int, QString>> lines;
  bool operator==(const TaskSeen&) const = default;
};
const TaskSeen kOldTask{1, QStringLiteral("old"), {{3, QStringLiteral("Sales")}, {7, QStringLiteral("Items")}}};
const TaskSeen kNewTask{2, QStringLiteral("new"), {{9, QStringLiteral("Refunds")}}};

std::string Show(const std::vector<CriterionRow>& rows) {
  std::string s;
  for (const CriterionRow& r : rows) s += (r.name + "=" + r.value + "; ").toStdString();
  return s;
}

// A saver in a process of its own: `body` runs in a forked child and calls `tick` when it is about
// to save and after each whole save (each call reported on a pipe); the child exits with the
// body's status.
class Saver {
 public:
  using Body = std::function<int(const std::function<void()>& tick)>;
  explicit Saver(const Body& body) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
#ifdef ORV_PURGE_BEFORE_FORK
    // The sanitizer's quarantine of freed memory grows over hundreds of rounds, and every fork
    // copies its page tables: dropping it first keeps each round's fork as cheap as the first.
    __sanitizer_purge_allocator();
#endif
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const auto tick = [&] {
        const char c = 'S';
        (void)!::write(fds[1], &c, 1);
      };
      int status = 1;
      try {
        status = body(tick);
      } catch (...) {
        status = 2;
      }
      ::_exit(status);
    }
    ::close(fds[1]);
    ticks_ = fds[0];
  }
  ~Saver() {
    if (pid_ > 0) Kill();
    if (ticks_ >= 0) ::close(ticks_);
  }
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // Waits for the child's next tick; false when it did not come within the limit.
  bool Tick() {
    pollfd p{ticks_, POLLIN, 0};
    char c = 0;
    return ::poll(&p, 1, kTickLimitMs) == 1 && ::read(ticks_, &c, 1) == 1 && c == 'S';
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  // The child's exit status; -1 when a signal ended it.
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Whether the child has not exited yet (it stays waitable).
  bool Running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

 private:
  pid_t pid_ = -1;
  int ticks_ = -1;
};

class WholeSavesTest : public ::testing::Test {
 protected:
  WholeSavesTest() {
    store::testing::PlantRow(store_.Kq("FilterMaster.DBF"), {{"ID", kFilterId}, {"FilterName", QStringLiteral("Sales")}, {"ReportKey", 1}});
  }

  static store::Settings Patient() {
    store::Settings s;
    s.lockTimeoutMs = kLockWaitMs;
    return s;
  }

  // The child's work on its copy of the data module (no handle is open when it forks); `tick`
  // once it is ready to save.
  int InChild(const std::function<void()>& tick, const std::function<void(store::TdmZR&)>& work) {
    tick();
    work(*store_.dm);
    return 0;
  }

  // The saved filter as the engine replays it into tblFilters.
  std::vector<CriterionRow> Replayed() {
    store::TdmZR& dm = *store_.dm;
    const SavedFilter saved = ReplaySavedFilter(dm, kFilterId);
    EXPECT_EQ(saved.reportKey, 1);
    std::vector<CriterionRow> rows;
    data::MemDataset& f = dm.tblFilters;
    for (f.First(); !f.Eof(); f.Next())
      rows.push_back({f.FieldByName(QStringLiteral("FilterName")).AsString(), f.FieldByName(QStringLiteral("Filter")).AsString()});
    return rows;
  }

  // Task "weekly" as the engine finds it; exactly one row.
  TaskSeen EngineTask() {
    const std::vector<TaskRow> rows = FindTaskRows(*store_.dm, QStringLiteral("weekly"));
    EXPECT_EQ(rows.size(), 1u);
    if (rows.empty()) return {};
    TaskSeen seen{rows[0].groupId, rows[0].comment, {}};
    for (const ReportLine& l : rows[0].lines) seen.lines.emplace_back(l.filterId, l.name);
    return seen;
  }

  static void SaveTask(store::TdmZR& dm, const TaskSeen& t) {
    std::vector<console::SavedFilterRef> filters;
    for (const auto& [id, name] : t.lines) filters.push_back({id, name});
    console::SaveTask(dm, QStringLiteral("weekly"), console::TaskRecord{0, {}, t.group, 1, t.comment}, filters);
  }
  // The properties dialog's save: the task row found by name, then changed whole.
  static void UpdateTask(store::TdmZR& dm, const TaskSeen& t) {
    std::vector<console::SavedFilterRef> filters;
    for (const auto& [id, name] : t.lines) filters.push_back({id, name});
    const int id = console::FindTasks(dm, QStringLiteral("weekly")).at(0).id;
    console::UpdateTask(dm, id, t.group, t.comment, filters);
  }

  // Starts `saves` in a child kKillRounds times and kills it with SIGKILL at a random point: after
  // 0 .. kMostSavesBeforeKill whole saves (told by `saves` calling its `saved`), a random part of
  // a save's time later (fixed seed). After each kill `isNew` reads what the engine reads: true
  // for the new set, false for the old one, nullopt (a failure it reported) for a mix.
  using SavesForEver = std::function<void(store::TdmZR&, const std::function<void()>& saved)>;
  void KillSaverAtRandom(const SavesForEver& saves, const std::function<std::optional<bool>()>& isNew) {
    std::mt19937 random(kKillSeed);
    std::uniform_int_distribution<int> savesBefore(0, kMostSavesBeforeKill);
    std::uniform_real_distribution<double> partOfASave(0, kKillPointSpread);
    std::set<bool> seen;
    for (int round = 0; round < kKillRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      Saver saver([&](const std::function<void()>& tick) {
        return InChild(tick, [&](store::TdmZR& dm) { saves(dm, tick); });
      });
      ASSERT_TRUE(saver.Tick());  // ready
      const auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(saver.Tick());  // the first save is whole
      const auto saveTime = std::chrono::steady_clock::now() - start;
      for (int i = savesBefore(random); i > 0; --i) ASSERT_TRUE(saver.Tick());
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(saveTime * partOfASave(random)));
      saver.Kill();
      const std::optional<bool> read = isNew();
      ASSERT_TRUE(read.has_value());
      seen.insert(*read);
    }
    // The kills left both sides of a save's switch.
    EXPECT_EQ(seen.size(), 2u);
  }

  store::testing::Store store_{Patient()};
};

TEST_F(WholeSavesTest, ASavedFilterSaverKilledAnywhereLeavesTheOldOrTheNewCriteria) {
  reports::ReplaceSavedFilterCriteria(*store_.dm, kFilterId, kOldCriteria);
  KillSaverAtRandom(
      [](store::TdmZR& dm, const std::function<void()>& saved) {
        for (int i = 0;; ++i) {
          reports::ReplaceSavedFilterCriteria(dm, kFilterId, i % 2 == 0 ? kNewCriteria : kOldCriteria);
          saved();
        }
      },
      [&]() -> std::optional<bool> {
        const std::vector<CriterionRow> rows = Replayed();
        if (rows == kOldCriteria || rows == kNewCriteria) return rows == kNewCriteria;
        ADD_FAILURE() << "mixed criteria: " << Show(rows);
        return std::nullopt;
      });

  // The next save completes whatever a killed one left; an independent reader then sees the one set.
  reports::ReplaceSavedFilterCriteria(*store_.dm, kFilterId, kNewCriteria);
  EXPECT_FALSE(fs::exists(reports::PendingSaveFile(store_.Kq("FiltersDetail.DBF"))));
  std::vector<std::string> expected;
  for (const CriterionRow& r : kNewCriteria) expected.push_back(std::to_string(kFilterId) + "|" + (r.name + "|" + r.value).toStdString());
  EXPECT_EQ(testsupport::ReadDbfRows(store_.Kq("FiltersDetail.DBF"), "ID,FILTERNAME,FILTERVALU"), expected);
}

TEST_F(WholeSavesTest, ATaskSaverKilledAnywhereLeavesTheOldOrTheNewTask) {
  SaveTask(*store_.dm, kOldTask);
  KillSaverAtRandom(
      [](store::TdmZR& dm, const std::function<void()>& saved) {
        // The wizard's save and the properties dialog's, by turns.
        for (int i = 0;; ++i) {
          const TaskSeen& next = i % 2 == 0 ? kNewTask : kOldTask;
          if (i % 4 < 2) SaveTask(dm, next);
          else UpdateTask(dm, next);
          saved();
        }
      },
      [&]() -> std::optional<bool> {
        const TaskSeen task = EngineTask();
        if (task == kOldTask || task == kNewTask) return task == kNewTask;
        ADD_FAILURE() << "mixed task: group " << task.group << ", " << task.lines.size() << " line(s)";
        return std::nullopt;
      });
}

TEST_F(WholeSavesTest, TwoConsolesSavingAtOnceEachSucceedAndTheEngineSeesOneWholeSet) {
  reports::ReplaceSavedFilterCriteria(*store_.dm, kFilterId, kOldCriteria);
  SaveTask(*store_.dm, kOldTask);
  const auto saving = [&](const std::vector<CriterionRow>& criteria, const TaskSeen& task) {
    return [&, criteria, task](const std::function<void()>& tick) {
      return InChild(tick, [&](store::TdmZR& dm) {
        for (int i = 0; i < kSavesPerSaver; ++i) {
          reports::ReplaceSavedFilterCriteria(dm, kFilterId, criteria);
          SaveTask(dm, task);
        }
      });
    };
  };
  Saver a(saving(kOldCriteria, kOldTask));
  Saver b(saving(kNewCriteria, kNewTask));
  ASSERT_TRUE(a.Tick());
  ASSERT_TRUE(b.Tick());
  // The engine reads while both save, and once more when both are done.
  int reads = 0;
  for (bool last = false; !last; ++reads) {
    last = !a.Running() && !b.Running();
    const std::vector<CriterionRow> rows = Replayed();
    ASSERT_TRUE(rows == kOldCriteria || rows == kNewCriteria) << "read " << reads << ": " << Show(rows);
    const TaskSeen task = EngineTask();
    ASSERT_TRUE(task == kOldTask || task == kNewTask) << "read " << reads << ": group " << task.group;
  }
  // Every save of both was told it succeeded.
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  EXPECT_GT(reads, 1);
  EXPECT_EQ(testsupport::ReadDbfRows(store_.Kq("Task.DBF"), "TASKNAME").size(), 1u);
}

// Rows an older version left, and a save recorded by a saver that died before writing its rows.
TEST_F(WholeSavesTest, TheEngineRefusesCriteriaThatAreNotOneSaveAndFollowsADecidedSave) {
  const fs::path detail = store_.Kq("FiltersDetail.DBF");
  const auto plant = [&](int id, const std::vector<CriterionRow>& rows) {
    for (const CriterionRow& r : rows)
      store::testing::PlantRow(detail, {{"ID", id}, {"FilterName", r.name}, {"FilterValu", r.value}});
  };
  std::vector<CriterionRow> mixed(kNewCriteria.begin(), kNewCriteria.begin() + 3);  // a new save cut short ...
  mixed.insert(mixed.begin(), kOldCriteria.begin(), kOldCriteria.end());          // ... after the old rows
  const struct {
    const char* what;
    std::vector<CriterionRow> rows;
    const char* message;  // empty: replayed as planted
  } cases[] = {
      {"old and new rows of two saves", mixed, "holds the criterion \"DateRangID:\" twice"},
      {"no rows at all", {}, "has no criteria rows"},
      {"one whole save", kOldCriteria, ""},
  };
  int id = 10;
  int wholeId = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    store::testing::PlantRow(store_.Kq("FilterMaster.DBF"), {{"ID", id}, {"FilterName", QStringLiteral("Planted")}, {"ReportKey", 1}});
    plant(id, c.rows);
    if (*c.message == '\0') {
      wholeId = id;
      EXPECT_EQ(reports::SavedFilterCriteria(*store_.dm, store_.dm->tblFiltersDetailEng, id), c.rows);
      continue;
    }
    try {
      ReplaySavedFilter(*store_.dm, id);
      ADD_FAILURE() << "replayed";
    } catch (const reports::FilterError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Saved filter " + std::to_string(id)), std::string::npos) << e.what();
    }
  }

  // A saver that recorded its save and died with the table half written: the readers follow the
  // record, and the next save of any filter writes it into the table.
  reports::ReplaceSavedFilterCriteria(*store_.dm, kFilterId, kOldCriteria);
  {
    QFile record(QString::fromStdString(reports::PendingSaveFile(detail).string()));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    QByteArray json = "{\"id\": 4, \"rows\": [";
    for (size_t i = 0; i < kNewCriteria.size(); ++i)
      json += (i ? "," : "") + QStringLiteral("{\"name\": \"%1\", \"value\": \"%2\"}").arg(kNewCriteria[i].name, kNewCriteria[i].value).toUtf8();
    record.write(json + "]}");
  }
  store::testing::MarkDeletedById(detail, kFilterId);  // the first old row gone, as the saver died
  plant(kFilterId, {kNewCriteria[0]});
  EXPECT_EQ(Replayed(), kNewCriteria);
  EXPECT_EQ(reports::SavedFilterCriteria(*store_.dm, wholeId), kOldCriteria);  // other filters read from the table
  reports::ReplaceSavedFilterCriteria(*store_.dm, wholeId, kNewCriteria);
  EXPECT_FALSE(fs::exists(reports::PendingSaveFile(detail)));
  EXPECT_EQ(Replayed(), kNewCriteria);
  std::vector<std::string> onDisk;
  for (const std::string& row : testsupport::ReadDbfRows(detail, "ID,FILTERNAME"))
    if (row.rfind(std::to_string(kFilterId) + "|", 0) == 0) onDisk.push_back(row);
  EXPECT_EQ(onDisk.size(), kNewCriteria.size());
}

}  // namespace
}  // namespace orv::engine
