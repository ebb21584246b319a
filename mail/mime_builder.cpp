#include "mail/mime_builder.h"

#include "mail/base64.h"
#include "mail/error.h"
#include "mail/header_folder.h"
#include "mail/quoted_printable.h"
#include "mail/validation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>

namespace orv::mail {
namespace {

std::string DisplayName(const Attachment& attachment) {
  return attachment.displayName.empty() ? attachment.path.filename().string()
                                        : attachment.displayName;
}

// RFC 5322 date in local time with its offset, e.g. "Tue, 14 Nov 2023 22:13:20 +0100".
std::string FormatDate(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long offset = local.tm_gmtoff / 60;
  const long absOffset = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                absOffset / 60, absOffset % 60);
  return text;
}

std::string ReadAttachment(const Attachment& attachment) {
  std::ifstream in(attachment.path, std::ios::binary);
  if (!in) {
    throw MailError("cannot read attachment \"" + attachment.path.string() +
                    "\": " + std::strerror(errno));
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw MailError("cannot read attachment \"" + attachment.path.string() + "\"");
  return bytes;
}

std::string Mailboxes(std::string_view field, const std::vector<Mailbox>& boxes) {
  HeaderFolder header(field);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (i > 0) header.Glue(",");
    if (!boxes[i].name.empty()) header.Phrase(boxes[i].name);
    header.Word("<" + boxes[i].address + ">");
  }
  return header.Finish();
}

}  // namespace

MimeStamp MimeStamp::Now() {
  std::random_device device;
  std::string token;
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 24; ++i) token += kDigits[device() % 36];
  return {std::chrono::system_clock::now(), token};
}

void ValidateMessage(const Message& message) {
  CheckHeaderText("sender name", message.fromName);
  CheckAddress("sender address", message.fromAddress);
  if (message.recipients.empty()) throw MailError("the message has no recipients");
  for (std::size_t i = 0; i < message.recipients.size(); ++i) {
    const std::string which = "recipient " + std::to_string(i + 1);
    CheckHeaderText(which + " name", message.recipients[i].name);
    CheckAddress(which + " address", message.recipients[i].address);
  }
  CheckHeaderText("subject", message.subject);
  if (!IsValidUtf8(message.body)) throw MailError("the message body is not valid UTF-8");
  for (std::size_t i = 0; i < message.attachments.size(); ++i) {
    const std::string which = "attachment " + std::to_string(i + 1);
    if (message.attachments[i].path.empty()) throw MailError(which + " has no file path");
    const std::string name = DisplayName(message.attachments[i]);
    CheckHeaderText(which + " name", name);
    if (name.empty()) throw MailError(which + " has no file name");
  }
}

std::string BuildMime(const Message& message, const MimeStamp& stamp) {
  ValidateMessage(message);
  // Base64 and quoted-printable output never contains "=_", so this boundary cannot occur in
  // any part.
  const std::string boundary = "=_orv_" + stamp.token;
  const std::string domain = message.fromAddress.substr(message.fromAddress.rfind('@') + 1);

  std::string out;
  out += "Date: " + FormatDate(stamp.date) + "\r\n";
  out += Mailboxes("From", {{message.fromName, message.fromAddress}});
  out += Mailboxes("To", message.recipients);
  HeaderFolder subject("Subject");
  subject.Text(message.subject);
  out += subject.Finish();
  out += "Message-ID: <" + stamp.token + "@" + domain + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n";
  out += "\r\n";
  out += "This is a multi-part message in MIME format.\r\n";

  out += "\r\n--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
  out += QuotedPrintableEncode(message.body);

  out += "\r\n--" + boundary;
  for (const Attachment& attachment : message.attachments) {
    const std::string name = DisplayName(attachment);
    const std::string bytes = ReadAttachment(attachment);
    out += "\r\n";
    HeaderFolder type("Content-Type");
    type.Word(MimeTypeFor(name));
    type.Parameter("name", name);
    out += type.Finish();
    out += "Content-Transfer-Encoding: base64\r\n";
    HeaderFolder disposition("Content-Disposition");
    disposition.Word("attachment");
    disposition.Parameter("filename", name);
    out += disposition.Finish();
    out += "\r\n";
    // The encoded lines end in CRLF already; that CRLF opens the next delimiter.
    out += Base64EncodeLines(bytes, 76);
    if (bytes.empty()) out += "\r\n";
    out += "--" + boundary;
  }
  out += "--\r\n";
  return out;
}

}  // namespace orv::mail
