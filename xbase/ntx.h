#pragma once
// Clipper NTX index files: a B-tree of 1024-byte pages, header in page 0.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr.h"

namespace xb {

class Table;

class NtxIndex {
 public:
  // Builds an index of every record of `table` (rows marked deleted included, as Clipper keeps
  // them) on `keyExpression` into `path`: bulk build, written under a temporary name and
  // renamed. Throws ExpressionError / XBaseError.
  static void Build(Table& table, std::string_view keyExpression, const std::filesystem::path& path);

  // Opens an existing index for use with `table`. Throws XBaseError for a missing, corrupt or
  // truncated file (never crashes on bad pages).
  static std::shared_ptr<NtxIndex> Open(const std::filesystem::path& path, Table& table);

  enum class Freshness { Fresh, Missing, Unreadable, ForeignKey, OlderThanTable, MissingRecords, StrayKeys };
  // Whether the index at `path` can be trusted for `table` and `keyExpression`: same key, not
  // older than the table file, and holding exactly one key for each record the table header
  // counts (MissingRecords when one has none, StrayKeys when one has two or a key names a record
  // past the end). Walks every page once; no key is decoded.
  static Freshness Check(const std::filesystem::path& path, Table& table, std::string_view keyExpression);
  // Check without the walk, at the cost of a header read and two stats: Missing, Unreadable,
  // ForeignKey, OlderThanTable, or MissingRecords when the file has too few pages to hold a key
  // for each record. Fresh here says only that nothing cheap shows the index to be wrong.
  static Freshness CheckHeader(const std::filesystem::path& path, Table& table, std::string_view keyExpression);
  // Builds the index like Build when no file is at `path`, and never replaces one: false when a
  // file is there, or appears there while the index is being built (it is left as it is).
  static bool Create(Table& table, std::string_view keyExpression, const std::filesystem::path& path);

  ~NtxIndex();
  const std::filesystem::path& path() const;
  const std::string& keyExpression() const;  // as stored in the header
  std::string normalizedKey() const;        // NormalizeKeyText(keyExpression())
  ValueType keyType() const;
  int keyLength() const;

  // Key bytes for a value of the key's type, as they are stored in the pages.
  std::string EncodeKey(const Value& value) const;

  // Record numbers whose key k satisfies low <= k <= high (bounds optional; exclusive when the
  // flag says so), in key order. Reads only the pages on the way: O(log n + matches).
  std::vector<uint32_t> Range(const std::optional<std::string>& low, bool lowInclusive,
                              const std::optional<std::string>& high, bool highInclusive) const;
  std::vector<uint32_t> Equal(const std::string& key) const;
  // Every key in key order.
  void ForEach(const std::function<void(std::string_view key, uint32_t recno)>& visit) const;
  uint64_t KeyCount() const;
  // Most keys the file's pages can hold, read from its size and header (no page read).
  uint64_t KeyCapacity() const;
  // The record number of every key in key order, until `visit` returns false.
  void ForEachRecno(const std::function<bool(uint32_t recno)>& visit) const;

  // Pages read from the file since open (for tests and benchmarks of lookup cost).
  uint64_t pagesRead() const;

 private:
  NtxIndex();
  // The whole file Build writes: header page and tree.
  static std::vector<uint8_t> Image(Table& table, std::string_view keyExpression);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace xb
