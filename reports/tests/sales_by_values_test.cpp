// Sales summary by values: the band rule on its own (boundaries, limits that do not rise), the
// limits as read from SVALS.DBF, and every branch's eleven counts against the ledger.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "reports/filters/criteria.h"
#include "reports/core/report_kinds.h"
#include "reports/core/run_warnings.h"
#include "reports/sales/sales_by_values.h"
#include "reports/tests/sales_oracle.h"

namespace orv::reports::test {
namespace {

// Copies the listed limits into the front of a BandLimits and leaves the rest 0, so Limits({10,
// 20}) gives 10, 20 and then eight zeros; the list must not be longer than BandLimits.
BandLimits Limits(std::initializer_list<int64_t> v) {
  BandLimits l{};
  std::copy(v.begin(), v.end(), l.begin());
  return l;
}

// Asks InBand about every band from 1 to kValueBands and keeps each one that accepts the total, so
// a total that falls in two bands (limits that do not rise) shows both.
std::set<int> BandsOf(int64_t cents, const BandLimits& limits) {
  std::set<int> bands;
  for (int n = 1; n <= kValueBands; ++n)
    if (InBand(cents, n, limits)) bands.insert(n);
  return bands;
}

// Limits are whole units and totals are cents. With tens, 1000 is on limit 10 (1000 cents) and
// stays in band 1, and 1001 moves to band 2 (over 1000, at most 2000).
TEST(SalesByValues, BandOfACheckTotal) {
  const BandLimits tens = Limits({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  const BandLimits zeros{};
  // 10, 30, 20, 40 ...: band 3 (30 < t <= 20) is empty, bands 2 and 4 overlap on 20 .. 30.
  const BandLimits falling = Limits({10, 30, 20, 40, 50, 60, 70, 80, 90, 100});
  struct Case {
    const char* what;
    const BandLimits& limits;
    int64_t cents;
    std::set<int> bands;
  };
  // Band 1 has no lower bound, so zero and negative totals land there. With all limits 0, a total
  // of 0 stays in band 1 and any positive total goes past the last limit into band 11.
  const std::vector<Case> cases = {
      {"on the first limit", tens, 1000, {1}},
      {"a cent above it", tens, 1001, {2}},
      {"on the last limit", tens, 10000, {10}},
      {"a cent above the last", tens, 10001, {11}},
      {"zero", tens, 0, {1}},
      {"a refund", tens, -2550, {1}},
      {"limits all 0: zero", zeros, 0, {1}},
      {"limits all 0: a cent", zeros, 1, {11}},
      {"overlapping bands", falling, 2500, {2, 4}},
      {"only the later band", falling, 3500, {4}},
      {"on an overlapping limit", falling, 3000, {2, 4}},
  };
  // The sets must match exactly, so a missing or extra band fails, and `what` names the case.
  for (const Case& c : cases) EXPECT_EQ(BandsOf(c.cents, c.limits), c.bands) << c.what;
}

// Each case changes SVALS.DBF in its own way and reads the limits back with ReadBandLimits,
// checking both the ten limits and the single warning they raise.
TEST(SalesByValues, LimitsFromTheTable) {
  orv::chain::ChainOptions o = SmallChain(2);
  const ChainFolder chain(o, false);
  const std::filesystem::path sv = xb::ResolveInFolder(chain.chain, "SVALS.DBF");
  struct Case {
    const char* what;
    std::function<void()> change;
    BandLimits limits;
    const char* warning;  // a pattern, or nullptr for none
  };
  // A deleted record reads as limit 0, which here breaks the rising order at limit 3. Records past
  // the tenth are ignored but counted in the warning. A missing table gives all zeros.
  const std::vector<Case> cases = {
      {"as generated", [] {}, Limits({5, 10, 15, 20, 30, 40, 50, 75, 100, 150}), nullptr},
      {"record 3 deleted",
       [&] { xb::Table::Open(sv, xb::OpenMode::Shared)->MarkDeleted(3); },
       Limits({5, 10, 0, 20, 30, 40, 50, 75, 100, 150}), "do not rise \\(limit 2 is 10, limit 3 is 0\\)"},
      {"twelve records", [&] { WriteLimits(chain.chain, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}); },
       Limits({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "holds 2 live records past the tenth"},
      {"missing", [&] { std::filesystem::remove(sv); }, BandLimits{}, "are missing: every limit is 0"},
  };
  // The generated table is saved once and copied back before every case, so each change starts
  // from the generated limits and not from the previous case's change.
  const std::filesystem::path original = chain.chain / "limits.orig";
  std::filesystem::copy_file(sv, original);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::copy_file(original, sv, std::filesystem::copy_options::overwrite_existing);
    c.change();
    RunWarnings w;
    EXPECT_EQ(ReadBandLimits(chain.chain, {}, w), c.limits);
    // A case with no pattern needs no warnings at all, and any warnings are printed on failure.
    if (!c.warning) {
      EXPECT_TRUE(w.empty()) << w.messages().join('\n').toStdString();
      continue;
    }
    // ASSERT returns from the whole test, so the cases after a wrong warning count are not run; it
    // also guards messages()[0] below.
    ASSERT_EQ(w.messages().size(), 1) << w.messages().join('\n').toStdString();
    // The pattern is a regular expression, which is why the case strings escape their parentheses.
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.warning)).match(w.messages()[0]).hasMatch())
        << w.messages()[0].toStdString();
  }
}

// For each case a fresh program runs the value-band module over November to January, and each
// row's Count1 .. Count11 are compared with BandCounts over the ledger's checks for that branch.
TEST(SalesByValues, BandCountsMatchTheLedger) {
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  struct Case {
    const char* what;
    bool zeroChecks;
    std::optional<std::set<int>> revCenters;
    // Changes the tables and the ledger alike.
    std::function<void(const std::filesystem::path&, SalesLedger&)> change;
    const char* warning;
  };
  const std::vector<Case> cases = {
      {"generated limits", false, std::nullopt, nullptr, nullptr},
      {"zero checks in band 1", true, std::nullopt, nullptr, nullptr},
      {"revenue centres 2 and 4", false, std::set<int>{2, 4}, nullptr, nullptr},
      {"limits 10 .. 100, checks on the boundaries", false, std::nullopt,
       [](const std::filesystem::path& chain, SalesLedger& s) {
         // The same limits go into SVALS.DBF and into the ledger, so both sides band with equal
         // values.
         WriteLimits(chain, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
         s.limits = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
         // Four counted checks of branch 1 in November get totals on and beside the limits.
         const int64_t totals[] = {1000, 1001, 10000, 10001};
         int i = 0;
         // Takes the first four November checks of branch 1 that have a nonzero total, a session,
         // and a pay type other than 0, 4 or 5. Under limits 10 .. 100 their new totals of 1000,
         // 1001, 10000 and 10001 land in bands 1, 2, 10 and 11.
         for (LedgerCheck& k : s.ledger.checks) {
           if (i == 4 || k.estNo != 1 || k.month != 11 || k.total == 0 || k.payType == 0 || k.payType == 4 ||
               k.payType == 5 || k.sessionNo == 0)
             continue;
           k.total = totals[i++];
           // TOTAL is stored in whole units, so the cents are divided by 100, and exactly one row
           // may carry the bill number.
           ASSERT_EQ(RewriteNumber(xb::ResolveInFolder(chain / "Branches" / "B001", "SLS1116.DBF"), "BILL_NO", k.billNo,
                                   "TOTAL", static_cast<double>(k.total) / 100),
                     1);
         }
         // Fails if branch 1 had fewer than four such checks, which would leave a boundary
         // untested.
         ASSERT_EQ(i, 4);
       },
       nullptr},
      {"limits that do not rise", false, std::nullopt,
       [](const std::filesystem::path& chain, SalesLedger& s) {
         WriteLimits(chain, {10, 30, 20, 40, 50, 60, 70, 80, 90, 100});
         s.limits = {10, 30, 20, 40, 50, 60, 70, 80, 90, 100};
       },
       "do not rise"},
      {"no limits table", false, std::nullopt,
       [](const std::filesystem::path& chain, SalesLedger& s) {
         std::filesystem::remove(xb::ResolveInFolder(chain, "SVALS.DBF"));
         // A missing table means every limit is 0, on both sides.
         s.limits = {};
       },
       "are missing"},
  };
  orv::chain::ChainOptions o = SmallChain(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program p(o);
    SalesLedger s(p.chain);
    if (c.change) c.change(p.chain, s);
    p.SetCriteria(SalesCriteria(from, to, c.zeroChecks, c.revCenters));
    TdmReport& bands = p.modules.Module(KindOf(TReports::RNSalesSummaryByValues).key);
    const QStringList warnings = RunModule(p, bands, from, to);
    // QStringList::filter matches substrings, and the warning must appear exactly once in the run.
    if (c.warning) EXPECT_EQ(warnings.filter(QString::fromLatin1(c.warning)).size(), 1) << warnings.join('\n').toStdString();

    std::map<int, std::vector<const LedgerCheck*>> byBranch;
    for (const LedgerCheck* k : PeriodChecks(s.ledger, {from, to, false, c.zeroChecks, c.revCenters}))
      byBranch[k->estNo].push_back(k);
    data::MemDataset& d = bands.tblData;
    ASSERT_EQ(d.RecordCount(), 6);
    int counted = 0;
    for (int row = 0; row < d.RecordCount(); ++row) {
      const int est = Cell(d, row, "BranchID").toInt();
      SCOPED_TRACE("branch " + std::to_string(est));
      // For a branch with no ledger checks, byBranch[est] creates an empty list, so all of its
      // expected counts are 0.
      const std::array<int, 11> e = BandCounts(byBranch[est], s.limits);
      for (int n = 1; n <= kValueBands; ++n) {
        const QVariant v = Cell(d, row, QStringLiteral("Count%1").arg(n));
        EXPECT_FALSE(v.isNull()) << "Count" << n;  // 0, never empty, for a branch without tables
        EXPECT_EQ(v.toInt(), e[static_cast<size_t>(n - 1)]) << "Count" << n;
        counted += v.toInt();
      }
    }
    // Makes sure at least one check was counted in some row, so that a report of all zeros cannot
    // pass.
    EXPECT_GT(counted, 0);
  }
}

}  // namespace
}  // namespace orv::reports::test
