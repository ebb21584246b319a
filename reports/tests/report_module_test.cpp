// The base module around a run: the registry of report kinds, one run at a time, the progress
// window, interactive runs within the user's rights, the preview and the designer.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

#include "reports/filters/criteria.h"
#include "reports/filters/filter_criteria.h"
#include "reports/core/report_errors.h"
#include "reports/core/report_kinds.h"
#include "reports/tests/report_harness.h"

namespace orv::reports::test {
namespace {

// Checks a day in the chain most tests here read.
constexpr int kChecksPerDay = 8;

const QDate kFrom(2016, 11, 1), kTo(2017, 1, 31);
const QDateTime kFromTime(kFrom, QTime(0, 0)), kToTime(kTo, QTime(23, 59, 59, 999));

std::set<int> BranchIds(TdmReport& m) {
  std::set<int> out;
  for (const auto& [id, row] : BranchRows(m)) out.insert(id);
  return out;
}

TEST(ReportKinds, NineteenKindsOneBitEach) {
  std::set<int> keys;
  for (size_t i = 0; i < ReportKinds().size(); ++i) {
    const ReportKind& k = ReportKinds()[i];
    EXPECT_EQ(static_cast<size_t>(k.kind), i) << k.module;  // TReports order
    EXPECT_EQ(&KindOf(k.kind), &k);
    EXPECT_EQ(FindReportKind(k.key), &k);
    EXPECT_TRUE(QString::fromUtf8(k.templateFile).endsWith(QStringLiteral(".fr3"))) << k.templateFile;
    keys.insert(k.key);
  }
  std::set<int> bits;
  for (int b = 0; b < kReportKindCount; ++b) bits.insert(1 << b);
  EXPECT_EQ(keys, bits);
  EXPECT_EQ(FindReportKind(3), nullptr);
  EXPECT_EQ(FindReportKind(0x80000), nullptr);
  EXPECT_STREQ(KindOf(TReports::RNBranchSales).displayName, "Branch Sales ");
  EXPECT_STREQ(KindOf(TReports::RNBranchSales).templateFile, "BranchSales.fr3");
  EXPECT_EQ(KindOf(TReports::RNSessionSalesByTaxes).key, 0x4000);
  EXPECT_STREQ(KindOf(TReports::RNItemSales).templateFile, "TotalItemSales.fr3");
}

// Every key has its own module, which runs; a value that is no key is refused by name.
// A page that continues a group or a master row's detail rows shows its heading again: every
// template marks each group header, and each master row with detail rows, to be repeated.
TEST(ReportTemplates, HeadingsOfRowsThatRunOverAPageAreRepeated) {
  for (const ReportKind& kind : ReportKinds()) {
    SCOPED_TRACE(kind.templateFile);
    reporting::Report report;
    report.LoadFromFile(QStringLiteral(ORV_SOURCE_DIR "/reports/templates/") + QString::fromLatin1(kind.templateFile));
    ASSERT_FALSE(report.reportTemplate().isEmpty());
    for (const reporting::PageTemplate& page : report.reportTemplate().pages) {
      const std::vector<reporting::Band>& bands = page.bands;
      for (size_t i = 0; i < bands.size(); ++i) {
        bool heading = bands[i].kind == reporting::BandKind::GroupHeader;
        if (bands[i].kind == reporting::BandKind::MasterData) {
          // Its detail rows: the next data band, past any header, is a detail band.
          auto next = std::find_if(bands.begin() + static_cast<std::ptrdiff_t>(i) + 1, bands.end(),
                                   [](const reporting::Band& b) { return reporting::IsDataBand(b.kind); });
          heading = next != bands.end() && next->kind == reporting::BandKind::DetailData;
        }
        if (heading) EXPECT_TRUE(bands[i].printOnEveryPage) << bands[i].name.toStdString();
      }
    }
  }
}

TEST(ReportModules, EveryKeyHasItsModuleAndOtherValuesAreRefused) {
  Program p(SmallChain(kChecksPerDay));
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  std::set<const TdmReport*> distinct;
  for (const ReportKind& k : ReportKinds()) {
    SCOPED_TRACE(k.module);
    TdmReport& m = p.modules.Module(k.key);
    EXPECT_EQ(&m.kind(), &k);
    EXPECT_EQ(&p.modules.Module(k.kind), &m);
    EXPECT_TRUE(m.templateProblem().isEmpty()) << m.templateProblem().toStdString();
    distinct.insert(&m);
    // no output asked; the item sales comparison runs over two periods
    if (k.kind == TReports::RNItemSalesComparison)
      EXPECT_NO_THROW(m.DisplayReport(false, kExportNothing, kFromTime, kToTime, kFromTime, kToTime, {}));
    else
      EXPECT_NO_THROW(m.DisplayReport(false, kExportNothing, kFromTime, kToTime, {}));
  }
  EXPECT_EQ(distinct.size(), ReportKinds().size());
  for (const int notAKey : {0, 3, -1, 0x80000, 0x40001}) {
    try {
      p.modules.Module(notAKey);
      ADD_FAILURE() << notAKey << " gave a module";
    } catch (const ReportRunError& e) {
      EXPECT_EQ(std::string(e.what()), std::to_string(notAKey) + " is not a report key");
    }
  }
  EXPECT_TRUE(QDir(p.folder + QStringLiteral("/MailReports")).entryList(QDir::Files).isEmpty());
  // None of them left the run flag set, and branch sales collects every branch.
  RunModule(p, p.BranchSales(), kFrom, kTo);
  EXPECT_EQ(BranchIds(p.BranchSales()).size(), 6u);
}

TEST(ReportModules, OneRunAtATime) {
  Program p(SmallChain(kChecksPerDay));
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  // A press of the print button while the collection lets window events run.
  int refused = 0, nested = 0;
  QTimer::singleShot(0, [&] {
    ++nested;
    for (TdmReport* m : {&p.BranchSales(), &p.modules.Module(4)}) {
      try {
        m->DisplayReport(false, kExportPdf, kFromTime, kToTime, QStringLiteral("Second"));
      } catch (const ReportBusyError&) {
        ++refused;
      }
      try {
        m->DisplayReport(false, kExportPdf, kFromTime, kToTime, kFromTime, kToTime, QStringLiteral("Second"));
      } catch (const ReportBusyError&) {
        ++refused;
      }
    }
    try {
      p.BranchSales().DesignReport();
    } catch (const ReportBusyError&) {
      ++refused;
    }
  });
  RunModule(p, p.BranchSales(), kFrom, kTo);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(refused, 5);
  EXPECT_FALSE(p.BranchSales().dtFromDate2.isValid());  // the refused run changed nothing
  EXPECT_TRUE(QDir(p.folder + QStringLiteral("/MailReports")).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(BranchIds(p.BranchSales()).size(), 6u);

  // After a run that failed the next one starts.
  p.SetCriteria({{kCritBranches, "1,a"}});
  EXPECT_THROW(RunModule(p, p.BranchSales(), kFrom, kTo), CriteriaError);
  p.SetCriteria({{kCritBranches, "1,2"}});
  RunModule(p, p.BranchSales(), kFrom, kTo);
  EXPECT_EQ(BranchIds(p.BranchSales()), (std::set<int>{1, 2}));
  EXPECT_TRUE(p.windows.designers.empty());
}

// Each report names the month it reads as its users know it: the monthly menu mix and the
// delivery charges as MMYY, the others as MM/YY.
TEST(ReportModules, ProgressTextNamesTheMonthInTheReportsOwnForm) {
  Program p(SmallChain(kChecksPerDay));
  struct Case {
    int key;
    const char* criteriaDate;
    const char* lastText;  // after the run: the last worked month
  };
  const Case cases[] = {
      {1, "01/11/2016 - 31/01/2017", "Sales of 01/17"},
      // The year of the first day: its last month with tables is December 2016.
      {0x10000, "01/11/2016", "Sales of 1216"},
      {0x40000, "01/11/2016", "Sales of 1216"},
      {2048, "01/11/2016 - 31/01/2017", "DSC of 01/17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    p.SetCriteria({{kCritDate, QString::fromLatin1(c.criteriaDate)}});
    RunModule(p, p.modules.Module(c.key), kFrom, kTo);
    EXPECT_EQ(p.progress.subText(), QLatin1String(c.lastText));
  }
}

TEST(ReportModules, ProgressWindowAndEventsOncePerWorkedMonth) {
  Program p(SmallChain(kChecksPerDay));
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  // Worked months: the monthly sales tables of the period that exist (branch 2 misses one).
  const Csv files(p.chain / "ledger" / "files.csv");
  int salesTables = 0;
  for (const auto& r : files.rows()) salesTables += r[files.Col("kind")] == "SLS";
  ASSERT_EQ(salesTables, 4 * 3 - 1);

  // The same whether the branches are worked in turn or at once.
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    p.ctx.collectionThreads = threads;
    bool shownDuringRun = false;
    QString label;
    QTimer::singleShot(0, [&] {
      shownDuringRun = p.progress.shown();
      label = p.progress.subText();
    });
    const long before = p.progress.eventPasses();
    RunModule(p, p.BranchSales(), kFrom, kTo);
    EXPECT_EQ(p.progress.eventPasses() - before, salesTables);
    EXPECT_TRUE(shownDuringRun);
    EXPECT_EQ(label, QStringLiteral("Sales of 11/16"));  // the first worked month
    EXPECT_EQ(p.progress.subText(), QStringLiteral("Sales of 01/17"));
    EXPECT_FALSE(p.progress.shown());
    EXPECT_EQ(p.progress.all().total(), 6);
    EXPECT_EQ(p.progress.all().complete(), 6);
    EXPECT_EQ(p.progress.sub().complete(), p.progress.sub().total());
    EXPECT_GT(p.progress.sub().total(), 0);
  }
}

TEST(ReportModules, InteractiveRunsStayWithinTheUsersRights) {
  Program p(SmallChain(kChecksPerDay));
  TdmReport& m = p.BranchSales();
  // The console writes no "Companies:" / "Branches:" rows for a user without those rights.
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  p.state.UserCompanies = store::AccessList::Only({1});
  p.state.UserBranches = store::AccessList::Only({1, 2, 3});
  RunModule(p, m, kFrom, kTo, RunOutput::Preview);
  EXPECT_EQ(BranchIds(m), (std::set<int>{1, 2}));  // branch 3 belongs to company 2
  EXPECT_EQ(m.tblCompanies.RecordCount(), 1);
  ASSERT_EQ(p.windows.previews.size(), 1u);
  EXPECT_EQ(p.windows.previews[0], QStringLiteral("Branch Sales"));
  EXPECT_TRUE(p.windows.previewTexts.contains(QStringLiteral("Harbour Road")));
  EXPECT_FALSE(p.windows.previewTexts.contains(QStringLiteral("Airport T2")));

  // Nothing ticked: still only what the rights allow.
  p.SetCriteria({{kCritCompanies, ""}, {kCritBranches, ""}});
  RunModule(p, m, kFrom, kTo, RunOutput::Preview);
  EXPECT_EQ(BranchIds(m), (std::set<int>{1, 2}));

  // Empty rights: no branch and no company.
  p.state.UserCompanies = store::AccessList::None();
  p.state.UserBranches = store::AccessList::None();
  p.SetCriteria({});
  RunModule(p, m, kFrom, kTo, RunOutput::Preview);
  EXPECT_TRUE(BranchIds(m).empty());
  EXPECT_EQ(m.tblCompanies.RecordCount(), 0);
  EXPECT_EQ(p.windows.previews.size(), 3u);

  // An export run ignores the rights and reports every branch and company.
  RunModule(p, m, kFrom, kTo);
  EXPECT_EQ(BranchIds(m).size(), 6u);
  EXPECT_EQ(m.tblCompanies.RecordCount(), 2);

  // Rights not loaded (the administrator): an interactive run is not limited either.
  p.state.UserCompanies = store::AccessList::All();
  p.state.UserBranches = store::AccessList::All();
  RunModule(p, m, kFrom, kTo, RunOutput::Preview);
  EXPECT_EQ(BranchIds(m).size(), 6u);
  EXPECT_EQ(m.tblCompanies.RecordCount(), 2);
}

TEST(ReportModules, PreviewShowsDetailRowsUnderTheirBranch) {
  Program p(SmallChain(kChecksPerDay));
  TdmReport& m = p.BranchSales();
  p.state.UserCompanies = store::AccessList::Only({1, 2});
  p.state.UserBranches = store::AccessList::Only({1, 2, 3, 4});
  p.SetCriteria({{kCritDate, "01/11/2016 - 30/11/2016"}, {kCritDetails, "True"}});
  RunModule(p, m, QDate(2016, 11, 1), QDate(2016, 11, 30), RunOutput::Preview);
  EXPECT_TRUE(p.windows.previewOutline);  // the outline shows with details
  const QStringList& texts = p.windows.previewTexts;
  // Each detail row's check number follows its own branch's row and precedes the next one.
  data::MemDataset& sub = m.tblSubData;
  std::map<int, QString> firstBill, lastBill;
  for (int row = 0; row < sub.RecordCount(); ++row) {
    const int branch = Cell(sub, row, QStringLiteral("BranchID")).toInt();
    const QString bill = Cell(sub, row, QStringLiteral("BillNo")).toString();
    if (!firstBill.count(branch)) firstBill[branch] = bill;
    lastBill[branch] = bill;
  }
  ASSERT_EQ(firstBill.size(), 4u);
  const qsizetype harbour = texts.indexOf(QStringLiteral("Harbour Road"));   // branch 1
  const qsizetype oldTown = texts.indexOf(QStringLiteral("Old Town"));       // branch 2
  ASSERT_GE(harbour, 0);
  ASSERT_GT(oldTown, harbour);
  EXPECT_GT(texts.indexOf(firstBill[1]), harbour);
  EXPECT_LT(texts.indexOf(lastBill[1]), oldTown);
  EXPECT_GT(texts.indexOf(firstBill[2]), oldTown);

  // Without details the outline stays hidden and no check number is printed.
  p.SetCriteria({{kCritDate, "01/11/2016 - 30/11/2016"}});
  RunModule(p, m, QDate(2016, 11, 1), QDate(2016, 11, 30), RunOutput::Preview);
  EXPECT_FALSE(p.windows.previewOutline);
  EXPECT_FALSE(p.windows.previewTexts.contains(firstBill[1]));
}

TEST(ReportModules, MissingTemplateWarnsOnAnInteractiveRun) {
  Program p(SmallChain(kChecksPerDay), /*withTemplates=*/false);
  p.state.UserCompanies = store::AccessList::Only({1});
  p.state.UserBranches = store::AccessList::Only({1});
  p.SetCriteria({});
  EXPECT_FALSE(p.BranchSales().templateProblem().isEmpty());
  RunModule(p, p.BranchSales(), kFrom, kTo, RunOutput::Preview);
  ASSERT_EQ(p.windows.warnings.size(), 1u);
  EXPECT_TRUE(p.windows.warnings[0].contains(QStringLiteral("BranchSales.fr3")));
  EXPECT_EQ(p.windows.previews.size(), 1u);  // the run goes on and shows what it has
  EXPECT_EQ(BranchIds(p.BranchSales()), (std::set<int>{1}));
}

TEST(ReportModules, DesignerPeriodAndSecondPeriod) {
  Program p(SmallChain(kChecksPerDay));
  TdmReport& m = p.BranchSales();
  m.DesignReport();
  ASSERT_EQ(p.windows.designers.size(), 1u);
  EXPECT_TRUE(p.windows.designers[0].endsWith(QStringLiteral("OVReports/BranchSales.fr3")));
  EXPECT_EQ(p.windows.designerSources, 5);

  p.SetCriteria({});
  EXPECT_THROW(m.DisplayReport(false, kExportPdf, kToTime, kFromTime, QStringLiteral("Weekly")), ReportRunError);
  EXPECT_FALSE(QFileInfo::exists(p.MailFile(QStringLiteral("Weekly.pdf"))));

  const QDateTime from2(QDate(2016, 12, 1), QTime()), to2(QDate(2016, 12, 31), QTime());
  m.DisplayReport(false, kExportNothing, kFromTime, kToTime, from2, to2, {});
  EXPECT_EQ(m.dtFromDate2, from2);
  EXPECT_EQ(m.dtToDate2, to2);  // the collection receives both periods (collection_frame_test)
}

// The criteria rows the templates print ("ReportFilters") after a run, by name.
std::map<QString, QString> PrintedCriteria(TdmReport& m) {
  std::map<QString, QString> out;
  data::MemDataset& rows = m.tblReportFilters;
  for (int row = 0; row < rows.RecordCount(); ++row)
    out[rows.ValueAt(row, rows.FieldByName(QStringLiteral("FilterName")).index()).toString()] =
        rows.ValueAt(row, rows.FieldByName(QStringLiteral("Filter")).index()).toString();
  return out;
}

TEST(ReportModules, ThePrintedSelectionSaysWhatTheRunApplied) {
  // The default chain: branches 1, 2, 4 and 6 (its folder missing) in company 1, branches 3 and
  // 5 (its folder empty) in company 2.
  Program p(SmallChain(8));
  using store::AccessList;
  struct Case {
    const char* what;
    bool interactive;
    AccessList companies, branches, centres;
    std::vector<std::pair<QString, QString>> criteria;
    const char *printedCompanies, *printedBranches, *printedCentres;  // nullptr: no such row
    std::set<int> reported;
  };
  const AccessList level1 = AccessList::Only({1}), level14 = AccessList::Only({1, 4}), level13 = AccessList::Only({1, 3});
  const Case cases[] = {
      {"nothing ticked, an ordinary level", true, level1, level14, level13,
       {{kCritCompanies, ""}, {kCritBranches, ""}}, "1", "1,4", "1,3", {1, 4}},
      {"no company or branch row, an ordinary level", true, level1, level14, level13, {}, "1", "1,4", "1,3", {1, 4}},
      {"the administrator's saved filter, an ordinary level", true, level1, level14, level13,
       {{kCritCompanies, "1,2"}, {kCritBranches, "2,3"}, {kCritRevCenters, "2,4"}}, "1", "none", "none", {}},
      {"nothing ticked, the administrator", true, AccessList::All(), AccessList::All(), AccessList::All(),
       {{kCritCompanies, ""}, {kCritBranches, ""}}, "1,2", "1,2,3,4,5,6", "all", {1, 2, 3, 4, 5, 6}},
      {"a company ticked, the administrator", true, AccessList::All(), AccessList::All(), AccessList::All(),
       {{kCritCompanies, "2"}, {kCritBranches, ""}, {kCritRevCenters, "2"}}, "2", "3,5", "2", {3, 5}},
      {"an export keeps the rows as written", false, level1, level14, level13,
       {{kCritCompanies, "1,2"}, {kCritBranches, "2,3"}, {kCritRevCenters, "2,4"}}, "1,2", "2,3", "2,4", {2, 3}},
      {"an export without rows adds none", false, level1, level14, level13, {}, nullptr, nullptr, nullptr,
       {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.state.UserCompanies = c.companies;
    p.state.UserBranches = c.branches;
    p.state.UserRevCenters = c.centres;
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, "01/11/2016 - 31/01/2017"}};
    criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
    criteria.emplace_back(kCritZeroChecks, "False");
    p.SetCriteria(criteria);
    p.BranchSales().DisplayReport(c.interactive, c.interactive ? 1 : 2, kFromTime, kToTime, {});
    EXPECT_EQ(BranchIds(p.BranchSales()), c.reported);
    const std::map<QString, QString> printed = PrintedCriteria(p.BranchSales());
    auto expect = [&](const char* name, const char* value) {
      const auto it = printed.find(QLatin1String(name));
      if (!value) {
        EXPECT_TRUE(it == printed.end()) << name;
        return;
      }
      ASSERT_TRUE(it != printed.end()) << name;
      EXPECT_EQ(it->second.toStdString(), value) << name;
    };
    expect(kCritCompanies, c.printedCompanies);
    expect(kCritBranches, c.printedBranches);
    expect(kCritRevCenters, c.printedCentres);
    // Every other row as written, and in the window's order: the dates first, the applied
    // lists after them.
    EXPECT_EQ(printed.at(QLatin1String(kCritZeroChecks)), QStringLiteral("No"));
    EXPECT_EQ(p.BranchSales().tblReportFilters.ValueAt(0, 0).toString(), QLatin1String(kCritDate));
    if (c.printedCompanies)
      EXPECT_EQ(p.BranchSales().tblReportFilters.ValueAt(1, 0).toString(), QLatin1String(kCritCompanies));
  }
}

// The Selection block of every report: its own criteria, in one order, one date for the
// single-date reports, dates as the rows print them, flags as words, whatever else the rows hold.
TEST(ReportModules, EachReportPrintsItsOwnCriteria) {
  Program p(SmallChain(2));
  // Every criterion there is, as the mail engine replays a saved filter (range code and sales
  // values included) and in the stored forms.
  p.SetCriteria({{kSavedRangeCode, "3"},
                 {kCritDate, "2017-01-01 - 2017-01-31"},
                 {kCritDate2, "2016-12-01 - 2016-12-31"},
                 {kCritCompanies, "1"},
                 {kCritBranches, ""},
                 {kCritRevCenters, "1,2"},
                 {kCritMenuGroups, "1,2"},
                 {kCritItems, "1,2,3"},
                 {kCritDetails, "True"},
                 {kCritOpenSessions, "False"},
                 {kCritStartTime, "06:00 AM"},
                 {kCritZeroChecks, "True"},
                 {kCritDiscount, ""},
                 {kCritCoupon, "101"},
                 {kSavedSaleValue, "5"}});
  const std::pair<const char*, const char*> period{kCritDate, "01/01/2017 - 31/01/2017"},
      day{kCritDate, "01/01/2017"}, period2{kCritDate2, "01/12/2016 - 31/12/2016"}, company{kCritCompanies, "1"},
      branches{kCritBranches, "all"}, centres{kCritRevCenters, "1,2"}, coupons{kCritCoupon, "101"},
      discounts{kCritDiscount, "all"}, items{kCritItems, "1,2,3"}, groups{kCritMenuGroups, "1,2"},
      start{kCritStartTime, "06:00 AM"}, open{kCritOpenSessions, "No"}, zero{kCritZeroChecks, "Yes"},
      details{kCritDetails, "Yes"};
  using Rows = std::vector<std::pair<const char*, const char*>>;
  const Rows sales{period, company, branches, centres, open, zero};
  const Rows singleDay{day, company, branches, centres, open, zero};
  const Rows discountRows{period, company, branches, centres, coupons, discounts, open};
  const Rows itemRows{period, company, branches, centres, items, open, zero};
  const Rows groupRows{period, company, branches, centres, items, groups, open, zero};
  const std::map<int, Rows> expected = {
      {1, {period, company, branches, centres, open, zero, details}},
      {2, singleDay},
      {4, {period, company, branches, open, zero}},
      {8, {period, company, branches, open, zero}},
      {16, sales},
      {32, itemRows},
      {64, {period, company, branches, centres, start, open, zero}},
      {128, singleDay},
      {256, sales},
      {512, {period, period2, company, branches, centres, items, open, zero}},
      {1024, itemRows},
      {2048, discountRows},
      {4096, discountRows},
      {8192, discountRows},
      {0x4000, sales},
      {0x8000, groupRows},
      {0x10000, {day, company, branches, centres, items, groups, open, zero}},
      {0x20000, groupRows},
      {0x40000, singleDay},
  };
  ASSERT_EQ(expected.size(), ReportKinds().size());
  const QDate from(2017, 1, 1), to(2017, 1, 31);
  for (const auto& [key, rows] : expected) {
    SCOPED_TRACE(key);
    TdmReport& m = p.modules.Module(key);
    if (key == 512)
      m.DisplayReport(false, kExportNothing, QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59)),
                      QDateTime(QDate(2016, 12, 1), QTime(0, 0)), QDateTime(QDate(2016, 12, 31), QTime(23, 59)), {});
    else
      m.DisplayReport(false, kExportNothing, QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59)), {});
    std::vector<std::pair<std::string, std::string>> printed, wanted;
    for (int row = 0; row < m.tblReportFilters.RecordCount(); ++row)
      printed.emplace_back(m.tblReportFilters.ValueAt(row, 0).toString().toStdString(),
                           m.tblReportFilters.ValueAt(row, 1).toString().toStdString());
    for (const auto& [name, value] : rows) wanted.emplace_back(name, value);
    EXPECT_EQ(printed, wanted);
  }
}

// Branch tables are named by two-digit years: a period reaching the same two-digit year twice
// (a mistyped year) would read each such table twice and multiply the totals.
TEST(ReportModules, PeriodsLongerThanTwoDigitYearsTellApartAreRefused) {
  Program p(SmallChain(kChecksPerDay));
  TdmReport& m = p.BranchSales();
  p.SetCriteria({});
  struct Case {
    QDate from, to;
    bool refused;
  } cases[] = {
      {QDate(2016, 11, 1), QDate(2117, 1, 31), true},
      {QDate(2016, 11, 1), QDate(2116, 1, 1), true},
      {QDate(2016, 11, 1), QDate(2115, 12, 31), false},
      {QDate(2016, 11, 1), QDate(2016, 11, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.toString(Qt::ISODate).toStdString());
    const QDateTime from(c.from, QTime()), to(c.to, QTime());
    if (c.refused) {
      try {
        m.DisplayReport(false, kExportNothing, from, to, {});
        ADD_FAILURE() << "no error";
      } catch (const ReportRunError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("too long"))) << e.what();
      }
      // The second period is held to the same rule.
      EXPECT_THROW(m.DisplayReport(false, kExportNothing, kFromTime, kToTime, from, to, {}), ReportRunError);
    } else {
      EXPECT_NO_THROW(m.DisplayReport(false, kExportNothing, from, to, {}));
    }
  }
}

}  // namespace
}  // namespace orv::reports::test
