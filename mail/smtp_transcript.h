#pragma once
// Follows the SMTP dialogue as libcurl reports it: keeps the last command and the last server
// reply for error messages, and passes a redacted copy of each line to an optional trace.
// Credentials never leave it: AUTH arguments and every line sent in answer to a SASL challenge
// are replaced by "[redacted]", and the message body is not traced.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace orv::mail {

// Receives one protocol line: "> " a command sent, "< " a reply, "* " a note from libcurl.
using ProtocolTrace = std::function<void(std::string_view line)>;

class SmtpTranscript {
 public:
  enum class Kind { Note, Sent, Received, Body };

  explicit SmtpTranscript(ProtocolTrace trace = {});

  // Takes one chunk of the dialogue (it may hold several CRLF-separated lines).
  void Add(Kind kind, std::string_view chunk);

  // The last command sent, redacted ("RCPT TO:<a@b>", "AUTH LOGIN [redacted]"); after the body
  // it is "end of message data". Empty before the first command. QUIT, which libcurl also sends
  // while cleaning up after a failure, does not count.
  const std::string& lastCommand() const { return lastCommand_; }
  // The last reply line received; empty if none came.
  const std::string& lastReply() const { return lastReply_; }
  // The first command the server answered with a 4xx or 5xx reply, and that reply (e.g.
  // "RCPT TO:<a@b>" and "550 5.1.1 mailbox unavailable"); empty when nothing was refused. It
  // outlives the QUIT that libcurl sends after a failure.
  const std::string& refusedCommand() const { return refusedCommand_; }
  const std::string& refusal() const { return refusal_; }
  // Whether something was sent (a command or message data) that no reply line has answered yet.
  bool awaitingReply() const { return awaitingReply_; }
  // When the server last sent something (any reply line or TLS record).
  std::chrono::steady_clock::time_point lastHeard() const { return lastHeard_; }
  // Counts TLS records from the server as a sign of life.
  void Heard() { lastHeard_ = std::chrono::steady_clock::now(); }

  // A sent line as it may be shown.
  static std::string Redact(std::string_view line);

 private:
  void Line(Kind kind, std::string_view line);

  ProtocolTrace trace_;
  std::string lastCommand_;
  std::string lastReply_;
  std::string refusedCommand_;
  std::string refusal_;
  std::string pending_[3];  // unterminated tail per kind Note, Sent, Received
  bool inSasl_ = false;
  bool awaitingReply_ = false;
  std::chrono::steady_clock::time_point lastHeard_ = std::chrono::steady_clock::now();     // between AUTH and the reply that ends the exchange
};

}  // namespace orv::mail
