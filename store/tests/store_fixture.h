#pragma once
// Test helpers: a scratch working folder with a prepared data store, rows planted straight into
// a table (as an older program or the other program would leave them), a python3-dbfread peer
// and a second process that holds a table open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/common.h"
#include "store/data_store.h"
#include "store/dm_zr.h"
#include "store/settings.h"
#include "testsupport/process.h"
#include "testsupport/temp_folder.h"
#include "xbase/format.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::store::testing {

namespace fs = std::filesystem;

// A working folder whose data module has run PrepareDataStore (unless told not to).
class Store {
 public:
  explicit Store(Settings settings = {}, bool prepare = true) : settings_(std::move(settings)) {
    Restart(prepare);
  }
  // A new program start in the same folder: a new data module and session state.
  void Restart(bool prepare = true) {
    dm.reset();
    state = Common{};
    dm = std::make_unique<TdmZR>(dir.qpath(), state, settings_);
    if (prepare) PrepareDataStore(*dm, dir.qpath());
  }
  fs::path Kq(const std::string& file) const { return dir.path() / "KQDB" / file; }

  testsupport::TempFolder dir;
  Common state;
  std::unique_ptr<TdmZR> dm;

 private:
  Settings settings_;
};

// Appends a row straight through the engine; `values` are (field, int or string) pairs.
inline uint32_t PlantRow(const fs::path& file, const std::vector<std::pair<std::string, QVariant>>& values, bool deleted = false) {
  auto t = xb::Table::Open(file, xb::OpenMode::Shared);
  xb::RecordBuffer rec = t->NewRecord();
  for (const auto& [name, v] : values) {
    const int at = t->FieldIndex(name);
    if (at < 0) throw std::runtime_error("no field " + name + " in " + file.string());
    if (v.typeId() == QMetaType::QString) rec.SetText(at, v.toString().toStdString(), t->codec());
    else if (v.typeId() == QMetaType::Bool) rec.SetLogical(at, v.toBool());
    else rec.SetInteger(at, v.toLongLong());
  }
  const uint32_t recno = t->Append(rec);
  if (deleted) t->MarkDeleted(recno);
  return recno;
}

// Rewrites one text field of the first record whose ID is `id`, bypassing every event.
inline void PlantText(const fs::path& file, int id, const std::string& field, const std::string& text) {
  auto t = xb::Table::Open(file, xb::OpenMode::Shared);
  const xb::FieldDef& idf = t->fields()[static_cast<size_t>(t->FieldIndex("ID"))];
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    if (xb::GetInteger(t->ReadRecord(r), idf) != id) continue;
    xb::RecordBuffer rec = t->RecordFor(r);
    rec.SetText(t->FieldIndex(field), text, t->codec());
    t->Write(r, rec);
    return;
  }
  throw std::runtime_error("no row with ID " + std::to_string(id));
}

// Marks the first record whose ID is `id` deleted, bypassing every event (no pack follows).
inline void MarkDeletedById(const fs::path& file, int id) {
  auto t = xb::Table::Open(file, xb::OpenMode::Shared);
  const xb::FieldDef& idf = t->fields()[static_cast<size_t>(t->FieldIndex("ID"))];
  for (uint32_t r = 1; r <= t->RecordCount(); ++r)
    if (xb::GetInteger(t->ReadRecord(r), idf) == id) return t->MarkDeleted(r);
  throw std::runtime_error("no row with ID " + std::to_string(id));
}

inline uint32_t FileRecordCount(const fs::path& file) { return xb::Table::Open(file, xb::OpenMode::ReadOnly)->RecordCount(); }

// What python3-dbfread reads from each file: {"fields": [[name, type, length]...],
// "records": [{...}...] (live rows), "deleted": count}, keyed by file name.
inline QJsonObject DbfReadPeer(const std::vector<fs::path>& files) {
  static const char* script = R"(
import json, os, sys, dbfread
out = {}
for p in sys.argv[1:]:
    t = dbfread.DBF(p, load=True, char_decode_errors='strict')
    out[os.path.basename(p)] = {
        'fields': [[f.name, f.type, f.length] for f in t.fields],
        'records': [dict(r) for r in t.records],
        'deleted': len(t.deleted),
    }
print(json.dumps(out, default=str))
)";
  std::vector<std::string> args;
  for (const fs::path& f : files) args.push_back(f.string());
  const testsupport::ProcessResult py = testsupport::RunPythonCode(script, args);
  if (!py.ok()) throw std::runtime_error("python3-dbfread failed: " + py.err);
  return QJsonDocument::fromJson(QByteArray::fromStdString(py.out)).object();
}

// A second process that holds `file` open (shared, as the other program would) until released.
class HolderProcess {
 public:
  explicit HolderProcess(const fs::path& file) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      char status = 'N';
      try {
        auto held = xb::Table::Open(file, xb::OpenMode::Shared);
        status = 'R';
        (void)!::write(ready[1], &status, 1);
        char c;
        while (::read(release[0], &c, 1) > 0) {
        }
      } catch (...) {
        (void)!::write(ready[1], &status, 1);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char status = 0;
    const bool got = ::read(ready[0], &status, 1) == 1;
    ::close(ready[0]);
    if (!got || status != 'R') {
      Release();
      throw std::runtime_error("the holder process could not open " + file.string());
    }
  }
  ~HolderProcess() { Release(); }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  // Lets the holder close the file and exit; waits for it.
  void Release() {
    if (release_ >= 0) {
      ::close(release_);
      release_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

// Sets the named fields of the row being edited in `ds`.
inline void Fill(data::Dataset& ds, const std::vector<std::pair<const char*, QVariant>>& values) {
  for (const auto& [name, v] : values) ds.FieldByName(QLatin1String(name)).SetValue(v);
}

// The message of the exception `f` throws, or "" when it throws none.
template <typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace orv::store::testing
