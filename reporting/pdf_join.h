#pragma once
// Joins PDF files written by Qt's PDF writer into one document whose pages are theirs in turn:
// a large report is drawn in parts on several threads at once and joined here. The first
// part's objects are copied as they stand (its catalog and document information stay those of
// the whole); the others' objects follow renumbered, without their own catalog, information
// and page tree, their pages hung from the first part's page tree. Page contents, fonts and
// resources are copied byte for byte, so each page shows exactly what its part drew.
//
// What is read of a part: Qt's layout of it, a classic cross-reference table with generation 0
// throughout, a trailer naming /Root and /Info, one page tree node listing every page, and
// streams whose dictionaries end ">>\nstream\n".
#include <QIODevice>
#include <QString>
#include <vector>

namespace orv::reporting {

// Writes the join of `parts` (paths, in page order) to `out`. Throws ReportError naming the
// part when one is not laid out as above or cannot be read, and when `out` refuses a write.
// REQUIRES !parts.empty().
void JoinPdfParts(const std::vector<QString>& parts, QIODevice& out);

}  // namespace orv::reporting
