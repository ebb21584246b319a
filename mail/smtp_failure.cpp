#include "mail/smtp_failure.h"

namespace orv::mail {
namespace {

std::string Server(const SmtpSettings& settings) {
  return settings.host + ":" + std::to_string(settings.port);
}

std::string Detail(std::string_view curlMessage, CURLcode code) {
  return curlMessage.empty() ? std::string(curl_easy_strerror(code)) : std::string(curlMessage);
}

// The address between the angle brackets of "MAIL FROM:<...>" or "RCPT TO:<...>".
std::string Bracketed(const std::string& command) {
  const std::size_t open = command.find('<');
  const std::size_t close = command.find('>', open);
  if (open == std::string::npos || close == std::string::npos) return command;
  return command.substr(open + 1, close - open - 1);
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string DescribeFailure(CURLcode code, std::string_view curlMessage,
                            const SmtpTranscript& transcript, const SmtpSettings& settings) {
  const std::string server = Server(settings);
  const std::string& command = transcript.lastCommand();
  const std::string& refused = transcript.refusedCommand();
  const std::string& refusal = transcript.refusal();
  const std::string said = refusal.empty() ? "" : " (server said: " + refusal + ")";

  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "cannot resolve the SMTP host \"" + settings.host + "\": " + Detail(curlMessage, code);
    case CURLE_COULDNT_CONNECT:
      return "cannot connect to the SMTP server " + server + ": " + Detail(curlMessage, code);
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:  // the silence watchdog
      return "the SMTP server " + server + " timed out " +
             (command.empty() ? std::string("before greeting")
                              : "waiting after \"" + command + "\"") +
             ": " +
             (code == CURLE_ABORTED_BY_CALLBACK
                  ? "nothing heard for " +
                        std::to_string(command == "end of message data" ? settings.dataEndTimeoutMs
                                                                        : settings.readTimeoutMs) +
                        " ms"
                  : Detail(curlMessage, code));
    case CURLE_USE_SSL_FAILED:
      return "the SMTP server " + server +
             " does not offer STARTTLS; nothing was sent without encryption";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "the TLS certificate of the SMTP server " + server +
             " could not be verified: " + Detail(curlMessage, code) +
             " (trust its issuer with the CA file setting)";
    case CURLE_SSL_CACERT_BADFILE:
      return "cannot load the trusted CA certificates: " + Detail(curlMessage, code);
    case CURLE_SSL_CONNECT_ERROR:
      return "the TLS handshake with the SMTP server " + server +
             " failed: " + Detail(curlMessage, code);
    case CURLE_LOGIN_DENIED:
      return "SMTP authentication as \"" + settings.username + "\" failed at " + server + said;
    default:
      break;
  }
  if (StartsWith(refused, "RCPT")) {
    return "the SMTP server " + server + " refused the recipient " + Bracketed(refused) + said;
  }
  if (StartsWith(refused, "MAIL")) {
    return "the SMTP server " + server + " refused the sender " + Bracketed(refused) + said;
  }
  if (StartsWith(refused, "DATA") || refused == "end of message data") {
    return "the SMTP server " + server + " refused the message" + said;
  }
  return "sending mail through " + server + " failed" +
         (command.empty() ? std::string() : " after \"" + command + "\"") + ": " +
         Detail(curlMessage, code) + said;
}

}  // namespace orv::mail
