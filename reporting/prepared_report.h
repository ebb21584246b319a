#pragma once
// A prepared report: device-independent pages of drawn items in millimetres, ready for the
// preview and the exports. Styles, number formats and pictures are pooled and referenced by
// index so a thousand pages stay small.
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "reporting/style.h"

namespace orv::reporting {

enum class ItemKind : unsigned char { Text, Line, Rect, Ellipse, Pie, Picture };

struct DrawItem {
  ItemKind kind = ItemKind::Text;
  bool hasNumber = false;  // Text that shows one number: `number` holds it for spreadsheets
  short style = 0;         // index into PreparedReport::styles
  short format = -1;       // Text with a number: index into PreparedReport::formats, or -1
  int picture = -1;        // Picture: index into PreparedReport::pictures
  float x = 0, y = 0, w = 0, h = 0;  // mm from the paper's top-left; Line: (x,y) to (x+w,y+h)
  float startAngle = 0, spanAngle = 0;  // Pie: degrees, counter-clockwise from 3 o'clock
  double number = 0;
  QString text;

  bool operator==(const DrawItem&) const = default;
};

struct PreparedPage {
  double width = 210, height = 297;  // mm, as printed
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  std::vector<DrawItem> items;

  bool operator==(const PreparedPage&) const = default;
};

// One outline entry: a master row or a group, where it starts, and its parent entry (-1: top).
struct OutlineEntry {
  QString title;
  int page = 0;     // 0-based page index
  double y = 0;     // mm from the paper's top
  int parent = -1;

  bool operator==(const OutlineEntry&) const = default;
};

struct PreparedReport {
  QString title;
  std::vector<TextStyle> styles;
  QStringList formats;              // display formats of numeric texts
  std::vector<QByteArray> pictures; // PNG or JPEG bytes
  std::vector<PreparedPage> pages;
  std::vector<OutlineEntry> outline;
  bool outlineVisible = false;      // whether the preview shows the outline at first

  bool operator==(const PreparedReport&) const = default;

  // Index of `s` in styles, adding it when new (a linear search: called per object, not row).
  int InternStyle(const TextStyle& s);
  // Index of `f` in formats, adding it when new.
  int InternFormat(const QString& f);
};

}  // namespace orv::reporting
