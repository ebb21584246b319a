// Saved in-memory datasets ("SavedFilters.dat" and the like) may be damaged on disk: any bytes
// give a table or a DatasetError. Each input is parsed as it is (the checksum turns away almost
// every mutation) and again with its trailer set to the checksum of the bytes before it, so the
// mutations reach the parser of the header, the fields and the rows.
#include <cstddef>
#include <cstdint>

#include "bytes/little_endian.h"
#include "data/crc32.h"
#include "data/error.h"
#include "data/mem_file.h"
#include "data/mem_file_format.h"

namespace {

void Parse(const QByteArray& bytes) {
  try {
    orv::data::ParseMemFile(bytes, "fuzz.dat");
  } catch (const orv::data::DatasetError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Parse(bytes);
  if (bytes.size() >= orv::data::memfile::kTrailerSize) {
    const qsizetype body = bytes.size() - orv::data::memfile::kTrailerSize;
    const uint32_t crc = orv::data::Crc32(0, bytes.constData(), static_cast<size_t>(body));
    orv::bytes::StoreU32(bytes.data() + body, crc);
    Parse(bytes);
  }
  return 0;
}
