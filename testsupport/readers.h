#pragma once
// Independent readers of the exports: python3-xlrd for .xls, poppler's pdftotext for PDF.
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::testsupport {

struct XlsCell {
  enum class Kind { Text, Number, Other };  // Other: booleans, dates, errors (xlrd's repr)
  int sheet = 0, row = 0, col = 0;          // 0-based
  Kind kind = Kind::Other;
  QString text;       // Text: the string as stored; Number: "%.2f"; Other: the value's repr
  double number = 0;  // Number: the value
};

// Every non-empty cell of every sheet, sheet by sheet, row by row. Throws std::runtime_error
// naming the file and xlrd's message when xlrd cannot read it.
std::vector<XlsCell> ReadXls(const std::filesystem::path& file);

// The live rows of a DBF file as python3-dbfread reads them: one line per row, the fields named
// in `fields` (comma-separated, any letter case) trimmed and joined by "|". Throws
// std::runtime_error with dbfread's message when it cannot read the file.
std::vector<std::string> ReadDbfRows(const std::filesystem::path& file, const std::string& fields);

// The text of a PDF as `pdftotext -layout` lays it out. Throws std::runtime_error with
// pdftotext's message when it fails.
QString ReadPdfText(const std::filesystem::path& file);

// The text of each page of a PDF, as ReadPdfText lays it out (pdftotext ends each page with a
// form feed).
std::vector<QString> ReadPdfPages(const std::filesystem::path& file);

// The page count poppler's pdfinfo reads from a PDF's page tree. Throws std::runtime_error with
// pdfinfo's message when it fails.
int PdfPageCount(const std::filesystem::path& file);

// Every word of a PDF with its box in points, as `pdftotext -bbox` gives them (the document's
// creation time left out): two PDFs whose texts are drawn at the same places read the same.
// Throws std::runtime_error with pdftotext's message when it fails.
QString ReadPdfWordBoxes(const std::filesystem::path& file);

// `text` without any white space, so that words a page wraps (or pdftotext lays apart) still
// match.
QString Squeezed(QString text);

}  // namespace orv::testsupport
