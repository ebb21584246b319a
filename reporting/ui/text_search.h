#pragma once
// Finding text in a prepared report, page by page, for the preview's find button.
#include <QString>

#include "reporting/prepared_report.h"

namespace orv::reporting {

struct TextMatch {
  int page = -1;  // -1: not found
  int item = -1;  // index of the text item on its page
  bool wrapped = false;  // the search went past the last page and started over
  bool found() const { return page >= 0; }
};

// The first text item containing `needle` (any letter case) after item `item` of page `page`
// (item -1: from the page's start), going on to the following pages and then once from the
// first page. An empty needle finds nothing.
TextMatch FindText(const PreparedReport& r, const QString& needle, int page, int item);

}  // namespace orv::reporting
