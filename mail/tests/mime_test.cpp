// Building the MIME text: what Python's email package reads back from it, its line discipline,
// and the refusal of anything that could inject a header.
#include "mail/error.h"
#include "mail/mime_builder.h"
#include "test_support.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace orv::mail {
namespace {

using testing::ReadFile;
using testing::ReadLines;
using orv::testsupport::TempFolder;
using testing::WriteFile;

const MimeStamp kStamp{std::chrono::system_clock::from_time_t(1700000000), "abc123xyz"};

// Every line ends in CRLF and holds at most 76 characters.
void ExpectLineDiscipline(const std::string& raw) {
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
  std::size_t start = 0;
  int lineNo = 1;
  while (start < raw.size()) {
    const std::size_t lf = raw.find('\n', start);
    ASSERT_NE(lf, std::string::npos);
    ASSERT_GT(lf, start) << "bare LF on line " << lineNo;
    EXPECT_EQ(raw[lf - 1], '\r') << "bare LF on line " << lineNo;
    const std::string line = raw.substr(start, lf - 1 - start);
    EXPECT_EQ(line.find('\r'), std::string::npos) << "bare CR on line " << lineNo;
    EXPECT_LE(line.size(), 76u) << "line " << lineNo << ": " << line;
    start = lf + 1;
    ++lineNo;
  }
}

struct HeaderCase {
  const char* label;
  std::string subject;
  std::string name;
  std::string fileName;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

class MimeRoundTrip : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MimeRoundTrip, PythonReadsBackEveryHeaderValue) {
  const HeaderCase& c = GetParam();
  TempFolder dir;
  WriteFile(dir.path() / "report.bin", "content");
  Message message;
  message.fromName = c.name;
  message.fromAddress = "reports@example.test";
  message.recipients = {{c.name, "first@example.test"}, {"Second", "second@example.test"}};
  message.subject = c.subject;
  message.body = "Body\n";
  message.attachments = {{dir.path() / "report.bin", c.fileName}};

  const std::string raw = BuildMime(message, kStamp);
  ExpectLineDiscipline(raw);
  WriteFile(dir.path() / "raw.eml", raw);
  ASSERT_TRUE(orv::testsupport::Succeeded(testing::ReadWithPython(dir.path() / "raw.eml", dir.path() / "read")));

  const auto read = dir.path() / "read";
  EXPECT_EQ(ReadFile(read / "defects.txt"), "");
  EXPECT_EQ(ReadFile(read / "subject.txt"), c.subject);
  EXPECT_EQ(ReadFile(read / "from.txt"), c.name + "\treports@example.test");
  EXPECT_EQ(ReadLines(read / "to.txt"),
            (std::vector<std::string>{c.name + "\tfirst@example.test",
                                      "Second\tsecond@example.test"}));
  EXPECT_EQ(ReadFile(read / "attachment-1.name"), c.fileName);
  EXPECT_EQ(ReadFile(read / "attachment-1.bin"), "content");
}

INSTANTIATE_TEST_SUITE_P(
    Headers, MimeRoundTrip,
    ::testing::Values(
        HeaderCase{"ascii", "Daily sales", "Head Office", "sales.pdf"},
        HeaderCase{"ascii_long",
                   "Branch sales for every restaurant of the chain, all companies, the whole "
                   "month of March, with details and open sessions included as well",
                   "Smith, \"Bob\" \\ Jr. of the Head Office Accounting and Reporting "
                   "Department, Building 7",
                   "a_very_long_report_name_for_the_monthly_menu_mix_of_all_branches_and_all_"
                   "companies_2024.xls"},
        HeaderCase{"accented", "Ventes du mois \xe2\x80\x93 f\xc3\xa9vrier",
                   "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m", "R\xc3\xa9sum\xc3\xa9.pdf"},
        HeaderCase{"cyrillic_long",
                   "\xd0\x95\xd0\xb6\xd0\xb5\xd0\xbc\xd0\xb5\xd1\x81\xd1\x8f\xd1\x87\xd0\xbd\xd1"
                   "\x8b\xd0\xb9 \xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82 \xd0\xbf\xd0\xbe "
                   "\xd0\xbf\xd1\x80\xd0\xbe\xd0\xb4\xd0\xb0\xd0\xb6\xd0\xb0\xd0\xbc \xd0\xb2\xd1"
                   "\x81\xd0\xb5\xd1\x85 \xd1\x84\xd0\xb8\xd0\xbb\xd0\xb8\xd0\xb0\xd0\xbb\xd0\xbe"
                   "\xd0\xb2 \xd0\xb8 \xd0\xb2\xd1\x81\xd0\xb5\xd1\x85 \xd0\xba\xd0\xbe\xd0\xbc"
                   "\xd0\xbf\xd0\xb0\xd0\xbd\xd0\xb8\xd0\xb9 \xd0\xb7\xd0\xb0 \xd0\xbc\xd0\xb0"
                   "\xd1\x80\xd1\x82",
                   "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xbd\xd1\x8b\xd0\xb9 \xd0\xbe\xd1\x84\xd0"
                   "\xb8\xd1\x81",
                   "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82 \xd0\xb7\xd0\xb0 \xd0\xbc\xd0\xb5"
                   "\xd1\x81\xd1\x8f\xd1\x86 \xe2\x80\x94 \xd0\xbe\xd1\x87\xd0\xb5\xd0\xbd\xd1\x8c "
                   "\xd0\xb4\xd0\xbb\xd0\xb8\xd0\xbd\xd0\xbd\xd0\xbe\xd0\xb5 \xd0\xb8\xd0\xbc\xd1"
                   "\x8f \xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb\xd0\xb0.xls"},
        HeaderCase{"four_byte", "Report \xf0\x9f\x98\x80 ready \xf0\x9f\x9a\x80",
                   "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80.xls"},
        HeaderCase{"looks_encoded", "=?UTF-8?B?SGk=?= literal", "=?x?", "a=?b.pdf"},
        HeaderCase{"blanks_and_quotes", "  leading and trailing  ", "O'Hara \"Q\"",
                   "name with \"quotes\" and \\.pdf"},
        HeaderCase{"empty", "", "", "x.pdf"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

TEST(MimeBuilder, BodyAttachmentsDateAndIdComeBackIntact) {
  TempFolder dir;
  std::string allBytes;
  for (int i = 0; i < 256 * 3; ++i) allBytes += static_cast<char>(i % 256);
  WriteFile(dir.path() / "all.bin", allBytes);
  WriteFile(dir.path() / "empty.pdf", "");
  const std::string body =
      "Line one\nTrailing blank \n.starts with a dot\nFrom the start\n" + std::string(200, 'w') +
      "\nGr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 \xc2\xa5 \xf0\x9f\x98\x80 =3D literal\r\nCRLF line\n\n"
      "last line without a break";
  Message message;
  message.fromName = "Reports";
  message.fromAddress = "reports@hq.example.test";
  message.recipients = {{"A", "a@example.test"}};
  message.subject = "s";
  message.body = body;
  message.attachments = {{dir.path() / "all.bin", ""}, {dir.path() / "empty.pdf", "Empty.PDF"}};

  const std::string raw = BuildMime(message, kStamp);
  ExpectLineDiscipline(raw);
  WriteFile(dir.path() / "raw.eml", raw);
  ASSERT_TRUE(orv::testsupport::Succeeded(testing::ReadWithPython(dir.path() / "raw.eml", dir.path() / "read")));
  const auto read = dir.path() / "read";

  std::string expectedBody = body;
  for (std::size_t at; (at = expectedBody.find("\r\n")) != std::string::npos;)
    expectedBody.erase(at, 1);
  EXPECT_EQ(ReadFile(read / "defects.txt"), "");
  EXPECT_EQ(ReadFile(read / "body.txt"), expectedBody);
  EXPECT_EQ(ReadFile(read / "body_type.txt"), "text/plain; utf-8");
  EXPECT_EQ(ReadFile(read / "date.txt"), "1700000000");
  EXPECT_EQ(ReadFile(read / "message_id.txt"), "<abc123xyz@hq.example.test>");
  ASSERT_EQ(ReadFile(read / "attachments.txt"), "2");
  EXPECT_EQ(ReadFile(read / "attachment-1.name"), "all.bin");
  EXPECT_EQ(ReadFile(read / "attachment-1.type"), "application/octet-stream");
  EXPECT_EQ(ReadFile(read / "attachment-1.bin"), allBytes);
  EXPECT_EQ(ReadFile(read / "attachment-2.name"), "Empty.PDF");
  EXPECT_EQ(ReadFile(read / "attachment-2.type"), "application/pdf");
  EXPECT_EQ(ReadFile(read / "attachment-2.bin"), "");
}

TEST(MimeBuilder, AMessageWithoutAttachmentsIsStillComplete) {
  Message message{"", "a@b", {{"", "c@d"}}, "Hi", "Body text", {}};
  const std::string raw = BuildMime(message, kStamp);
  ExpectLineDiscipline(raw);
  EXPECT_NE(raw.find("Content-Type: multipart/mixed;"), std::string::npos);
  EXPECT_NE(raw.find("\r\n\r\nBody text\r\n--=_orv_abc123xyz--\r\n"), std::string::npos) << raw;
}

struct Refusal {
  const char* label;
  std::function<void(Message&)> spoil;
  const char* expected;  // part of the error message
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.label; }

class MimeRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(MimeRefusal, NamesTheField) {
  TempFolder dir;
  WriteFile(dir.path() / "r.pdf", "%PDF");
  Message message{"Reports", "reports@example.test",
                  {{"One", "one@example.test"}, {"Two", "two@example.test"}},
                  "Subject", "Body", {{dir.path() / "r.pdf", "r.pdf"}}};
  GetParam().spoil(message);
  try {
    BuildMime(message, kStamp);
    ADD_FAILURE() << "built a message that should have been refused";
  } catch (const MailError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MimeRefusal,
    ::testing::Values(
        Refusal{"subject_crlf", [](Message& m) { m.subject = "Hi\r\nBcc: spy@evil.test"; },
                "subject contains a line break"},
        Refusal{"subject_lf", [](Message& m) { m.subject = "Hi\nBcc: spy@evil.test"; },
                "subject contains a line break"},
        Refusal{"sender_name_cr", [](Message& m) { m.fromName = "R\rX"; },
                "sender name contains a line break"},
        Refusal{"recipient_name_lf", [](Message& m) { m.recipients[1].name = "T\nTo: x@y"; },
                "recipient 2 name contains a line break"},
        Refusal{"recipient_address_crlf",
                [](Message& m) { m.recipients[0].address = "one@example.test\r\nRCPT TO:<x@y>"; },
                "recipient 1 address contains a line break"},
        Refusal{"sender_address_bracket",
                [](Message& m) { m.fromAddress = "reports@example.test> SIZE=1"; },
                "sender address \"reports@example.test> SIZE=1\" is not a valid"},
        Refusal{"attachment_name_crlf",
                [](Message& m) { m.attachments[0].displayName = "r.pdf\r\nContent-Type: text/html"; },
                "attachment 1 name contains a line break"},
        Refusal{"no_recipients", [](Message& m) { m.recipients.clear(); }, "no recipients"},
        Refusal{"body_not_utf8", [](Message& m) { m.body = "caf\xe9"; }, "body is not valid UTF-8"},
        Refusal{"missing_file", [](Message& m) { m.attachments[0].path = "/nonexistent/x.pdf"; },
                "cannot read attachment \"/nonexistent/x.pdf\""}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orv::mail
