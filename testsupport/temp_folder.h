#pragma once
// A scratch folder per test, named after the running test and removed with everything in it.
// Qt is only declared here, so tests without Qt keep identifiers such as `slots` free.
#include <QtCore/qcontainerfwd.h>

#include <filesystem>
#include <string>

namespace orv::testsupport {

class TempFolder {
 public:
  // Creates an empty folder under the system temp folder named after the running test (the
  // running suite inside SetUpTestSuite) and `tag`; unique within the process. Throws
  // std::runtime_error when it cannot be created.
  explicit TempFolder(const std::string& tag = {});
  // Removes the folder and everything in it; errors are ignored.
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  QString qpath() const;
  // The path of `name` inside the folder (nothing is created).
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  QString filePath(const QString& name) const;

 private:
  std::filesystem::path path_;
};

// The bytes of the file `p` ("" when it cannot be read), to compare a file before and after.
std::string ReadFileBytes(const std::filesystem::path& p);

}  // namespace orv::testsupport
