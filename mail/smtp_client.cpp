#include "mail/smtp_client.h"

#include "mail/ca_bundle.h"
#include "mail/curl_runtime.h"
#include "mail/error.h"
#include "mail/mime_builder.h"
#include "mail/smtp_failure.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace orv::mail {
namespace {

// libcurl renamed the option in 8.2 after shipping it with a misspelt name.
#if LIBCURL_VERSION_NUM >= 0x080200
constexpr CURLoption kRcptAllowFails = CURLOPT_MAIL_RCPT_ALLOWFAILS;
#else
constexpr CURLoption kRcptAllowFails = CURLOPT_MAIL_RCPT_ALLLOWFAILS;
#endif

// Upload throughput below which even a huge message is given up (16 KiB/s).
constexpr long long kSlowestBytesPerSecond = 16 * 1024;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using StringList = std::unique_ptr<curl_slist, ListDeleter>;

// What libcurl reads as the upload: the built message.
struct Upload {
  const std::string* data;
  std::size_t offset = 0;
};

std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->data->size() - upload->offset);
  std::memcpy(buffer, upload->data->data() + upload->offset, n);
  upload->offset += n;
  return n;
}

int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto* transcript = static_cast<SmtpTranscript*>(user);
  const std::string_view chunk(data, size);
  switch (type) {
    case CURLINFO_SSL_DATA_IN: transcript->Heard(); break;
    case CURLINFO_TEXT: transcript->Add(SmtpTranscript::Kind::Note, chunk); break;
    case CURLINFO_HEADER_OUT: transcript->Add(SmtpTranscript::Kind::Sent, chunk); break;
    case CURLINFO_HEADER_IN: transcript->Add(SmtpTranscript::Kind::Received, chunk); break;
    case CURLINFO_DATA_OUT: transcript->Add(SmtpTranscript::Kind::Body, chunk); break;
    default: break;  // TLS records and anything else are not dialogue
  }
  return 0;
}

// The silence watchdog: it gives up once the server has been silent (no reply, no TLS record,
// no upload progress) for longer than the wait the dialogue is in allows: the read time-out,
// or after the whole message has gone out, the data-end time-out. libcurl's own reply limit
// cannot tell the two apart, and after a failure it sends QUIT and waits for the reply as long
// again; this bounds both.
struct Watchdog {
  SmtpTranscript* transcript;
  std::chrono::milliseconds readLimit;
  std::chrono::milliseconds dataEndLimit;
  curl_off_t messageBytes = 0;
  curl_off_t uploaded = 0;
  std::chrono::steady_clock::time_point lastUpload = std::chrono::steady_clock::now();

  bool AwaitingDataEnd() const {
    return uploaded >= messageBytes && transcript->awaitingReply() &&
           transcript->lastCommand() == "end of message data";
  }
};

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadedNow) {
  auto* watchdog = static_cast<Watchdog*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (uploadedNow != watchdog->uploaded) {
    watchdog->uploaded = uploadedNow;
    watchdog->lastUpload = now;
  }
  const auto lastSign = std::max(watchdog->lastUpload, watchdog->transcript->lastHeard());
  const auto limit = watchdog->AwaitingDataEnd() ? watchdog->dataEndLimit : watchdog->readLimit;
  return now - lastSign > limit ? 1 : 0;
}

template <typename Value>
void Set(CURL* handle, CURLoption option, Value value, const char* name) {
  const CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) {
    throw MailError(std::string("libcurl refused the option ") + name + ": " +
                    curl_easy_strerror(code));
  }
}

void CheckSettings(const SmtpSettings& settings) {
  if (settings.host.empty()) throw MailError("the SMTP host is not set");
  const bool hostOk = std::all_of(settings.host.begin(), settings.host.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '-' || c == ':';
  });
  if (!hostOk) throw MailError("the SMTP host \"" + settings.host + "\" is not a host name");
  if (settings.port < 1 || settings.port > 65535) {
    throw MailError("the SMTP port " + std::to_string(settings.port) + " is not between 1 and 65535");
  }
  if (settings.connectTimeoutMs <= 0 || settings.readTimeoutMs <= 0 || settings.dataEndTimeoutMs <= 0) {
    throw MailError("the SMTP time-outs must be positive");
  }
}

std::string ServerUrl(const SmtpSettings& settings) {
  const bool ipv6 = settings.host.find(':') != std::string::npos;
  return "smtp://" + (ipv6 ? "[" + settings.host + "]" : settings.host) + ":" +
         std::to_string(settings.port);
}

// Encryption: except with AllowPlain, libcurl stops when STARTTLS is not offered, so neither
// AUTH nor MAIL is ever sent in the clear. libcurl's CA file option would replace the system
// bundle, so an extra CA file goes in as a blob holding both (see ca_bundle.h).
void SetSecurity(CURL* h, const SmtpSettings& settings, curl_blob& caBlob, const std::string& trusted) {
  const bool verify = settings.security == Security::RequireStartTls;
  Set(h, CURLOPT_USE_SSL,
      static_cast<long>(settings.security == Security::AllowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL),
      "USE_SSL");
  Set(h, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L, "SSL_VERIFYPEER");
  Set(h, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L, "SSL_VERIFYHOST");
  if (!trusted.empty()) {
    caBlob.data = const_cast<char*>(trusted.data());
    caBlob.len = trusted.size();
    caBlob.flags = CURL_BLOB_COPY;
    Set(h, CURLOPT_CAINFO_BLOB, &caBlob, "CAINFO_BLOB");
  }
  if (!settings.username.empty()) {
    Set(h, CURLOPT_USERNAME, settings.username.c_str(), "USERNAME");
    Set(h, CURLOPT_PASSWORD, settings.password.c_str(), "PASSWORD");
  }
}

// Time limits. The connect time-out bounds the TCP connection and the TLS handshake. Every reply,
// from the greeting to the one after the body, must come within the read time-out of its
// command (the reply to the end of the data within the data-end time-out), and an upload that
// moves no byte for the read time-out is abandoned: the watchdog keeps these, libcurl's own
// limits are set to the longest of them. The overall limit only stops a server that trickles: it
// allows a read time-out per command, the data-end wait and the message at 16 KiB/s.
void SetTimeouts(CURL* h, const SmtpSettings& settings, std::size_t recipients,
                 std::size_t messageBytes) {
  const long longestMs = std::max(settings.readTimeoutMs, settings.dataEndTimeoutMs);
  const long longestSeconds = std::max(1L, (longestMs + 999L) / 1000L);
  Set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs),
      "CONNECTTIMEOUT_MS");
#if LIBCURL_VERSION_NUM >= 0x080600
  Set(h, CURLOPT_SERVER_RESPONSE_TIMEOUT_MS, longestMs, "SERVER_RESPONSE_TIMEOUT_MS");
#else
  Set(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, longestSeconds, "SERVER_RESPONSE_TIMEOUT");
#endif
  Set(h, CURLOPT_LOW_SPEED_LIMIT, 1L, "LOW_SPEED_LIMIT");
  Set(h, CURLOPT_LOW_SPEED_TIME, longestSeconds, "LOW_SPEED_TIME");
  const long long commands = 8 + static_cast<long long>(recipients);
  const long long overallMs = settings.connectTimeoutMs + commands * settings.readTimeoutMs +
                              settings.dataEndTimeoutMs +
                              static_cast<long long>(messageBytes) * 1000 / kSlowestBytesPerSecond;
  Set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(overallMs), "TIMEOUT_MS");
}

}  // namespace

void SendMail(const SmtpSettings& settings, const Message& message, const ProtocolTrace& trace) {
  // Everything that can be refused is refused before a connection is made.
  CheckSettings(settings);
  const std::string mime = BuildMime(message, MimeStamp::Now());
  const std::string trusted = settings.caFile.empty() ? std::string() : TrustedCaPem(settings.caFile);

  EnsureCurlRuntime();
  EasyHandle easy(curl_easy_init());
  if (!easy) throw MailError("cannot create a libcurl handle");
  CURL* h = easy.get();

  const std::string url = ServerUrl(settings);
  Set(h, CURLOPT_URL, url.c_str(), "URL");
#if LIBCURL_VERSION_NUM >= 0x075500
  Set(h, CURLOPT_PROTOCOLS_STR, "smtp", "PROTOCOLS_STR");
#else
  Set(h, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_SMTP), "PROTOCOLS");
#endif
  Set(h, CURLOPT_NOSIGNAL, 1L, "NOSIGNAL");
  // One connection per message, closed (with QUIT) inside the transfer, where the watchdog still
  // bounds the wait, rather than later when the handle is cleaned up.
  Set(h, CURLOPT_FORBID_REUSE, 1L, "FORBID_REUSE");
  curl_blob caBlob{};
  SetSecurity(h, settings, caBlob, trusted);
  SetTimeouts(h, settings, message.recipients.size(), mime.size());

  // Envelope: every recipient must be accepted, or nothing is sent.
  const std::string from = "<" + message.fromAddress + ">";
  Set(h, CURLOPT_MAIL_FROM, from.c_str(), "MAIL_FROM");
  StringList recipients;
  for (const Mailbox& box : message.recipients) {
    const std::string rcpt = "<" + box.address + ">";
    curl_slist* grown = curl_slist_append(recipients.get(), rcpt.c_str());
    if (grown == nullptr) throw MailError("out of memory building the recipient list");
    recipients.release();
    recipients.reset(grown);
  }
  Set(h, CURLOPT_MAIL_RCPT, recipients.get(), "MAIL_RCPT");
  Set(h, kRcptAllowFails, 0L, "MAIL_RCPT_ALLOWFAILS");

  Upload upload{&mime};
  Set(h, CURLOPT_UPLOAD, 1L, "UPLOAD");
  Set(h, CURLOPT_READFUNCTION, &ReadUpload, "READFUNCTION");
  Set(h, CURLOPT_READDATA, &upload, "READDATA");
  Set(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mime.size()), "INFILESIZE_LARGE");

  // The dialogue is always followed, for the error message; the caller's trace is optional.
  SmtpTranscript transcript(trace);
  Set(h, CURLOPT_DEBUGFUNCTION, &OnDebug, "DEBUGFUNCTION");
  Set(h, CURLOPT_DEBUGDATA, &transcript, "DEBUGDATA");
  Set(h, CURLOPT_VERBOSE, 1L, "VERBOSE");
  // The connection phase is libcurl's (its connect time-out); the watchdog never cuts it short.
  Watchdog watchdog{&transcript,
                    std::chrono::milliseconds(std::max(settings.connectTimeoutMs, settings.readTimeoutMs)),
                    std::chrono::milliseconds(settings.dataEndTimeoutMs), static_cast<curl_off_t>(mime.size())};
  Set(h, CURLOPT_XFERINFOFUNCTION, &OnProgress, "XFERINFOFUNCTION");
  Set(h, CURLOPT_XFERINFODATA, &watchdog, "XFERINFODATA");
  Set(h, CURLOPT_NOPROGRESS, 0L, "NOPROGRESS");
  char errorText[CURL_ERROR_SIZE] = {};
  Set(h, CURLOPT_ERRORBUFFER, errorText, "ERRORBUFFER");

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    throw MailError(DescribeFailure(code, errorText, transcript, settings));
  }
}

}  // namespace orv::mail
