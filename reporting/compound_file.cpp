#include "reporting/compound_file.h"

#include <cstdint>
#include <cstring>

namespace orv::reporting {

namespace {

constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                   kDifSect = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;

void Put16(QByteArray& b, qsizetype at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(QByteArray& b, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void DirEntry(QByteArray& b, qsizetype at, const QString& name, uint8_t type, uint32_t child,
              uint32_t start, uint32_t size) {
  const int n = static_cast<int>(std::min<qsizetype>(name.size(), 31));
  for (int i = 0; i < n; ++i) Put16(b, at + 2 * i, name[i].unicode());
  Put16(b, at + 64, static_cast<uint16_t>(name.isEmpty() ? 0 : (n + 1) * 2));
  b[at + 66] = static_cast<char>(type);
  b[at + 67] = 1;  // black: a one-node tree is trivially valid
  Put32(b, at + 68, kNoStream);
  Put32(b, at + 72, kNoStream);
  Put32(b, at + 76, child);
  Put32(b, at + 116, start);
  Put32(b, at + 120, size);
}

}  // namespace

QByteArray BuildCompoundFile(const QString& name, QByteArray data) {
  if (data.size() < 4096) data.append(4096 - data.size(), '\0');
  const uint32_t streamSectors = static_cast<uint32_t>((data.size() + kSector - 1) / kSector);
  const uint32_t dirSectors = 1;
  // The FAT must map every sector, its own included; DIFAT sectors list FAT sectors past 109.
  uint32_t fat = 1, difat = 0;
  for (;;) {
    const uint32_t total = fat + difat + dirSectors + streamSectors;
    const uint32_t needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
    const uint32_t needDifat = needFat > kHeaderDifat ? (needFat - kHeaderDifat + 126) / 127 : 0;
    if (needFat == fat && needDifat == difat) break;
    fat = needFat;
    difat = needDifat;
  }
  const uint32_t firstDifat = fat, firstDir = fat + difat, firstStream = firstDir + dirSectors;
  const uint32_t sectors = firstStream + streamSectors;

  QByteArray out(kSector + static_cast<qsizetype>(sectors) * kSector, '\0');
  // Header.
  static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), kSig, 8);
  Put16(out, 24, 0x003E);
  Put16(out, 26, 0x0003);
  Put16(out, 28, 0xFFFE);
  Put16(out, 30, 9);
  Put16(out, 32, 6);
  Put32(out, 44, fat);
  Put32(out, 48, firstDir);
  Put32(out, 56, 4096);
  Put32(out, 60, kEnd);
  Put32(out, 64, 0);
  Put32(out, 68, difat ? firstDifat : kEnd);
  Put32(out, 72, difat);
  for (uint32_t i = 0; i < kHeaderDifat; ++i) Put32(out, 76 + 4 * i, i < fat ? i : kFree);

  auto sectorAt = [&](uint32_t s) { return kSector + static_cast<qsizetype>(s) * kSector; };
  // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
  for (uint32_t d = 0; d < difat; ++d) {
    const qsizetype at = sectorAt(firstDifat + d);
    for (uint32_t k = 0; k < 127; ++k) {
      const uint32_t idx = kHeaderDifat + d * 127 + k;
      Put32(out, at + 4 * k, idx < fat ? idx : kFree);
    }
    Put32(out, at + 4 * 127, d + 1 < difat ? firstDifat + d + 1 : kEnd);
  }
  // FAT.
  auto setFat = [&](uint32_t s, uint32_t v) {
    Put32(out, sectorAt(s / kIdsPerSector) + 4 * (s % kIdsPerSector), v);
  };
  for (uint32_t s = 0; s < static_cast<uint32_t>(fat) * kIdsPerSector; ++s) setFat(s, kFree);
  for (uint32_t s = 0; s < fat; ++s) setFat(s, kFatSect);
  for (uint32_t s = 0; s < difat; ++s) setFat(firstDifat + s, kDifSect);
  setFat(firstDir, kEnd);
  for (uint32_t s = 0; s < streamSectors; ++s)
    setFat(firstStream + s, s + 1 < streamSectors ? firstStream + s + 1 : kEnd);
  // Directory: the root storage and the one stream; the other two slots stay empty.
  const qsizetype dir = sectorAt(firstDir);
  DirEntry(out, dir, QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
  DirEntry(out, dir + 128, name, 2, kNoStream, firstStream, static_cast<uint32_t>(data.size()));
  for (int e = 2; e < 4; ++e) {
    Put32(out, dir + 128 * e + 68, kNoStream);
    Put32(out, dir + 128 * e + 72, kNoStream);
    Put32(out, dir + 128 * e + 76, kNoStream);
  }
  std::memcpy(out.data() + sectorAt(firstStream), data.constData(), data.size());
  return out;
}

}  // namespace orv::reporting
