#include "tools/chain/ledger.h"

#include "xbase/field.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace orv::chain {

namespace fs = std::filesystem;

namespace {

constexpr size_t kFlushBytes = 1 << 20;

std::runtime_error SysError(const std::string& what, const fs::path& p) {
  return std::runtime_error(what + " " + p.string() + ": " + std::strerror(errno));
}

}  // namespace

CsvFile::CsvFile(const fs::path& path, const std::vector<std::string>& header) : path_(path) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) throw SysError("cannot create", path);
  buffer_.reserve(kFlushBytes + 4096);
  for (size_t i = 0; i < header.size(); ++i) {
    if (i) Comma();
    Text(header[i]);
  }
  EndRow();
}

CsvFile::~CsvFile() {
  if (fd_ >= 0) close(fd_);
}

void CsvFile::Text(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    buffer_.append(text);
    return;
  }
  buffer_.push_back('"');
  for (char c : text) {
    if (c == '"') buffer_.push_back('"');
    buffer_.push_back(c);
  }
  buffer_.push_back('"');
}

void CsvFile::Int(int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  buffer_.append(buf, r.ptr);
}

void CsvFile::Fixed(int64_t scaled, int decimals) {
  if (decimals == 0) return Int(scaled);
  uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  uint64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  if (scaled < 0) buffer_.push_back('-');
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude / unit);
  buffer_.append(buf, r.ptr);
  buffer_.push_back('.');
  r = std::to_chars(buf, buf + sizeof buf, magnitude % unit);
  buffer_.append(static_cast<size_t>(decimals - (r.ptr - buf)), '0');
  buffer_.append(buf, r.ptr);
}

void CsvFile::Day(xb::Date date) {
  int y, m, d;
  date.ToYmd(&y, &m, &d);
  char buf[8] = {static_cast<char>('0' + y / 1000),    static_cast<char>('0' + y / 100 % 10),
                 static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10),
                 static_cast<char>('0' + m / 10),      static_cast<char>('0' + m % 10),
                 static_cast<char>('0' + d / 10),      static_cast<char>('0' + d % 10)};
  buffer_.append(buf, sizeof buf);
}

void CsvFile::EndRow() {
  buffer_.push_back('\n');
  if (buffer_.size() >= kFlushBytes) Flush();
}

void CsvFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t r = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw SysError("cannot write", path_);
    }
    done += static_cast<size_t>(r);
  }
  buffer_.clear();
}

void CsvFile::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) throw SysError("cannot close", path_);
}

Ledger::Ledger(const fs::path& folder) : folder_(folder) {
  fs::create_directories(folder_);
  files_ = std::make_unique<CsvFile>(folder_ / "files.csv",
                                     std::vector<std::string>{"file", "kind", "est_no", "period", "records", "live"});
  folders_ = std::make_unique<CsvFile>(
      folder_ / "folders.csv",
      std::vector<std::string>{"est_no", "cen_no", "state", "est_dir", "folder", "name_style", "dref_no", "missing_month"});
  // Every kind gets its file, also when no table of that kind is written.
  for (int k = 0; k < static_cast<int>(Kind::kCount); ++k) {
    const KindInfo& info = Info(static_cast<Kind>(k));
    std::vector<std::string> header = {"est_no", "file", "recno", "deleted"};
    for (const auto& f : info.fields) header.push_back(xb::StoredFieldName(f.name));
    rows_.emplace(static_cast<Kind>(k), std::make_unique<CsvFile>(folder_ / (std::string(info.ledger) + ".csv"), header));
  }
}

CsvFile& Ledger::Rows(Kind kind) { return *rows_.at(kind); }

void Ledger::File(std::string_view rel, Kind kind, int estNo, std::string_view period, uint32_t records, uint32_t live) {
  CsvFile& f = *files_;
  f.Text(rel);
  f.Comma();
  f.Raw(Info(kind).prefix);
  f.Comma();
  f.Int(estNo);
  f.Comma();
  f.Text(period);
  f.Comma();
  f.Int(records);
  f.Comma();
  f.Int(live);
  f.EndRow();
}

void Ledger::Close() {
  for (auto& [kind, file] : rows_) file->Close();
  files_->Close();
  folders_->Close();
}

}  // namespace orv::chain
