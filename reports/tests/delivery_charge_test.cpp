// Delivery charge per restaurant against the generator's ledger: in-zone and out-of-zone sums
// of every month of the year and of the year, from the delivery item's sale lines or from the
// checks' AUTO_GRAT, under changed branch settings and standard charges.
#include <gtest/gtest.h>

#include <functional>

#include "reports/filters/criteria.h"
#include "reports/core/report_kinds.h"
#include "reports/tests/sales_oracle.h"

namespace orv::reports::test {
namespace {

// Appends a branch settings row (marked deleted when asked).
void AddSettingsRow(const std::filesystem::path& chain, int est, int drefNo, bool deleted) {
  auto t = xb::Table::Open(xb::ResolveInFolder(chain / "KQDB", "ESTBCONFIG.DBF"), xb::OpenMode::Shared);
  xb::RecordBuffer b = t->NewRecord();
  b.SetInteger(t->FieldIndex("EST_NO"), est);
  b.SetInteger(t->FieldIndex("CEN_NO"), 1);
  b.SetInteger(t->FieldIndex("DREF_NO"), drefNo);
  const uint32_t recno = t->Append(b);
  if (deleted) t->MarkDeleted(recno);
}

struct DeliveryCase {
  const char* what;
  QDate date;
  bool zeroChecks = false;
  std::optional<std::set<int>> revCenters = std::nullopt;
  std::function<void(const std::filesystem::path&, SalesLedger&)> change = nullptr;
  const char* warning = nullptr;
};

TEST(DeliveryCharge, EveryMonthAndTheYearMatchTheLedger) {
  const QDate nov(2016, 11, 20);
  const std::vector<DeliveryCase> cases = {
      {"January to December of a November date", nov},
      {"the next year", QDate(2017, 1, 10)},
      {"zero checks", nov, true},
      {"revenue centre 4", nov, false, std::set<int>{4}},
      {"a later settings row wins, a deleted one never counts", nov, false, std::nullopt,
       [](const std::filesystem::path& chain, SalesLedger& s) {
         const int item2 = s.deliveryItem.at(2);
         ASSERT_GT(item2, 0);
         AddSettingsRow(chain, 2, 0, false);     // branch 2's charges now come from its checks
         AddSettingsRow(chain, 1, item2, true);  // never read
         s.deliveryItem[2] = 0;
       }},
      {"no branch settings table", nov, false, std::nullopt,
       [](const std::filesystem::path& chain, SalesLedger& s) {
         std::filesystem::remove(xb::ResolveInFolder(chain / "KQDB", "ESTBCONFIG.DBF"));
         s.deliveryItem.clear();
       }},
      {"a branch without its standard charge", nov, false, std::nullopt,
       [](const std::filesystem::path& chain, SalesLedger& s) {
         std::filesystem::remove(xb::ResolveInFolder(chain / "Branches" / "B001", "DCHRG.DBF"));
         s.standardCharge.erase(1);
       },
       "B001/DCHRG.DBF is missing"},
  };
  orv::chain::ChainOptions o = SmallChain(12);
  for (const DeliveryCase& c : cases) {
    SCOPED_TRACE(c.what);
    Program p(o);
    SalesLedger s(p.chain);
    if (c.change) c.change(p.chain, s);
    p.SetCriteria(SalesCriteria(c.date, c.date, c.zeroChecks, c.revCenters));
    TdmReport& delivery = p.modules.Module(KindOf(TReports::RNDeliveryChargeperresturant).key);
    const QStringList warnings = RunModule(p, delivery, c.date, c.date);
    if (c.warning) EXPECT_EQ(warnings.filter(QString::fromLatin1(c.warning)).size(), 1) << warnings.join('\n').toStdString();

    const auto expected = ExpectedDelivery(s, c.date.year(), c.zeroChecks, c.revCenters);
    data::MemDataset& d = delivery.tblData;
    ASSERT_EQ(d.RecordCount(), 6);
    int previous = 0;
    int64_t seen = 0;
    for (int row = 0; row < d.RecordCount(); ++row) {
      const int est = Cell(d, row, "BranchID").toInt();
      SCOPED_TRACE("branch " + std::to_string(est));
      EXPECT_GT(est, previous);  // ordered on the branch number
      previous = est;
      const auto it = expected.find(est);
      const DeliveryBranch e = it == expected.end() ? DeliveryBranch{} : it->second;
      Zones year;
      for (int m = 1; m <= 12; ++m) {
        const Zones& z = e[static_cast<size_t>(m - 1)];
        EXPECT_NEAR(Cell(d, row, QStringLiteral("InZone%1").arg(m)).toDouble(), z.in / 100.0, 0.005) << m;
        EXPECT_NEAR(Cell(d, row, QStringLiteral("OutZone%1").arg(m)).toDouble(), z.out / 100.0, 0.005) << m;
        year.in += z.in;
        year.out += z.out;
      }
      EXPECT_NEAR(Cell(d, row, "InZone0").toDouble(), year.in / 100.0, 0.005);
      EXPECT_NEAR(Cell(d, row, "OutZone0").toDouble(), year.out / 100.0, 0.005);
      seen += year.in + year.out;
    }
    EXPECT_GT(seen, 0);
  }
}

TEST(DeliveryCharge, TheFixtureHasChargesInAndOutOfZoneBothWays) {
  // Odd branches book the charge on the check, even ones as a sale line of the delivery item;
  // each has charges equal to the standard one and others.
  orv::chain::ChainOptions o = SmallChain(12);
  const ChainFolder chain(o, false);
  const SalesLedger s(chain.chain);
  const auto expected = ExpectedDelivery(s, 2016, false);
  for (int est : {1, 2}) {
    SCOPED_TRACE(est);
    EXPECT_EQ(s.deliveryItem.at(est) > 0, est == 2);
    Zones year;
    for (const Zones& z : expected.at(est)) year.in += z.in, year.out += z.out;
    EXPECT_GT(year.in, 0);
    EXPECT_GT(year.out, 0);
  }
}

}  // namespace
}  // namespace orv::reports::test
