#pragma once
// Streams records into a new table file: one buffered write path, the header written once at
// the end, the file renamed into place only when complete. For generators and bulk copies;
// everyday edits go through Table.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "xbase/codec.h"
#include "xbase/options.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace xb {

class TableWriter {
 public:
  // Starts a new table at `path` (which must not exist) under a temporary name.
  // Throws XBaseError for invalid fields or when the file exists.
  TableWriter(const std::filesystem::path& path, const std::vector<FieldSpec>& fields,
              const Options& options = {});
  ~TableWriter();  // without Finish(), removes the temporary file: nothing half-written remains

  const std::vector<FieldDef>& fields() const;
  const Codec& codec() const;
  RecordBuffer NewRecord() const;
  void Append(const RecordBuffer& record);  // buffered
  uint32_t count() const;
  // The header's last-update date; today when never set (set it for reproducible files).
  void SetUpdateDate(Date date);
  // Writes the header and the end-of-file mark, syncs and renames into place.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace xb
