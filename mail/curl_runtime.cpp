#include "mail/curl_runtime.h"

#include "mail/error.h"

#include <curl/curl.h>

#include <string>

namespace orv::mail {
namespace {

// Its destructor runs at exit, after everything that used libcurl in this process.
class CurlRuntime {
 public:
  CurlRuntime() : code_(curl_global_init(CURL_GLOBAL_DEFAULT)) {}
  ~CurlRuntime() {
    if (code_ == CURLE_OK) curl_global_cleanup();
  }
  CurlRuntime(const CurlRuntime&) = delete;
  CurlRuntime& operator=(const CurlRuntime&) = delete;

  CURLcode code() const { return code_; }

 private:
  CURLcode code_;
};

}  // namespace

void EnsureCurlRuntime() {
  static const CurlRuntime runtime;
  if (runtime.code() != CURLE_OK) {
    throw MailError(std::string("cannot initialise libcurl: ") + curl_easy_strerror(runtime.code()));
  }
}

}  // namespace orv::mail
