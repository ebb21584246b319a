/*
 * Tests the NTX index: how key values become key bytes, how whole indexes are built from tables,
 * how Equal and Range answer queries, how Check and CheckHeader judge freshness, and how bad keys
 * and damaged files are handled. MakeTable creates each fixture table in a temporary folder and
 * NtxIndex::Build writes the index beside it. Results are then checked four ways: against sorted
 * oracle entries (ExpectedEntries), against a raw byte walk of the pages (ShapeOf/WalkShape),
 * against the external index_dump listing (ExpectPeerAgrees) and against brute-force filters. The
 * raw readers take the root page offset at header byte 4, the item size at 12, the key size at 14,
 * the maximum items per page at 18 and the expression text from byte 22, in 1024-byte pages.
 */
#include "xbase/ntx.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "testsupport/process.h"
#include "testsupport/temp_folder.h"
#include "xbase/error.h"
#include "xbase/ntx_key.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using xb::Date;
using xb::FieldSpec;
using xb::FieldType;
using xb::NtxIndex;
using xb::Value;

using Entry = std::pair<std::string, uint32_t>;  // key bytes, record number
using Fill = std::function<void(xb::RecordBuffer&, uint32_t i, const xb::Codec&)>;
using Oracle = std::function<std::string(const uint8_t* record, const std::vector<xb::FieldDef>&)>;

// Creates a table of `rows` records filled by `fill` and returns a writable handle on it.
std::unique_ptr<xb::Table> MakeTable(const fs::path& path, const std::vector<FieldSpec>& fields,
                                     uint32_t rows, const Fill& fill) {
  // The table is created first, then reopened shared. Appends happen under a file lock, and the
  // handle is returned unlocked. A failed LockFile only marks the test failed; the appends still
  // run.
  xb::Table::Create(path, fields);
  auto table = xb::Table::Open(path, xb::OpenMode::Shared);
  EXPECT_TRUE(table->LockFile());
  for (uint32_t i = 0; i < rows; ++i) {
    xb::RecordBuffer r = table->NewRecord();
    fill(r, i, table->codec());
    table->Append(r);
  }
  table->UnlockFile();
  return table;
}

// Reads the whole file into memory. A file that cannot be opened gives an empty vector, because
// the stream iterators start out equal.
std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian readers with no bounds check: the caller keeps `at + 1` (U16) or `at + 3` (U32)
// inside `b`. U32 casts the top byte to uint32_t before the 24-bit shift so bytes of 0x80 and up
// do not overflow int.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Little-endian writers used to damage copies of index files. Each overwrites bytes in place and
// never grows the vector.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Collects the entries in the order ForEach visits them, which the tests compare with sorted
// expectations. So that order must be key order with record number breaking ties.
std::vector<Entry> AllEntries(const NtxIndex& index) {
  std::vector<Entry> out;
  index.ForEach([&](std::string_view key, uint32_t recno) { out.emplace_back(std::string(key), recno); });
  return out;
}

// The entries an index on `oracle` must hold: one per record, deleted ones too, in key order and
// record order among equal keys.
std::vector<Entry> ExpectedEntries(xb::Table& table, const Oracle& oracle) {
  // Record numbers run from 1 to RecordCount. Sorting the (key, recno) pairs orders them by key
  // bytes first and recno among equal keys, which is the order the index must list them in.
  std::vector<Entry> out;
  for (uint32_t r = 1; r <= table.RecordCount(); ++r) out.emplace_back(oracle(table.ReadRecord(r), table.fields()), r);
  std::sort(out.begin(), out.end());
  return out;
}

// The field's bytes exactly as stored, padding included, with no trimming or conversion.
std::string RawField(const uint8_t* record, const xb::FieldDef& f) {
  return std::string(reinterpret_cast<const char*>(record) + f.offset, f.length);
}

// Clipper's numeric key written the plain way: zero-padded STR() text, and for a negative
// number its magnitude with each digit character c stored as 0x5C - c.
std::string NumericKey(double v, int length, int decimals) {
  // The width `length` is a minimum: zero padding fills up to it. fabs drops the sign, which the
  // mirroring below encodes instead. Example: -1.5 with length 8 and 2 decimals prints "00001.50";
  // '0' (0x30) becomes ',' (0x2C), '1' becomes '+', '5' becomes '\'', and '.' stays, giving
  // ",,,,+.',".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0*.*f", length, decimals, std::fabs(v));
  std::string s(buf);
  if (v < 0)
    for (char& c : s)
      if (c != '.') c = static_cast<char>(0x5C - c);
  return s;
}

// Inverse of NumericKey, as a reader of the file format would do it.
double DecodeNumericKey(const std::string& key) {
  // Mirrored digits land in '#' (0x5C - '9') through ',' (0x5C - '0'). Any byte in that range
  // marks the key negative and is mapped back, so strtod reads the plain magnitude. '.' (0x2E)
  // lies outside the range and is left alone.
  std::string s = key;
  bool negative = false;
  for (char& c : s) {
    if (c >= '#' && c <= ',') {
      negative = true;
      c = static_cast<char>(0x5C - c);
    }
  }
  return (negative ? -1 : 1) * std::strtod(s.c_str(), nullptr);
}

// Looks the field up by name on each call and uses its raw bytes as the expected key.
Oracle FieldBytesOracle(const char* name) {
  return [name](const uint8_t* rec, const std::vector<xb::FieldDef>& fields) {
    return RawField(rec, fields[xb::FindField(fields, name)]);
  };
}

// A blank number (nullopt) is expected to key as zero, so blank rows sort among the zeros.
Oracle NumberOracle(const char* name) {
  return [name](const uint8_t* rec, const std::vector<xb::FieldDef>& fields) {
    const xb::FieldDef& f = fields[xb::FindField(fields, name)];
    return NumericKey(xb::GetNumber(rec, f).value_or(0.0), f.length, f.decimals);
  };
}

// ---- an independent reading of the page structure, to check the shape of built trees ----

struct Shape {
  // The maximum items per page comes from the header; each page visited is compared against it.
  int maxItems = 0;
  // The depth of every leaf reached is collected here. A balanced tree leaves exactly one element
  // in the set.
  std::set<int> leafDepths;
  int pages = 0;
  int emptyNonRootPages = 0;
  int overfullPages = 0;
  // The deepest leaf, counting the root as 1, or 0 when no page was walked.
  int depth() const { return leafDepths.empty() ? 0 : *leafDepths.rbegin(); }
};

// A page, as read here, holds a u16 item count followed by u16 item offsets relative to the page
// start. Each item begins with a u32 child page offset. An interior page has count + 1 children;
// the extra one sits in slot `count`. ASSERT_LE returns from this void function on failure, so a
// truncated file stops that branch of the walk.
void WalkShape(const std::vector<uint8_t>& file, uint32_t offset, int depth, bool root, Shape* s) {
  ASSERT_LE(offset + 1024u, file.size());
  ++s->pages;
  const int count = U16(file, offset);
  if (count > s->maxItems) ++s->overfullPages;
  if (count == 0 && !root) ++s->emptyNonRootPages;
  // A zero child offset in item 0 marks the page as a leaf.
  const uint32_t firstLeft = U32(file, offset + U16(file, offset + 2));
  if (firstLeft == 0) {
    s->leafDepths.insert(depth);
    return;
  }
  for (int i = 0; i <= count; ++i) WalkShape(file, U32(file, offset + U16(file, offset + 2 + 2 * i)), depth + 1, false, s);
}

// Starts at the root whose offset is stored at header byte 4, at depth 1.
Shape ShapeOf(const fs::path& ntx) {
  const std::vector<uint8_t> file = ReadFile(ntx);
  Shape s;
  s.maxItems = U16(file, 18);
  WalkShape(file, U32(file, 4), 1, true, &s);
  return s;
}

// ---- the peer reader ----

// Runs the Perl peer on `ntx`; returns its "key recno" lines. Without a tag argument the tool
// only lists tags (an empty one for NTX files), so a dummy tag is passed; NTX ignores it.
std::vector<std::pair<std::string, uint32_t>> PeerDump(const fs::path& ntx, const char* type) {
  // Lines are split at the last space, so character keys that contain spaces keep them. Lines with
  // no space at all are skipped.
  const orv::testsupport::ProcessResult r =
      orv::testsupport::RunProgram("/usr/bin/index_dump", {std::string("--type=") + type, ntx.string(), "KEY"});
  EXPECT_TRUE(orv::testsupport::Succeeded(r));
  std::vector<std::pair<std::string, uint32_t>> out;
  for (const std::string& s : r.Lines()) {
    const size_t sp = s.rfind(' ');
    if (sp == std::string::npos) continue;
    out.emplace_back(s.substr(0, sp), static_cast<uint32_t>(std::stoul(s.substr(sp + 1))));
  }
  return out;
}

// Compares the peer's listing with ForEach: same record numbers in the same order, and keys
// that denote the same value.
void ExpectPeerAgrees(const NtxIndex& index, const char* type) {
  // Record numbers must match exactly and in the same order. Key text is compared per type:
  // character keys byte for byte, other keys as the numbers strtod reads from them.
  const std::vector<Entry> ours = AllEntries(index);
  const auto peer = PeerDump(index.path(), type);
  ASSERT_EQ(peer.size(), ours.size()) << index.path();
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(peer[i].second, ours[i].second) << "entry " << i;
    const std::string& key = ours[i].first;
    if (std::string(type) == "char") {
      ASSERT_EQ(peer[i].first, key) << "entry " << i;
    } else if (std::string(type) == "date") {
      // A date key of all blanks is compared as 0 against the peer's number.
      const bool blank = key.find_first_not_of(' ') == std::string::npos;
      ASSERT_EQ(std::strtod(peer[i].first.c_str(), nullptr), blank ? 0.0 : std::strtod(key.c_str(), nullptr))
          << "entry " << i;
    } else {
      // Numeric keys are compared by value: DecodeNumericKey undoes the mirroring of negatives
      // before comparing with the peer's number.
      ASSERT_EQ(std::strtod(peer[i].first.c_str(), nullptr), DecodeNumericKey(key)) << "entry " << i << " " << key;
    }
  }
}

// ---- key encoding ----

class NtxTest : public ::testing::Test {
 protected:
  // dir_ is declared after folder_, so it is initialised from an already-constructed folder.
  // Reordering the two members would read the folder before it exists.
  orv::testsupport::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(NtxTest, EncodeKeyWritesClipperKeyBytes) {
  // The single blank row exists only so that each index can be built and opened. Its handle's
  // EncodeKey then knows the key's length and decimals for its field.
  auto table = MakeTable(dir_ / "K.DBF",
                         {{"AMOUNT", FieldType::Numeric, 8, 2},
                          {"QTY", FieldType::Numeric, 5, 0},
                          {"NAME", FieldType::Character, 6},
                          {"DAY", FieldType::Date, 8},
                          {"PAID", FieldType::Logical, 1}},
                         1, [](xb::RecordBuffer&, uint32_t, const xb::Codec&) {});
  std::map<std::string, std::shared_ptr<NtxIndex>> ix;
  for (const char* key : {"AMOUNT", "QTY", "NAME", "DAY", "PAID"}) {
    NtxIndex::Build(*table, key, dir_ / (std::string(key) + ".NTX"));
    ix[key] = NtxIndex::Open(dir_ / (std::string(key) + ".NTX"), *table);
  }
  struct Case {
    const char* key;
    Value value;
    const char* expected;  // nullptr: the value has no exact key and EncodeKey throws
  };
  // Throwing cases cover values that would need rounding, values wider than the field, NaN, a
  // value of the wrong type, and text longer than the field. Text shorter than the field is padded
  // with blanks.
  const Case cases[] = {
      {"AMOUNT", Value::Num(0), "00000.00"},
      {"AMOUNT", Value::Num(12.5), "00012.50"},
      {"AMOUNT", Value::Num(-1.5), ",,,,+.',"},
      {"AMOUNT", Value::Num(-0.01), ",,,,,.,+"},
      {"AMOUNT", Value::Num(99999.99), "99999.99"},
      {"AMOUNT", Value::Num(-99999.99), "#####.##"},
      {"AMOUNT", Value::Num(12.345), nullptr},    // would need rounding
      {"AMOUNT", Value::Num(100000), nullptr},    // wider than the key
      {"AMOUNT", Value::Num(std::nan("")), nullptr},
      {"AMOUNT", Value::Str("12"), nullptr},      // not a number
      {"QTY", Value::Num(7), "00007"},
      {"QTY", Value::Num(-7), ",,,,%"},
      {"QTY", Value::Num(-12345), "+*)('"},
      {"QTY", Value::Num(100000), nullptr},
      {"NAME", Value::Str("AB"), "AB    "},
      {"NAME", Value::Str("AB        "), "AB    "},  // trailing blanks are padding anyway
      {"NAME", Value::Str("ABCDEFG"), nullptr},
      {"DAY", Value::DateV(Date::FromYmd(2017, 3, 15)), "20170315"},
      {"DAY", Value::DateV(std::nullopt), "        "},
      {"PAID", Value::Bool(true), "T"},
  };
  // The trace shows the key name and the expected bytes, or "throws", on any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " -> " + (c.expected ? c.expected : "throws"));
    if (c.expected)
      EXPECT_EQ(ix[c.key]->EncodeKey(c.value), c.expected);
    else
      EXPECT_THROW(ix[c.key]->EncodeKey(c.value), xb::XBaseError);
  }
  EXPECT_EQ(ix["AMOUNT"]->keyType(), xb::ValueType::Number);
  EXPECT_EQ(ix["DAY"]->keyLength(), 8);

  // Byte order of numeric keys is numeric order, across the sign too.
  const double ordered[] = {-99999.99, -100, -12.5, -1.5, -0.01, 0, 0.01, 1.5, 12.5, 100, 99999.99};
  // Comparing only neighbours proves the whole list is strictly increasing in byte order. Example:
  // -1.5 ",,,,+.',", against -0.01 ",,,,,.,+" first differs at byte 4, where '+' (0x2B) is below
  // ',' (0x2C). Every negative key starts below '0', so all negatives sort before zero.
  for (size_t i = 1; i < std::size(ordered); ++i)
    EXPECT_LT(ix["AMOUNT"]->EncodeKey(Value::Num(ordered[i - 1])), ix["AMOUNT"]->EncodeKey(Value::Num(ordered[i])))
        << ordered[i - 1] << " < " << ordered[i];
}

// Numeric and date keys as the encoder has always written them (captured from the earlier
// encoder, which formatted through printf-style conversions): rounding half away from zero,
// saturation at the widest number, negatives mirrored, every count of decimals, and numbers
// past 2^64. Where a key stands exactly for its value, the plain STR() text agrees as well.
TEST(NtxKey, NumbersAndDatesEncodeAsBefore) {
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct NumberCase {
    int length, decimals;
    double value;
    const char* key;
    bool exact;
  };
  // `exact` says whether the key stands for the value with no rounding and no clamping to the
  // widest number the field holds. The fourth column is the key bytes expected either way.
  const NumberCase numbers[] = {
      {10, 0, 0.0, "0000000000", true},
      {10, 0, -0.0, "0000000000", true},
      {10, 0, 1, "0000000001", true},
      {10, 0, -1, ",,,,,,,,,+", true},
      {10, 0, 42, "0000000042", true},
      {10, 0, 0.5, "0000000001", false},
      {10, 0, 1.5, "0000000002", false},
      {10, 0, 2.5, "0000000003", false},
      {10, 0, -0.5, ",,,,,,,,,+", false},
      {10, 0, -2.5, ",,,,,,,,,)", false},
      {10, 0, -0.4, "0000000000", false},
      {10, 0, 0.49999999999999994, "0000000000", false},
      {10, 0, 9999999999.0, "9999999999", true},
      {10, 0, 9999999999.5, "9999999999", false},
      {10, 0, 10000000000.0, "9999999999", false},
      {10, 0, -9999999999.0, "##########", true},
      {10, 0, -10000000000.0, "##########", false},
      {10, 0, 1e300, "9999999999", false},
      {10, 0, kInf, "9999999999", false},
      {10, 0, -kInf, "##########", false},
      {10, 0, kNaN, "9999999999", false},
      {10, 0, -kNaN, "9999999999", false},
      {10, 0, 5e-324, "0000000000", false},
      {10, 0, 123456.7, "0000123457", false},
      {8, 2, 0.0, "00000.00", true},
      {8, 2, 12.5, "00012.50", true},
      {8, 2, -1.5, ",,,,+.',", true},
      {8, 2, -0.01, ",,,,,.,+", true},
      {8, 2, 12.345, "00012.35", false},
      {8, 2, -12.345, ",,,+*.)'", false},
      {8, 2, 0.125, "00000.13", false},
      {8, 2, -0.125, ",,,,,.+)", false},
      {8, 2, 0.005, "00000.01", false},
      {8, 2, -0.005, ",,,,,.,+", false},
      {8, 2, 0.0049, "00000.00", false},
      {8, 2, 1.005, "00001.00", false},
      {8, 2, 2.675, "00002.68", false},
      {8, 2, 99999.99, "99999.99", true},
      {8, 2, 99999.994, "99999.99", false},
      {8, 2, 99999.995, "99999.99", false},
      {8, 2, -99999.995, "#####.##", false},
      {8, 2, 100000.0, "99999.99", false},
      {8, 2, 1e-300, "00000.00", false},
      {8, 2, -1e-300, "00000.00", false},
      {3, 0, 1.0 / 3, "000", false},
      {4, 1, 1.0 / 3, "00.3", false},
      {5, 2, 1.0 / 3, "00.33", false},
      {6, 3, 1.0 / 3, "00.333", false},
      {7, 4, 1.0 / 3, "00.3333", false},
      {8, 5, 1.0 / 3, "00.33333", false},
      {9, 6, 1.0 / 3, "00.333333", false},
      {10, 7, 1.0 / 3, "00.3333333", false},
      {11, 8, 1.0 / 3, "00.33333333", false},
      {12, 9, 1.0 / 3, "00.333333333", false},
      {13, 10, 1.0 / 3, "00.3333333333", false},
      {14, 11, 1.0 / 3, "00.33333333333", false},
      {15, 12, 1.0 / 3, "00.333333333333", false},
      {16, 13, 1.0 / 3, "00.3333333333333", false},
      {17, 14, 1.0 / 3, "00.33333333333333", false},
      {18, 15, 1.0 / 3, "00.333333333333333", false},
      {3, 0, -2.0 / 3, ",,+", false},
      {4, 1, -2.0 / 3, ",,.%", false},
      {5, 2, -2.0 / 3, ",,.&%", false},
      {6, 3, -2.0 / 3, ",,.&&%", false},
      {7, 4, -2.0 / 3, ",,.&&&%", false},
      {8, 5, -2.0 / 3, ",,.&&&&%", false},
      {9, 6, -2.0 / 3, ",,.&&&&&%", false},
      {10, 7, -2.0 / 3, ",,.&&&&&&%", false},
      {11, 8, -2.0 / 3, ",,.&&&&&&&%", false},
      {12, 9, -2.0 / 3, ",,.&&&&&&&&%", false},
      {13, 10, -2.0 / 3, ",,.&&&&&&&&&%", false},
      {14, 11, -2.0 / 3, ",,.&&&&&&&&&&%", false},
      {15, 12, -2.0 / 3, ",,.&&&&&&&&&&&%", false},
      {16, 13, -2.0 / 3, ",,.&&&&&&&&&&&&%", false},
      {17, 14, -2.0 / 3, ",,.&&&&&&&&&&&&&%", false},
      {18, 15, -2.0 / 3, ",,.&&&&&&&&&&&&&&%", false},
      {18, 15, 12.125, "12.125000000000000", true},
      {18, 15, 99.999999999999999, "99.999999999999999", false},
      {18, 15, 3.141592653589793, "03.141592653589793", true},
      {18, 15, -3.141592653589793, ",).+(+'#*&')'$#%#)", true},
      {20, 15, 1234.5, "1234.500000000000000", true},
      {1, 0, 5, "5", true},
      {1, 0, 9, "9", true},
      {1, 0, 9.5, "9", false},
      {1, 0, 10, "9", false},
      {1, 0, -9, "#", true},
      {1, 0, -10, "#", false},
      {2, 1, 0.5, ".5", true},
      {3, 3, 7.25, "007", false},
      {5, 16, 7.25, "00007", false},
      {5, -1, 7.25, "00007", false},
      {4, 4, -7.5, ",,,$", false},
      {20, 0, 9007199254740993.0, "00009007199254740992", true},
      {20, 0, 9223372036854775807.0, "09223372036854775808", true},
      {20, 0, 18446744073709549568.0, "18446744073709549568", true},
      {20, 0, 18446744073709551616.0, "18446744073709551616", true},
      {25, 0, 18446744073709551616.0, "0000018446744073709551616", true},
      {25, 0, 1e20, "0000100000000000000000000", true},
      {25, 0, -1e20, ",,,,+,,,,,,,,,,,,,,,,,,,,", true},
      {25, 0, 123456789012345678901234.0, "0123456789012345685803008", true},
      {25, 0, 1e25, "9999999999999999999999999", false},
      {25, 2, 1e19, "0010000000000000000000.00", true},
      {30, 5, -1e19, ",,,,,################$)*.**%$(", true},
      {250, 0, 1e200, "0000000000000000000000000000000000000000000000000099999999999999996973312221251036165947450327545502362648241750950346848435554075534196338404706251868027512415973882408182135734368278484639385041047239877871023591066789981811181813306167128854888448", true},
      {250, 15, -1e200, ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,################,&&,)#&#)&('+,(#(,%&'*%$#,#&)$#(,*+,&)+$&#,+&#,+(*),$*%(+%'+')(,+$)($%*(()$,*#$+,&$*%'+$,'+,)&,+'(+(*&*%$%%&*$%#&*%$,(+&'&($#)(*)(**)*+&#($&'*#,'##)#*,'(&#,(##%+),$*'&#+%#,%')#+'$*'')&.%%)&,)(%)%'*,&(", true},
      {250, 15, 1.7976931348623157e308, "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999.999999999999999", false},
      {250, 0, 1.7976931348623157e308, "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999", false},
      {250, 2, 0.015, "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000.02", false},
  };
  // The buffer is pre-filled with '?' so a byte the encoder fails to write shows up in the
  // comparison. EncodeExact must write the same bytes as EncodeNumber even when it returns false,
  // since `exact` is compared with the key unconditionally.
  for (const NumberCase& c : numbers) {
    SCOPED_TRACE(std::to_string(c.length) + "," + std::to_string(c.decimals) + ": " + std::to_string(c.value));
    std::string key(static_cast<size_t>(c.length), '?');
    xb::ntx::EncodeNumber(c.value, c.length, c.decimals, key.data());
    EXPECT_EQ(key, c.key);
    const xb::ntx::KeySpec spec{xb::ValueType::Number, c.length, c.decimals};
    EXPECT_EQ(xb::ntx::HasExactKey(spec, Value::Num(c.value)), c.exact);
    std::string exact(static_cast<size_t>(c.length), '?');
    EXPECT_EQ(xb::ntx::EncodeExact(spec, Value::Num(c.value), exact.data()), c.exact);
    EXPECT_EQ(exact, c.key);
    // The STR() text where it applies: a digit before the point, and a scaled value every
    // double between holds exactly (the product is then exact too).
    if (c.exact && (c.decimals == 0 || (c.decimals > 0 && c.length - c.decimals - 1 >= 1)) && c.length < 60 &&
        std::fabs(c.value) * std::pow(10.0, c.decimals) < 0x1p53)
      EXPECT_EQ(key, NumericKey(c.value, c.length, c.decimals));
  }

  // Dates are given by day number. Day 0 and the day after 5373484 do not stand for a real date,
  // so they are not exact and encode to zeros and nines respectively.
  struct DateCase {
    int32_t jdn;
    const char* key;
    bool exact;
  };
  const DateCase dates[] = {
      {0, "00000000", false},
      {1721426, "00010101", true},
      {2086302, "09991231", true},
      {2457828, "20170315", true},
      {2415019, "18991230", true},
      {5373484, "99991231", true},
      {5373485, "99999999", false},
      {1721425, "00001231", true},
  };
  // Date keys are always 8 bytes with no decimals.
  const xb::ntx::KeySpec date{xb::ValueType::Date, 8, 0};
  for (const DateCase& c : dates) {
    SCOPED_TRACE(c.jdn);
    char key[8];
    // EncodeStored fills all 8 bytes. For an exact date they must equal its DTOS text.
    xb::ntx::EncodeStored(date, Value::DateV(Date{c.jdn}), key);
    EXPECT_EQ(std::string(key, 8), c.key);
    EXPECT_EQ(xb::ntx::HasExactKey(date, Value::DateV(Date{c.jdn})), c.exact);
    if (c.exact) EXPECT_EQ(std::string(key, 8), Date{c.jdn}.ToDtos());
  }
}

// Whole index files on numeric and date keys, bare fields and expressions, byte for byte as the
// earlier encoder built them (FNV-1a of each file, captured then); the numeric fields' entries
// also match the plain STR() oracle.
TEST_F(NtxTest, IndexFilesOnNumbersAndDatesBuildAsBefore) {
  // Three thousand rows from a fixed-seed generator make every build reproducible, which the
  // captured hashes below rely on. The Fill is called once per row in order, so the mutable
  // generator's sequence never varies.
  const fs::path path = dir_ / "KEYS.DBF";
  auto table = MakeTable(path,
                         {{"BILL_NO", FieldType::Numeric, 10, 0},
                          {"AMOUNT", FieldType::Numeric, 8, 2},
                          {"RATE", FieldType::Numeric, 18, 15},
                          {"DAY", FieldType::Date, 8}},
                         3000, [rng = std::mt19937(30)](xb::RecordBuffer& r, uint32_t i, const xb::Codec&) mutable {
                           // Field 0 is blank in every 37th row (i % 37 == 5) and holds an extreme
                           // value in rows where i % 101 == 7. Otherwise it is a random value in
                           // plus or minus one million. The blank branch consumes no random
                           // number.
                           if (i % 37 == 5) r.SetBlank(0);
                           else if (i % 101 == 7) r.SetInteger(0, i % 2 ? 9999999999 : -999999999);
                           else r.SetInteger(0, static_cast<int64_t>(rng() % 2000001) - 1000000);
                           r.SetNumber(1, (static_cast<int64_t>(rng() % 1999999) - 999999) / 100.0);
                           // 2^-17 steps: 17 decimals, rounded to the field's 15 when stored.
                           r.SetNumber(2, (static_cast<int64_t>(rng() % 2000001) - 1000000) / 131072.0);
                           // Rows with i % 29 == 3 get no date, leaving the field blank. Every
                           // 23rd row is deleted.
                           if (i % 29 != 3) r.SetDate(3, Date{Date::FromYmd(1990, 1, 1).jdn + static_cast<int32_t>(rng() % 20000)});
                           r.SetDeleted(i % 23 == 0);
                         });
  // 64-bit FNV-1a, using its standard offset basis and prime, as a compact fingerprint of each
  // file.
  auto fnv = [](const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
  };
  struct FileCase {
    const char* key;
    uint64_t fnv;
  };
  const FileCase files[] = {
      {"BILL_NO", 0xe74a1e5e7a2156b8ull},
      {"AMOUNT", 0xd9208ce42399ea6cull},
      {"RATE", 0x7e8eb4cd7b844de7ull},
      {"DAY", 0x5b0399115c81b06dull},
      {"AMOUNT*3", 0x6e894e4763ba9534ull},
      {"RATE/7", 0xa093ddb80ab7dc59ull},
      {"-BILL_NO", 0xf47063c7263b7b21ull},
      {"DTOS(DAY)", 0x290c59de15fd022aull},
  };
  // Every case writes the same K.NTX, so each Build must replace the previous file.
  for (const FileCase& c : files) {
    SCOPED_TRACE(c.key);
    const fs::path ntx = dir_ / "K.NTX";
    NtxIndex::Build(*table, c.key, ntx);
    EXPECT_EQ(fnv(ReadFile(ntx)), c.fnv);
    // RATE's 17 significant digits do not survive the round trip through a double exactly.
    if (std::string(c.key) == "BILL_NO" || std::string(c.key) == "AMOUNT")
      EXPECT_EQ(AllEntries(*NtxIndex::Open(ntx, *table)), ExpectedEntries(*table, NumberOracle(c.key)));
  }
}

// ---- building on tables of every kind of key ----

struct BuildCase {
  const char* name;
  std::vector<FieldSpec> fields;
  const char* key;
  uint32_t rows;
  Fill fill;
  Oracle oracle;
  // When this is nullptr the peer test is skipped for the case.
  const char* peerType;  // index_dump --type, or nullptr when the peer cannot read this key
};

// Only five distinct letters are used, so names share prefixes and repeat often, giving many equal
// keys.
std::string Letters(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + rng() % 5);
  return s;
}

std::vector<BuildCase> BuildCases() {
  // The field positions 0 to 4 are used directly by the setters in salesFill and by the oracles
  // below.
  const std::vector<FieldSpec> sales = {{"BILL_NO", FieldType::Numeric, 6, 0},
                                        {"AMOUNT", FieldType::Numeric, 8, 2},
                                        {"NAME", FieldType::Character, 10},
                                        {"DAY", FieldType::Date, 8},
                                        {"QTY", FieldType::Numeric, 5, 0}};
  // Each row seeds its own generator from rowsSeed + i, so a row's content does not depend on how
  // many random numbers earlier rows used. Distinct seeds give each case different data.
  auto salesFill = [](uint32_t rowsSeed) {
    return [rowsSeed](xb::RecordBuffer& r, uint32_t i, const xb::Codec& codec) {
      std::mt19937 rng(rowsSeed + i);
      static const double amounts[] = {-1.5, 0, 12.25, -100, 99999.99, -9999.99, 0.01, -0.01, 3, -3};
      r.SetInteger(0, 1 + i % 997);  // duplicates
      if (i % 11 == 5) r.SetBlank(1);
      else r.SetNumber(1, amounts[rng() % std::size(amounts)]);
      // Odd rows get 1 to 9 letters and even rows exactly 3. A name is left blank when i % 13 ==
      // 4, a date when i % 17 == 3 and a quantity when i % 19 == 7.
      if (i % 13 != 4) r.SetText(2, i % 2 ? Letters(rng, 1 + rng() % 9) : Letters(rng, 3), codec);
      if (i % 17 != 3) r.SetDate(3, Date{Date::FromYmd(2016, 12, 20).jdn + static_cast<int32_t>(rng() % 400)});
      if (i % 19 != 7) r.SetInteger(4, static_cast<int64_t>(rng() % 19999) - 9999);
      r.SetDeleted(i % 23 == 0);  // Clipper keeps keys of deleted rows
    };
  };
  // Upper-cases the raw NAME bytes (field 2). The blank padding is unchanged by toupper.
  Oracle upperName = [](const uint8_t* rec, const std::vector<xb::FieldDef>& f) {
    std::string s = RawField(rec, f[2]);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // Mirrors STR(QTY,5)+NAME: a right-aligned five-wide number, with a blank QTY taken as 0,
  // followed by the raw NAME bytes. Example: a QTY of -42 gives "  -42" and then the ten NAME
  // bytes.
  Oracle strQtyName = [](const uint8_t* rec, const std::vector<xb::FieldDef>& f) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", static_cast<int>(xb::GetNumber(rec, f[4]).value_or(0)));
    return std::string(buf) + RawField(rec, f[2]);
  };
  // A blank date is expected to key as eight spaces.
  Oracle dtosDay = [](const uint8_t* rec, const std::vector<xb::FieldDef>& f) {
    std::optional<Date> d = xb::GetDate(rec, f[3]);
    return d ? d->ToDtos() : std::string(8, ' ');
  };
  // 5-digit keys: 1020 / (5 + 10) - 1 = 67 keys fit a page.
  const uint32_t maxItems5 = 67;
  // A 250-byte key gives 1020 / (250 + 10) - 1 = 2 keys a page. The texts are decimal strings of
  // (i * 7919) % 1000, so 300 rows already need several levels.
  const std::vector<FieldSpec> wide = {{"TEXT", FieldType::Character, 250}};
  auto wideFill = [](xb::RecordBuffer& r, uint32_t i, const xb::Codec& codec) {
    r.SetText(0, std::to_string((i * 7919) % 1000), codec);
  };

  return {
      {"NumericWithNegativesDecimalsBlanks", sales, "AMOUNT", 1500, salesFill(1), NumberOracle("AMOUNT"), "num"},
      {"NumericDuplicates", sales, "BILL_NO", 10000, salesFill(2), NumberOracle("BILL_NO"), "num"},
      {"SignedIntegers", sales, "QTY", 3000, salesFill(3), NumberOracle("QTY"), "num"},
      {"Character", sales, "NAME", 5000, salesFill(4), FieldBytesOracle("NAME"), "char"},
      {"Date", sales, "DAY", 3000, salesFill(5), FieldBytesOracle("DAY"), "date"},
      {"DtosExpression", sales, "DTOS(DAY)", 700, salesFill(6), dtosDay, "char"},
      {"UpperExpression", sales, "UPPER(NAME)", 2000, salesFill(7), upperName, "char"},
      {"ConcatenatedExpression", sales, "STR(QTY,5)+NAME", 2000, salesFill(8), strQtyName, "char"},
      {"NoRows", sales, "BILL_NO", 0, salesFill(9), NumberOracle("BILL_NO"), "num"},
      {"OneRow", sales, "NAME", 1, salesFill(10), FieldBytesOracle("NAME"), "char"},
      {"ExactlyOnePage", sales, "QTY", maxItems5, salesFill(11), NumberOracle("QTY"), "num"},
      {"OnePageAndOne", sales, "QTY", maxItems5 + 1, salesFill(12), NumberOracle("QTY"), "num"},
      // 250-byte keys leave two keys a page: a deep tree from few rows.
      {"TwoKeysAPage", wide, "TEXT", 300, wideFill, FieldBytesOracle("TEXT"), "char"},
  };
}

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class NtxBuildTest : public NtxTest, public ::testing::WithParamInterface<BuildCase> {};

// A record's key stays in the index even when the record is deleted, so KeyCount must equal the
// number of rows.
TEST_P(NtxBuildTest, HoldsEveryRecordInKeyOrderInABalancedTree) {
  const BuildCase& c = GetParam();
  auto table = MakeTable(dir_ / "T.DBF", c.fields, c.rows, c.fill);
  const fs::path ntx = dir_ / "T.NTX";
  NtxIndex::Build(*table, c.key, ntx);
  auto index = NtxIndex::Open(ntx, *table);

  const std::vector<Entry> expected = ExpectedEntries(*table, c.oracle);
  EXPECT_EQ(AllEntries(*index), expected);
  EXPECT_EQ(index->KeyCount(), c.rows);
  EXPECT_EQ(index->keyExpression(), c.key);

  // The shape is read from the raw bytes, independently of NtxIndex. It requires every leaf at the
  // same depth, no empty page other than the root, and no page over the header's maximum.
  const Shape shape = ShapeOf(ntx);
  EXPECT_EQ(shape.leafDepths.size(), 1u) << "leaves at different depths";
  EXPECT_EQ(shape.emptyNonRootPages, 0);
  EXPECT_EQ(shape.overfullPages, 0);
  const int keyLength = index->keyLength();
  // The maximum item count follows from the key length. Example: 5-byte keys give 1020 / 15 - 1 =
  // 67.
  EXPECT_EQ(shape.maxItems, 1020 / (keyLength + 10) - 1);
  if (c.rows == 0) {
    // With no rows the file is exactly one 1024-byte header page plus one 1024-byte empty root
    // page.
    EXPECT_EQ(fs::file_size(ntx), 2048u);  // header and an empty root
  }
  if (c.rows <= static_cast<uint32_t>(shape.maxItems)) {
    EXPECT_EQ(shape.pages, 1);
  } else {
    EXPECT_GT(shape.depth(), 1);
  }

  // No temporary file is left beside the index.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST_P(NtxBuildTest, PeerReaderListsTheSameKeys) {
  const BuildCase& c = GetParam();
  if (!c.peerType) GTEST_SKIP();
  auto table = MakeTable(dir_ / "T.DBF", c.fields, c.rows, c.fill);
  NtxIndex::Build(*table, c.key, dir_ / "T.NTX");
  ExpectPeerAgrees(*NtxIndex::Open(dir_ / "T.NTX", *table), c.peerType);
}

// Equal and Range are checked against plain filtering of the oracle's sorted entries.
TEST_P(NtxBuildTest, RangeAndEqualMatchABruteForceScan) {
  const BuildCase& c = GetParam();
  auto table = MakeTable(dir_ / "T.DBF", c.fields, c.rows, c.fill);
  NtxIndex::Build(*table, c.key, dir_ / "T.NTX");
  auto index = NtxIndex::Open(dir_ / "T.NTX", *table);
  const std::vector<Entry> all = ExpectedEntries(*table, c.oracle);

  // Bounds: keys present (first, last, a few inside), keys between them and beyond both ends.
  std::vector<std::string> probes;
  std::mt19937 rng(5);
  // Six random keys taken from the table, then the first and last keys. Adding one to the last
  // byte of the middle key gives a probe that may fall between stored keys.
  for (int i = 0; i < 6 && !all.empty(); ++i) probes.push_back(all[rng() % all.size()].first);
  if (!all.empty()) {
    probes.push_back(all.front().first);
    probes.push_back(all.back().first);
    std::string between = all[all.size() / 2].first;
    between.back() = static_cast<char>(between.back() + 1);
    probes.push_back(between);
  }
  const int length = index->keyLength();
  // Probes filled with the lowest and the highest byte value, at the key's length, reach past both
  // ends of the tree.
  probes.push_back(std::string(length, '\0'));
  probes.push_back(std::string(length, '\xff'));

  // A nullopt bound means unbounded on that side. `all` is already in key-then-recno order, so the
  // filtered record numbers come out in the order Range must return them.
  auto brute = [&](const std::optional<std::string>& lo, bool loInc, const std::optional<std::string>& hi, bool hiInc) {
    std::vector<uint32_t> out;
    for (const Entry& e : all) {
      if (lo && (e.first < *lo || (e.first == *lo && !loInc))) continue;
      if (hi && (e.first > *hi || (e.first == *hi && !hiInc))) continue;
      out.push_back(e.second);
    }
    return out;
  };
  // Equal must return every record whose key matches the probe exactly, in record order, or
  // nothing. Each one-sided range is tried both inclusive and exclusive.
  for (const std::string& p : probes) {
    std::vector<uint32_t> equal;
    for (const Entry& e : all)
      if (e.first == p) equal.push_back(e.second);
    ASSERT_EQ(index->Equal(p), equal);
    for (bool inc : {true, false}) {
      ASSERT_EQ(index->Range(p, inc, std::nullopt, true), brute(p, inc, std::nullopt, true));
      ASSERT_EQ(index->Range(std::nullopt, true, p, inc), brute(std::nullopt, true, p, inc));
    }
  }
  // Neighbouring probes are ordered with min/max so that lo <= hi. All four inclusive/exclusive
  // combinations are tried for each pair.
  for (size_t i = 0; i + 1 < probes.size(); ++i) {
    const std::string lo = std::min(probes[i], probes[i + 1]), hi = std::max(probes[i], probes[i + 1]);
    for (bool loInc : {true, false})
      for (bool hiInc : {true, false}) ASSERT_EQ(index->Range(lo, loInc, hi, hiInc), brute(lo, loInc, hi, hiInc));
  }
  // With no bounds at all, Range must return every entry.
  EXPECT_EQ(index->Range(std::nullopt, true, std::nullopt, true).size(), all.size());
}

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Tables, NtxBuildTest, ::testing::ValuesIn(BuildCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- large tables ----

class NtxLargeTest : public ::testing::Test {
 protected:
  // SetUpTestSuite is static, so the shared folder, table and index live in statics and are built
  // once for every test of the suite. Unsigned multiplication wraps modulo 2^32, spreading the
  // 100,000 bill numbers over 0 to 39999 with duplicates.
  static void SetUpTestSuite() {
    folder_ = new orv::testsupport::TempFolder;
    // The pointer refers into folder_'s own path and stays valid only while folder_ lives.
    dir_ = &folder_->path();
    table_ = MakeTable(*dir_ / "BILLS.DBF", {{"BILL_NO", FieldType::Numeric, 6, 0}}, 100000,
                       [](xb::RecordBuffer& r, uint32_t i, const xb::Codec&) {
                         r.SetInteger(0, static_cast<int64_t>((i * 2654435761u) % 40000));
                       })
                 .release();
    NtxIndex::Build(*table_, "BILL_NO", *dir_ / "BILLS.NTX");
  }
  static void TearDownTestSuite() {
    // The table is deleted before its folder, so its files are closed before the folder goes away.
    delete table_;
    delete folder_;
    dir_ = nullptr;
  }
  static orv::testsupport::TempFolder* folder_;
  static const fs::path* dir_;
  static xb::Table* table_;
};
orv::testsupport::TempFolder* NtxLargeTest::folder_ = nullptr;
const fs::path* NtxLargeTest::dir_ = nullptr;
xb::Table* NtxLargeTest::table_ = nullptr;

TEST_F(NtxLargeTest, EqualReadsOnlyThePagesOnItsWay) {
  auto index = NtxIndex::Open(*dir_ / "BILLS.NTX", *table_);
  const std::vector<Entry> all = ExpectedEntries(*table_, NumberOracle("BILL_NO"));
  ASSERT_EQ(AllEntries(*index), all);
  const int depth = ShapeOf(*dir_ / "BILLS.NTX").depth();
  // 100,000 keys at 67 per page cannot fit in two levels, so the tree must have at least three.
  EXPECT_GE(depth, 3);

  std::mt19937 rng(9);
  for (int i = 0; i < 50; ++i) {
    // Values up to 40009 include ten bill numbers that no row has, which exercises Equal with no
    // match.
    const double bill = static_cast<double>(rng() % 40010);
    const std::string key = index->EncodeKey(Value::Num(bill));
    std::vector<uint32_t> expected;
    for (const Entry& e : all)
      if (e.first == key) expected.push_back(e.second);
    const uint64_t before = index->pagesRead();
    ASSERT_EQ(index->Equal(key), expected) << bill;
    // pagesRead is a running counter, so the difference counts only this lookup's reads. An equal
    // search may read at most its path down the tree plus two pages.
    EXPECT_LE(index->pagesRead() - before, static_cast<uint64_t>(depth + 2)) << bill;
  }
  // A narrow range reads a handful of pages, not the tree.
  const uint64_t before = index->pagesRead();
  // Bill numbers 1000 through 1099: the lower bound is inclusive and the upper exclusive. The
  // expected count comes from decoding every stored key.
  const auto some = index->Range(index->EncodeKey(Value::Num(1000)), true, index->EncodeKey(Value::Num(1100)), false);
  EXPECT_EQ(some.size(), static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const Entry& e) {
              const double v = DecodeNumericKey(e.first);
              return v >= 1000 && v < 1100;
            })));
  EXPECT_LE(index->pagesRead() - before, 2u * depth + 10);
}

TEST_F(NtxLargeTest, PeerReaderWalksAMultiLevelTree) {
  // The peer reads 25,000 keys quickly enough; the tree already has three levels.
  fs::path dir = *dir_ / "peer";
  // A subfolder keeps this test's files apart from the suite's shared table.
  fs::create_directories(dir);
  auto table = MakeTable(dir / "B.DBF", {{"BILL_NO", FieldType::Numeric, 6, 0}, {"NAME", FieldType::Character, 8}}, 25000,
                         [](xb::RecordBuffer& r, uint32_t i, const xb::Codec& codec) {
                           // (i * 40503u) % 9000 gives many duplicate bill numbers. NAME holds
                           // left-aligned decimal text, so its character keys sort differently
                           // from the numbers they spell.
                           r.SetInteger(0, static_cast<int64_t>((i * 40503u) % 9000));
                           r.SetText(1, std::to_string((i * 7u) % 5000), codec);
                         });
  NtxIndex::Build(*table, "BILL_NO", dir / "B.NTX");
  NtxIndex::Build(*table, "NAME", dir / "N.NTX");
  EXPECT_GE(ShapeOf(dir / "B.NTX").depth(), 3);
  ExpectPeerAgrees(*NtxIndex::Open(dir / "B.NTX", *table), "num");
  ExpectPeerAgrees(*NtxIndex::Open(dir / "N.NTX", *table), "char");
}

// ---- freshness ----

// Check walks the pages; CheckHeader reads only the header and the sizes and dates, so it can
// miss what only the pages show (`header`); Create never touches a file that is there.
TEST_F(NtxTest, CheckTellsWhyAnIndexCannotBeTrustedAndCreateLeavesItAsItIs) {
  using F = NtxIndex::Freshness;
  // Each case gets its own numbered subfolder and a fresh 120-row table. The table's time is set
  // 60 seconds back, so an index built during the case is newer than the table.
  const std::vector<FieldSpec> fields = {{"BILL_NO", FieldType::Numeric, 6, 0}, {"NAME", FieldType::Character, 8}};
  auto fill = [](xb::RecordBuffer& r, uint32_t i, const xb::Codec& codec) {
    r.SetInteger(0, i % 50);
    r.SetText(1, "N" + std::to_string(i % 7), codec);
  };
  // Sets both access and modification times to whole seconds. A flags value of 0 follows symbolic
  // links.
  auto setMtime = [](const fs::path& p, time_t sec) {
    timespec times[2] = {{sec, 0}, {sec, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  };
  struct Case {
    const char* name;
    std::function<void(xb::Table&, const fs::path& ntx)> prepare;
    F expected;
    F header;
  };
  // Builds an index for a table of the same layout but `rows` rows in a sibling folder, copies it
  // into place, and removes the folder. Only the table and the index then remain for the file
  // count. The copy needs `ntx` not to exist yet.
  auto copyIndexOf = [&](uint32_t rows, const fs::path& ntx) {
    const fs::path other = ntx.parent_path() / "other";
    fs::create_directories(other);
    auto table = MakeTable(other / "S.DBF", fields, rows, fill);
    NtxIndex::Build(*table, "BILL_NO", other / "S.NTX");
    fs::copy_file(other / "S.NTX", ntx);
    fs::remove_all(other);
  };
  const Case cases[] = {
      {"fresh", [](xb::Table& t, const fs::path& ntx) { NtxIndex::Build(t, "BILL_NO", ntx); }, F::Fresh, F::Fresh},
      {"missing", [](xb::Table&, const fs::path&) {}, F::Missing, F::Missing},
      {"key in other spelling is the same key",
       [](xb::Table& t, const fs::path& ntx) { NtxIndex::Build(t, " bill_no ", ntx); }, F::Fresh, F::Fresh},
      {"foreign key", [](xb::Table& t, const fs::path& ntx) { NtxIndex::Build(t, "NAME", ntx); }, F::ForeignKey,
       F::ForeignKey},
      {"unreadable", [](xb::Table&, const fs::path& ntx) { WriteFile(ntx, std::vector<uint8_t>(3000, 0x41)); },
       F::Unreadable, F::Unreadable},
      {"older than the table",
       [&](xb::Table& t, const fs::path& ntx) {
         // An index set an hour back is older than the table, which was set one minute back.
         NtxIndex::Build(t, "BILL_NO", ntx);
         setMtime(ntx, ::time(nullptr) - 3600);
       },
       F::OlderThanTable, F::OlderThanTable},
      // One page cannot hold 120 keys of 6 bytes: its size alone tells.
      {"index of a table of ten rows", [&](xb::Table&, const fs::path& ntx) { copyIndexOf(10, ntx); },
       F::MissingRecords, F::MissingRecords},
      {"table appended after the build",
       [&](xb::Table& t, const fs::path& ntx) {
         // The appended record gives 121 records but only 120 keys. Moving the index 5 seconds
         // ahead keeps it newer than the table, so only Check, which walks the pages, catches the
         // gap.
         NtxIndex::Build(t, "BILL_NO", ntx);
         xb::RecordBuffer r = t.NewRecord();
         r.SetInteger(0, 7);
         t.Append(r);
         // Within the table's time stamp granularity the index still looks new enough.
         setMtime(ntx, ::time(nullptr) + 5);
       },
       F::MissingRecords, F::Fresh},
      // As many keys as records, but one record's key stands twice where another's is missing.
      {"a key repeated in place of a missing one",
       [&](xb::Table& t, const fs::path& ntx) {
         // Follows item 0's child from the root down to the leftmost leaf. There it copies item
         // 0's record number, the u32 at item + 4, over item 1's, so the key count is unchanged
         // but one record appears twice.
         NtxIndex::Build(t, "BILL_NO", ntx);
         std::vector<uint8_t> b = ReadFile(ntx);
         auto item = [&](uint32_t page, int i) { return page + U16(b, page + 2 + 2 * i); };
         uint32_t leaf = U32(b, 4);
         while (U32(b, item(leaf, 0)) != 0) leaf = U32(b, item(leaf, 0));
         ASSERT_GE(U16(b, leaf), 2);
         PutU32(b, item(leaf, 1) + 4, U32(b, item(leaf, 0) + 4));
         WriteFile(ntx, b);
       },
       F::MissingRecords, F::Fresh},
      // An index of a longer table of the same shape, copied in after the table (a restore).
      {"keys for records the table does not have", [&](xb::Table&, const fs::path& ntx) { copyIndexOf(130, ntx); },
       F::StrayKeys, F::Fresh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The subfolder name is the case's position in the array.
    const fs::path dir = dir_ / std::to_string(&c - cases);
    fs::create_directories(dir);
    auto table = MakeTable(dir / "S.DBF", fields, 120, fill);
    setMtime(dir / "S.DBF", ::time(nullptr) - 60);
    const fs::path ntx = dir / "S.NTX";
    c.prepare(*table, ntx);
    EXPECT_EQ(NtxIndex::Check(ntx, *table, "BILL_NO"), c.expected);
    EXPECT_EQ(NtxIndex::CheckHeader(ntx, *table, "BILL_NO"), c.header);

    // Create builds only when no file is there. In every other case it returns false and must
    // leave the file's bytes exactly as they were.
    if (c.expected == F::Missing) {
      EXPECT_TRUE(NtxIndex::Create(*table, "BILL_NO", ntx));
      EXPECT_EQ(NtxIndex::Check(ntx, *table, "BILL_NO"), F::Fresh);
    } else {
      const std::vector<uint8_t> before = ReadFile(ntx);
      EXPECT_FALSE(NtxIndex::Create(*table, "BILL_NO", ntx));
      EXPECT_EQ(ReadFile(ntx), before) << "an index already there was replaced";
    }

    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << "a temporary file was left behind";
  }
}

// A file in the index's place, in any letter case, whatever it holds, is never replaced by
// Create; a missing one is built like Build's.
TEST_F(NtxTest, CreateBuildsOnlyWhereNoFileIs) {
  // Keys repeat across 0 to 89, so the index holds many equal keys.
  auto table = MakeTable(dir_ / "S.DBF", {{"BILL_NO", FieldType::Numeric, 6, 0}}, 500,
                         [](xb::RecordBuffer& r, uint32_t i, const xb::Codec&) { r.SetInteger(0, (i * 7) % 90); });
  NtxIndex::Build(*table, "BILL_NO", dir_ / "BUILT.NTX");
  ASSERT_TRUE(NtxIndex::Create(*table, "BILL_NO", dir_ / "S.NTX"));
  // Create and Build must write identical bytes for the same table and key.
  EXPECT_EQ(ReadFile(dir_ / "S.NTX"), ReadFile(dir_ / "BUILT.NTX"));

  // A lowercase t.ntx already in the folder stands in the place of T.NTX, so Create refuses to
  // build and leaves both the file and its three bytes untouched.
  WriteFile(dir_ / "t.ntx", {'n', 'o', 't'});
  EXPECT_FALSE(NtxIndex::Create(*table, "BILL_NO", dir_ / "T.NTX"));
  EXPECT_EQ(ReadFile(dir_ / "t.ntx"), (std::vector<uint8_t>{'n', 'o', 't'}));
  EXPECT_FALSE(fs::exists(dir_ / "T.NTX"));
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  // Four files: S.DBF, BUILT.NTX, S.NTX and t.ntx.
  EXPECT_EQ(files, 4u) << "a temporary file was left behind";
}

// ---- bad input ----

TEST_F(NtxTest, BuildRefusesKeysItCannotIndexAndLeavesTheOldFile) {
  // The table has a memo field and a 251-byte character field, one byte past the 250-byte keys the
  // TwoKeysAPage case builds.
  auto table = MakeTable(dir_ / "M.DBF",
                         {{"NAME", FieldType::Character, 8}, {"NOTES", FieldType::Memo, 10},
                          {"LONG", FieldType::Character, 251}},
                         3, [](xb::RecordBuffer& r, uint32_t, const xb::Codec& codec) { r.SetText(0, "A", codec); });
  const fs::path ntx = dir_ / "M.NTX";
  NtxIndex::Build(*table, "NAME", ntx);
  const std::vector<uint8_t> before = ReadFile(ntx);
  // A syntax error and an unknown field raise ExpressionError. A memo key and over-long keys raise
  // XBaseError. None of the failed builds may touch the existing index.
  EXPECT_THROW(NtxIndex::Build(*table, "NAME +", ntx), xb::ExpressionError);
  EXPECT_THROW(NtxIndex::Build(*table, "NOSUCH", ntx), xb::ExpressionError);
  EXPECT_THROW(NtxIndex::Build(*table, "NOTES", ntx), xb::XBaseError);
  EXPECT_THROW(NtxIndex::Build(*table, "LONG", ntx), xb::XBaseError);
  EXPECT_THROW(NtxIndex::Build(*table, "NAME + LONG", ntx), xb::XBaseError);  // 259-byte keys
  EXPECT_THROW(NtxIndex::Build(*table, "NAME + \"" + std::string(300, 'x') + "\"", ntx), xb::XBaseError);
  EXPECT_EQ(ReadFile(ntx), before);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  // The memo field gives the table a memo file beside it.
  EXPECT_EQ(files, 3u);  // table, memo, index
}

// Five-byte keys fit 67 to a page, so 300 records force an interior root whose children the damage
// cases can target.
TEST_F(NtxTest, CorruptFilesGiveAnErrorNeverACrash) {
  auto table = MakeTable(dir_ / "C.DBF", {{"QTY", FieldType::Numeric, 5, 0}}, 300,
                         [](xb::RecordBuffer& r, uint32_t i, const xb::Codec&) { r.SetInteger(0, (i * 37) % 300); });
  const fs::path good = dir_ / "GOOD.NTX";
  NtxIndex::Build(*table, "QTY", good);
  const std::vector<uint8_t> base = ReadFile(good);
  const uint32_t root = U32(base, 4);
  const size_t keySize = U16(base, 14);
  // Item offsets are taken from the undamaged base, so they still name the right bytes in each
  // damaged copy.
  auto slot = [&](uint32_t page, int i) { return page + U16(base, page + 2 + 2 * i); };
  ASSERT_NE(U32(base, slot(root, 0)), 0u) << "the fixture needs an interior root";
  const uint32_t child0 = U32(base, slot(root, 0));

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Each case damages a fresh copy of the good file in one way only.
  const Case cases[] = {
      {"empty file", [](auto& b) { b.clear(); }},
      {"truncated header", [](auto& b) { b.resize(100); }},
      {"truncated last page", [](auto& b) { b.resize(b.size() - 500); }},
      {"bad signature", [](auto& b) { PutU16(b, 0, 0x4244); }},
      {"root outside the file", [](auto& b) { PutU32(b, 4, static_cast<uint32_t>(b.size())); }},
      {"root not on a page boundary", [&](auto& b) { PutU32(b, 4, root + 10); }},
      {"root in the header", [](auto& b) { PutU32(b, 4, 0); }},
      {"item size not key size + 8", [&](auto& b) { PutU16(b, 12, static_cast<uint16_t>(keySize + 9)); }},
      {"key size 0", [](auto& b) { PutU16(b, 14, 0); PutU16(b, 12, 8); }},
      {"more items than fit a page", [](auto& b) { PutU16(b, 18, 400); }},
      {"expression not terminated", [](auto& b) { std::fill(b.begin() + 22, b.begin() + 278, 'Q'); }},
      {"expression names no field", [](auto& b) { std::memcpy(b.data() + 22, "NOSUCH\0", 7); }},
      {"key size differs from the field", [&](auto& b) {
         // The item size is moved along with the key size, so the only fault left is the key size
         // not matching the QTY field.
         PutU16(b, 14, static_cast<uint16_t>(keySize + 1));
         PutU16(b, 12, static_cast<uint16_t>(keySize + 9));
       }},
      {"item count above max items", [&](auto& b) { PutU16(b, root, static_cast<uint16_t>(U16(b, 18) + 1)); }},
      {"item outside the page", [&](auto& b) { PutU16(b, root + 2, 1020); }},
      {"child outside the file", [&](auto& b) { PutU32(b, slot(root, 0), static_cast<uint32_t>(b.size() + 4096)); }},
      {"child not on a page boundary", [&](auto& b) { PutU32(b, slot(root, 1), child0 + 1); }},
      {"child is the page itself", [&](auto& b) { PutU32(b, slot(root, 1), root); }},
      {"child linked twice", [&](auto& b) { PutU32(b, slot(root, 1), child0); }},
      {"leaf pointing back to the root", [&](auto& b) {
         // Writes the root's offset into child0's first item, so a walk from the root loops back
         // to it.
         PutU32(b, slot(child0, 0), root);  // turns the leaf into a page whose child is the root
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = base;
    c.damage(bytes);
    const fs::path bad = dir_ / "BAD.NTX";
    WriteFile(bad, bytes);
    // Any of the three steps may throw: Open, the key count, or the range walk. The block must
    // raise XBaseError at some point rather than return or crash.
    EXPECT_THROW(
        {
          auto index = NtxIndex::Open(bad, *table);
          index->KeyCount();
          index->Range(index->EncodeKey(Value::Num(10)), true, index->EncodeKey(Value::Num(200)), true);
        },
        xb::XBaseError);
    // Check must classify every one of these damaged files as Unreadable instead of throwing.
    EXPECT_EQ(NtxIndex::Check(bad, *table, "QTY"), NtxIndex::Freshness::Unreadable);
  }
  // Opening a file that does not exist is an error as well.
  EXPECT_THROW(NtxIndex::Open(dir_ / "NONE.NTX", *table), xb::XBaseError);
  // The undamaged fixture still opens and counts all 300 keys.
  EXPECT_EQ(NtxIndex::Open(good, *table)->KeyCount(), 300u);  // the fixture itself is sound
}

}  // namespace
