// Number, date and text conversions that every read of a record goes through.
#include <gtest/gtest.h>

#include <cstring>

#include "xbase/codec.h"
#include "xbase/date.h"
#include "xbase/error.h"
#include "xbase/record.h"

namespace {

using xb::Date;
using xb::NumParse;

TEST(ParseNumeric, FieldTexts) {
  struct Case {
    const char* text;
    NumParse result;
    double value;
  } cases[] = {
      {"      12", NumParse::Ok, 12},       {"  -12.50", NumParse::Ok, -12.5},
      {"    0.07", NumParse::Ok, 0.07},     {"       .5", NumParse::Ok, 0.5},
      {"+3", NumParse::Ok, 3},              {"12345678901.25", NumParse::Ok, 12345678901.25},
      {"        ", NumParse::Blank, 0},     {"", NumParse::Blank, 0},
      {"  1 2", NumParse::Bad, 0},          {"*****", NumParse::Bad, 0},
      {"-", NumParse::Bad, 0},              {"1.2.3", NumParse::Bad, 0},
      {"12abc", NumParse::Bad, 0},          {"  1e3", NumParse::Ok, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -1;
    EXPECT_EQ(xb::ParseNumeric(c.text, static_cast<int>(std::strlen(c.text)), &v), c.result);
    if (c.result == NumParse::Ok) EXPECT_DOUBLE_EQ(v, c.value);
  }
  // Values written with two decimals read back as the same double that the literal gives.
  double v = 0;
  ASSERT_EQ(xb::ParseNumeric("  1234.56", 9, &v), NumParse::Ok);
  EXPECT_EQ(v, 1234.56);
}

TEST(ParseInteger, FieldTexts) {
  struct Case {
    const char* text;
    NumParse result;
    int64_t value;
  } cases[] = {
      {"   42", NumParse::Ok, 42},
      {"  -7", NumParse::Ok, -7},
      {" 12.00", NumParse::Ok, 12},
      {" 12.50", NumParse::Bad, 0},
      {"    ", NumParse::Blank, 0},
      {"9223372036854775807", NumParse::Ok, INT64_MAX},
      {"9223372036854775808", NumParse::Bad, 0},
      {"-9223372036854775808", NumParse::Ok, INT64_MIN},
      {"99999999999999999999", NumParse::Bad, 0},
      {"x1", NumParse::Bad, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t v = -1;
    EXPECT_EQ(xb::ParseInteger(c.text, static_cast<int>(std::strlen(c.text)), &v), c.result);
    if (c.result == NumParse::Ok) EXPECT_EQ(v, c.value);
  }
}

TEST(Date, CalendarConversions) {
  EXPECT_EQ(Date::FromYmd(1899, 12, 30).ToSerial(), 0);
  EXPECT_EQ(Date::FromYmd(2017, 3, 15).ToSerial(), 42809);
  EXPECT_EQ(Date::FromSerial(42809), Date::FromYmd(2017, 3, 15));
  EXPECT_EQ(Date::FromYmd(2016, 2, 29).ToDtos(), "20160229");
  EXPECT_EQ(Date::FromDtos("20170315"), Date::FromYmd(2017, 3, 15));
  EXPECT_EQ(Date::FromDtos("        "), std::nullopt);
  EXPECT_EQ(Date::FromDtos("20170229"), std::nullopt);
  EXPECT_EQ(Date::FromDtos("2017031"), std::nullopt);
  // Every day of four years survives the round trip through the day number.
  for (Date d = Date::FromYmd(2015, 1, 1); d < Date::FromYmd(2019, 1, 1); d.jdn++) {
    int y, m, day;
    d.ToYmd(&y, &m, &day);
    ASSERT_TRUE(xb::IsValidYmd(y, m, day));
    ASSERT_EQ(Date::FromYmd(y, m, day), d);
  }
  EXPECT_EQ(Date::FromYmd(2017, 1, 1).jdn - Date::FromYmd(2016, 12, 31).jdn, 1);
}

TEST(Date, CtodTexts) {
  using xb::CtodFormat;
  struct Case {
    const char* text;
    CtodFormat format;
    std::optional<Date> expected;
  } cases[] = {
      {"15/03/2017", CtodFormat::DMY, Date::FromYmd(2017, 3, 15)},
      {"03/15/2017", CtodFormat::MDY, Date::FromYmd(2017, 3, 15)},
      {"2017.03.15", CtodFormat::YMD, Date::FromYmd(2017, 3, 15)},
      {"15-3-17", CtodFormat::DMY, Date::FromYmd(2017, 3, 15)},
      {"1/1/99", CtodFormat::DMY, Date::FromYmd(1999, 1, 1)},
      {"15/03/2017", CtodFormat::MDY, std::nullopt},
      {"31/02/2017", CtodFormat::DMY, std::nullopt},
      {"  /  /    ", CtodFormat::DMY, std::nullopt},
      {"", CtodFormat::DMY, std::nullopt},
      {"15/03", CtodFormat::DMY, std::nullopt},
      {"15/03/2017x", CtodFormat::DMY, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xb::ParseCtod(c.text, c.format), c.expected);
  }
  for (CtodFormat f : {CtodFormat::DMY, CtodFormat::MDY, CtodFormat::YMD}) {
    Date d = Date::FromYmd(2016, 11, 5);
    EXPECT_EQ(xb::ParseCtod(xb::FormatCtod(d, f), f), d);
  }
}

TEST(Codec, CodePagesAndRefusals) {
  xb::Codec latin(xb::CodePageForLanguageByte(0x03));
  EXPECT_EQ(latin.codePage(), "WINDOWS-1252");
  EXPECT_EQ(latin.Encode("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80");
  EXPECT_EQ(latin.Decode("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  // Windows-1252 leaves 0x81 undefined: reading it never fails.
  EXPECT_EQ(latin.Decode("a\x81z"), "a\xEF\xBF\xBDz");
  // An Arabic letter has no place in Windows-1252: refused, not replaced.
  EXPECT_THROW(latin.Encode("\xD8\xA8"), xb::XBaseError);

  xb::Codec arabic(xb::CodePageForLanguageByte(0x7E));
  EXPECT_EQ(arabic.codePage(), "WINDOWS-1256");
  const std::string bytes = arabic.Encode("\xD8\xA8\xD9\x8A\xD8\xAA");  // a three-letter word
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_EQ(arabic.Decode(bytes), "\xD8\xA8\xD9\x8A\xD8\xAA");
  EXPECT_EQ(xb::LanguageByteForCodePage("windows-1256"), 0x7E);
  EXPECT_EQ(xb::CodePageForLanguageByte(0x00), "");
  EXPECT_THROW(xb::Codec("NO-SUCH-CODEPAGE"), xb::XBaseError);
}

}  // namespace
