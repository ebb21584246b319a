// The extra CA file is added to the system's trusted certificates, not put in their place.
#include "mail/ca_bundle.h"
#include "mail/error.h"
#include "test_support.h"
#include "testsupport/temp_folder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace orv::mail {
namespace {

using testing::ReadFile;
using orv::testsupport::TempFolder;
using testing::WriteFile;

TEST(CaBundle, KeepsTheSystemBundleAndAddsTheExtraFile) {
  TempFolder dir;
  const auto made = testing::MakeCertificate(dir.path(), "ca", "localhost", "DNS:localhost");
  const std::string extra = ReadFile(made.cert);
  const std::string pem = TrustedCaPem(made.cert.string());
  EXPECT_EQ(pem.substr(pem.size() - extra.size()), extra);

  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  const std::string system = info->cainfo ? ReadFile(info->cainfo) : std::string();
  if (system.empty()) GTEST_SKIP() << "libcurl names no readable system CA bundle here";
  EXPECT_EQ(pem.substr(0, system.size()), system);
}

TEST(CaBundle, RefusesAFileThatHoldsNoCertificate) {
  TempFolder dir;
  WriteFile(dir.path() / "key-only.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n");
  const std::pair<std::string, std::string> cases[] = {
      {(dir.path() / "key-only.pem").string(), "holds no PEM certificate"},
      {(dir.path() / "missing.pem").string(), "cannot read the CA file"}};
  for (const auto& [path, reason] : cases) {
    try {
      TrustedCaPem(path);
      ADD_FAILURE() << "accepted " << path;
    } catch (const MailError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace orv::mail
