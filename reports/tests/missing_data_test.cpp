// Data a branch's tables lack, or hold in a form the run cannot read, is named in the run's
// warnings with the branch and the file, and the figures are those of the rows that were read:
// a monthly table missing in a month whose sessions the session table shows, a table whose file
// holds rows past its header's count, a field stored with another type than the query reads.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <fstream>
#include <functional>

#include "reports/core/run_warnings.h"
#include "reports/filters/criteria.h"
#include "reports/tests/report_harness.h"
#include "xbase/dbf_layout.h"
#include "xbase/names.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

namespace fs = std::filesystem;

constexpr int kBranch = 1;
constexpr uint32_t kRowsPast = 2;  // rows a copy holds past its header's count

fs::path BranchTable(const fs::path& chain, const std::string& name) {
  const Csv files(chain / "ledger" / "files.csv");
  for (const auto& r : files.rows())
    if (std::stoi(r[files.Col("est_no")]) == kBranch && fs::path(r[files.Col("file")]).filename().string() == name)
      return chain / r[files.Col("file")];
  throw std::runtime_error("branch " + std::to_string(kBranch) + " has no " + name);
}

// Overwrites bytes of a file in place.
void Patch(const fs::path& file, std::streamoff at, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << file;
}

// The header counts `kRowsPast` rows fewer than the file holds, as a copy taken while the till
// appended them.
void CountFewer(const fs::path& file) {
  const uint32_t count = xb::Table::Open(file, xb::OpenMode::ReadOnly)->RecordCount() - kRowsPast;
  std::string bytes(xb::dbf::kRecordCountSize, '\0');
  for (int i = 0; i < xb::dbf::kRecordCountSize; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xff);
  Patch(file, xb::dbf::kRecordCountOffset, bytes);
}

// `field` of `file` declared Character instead of Numeric (its text stays as it was).
void StoreAsCharacter(const fs::path& file, const char* field) {
  const int index = xb::Table::Open(file, xb::OpenMode::ReadOnly)->FieldIndex(field);
  ASSERT_GE(index, 0);
  Patch(file, xb::dbf::kFixedSize + index * xb::dbf::kDescriptorSize + xb::dbf::kTypeOffset, "C");
}

void MarkAllDeleted(const fs::path& file) {
  auto t = xb::Table::Open(file, xb::OpenMode::Shared);
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) t->MarkDeleted(r);
}

struct Fault {
  const char* what;
  std::function<void(const fs::path& chain)> damage;
  // Checks of branch 1 the ledger counts that the damaged tables no longer give.
  std::function<bool(const LedgerCheck&)> lost;
  // Sessions of branch 1 its session tables no longer show.
  std::function<bool(const LedgerSession&)> hidden;
  const char* warning;  // the one warning, as a regular expression; empty: none
};

TEST(MissingData, NamedWithBranchAndFileWhileTheFiguresAreThoseRead) {
  const auto in = [](int year, int month) { return [=](const LedgerCheck& k) { return k.year == year && k.month == month; }; };
  uint32_t countedDecember = 0;  // rows SLS1216.DBF counts once its header counts fewer
  const std::vector<Fault> faults = {
      {"a month's sales table missing while its sessions are shown",
       [](const fs::path& chain) { fs::remove(BranchTable(chain, "SLS0117.DBF")); }, in(2017, 1), nullptr,
       R"(^Branch 1 \([^)]+\): the table .+/SLS0117\.DBF is missing although the session table shows sessions in 01/2017; that month was read as empty$)"},
      {"a month's sales table missing in a month without sessions",
       [](const fs::path& chain) {
         fs::remove(BranchTable(chain, "SLS0117.DBF"));
         MarkAllDeleted(BranchTable(chain, "REP17.DBF"));
       },
       in(2017, 1), [](const LedgerSession& s) { return s.start.year() == 2017; }, ""},
      {"rows past the header's count",
       [&](const fs::path& chain) {
         const fs::path december = BranchTable(chain, "SLS1216.DBF");
         CountFewer(december);
         countedDecember = xb::Table::Open(december, xb::OpenMode::ReadOnly)->RecordCount();
       },
       [&](const LedgerCheck& k) { return k.year == 2016 && k.month == 12 && k.recno > countedDecember; }, nullptr,
       R"(^Branch 1 \([^)]+\): the table .+/SLS1216\.DBF holds 2 row\(s\) more than its header counts \(it was copied while rows were added\); only the counted rows were read$)"},
      {"SESSION_NO stored as Character",
       [](const fs::path& chain) { StoreAsCharacter(BranchTable(chain, "SLS1216.DBF"), "SESSION_NO"); }, in(2016, 12), nullptr,
       R"(^Branch 1 \([^)]+\): the table .+/SLS1216\.DBF cannot be read \(field SESSION_NO does not have the type the query reads: cannot compare Character with Numeric.*\); it was left out$)"},
  };
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    Program p(SmallChain(6));
    Ledger ledger(p.chain);
    f.damage(p.chain);
    std::erase_if(ledger.checks, [&](const LedgerCheck& k) { return k.estNo == kBranch && f.lost(k); });
    SalesQuestion q{from, to};
    if (f.hidden) q.hidden = [&](const LedgerSession& s) { return s.estNo == kBranch && f.hidden(s); };

    // Branch 3 beside the damaged one (branch 2 is the generator's branch with a month left out).
    p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritCompanies, "1,2"}, {kCritBranches, "1,3"}});
    p.BranchSales().DisplayReport(true, kExportNothing, QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59, 999)), {});

    // The run went on: both branches have their rows, with the figures of what was read.
    const std::map<int, BranchRow> rows = BranchRows(p.BranchSales());
    const std::map<int, ExpectedBranch> expected = ExpectedBranchSales(ledger, q);
    ASSERT_EQ(rows.size(), 2u);
    for (const int est : {1, 3}) {
      SCOPED_TRACE("branch " + std::to_string(est));
      ASSERT_TRUE(rows.count(est) && expected.count(est));
      EXPECT_EQ(rows.at(est).trans, expected.at(est).trans);
      EXPECT_NEAR(rows.at(est).total, expected.at(est).total / 100.0, 0.005);
    }
    if (*f.warning == '\0') {
      EXPECT_TRUE(p.windows.warnings.empty()) << p.windows.warnings.front().toStdString();
      continue;
    }
    ASSERT_EQ(p.windows.warnings.size(), 1u);
    QStringList lines = p.windows.warnings[0].split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << p.windows.warnings[0].toStdString();
    EXPECT_EQ(lines[0], RunWarningsTitle());
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(f.warning)).match(lines[1]).hasMatch()) << lines[1].toStdString();
  }
}

}  // namespace
}  // namespace orv::reports::test
