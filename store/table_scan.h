#pragma once
// Whole-table reads and writes behind the ID rules: new IDs never repeat one that a row (even a
// row marked deleted) or a referring table still holds, and a removed recipient's bit leaves
// every group mask.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "xbase/options.h"

namespace orv::store {

// The highest whole number in field `field` over every record of `file`, rows marked deleted
// included; 0 when the file does not exist, is empty or has no such field.
int64_t HighestValue(const std::filesystem::path& file, std::string_view field, const xb::Options& options);

// The lowest number from 1 to `limit` that no live row of `file` holds in `field`; 0 when
// every one is taken. A missing file has every number free.
int LowestFreeValue(const std::filesystem::path& file, std::string_view field, int limit, const xb::Options& options);

// Clears bit `bit` (0..62) of the mask in `field` of every live row of `file`; returns the
// number of rows changed. A missing file changes nothing.
int ClearMaskBit(const std::filesystem::path& file, std::string_view field, int bit, const xb::Options& options);

}  // namespace orv::store
