#include "reporting/xls_export.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <map>
#include <tuple>

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryFile>
#include "fileio/whole_file.h"

#include "reporting/biff_records.h"
#include "reporting/cell_grid.h"
#include "reporting/compound_file.h"
#include "reporting/error.h"

namespace orv::reporting {

namespace {

enum : uint16_t {
  kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031,
  kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293, kPalette = 0x0092, kBoundSheet = 0x0085,
  kDimensions = 0x0200, kRow = 0x0208, kNumber = 0x0203, kRk = 0x027E, kLabelSst = 0x00FD,
  kBlank = 0x0201, kColInfo = 0x007D, kWindow2 = 0x023E, kMergedCells = 0x00E5,
  kHPageBreaks = 0x001B, kHeader = 0x0014, kFooter = 0x0015, kLeftMargin = 0x0026,
  kRightMargin = 0x0027, kTopMargin = 0x0028, kBottomMargin = 0x0029, kSetup = 0x00A1,
  kDateMode = 0x0022,
};

constexpr int kFirstCustomFormat = 164;
constexpr int kFirstCellXf = 16;
constexpr int kPaletteSize = 56;

double MmToInch(double mm) { return mm / 25.4; }

// Column widths are counted in 1/256 of the default font's digit width: Arial 10's "0" is
// 0.556 em, 5.56 points. (Spreadsheets differ in the padding they add; counting the digit at
// its true width keeps a report's columns within its page.)
constexpr double kDigitMm = 5.56 / 72 * 25.4;
unsigned ColumnUnits(double mm) { return static_cast<unsigned>(std::clamp(mm / kDigitMm * 256, 64.0, 65535.0)); }

// A row's height as the ROW record holds it, in twips (1/1440 inch), within the format's range.
uint16_t RowTwips(double mm) { return static_cast<uint16_t>(std::clamp(mm * 1440 / 25.4, 1.0, 8190.0)); }

// Paper size code of the page setup for the common sizes, 0 (printer default) otherwise.
int PaperCode(double w, double h) {
  const double a = std::min(w, h), b = std::max(w, h);
  auto is = [&](double x, double y) { return std::fabs(a - x) < 1 && std::fabs(b - y) < 1; };
  if (is(210, 297)) return 9;
  if (is(297, 420)) return 8;
  if (is(148, 210)) return 11;
  if (is(215.9, 279.4)) return 1;
  if (is(215.9, 355.6)) return 5;
  return 0;
}

// RK encoding of `v` when exact (30-bit integer, integer hundredths, or a double whose low
// 34 bits are zero).
bool ToRk(double v, uint32_t* rk) {
  if (v == std::trunc(v) && std::fabs(v) < (1 << 29)) {
    *rk = (static_cast<uint32_t>(static_cast<int32_t>(v)) << 2) | 0x2;
    return true;
  }
  const double h = v * 100;
  if (h == std::trunc(h) && std::fabs(h) < (1 << 29) && h / 100 == v) {
    *rk = (static_cast<uint32_t>(static_cast<int32_t>(h)) << 2) | 0x3;
    return true;
  }
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  if ((bits & 0x3FFFFFFFFull) == 0) {
    *rk = static_cast<uint32_t>(bits >> 32) & ~0x3u;
    return true;
  }
  return false;
}

// Writes the workbook in one reading of the pages. Plan() lays every page out to learn what
// the globals hold (styles, the shared strings) and each sheet's rows and size, and writes each
// sheet's cells and closing records to a spool as they come; Write() puts the globals and each
// sheet's head before its spooled records. Only one page's cells are held at a time, and the
// stream can follow a file head that needs its size first.
class WorkbookWriter {
 public:
  // `name` names the sheets; `spool` (open for reading and writing, empty) keeps the sheets'
  // records between Plan() and Write().
  WorkbookWriter(const PreparedReport& r, int maxRows, const QString& name, QIODevice& spool)
      : r_(r), layout_(r, maxRows), formatKinds_(FormatKinds(r)), name_(name), spool_(spool) {}

  // Returns the size of the stream Write() writes. Throws ReportError when the spool refuses
  // a write.
  qsizetype Plan() {
    BiffStream spooled(&spool_);
    std::vector<Merged> merged;
    auto endSheet = [&] {
      SheetPlan& s = sheets_.back();
      SheetTail(s, merged, spooled);
      merged.clear();
      BiffStream head(nullptr);
      SheetHead(s, head);
      s.spoolEnd = spooled.size();
      s.size = head.size() + s.spoolEnd - s.spoolStart;
    };
    for (size_t i = 0; i < layout_.pageCount(); ++i) {
      const GridPage& page = layout_.NextPage();
      if (page.startsSheet) {
        if (!sheets_.empty()) endSheet();
        sheets_.push_back({&r_.pages[i], {}, {}, 0, 0, spooled.size(), 0});
      }
      SheetPlan& sheet = sheets_.back();
      if (page.firstRow > 0) sheet.pageBreaks.push_back(page.firstRow);
      for (double h : page.rowHeights) sheet.rowTwips.push_back(RowTwips(h));
      // The cell formats and the shared strings are numbered here, in cell order.
      for (const GridCell& c : page.cells) Cell(c, spooled, merged);
    }
    if (sheets_.empty()) sheets_.push_back({nullptr, {}, {}, 0, 0, 0, 0});
    endSheet();
    if (!spooled.Flush()) throw ReportError(QStringLiteral("cannot keep the spreadsheet's cells: %1").arg(SpoolName()));
    CollectFonts();
    BiffStream globals(nullptr);
    Globals(globals);
    qsizetype at = globals.size();
    for (SheetPlan& sheet : sheets_) {
      sheet.start = at;
      at += sheet.size;
    }
    return at;
  }

  // Writes the stream to `out`, stopping at the first failed write (out.ok() then says so).
  // REQUIRES Plan() first, once. Throws ReportError when the spool cannot be read back or a
  // sheet does not come out as planned.
  void Write(BiffStream& out) {
    Globals(out);
    if (!spool_.seek(0)) throw ReportError(QStringLiteral("cannot read the spreadsheet's cells back: %1").arg(SpoolName()));
    QByteArray piece;
    for (size_t sheet = 0; sheet < sheets_.size() && out.ok(); ++sheet) {
      const SheetPlan& s = sheets_[sheet];
      SheetHead(s, out);
      for (qsizetype left = s.spoolEnd - s.spoolStart; left > 0 && out.ok(); left -= piece.size()) {
        piece = spool_.read(std::min(left, kSpoolPiece));
        if (piece.isEmpty())
          throw ReportError(QStringLiteral("cannot read the spreadsheet's cells back: %1").arg(SpoolName()));
        out.Append(piece);
      }
      const qsizetype end = s.start + s.size;
      if (out.ok() && out.size() != end)
        throw ReportError(QStringLiteral("sheet %1 of the spreadsheet came out at stream offset %2, not %3 as planned")
                              .arg(sheet + 1).arg(out.size()).arg(end));
    }
  }

 private:
  struct Xf {
    TextStyle style;  // as the cell shows it
    int format;       // FORMAT record number
  };
  struct SheetPlan {
    const PreparedPage* firstPage;  // paper and margins; null: the default page
    std::vector<uint16_t> rowTwips;  // row heights
    std::vector<int> pageBreaks;    // rows that start a page (not the sheet's first)
    qsizetype size;                 // bytes from its BOF to its EOF
    qsizetype start = 0;            // stream offset of its BOF
    qsizetype spoolStart, spoolEnd; // its cells and closing records in the spool
  };
  static constexpr qsizetype kSpoolPiece = 1 << 16;  // bytes read back from the spool at once
  using XfKey = std::tuple<short, short, QRgb, bool>;  // a cell's style, format, fill and wholeness
  struct Merged {  // a cell merged over more than itself
    int row, lastRow, col, lastCol;
  };

  // The spool and why it failed, for an error.
  QString SpoolName() const {
    const auto* file = qobject_cast<const QFile*>(&spool_);
    return (file ? file->fileName() + QStringLiteral(": ") : QString()) + spool_.errorString();
  }

  int XfOf(const GridCell& c, bool whole) {
    const XfKey key{c.style, c.format, c.fill, whole};
    auto it = xfIndex_.find(key);
    if (it != xfIndex_.end()) return it->second;
    const int xf = kFirstCellXf + static_cast<int>(xfs_.size());
    xfIndex_.emplace(key, xf);
    xfs_.push_back({CellStyle(r_, c), c.format < 0 ? 0 : kFirstCustomFormat + c.format + (whole ? static_cast<int>(r_.formats.size()) : 0)});
    return xf;
  }

  // `c` is a cell of the page the layout laid out last.
  void Cell(const GridCell& c, BiffStream& out, std::vector<Merged>& merged) {
    const CellValue v = ValueOf(c, layout_.ItemOf(c), formatKinds_);
    BiffBody& b = cellBody_.clear();
    b.u16(c.row).u16(c.col).u16(XfOf(c, v.whole));
    uint32_t rk;
    if (v.kind == CellValue::Kind::Number || v.kind == CellValue::Kind::Date) {
      if (ToRk(v.number, &rk)) out.Record(kRk, b.u32(rk));
      else out.Record(kNumber, b.f64(v.number));
    } else if (v.kind == CellValue::Kind::Text) {
      // Counts a use each time; only Plan()'s uses are written, as the table precedes the cells.
      out.Record(kLabelSst, b.u32(sst_.Add(v.text.left(32767))));
    } else {
      out.Record(kBlank, b);
    }
    if (c.rowSpan > 1 || c.colSpan > 1) merged.push_back({c.row, c.row + c.rowSpan - 1, c.col, c.col + c.colSpan - 1});
  }

  int Colour(const QColor& c) {
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    for (size_t i = 0; i < palette_.size(); ++i)
      if (palette_[i] == rgb) return static_cast<int>(i) + 8;
    if (palette_.size() < kPaletteSize) {
      palette_.push_back(rgb);
      return static_cast<int>(palette_.size()) + 7;
    }
    // More colours than the palette holds: the nearest one.
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const long dr = qRed(palette_[i]) - c.red(), dg = qGreen(palette_[i]) - c.green(),
                 db = qBlue(palette_[i]) - c.blue();
      const long d = dr * dr + dg * dg + db * db;
      if (bestD < 0 || d < bestD) {
        bestD = d;
        best = static_cast<int>(i);
      }
    }
    return best + 8;
  }

  void CollectFonts() {
    for (const Xf& x : xfs_) {
      const TextStyle& s = x.style;
      int found = -1;
      for (size_t i = 0; i < fonts_.size() && found < 0; ++i)
        if (fonts_[i].first == s.font && fonts_[i].second == s.color) found = static_cast<int>(i);
      if (found < 0) {
        fonts_.push_back({s.font, s.color});
        found = static_cast<int>(fonts_.size()) - 1;
      }
      xfFont_.push_back(found);
    }
  }

  static void Bof(uint16_t kind, BiffStream& out) {
    BiffBody b;
    b.u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06);
    out.Record(kBof, b);
  }

  void FontRecord(const FontSpec& f, int colour, BiffStream& out) {
    BiffBody b;
    b.u16(static_cast<unsigned>(std::lround(f.size * 20)));
    b.u16((f.italic ? 0x02 : 0) | (f.strikeout ? 0x08 : 0));
    b.u16(static_cast<unsigned>(colour));
    b.u16(f.bold ? 700 : 400).u16(0).u8(f.underline ? 1 : 0).u8(0).u8(0).u8(0);
    b.text(f.family, true);
    out.Record(kFont, b);
  }

  static int BorderStyle(const Frame& f) { return f.width < 0.4 ? 1 : (f.width < 0.8 ? 2 : 5); }

  void XfRecord(int font, int format, bool style, const TextStyle* s, BiffStream& out) {
    BiffBody b;
    b.u16(static_cast<unsigned>(font)).u16(static_cast<unsigned>(format));
    // Style XFs have no parent (0xFFF); cell XFs hang off the Normal style XF 0.
    b.u16(style ? 0xFFF5 : 0x0001);
    if (!s) {
      b.u8(0x20).u8(0).u8(0).u8(style ? 0xF4 : 0x00);
      b.u32(0).u32(0).u16(0x20C0);
      out.Record(kXf, b);
      return;
    }
    static const int kH[] = {1, 2, 3, 5};
    static const int kV[] = {0, 1, 2};
    b.u8(kH[static_cast<int>(s->hAlign)] | (s->wordWrap ? 0x08 : 0) | (kV[static_cast<int>(s->vAlign)] << 4));
    b.u8(0).u8(0).u8(0xFC);
    const Frame& f = s->frame;
    const int dg = BorderStyle(f);
    const int icv = f.any() ? Colour(f.color) : 0x40;
    const uint32_t border1 = (f.left ? dg : 0) | (f.right ? dg : 0) << 4 | (f.top ? dg : 0) << 8 |
                             (f.bottom ? dg : 0) << 12 | (f.left ? icv : 0) << 16 |
                             (f.right ? icv : 0) << 23;
    const uint32_t border2 = (f.top ? icv : 0) | (f.bottom ? icv : 0) << 7 |
                             (s->fill.isValid() ? 1u : 0u) << 26;
    b.u32(border1).u32(border2);
    const int fore = s->fill.isValid() ? Colour(s->fill) : 0x40;
    b.u16(static_cast<unsigned>(fore | (0x41 << 7)));
    out.Record(kXf, b);
  }

  // The workbook globals; a sheet's BOUNDSHEET holds its planned start (0 before Plan() knows).
  void Globals(BiffStream& out) {
    Bof(0x0005, out);
    out.Record(kCodepage, BiffBody().u16(1200));
    out.Record(kWindow1, BiffBody().u16(0).u16(0).u16(0x4000).u16(0x2800).u16(0x0038)
                             .u16(0).u16(0).u16(1).u16(600));
    out.Record(kDateMode, BiffBody().u16(0));
    // Colours of cells are resolved before the palette is written: FONT to STYLE records go to
    // a side stream first.
    BiffStream body;
    for (const Xf& x : xfs_) {
      const TextStyle& s = x.style;
      Colour(s.color);
      if (s.fill.isValid()) Colour(s.fill);
      if (s.frame.any()) Colour(s.frame.color);
    }
    const FontSpec normal{QStringLiteral("Arial"), 10};
    for (int i = 0; i < 4; ++i) FontRecord(normal, 0x7FFF, body);
    for (const auto& [font, colour] : fonts_) FontRecord(font, Colour(colour), body);
    // Each report format twice: as it stands, then without decimals (for whole figures).
    for (bool whole : {false, true})
      for (qsizetype i = 0; i < r_.formats.size(); ++i)
        body.Record(kFormat, BiffBody().u16(static_cast<unsigned>(kFirstCustomFormat + i + (whole ? r_.formats.size() : 0)))
                                 .text(SpreadsheetFormat(r_.formats[i], whole)));
    for (int i = 0; i < kFirstCellXf - 1; ++i) XfRecord(0, 0, true, nullptr, body);
    XfRecord(0, 0, false, nullptr, body);
    for (size_t i = 0; i < xfs_.size(); ++i) {
      const int rec = xfFont_[i] + 4;  // font record index 4 is never used
      const Xf& x = xfs_[i];
      XfRecord(rec + 1, x.format, false, &x.style, body);
    }
    body.Record(kStyle, BiffBody().u16(0x8000).u8(0).u8(0xFF));
    out.Append(body.data());
    BiffBody pal;
    pal.u16(kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i) {
      const QRgb c = i < static_cast<int>(palette_.size()) ? palette_[i] : 0xFFFFFF;
      pal.u8(qRed(c)).u8(qGreen(c)).u8(qBlue(c)).u8(0);
    }
    out.Record(kPalette, pal);
    for (size_t i = 0; i < sheets_.size(); ++i) {
      BiffBody b;
      b.u32(static_cast<uint32_t>(sheets_[i].start)).u8(0).u8(0).text(SheetName(name_, static_cast<int>(i)), true);
      out.Record(kBoundSheet, b);
    }
    sst_.Write(out);
    out.Record(kEof, QByteArray());
  }

  void SheetHead(const SheetPlan& s, BiffStream& out) {
    Bof(0x0010, out);
    if (!s.pageBreaks.empty()) {
      // At most 1026 breaks fit the format's limit per sheet.
      const size_t n = std::min<size_t>(s.pageBreaks.size(), 1026);
      BiffBody b;
      b.u16(static_cast<unsigned>(n));
      for (size_t i = 0; i < n; ++i) b.u16(static_cast<unsigned>(s.pageBreaks[i])).u16(0).u16(255);
      out.Record(kHPageBreaks, b);
    }
    out.Record(kHeader, QByteArray());
    out.Record(kFooter, QByteArray());
    const PreparedPage page = s.firstPage ? *s.firstPage : PreparedPage{};
    out.Record(kLeftMargin, BiffBody().f64(MmToInch(page.marginLeft)));
    out.Record(kRightMargin, BiffBody().f64(MmToInch(page.marginRight)));
    out.Record(kTopMargin, BiffBody().f64(MmToInch(page.marginTop)));
    out.Record(kBottomMargin, BiffBody().f64(MmToInch(page.marginBottom)));
    const bool portrait = page.height >= page.width;
    out.Record(kSetup, BiffBody().u16(PaperCode(page.width, page.height)).u16(100).u16(1).u16(1)
                           .u16(1).u16(portrait ? 0x02 : 0x00).u16(600).u16(600)
                           .f64(0.3).f64(0.3).u16(1));
    const std::vector<double>& colWidths = s.firstPage ? layout_.colWidths() : kNoColumns;
    for (size_t c = 0; c < colWidths.size(); ++c) {
      out.Record(kColInfo, BiffBody().u16(c).u16(c).u16(ColumnUnits(colWidths[c])).u16(15).u16(0).u16(0));
    }
    const auto rows = static_cast<uint32_t>(s.rowTwips.size());
    const auto cols = static_cast<unsigned>(colWidths.size());
    out.Record(kDimensions, BiffBody().u32(0).u32(rows).u16(0).u16(cols).u16(0));
    BiffBody row;  // reused: a long sheet has a record per row
    for (uint32_t r = 0; r < rows; ++r)
      out.Record(kRow, row.clear().u16(r).u16(0).u16(cols).u16(s.rowTwips[r]).u16(0).u16(0).u32(0x000F0140));
  }

  // What follows a sheet's cells; `merged` are its merged cells in cell order.
  void SheetTail(const SheetPlan& s, const std::vector<Merged>& merged, BiffStream& out) {
    // The first sheet is the selected one.
    out.Record(kWindow2, BiffBody().u16(&s == &sheets_.front() ? 0x06B4 : 0x04B4)
                             .u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u16(0).u16(0));
    for (size_t i = 0; i < merged.size(); i += 1026) {
      const size_t n = std::min<size_t>(1026, merged.size() - i);
      BiffBody b;
      b.u16(static_cast<unsigned>(n));
      for (size_t k = i; k < i + n; ++k) b.u16(merged[k].row).u16(merged[k].lastRow).u16(merged[k].col).u16(merged[k].lastCol);
      out.Record(kMergedCells, b);
    }
    out.Record(kEof, QByteArray());
  }

  static inline const std::vector<double> kNoColumns;

  const PreparedReport& r_;
  GridLayout layout_;
  const std::vector<FormatKind> formatKinds_;
  BiffBody cellBody_;  // a cell's record, reused: cells are most of a sheet's records
  std::vector<SheetPlan> sheets_;
  SharedStrings sst_;
  const QString name_;
  QIODevice& spool_;
  std::vector<Xf> xfs_;
  std::map<XfKey, int> xfIndex_;
  std::vector<int> xfFont_;  // per cell XF: its font
  std::vector<std::pair<FontSpec, QColor>> fonts_;
  std::vector<QRgb> palette_;
};

}  // namespace

QByteArray BuildXlsWorkbook(const PreparedReport& r, int maxRows, const QString& name) {
  QBuffer spool;
  spool.open(QIODevice::ReadWrite);
  WorkbookWriter w(r, maxRows, name.isEmpty() ? r.title : name, spool);
  w.Plan();
  BiffStream out;
  w.Write(out);
  return std::move(out.data());
}

void ExportXls(const PreparedReport& r, const QString& path, int maxRows) {
  // The workbook goes to the file as it is written: its size is planned first, as the
  // compound file's head records it. The sheets' records wait meanwhile in a temporary file
  // beside the target.
  QTemporaryFile spool(path + QStringLiteral(".cells-XXXXXX"));
  fileio::WholeFile f(path);
  auto fail = [&](const QIODevice& device) {
    return ReportError(QString("%1: cannot write the spreadsheet file: %2").arg(path, device.errorString()));
  };
  if (!spool.open()) throw fail(spool);
  WorkbookWriter w(r, maxRows, r.title.isEmpty() ? QFileInfo(path).completeBaseName() : r.title, spool);
  const qsizetype size = w.Plan();
  if (!f.open(QIODevice::WriteOnly)) throw fail(f);
  const QByteArray head = CompoundFileHead(QStringLiteral("Workbook"), size);
  if (f.write(head) != head.size()) throw fail(f);
  BiffStream out(&f);
  w.Write(out);
  if (!out.Flush()) throw fail(f);
  const QByteArray tail(CompoundFileTail(size), '\0');
  if (f.write(tail) != tail.size() || !f.commit()) throw fail(f);
}

}  // namespace orv::reporting
