#include "tools/chain/chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/temp_folder.h"
#include "xbase/names.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using orv::chain::ChainOptions;
using orv::chain::GenerateChain;
using orv::chain::OptionsError;
using orv::chain::ParseChainArgs;

ChainOptions SmallChain(const fs::path& out, uint64_t seed = 7) {
  ChainOptions o;
  o.out = out.string();
  o.companies = 2;
  o.branches = 4;
  o.from = {2016, 11};
  o.to = {2017, 1};
  o.checksPerDay = 12;
  o.seed = seed;
  return o;
}

// Runs the ledger checker on `chain`; returns its exit status and output.
int CheckChain(const fs::path& chain, std::string* output) {
  const orv::testsupport::ProcessResult r =
      orv::testsupport::RunPython({ORV_SOURCE_DIR "/tools/tests/check_chain.py", chain.string()});
  *output = r.out + r.err;
  return r.exitCode;
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::vector<uint8_t>> AllFiles(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = ReadBytes(e.path());
  return files;
}

// Calls `visit` for every live record of the table.
void ForLive(const fs::path& path, const std::function<void(const xb::Table&, const uint8_t*)>& visit) {
  auto t = xb::Table::Open(path, xb::OpenMode::ReadOnly);
  t->ForEachRecord(1, t->RecordCount(), [&](uint32_t, const uint8_t* rec) {
    if (rec[0] != '*') visit(*t, rec);
  });
}

int64_t IntField(const xb::Table& t, const uint8_t* rec, const char* name) {
  return xb::GetInteger(rec, t.fields()[static_cast<size_t>(t.FieldIndex(name))]).value_or(INT64_MIN);
}
std::optional<xb::Date> DateField(const xb::Table& t, const uint8_t* rec, const char* name) {
  return xb::GetDate(rec, t.fields()[static_cast<size_t>(t.FieldIndex(name))]);
}

class ChainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new orv::testsupport::TempFolder;
    root_ = new fs::path(folder_->path() / "chain");
    GenerateChain(SmallChain(*root_));
  }
  static void TearDownTestSuite() {
    delete root_;
    delete folder_;
  }
  static orv::testsupport::TempFolder* folder_;
  static fs::path* root_;
};
orv::testsupport::TempFolder* ChainTest::folder_ = nullptr;
fs::path* ChainTest::root_ = nullptr;

TEST_F(ChainTest, EveryTableEqualsTheLedger) {
  std::string output;
  EXPECT_EQ(CheckChain(*root_, &output), 0) << output;
  EXPECT_NE(output.find("OK: "), std::string::npos) << output;
}

// The checker must notice a table or a ledger that disagree; otherwise the test above proves nothing.
TEST_F(ChainTest, CheckerNoticesTampering) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> tamper;
  };
  const std::vector<Case> cases = {
      {"a digit of a check total",
       [](const fs::path& chain) {
         const fs::path sls = chain / "Branches/B001/SLS1216.DBF";
         auto t = xb::Table::Open(sls, xb::OpenMode::ReadOnly);
         const xb::FieldDef total = t->fields()[static_cast<size_t>(t->FieldIndex("TOTAL"))];
         const uint64_t at = static_cast<uint64_t>(t->headerLength()) + 4 * static_cast<uint64_t>(t->recordLength()) +
                             static_cast<uint64_t>(total.offset + total.length - 1);
         t.reset();
         std::fstream f(sls, std::ios::in | std::ios::out | std::ios::binary);
         f.seekg(static_cast<std::streamoff>(at));
         const char digit = static_cast<char>(f.get());
         f.seekp(static_cast<std::streamoff>(at));
         f.put(digit == '9' ? '8' : static_cast<char>(digit + 1));
       }},
      {"a tax amount in the ledger",
       [](const fs::path& chain) {
         const fs::path taxes = chain / "ledger/taxes.csv";
         std::vector<uint8_t> b = ReadBytes(taxes);
         std::string text(b.begin(), b.end());
         const size_t second = text.find('\n', text.find('\n') + 1);  // the end of the first data row
         size_t digit = text.rfind("0", second);
         ASSERT_NE(digit, std::string::npos);
         text[digit] = '7';
         std::ofstream(taxes, std::ios::binary | std::ios::trunc) << text;
       }},
      {"a table left out of the ledger",
       [](const fs::path& chain) { std::ofstream(chain / "Branches/B001/EXTRA.DBF") << "x"; }},
  };
  for (const Case& c : cases) {
    const orv::testsupport::TempFolder tampered;
    const fs::path copy = tampered / "chain";
    fs::copy(*root_, copy, fs::copy_options::recursive);
    c.tamper(copy);
    std::string output;
    EXPECT_EQ(CheckChain(copy, &output), 1) << c.what << "\n" << output;
  }
}

TEST(ChainDeterminism, SameSeedSameBytes) {
  const orv::testsupport::TempFolder folder;
  const fs::path a = folder / "seed-a", b = folder / "seed-b", c = folder / "seed-c";
  GenerateChain(SmallChain(a, 11));
  GenerateChain(SmallChain(b, 11));
  GenerateChain(SmallChain(c, 12));
  const auto filesA = AllFiles(a), filesB = AllFiles(b), filesC = AllFiles(c);
  ASSERT_GT(filesA.size(), 100u);
  ASSERT_EQ(filesA.size(), filesB.size());
  for (const auto& [name, bytes] : filesA) {
    auto it = filesB.find(name);
    ASSERT_NE(it, filesB.end()) << name;
    EXPECT_TRUE(bytes == it->second) << name << " differs between two runs with the same seed";
  }
  // Another seed draws other sales into the same layout.
  EXPECT_EQ(filesC.count("Branches/B001/SLS1216.DBF"), 1u);
  EXPECT_FALSE(filesA.at("Branches/B001/SLS1216.DBF") == filesC.at("Branches/B001/SLS1216.DBF"));
}

TEST_F(ChainTest, SessionsRiseAcrossYearsAndTheLastOneIsOpen) {
  const fs::path& root = *root_;
  for (const char* folder : {"Branches/B001", "Branches/B002", "Branches/b003", "Branches/B004"}) {
    std::vector<int64_t> numbers;
    std::vector<bool> open;
    int spanningMidnight = 0;
    for (const char* year : {"REP16.DBF", "REP17.DBF"}) {
      ForLive(xb::ResolveInFolder(root / folder, year), [&](const xb::Table& t, const uint8_t* rec) {
        numbers.push_back(IntField(t, rec, "SESSION_NO"));
        auto start = DateField(t, rec, "DATE_START"), end = DateField(t, rec, "DATE_END");
        open.push_back(!end.has_value());
        if (end && *end > *start) ++spanningMidnight;
      });
    }
    ASSERT_GT(numbers.size(), 80u) << folder;
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << folder;
    EXPECT_TRUE(open.back()) << folder << ": the last session is still open";
    EXPECT_GT(spanningMidnight, 10) << folder;
    if (std::string(folder) == "Branches/B001") {
      EXPECT_EQ(std::count(open.begin(), open.end(), true), 2) << "an earlier session was never closed";
    }
  }
  // The closed session row that was taken back stays in the table, marked deleted.
  auto rep = xb::Table::Open(root / "Branches/B001/REP16.DBF", xb::OpenMode::ReadOnly);
  EXPECT_EQ(rep->RecordCount(), rep->LiveCount() + 1);
}

TEST_F(ChainTest, FoldersAndFileNamesAsBranchesLeaveThem) {
  const fs::path& root = *root_;
  // Each branch spells its files its own way.
  EXPECT_TRUE(fs::is_regular_file(root / "Branches/B001/SLS1116.DBF"));
  EXPECT_TRUE(fs::is_regular_file(root / "Branches/B002/sls1116.dbf"));
  EXPECT_TRUE(fs::is_regular_file(root / "Branches/b003/Sls1116.DBF"));
  EXPECT_TRUE(fs::is_regular_file(root / "SVals.dbf"));
  // Branch 2 lost every table of December 2016, and only those.
  for (const char* prefix : {"sls", "pmt", "sdet", "tax", "idsc", "dsc"}) {
    EXPECT_FALSE(fs::exists(root / "Branches/B002" / (std::string(prefix) + "1216.dbf"))) << prefix;
    EXPECT_TRUE(fs::exists(root / "Branches/B002" / (std::string(prefix) + "0117.dbf"))) << prefix;
  }

  // The branch list: folders stored Windows-style, one deleted row, one folder without tables
  // and one folder that does not exist.
  std::map<int64_t, std::string> dirs;
  ForLive(root / "ESTBCNFG.DBF", [&](const xb::Table& t, const uint8_t* rec) {
    dirs[IntField(t, rec, "EST_NO")] =
        xb::GetTrimmedText(rec, t.fields()[static_cast<size_t>(t.FieldIndex("EST_DIR"))], t.codec());
  });
  auto branches = xb::Table::Open(root / "ESTBCNFG.DBF", xb::OpenMode::ReadOnly);
  EXPECT_EQ(branches->RecordCount(), 7u);
  EXPECT_EQ(branches->LiveCount(), 6u);
  ASSERT_EQ(dirs.size(), 6u);
  EXPECT_EQ(dirs[1], ".\\Branches\\B001\\");
  EXPECT_EQ(dirs[2], ".\\Branches\\B002");
  auto folderOf = [&](int64_t estNo) { return xb::ResolvePath(root / xb::NormalizeFolderText(dirs[estNo])); };
  EXPECT_TRUE(fs::is_directory(folderOf(3))) << "resolved case-insensitively: " << folderOf(3);
  EXPECT_TRUE(fs::is_directory(folderOf(5)));
  EXPECT_TRUE(fs::is_empty(folderOf(5)));
  EXPECT_FALSE(fs::exists(folderOf(6)));
}

TEST_F(ChainTest, SalesHaveTheShapesReportsMeet) {
  const fs::path& root = *root_;
  std::set<int64_t> payTypes, centres;
  int zero = 0, negative = 0, discounted = 0, deleted = 0;
  for (const char* name : {"SLS1116.DBF", "SLS1216.DBF", "SLS0117.DBF"}) {
    const fs::path path = root / "Branches/B001" / name;
    auto t = xb::Table::Open(path, xb::OpenMode::ReadOnly);
    deleted += static_cast<int>(t->RecordCount() - t->LiveCount());
    ForLive(path, [&](const xb::Table& table, const uint8_t* rec) {
      payTypes.insert(IntField(table, rec, "PAY_TYPE"));
      centres.insert(IntField(table, rec, "REV_CENTER"));
      const double total = *xb::GetNumber(rec, table.fields()[static_cast<size_t>(table.FieldIndex("TOTAL"))]);
      zero += total == 0;
      negative += total < 0;
      discounted += IntField(table, rec, "DISC_TYPE") != 0;
    });
  }
  EXPECT_EQ(payTypes, (std::set<int64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_GE(centres.size(), 3u);
  EXPECT_GT(zero, 0);
  EXPECT_GT(negative, 0);
  EXPECT_GT(discounted, 0);
  EXPECT_GT(deleted, 0);

  int refunds = 0, itemDiscounts = 0;
  ForLive(root / "Branches/B001/SDET0117.DBF", [&](const xb::Table& t, const uint8_t* rec) {
    refunds += xb::GetLogical(rec, t.fields()[static_cast<size_t>(t.FieldIndex("REFUNDFLAG"))]);
    itemDiscounts += *xb::GetNumber(rec, t.fields()[static_cast<size_t>(t.FieldIndex("ITEM_ADJ"))]) != 0;
  });
  EXPECT_GT(refunds, 0);
  EXPECT_GT(itemDiscounts, 0);
  // Lines of the older tables carry no order date of their own.
  auto older = xb::Table::Open(root / "Branches/B001/SDET1116.DBF", xb::OpenMode::ReadOnly);
  auto newer = xb::Table::Open(root / "Branches/B001/SDET0117.DBF", xb::OpenMode::ReadOnly);
  EXPECT_EQ(older->FieldIndex("ORD_DATE"), -1);
  EXPECT_GE(newer->FieldIndex("ORD_DATE"), 0);

  std::set<int64_t> taxKinds;
  ForLive(root / "Branches/B001/TAX0117.DBF",
          [&](const xb::Table& t, const uint8_t* rec) { taxKinds.insert(IntField(t, rec, "TAX_NO")); });
  EXPECT_GE(taxKinds.size(), 3u);
  auto coupons = xb::Table::Open(root / "Branches/B001/DSC0117.DBF", xb::OpenMode::ReadOnly);
  EXPECT_GT(coupons->LiveCount(), 0u);

  int items = 0, slots = 0;
  ForLive(root / "Branches/B001/MENU.DBF", [&](const xb::Table& t, const uint8_t* rec) {
    ++slots;
    items += !xb::GetTrimmedText(rec, t.fields()[static_cast<size_t>(t.FieldIndex("DESCRIPT"))], t.codec()).empty();
  });
  EXPECT_GE(items, 200);
  EXPECT_EQ(slots % 30, 0) << "thirty buttons per menu page";
}

TEST(ChainOptionsTest, CommandLine) {
  const ChainOptions o = ParseChainArgs({"--out", "x", "--companies", "3", "--branches", "20", "--from", "2017-01",
                                         "--to", "2017-12", "--checks-per-day", "400", "--seed", "9", "--no-ledger"});
  EXPECT_EQ(o.out, "x");
  EXPECT_EQ(o.companies, 3);
  EXPECT_EQ(o.branches, 20);
  EXPECT_EQ(o.from.year, 2017);
  EXPECT_EQ(o.to.month, 12);
  EXPECT_EQ(o.checksPerDay, 400);
  EXPECT_EQ(o.seed, 9u);
  EXPECT_FALSE(o.ledger);

  const std::vector<std::vector<std::string>> bad = {
      {},                                             // no --out
      {"--out", "x", "--branches", "0"},
      {"--out", "x", "--companies", "two"},
      {"--out", "x", "--from", "2017-13"},
      {"--out", "x", "--from", "201701"},
      {"--out", "x", "--from", "2017-03", "--to", "2017-02"},
      {"--out", "x", "--checks-per-day"},             // value missing
      {"--out", "x", "--colour", "red"},
      {"--out", "x", "stray"},
  };
  for (const auto& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_THROW(ParseChainArgs(args), OptionsError) << joined;
  }
}

TEST(ChainOptionsTest, RefusesAFolderInUse) {
  const orv::testsupport::TempFolder folder;
  const fs::path out = folder / "in-use";
  fs::create_directories(out);
  std::ofstream(out / "CENTCNFG.DBF") << "x";
  EXPECT_THROW(GenerateChain(SmallChain(out)), OptionsError);
  EXPECT_EQ(ReadBytes(out / "CENTCNFG.DBF").size(), 1u);
}

}  // namespace
