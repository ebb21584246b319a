#pragma once
// Byte layout of a DBT memo file shared by the table's memo reader and the writers of new
// tables: block 0 is the header, memo texts start on block boundaries. Builders and parsers
// side by side. Internal to the table engine.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xb::dbt {

constexpr int kBlockSize = 512;
constexpr int kNextFreeOffset = 0;     // uint32 in block 0: the first block not yet used

// dBASE IV writes a prefix in front of each memo: a signature, then the length of the memo
// with the prefix. dBASE III memos have none; their text runs to an end-of-file byte.
constexpr uint8_t kPrefixSignature[] = {0xFF, 0xFF, 0x08, 0x00};
constexpr int kPrefixLengthOffset = 4;  // uint32
constexpr int kPrefixSize = 8;

// An empty dBASE III memo file: the header block, naming block 1 as the next free one.
std::vector<uint8_t> BuildEmptyFile();

// The length of the text behind a dBASE IV prefix (the stored length less the prefix), or
// nullopt when the kPrefixSize bytes at `block` do not start with the signature. Throws
// XBaseError naming `where` when the stored length is shorter than the prefix itself.
// REQUIRES: block holds kPrefixSize bytes.
std::optional<uint32_t> ParsePrefix(const uint8_t* block, const std::string& where);

}  // namespace xb::dbt
