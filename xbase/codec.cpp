#include "xbase/codec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "xbase/error.h"

namespace xb {

namespace {

struct LanguageEntry {
  uint8_t byte;
  const char* codePage;
};

// Language driver bytes of DBF headers and the code pages they name.
constexpr LanguageEntry kLanguages[] = {
    {0x03, "WINDOWS-1252"}, {0x57, "WINDOWS-1252"}, {0x58, "WINDOWS-1252"}, {0x59, "WINDOWS-1252"},
    {0x01, "CP437"},        {0x02, "CP850"},        {0x64, "CP852"},        {0x65, "CP866"},
    {0x66, "CP865"},        {0x67, "CP861"},        {0x6A, "CP737"},        {0x6B, "CP857"},
    {0x7D, "WINDOWS-1255"}, {0x7E, "WINDOWS-1256"}, {0x7F, "WINDOWS-1257"}, {0xC8, "WINDOWS-1250"},
    {0xC9, "WINDOWS-1251"}, {0xCA, "WINDOWS-1254"}, {0xCB, "WINDOWS-1253"}, {0x26, "CP866"},
};

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

}  // namespace

std::string CodePageForLanguageByte(uint8_t languageByte) {
  for (const auto& e : kLanguages)
    if (e.byte == languageByte) return e.codePage;
  return "";
}

uint8_t LanguageByteForCodePage(std::string_view codePage) {
  std::string wanted = Upper(codePage);
  if (wanted == "CP1252") wanted = "WINDOWS-1252";
  if (wanted == "CP1256") wanted = "WINDOWS-1256";
  for (const auto& e : kLanguages)
    if (wanted == e.codePage) return e.byte;
  return 0;
}

struct Codec::Impl {
  iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
  bool passThrough = false;
  std::mutex mutex;  // iconv descriptors carry shift state
};

Codec::Codec(std::string codePage) : codePage_(std::move(codePage)), impl_(std::make_unique<Impl>()) {
  std::string upper = Upper(codePage_);
  if (upper == "UTF-8" || upper == "UTF8") {
    impl_->passThrough = true;
    return;
  }
  impl_->toUtf8 = iconv_open("UTF-8", codePage_.c_str());
  impl_->fromUtf8 = iconv_open(codePage_.c_str(), "UTF-8");
  if (impl_->toUtf8 == reinterpret_cast<iconv_t>(-1) || impl_->fromUtf8 == reinterpret_cast<iconv_t>(-1)) {
    if (impl_->toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(impl_->toUtf8);
    if (impl_->fromUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(impl_->fromUtf8);
    throw XBaseError("unknown code page \"" + codePage_ + "\"");
  }
}

Codec::~Codec() {
  if (impl_->passThrough) return;
  iconv_close(impl_->toUtf8);
  iconv_close(impl_->fromUtf8);
}

std::string Codec::Decode(std::string_view bytes) const {
  bool ascii = true;
  for (unsigned char c : bytes)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii || impl_->passThrough) return std::string(bytes);
  std::lock_guard<std::mutex> guard(impl_->mutex);
  iconv(impl_->toUtf8, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.resize(bytes.size() * 4 + 8);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t oLeft = out.size();
  while (inLeft > 0) {
    if (iconv(impl_->toUtf8, &in, &inLeft, &o, &oLeft) != static_cast<size_t>(-1)) break;
    if (errno == EILSEQ || errno == EINVAL) {
      // A byte the code page leaves undefined: keep going with the replacement character.
      static const char kReplacement[] = "\xEF\xBF\xBD";
      if (oLeft < 3) break;
      for (int i = 0; i < 3; ++i) *o++ = kReplacement[i];
      oLeft -= 3;
      ++in;
      --inLeft;
      iconv(impl_->toUtf8, nullptr, nullptr, nullptr, nullptr);
    } else {
      break;  // E2BIG cannot happen with 4 bytes per input byte
    }
  }
  out.resize(out.size() - oLeft);
  return out;
}

std::string Codec::Encode(std::string_view utf8) const {
  bool ascii = true;
  for (unsigned char c : utf8)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii || impl_->passThrough) return std::string(utf8);
  std::lock_guard<std::mutex> guard(impl_->mutex);
  iconv(impl_->fromUtf8, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.resize(utf8.size() + 8);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t oLeft = out.size();
  if (iconv(impl_->fromUtf8, &in, &inLeft, &o, &oLeft) == static_cast<size_t>(-1) || inLeft != 0)
    throw XBaseError("the text \"" + std::string(utf8) + "\" cannot be written in code page " + codePage_);
  out.resize(out.size() - oLeft);
  return out;
}

}  // namespace xb
