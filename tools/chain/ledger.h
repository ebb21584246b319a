#pragma once
// The ground truth of a generated chain: one CSV file per kind of table, holding every row
// written (rows marked deleted flagged as such), plus a list of the files and folders.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/chain/schema.h"
#include "xbase/date.h"

namespace orv::chain {

// A CSV file written through one large buffer. Cells are added in order; texts are quoted
// when they hold a comma, a quote or a line break.
class CsvFile {
 public:
  // Creates `path` (which must not exist) and writes the header line. Throws std::runtime_error.
  CsvFile(const std::filesystem::path& path, const std::vector<std::string>& header);
  ~CsvFile();  // closes without reporting errors; call Close() to see them
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  void Raw(std::string_view bytes) { buffer_.append(bytes); }
  void Text(std::string_view text);                 // quoted when needed
  void Int(int64_t value);
  void Fixed(int64_t scaled, int decimals);         // scaled / 10^decimals with all its decimals
  void Day(xb::Date date);                          // YYYYMMDD
  void Comma() { buffer_.push_back(','); }
  void EndRow();                                    // line break; writes out a full buffer
  // Writes what is buffered and closes the file. Throws std::runtime_error on failure.
  void Close();

 private:
  void Flush();
  std::filesystem::path path_;
  int fd_ = -1;
  std::string buffer_;
};

// The ledger folder: one CsvFile per kind, opened when its first table is written.
class Ledger {
 public:
  // Creates `folder` with the file and folder lists and one rows file per kind.
  explicit Ledger(const std::filesystem::path& folder);

  // The CSV file of `kind` (all exist from the start); its columns: est_no, file, recno, deleted, then the kind's fields.
  CsvFile& Rows(Kind kind);
  // Notes a finished table in files.csv.
  void File(std::string_view rel, Kind kind, int estNo, std::string_view period, uint32_t records, uint32_t live);
  // folders.csv: one row per branch row of the branch list, describing its folder on disk.
  CsvFile& Folders() { return *folders_; }
  // Writes and closes every file. Throws std::runtime_error on failure.
  void Close();

 private:
  std::filesystem::path folder_;
  std::map<Kind, std::unique_ptr<CsvFile>> rows_;
  std::unique_ptr<CsvFile> files_;
  std::unique_ptr<CsvFile> folders_;
};

}  // namespace orv::chain
