#include "data/mem_file.h"

#include <QDate>
#include <QFile>
#include "fileio/whole_file.h"
#include <QSet>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/crc32.h"
#include "data/error.h"
#include "data/mem_file_format.h"

namespace orv::data {

namespace {

uint8_t TypeCode(FieldType type) {
  switch (type) {
    case FieldType::Int32: return memfile::kInt32;
    case FieldType::Int64: return memfile::kInt64;
    case FieldType::Float: return memfile::kFloat;
    case FieldType::String: return memfile::kString;
    case FieldType::Date: return memfile::kDate;
    case FieldType::Boolean: return memfile::kBoolean;
  }
  return 0;
}

bool TypeOfCode(uint8_t code, FieldType* type) {
  switch (code) {
    case memfile::kInt32: *type = FieldType::Int32; return true;
    case memfile::kInt64: *type = FieldType::Int64; return true;
    case memfile::kFloat: *type = FieldType::Float; return true;
    case memfile::kString: *type = FieldType::String; return true;
    case memfile::kDate: *type = FieldType::Date; return true;
    case memfile::kBoolean: *type = FieldType::Boolean; return true;
    default: return false;
  }
}

// Appends little-endian values; hands full chunks to the file with the running checksum.
class Writer {
 public:
  Writer(fileio::WholeFile* file, const QString& path) : file_(file), path_(path) { buf_.reserve(kChunk + 64); }
  void Bytes(const void* p, size_t n) {
    buf_.append(static_cast<const char*>(p), static_cast<qsizetype>(n));
    if (buf_.size() >= kChunk) Flush();
  }
  template <typename T>
  void Int(T v) {
    unsigned char b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    Bytes(b, sizeof(T));
  }
  void Flush() {
    crc_ = Crc32(crc_, buf_.constData(), static_cast<size_t>(buf_.size()));
    if (file_->write(buf_) != buf_.size())
      throw DatasetError(QStringLiteral("Cannot write '%1': %2").arg(path_, file_->errorString()));
    buf_.clear();
  }
  uint32_t crc() const { return crc_; }

 private:
  static constexpr qsizetype kChunk = 1 << 20;
  fileio::WholeFile* file_;
  QString path_;
  QByteArray buf_;
  uint32_t crc_ = 0;
};

// Bounds-checked little-endian reads over bytes in memory.
class Reader {
 public:
  Reader(const QByteArray& bytes, size_t end, const QString& what) : p_(bytes.constData()), end_(end), what_(what) {}
  size_t offset() const { return pos_; }
  size_t left() const { return end_ - pos_; }
  [[noreturn]] void Fail(const QString& reason) const {
    throw DatasetError(QStringLiteral("Cannot load '%1': %2 (at byte %3)").arg(what_, reason).arg(pos_));
  }
  const char* Take(size_t n) {
    if (n > left()) Fail(QStringLiteral("the file is truncated"));
    const char* at = p_ + pos_;
    pos_ += n;
    return at;
  }
  template <typename T>
  T Int() {
    const auto* b = reinterpret_cast<const unsigned char*>(Take(sizeof(T)));
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return static_cast<T>(v);
  }

 private:
  const char* p_;
  size_t end_;
  size_t pos_ = 0;
  QString what_;
};

QVariant ReadCell(Reader& r, const MemFieldSpec& f) {
  const uint8_t null = r.Int<uint8_t>();
  if (null == 1) return {};
  if (null != 0) r.Fail(QStringLiteral("bad null flag %1 in field '%2'").arg(null).arg(f.name));
  switch (f.type) {
    case FieldType::Int32: return QVariant(r.Int<int32_t>());
    case FieldType::Int64: return QVariant(static_cast<qlonglong>(r.Int<int64_t>()));
    case FieldType::Float: {
      const uint64_t bits = r.Int<uint64_t>();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      if (!std::isfinite(d)) r.Fail(QStringLiteral("a value of field '%1' is not a finite number").arg(f.name));
      return QVariant(d);
    }
    case FieldType::String: {
      const uint32_t n = r.Int<uint32_t>();
      if (n > memfile::kMaxStringSize) r.Fail(QStringLiteral("a text of field '%1' is too long").arg(f.name));
      QString s = QString::fromUtf8(r.Take(n), static_cast<qsizetype>(n));
      if (f.size > 0 && s.size() > f.size) r.Fail(QStringLiteral("a text of field '%1' is longer than its size").arg(f.name));
      return QVariant(s);
    }
    case FieldType::Date: {
      const QDate d = QDate::fromJulianDay(r.Int<int64_t>());
      if (!d.isValid()) r.Fail(QStringLiteral("a date of field '%1' is invalid").arg(f.name));
      return QVariant(d);
    }
    case FieldType::Boolean: {
      const uint8_t b = r.Int<uint8_t>();
      if (b > 1) r.Fail(QStringLiteral("a value of Boolean field '%1' is neither 0 nor 1").arg(f.name));
      return QVariant(b == 1);
    }
  }
  return {};
}

}  // namespace

void WriteMemFile(const QString& path, const std::vector<MemFieldSpec>& fields,
                  const std::vector<Column>& columns, size_t rows) {
  if (rows > std::numeric_limits<uint32_t>::max())
    throw DatasetError(QStringLiteral("Cannot save '%1': too many rows").arg(path));
  fileio::WholeFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw DatasetError(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
  Writer w(&file, path);
  w.Bytes(memfile::kMagic, sizeof memfile::kMagic);
  w.Int<uint16_t>(memfile::kVersion);
  w.Int<uint16_t>(0);
  w.Int<uint32_t>(static_cast<uint32_t>(fields.size()));
  for (const MemFieldSpec& f : fields) {
    const QByteArray name = f.name.toUtf8();
    w.Int<uint8_t>(TypeCode(f.type));
    w.Int<uint32_t>(static_cast<uint32_t>(f.type == FieldType::String ? f.size : 0));
    w.Int<uint16_t>(static_cast<uint16_t>(name.size()));
    w.Bytes(name.constData(), static_cast<size_t>(name.size()));
  }
  w.Int<uint32_t>(static_cast<uint32_t>(rows));
  for (size_t row = 0; row < rows; ++row) {
    for (const Column& c : columns) {
      if (c.IsNull(row)) {
        w.Int<uint8_t>(1);
        continue;
      }
      w.Int<uint8_t>(0);
      switch (c.type()) {
        case FieldType::Int32: w.Int<int32_t>(static_cast<int32_t>(c.IntAt(row))); break;
        case FieldType::Int64:
        case FieldType::Date: w.Int<int64_t>(c.IntAt(row)); break;
        case FieldType::Boolean: w.Int<uint8_t>(c.IntAt(row) ? 1 : 0); break;
        case FieldType::Float: {
          uint64_t bits;
          const double d = c.FloatAt(row);
          std::memcpy(&bits, &d, sizeof bits);
          w.Int<uint64_t>(bits);
          break;
        }
        case FieldType::String: {
          const QByteArray s = c.StringAt(row).toUtf8();
          w.Int<uint32_t>(static_cast<uint32_t>(s.size()));
          w.Bytes(s.constData(), static_cast<size_t>(s.size()));
          break;
        }
      }
    }
  }
  w.Flush();
  const uint32_t crc = w.crc();
  w.Int<uint32_t>(crc);
  w.Flush();
  if (!file.commit()) throw DatasetError(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
}

MemTable ParseMemFile(const QByteArray& bytes, const QString& what) {
  const size_t size = static_cast<size_t>(bytes.size());
  auto fail = [&](const QString& reason) { throw DatasetError(QStringLiteral("Cannot load '%1': %2").arg(what, reason)); };
  if (size < sizeof memfile::kMagic || std::memcmp(bytes.constData(), memfile::kMagic, sizeof memfile::kMagic) != 0)
    fail(QStringLiteral("not a saved dataset (wrong magic)"));
  if (size < static_cast<size_t>(memfile::kHeaderSize + memfile::kTrailerSize)) fail(QStringLiteral("the file is truncated"));
  const size_t body = size - memfile::kTrailerSize;
  Reader r(bytes, body, what);
  r.Take(sizeof memfile::kMagic);
  const uint16_t version = r.Int<uint16_t>();
  if (version != memfile::kVersion) fail(QStringLiteral("unsupported version %1").arg(version));
  Reader trailer(bytes, size, what);
  trailer.Take(body);
  if (trailer.Int<uint32_t>() != Crc32(0, bytes.constData(), body))
    fail(QStringLiteral("the file is damaged or truncated (checksum mismatch)"));
  r.Int<uint16_t>();  // reserved

  MemTable t;
  const uint32_t fieldCount = r.Int<uint32_t>();
  if (fieldCount == 0 || fieldCount > memfile::kMaxFields) r.Fail(QStringLiteral("bad field count %1").arg(fieldCount));
  QSet<QString> seen;
  for (uint32_t i = 0; i < fieldCount; ++i) {
    MemFieldSpec f;
    const uint8_t code = r.Int<uint8_t>();
    if (!TypeOfCode(code, &f.type)) r.Fail(QStringLiteral("unknown field type %1").arg(code));
    const uint32_t fsize = r.Int<uint32_t>();
    if (fsize > memfile::kMaxStringSize || (f.type != FieldType::String && fsize != 0))
      r.Fail(QStringLiteral("bad field size %1").arg(fsize));
    f.size = static_cast<int>(fsize);
    const uint16_t nameLength = r.Int<uint16_t>();
    if (nameLength == 0 || nameLength > memfile::kMaxNameBytes) r.Fail(QStringLiteral("bad field name length"));
    f.name = QString::fromUtf8(r.Take(nameLength), nameLength);
    if (seen.contains(f.name.toLower())) r.Fail(QStringLiteral("duplicate field '%1'").arg(f.name));
    seen.insert(f.name.toLower());
    t.fields.push_back(f);
    t.columns.emplace_back(f.type);
  }
  const uint32_t rows = r.Int<uint32_t>();
  // Every cell takes at least its null flag: a count the bytes cannot hold is damage, and
  // checking it first keeps a bad count from reserving gigabytes.
  if (static_cast<uint64_t>(rows) * fieldCount > r.left()) r.Fail(QStringLiteral("row count %1 exceeds the data").arg(rows));
  for (Column& c : t.columns) c.Reserve(rows);
  for (uint32_t row = 0; row < rows; ++row)
    for (size_t i = 0; i < t.fields.size(); ++i) t.columns[i].Append(ReadCell(r, t.fields[i]));
  if (r.left() != 0) r.Fail(QStringLiteral("unexpected bytes after the rows"));
  t.rows = rows;
  return t;
}

MemTable ReadMemFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw DatasetError(QStringLiteral("Cannot load '%1': %2").arg(path, file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw DatasetError(QStringLiteral("Cannot load '%1': %2").arg(path, file.errorString()));
  return ParseMemFile(bytes, path);
}

}  // namespace orv::data
