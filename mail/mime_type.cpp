#include "mail/message.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace orv::mail {

std::string_view MimeTypeFor(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension(fileName.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "pdf") return "application/pdf";
  if (extension == "xls") return "application/vnd.ms-excel";
  return "application/octet-stream";
}

}  // namespace orv::mail
