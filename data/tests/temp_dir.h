#pragma once
// A scratch folder per test, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <string>

namespace orv::data::testing {

class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("orv-data-") + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  QString qpath() const { return QString::fromStdString(path_.string()); }
  QString File(const std::string& name) const { return QString::fromStdString((path_ / name).string()); }

 private:
  std::filesystem::path path_;
};

}  // namespace orv::data::testing
