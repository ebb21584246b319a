// Feeds arbitrary bytes to the table reader as a DBF file and its DBT memo file, then reads
// every record and every field through the typed getters. Anything but an XBaseError is a bug.
// The scan's field check is held to the getters: a row it keeps is one they read, with the same
// numbers, and a live row it leaves out has a field they refuse.
//
// Input layout: a little-endian uint32 with the length of the DBF part, the DBF bytes, and
// the rest as the DBT beside it (shorter inputs are all DBF).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/record.h"
#include "xbase/scan.h"
#include "xbase/table.h"

namespace {

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) abort();
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}

// One folder per fuzzing process, in memory when /dev/shm exists; removed at exit.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    path = base + "/orv-dbf-fuzz-XXXXXX";
    if (!mkdtemp(path.data())) abort();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::string& Folder() {
  static const ScratchFolder folder;
  return folder.path;
}

void ReadField(xb::Table& t, const uint8_t* rec, const xb::FieldDef& f, xb::RecordBuffer& copy, int index) {
  try {
    switch (f.type) {
      case xb::FieldType::Numeric:
      case xb::FieldType::Float: {
        auto v = xb::GetNumber(rec, f);
        auto i = xb::GetInteger(rec, f);
        if (v) copy.SetNumber(index, *v);  // formatting back may refuse, never cut
        if (i) copy.SetInteger(index, *i);
        break;
      }
      case xb::FieldType::Date: {
        auto d = xb::GetDate(rec, f);
        if (d) copy.SetDate(index, *d);
        break;
      }
      case xb::FieldType::Logical:
        copy.SetLogical(index, xb::GetLogical(rec, f));
        break;
      case xb::FieldType::Memo:
        t.ReadMemo(rec, f);
        break;
      case xb::FieldType::Character: {
        std::string text = xb::GetTrimmedText(rec, f, t.codec());
        copy.SetText(index, text, t.codec());
        break;
      }
    }
  } catch (const xb::XBaseError&) {
  }
  xb::GetText(rec, f, t.codec());
  xb::GetTrimmedText(rec, f, t.codec(), true);
}

// Whether the getter of `kind` refuses field `f` of `rec`; a Number's value goes to *value.
bool Refuses(const uint8_t* rec, const xb::FieldDef& f, xb::FieldCheck::Kind kind, double* value) {
  try {
    switch (kind) {
      case xb::FieldCheck::Kind::Number: *value = xb::GetNumber(rec, f).value_or(0); return false;
      case xb::FieldCheck::Kind::Date: xb::GetDate(rec, f); return false;
      case xb::FieldCheck::Kind::Int32: {
        const int64_t v = xb::GetInteger(rec, f).value_or(0);
        return v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max();
      }
    }
  } catch (const xb::XBaseError&) {
  }
  return true;
}

void CheckAgainstGetters(xb::Table& t) {
  struct Checked {
    const xb::FieldDef* field;
    xb::FieldCheck::Kind kind;
    int slot;
  };
  std::vector<Checked> checked;
  xb::FieldCheck check;
  for (const xb::FieldDef& f : t.fields()) {
    using K = xb::FieldCheck::Kind;
    if (f.type == xb::FieldType::Date) checked.push_back({&f, K::Date, check.Add(f, K::Date)});
    if (f.type != xb::FieldType::Numeric && f.type != xb::FieldType::Float) continue;
    checked.push_back({&f, K::Number, check.Add(f, K::Number)});
    if (f.decimals == 0) checked.push_back({&f, K::Int32, check.Add(f, K::Int32)});
  }
  if (checked.empty()) return;
  xb::Scanner scanner;
  scanner.Select(t, nullptr, &check);
  std::vector<char> kept(size_t{t.RecordCount()} + 1, 0);
  for (uint32_t i = 0; i < scanner.Count(); ++i) {
    kept[scanner.RecNo(i)] = 1;
    for (const Checked& c : checked) {
      double value = 0;
      if (Refuses(scanner.Record(i), *c.field, c.kind, &value)) abort();  // kept, yet refused
      if (c.slot >= 0 && std::memcmp(&scanner.Values(i)[c.slot], &value, sizeof value) != 0) abort();
    }
  }
  size_t left = 0;
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    const uint8_t* rec = t.ReadRecord(r);
    if (kept[r] || rec[0] == '*') continue;
    ++left;
    bool refused = false;
    for (const Checked& c : checked) {
      double value = 0;
      refused = refused || Refuses(rec, *c.field, c.kind, &value);
    }
    if (!refused) abort();  // left out, yet every getter reads it
  }
  if (left != scanner.malformed().size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t dbfSize = size;
  if (size >= 4) {
    uint32_t declared;
    std::memcpy(&declared, data, 4);
    data += 4;
    size -= 4;
    dbfSize = std::min<size_t>(declared, size);
  }
  const std::string dbf = Folder() + "/T.DBF";
  WriteFile(dbf, data, dbfSize);
  WriteFile(Folder() + "/T.DBT", data + dbfSize, size - dbfSize);
  try {
    auto t = xb::Table::Open(dbf, xb::OpenMode::ReadOnly);
    const auto& fields = t->fields();
    const uint32_t count = t->RecordCount();
    if (count > 0) {
      t->ForEachRecord(1, count, [&](uint32_t recno, const uint8_t* rec) {
        xb::RecordBuffer copy(&fields, rec, t->recordLength());
        for (size_t i = 0; i < fields.size(); ++i) ReadField(*t, rec, fields[i], copy, static_cast<int>(i));
      });
      t->ReadRecord(count);
      t->ReadRecord(1);
      t->IsDeleted((count + 1) / 2);
      CheckAgainstGetters(*t);
    }
    t->LiveCount();
    t->Refresh();
  } catch (const xb::XBaseError&) {
  }
  return 0;
}
