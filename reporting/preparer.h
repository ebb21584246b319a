#pragma once
// Walks a compiled report's bands over its datasets and lays the result out into pages.
// Internal to the engine; callers use Report::Prepare.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "reporting/compiled_report.h"
#include "reporting/prepared_report.h"
#include "reporting/text_metrics.h"

namespace orv::reporting {

class Preparer : public EvalContext {
 public:
  enum class Pass {
    Count,                // the layout's heights only (the first of two passes when TotalPages
                          // is used): no items, no outline, no aggregates
    CountWithAggregates,  // the same keeping the aggregates, for a count that reads one
    Pages,                // everything
  };
  // `totalPages` is what TotalPages reads.
  Preparer(CompiledReport& c, PreparedReport* out, Pass pass, int totalPages);
  // Runs every page template in turn; throws ReportError naming the object at fault.
  void Run();
  int pageCount() const { return finished_; }
  // Whether a Count pass read an aggregate, which it did not keep: its count is to be made
  // again as CountWithAggregates.
  bool readAggregate() const { return readAggregate_; }

  Value Field(int ds, int field) override;
  Value Variable(int index) override;
  Value System(SystemVar v) override;
  Value Aggregate(int slot) override;

 private:
  struct EvalText {
    QString text;
    bool hasNumber = false;
    bool formatted = false;  // the text is the display format applied to the number
    double number = 0;
    double height = 0;  // measured height of a stretched object, mm
  };
  struct GroupState {
    bool outline = false;
    bool reprint = false;
  };
  struct KeepMark {
    int page;
    size_t items;
    double y;
    size_t outline;
    size_t reprints;  // headings open before the block: those opened in it move with it
  };
  struct Cached {
    std::vector<DrawItem> items;
    double height = 0;
  };
  struct LastShown {  // the number or date an object showed last, and its text
    Value::Kind kind = Value::Kind::Null;
    double number = 0;
    QString text;
  };

  // Walk (preparer.cpp).
  // The reader of a field, made at its first read.
  const FieldReader& Reader(int ds, int field);
  void RunDataBand(int band);
  void OpenGroup(int band, int level, bool notFirst);
  void CloseGroups(int band, int from);
  bool PushOutline(int band, int page, double y);
  void PopOutline(bool pushed);

  // Bands (preparer_band.cpp).
  void Evaluate(int band);
  // `v` shown by `format`: FormatValue's text, or the same text again for a number or date
  // object `object` of `band` showed last.
  QString Shown(int band, size_t object, const Value& v, const QString& format);
  double Height(int band);
  void Emit(int band, double top);
  const Cached& Layout(const CompiledObject& co);
  // Shows a band where the page has room, breaking the page first when it has not.
  void ShowBand(int band);
  // Shows a band at the current position without a break (page headers and footers).
  void PlaceBand(int band);
  void ResetAggregates(int band);
  // The style a heading's text takes when it is shown again on a continuation page.
  short RepeatedStyle(int style);

  // Pages (preparer_pages.cpp).
  // Places the page's headers (the report title too `withTitle`: a layout's first page, every
  // notes page) and the first `reprints` open headings (all by default).
  void StartPage(bool withTitle, size_t reprints = SIZE_MAX);
  void FinishPage();
  void Break();
  bool HasContent() const;
  // The closing notes on pages of their own in the report's page frame.
  void RunNotes();
  void PlaceNote(const QString& text, int style, double gapAfter);

  CompiledReport& c_;
  PreparedReport* out_;
  bool countOnly_;
  bool aggregates_;             // accumulate the aggregates
  bool readAggregate_ = false;  // an aggregate was read while they are not accumulated
  int totalPages_;
  TextMeasurer measurer_;
  double today_ = 0, now_ = 0;

  std::vector<int> currentRow_;           // per dataset
  std::vector<std::vector<std::optional<FieldReader>>> readers_;  // per dataset, per field read so far
  int line_ = 0;
  std::vector<EvalText> texts_;           // per object of the band being shown
  // Per band, per object: formatting is a function of the value, so a number or date shown
  // again takes its earlier text (the same characters, which the item pool finds at once).
  std::vector<std::vector<LastShown>> lastShown_;
  std::vector<std::vector<int>> rows_;    // per band: its detail rows for the master row
  std::vector<std::vector<Value>> keys_;  // per band: link key of the master row
  std::vector<std::vector<Value>> groupValues_;
  std::vector<std::vector<GroupState>> groupStates_;
  std::unordered_map<const CompiledObject*, Cached> cache_;

  std::shared_ptr<ItemPool> pool_ = NewItemPool();  // shapes and texts of every page
  const PageLayout* layout_ = nullptr;
  PreparedPage page_;
  int finished_ = 0;  // pages completed
  double y_ = 0, contentTop_ = 0, limit_ = 0;
  // Headings shown again at the top of each new page while open: headers and group headers
  // marked printOnEveryPage, and master rows so marked while their detail rows go on.
  std::vector<int> reprint_;
  bool reprinting_ = false;          // StartPage is showing reprint_ again
  std::vector<short> repeatedStyle_;  // per style: its repeated-heading twin, -1 until needed
  std::vector<int> outlineStack_;
  std::optional<KeepMark> keep_;
  double lastTop_ = 0;             // where the last shown band was placed
};

}  // namespace orv::reporting
