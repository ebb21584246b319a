#include "xbase/date.h"

#include <cstdio>

namespace xb {

namespace {

// Julian day number of 30 December 1899, day 0 of the console's date values.
constexpr int32_t kSerialEpochJdn = 2415019;

}  // namespace

bool IsValidYmd(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

Date Date::FromYmd(int year, int month, int day) {
  // Gregorian calendar to Julian day number (Fliegel & Van Flandern).
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return Date{day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045};
}

void Date::ToYmd(int* year, int* month, int* day) const {
  int a = jdn + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  *day = e - (153 * m + 2) / 5 + 1;
  *month = m + 3 - 12 * (m / 10);
  *year = 100 * b + d - 4800 + m / 10;
}

int Date::Year() const {
  int y, m, d;
  ToYmd(&y, &m, &d);
  return y;
}
int Date::Month() const {
  int y, m, d;
  ToYmd(&y, &m, &d);
  return m;
}
int Date::Day() const {
  int y, m, d;
  ToYmd(&y, &m, &d);
  return d;
}

std::string Date::ToDtos() const {
  int y, m, d;
  ToYmd(&y, &m, &d);
  char buf[40];  // room for any int, so the compiler can see nothing is cut
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

std::optional<Date> Date::FromDtos(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v[i] = text[i] - '0';
  }
  int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int month = v[4] * 10 + v[5];
  int day = v[6] * 10 + v[7];
  if (!IsValidYmd(year, month, day)) return std::nullopt;
  return FromYmd(year, month, day);
}

int32_t Date::ToSerial() const { return jdn - kSerialEpochJdn; }
Date Date::FromSerial(int32_t serial) { return Date{serial + kSerialEpochJdn}; }

std::optional<Date> ParseCtod(std::string_view text, CtodFormat format) {
  int parts[3] = {0, 0, 0};
  int lengths[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size() && n < 3;) {
    if (text[i] >= '0' && text[i] <= '9') {
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (lengths[n] >= 4) return std::nullopt;
        parts[n] = parts[n] * 10 + (text[i] - '0');
        ++lengths[n];
        ++i;
      }
      ++n;
      // One separator between parts.
      if (n < 3) {
        if (i >= text.size() || text[i] == ' ') return std::nullopt;
        ++i;
      }
    } else {
      return std::nullopt;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (n != 3 || i != text.size()) return std::nullopt;
  int year, month, day, yearLen;
  switch (format) {
    case CtodFormat::DMY: day = parts[0]; month = parts[1]; year = parts[2]; yearLen = lengths[2]; break;
    case CtodFormat::MDY: month = parts[0]; day = parts[1]; year = parts[2]; yearLen = lengths[2]; break;
    default: year = parts[0]; month = parts[1]; day = parts[2]; yearLen = lengths[0]; break;
  }
  if (yearLen <= 2) year += year < 50 ? 2000 : 1900;
  if (!IsValidYmd(year, month, day)) return std::nullopt;
  return Date::FromYmd(year, month, day);
}

std::string FormatCtod(Date d, CtodFormat format) {
  int y, m, day;
  d.ToYmd(&y, &m, &day);
  char buf[32];
  switch (format) {
    case CtodFormat::DMY: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, m, y); break;
    case CtodFormat::MDY: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, day, y); break;
    default: std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, day); break;
  }
  return buf;
}

}  // namespace xb
