#pragma once
// One e-mail as the caller describes it; mime_builder.h turns it into the text that is sent.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv::mail {

struct Mailbox {
  std::string name;     // display name, UTF-8, may be empty
  std::string address;  // local@domain, ASCII
};

struct Attachment {
  std::filesystem::path path;  // read when the message is built
  std::string displayName;     // UTF-8 file name shown to the recipient; empty: path's file name
};

struct Message {
  std::string fromName;
  std::string fromAddress;
  std::vector<Mailbox> recipients;
  std::string subject;  // UTF-8
  std::string body;     // UTF-8 plain text, LF or CRLF line ends
  std::vector<Attachment> attachments;
};

// MIME type for a file name by its extension, ignoring case: application/pdf,
// application/vnd.ms-excel or application/octet-stream.
std::string_view MimeTypeFor(std::string_view fileName);

}  // namespace orv::mail
