#include "reporting/compound_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bytes/little_endian.h"

namespace orv::reporting {

namespace {

using orv::bytes::StoreU16;
using orv::bytes::StoreU32;

// Sector numbers with a meaning of their own in the FAT and the directory.
constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                   kDifSect = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;                     // version 3: 2^9 bytes
constexpr int kSectorIdSize = 4;                 // sector numbers are uint32
constexpr int kIdsPerSector = kSector / kSectorIdSize;  // in a FAT sector
constexpr int kDifatIdsPerSector = kIdsPerSector - 1;  // the last one chains to the next
constexpr int kHeaderDifat = 109;                // FAT sector numbers the header holds
constexpr int kMiniStreamCutoff = 4096;          // smaller streams would go to the mini stream

// The header: the first 512 bytes, before sector 0.
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr int kSignatureOffset = 0;
constexpr int kMinorVersionOffset = 24;          // uint16
constexpr int kMajorVersionOffset = 26;          // uint16
constexpr int kByteOrderOffset = 28;             // uint16 0xFFFE: little-endian
constexpr int kSectorShiftOffset = 30;           // uint16
constexpr int kMiniSectorShiftOffset = 32;       // uint16
constexpr int kFatSectorCountOffset = 44;        // uint32
constexpr int kFirstDirSectorOffset = 48;        // uint32
constexpr int kMiniStreamCutoffOffset = 56;      // uint32
constexpr int kFirstMiniFatSectorOffset = 60;    // uint32
constexpr int kMiniFatSectorCountOffset = 64;    // uint32
constexpr int kFirstDifatSectorOffset = 68;      // uint32
constexpr int kDifatSectorCountOffset = 72;      // uint32
constexpr int kHeaderDifatOffset = 76;           // kHeaderDifat uint32
constexpr uint16_t kMinorVersion = 0x003E, kMajorVersion = 3, kByteOrder = 0xFFFE;
constexpr uint16_t kSectorShift = 9, kMiniSectorShift = 6;

// A directory entry: 128 bytes, four to a sector.
constexpr int kDirEntrySize = 128;
constexpr int kDirEntriesPerSector = kSector / kDirEntrySize;
constexpr int kNameOffset = 0;                   // UTF-16, NUL-terminated
constexpr int kMaxNameChars = 31;
constexpr int kNameLengthOffset = 64;            // uint16, bytes with the NUL
constexpr int kObjectTypeOffset = 66;
constexpr int kColorOffset = 67;
constexpr int kLeftSiblingOffset = 68;           // uint32
constexpr int kRightSiblingOffset = 72;          // uint32
constexpr int kChildOffset = 76;                 // uint32
constexpr int kStartSectorOffset = 116;         // uint32
constexpr int kStreamSizeOffset = 120;           // uint32 in version 3
constexpr uint8_t kTypeStream = 2, kTypeRoot = 5;
constexpr uint8_t kBlack = 1;

void DirEntry(QByteArray& b, qsizetype at, const QString& name, uint8_t type, uint32_t child,
              uint32_t start, uint32_t size) {
  char* e = b.data() + at;
  const int n = static_cast<int>(std::min<qsizetype>(name.size(), kMaxNameChars));
  for (int i = 0; i < n; ++i) StoreU16(e + kNameOffset + sizeof(char16_t) * i, name[i].unicode());
  StoreU16(e + kNameLengthOffset, static_cast<uint16_t>(name.isEmpty() ? 0 : (n + 1) * sizeof(char16_t)));
  e[kObjectTypeOffset] = static_cast<char>(type);
  e[kColorOffset] = kBlack;  // a one-node tree is trivially valid
  StoreU32(e + kLeftSiblingOffset, kNoStream);
  StoreU32(e + kRightSiblingOffset, kNoStream);
  StoreU32(e + kChildOffset, child);
  StoreU32(e + kStartSectorOffset, start);
  StoreU32(e + kStreamSizeOffset, size);
}

// The stream's size as the directory records it: a small stream is padded up to the cutoff.
qsizetype StoredSize(qsizetype streamSize) { return std::max<qsizetype>(streamSize, kMiniStreamCutoff); }

qsizetype SectorsOf(qsizetype bytes) { return (bytes + kSector - 1) / kSector; }

}  // namespace

QByteArray CompoundFileHead(const QString& name, qsizetype streamSize) {
  const qsizetype stored = StoredSize(streamSize);
  const uint32_t streamSectors = static_cast<uint32_t>(SectorsOf(stored));
  const uint32_t dirSectors = 1;
  // The FAT must map every sector, its own included; DIFAT sectors list FAT sectors past 109.
  uint32_t fat = 1, difat = 0;
  for (;;) {
    const uint32_t total = fat + difat + dirSectors + streamSectors;
    const uint32_t needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
    const uint32_t needDifat = needFat > kHeaderDifat ? (needFat - kHeaderDifat + kDifatIdsPerSector - 1) / kDifatIdsPerSector : 0;
    if (needFat == fat && needDifat == difat) break;
    fat = needFat;
    difat = needDifat;
  }
  const uint32_t firstDifat = fat, firstDir = fat + difat, firstStream = firstDir + dirSectors;

  // Everything before the stream's first sector.
  QByteArray out(kSector + static_cast<qsizetype>(firstStream) * kSector, '\0');
  char* header = out.data();
  std::memcpy(header + kSignatureOffset, kSignature, sizeof kSignature);
  StoreU16(header + kMinorVersionOffset, kMinorVersion);
  StoreU16(header + kMajorVersionOffset, kMajorVersion);
  StoreU16(header + kByteOrderOffset, kByteOrder);
  StoreU16(header + kSectorShiftOffset, kSectorShift);
  StoreU16(header + kMiniSectorShiftOffset, kMiniSectorShift);
  StoreU32(header + kFatSectorCountOffset, fat);
  StoreU32(header + kFirstDirSectorOffset, firstDir);
  StoreU32(header + kMiniStreamCutoffOffset, kMiniStreamCutoff);
  StoreU32(header + kFirstMiniFatSectorOffset, kEnd);
  StoreU32(header + kMiniFatSectorCountOffset, 0);
  StoreU32(header + kFirstDifatSectorOffset, difat ? firstDifat : kEnd);
  StoreU32(header + kDifatSectorCountOffset, difat);
  for (uint32_t i = 0; i < kHeaderDifat; ++i) StoreU32(header + kHeaderDifatOffset + kSectorIdSize * i, i < fat ? i : kFree);

  auto sectorAt = [&](uint32_t s) { return kSector + static_cast<qsizetype>(s) * kSector; };
  // DIFAT sectors: FAT sector numbers, then the next DIFAT sector.
  for (uint32_t d = 0; d < difat; ++d) {
    char* sector = out.data() + sectorAt(firstDifat + d);
    for (uint32_t k = 0; k < kDifatIdsPerSector; ++k) {
      const uint32_t idx = kHeaderDifat + d * kDifatIdsPerSector + k;
      StoreU32(sector + kSectorIdSize * k, idx < fat ? idx : kFree);
    }
    StoreU32(sector + kSectorIdSize * kDifatIdsPerSector, d + 1 < difat ? firstDifat + d + 1 : kEnd);
  }
  // FAT.
  auto setFat = [&](uint32_t s, uint32_t v) {
    StoreU32(out.data() + sectorAt(s / kIdsPerSector) + kSectorIdSize * (s % kIdsPerSector), v);
  };
  for (uint32_t s = 0; s < static_cast<uint32_t>(fat) * kIdsPerSector; ++s) setFat(s, kFree);
  for (uint32_t s = 0; s < fat; ++s) setFat(s, kFatSect);
  for (uint32_t s = 0; s < difat; ++s) setFat(firstDifat + s, kDifSect);
  setFat(firstDir, kEnd);
  for (uint32_t s = 0; s < streamSectors; ++s)
    setFat(firstStream + s, s + 1 < streamSectors ? firstStream + s + 1 : kEnd);
  // Directory: the root storage and the one stream; the other two slots stay empty.
  const qsizetype dir = sectorAt(firstDir);
  DirEntry(out, dir, QStringLiteral("Root Entry"), kTypeRoot, 1, kEnd, 0);
  DirEntry(out, dir + kDirEntrySize, name, kTypeStream, kNoStream, firstStream, static_cast<uint32_t>(stored));
  for (int e = 2; e < kDirEntriesPerSector; ++e) {
    char* entry = out.data() + dir + kDirEntrySize * e;
    StoreU32(entry + kLeftSiblingOffset, kNoStream);
    StoreU32(entry + kRightSiblingOffset, kNoStream);
    StoreU32(entry + kChildOffset, kNoStream);
  }
  return out;
}

qsizetype CompoundFileTail(qsizetype streamSize) {
  return SectorsOf(StoredSize(streamSize)) * kSector - streamSize;
}

QByteArray BuildCompoundFile(const QString& name, const QByteArray& data) {
  QByteArray out = CompoundFileHead(name, data.size());
  out.reserve(out.size() + data.size() + CompoundFileTail(data.size()));
  out.append(data);
  out.append(CompoundFileTail(data.size()), '\0');
  return out;
}

}  // namespace orv::reporting
