#pragma once
// Charts and cross tables laid out as plain drawn items, relative to the object's top-left.
#include <vector>

#include "reporting/compiled_report.h"
#include "reporting/data_source.h"
#include "reporting/prepared_report.h"

namespace orv::reporting {

// A bar, line or pie chart of the object's value field per category over all rows of `src`
// (rows of one category are added up; categories keep their first-seen order).
void LayoutChart(const CompiledObject& co, const DataSource& src, std::vector<DrawItem>* items);

// A cross table: one row per distinct row-field value, one column per distinct column-field
// value (both sorted), cells summing the cell field, with a total column and row. Returns the
// table's height in mm.
double LayoutCrossTab(const CompiledObject& co, const DataSource& src, std::vector<DrawItem>* items);

}  // namespace orv::reporting
