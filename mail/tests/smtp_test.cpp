// Sending through a real SMTP server on loopback (smtp_test_server.py, aiosmtpd): delivery, the
// security refusals, authentication, refused recipients and time-outs.
#include "mail/error.h"
#include "mail/smtp_client.h"
#include "test_support.h"
#include "testsupport/temp_folder.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>

namespace orv::mail {
namespace {

using testing::Certificate;
using testing::ReadFile;
using testing::ReadLines;
using testing::SmtpTestServer;
using orv::testsupport::TempFolder;
using testing::WriteFile;

constexpr char kUser[] = "sender@example.test";
constexpr char kPassword[] = "s3cret-Pa55";
// A client that honours its time-outs returns long before this; one that did not would hang.
constexpr auto kReturnLimit = std::chrono::seconds(120);

// Runs `send` and waits for it to return, failing the test when it has not by kReturnLimit.
void ReturnsInTime(const std::function<void()>& send) {
  std::future<void> done = std::async(std::launch::async, send);
  ASSERT_EQ(done.wait_for(kReturnLimit), std::future_status::ready) << "SendMail did not give up";
  done.get();
}

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    value = value << 8 | c;
    bits += 8;
    while (bits >= 6) out += kAlphabet[(value >> (bits -= 6)) & 63];
  }
  if (bits > 0) out += kAlphabet[(value << (6 - bits)) & 63];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

// Certificates shared by every test: one for localhost/127.0.0.1, one for another name.
class SmtpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certDir_ = new TempFolder;
    local_ = testing::MakeCertificate(certDir_->path(), "local", "localhost",
                                      "DNS:localhost,IP:127.0.0.1");
    other_ = testing::MakeCertificate(certDir_->path(), "other", "other.test", "DNS:other.test");
  }
  static void TearDownTestSuite() {
    delete certDir_;
    certDir_ = nullptr;
  }

  std::unique_ptr<SmtpTestServer> StartServer(const std::string& mode,
                                              const Certificate& certificate = local_,
                                              const std::string& refuseDomain = "") {
    SmtpTestServer::Options options;
    options.mode = mode;
    options.certificate = certificate;
    options.user = kUser;
    options.password = kPassword;
    options.refuseDomain = refuseDomain;
    return std::make_unique<SmtpTestServer>(work_.path() / ("server-" + std::to_string(++servers_)),
                                            options);
  }

  static SmtpSettings Settings(int port) {
    SmtpSettings settings;
    settings.host = "127.0.0.1";
    settings.port = port;
    settings.username = kUser;
    settings.password = kPassword;
    settings.caFile = local_.cert.string();
    return settings;
  }

  Message SimpleMessage() const {
    return Message{kUser, kUser, {{"Ann", "ann@example.test"}}, "daily sales", "Hello\n", {}};
  }

  // Public so that the case tables can name them.
 public:
  static TempFolder* certDir_;
  static Certificate local_;
  static Certificate other_;

 protected:
  TempFolder work_;
  int servers_ = 0;
};

TempFolder* SmtpTest::certDir_ = nullptr;
Certificate SmtpTest::local_;
Certificate SmtpTest::other_;

TEST_F(SmtpTest, DeliversTheMessageOverStartTlsWithAuthentication) {
  const auto server = StartServer("starttls");
  std::string pdf = "%PDF-1.4\n";
  for (int i = 0; i < 100000; ++i) pdf += static_cast<char>((i * 7919) % 256);
  const std::string xls(70000, '\x09');
  WriteFile(work_.path() / "Sales.pdf", pdf);
  WriteFile(work_.path() / "menu.xls", xls);
  const std::string subject = "ventes \xe2\x80\x93 f\xc3\xa9vrier";
  const std::string body = "Bonjour,\n\nles rapports de f\xc3\xa9vrier \xe2\x82\xac.\n.\nFin\n";
  const std::string xlsName = "Men\xc3\xba mix \xe2\x80\x94 \xd0\xbc\xd0\xb0\xd1\x80\xd1\x82.xls";
  Message message{kUser, kUser,
                  {{"Ann", "ann@example.test"}, {"Zo\xc3\xab", "zoe@example.test"},
                   {"", "ops@branch.example.test"}},
                  subject, body,
                  {{work_.path() / "Sales.pdf", "Sales.pdf"}, {work_.path() / "menu.xls", xlsName}}};

  std::vector<std::string> trace;
  SendMail(Settings(server->port()), message,
           [&](std::string_view line) { trace.emplace_back(line); });

  const auto messages = server->Messages();
  ASSERT_EQ(messages.size(), 1u);
  const auto& got = messages[0];
  EXPECT_EQ(ReadFile(got / "envelope_from.txt"), kUser);
  const auto rcpts = ReadLines(got / "rcpt_tos.txt");
  EXPECT_EQ(std::set<std::string>(rcpts.begin(), rcpts.end()),
            (std::set<std::string>{"ann@example.test", "zoe@example.test",
                                   "ops@branch.example.test"}));
  EXPECT_EQ(rcpts.size(), 3u);
  EXPECT_EQ(ReadFile(got / "defects.txt"), "");
  EXPECT_EQ(ReadFile(got / "subject.txt"), subject);
  EXPECT_EQ(ReadFile(got / "from.txt"), std::string(kUser) + "\t" + kUser);
  EXPECT_EQ(ReadLines(got / "to.txt"),
            (std::vector<std::string>{"Ann\tann@example.test", "Zo\xc3\xab\tzoe@example.test",
                                      "\tops@branch.example.test"}));
  EXPECT_EQ(ReadFile(got / "body.txt"), body);
  ASSERT_EQ(ReadFile(got / "attachments.txt"), "2");
  EXPECT_EQ(ReadFile(got / "attachment-1.name"), "Sales.pdf");
  EXPECT_EQ(ReadFile(got / "attachment-1.type"), "application/pdf");
  EXPECT_EQ(ReadFile(got / "attachment-1.bin"), pdf);
  EXPECT_EQ(ReadFile(got / "attachment-2.name"), xlsName);
  EXPECT_EQ(ReadFile(got / "attachment-2.type"), "application/vnd.ms-excel");
  EXPECT_EQ(ReadFile(got / "attachment-2.bin"), xls);

  // Nothing that matters went over the wire before the TLS handshake.
  EXPECT_TRUE(server->Saw("STARTTLS"));
  EXPECT_TRUE(server->Saw("AUTH"));
  EXPECT_FALSE(server->SawBeforeTls("AUTH"));
  EXPECT_FALSE(server->SawBeforeTls("MAIL"));
  EXPECT_FALSE(server->SawBeforeTls("RCPT"));

  // The trace shows the dialogue but no credential in any form.
  const auto has = [&](std::string_view needle) {
    return std::any_of(trace.begin(), trace.end(),
                       [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  };
  EXPECT_TRUE(has("> STARTTLS"));
  EXPECT_TRUE(has("> AUTH "));
  EXPECT_TRUE(has("> RCPT TO:<zoe@example.test>"));
  EXPECT_TRUE(has("[redacted]"));
  EXPECT_FALSE(has(kPassword));
  EXPECT_FALSE(has(Base64(kPassword)));
  EXPECT_FALSE(has(Base64(std::string(kUser) + '\0' + kUser + '\0' + kPassword)));
  EXPECT_FALSE(has(Base64(std::string("\0", 1) + kUser + '\0' + kPassword)));
  EXPECT_FALSE(has("Bonjour"));  // the body stays out of the trace
}

// A failure and what must and must not have happened at the server.
struct FailureCase {
  const char* label;
  const char* mode;
  bool otherCertificate;  // the server presents the certificate for other.test
  std::function<void(SmtpSettings&, Message&)> adjust;
  std::vector<const char*> expected;  // parts of the error message
  bool authAllowed;                   // the client got as far as AUTH
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class SmtpFailure : public SmtpTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SmtpFailure, RaisesAClearErrorAndDeliversNothing) {
  const FailureCase& c = GetParam();
  const auto server = StartServer(c.mode, c.otherCertificate ? other_ : local_, "refused.test");
  SmtpSettings settings = Settings(server->port());
  Message message = SimpleMessage();
  c.adjust(settings, message);

  ReturnsInTime([&] {
    try {
      SendMail(settings, message);
      ADD_FAILURE() << "SendMail succeeded";
    } catch (const MailError& e) {
      const std::string what = e.what();
      for (const char* part : c.expected) EXPECT_NE(what.find(part), std::string::npos) << what;
      EXPECT_EQ(what.find(kPassword), std::string::npos) << what;
    }
  });
  EXPECT_TRUE(server->Messages().empty());
  EXPECT_EQ(server->Connections(), 1);
  EXPECT_FALSE(server->SawBeforeTls("AUTH"));
  EXPECT_FALSE(server->SawBeforeTls("MAIL"));
  if (!c.authAllowed) {
    EXPECT_FALSE(server->Saw("AUTH"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpFailure,
    ::testing::Values(
        FailureCase{"no_starttls", "plain", false, [](SmtpSettings&, Message&) {},
                    {"does not offer STARTTLS", "127.0.0.1:"}, false},
        FailureCase{"untrusted_certificate", "starttls", false,
                    [](SmtpSettings& s, Message&) { s.caFile.clear(); },
                    {"certificate", "could not be verified"}, false},
        FailureCase{"certificate_for_another_name", "starttls", true,
                    [](SmtpSettings& s, Message&) { s.caFile = SmtpTest::other_.cert.string(); },
                    {"certificate", "could not be verified"}, false},
        FailureCase{"wrong_password", "starttls", false,
                    [](SmtpSettings& s, Message&) { s.password = "wrong"; },
                    {"authentication", kUser, "535"}, true},
        FailureCase{"refused_recipient", "starttls", false,
                    [](SmtpSettings&, Message& m) {
                      m.recipients.push_back({"Bob", "bob@refused.test"});
                      m.recipients.push_back({"Cy", "cy@example.test"});
                    },
                    {"refused the recipient bob@refused.test", "550"}, true},
        FailureCase{"silent_after_data", "stall-data", false,
                    [](SmtpSettings& s, Message&) { s.dataEndTimeoutMs = 2000; },
                    {"timed out", "end of message data", "nothing heard for 2000 ms"}, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// The explicit opt-outs, each against the server it is meant for.
struct OptOutCase {
  const char* label;
  const char* mode;
  Security security;
  bool keepCaFile;
  bool expectTls;
};

void PrintTo(const OptOutCase& c, std::ostream* os) { *os << c.label; }

class SmtpOptOut : public SmtpTest, public ::testing::WithParamInterface<OptOutCase> {};

TEST_P(SmtpOptOut, DeliversWithWhatTheSettingAllows) {
  const OptOutCase& c = GetParam();
  const auto server = StartServer(c.mode);
  SmtpSettings settings = Settings(server->port());
  settings.security = c.security;
  if (!c.keepCaFile) settings.caFile.clear();

  SendMail(settings, SimpleMessage());

  ASSERT_EQ(server->Messages().size(), 1u);
  EXPECT_EQ(ReadFile(server->Messages()[0] / "subject.txt"), "daily sales");
  EXPECT_EQ(server->Saw("STARTTLS"), c.expectTls);
  EXPECT_TRUE(server->Saw("AUTH"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpOptOut,
    ::testing::Values(
        OptOutCase{"skip_verify_accepts_an_untrusted_certificate", "starttls",
                   Security::SkipVerify, false, true},
        OptOutCase{"allow_plain_still_uses_offered_tls", "starttls", Security::AllowPlain, false,
                   true},
        OptOutCase{"allow_plain_sends_in_the_clear", "plain", Security::AllowPlain, false, false}),
    [](const ::testing::TestParamInfo<OptOutCase>& info) { return std::string(info.param.label); });

TEST_F(SmtpTest, SkipVerifyStillRequiresStartTls) {
  const auto server = StartServer("plain");
  SmtpSettings settings = Settings(server->port());
  settings.security = Security::SkipVerify;
  EXPECT_THROW(SendMail(settings, SimpleMessage()), MailError);
  EXPECT_FALSE(server->Saw("AUTH"));
  EXPECT_TRUE(server->Messages().empty());
}

// A server may take longer to answer the end of the data than any other command (it delivers
// the message meanwhile): giving up there would record as failed a message that arrives, and a
// rerun would send it twice.
TEST_F(SmtpTest, WaitsLongerForTheReplyToTheEndOfTheData) {
  const auto server = StartServer("slow-data");
  SmtpSettings settings = Settings(server->port());
  settings.readTimeoutMs = 3000;  // every other reply must come within 3 s; the server pauses 8 s
  SendMail(settings, SimpleMessage());
  ASSERT_EQ(server->Messages().size(), 1u);
  EXPECT_EQ(ReadFile(server->Messages()[0] / "subject.txt"), "daily sales");

  // The same wait shorter than the server's pause is a time-out naming that wait.
  const auto again = StartServer("slow-data");
  settings = Settings(again->port());
  settings.readTimeoutMs = 3000;
  settings.dataEndTimeoutMs = 2000;
  try {
    SendMail(settings, SimpleMessage());
    ADD_FAILURE() << "SendMail succeeded";
  } catch (const MailError& e) {
    EXPECT_NE(std::string(e.what()).find("timed out waiting after \"end of message data\": nothing heard for 2000 ms"),
              std::string::npos)
        << e.what();
  }
}

// A listening socket nobody ever answers on: the kernel completes the TCP handshake and then
// nothing is said.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd_, 4) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot open a listening socket");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(SmtpTest, GivesUpOnASilentServer) {
  SilentListener silent;
  // Short time-outs: the test shows they are applied, and needs no ten seconds of silence.
  SmtpSettings settings = Settings(silent.port());
  settings.connectTimeoutMs = 1000;
  settings.readTimeoutMs = 1000;
  ReturnsInTime([&] {
    try {
      SendMail(settings, SimpleMessage());
      ADD_FAILURE() << "SendMail succeeded";
    } catch (const MailError& e) {
      EXPECT_NE(std::string(e.what()).find("timed out before greeting"), std::string::npos) << e.what();
    }
  });
}

TEST_F(SmtpTest, NamesAServerThatRefusesTheConnection) {
  int port;
  {
    SilentListener closedSoon;  // a port that was free a moment ago and is closed again
    port = closedSoon.port();
  }
  try {
    SendMail(Settings(port), SimpleMessage());
    ADD_FAILURE() << "SendMail succeeded";
  } catch (const MailError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot connect to the SMTP server 127.0.0.1:" +
                                         std::to_string(port)),
              std::string::npos)
        << e.what();
  }
}

TEST_F(SmtpTest, RefusesBadInputBeforeConnecting) {
  const auto server = StartServer("starttls");
  const std::function<void(SmtpSettings&, Message&)> spoilers[] = {
      [](SmtpSettings&, Message& m) { m.subject = "daily\r\nBcc: spy@evil.test"; },
      [](SmtpSettings&, Message& m) { m.recipients[0].address = "ann@example.test\r\nRSET"; },
      [](SmtpSettings&, Message& m) { m.fromName = "x\ny"; },
      [](SmtpSettings&, Message& m) { m.attachments.push_back({"/nonexistent/r.pdf", ""}); },
      [](SmtpSettings& s, Message&) { s.caFile = "/nonexistent/ca.pem"; },
      [](SmtpSettings& s, Message&) { s.port = 0; },
  };
  for (const auto& spoil : spoilers) {
    SmtpSettings settings = Settings(server->port());
    Message message = SimpleMessage();
    spoil(settings, message);
    EXPECT_THROW(SendMail(settings, message), MailError);
  }
  EXPECT_EQ(server->Connections(), 0);
}

}  // namespace
}  // namespace orv::mail
