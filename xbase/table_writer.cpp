#include "xbase/table_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <system_error>

#include "xbase/error.h"
#include "xbase/format.h"
#include "xbase/names.h"

namespace xb {

namespace fs = std::filesystem;

namespace {

// Records are gathered into blocks of this size before each write.
constexpr size_t kBlockBytes = 1 << 20;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string SysError(const std::string& what, const fs::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

void WriteAt(int fd, const void* buf, size_t n, uint64_t offset, const fs::path& p) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = pwrite(fd, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw XBaseError(SysError("cannot write", p));
    }
    done += static_cast<size_t>(r);
  }
}

bool IsIdentifier(std::string_view s) {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (s.empty() || !alpha(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// The same rules Table::Create applies, so both writers accept exactly the same tables.
void ValidateSpec(const FieldSpec& s) {
  if (!IsIdentifier(s.name))
    throw XBaseError("field name \"" + s.name + "\" is not a name of letters, digits and underscores");
  auto bad = [&](const std::string& why) {
    throw XBaseError("field " + s.name + " (" + static_cast<char>(s.type) + " " + std::to_string(s.length) +
                     (s.decimals ? "," + std::to_string(s.decimals) : "") + "): " + why);
  };
  if (s.type != FieldType::Numeric && s.type != FieldType::Float && s.decimals != 0)
    bad("only N and F fields have decimals");
  switch (s.type) {
    case FieldType::Character:
      if (s.length < 1 || s.length > 65535) bad("C fields hold 1 to 65535 characters");
      break;
    case FieldType::Numeric:
    case FieldType::Float:
      if (s.length < 1 || s.length > 20) bad("N fields are 1 to 20 characters wide");
      if (s.decimals < 0 || (s.decimals > 0 && s.decimals >= s.length - 1)) bad("too many decimals for the width");
      break;
    case FieldType::Date:
      if (s.length != 8) bad("D fields are 8 characters wide");
      break;
    case FieldType::Logical:
      if (s.length != 1) bad("L fields are 1 character wide");
      break;
    case FieldType::Memo:
      if (s.length != format::kMemoFieldLength) bad("M fields are 10 characters wide");
      break;
    default:
      bad("unknown field type");
  }
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Opens a fresh temporary file beside `target`.
int CreateTemporary(const fs::path& target, fs::path* tmp) {
  std::random_device rd;
  for (int attempt = 0;; ++attempt) {
    *tmp = target.parent_path() / (target.filename().string() + ".tmp-write-" + std::to_string(rd()));
    int fd = open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 20) throw XBaseError(SysError("cannot create", target));
  }
}

// Gives the finished temporary file its final name without ever replacing an existing file.
void PlaceFile(const fs::path& tmp, const fs::path& target) {
  if (link(tmp.c_str(), target.c_str()) == 0) {
    unlink(tmp.c_str());
    return;
  }
  if (errno == EEXIST) throw XBaseError("cannot create " + target.string() + ": the file already exists");
  // File systems without hard links: rename, after checking once more that nothing appeared.
  if (errno != EPERM && errno != ENOTSUP && errno != EMLINK) throw XBaseError(SysError("cannot create", target));
  if (Exists(target)) throw XBaseError("cannot create " + target.string() + ": the file already exists");
  if (rename(tmp.c_str(), target.c_str()) != 0) throw XBaseError(SysError("cannot create", target));
}

void SyncFolder(const fs::path& folder) {
  int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  fsync(dfd);  // best effort: some file systems refuse fsync on folders
  close(dfd);
}

}  // namespace

struct TableWriter::Impl {
  fs::path path;
  fs::path tmp;
  fs::path dbtPath;  // empty unless the table has memo fields
  int fd = -1;
  std::vector<FieldDef> fields;
  std::unique_ptr<Codec> codec;
  uint8_t languageByte = 0;
  int recordLength = 1;
  int headerLength = 0;
  uint32_t count = 0;
  std::vector<uint8_t> block;
  uint64_t written = 0;  // record bytes already on disk
  std::optional<Date> updateDate;
  bool finished = false;
  bool failed = false;  // a write went wrong: the table can only be abandoned

  void CheckUsable(const char* what) const {
    if (finished) throw XBaseError(std::string("cannot ") + what + " table " + path.string() + ": it is already finished");
    if (failed) throw XBaseError(std::string("cannot ") + what + " table " + path.string() + ": an earlier write failed");
  }

  void Flush() {
    if (block.empty()) return;
    WriteAt(fd, block.data(), block.size(), static_cast<uint64_t>(headerLength) + written, tmp);
    written += block.size();
    block.clear();
  }

  std::vector<uint8_t> Header() const {
    std::vector<uint8_t> h(static_cast<size_t>(headerLength), 0);
    h[format::kDbfVersionOffset] = dbtPath.empty() ? format::kDbfVersionPlain : format::kDbfVersionMemo;
    int y, m, d;
    if (updateDate) {
      updateDate->ToYmd(&y, &m, &d);
    } else {
      std::time_t now = std::time(nullptr);
      std::tm tm{};
      localtime_r(&now, &tm);
      y = tm.tm_year + 1900;
      m = tm.tm_mon + 1;
      d = tm.tm_mday;
    }
    h[format::kDbfDateOffset] = static_cast<uint8_t>(y - 1900);
    h[format::kDbfDateOffset + 1] = static_cast<uint8_t>(m);
    h[format::kDbfDateOffset + 2] = static_cast<uint8_t>(d);
    Put32(&h[format::kDbfRecordCountOffset], count);
    Put16(&h[format::kDbfHeaderLengthOffset], static_cast<uint32_t>(headerLength));
    Put16(&h[format::kDbfRecordLengthOffset], static_cast<uint32_t>(recordLength));
    h[format::kDbfLanguageOffset] = languageByte;
    for (size_t i = 0; i < fields.size(); ++i) {
      uint8_t* p = &h[format::kDbfHeaderSize + i * format::kFieldDescriptorSize];
      const FieldDef& f = fields[i];
      std::memcpy(p, f.name.data(), f.name.size());
      p[format::kFieldTypeOffset] = static_cast<uint8_t>(f.type);
      if (f.type == FieldType::Character) {  // Clipper: the high byte of a long C field's length
        p[format::kFieldLengthOffset] = static_cast<uint8_t>(f.length & 0xFF);
        p[format::kFieldDecimalsOffset] = static_cast<uint8_t>(f.length >> 8);
      } else {
        p[format::kFieldLengthOffset] = static_cast<uint8_t>(f.length);
        p[format::kFieldDecimalsOffset] = static_cast<uint8_t>(f.decimals);
      }
    }
    h[static_cast<size_t>(headerLength) - 1] = format::kDescriptorTerminator;
    return h;
  }

  // End-of-file mark, header, sync, memo file, final name.
  void Complete() {
    block.push_back(format::kEndOfFile);
    Flush();
    std::vector<uint8_t> h = Header();
    WriteAt(fd, h.data(), h.size(), 0, tmp);
    if (fsync(fd) != 0) throw XBaseError(SysError("cannot flush", tmp));
    int closing = fd;
    fd = -1;
    if (close(closing) != 0) throw XBaseError(SysError("cannot close", tmp));
    if (!dbtPath.empty()) WriteEmptyMemo();
    try {
      PlaceFile(tmp, path);
    } catch (...) {
      if (!dbtPath.empty()) unlink(dbtPath.c_str());
      throw;
    }
    finished = true;
    SyncFolder(path.parent_path());
  }

  // An empty dBASE III memo file: one header block whose first word is the next free block.
  void WriteEmptyMemo() {
    fs::path memoTmp;
    int mfd = CreateTemporary(dbtPath, &memoTmp);
    try {
      std::vector<uint8_t> bytes(format::kDbtBlockSize, 0);
      Put32(bytes.data(), 1);
      WriteAt(mfd, bytes.data(), bytes.size(), 0, memoTmp);
      if (fsync(mfd) != 0) throw XBaseError(SysError("cannot flush", memoTmp));
      close(mfd);
      mfd = -1;
      PlaceFile(memoTmp, dbtPath);
    } catch (...) {
      if (mfd >= 0) close(mfd);
      unlink(memoTmp.c_str());
      throw;
    }
  }
};

TableWriter::TableWriter(const fs::path& path, const std::vector<FieldSpec>& fields, const Options& options)
    : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.path = path;
  if (fields.empty()) throw XBaseError("cannot create table " + path.string() + " without fields");
  if (fields.size() > static_cast<size_t>(format::kMaxFields))
    throw XBaseError("cannot create table " + path.string() + ": more than " + std::to_string(format::kMaxFields) + " fields");
  bool memo = false;
  size_t recordLength = 1;
  for (const FieldSpec& s : fields) {
    ValidateSpec(s);
    FieldDef f;
    f.name = StoredFieldName(s.name);
    if (FindField(d.fields, f.name) >= 0)
      throw XBaseError("cannot create table " + path.string() + ": two fields are named " + f.name);
    f.type = s.type;
    f.length = s.length;
    f.decimals = s.decimals;
    f.offset = static_cast<int>(recordLength);
    memo = memo || s.type == FieldType::Memo;
    recordLength += static_cast<size_t>(s.length);
    d.fields.push_back(std::move(f));
  }
  if (recordLength > 65535)
    throw XBaseError("cannot create table " + path.string() + ": records of " + std::to_string(recordLength) +
                     " bytes exceed 65535");
  d.recordLength = static_cast<int>(recordLength);
  d.headerLength = format::kDbfHeaderSize + static_cast<int>(fields.size()) * format::kFieldDescriptorSize + 1;

  const fs::path folder = path.parent_path();
  if (FileExistsInFolder(folder, path.filename().string()) || Exists(path))
    throw XBaseError("cannot create table " + path.string() + ": the file already exists");
  if (memo) {
    // The memo file follows the case of the table's extension: SALES.DBF + SALES.DBT.
    std::string ext = path.extension().string();
    bool lower = ext.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
    std::string dbtName = path.stem().string() + (lower ? ".dbt" : ".DBT");
    if (FileExistsInFolder(folder, dbtName))
      throw XBaseError("cannot create table " + path.string() + ": its memo file " + dbtName + " already exists");
    d.dbtPath = folder / dbtName;
  }
  std::string page = options.codePageOverride.empty() ? options.defaultCodePage : options.codePageOverride;
  d.codec = std::make_unique<Codec>(page);  // refuses an unknown code page before anything is written
  d.languageByte = LanguageByteForCodePage(page);
  d.block.reserve(kBlockBytes + recordLength);
  d.fd = CreateTemporary(path, &d.tmp);
}

TableWriter::~TableWriter() {
  if (!impl_ || impl_->finished) return;
  if (impl_->fd >= 0) close(impl_->fd);
  if (!impl_->tmp.empty()) unlink(impl_->tmp.c_str());
}

const std::vector<FieldDef>& TableWriter::fields() const { return impl_->fields; }
const Codec& TableWriter::codec() const { return *impl_->codec; }
RecordBuffer TableWriter::NewRecord() const { return RecordBuffer(&impl_->fields, impl_->recordLength); }
uint32_t TableWriter::count() const { return impl_->count; }

void TableWriter::SetUpdateDate(Date date) {
  int y = date.Year();
  if (y < 1900 || y > 1900 + 255)
    throw XBaseError("the update date " + date.ToDtos() + " cannot be stored in a table header");
  impl_->updateDate = date;
}

void TableWriter::Append(const RecordBuffer& record) {
  Impl& d = *impl_;
  d.CheckUsable("append to");
  if (record.size() != d.recordLength)
    throw XBaseError("cannot append a record of " + std::to_string(record.size()) + " bytes to table " +
                     d.path.string() + ", whose records have " + std::to_string(d.recordLength));
  if (d.count == UINT32_MAX) throw XBaseError("table " + d.path.string() + " cannot hold more records");
  d.block.insert(d.block.end(), record.data(), record.data() + record.size());
  ++d.count;
  if (d.block.size() >= kBlockBytes) {
    try {
      d.Flush();
    } catch (...) {
      d.failed = true;
      throw;
    }
  }
}

void TableWriter::Finish() {
  Impl& d = *impl_;
  d.CheckUsable("finish");
  try {
    d.Complete();
  } catch (...) {
    d.failed = true;
    throw;
  }
}

}  // namespace xb
