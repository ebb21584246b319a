#pragma once
// Where and how a message is submitted.
#include <string>

namespace orv::mail {

// How strictly the connection is protected. Each level below the default weakens it further and
// is only ever chosen by an explicit setting.
enum class Security {
  RequireStartTls,  // STARTTLS must be offered; the certificate must verify for the host name
  SkipVerify,       // STARTTLS must be offered; the certificate is not checked
  AllowPlain,       // STARTTLS when offered (certificate not checked), otherwise plain text
};

struct SmtpSettings {
  std::string host;
  int port = 587;
  std::string username;  // empty: no AUTH
  std::string password;
  std::string caFile;    // optional PEM file of CAs trusted in addition to the system store
  Security security = Security::RequireStartTls;
  int connectTimeoutMs = 10000;  // TCP connection and TLS handshake
  int readTimeoutMs = 10000;     // longest wait for each server reply or for upload progress
  // Longest wait for the reply to the end of the message data. The server may deliver the
  // message while the client waits, so giving up early risks a second copy on a rerun; RFC 5321
  // (4.5.3.2.6) advises 10 minutes.
  int dataEndTimeoutMs = 600000;
};

}  // namespace orv::mail
