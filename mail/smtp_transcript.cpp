#include "mail/smtp_transcript.h"

#include <algorithm>
#include <cctype>

namespace orv::mail {
namespace {

std::string UpperWord(std::string_view line) {
  std::string word(line.substr(0, line.find(' ')));
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return word;
}

}  // namespace

SmtpTranscript::SmtpTranscript(ProtocolTrace trace) : trace_(std::move(trace)) {}

std::string SmtpTranscript::Redact(std::string_view line) {
  static constexpr std::string_view kShown[] = {"EHLO", "HELO", "STARTTLS", "MAIL", "RCPT",
                                                "DATA", "QUIT", "RSET",     "NOOP"};
  const std::string verb = UpperWord(line);
  if (std::find(std::begin(kShown), std::end(kShown), verb) != std::end(kShown)) {
    return std::string(line);
  }
  if (verb == "AUTH") {
    // Keep the mechanism name only; anything after it is a credential.
    const std::size_t mechanismStart = line.find_first_not_of(' ', 4);
    if (mechanismStart == std::string_view::npos) return "AUTH";
    const std::size_t mechanismEnd = line.find(' ', mechanismStart);
    std::string shown = "AUTH " + std::string(line.substr(mechanismStart, mechanismEnd - mechanismStart));
    if (mechanismEnd != std::string_view::npos) shown += " [redacted]";
    return shown;
  }
  return "[redacted]";
}

void SmtpTranscript::Add(Kind kind, std::string_view chunk) {
  if (kind == Kind::Body) {
    lastCommand_ = "end of message data";
    awaitingReply_ = true;
    return;
  }
  std::string& pending = pending_[static_cast<int>(kind)];
  pending.append(chunk);
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = pending.find('\n', start);
    if (lf == std::string::npos) break;
    std::string_view line(pending.data() + start, lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Line(kind, line);
    start = lf + 1;
  }
  pending.erase(0, start);
}

void SmtpTranscript::Line(Kind kind, std::string_view line) {
  switch (kind) {
    case Kind::Sent: {
      // Whatever answers a SASL challenge is a credential, whatever it looks like.
      const std::string shown = inSasl_ ? "[redacted]" : Redact(line);
      const std::string verb = UpperWord(line);
      if (verb == "AUTH") inSasl_ = true;
      if (verb != "QUIT" || inSasl_) lastCommand_ = shown;
      awaitingReply_ = true;
      if (trace_) trace_("> " + shown);
      break;
    }
    case Kind::Received:
      Heard();
      if (line.substr(0, 4) != "334 " && line != "334") inSasl_ = false;
      lastReply_ = std::string(line);
      awaitingReply_ = false;
      if (refusal_.empty() && !line.empty() && (line[0] == '4' || line[0] == '5')) {
        refusedCommand_ = lastCommand_;
        refusal_ = lastReply_;
      }
      if (trace_) trace_("< " + lastReply_);
      break;
    case Kind::Note:
      if (trace_) trace_("* " + std::string(line));
      break;
    case Kind::Body:
      break;
  }
}

}  // namespace orv::mail
