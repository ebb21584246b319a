#include "mail/ca_bundle.h"

#include "mail/error.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orv::mail {
namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string TrustedCaPem(const std::string& caFile) {
  std::string extra;
  if (!ReadWhole(caFile, extra)) {
    throw MailError("cannot read the CA file \"" + caFile + "\": " + std::strerror(errno));
  }
  if (extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    throw MailError("the CA file \"" + caFile + "\" holds no PEM certificate");
  }
  std::string pem;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // The default CA directory, when libcurl has one, stays in use beside this bundle; a system
  // bundle that cannot be read leaves the extra file and that directory.
  if (info != nullptr && info->age >= CURLVERSION_SEVENTH && info->cainfo != nullptr) {
    ReadWhole(info->cainfo, pem);
  }
  if (!pem.empty() && pem.back() != '\n') pem += '\n';
  pem += extra;
  return pem;
}

}  // namespace orv::mail
