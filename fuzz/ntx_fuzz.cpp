// Feeds arbitrary bytes as an NTX index of a fixed small table: open, walk, count and look up.
// Any outcome but a clean result or an XBaseError is a bug.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "xbase/error.h"
#include "xbase/ntx.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;

// The table every input is read against. Seeds in fuzz/corpus/ntx were built on the same
// fields: BILL_NO N(6), AMOUNT N(8,2), NAME C(8), DAY D, PAID L.
struct Fixture {
  fs::path dir;
  fs::path index;
  std::unique_ptr<xb::Table> table;

  Fixture() {
    const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/orv-ntx-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    index = dir / "F.NTX";
    xb::Table::Create(dir / "F.DBF", {{"BILL_NO", xb::FieldType::Numeric, 6, 0},
                                      {"AMOUNT", xb::FieldType::Numeric, 8, 2},
                                      {"NAME", xb::FieldType::Character, 8},
                                      {"DAY", xb::FieldType::Date, 8},
                                      {"PAID", xb::FieldType::Logical, 1}});
    auto writer = xb::Table::Open(dir / "F.DBF", xb::OpenMode::Shared);
    for (int i = 0; i < 40; ++i) {
      xb::RecordBuffer r = writer->NewRecord();
      r.SetInteger(0, i % 9);
      r.SetNumber(1, (i % 7) * 1.25 - 4);
      r.SetText(2, "N" + std::to_string(i % 5), writer->codec());
      r.SetDate(3, xb::Date::FromYmd(2017, 3, 1 + i % 28));
      r.SetLogical(4, i % 2 == 0);
      writer->Append(r);
    }
    writer.reset();
    table = xb::Table::Open(dir / "F.DBF", xb::OpenMode::ReadOnly);
  }
  ~Fixture() {
    table.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

xb::Value Probe(xb::ValueType type, uint8_t seed) {
  switch (type) {
    case xb::ValueType::Number: return xb::Value::Num(static_cast<int>(seed) - 128);
    case xb::ValueType::String: return xb::Value::Str(std::string(1, static_cast<char>('A' + seed % 26)));
    case xb::ValueType::Date: return xb::Value::DateV(xb::Date::FromYmd(2017, 3, 1 + seed % 28));
    case xb::ValueType::Logical: return xb::Value::Bool(seed & 1);
  }
  return xb::Value::Bool(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = TheFixture();
  {
    FILE* out = std::fopen(f.index.c_str(), "wb");
    if (!out) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
  }
  try {
    auto index = xb::NtxIndex::Open(f.index, *f.table);
    uint64_t walked = 0;
    index->ForEach([&](std::string_view key, uint32_t) {
      if (key.size() != static_cast<size_t>(index->keyLength())) std::abort();
      ++walked;
    });
    if (index->KeyCount() != walked) std::abort();
    const uint8_t seed = size > 0 ? data[size - 1] : 0;
    std::optional<std::string> low, high;
    try {
      low = index->EncodeKey(Probe(index->keyType(), seed));
      high = index->EncodeKey(Probe(index->keyType(), static_cast<uint8_t>(seed + 40)));
    } catch (const xb::XBaseError&) {
    }
    if (low) index->Equal(*low);
    index->Range(low, seed & 1, high, seed & 2);
    // Raw bounds straight from the input: any bytes, any length.
    index->Range(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 12)), true,
                 std::nullopt, true);
    xb::NtxIndex::Check(f.index, *f.table, "BILL_NO");
  } catch (const xb::XBaseError&) {
  }
  return 0;
}
