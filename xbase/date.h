#pragma once
// Calendar dates as day numbers. Conversions never go through locale text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xb {

struct Date {
  int32_t jdn = 0;  // Julian day number

  static Date FromYmd(int year, int month, int day);  // REQUIRES: a valid Gregorian date
  void ToYmd(int* year, int* month, int* day) const;
  int Year() const;
  int Month() const;
  int Day() const;

  // "YYYYMMDD", as stored in a D field and as DTOS writes it.
  std::string ToDtos() const;
  // Parses "YYYYMMDD"; nullopt for blanks or an impossible date.
  static std::optional<Date> FromDtos(std::string_view text);

  // Days since 30 December 1899, the convention of the console's date values.
  int32_t ToSerial() const;
  static Date FromSerial(int32_t serial);

  friend auto operator<=>(const Date&, const Date&) = default;
};

// The years a date can have: the stored "0000" is no year, so "00000101" is no date.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

bool IsValidYmd(int year, int month, int day);

// The engine's CTOD format: the order of day, month and year in CTOD("...") texts.
enum class CtodFormat { DMY, MDY, YMD };
// Parses a CTOD text in `format` with any non-digit separator; two-digit years are 19xx/20xx
// around 1950 ... 2049. nullopt for blank or invalid text.
std::optional<Date> ParseCtod(std::string_view text, CtodFormat format);
// Writes `d` the way ParseCtod(format) reads it back ("15/03/2017" for DMY).
std::string FormatCtod(Date d, CtodFormat format);

}  // namespace xb
