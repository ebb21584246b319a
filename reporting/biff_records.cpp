#include "reporting/biff_records.h"

#include <algorithm>
#include <cstring>

#include "bytes/little_endian.h"

namespace orv::reporting {

namespace {
constexpr qsizetype kMaxBody = 8224;
// A stream that hands its records on does so in pieces of this size.
constexpr qsizetype kPassOnSize = 1 << 16;
constexpr uint16_t kContinue = 0x003C, kSst = 0x00FC, kExtSst = 0x00FF;
}  // namespace

BiffBody& BiffBody::text(const QString& s, bool shortLength) {
  const qsizetype n = std::min<qsizetype>(s.size(), shortLength ? 255 : 32767);
  if (shortLength) u8(static_cast<unsigned>(n));
  else u16(static_cast<unsigned>(n));
  u8(0x01);  // fHighByte: UTF-16
  return chars(QStringView(s).first(n));
}

BiffBody& BiffBody::chars(QStringView s) {
  char* at = Room(2 * s.size());
  for (QChar c : s) {
    bytes::StoreU16(at, c.unicode());
    at += 2;
  }
  return *this;
}

BiffStream::BiffStream(QIODevice* device) : device_(device), keep_(false) {
  if (device_) data_.resize(kPassOnSize);
}

void BiffStream::Record(uint16_t type, QByteArrayView body) {
  qsizetype pos = 0;
  uint16_t t = type;
  do {
    const qsizetype n = std::min(kMaxBody, body.size() - pos);
    char header[4];
    bytes::StoreU16(header, t);
    bytes::StoreU16(header + 2, static_cast<uint16_t>(n));
    Append(header, sizeof header);
    Append(body.data() + pos, n);
    pos += n;
    t = kContinue;
  } while (pos < body.size());
}

void BiffStream::Append(const char* bytes, qsizetype n) {
  if (keep_) {
    data_.append(bytes, n);
  } else if (!device_) {
    passed_ += n;
  } else {
    // In pieces, so that neither this stream nor the device holds a large run of bytes.
    while (n > 0) {
      const qsizetype take = std::min(n, kPassOnSize - pending_);
      std::memcpy(data_.data() + pending_, bytes, static_cast<size_t>(take));
      pending_ += take;
      bytes += take;
      n -= take;
      if (pending_ == kPassOnSize) Flush();
    }
  }
}

bool BiffStream::Flush() {
  if (keep_) return true;
  if (device_ && !failed_ && pending_ > 0) failed_ = device_->write(data_.constData(), pending_) != pending_;
  passed_ += pending_;
  pending_ = 0;
  return !failed_;
}

uint32_t SharedStrings::Add(const QString& s) {
  ++uses_;
  return strings_.Intern(s);
}

void SharedStrings::Write(BiffStream& out) const {
  const uint32_t n = static_cast<uint32_t>(strings_.size());
  const uint32_t perBucket = std::max<uint32_t>(8, (n + 127) / 128);
  struct Bucket {
    uint32_t streamPos;
    uint16_t recordOffset;
  };
  std::vector<Bucket> buckets;

  BiffBody rec;
  uint16_t type = kSst;
  qsizetype recordStart = out.size();  // where the current record's header goes
  auto flush = [&] {
    char header[4];
    bytes::StoreU16(header, type);
    bytes::StoreU16(header + 2, static_cast<uint16_t>(rec.size()));
    out.Append(header, sizeof header);
    out.Append(rec.bytes());
    rec.clear();
    type = kContinue;
    recordStart = out.size();
  };
  rec.u32(uses_).u32(n);
  for (uint32_t i = 0; i < n; ++i) {
    const QString& s = strings_.at(i);
    const qsizetype len = std::min<qsizetype>(s.size(), 32767);
    // A string's 3-byte header and its first character never straddle records.
    if (kMaxBody - rec.size() < 5) flush();
    if (i % perBucket == 0)
      buckets.push_back({static_cast<uint32_t>(recordStart + 4 + rec.size()),
                         static_cast<uint16_t>(4 + rec.size())});
    rec.u16(static_cast<unsigned>(len)).u8(0x01);
    qsizetype done = 0;
    while (done < len) {
      qsizetype room = (kMaxBody - rec.size()) / 2;
      if (room == 0) {
        flush();
        rec.u8(0x01);  // a continued string repeats its flags: still UTF-16
        room = (kMaxBody - rec.size()) / 2;
      }
      const qsizetype take = std::min(room, len - done);
      rec.chars(QStringView(s).sliced(done, take));
      done += take;
    }
  }
  flush();

  BiffBody ext;
  ext.u16(perBucket);
  for (const Bucket& b : buckets) ext.u32(b.streamPos).u16(b.recordOffset).u16(0);
  out.Record(kExtSst, ext);
}

}  // namespace orv::reporting
