// Expression texts: compile against a fixed field list; whatever compiles is evaluated on a few
// fixed records, and Matches must agree with Evaluate. Only ExpressionError may escape Compile.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/codec.h"
#include "xbase/error.h"
#include "xbase/expr.h"

namespace {

std::vector<xb::FieldDef> Fields() {
  return {
      {"NAME", xb::FieldType::Character, 10, 0, 1}, {"SESSION_NO", xb::FieldType::Numeric, 6, 0, 11},
      {"TOTAL", xb::FieldType::Numeric, 10, 2, 17}, {"DATE", xb::FieldType::Date, 8, 0, 27},
      {"PAID", xb::FieldType::Logical, 1, 0, 35},   {"NOTE", xb::FieldType::Character, 5, 0, 36},
      {"MEMO", xb::FieldType::Memo, 10, 0, 41},     {"BIG", xb::FieldType::Numeric, 20, 4, 51},
  };
}

// Field texts in the order above; every record is 71 bytes.
std::vector<std::string> Records() {
  std::vector<std::string> r = {
      std::string(" ") + "Smith     " + "   120" + "    123.45" + "20170315" + "T" + "AB   " + "         1" +
          "          12345.6789",
      std::string("*") + std::string(70, ' '),
      std::string(" ") + "smith jr  " + "  12x5" + "    -10.50" + "20170230" + "F" + "\xE9t\xE9 c" + "0000000001" +
          "-00000000000000.0001",
  };
  for (const std::string& s : r)
    if (s.size() != 71) std::abort();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const xb::Codec codec("WINDOWS-1252");
  static const std::vector<xb::FieldDef> fields = Fields();
  static const std::vector<std::string> records = Records();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (xb::CtodFormat format : {xb::CtodFormat::DMY, xb::CtodFormat::YMD}) {
    xb::Options options;
    options.ctodFormat = format;
    try {
      const xb::Expression e = xb::Expression::Compile(text, fields, codec, options);
      (void)e.IndexTerms();
      for (const std::string& r : records) {
        const auto* rec = reinterpret_cast<const uint8_t*>(r.data());
        const xb::Value v = e.Evaluate(rec);
        if (v.type != e.type()) std::abort();
        if (e.type() == xb::ValueType::Logical && e.Matches(rec) != v.logical) std::abort();
      }
    } catch (const xb::ExpressionError&) {
    }
  }
  return 0;
}
