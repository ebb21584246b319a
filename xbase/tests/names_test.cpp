#include "xbase/names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class NamesTest : public ::testing::Test {
 protected:
  void Touch(const fs::path& p) { std::ofstream(dir_ / p) << "x"; }
  orv::testsupport::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST(NamesText, BackslashesBecomeSeparators) {
  struct Case {
    const char* stored;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\POS\\B1\\", "C:/POS/B1/"},
      {"\\\\server\\share\\data", "//server/share/data"},
      {"data/b1\\sls", "data/b1/sls"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(xb::NormalizeFolderText(c.stored), c.expected) << c.stored;
}

TEST(NamesText, DefaultExtensionOnlyWhenThereIsNone) {
  struct Case {
    const char* name;
    const char* ext;
    const char* expected;
  };
  const Case cases[] = {
      {"SLS0317", ".DBF", "SLS0317.DBF"},         {"sls0317.dbf", ".DBF", "sls0317.dbf"},
      {"SLS0317.NTX", ".DBF", "SLS0317.NTX"},     {"v1.2/SALES", ".DBF", "v1.2/SALES.DBF"},
      {"v1.2\\SALES", ".DBF", "v1.2\\SALES.DBF"}, {"BILLNO", ".NTX", "BILLNO.NTX"},
  };
  for (const Case& c : cases) EXPECT_EQ(xb::WithDefaultExtension(c.name, c.ext), c.expected) << c.name;
  EXPECT_EQ(xb::WithDefaultExtension("ITEMS"), "ITEMS.DBF");
}

TEST_F(NamesTest, ResolvesInFolderIgnoringCaseExactMatchFirst) {
  Touch("sls0317.dbf");
  Touch("Items.DBF");
  Touch("ITEMS.dbf");
  Touch("items.dbf");
  struct Case {
    const char* asked;
    const char* found;
  };
  const Case cases[] = {
      {"SLS0317.DBF", "sls0317.dbf"}, {"sls0317.dbf", "sls0317.dbf"},
      {"items.dbf", "items.dbf"},      // exact spelling wins
      {"Items.DBF", "Items.DBF"},      // exact spelling wins
      {"iTeMs.DbF", "ITEMS.dbf"},      // first in byte order among the others
      {"MISSING.DBF", "MISSING.DBF"},  // as given
      {"SLS0317", "SLS0317"},          // no extension guessing here
  };
  for (const Case& c : cases) EXPECT_EQ(xb::ResolveInFolder(dir_, c.asked), dir_ / c.found) << c.asked;
  EXPECT_TRUE(xb::FileExistsInFolder(dir_, "Sls0317.Dbf"));
  EXPECT_FALSE(xb::FileExistsInFolder(dir_, "SLS0318.DBF"));
  fs::create_directories(dir_ / "Sub");
  EXPECT_FALSE(xb::FileExistsInFolder(dir_, "SUB"));  // a folder is not a file
  // A name resolved once answers as FileExistsInFolder does, without a second look at the folder.
  const std::pair<const char*, bool> files[] = {{"Sls0317.Dbf", true}, {"SLS0318.DBF", false}, {"SUB", false}};
  for (const auto& [name, file] : files) EXPECT_EQ(xb::IsRegularFile(xb::ResolveInFolder(dir_, name)), file) << name;
  // A folder that does not exist: the name as given, no exception.
  EXPECT_EQ(xb::ResolveInFolder(dir_ / "nowhere", "A.DBF"), dir_ / "nowhere" / "A.DBF");
  EXPECT_FALSE(xb::FileExistsInFolder(dir_ / "nowhere", "A.DBF"));
}

TEST_F(NamesTest, ResolvesEveryComponentOfAPath) {
  fs::create_directories(dir_ / "Pos" / "Branch1");
  Touch(fs::path("Pos") / "Branch1" / "sls0317.dbf");
  EXPECT_EQ(xb::ResolvePath(dir_ / "POS" / "BRANCH1" / "SLS0317.DBF"),
            dir_ / "Pos" / "Branch1" / "sls0317.dbf");
  // From a stored Windows folder text.
  fs::path folder = xb::NormalizeFolderText(dir_.string() + "\\pos\\branch1\\");
  EXPECT_EQ(xb::ResolveInFolder(xb::ResolvePath(folder), "Sls0317.DBF"),
            dir_ / "Pos" / "Branch1" / "sls0317.dbf");
  // Once a component is missing in every spelling, the rest stays as given.
  EXPECT_EQ(xb::ResolvePath(dir_ / "POS" / "BRANCH2" / "SLS0317.DBF"),
            dir_ / "Pos" / "BRANCH2" / "SLS0317.DBF");
  // Relative paths resolve against the working folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  fs::path relative = xb::ResolvePath(fs::path("pos") / "BRANCH1" / "SLS0317.dbf");
  fs::current_path(cwd);
  EXPECT_EQ(relative, fs::path("Pos") / "Branch1" / "sls0317.dbf");
}

}  // namespace
