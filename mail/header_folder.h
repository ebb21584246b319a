#pragma once
// Writes one header field folded into lines of at most 76 characters, with RFC 2047 encoded
// words for text that is not plain ASCII and RFC 2231 parameters for non-ASCII file names.
#include <string>
#include <string_view>

namespace orv::mail {

class HeaderFolder {
 public:
  // Starts the field "name:".
  explicit HeaderFolder(std::string_view name);

  // Appends a token after a blank, or on a new folded line when it does not fit.
  void Word(std::string_view token);
  // Appends text directly to the previous token (a "," or ";" separator).
  void Glue(std::string_view text);
  // Appends UTF-8 text as "=?UTF-8?B?...?=" words that fill the lines; decoders join adjacent
  // encoded words without the blanks between them, so the text comes back exactly.
  void EncodedText(std::string_view utf8);
  // Appends unstructured text (a subject): as it is when it is short printable ASCII that cannot
  // be mistaken for an encoded word, otherwise as encoded words.
  void Text(std::string_view utf8);
  // Appends a display name: a quoted string when printable ASCII and short enough for a line,
  // otherwise encoded words.
  void Phrase(std::string_view utf8);
  // Appends "; attribute=value", as a quoted string when short printable ASCII, otherwise in
  // RFC 2231 form (UTF-8, percent-encoded, split into numbered sections when long).
  void Parameter(std::string_view attribute, std::string_view utf8);

  // The field with its final CRLF.
  std::string Finish() const;

 private:
  // Puts a blank before the next token, or a fold when width more characters would not fit.
  void Break(std::size_t width);

  std::string text_;
  std::size_t column_;      // characters on the current line
  bool hasToken_ = false;
};

}  // namespace orv::mail
