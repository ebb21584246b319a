#pragma once
// How a report object looks: font, colours, frame and alignment. Lengths are millimetres.
#include <QColor>
#include <QString>

namespace orv::reporting {

struct FontSpec {
  QString family = QStringLiteral("Arial");
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool operator==(const FontSpec&) const = default;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

struct Frame {
  bool left = false, top = false, right = false, bottom = false;
  double width = 0.2;              // mm
  QColor color = QColor(0, 0, 0);
  bool any() const { return left || top || right || bottom; }
  bool operator==(const Frame&) const = default;
};

struct TextStyle {
  FontSpec font;
  QColor color = QColor(0, 0, 0);  // text colour; the line colour of lines and shapes
  QColor fill;                     // invalid: no fill
  Frame frame;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = false;
  // Drawn by a chart (its bars, legend and labels): part of a picture, so the spreadsheets
  // leave it out of their cells.
  bool chartPart = false;
  // A heading shown again at the top of a continuation page: the spreadsheets keep the first
  // showing only, so each record stays one row and a column sums each figure once.
  bool repeatedHeading = false;
  bool operator==(const TextStyle&) const = default;
};

}  // namespace orv::reporting
