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
};

}  // namespace orv::mail
