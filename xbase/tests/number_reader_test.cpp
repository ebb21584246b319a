// NumberReader gives exactly what the typed getters give, on their quick path and off it, and so
// does the value a scan's FieldCheck keeps of a number it tested.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <variant>

#include "xbase/error.h"
#include "xbase/number_reader.h"
#include "xbase/record.h"
#include "xbase/scan.h"

namespace {

// A one-field record holding `text` in an N field of `length` bytes with `decimals`.
struct OneField {
  xb::FieldDef def;
  std::string bytes;
  OneField(int length, int decimals, const std::string& text, xb::FieldType type = xb::FieldType::Numeric) {
    def.name = "F";
    def.type = type;
    def.length = length;
    def.decimals = decimals;
    def.offset = 1;
    bytes = " " + text;
    bytes.resize(static_cast<size_t>(length) + 1, ' ');
  }
  const uint8_t* record() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
};

// What a getter gives: its value, or that it threw.
template <typename F>
std::variant<double, std::string> Outcome(F&& read) {
  try {
    return static_cast<double>(read());
  } catch (const xb::XBaseError& e) {
    return std::string("threw: ") + e.what();
  }
}

void ExpectSame(const OneField& f) {
  SCOPED_TRACE("N(" + std::to_string(f.def.length) + "," + std::to_string(f.def.decimals) + ") [" + f.bytes.substr(1) +
               "]");
  const xb::NumberReader reader(f.def);
  const auto number = Outcome([&] { return reader.NumberOr0(f.record()); });
  const auto expected = Outcome([&] { return xb::GetNumber(f.record(), f.def).value_or(0); });
  ASSERT_EQ(number.index(), expected.index());
  if (number.index() == 0) {
    // The same double, bit for bit (and the same sign of zero).
    EXPECT_EQ(std::get<0>(number), std::get<0>(expected));
    EXPECT_EQ(std::signbit(std::get<0>(number)), std::signbit(std::get<0>(expected)));
  } else {
    EXPECT_EQ(std::get<1>(number), std::get<1>(expected));
  }
  if (f.def.type == xb::FieldType::Numeric || f.def.type == xb::FieldType::Float) {
    xb::FieldCheck check;
    const int slot = check.Add(f.def, xb::FieldCheck::Kind::Number);
    ASSERT_EQ(check.values(), 1);
    const bool malformed = expected.index() == 1;
    EXPECT_EQ(check.FirstMalformed(f.record()) != nullptr, malformed) << "the check";
    uint8_t bad = 9;
    double kept[1] = {-1.0};
    const uint32_t row = 0;
    check.CheckRows(f.record(), f.bytes.size(), &row, 1, 0, &bad, kept);
    EXPECT_EQ(bad, malformed ? 1 : 0) << "the check a field at a time";
    if (!malformed) {
      EXPECT_EQ(kept[slot], std::get<0>(expected)) << "the value the check kept";
      EXPECT_EQ(std::signbit(kept[slot]), std::signbit(std::get<0>(expected)));
    }
  }
  const auto integer = Outcome([&] { return reader.IntegerOr0(f.record()); });
  const auto expectedInteger = Outcome([&] { return xb::GetInteger(f.record(), f.def).value_or(0); });
  EXPECT_EQ(integer, expectedInteger);
}

TEST(NumberReader, SameAsTheGettersOnEveryKindOfText) {
  struct Case {
    int length, decimals;
    const char* text;
  } cases[] = {
      {10, 2, "    123.45"}, {10, 2, "      0.07"}, {10, 2, "      0.00"}, {10, 2, "          "},
      {10, 2, "   -123.45"}, {10, 2, "   +123.45"}, {10, 2, "     12.5 "}, {10, 2, "    12 .45"},
      {10, 2, "12345678.9"}, {10, 2, "**********"}, {10, 2, "    1e3   "}, {10, 2, "   12,45  "},
      {10, 2, "      .45 "}, {10, 2, "1234567.89"}, {8, 0, "       0"}, {8, 0, "      42"},
      {8, 0, "        "},    {8, 0, "42      "},    {8, 0, "  -42   "}, {8, 0, "  4 2   "},
      {1, 0, "7"},           {1, 0, " "},           {3, 1, "9.9"},      {3, 1, "   "},
      // Integer parts longer than one word.
      {15, 2, " 123456789012.34"}, {15, 2, "999999999999.99"}, {15, 0, "123456789012345"},
      {15, 0, "              1"}, {12, 4, "  12345.6789"},
      // Past the quick shapes: the getters alone read them.
      {20, 2, "  12345678901234567.89"}, {20, 0, "99999999999999999999"}, {18, 8, " 1234567.12345678"},
      // A value too large for the 32-bit reads is still read whole here.
      {12, 0, "  3000000000"},
  };
  for (const Case& c : cases) ExpectSame(OneField(c.length, c.decimals, c.text));
}

TEST(NumberReader, SameAsTheGettersOnWrittenValues) {
  // Values as a writer stores them, over every shape up to 15 characters, with random digits.
  std::mt19937_64 random(20171231);
  for (int length = 1; length <= 15; ++length)
    for (int decimals = 0; decimals <= std::min(8, length - 2); decimals += (length > 2 ? 1 : 10)) {
      const int integerDigits = decimals > 0 ? length - decimals - 1 : length;
      for (int i = 0; i < 300; ++i) {
        std::uniform_int_distribution<int> width(1, integerDigits);
        const int digits = width(random);
        std::string text;
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        if (decimals > 0) {
          text += '.';
          for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + random() % 10);
        }
        text.insert(0, static_cast<size_t>(length) - text.size(), ' ');
        ExpectSame(OneField(length, decimals, text));
      }
    }
}

TEST(NumberReader, AFieldOfAnotherTypeThrowsAsTheGettersDo) {
  const OneField text(8, 0, "      42", xb::FieldType::Character);
  const xb::NumberReader reader(text.def);
  EXPECT_THROW(reader.NumberOr0(text.record()), xb::XBaseError);
  EXPECT_THROW(reader.IntegerOr0(text.record()), xb::XBaseError);
  ExpectSame(OneField(8, 2, "   12.50", xb::FieldType::Float));
}

}  // namespace
