// What the dialogue follower keeps and shows: credentials never, the refused command always.
#include "mail/smtp_transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orv::mail {
namespace {

using Kind = SmtpTranscript::Kind;

struct Step {
  Kind kind;
  std::string text;
};

void Replay(SmtpTranscript& transcript, const std::vector<Step>& steps) {
  for (const Step& step : steps) transcript.Add(step.kind, step.text);
}

TEST(SmtpTranscript, RedactsEveryFormOfAuthentication) {
  // user "u", password "p" in AUTH LOGIN (two challenges), PLAIN with and without an initial
  // response, and an answer that happens to look like a command.
  const std::vector<std::vector<Step>> exchanges = {
      {{Kind::Sent, "AUTH LOGIN\r\n"}, {Kind::Received, "334 VXNlcm5hbWU6\r\n"},
       {Kind::Sent, "dQ==\r\n"}, {Kind::Received, "334 UGFzc3dvcmQ6\r\n"},
       {Kind::Sent, "cA==\r\n"}, {Kind::Received, "235 ok\r\n"}},
      {{Kind::Sent, "AUTH PLAIN AHUAcA==\r\n"}, {Kind::Received, "235 ok\r\n"}},
      {{Kind::Sent, "AUTH PLAIN\r\n"}, {Kind::Received, "334 \r\n"}, {Kind::Sent, "AHUAcA==\r\n"},
       {Kind::Received, "235 ok\r\n"}},
      {{Kind::Sent, "AUTH LOGIN\r\n"}, {Kind::Received, "334 VXNlcm5hbWU6\r\n"},
       {Kind::Sent, "DATA\r\n"}, {Kind::Received, "535 no\r\n"}},
  };
  for (const auto& steps : exchanges) {
    std::vector<std::string> lines;
    SmtpTranscript transcript([&](std::string_view line) { lines.emplace_back(line); });
    Replay(transcript, steps);
    const auto sent = std::count_if(steps.begin(), steps.end(),
                                    [](const Step& s) { return s.kind == Kind::Sent; });
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("> ", 0) == 0; }),
              sent);
    for (const std::string& line : lines) {
      if (line.rfind("> ", 0) != 0) continue;
      EXPECT_TRUE(line == "> AUTH LOGIN" || line == "> AUTH PLAIN" ||
                  line == "> AUTH PLAIN [redacted]" || line == "> [redacted]")
          << line;
    }
  }
}

TEST(SmtpTranscript, KeepsTheRefusedCommandPastQuit) {
  std::vector<std::string> lines;
  SmtpTranscript transcript([&](std::string_view line) { lines.emplace_back(line); });
  // Chunks split mid-line and a multi-line reply, as libcurl may hand them over.
  Replay(transcript,
         {{Kind::Received, "220 hello\r\n"}, {Kind::Sent, "EHLO me\r\n"},
          {Kind::Received, "250-first\r\n250 "}, {Kind::Received, "last\r\n"},
          {Kind::Sent, "RCPT TO:<a@b>\r\n"}, {Kind::Received, "250 OK\r\n"},
          {Kind::Sent, "RCPT TO:<c@d>\r\n"}, {Kind::Received, "550 5.1.1 no such user\r\n"},
          {Kind::Sent, "QUIT\r\n"}, {Kind::Received, "221 Bye\r\n"}});
  EXPECT_EQ(transcript.refusedCommand(), "RCPT TO:<c@d>");
  EXPECT_EQ(transcript.refusal(), "550 5.1.1 no such user");
  EXPECT_EQ(transcript.lastCommand(), "RCPT TO:<c@d>");
  EXPECT_EQ(transcript.lastReply(), "221 Bye");
  EXPECT_EQ(lines, (std::vector<std::string>{"< 220 hello", "> EHLO me", "< 250-first",
                                             "< 250 last", "> RCPT TO:<a@b>", "< 250 OK",
                                             "> RCPT TO:<c@d>", "< 550 5.1.1 no such user",
                                             "> QUIT", "< 221 Bye"}));
}

TEST(SmtpTranscript, MarksTheBodyWithoutTracingIt) {
  std::vector<std::string> lines;
  SmtpTranscript transcript([&](std::string_view line) { lines.emplace_back(line); });
  Replay(transcript,
         {{Kind::Sent, "DATA\r\n"}, {Kind::Received, "354 go\r\n"},
          {Kind::Body, "Subject: secret report\r\n\r\nconfidential\r\n"}});
  EXPECT_EQ(transcript.lastCommand(), "end of message data");
  EXPECT_EQ(lines, (std::vector<std::string>{"> DATA", "< 354 go"}));
}

}  // namespace
}  // namespace orv::mail
