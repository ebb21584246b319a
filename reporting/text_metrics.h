#pragma once
// Text geometry shared by the preparation (which measures stretched texts) and the PDF export
// (which draws them), so that wrapped lines fall the same way in both.
#include <memory>
#include <vector>

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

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

// Draws texts into boxes exactly as QPainter::drawText(box, flags, text) does, but shapes each
// distinct text once per font (and wrap width) and draws the kept shape wherever it recurs: a
// report repeats its names, dates and amounts on page after page, and shaping was a third of a
// large PDF export. Kept shapes are bounded (two generations of kMaxShapesPerGeneration, the
// older dropped when the newer fills); a text is kept from its second drawing on, so the many
// texts a report prints once do not push out those that recur. A text that is not one left-to-right line in its box
// (line breaks, tabs, control or right-to-left characters, wrapping onto a second line,
// justified, underlined or struck out) goes to drawText itself.
class TextShapes {
 public:
  static constexpr size_t kMaxShapesPerGeneration = 2048;

  // `fonts` by index; texts are laid out for `painter`'s device. Without `keepShapes` every
  // text goes to drawText. A generation keeps `shapesPerGeneration` shapes (at least one).
  TextShapes(QPainter& painter, std::vector<QFont> fonts, bool keepShapes = true,
             size_t shapesPerGeneration = kMaxShapesPerGeneration);
  ~TextShapes();
  TextShapes(const TextShapes&) = delete;
  TextShapes& operator=(const TextShapes&) = delete;

  // Draws `text` in font `font` with the painter's pen.
  void Draw(int font, int flags, const QRectF& box, const QString& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  bool keepShapes_;
};

}  // namespace orv::reporting
