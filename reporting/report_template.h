#pragma once
// A report template: pages of bands of objects, default font and variables.
#include <vector>

#include <QString>

#include "reporting/band.h"

namespace orv::reporting {

enum class Orientation { Portrait, Landscape };

struct PageTemplate {
  QString name = QStringLiteral("Page1");
  double paperWidth = 210, paperHeight = 297;  // mm, as for portrait (A4)
  Orientation orientation = Orientation::Portrait;
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  std::vector<Band> bands;

  double width() const;   // paper width as printed (swapped for landscape)
  double height() const;
  bool operator==(const PageTemplate&) const = default;
};

struct VariableDef {
  QString name;
  QString expression;  // evaluated when read; "'text'" for a text
  bool operator==(const VariableDef&) const = default;
};

struct ReportTemplate {
  QString name;
  QString title;
  FontSpec defaultFont;  // Arial 10: the designer's default for new objects
  std::vector<VariableDef> variables;
  std::vector<PageTemplate> pages;

  // The band named `name` (any letter case) on any page, or nullptr.
  const Band* FindBand(const QString& name) const;
  // The first DetailData band in page order, or nullptr.
  const Band* FirstDetailBand() const;
  bool isEmpty() const { return pages.empty(); }
  bool operator==(const ReportTemplate&) const = default;
};

}  // namespace orv::reporting
