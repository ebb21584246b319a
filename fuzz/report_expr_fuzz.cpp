// Expressions inside report templates: any text parses or gives a ReportError.
#include <cstddef>
#include <cstdint>

#include "reporting/error.h"
#include "reporting/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    orv::reporting::Expression::Parse(text);
  } catch (const orv::reporting::ReportError&) {
  }
  return 0;
}
