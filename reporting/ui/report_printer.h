#pragma once
// Printing prepared pages on a QPrinter (a real printer or Qt's PDF output).
#include "reporting/prepared_report.h"

class QPrinter;

namespace orv::reporting {

// Sets `printer`'s paper and orientation to those of the report's first page.
void MatchPaperToReport(const PreparedReport& r, QPrinter& printer);
// Prints pages `from` to `to` (1-based, inclusive; 0 and 0 for all) on `printer`, each at real
// size from the paper's corner, scaled down when the paper is smaller. Returns false when the
// printer cannot be started or a page cannot be added.
bool PrintReport(const PreparedReport& r, QPrinter& printer, int from = 0, int to = 0);

}  // namespace orv::reporting
