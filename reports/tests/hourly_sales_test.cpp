// Hourly sales against the ledger: 24 rows per branch, numbered from the business day's start
// hour, each with the checks opened in that hour; start times and opening times that are no
// time.
#include "reports/sales/hourly_sales_internal.h"

#include <gtest/gtest.h>

#include "reports/filters/criteria.h"
#include "reports/core/report_errors.h"
#include "reports/tests/sales_modules_oracle.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

// The hourly sales report's key; its filter set includes the start-time panel.
constexpr int kKey = 64;

// HourSlots gives 24 slots indexed by hour of day. SlotNo is (hour − startHour + 24) % 24: with a
// 06:00 AM start, hour 5 gives (5 − 6 + 24) % 24 = 23. Slots keep the start's minutes, so "6:30
// pm" makes hour 18 span 6:30 to 7:29. The first slot's text keeps the start as typed ("6:30 pm",
// "18:00"), while later slots use "hh:mm AM". TimeOf is 24-hour "HH:mm".
TEST(HourlySales, HourSlotsFromTheStartTime) {
  struct Case {
    const char* start;
    int hour;  // a slot to look at
    int slotNo;
    const char* timeSlot;
    const char* timeOf;
  };
  const Case cases[] = {
      {"06:00 AM", 6, 0, "06:00 AM to 06:59 AM", "06:00"},   {"06:00 AM", 7, 1, "07:00 AM to 07:59 AM", "07:00"},
      {"06:00 AM", 5, 23, "05:00 AM to 05:59 AM", "05:00"},  {"06:00 AM", 17, 11, "05:00 PM to 05:59 PM", "17:00"},
      {"12:00 AM", 0, 0, "12:00 AM to 12:59 AM", "00:00"},   {"12:00 AM", 12, 12, "12:00 PM to 12:59 PM", "12:00"},
      {"12:00 AM", 23, 23, "11:00 PM to 11:59 PM", "23:00"}, {"11:00 PM", 23, 0, "11:00 PM to 11:59 PM", "23:00"},
      {"11:00 PM", 0, 1, "12:00 AM to 12:59 AM", "00:00"},   {"6:30 pm", 18, 0, "6:30 pm to 07:29 PM", "18:30"},
      {"6:30 pm", 19, 1, "07:30 PM to 08:29 PM", "19:30"},   {"18:00", 18, 0, "18:00 to 06:59 PM", "18:00"},
      {"", 0, 0, "12:00 AM to 12:59 AM", "00:00"},  // no start time: midnight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " hour " + std::to_string(c.hour));
    const auto hours = TdmHourlySales::HourSlots(QString::fromLatin1(c.start));
    const TdmHourlySales::HourSlot& s = hours[static_cast<size_t>(c.hour)];
    EXPECT_EQ(s.SlotNo, c.slotNo);
    EXPECT_EQ(s.TimeSlot.toStdString(), c.timeSlot);
    EXPECT_EQ(s.TimeOf.toStdString(), c.timeOf);
    // Built per case, so every start time is checked to give 24 distinct slot numbers.
    std::set<int> numbers;
    for (const auto& slot : hours) numbers.insert(slot.SlotNo);
    EXPECT_EQ(numbers.size(), 24u);  // every hour has its own number
  }
  // Hour 25, 13 with PM, no minutes, 00 with AM, minute 60 and plain words are all refused with
  // ReportRunError, and the message quotes the text as given.
  for (const char* bad : {"25:00", "13:00 PM", "6 AM", "00:00 AM", "06:60 AM", "noon"}) {
    SCOPED_TRACE(bad);
    try {
      TdmHourlySales::HourSlots(QString::fromLatin1(bad));
      ADD_FAILURE() << "accepted";
    } catch (const ReportRunError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
}

TEST(HourlySales, OpeningHourOfACheck) {
  // OpenHour reads the first two characters as a number. A leading space is allowed (" 7:05" gives
  // 7), a one-digit hour followed by a colon is not, and nothing caps the value, so "27:00" gives
  // 27.
  const std::pair<const char*, std::optional<int>> cases[] = {{"23:15", 23},
                                                              {"07:05", 7},
                                                              {"00:00", 0},
                                                              {" 7:05", 7},
                                                              {"27:00", 27},
                                                              {"7:05", std::nullopt},
                                                              {"xx:15", std::nullopt},
                                                              {"", std::nullopt},
                                                              {"-1:00", std::nullopt}};
  for (const auto& [text, hour] : cases) EXPECT_EQ(TdmHourlySales::OpenHour(QString::fromLatin1(text)), hour) << text;

  // From the stored bytes only two leading digits are read; whatever they give, the text gives too.
  const std::pair<const char*, std::optional<int>> stored[] = {
      {"23:15", 23}, {"00:00", 0}, {"27:00", 27}, {"09", 9}, {"07 ", 7},
      {" 7:05", std::nullopt}, {"7:05", std::nullopt}, {"7", std::nullopt}, {"", std::nullopt}, {"x9:00", std::nullopt}};
  // TwoDigitHour is stricter than OpenHour: it wants two digits, so " 7:05" fails there. Wherever
  // it does give an hour, OpenHour must agree.
  for (const auto& [text, hour] : stored) {
    EXPECT_EQ(TdmHourlySales::TwoDigitHour(text), hour) << text;
    if (hour) EXPECT_EQ(TdmHourlySales::OpenHour(QString::fromLatin1(text)), hour) << text;
  }
}

// Compares the 24 rows of every branch with the ledger's answer; rows come in index order.
void ExpectMatches(TdmReport& m, const std::map<int, std::map<int, ExpectedBranch>>& expected, int startHour) {
  data::MemDataset& d = m.tblData;
  // Six branches, each with a row for every hour, whatever the ledger holds.
  EXPECT_EQ(d.RecordCount(), 6 * 24);
  std::map<int, std::set<int>> hours;
  int previousSlot = -1;
  for (d.First(); !d.Eof(); d.Next()) {
    const int row = d.RecNo() - 1;
    const int est = Cell(d, row, "BranchID").toInt();
    const int hour = Cell(d, row, "TimeOf").toString().left(2).toInt();
    const int slot = Cell(d, row, "SlotNo").toInt();
    // Ties the slot number to the hour read from TimeOf through the same formula HourSlots uses;
    // the non-decreasing check below shows rows come sorted by slot.
    EXPECT_EQ(slot, (hour - startHour + 24) % 24);
    EXPECT_GE(slot, previousSlot) << "rows ordered by slot";
    previousSlot = slot;
    EXPECT_TRUE(hours[est].insert(hour).second);
    ExpectedBranch e;
    // Hours the ledger has nothing for are compared against a default-constructed ExpectedBranch.
    if (const auto b = expected.find(est); b != expected.end())
      if (const auto h = b->second.find(hour); h != b->second.end()) e = h->second;
    EXPECT_EQ(Cell(d, row, "Trans").toInt(), e.trans) << "branch " << est << " hour " << hour;
    // Ledger totals are in cents, so they are divided by 100 and allowed half a cent of rounding.
    EXPECT_NEAR(Cell(d, row, "Sales").toDouble(), e.total / 100.0, 0.005) << "branch " << est << " hour " << hour;
    EXPECT_NEAR(Cell(d, row, "Taxes").toDouble(), e.taxes / 100.0, 0.005) << "branch " << est << " hour " << hour;
  }
  for (const auto& [est, h] : hours) EXPECT_EQ(h.size(), 24u) << "branch " << est;
}

TEST(HourlySales, MatchesTheLedger) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  struct Case {
    const char* start;
    int startHour;
    QDate from, to;
    bool zeroChecks;
    const char* revCentres;
  };
  // One case has a morning start over a range crossing the year end. The other has a midnight
  // start in December with zero checks and revenue centres 2 and 3; the criterion text and rc must
  // name the same centres.
  const Case cases[] = {
      {"06:00 AM", 6, QDate(2016, 11, 15), QDate(2017, 1, 10), false, nullptr},
      {"12:00 AM", 0, QDate(2016, 12, 1), QDate(2016, 12, 31), true, "2,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    std::vector<std::pair<QString, QString>> criteria = {
        {kCritDate, "period"}, {kCritStartTime, c.start}, {kCritZeroChecks, c.zeroChecks ? "True" : "False"}};
    std::optional<std::set<int>> rc;
    if (c.revCentres) {
      criteria.emplace_back(kCritRevCenters, c.revCentres);
      rc = std::set<int>{2, 3};
    }
    p.SetCriteria(criteria);
    const QStringList warnings = RunModule(p, p.modules.Module(kKey), c.from, c.to, RunOutput::Preview);
    // Unaltered chain data must give no warning about OPEN_TIME.
    EXPECT_TRUE(warnings.filter(QStringLiteral("OPEN_TIME")).isEmpty());
    const auto expected = ExpectedHourlySales(ledger, {c.from, c.to, false, c.zeroChecks, rc});
    ASSERT_FALSE(expected.empty());
    ExpectMatches(p.modules.Module(kKey), expected, c.startHour);
  }
}

// The chart's title says which branches and revenue centres it shows, by name.
TEST(HourlySales, TheChartTitleFollowsTheSelection) {
  Program p(SalesChain());
  const std::map<int, QString> branches = LedgerBranchNames(p.chain);
  std::map<std::pair<int, int>, QString> centres;  // (est_no, REV_CENTER)
  for (const auto& r : LedgerRows(p.chain, "revenue_centres").rows)
    centres[{Int(r, "est_no"), Int(r, "REV_CENTER")}] = QString::fromStdString(r.at("RC_NAME"));
  struct Case {
    std::vector<std::pair<QString, QString>> criteria;
    QString title;
  };
  const Case cases[] = {
      {{}, QStringLiteral("Sales by hour, all branches")},
      {{{kCritCompanies, ""}, {kCritBranches, ""}}, QStringLiteral("Sales by hour, all branches")},
      {{{kCritBranches, "1,3"}}, QStringLiteral("Sales by hour, %1, %2").arg(branches.at(1), branches.at(3))},
      {{{kCritBranches, "2"}, {kCritRevCenters, "2"}},
       QStringLiteral("Sales by hour, %1, revenue centre %2").arg(branches.at(2), centres.at({2, 2}))},
  };
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, "period"}, {kCritStartTime, "06:00 AM"}};
    criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
    p.SetCriteria(criteria);
    p.modules.Module(kKey).DisplayReport(false, kExportPdf, QDateTime(from, QTime()), QDateTime(to, QTime()),
                                         QStringLiteral("Hourly"));
    const QString text = testsupport::ReadPdfText(p.MailFile(QStringLiteral("Hourly.pdf")).toStdString());
    bool found = false;  // the title stands on a line of its own
    for (const QString& line : text.split(u'\n')) found = found || line.trimmed() == c.title;
    EXPECT_TRUE(found) << text.toStdString();
  }
}

TEST(HourlySales, OpeningTimesThatAreNoHourAndAStartTimeThatIsNoTime) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2016, 11, 30);
  // Takes the first two of branch 2's November checks with pay type 1 and a positive total, so
  // both fall in the run's range.
  std::vector<const LedgerCheck*> victims;
  for (const LedgerCheck& k : ledger.checks)
    if (k.estNo == 2 && k.month == 11 && k.payType == 1 && k.total > 0 && victims.size() < 2) victims.push_back(&k);
  ASSERT_EQ(victims.size(), 2u);
  // One opening time is not a number at all; the other parses to hour 27, outside the day.
  const char* texts[] = {"xx:15", "27:10"};
  for (int i = 0; i < 2; ++i)
    Poke(p.chain, victims[i]->file, victims[i]->recno, "OPEN_TIME",
         [&](xb::RecordBuffer& b, int f, const xb::Codec& codec) { b.SetText(f, texts[i], codec); });

  p.SetCriteria({{kCritDate, "01/11/2016 - 30/11/2016"}, {kCritStartTime, "06:00 AM"}});
  const QStringList warnings = RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview);
  Ledger changed = ledger;
  // Both altered checks are expected to drop out of the counts, so the ledger's answer is
  // recomputed without their bill numbers.
  std::erase_if(changed.checks, [&](const LedgerCheck& k) {
    return k.estNo == 2 && (k.billNo == victims[0]->billNo || k.billNo == victims[1]->billNo);
  });
  ExpectMatches(p.modules.Module(kKey), ExpectedHourlySales(changed, {from, to}), 6);
  const std::string all = warnings.join(u'\n').toStdString();
  // Each altered check yields one warning: the unreadable one quotes its text and names the branch
  // and bill number, and the other reports the hour 27 it parsed.
  const QStringList notATime = warnings.filter(QStringLiteral("\"xx:15\""));
  ASSERT_EQ(notATime.size(), 1) << all;
  EXPECT_TRUE(notATime[0].startsWith(QStringLiteral("Branch 2 ")));
  EXPECT_TRUE(notATime[0].contains(QString::number(victims[0]->billNo)));
  EXPECT_EQ(warnings.filter(QStringLiteral("= 27 ")).size(), 1) << all;

  // A start time that is no time ends the run with its text, before any table is read.
  p.SetCriteria({{kCritDate, "01/11/2016 - 30/11/2016"}, {kCritStartTime, "25:00 PM"}});
  try {
    RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview);
    ADD_FAILURE() << "ran";
  } catch (const ReportRunError& e) {
    EXPECT_NE(std::string(e.what()).find("25:00 PM"), std::string::npos) << e.what();
  }
  // Only the first run's preview exists; the run with the bad start time threw before showing
  // anything.
  EXPECT_EQ(p.windows.previews.size(), 1u);  // the failed run showed nothing
}

}  // namespace
}  // namespace orv::reports::test
