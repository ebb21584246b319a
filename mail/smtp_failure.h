#pragma once
// Turns a failed libcurl transfer into the sentence a MailError carries.
#include "mail/settings.h"
#include "mail/smtp_transcript.h"

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace orv::mail {

// Names the step that failed from the result code, libcurl's error text and the last command
// and reply of the dialogue.
std::string DescribeFailure(CURLcode code, std::string_view curlMessage,
                            const SmtpTranscript& transcript, const SmtpSettings& settings);

}  // namespace orv::mail
