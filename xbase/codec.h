#pragma once
// Text conversion between a table's code page and UTF-8, through iconv.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace xb {

// The iconv name of the code page a DBF language byte names, or "" when it names none.
std::string CodePageForLanguageByte(uint8_t languageByte);
// The language byte to store for a code page name ("WINDOWS-1252" -> 0x03), or 0.
uint8_t LanguageByteForCodePage(std::string_view codePage);

class Codec {
 public:
  // Throws XBaseError when iconv does not know `codePage`.
  explicit Codec(std::string codePage);
  ~Codec();
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;

  const std::string& codePage() const { return codePage_; }
  // Table bytes -> UTF-8. Bytes the code page does not map become U+FFFD; never throws.
  std::string Decode(std::string_view bytes) const;
  // UTF-8 -> table bytes. Throws XBaseError naming the text when a character has no
  // representation in the code page (data is never silently replaced on write).
  std::string Encode(std::string_view utf8) const;

 private:
  struct Impl;
  std::string codePage_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace xb
