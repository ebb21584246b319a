#pragma once
// PDF export through Qt's PDF writer: selectable text with embedded font subsets, compressed
// streams, creator "Orvenstar Reports".
#include <QString>
#include <cstddef>

#include "reporting/prepared_report.h"

namespace orv::reporting {

// How the export shapes its texts: ReuseShapes shapes each distinct text once per font;
// ShapeEach has Qt lay out every text it draws afresh (slower; what the other is checked by).
enum class PdfTextShaping { ReuseShapes, ShapeEach };

// Writes `r` to `path` (temporary file renamed over it). Throws ReportError on failure and
// leaves neither a partial file nor a changed older one. An empty report gives one blank page.
// A long report is drawn in `parts` runs of pages at once, each on a thread of its own into a
// temporary file beside `path`, and the parts are joined (pdf_join.h); 0 takes as many parts
// as the processor cores this process may use, one for every kMinPdfPagesPerPart pages and
// kMaxPdfParts at most.
void ExportPdf(const PreparedReport& r, const QString& path,
               PdfTextShaping shaping = PdfTextShaping::ReuseShapes, size_t parts = 0);

// Fewer pages than this are not worth a part of their own: each part starts its own writer,
// fonts and shapes, and adds 1 to 3 MB to the peak. At 25, session sales by taxes (227 dense
// pages) is drawn in eight parts on eight cores.
inline constexpr size_t kMinPdfPagesPerPart = 25;
// Each part has its own fonts and embeds its own subsets of them. On an idle eight-core machine
// a year of refunds (960 pages) took 1.2 s in eight parts against 1.7 s in three, with the same
// peak (the parts share one bound on kept shapes); on a busy machine more parts gain nothing,
// and the cores the process may use bound them first.
inline constexpr size_t kMaxPdfParts = 8;

// Qt's PDF writer takes two 10 MB buffers for every page it compresses. With the allocator's
// defaults each page hands that memory back to the system and asks for it again, which costs
// more than drawing the page. A program that exports PDF calls this once at start: blocks under
// 32 MB come from the heap, and up to 64 MB freed at its top is kept for reuse. Process-wide
// (glibc's mallopt); the library never calls it itself.
void KeepMemoryForPdfPages();

}  // namespace orv::reporting
