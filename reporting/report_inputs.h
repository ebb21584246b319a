#pragma once
// What a caller hands to a preparation besides the template: datasets, variables, links.
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "reporting/data_source.h"

namespace orv::reporting {

struct DatasetBinding {
  QString name;              // the name templates use
  const DataSource* source;  // not owned; must outlive the preparation
};

struct VariableBinding {
  QString name;
  QVariant value;            // used when `isExpression` is false
  QString expression;        // parsed and evaluated when read, e.g. "'Mon, Jan 5, 2015'"
  bool isExpression = false;
};

// Restricts the rows of `dataset`, wherever a band shows it under a master band, to those
// whose `detailFields` equal the master row's `masterFields`.
struct DetailLink {
  QString dataset;
  QStringList masterFields, detailFields;
};

// Paragraphs printed on pages of their own after the template's pages, in the frame of the
// template's first page: its page header and footer, counted in TotalPages. A run's notes,
// such as what it could not read.
struct ClosingNotes {
  QString title;
  QStringList paragraphs;
  bool empty() const { return title.isEmpty() && paragraphs.isEmpty(); }
};

struct ReportInputs {
  std::vector<DatasetBinding> datasets;
  std::vector<VariableBinding> variables;
  std::vector<DetailLink> links;
  bool outlineVisible = false;
  ClosingNotes notes;
};

}  // namespace orv::reporting
