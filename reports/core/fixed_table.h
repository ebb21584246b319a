#pragma once
// Numbers read from branch tables that index a module's fixed tables (pay type, revenue
// centre, menu group, group type, tax number, hour). A number outside its table is counted
// nowhere and becomes a run warning naming the branch, the table file, the field and the
// number (once per file and number), never a write past the end.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "reports/core/collection_frame.h"

namespace orv::reports {

class RunWarnings;

// The file a warning names, found only when a warning is given: finding a file's spelling on
// disk reads its folder, which is far too dear for every row.
using WarnedFile = std::function<std::filesystem::path()>;

// Whether `value` lies in first .. last; otherwise tells `warnings` and returns false.
bool InFixedTable(RunWarnings& warnings, const Branch& branch, const WarnedFile& file, const char* field,
                  int64_t value, int64_t first, int64_t last);

// The file of `month`'s table with `prefix` ("SLS", "SDET", "TAX", ...) in the branch folder.
// `month` must outlive the result.
WarnedFile MonthFile(const MonthTables& month, const char* prefix);

}  // namespace orv::reports
