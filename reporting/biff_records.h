#pragma once
// Building BIFF8 record streams: little-endian record bodies, records longer than the 8224-byte
// limit continued in CONTINUE records, and the shared string table with its EXTSST index.
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include "bytes/little_endian.h"
#include "textpool/text_pool.h"

namespace orv::reporting {

// One record body under construction.
class BiffBody {
 public:
  BiffBody& u8(unsigned v) { *Room(1) = static_cast<char>(v & 0xFF); return *this; }
  // The low 16 bits of v.
  BiffBody& u16(unsigned v) { bytes::StoreU16(Room(2), static_cast<uint16_t>(v)); return *this; }
  BiffBody& u32(uint32_t v) { bytes::StoreU32(Room(4), v); return *this; }
  BiffBody& f64(double v) { bytes::StoreF64(Room(8), v); return *this; }
  // A string with a 16-bit (or 8-bit when `shortLength`) length, always stored as UTF-16.
  BiffBody& text(const QString& s, bool shortLength = false);
  // The UTF-16 code units of `s`, without a length or flags.
  BiffBody& chars(QStringView s);
  qsizetype size() const { return static_cast<qsizetype>(b_.size()); }
  QByteArrayView bytes() const { return {b_.data(), size()}; }
  // Empties the body, keeping its room (a body reused record after record).
  BiffBody& clear() { b_.clear(); return *this; }

 private:
  // `n` bytes added at the end, to be written there. A record's fields are a few bytes each:
  // a vector grows in place without a call into a library.
  char* Room(qsizetype n) {
    const size_t at = b_.size();
    b_.resize(at + static_cast<size_t>(n));
    return b_.data() + at;
  }

  std::vector<char> b_;
};

// A BIFF record stream: kept in memory, handed on to a device as it builds up, or only
// counted (to learn a stream's size before writing it).
class BiffStream {
 public:
  // Keeps the records (data()).
  BiffStream() = default;
  // Hands the records on to `device` in pieces, or only counts them when `device` is null.
  // REQUIRES `device` open for writing and outliving the stream.
  explicit BiffStream(QIODevice* device);

  // Appends a record; bodies over 8224 bytes go on in CONTINUE records.
  void Record(uint16_t type, QByteArrayView body);
  void Record(uint16_t type, const BiffBody& body) { Record(type, body.bytes()); }
  // Appends bytes as they stand (records built in another stream).
  void Append(const char* bytes, qsizetype n);
  void Append(QByteArrayView bytes) { Append(bytes.data(), bytes.size()); }
  // Bytes appended so far.
  qsizetype size() const { return passed_ + (keep_ ? data_.size() : pending_); }
  // The records kept. REQUIRES a stream that keeps its records.
  QByteArray& data() { return data_; }
  // Hands what is pending to the device. False once a write to it has failed (the bytes after
  // that are dropped); the device's errorString() says why.
  bool Flush();
  // False once a write to the device has failed.
  bool ok() const { return !failed_; }

 private:
  QIODevice* device_ = nullptr;
  bool keep_ = true;
  bool failed_ = false;
  qsizetype passed_ = 0;   // bytes handed on (or counted) and no longer in data_
  qsizetype pending_ = 0;  // handing on: bytes of data_ not handed on yet (data_ is the piece's room)
  QByteArray data_;
};

// The shared string table: each distinct text once, cells refer to it by index. A text is
// shared with whoever handed it in (QString's reference count), so a table of a large report
// costs little more than an index per distinct text.
class SharedStrings {
 public:
  // Index of `s`, adding it when new; counts one more use.
  uint32_t Add(const QString& s);
  // Writes SST (with CONTINUE records, strings split as the format allows) and EXTSST.
  void Write(BiffStream& out) const;

 private:
  textpool::TextPool strings_;  // ids are the table's indexes
  uint32_t uses_ = 0;
};

}  // namespace orv::reporting
