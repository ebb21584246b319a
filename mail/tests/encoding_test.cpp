// Base64, quoted-printable, UTF-8 and address checks, and the MIME type table.
#include "mail/base64.h"
#include "mail/error.h"
#include "mail/message.h"
#include "mail/quoted_printable.h"
#include "mail/validation.h"

#include <gtest/gtest.h>

namespace orv::mail {
namespace {

TEST(Base64, MatchesTheStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Base64Encode(input), expected) << input;
}

TEST(Base64, BreaksIntoCrlfLinesOf76) {
  const std::string bytes(200, 'x');  // 268 characters: 3 full lines and one of 40
  const std::string text = Base64EncodeLines(bytes, 76);
  EXPECT_EQ(text.substr(0, 78), Base64Encode(bytes).substr(0, 76) + "\r\n");
  EXPECT_EQ(text.size(), 268u + 4 * 2);
  EXPECT_EQ(text.substr(text.size() - 42), Base64Encode(bytes).substr(228) + "\r\n");
  EXPECT_EQ(Base64EncodeLines("", 76), "");
}

TEST(QuotedPrintable, EncodesTheCasesThatMatter) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"a=b", "a=3Db"},
      {"trailing blank \nnext", "trailing blank=20\r\nnext"},
      {"tab at end\t\r\nx", "tab at end=09\r\nx"},
      {"ends with break\n", "ends with break\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"caf\xc3\xa9", "caf=C3=A9"},
      {"lone\rCR", "lone=0DCR"},
      {".dot first\n.", ".dot first\r\n."},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(QuotedPrintableEncode(input), expected) << input;
}

TEST(QuotedPrintable, SoftBreaksKeepLinesWithin76AndNeverSplitAnEscape) {
  std::string text(100, 'a');
  text += std::string(40, '=');  // escapes straddling the fold points
  text += "\xe2\x82\xac end";
  const std::string encoded = QuotedPrintableEncode(text);
  std::string decoded;
  std::size_t start = 0;
  while (start < encoded.size()) {
    std::size_t end = encoded.find("\r\n", start);
    if (end == std::string::npos) end = encoded.size();
    std::string line = encoded.substr(start, end - start);
    EXPECT_LE(line.size(), 76u) << line;
    if (!line.empty() && line.back() == '=') line.pop_back();  // soft break
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '=') {
        ASSERT_LE(i + 2, line.size() - 1) << "escape split at a fold: " << line;
        decoded += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += line[i];
      }
    }
    start = end + 2;
  }
  EXPECT_EQ(decoded, text);
}

TEST(Utf8, AcceptsWellFormedAndRefusesTheRest) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("ascii"));
  EXPECT_TRUE(IsValidUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));  // é € 😀
  const char* bad[] = {"\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                       "\xff", "a\x80"};
  for (const char* text : bad) EXPECT_FALSE(IsValidUtf8(text)) << testing::PrintToString(text);
}

TEST(Address, AcceptsPlainAddressesAndRefusesEverythingElse) {
  for (const char* good : {"a@b", "first.last+tag@example.co.uk", "o'hara@x-y.example",
                           "REPORTS@HQ.EXAMPLE"}) {
    EXPECT_NO_THROW(CheckAddress("recipient 1 address", good)) << good;
  }
  for (const char* bad : {"", "plain", "a@", "@b", "a b@c", "<a@b>", "a@b@c", "a@b,c@d", "\"a\"@b",
                          ".a@b", "a..b@c", "a@-b", "a@b.", "a@b_c", "a@b\t"}) {
    try {
      CheckAddress("recipient 1 address", bad);
      ADD_FAILURE() << "accepted " << testing::PrintToString(bad);
    } catch (const MailError& e) {
      EXPECT_NE(std::string(e.what()).find("recipient 1 address"), std::string::npos) << e.what();
    }
  }
}

TEST(HeaderText, RefusesLineBreaksAndControlCharacters) {
  EXPECT_NO_THROW(CheckHeaderText("subject", "Sales \xe2\x80\x93 March\twith tab"));
  const std::pair<const char*, const char*> cases[] = {
      {"x\r\nBcc: a@b", "line break"}, {"x\nBcc: a@b", "line break"}, {"x\r", "line break"},
      {"bell\x07", "control character"}, {"\xc3(", "UTF-8"}};
  for (const auto& [value, reason] : cases) {
    try {
      CheckHeaderText("subject", value);
      ADD_FAILURE() << "accepted " << testing::PrintToString(value);
    } catch (const MailError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("subject", 0), 0u) << what;
      EXPECT_NE(what.find(reason), std::string::npos) << what;
    }
  }
}

TEST(MimeType, FollowsTheExtension) {
  EXPECT_EQ(MimeTypeFor("Sales.pdf"), "application/pdf");
  EXPECT_EQ(MimeTypeFor("SALES.PDF"), "application/pdf");
  EXPECT_EQ(MimeTypeFor("month.xls"), "application/vnd.ms-excel");
  EXPECT_EQ(MimeTypeFor("month.Xls"), "application/vnd.ms-excel");
  EXPECT_EQ(MimeTypeFor("month.xlsx"), "application/octet-stream");
  EXPECT_EQ(MimeTypeFor("pdf"), "application/octet-stream");
  EXPECT_EQ(MimeTypeFor("archive.tar.gz"), "application/octet-stream");
}

}  // namespace
}  // namespace orv::mail
