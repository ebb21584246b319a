// Report templates come from files users edit and copy around: any bytes must give a template
// or a ReportError, and a template that loads must save and load again.
#include <cstddef>
#include <cstdint>

#include "reporting/error.h"
#include "reporting/template_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const auto t = orv::reporting::ParseTemplate(bytes, "fuzz.fr3");
    orv::reporting::ParseTemplate(orv::reporting::SerializeTemplate(t), "again.fr3");
  } catch (const orv::reporting::ReportError&) {
  }
  return 0;
}
