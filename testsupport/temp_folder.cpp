/*
 * Creates and removes per-test scratch folders named after GoogleTest's current test, and reads
 * files as raw bytes. A folder name joins the test, the tag, the process id and a counter; Clean
 * then turns it into a single path component.
 */
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace orv::testsupport {
namespace {

// Parameterized tests' names hold slashes; keep the name one path component.
std::string Clean(std::string s) {
  // A parameterized name such as "Suite/Case.Run/0" becomes "Suite_Case.Run_0".
  for (char& c : s)
    if (c == '/' || c == '\\' || c == ' ') c = '_';
  return s;
}

std::string RunningTestName() {
  const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
  if (const ::testing::TestInfo* info = unit->current_test_info())
    return std::string(info->test_suite_name()) + "." + info->name();
  // Inside SetUpTestSuite no test is running yet, so the suite name is used; outside both,
  // "no-test" is used.
  if (const ::testing::TestSuite* suite = unit->current_test_suite()) return suite->name();
  return "no-test";
}

}  // namespace

TempFolder::TempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::string name = "orv-" + RunningTestName();
  if (!tag.empty()) name += "-" + tag;
  // The process id plus the counter keep two folders of the same test and tag apart, e.g.
  // orv-S.T-data-4321-1 and orv-S.T-data-4321-2.
  name += "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  path_ = std::filesystem::temp_directory_path() / Clean(name);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);  // left by an earlier process of the same id
  if (!std::filesystem::create_directories(path_, ec))
    throw std::runtime_error("cannot create the test folder " + path_.string() + ": " + ec.message());
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

QString TempFolder::qpath() const { return QString::fromStdString(path_.string()); }

QString TempFolder::filePath(const QString& name) const { return qpath() + QLatin1Char('/') + name; }

std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives an empty range, hence an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace orv::testsupport
