#pragma once
// A deterministic, sales-like branch table (the shape of a monthly SLS table) for the demo
// and the benchmarks.
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace orv::tools {

inline std::vector<xb::FieldSpec> SalesFields() {
  return {
      {"SESSION_NO", xb::FieldType::Numeric, 6, 0}, {"BILL_NO", xb::FieldType::Numeric, 8, 0},
      {"PAY_TYPE", xb::FieldType::Numeric, 2, 0},   {"TOTAL", xb::FieldType::Numeric, 10, 2},
      {"TAXES", xb::FieldType::Numeric, 10, 2},     {"PEOPLE_NO", xb::FieldType::Numeric, 3, 0},
      {"REV_CENTER", xb::FieldType::Numeric, 2, 0}, {"DATE", xb::FieldType::Date, 8, 0},
      {"OPEN_TIME", xb::FieldType::Character, 5, 0}, {"PHONE", xb::FieldType::Character, 17, 0},
      {"NOTE", xb::FieldType::Character, 22, 0},    {"SEND_TIME", xb::FieldType::Character, 8, 0},
  };
}

// Writes `rows` checks: about 60 checks a session, bill numbers rising, pay types 0 to 6,
// some zero totals and some rows marked deleted.
inline void WriteSalesTable(const std::filesystem::path& path, uint32_t rows, uint32_t seed = 42) {
  xb::Table::Create(path, SalesFields());
  auto table = xb::Table::Open(path, xb::OpenMode::Exclusive);
  std::mt19937 rng(seed);
  const xb::Date start = xb::Date::FromYmd(2017, 3, 1);
  std::vector<xb::RecordBuffer> batch;
  for (uint32_t i = 0; i < rows; ++i) {
    xb::RecordBuffer r = table->NewRecord();
    const uint32_t session = 1000 + i / 60;
    r.SetInteger(0, session);
    r.SetInteger(1, 1 + static_cast<int64_t>(i));
    r.SetInteger(2, static_cast<int64_t>(rng() % 7));
    const bool zero = rng() % 50 == 0;
    const double total = zero ? 0.0 : static_cast<double>(rng() % 200000) / 100.0;
    r.SetNumber(3, total);
    r.SetNumber(4, total * 0.14);
    r.SetInteger(5, 1 + static_cast<int64_t>(rng() % 8));
    r.SetInteger(6, 1 + static_cast<int64_t>(rng() % 4));
    r.SetDate(7, xb::Date{start.jdn + static_cast<int32_t>((i / 60) % 28)});
    char time[8];
    std::snprintf(time, sizeof time, "%02u:%02u", 10 + (i / 60) % 13, static_cast<unsigned>(rng() % 60));
    r.SetText(8, time, table->codec());
    r.SetText(9, "0100" + std::to_string(1000000 + rng() % 9000000), table->codec());
    r.SetText(10, i % 3 == 0 ? "Delivery" : "", table->codec());
    r.SetText(11, time, table->codec());
    if (rng() % 100 == 0) r.SetDeleted(true);
    table->Append(r);
  }
}

}  // namespace orv::tools
