#pragma once
// Turns a Message into the MIME text handed to the server after DATA.
#include "mail/message.h"

#include <chrono>
#include <string>

namespace orv::mail {

// What makes one built message unique: its Date and the token in its Message-ID and boundary.
struct MimeStamp {
  std::chrono::system_clock::time_point date;
  std::string token;  // letters and digits only

  // The current time and a fresh random token.
  static MimeStamp Now();
};

// Checks every header value, address and attachment name; throws MailError naming the field.
void ValidateMessage(const Message& message);

// Validates, then builds multipart/mixed: a text/plain UTF-8 quoted-printable part and one
// base64 part per attachment (read now; an unreadable file is a MailError naming it). CRLF line
// ends, lines of at most 76 characters except for an address longer than a line.
std::string BuildMime(const Message& message, const MimeStamp& stamp);

}  // namespace orv::mail
