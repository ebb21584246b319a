// Progress counted in parts: the parts complete never leave 0 .. the total, whatever order the
// collection sets and steps them in (the console's bars and the headless progress share it).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "reports/core/report_progress.h"

namespace orv::reports {
namespace {

// One scenario: apply makes its calls on a fresh PartsCount, and total and complete are the values
// expected afterwards.
struct PartsCase {
  const char* what;
  std::function<void(PartsCount&)> apply;
  int total, complete;
};

TEST(PartsCount, StaysWithinItsTotal) {
  const std::vector<PartsCase> cases = {
      {"new: nothing", [](PartsCount&) {}, 0, 0},
      {"steps up to the total and no further",
       [](PartsCount& p) {
         p.SetTotal(2);
         EXPECT_TRUE(p.Step());
         EXPECT_TRUE(p.Step());
         // A third step on a total of 2 reports false and leaves complete at 2.
         EXPECT_FALSE(p.Step());
       },
       2, 2},
      {"no step without parts", [](PartsCount& p) { EXPECT_FALSE(p.Step()); }, 0, 0},
      {"a negative total counts as none", [](PartsCount& p) { p.SetTotal(-3); }, 0, 0},
      {"a smaller total clamps the parts complete",
       [](PartsCount& p) {
         p.SetTotal(10);
         p.SetComplete(8);
         // Lowering the total from 10 to 5 pulls the 8 parts complete down to 5.
         p.SetTotal(5);
       },
       5, 5},
      {"complete is clamped both ways",
       [](PartsCount& p) {
         p.SetTotal(4);
         p.SetComplete(9);
         EXPECT_EQ(p.complete(), 4);
         // A negative complete clamps to 0 while the total stays 4.
         p.SetComplete(-1);
       },
       4, 0},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own PartsCount, so no case sees another's calls.
    PartsCount p;
    c.apply(p);
    EXPECT_EQ(p.total(), c.total);
    EXPECT_EQ(p.complete(), c.complete);
  }
}

TEST(HeadlessProgress, KeepsWhatARunReports) {
  HeadlessProgress progress;
  // The run's calls go through the ReportProgress base, while the checks read the HeadlessProgress
  // itself.
  ReportProgress& run = progress;
  run.SetAllTotal(3);
  run.StepAll();
  run.SetSubTotal(2);
  run.StepSub();
  run.StepSub();
  // This third step is past the sub total of 2, so sub complete stays 2.
  run.StepSub();
  run.SetSubText(QStringLiteral("Sales of 11/16"));
  run.Show();
  // This single call is the one event pass counted below.
  run.ProcessPendingEvents();
  EXPECT_EQ(progress.all().total(), 3);
  EXPECT_EQ(progress.all().complete(), 1);
  EXPECT_EQ(progress.sub().complete(), 2);
  EXPECT_EQ(progress.subText(), QStringLiteral("Sales of 11/16"));
  EXPECT_TRUE(progress.shown());
  EXPECT_EQ(progress.eventPasses(), 1);
  run.Hide();
  EXPECT_FALSE(progress.shown());
}

}  // namespace
}  // namespace orv::reports
