#pragma once
// One object on a band. A flat record: each kind reads the fields its comment names.
#include <QByteArray>
#include <QString>

#include "reporting/style.h"

namespace orv::reporting {

enum class ObjectKind { Text, Line, Shape, Picture, Chart, CrossTab };
enum class ShapeKind { Rectangle, Ellipse };
enum class ChartKind { Bar, Line, Pie };

struct ReportObject {
  ObjectKind kind = ObjectKind::Text;
  QString name;
  // Position on the band in mm; a Line runs from (left, top) to (left+width, top+height).
  double left = 0, top = 0, width = 0, height = 0;
  // Text: the text with [expressions], its display format, whether the band grows to fit it.
  QString text;
  QString format;
  bool stretch = false;
  // Text, Line, Shape, CrossTab: font, colours, frame (its width is the line width), alignment.
  TextStyle style;
  // Shape.
  ShapeKind shape = ShapeKind::Rectangle;
  // Picture: PNG or JPEG bytes, drawn keeping their aspect ratio when keepAspect.
  QByteArray image;
  bool keepAspect = true;
  // Chart and CrossTab: the dataset read; Chart: category and value fields.
  ChartKind chart = ChartKind::Bar;
  QString dataset;
  QString categoryField, valueField;
  // CrossTab: row, column and summed cell fields, cell size in mm.
  QString rowField, columnField, cellField;
  double cellWidth = 25, cellHeight = 6;

  bool operator==(const ReportObject&) const = default;
};

}  // namespace orv::reporting
