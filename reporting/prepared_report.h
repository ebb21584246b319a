#pragma once
// A prepared report: device-independent pages of drawn items in millimetres, ready for the
// preview and the exports. Styles, number formats and pictures are pooled and referenced by
// index, and the items of a page are kept compactly (page_items.h), so a thousand pages with
// their detail rows stay small.
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "reporting/page_items.h"
#include "reporting/style.h"

namespace orv::reporting {

struct PreparedPage {
  double width = 210, height = 297;  // mm, as printed
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  PageItems items;  // built one by one when painted or exported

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
