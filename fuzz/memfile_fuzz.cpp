// Saved in-memory datasets ("SavedFilters.dat" and the like) may be damaged on disk: any bytes
// give a table or a DatasetError.
#include <cstddef>
#include <cstdint>

#include "data/error.h"
#include "data/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    orv::data::ParseMemFile(bytes, "fuzz.dat");
  } catch (const orv::data::DatasetError&) {
  }
  return 0;
}
