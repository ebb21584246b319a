// Expression evaluation speed on records held in memory (no file reads), for filters of the
// shape report queries use.
//   expr_bench [rows] [filter]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "xbase/codec.h"
#include "xbase/expr.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Layout {
  std::vector<xb::FieldDef> fields;
  int length = 1;
  void Add(const char* name, xb::FieldType type, int len, int dec = 0) {
    fields.push_back({name, type, len, dec, length});
    length += len;
  }
};

// Right-aligned text of `len` characters, written at `out`.
void Put(uint8_t* out, int len, const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  std::memset(out, ' ', static_cast<size_t>(len));
  std::memcpy(out + (len - n), text, static_cast<size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  const size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000000;
  Layout l;
  l.Add("SESSION_NO", xb::FieldType::Numeric, 6);
  l.Add("BILL_NO", xb::FieldType::Numeric, 8);
  l.Add("PAY_TYPE", xb::FieldType::Numeric, 2);
  l.Add("TOTAL", xb::FieldType::Numeric, 10, 2);
  l.Add("TAXES", xb::FieldType::Numeric, 10, 2);
  l.Add("PEOPLE_NO", xb::FieldType::Numeric, 3);
  l.Add("DATE", xb::FieldType::Date, 8);
  l.Add("NOTE", xb::FieldType::Character, 12);
  const size_t len = static_cast<size_t>(l.length);

  // Two tables: sessions spread widely (the range test rejects most rows), and sessions all
  // inside the range (every row reaches the pay type tests).
  std::vector<uint8_t> spread(rows * len), inside(rows * len);
  std::mt19937 rng(7);
  char buf[32];
  for (size_t i = 0; i < rows; ++i) {
    for (std::vector<uint8_t>* t : {&spread, &inside}) {
      uint8_t* r = t->data() + i * len;
      r[0] = rng() % 100 == 0 ? '*' : ' ';
      std::snprintf(buf, sizeof buf, "%zu", t == &spread ? 1 + i / 60 % 1000 : 100 + i % 101);
      Put(r + 1, 6, buf);
      std::snprintf(buf, sizeof buf, "%zu", i + 1);
      Put(r + 7, 8, buf);
      std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(rng() % 7));
      Put(r + 15, 2, buf);
      std::snprintf(buf, sizeof buf, "%.2f", (rng() % 200000) / 100.0);
      Put(r + 17, 10, buf);
      Put(r + 27, 10, "14.00");
      Put(r + 37, 3, "2");
      std::snprintf(buf, sizeof buf, "2017%02u%02u", 1 + static_cast<unsigned>(i / 5000 % 12),
                    1 + static_cast<unsigned>(rng() % 28));
      std::memcpy(r + 40, buf, 8);
      std::memcpy(r + 48, i % 3 ? "            " : "Delivery    ", 12);
    }
  }

  const xb::Codec codec("WINDOWS-1252");
  std::vector<const char*> filters = {
      "SESSION_NO >= 100 AND SESSION_NO <= 200 AND NOT (PAY_TYPE = 4 OR PAY_TYPE = 5 OR PAY_TYPE = 0)",
      "TOTAL > 100 AND PAY_TYPE <> 4",
      "DATE >= STOD('20170301') AND DATE < STOD('20170401')",
      "NOTE = 'Delivery'",
      "'liver' $ NOTE .AND. TOTAL * 1.14 > 500",
      "UPPER(TRIM(NOTE)) == 'DELIVERY' .OR. DTOS(DATE + 1) = '20170302'",
  };
  if (argc > 2) filters.assign(argv + 2, argv + argc);
  std::printf("%zu records of %zu bytes\n", rows, len);
  for (const char* f : filters) {
    const xb::Expression e = xb::Expression::Compile(f, l.fields, codec);
    for (const std::vector<uint8_t>* t : {&spread, &inside}) {
      double best = 1e300;
      size_t matched = 0;
      for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        size_t m = 0;
        for (size_t i = 0; i < rows; ++i) m += e.Matches(t->data() + i * len);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        matched = m;
      }
      std::printf("%8.1f M rows/s  %9zu matched  %s  [%s]\n", rows / best / 1e6, matched, f,
                  t == &spread ? "sessions spread" : "sessions in range");
    }
  }
  return 0;
}
