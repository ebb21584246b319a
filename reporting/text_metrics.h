#pragma once
// Text geometry shared by the preparation (which measures stretched texts) and the PDF export
// (which draws them), so that wrapped lines fall the same way in both.
#include <memory>
#include <vector>

#include <QFont>
#include <QString>

#include "reporting/style.h"

namespace orv::reporting {

constexpr double kTextPadX = 0.5;  // mm between a text and its box, left and right
constexpr double kTextPadY = 0.3;  // mm above and below

// The QFont of a font spec.
QFont MakeFont(const FontSpec& f);
// Qt alignment flags of a style (word wrap included).
int TextFlags(const TextStyle& s);

// Measures wrapped texts per style; fonts and metrics are built once per style.
class TextMeasurer {
 public:
  // Throws ReportError when no QGuiApplication exists (fonts need one).
  explicit TextMeasurer(const std::vector<TextStyle>& styles);
  ~TextMeasurer();
  // Height in mm that `text` needs in a box `widthMm` wide, padding included.
  double Height(int style, double widthMm, const QString& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace orv::reporting
