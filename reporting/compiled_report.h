#pragma once
// A template bound to its inputs for one preparation: every expression parsed and resolved
// once, band structure (masters, details, groups, headers and footers) worked out, detail
// indexes built, styles and formats pooled into the prepared report.
#include <deque>
#include <memory>
#include <vector>

#include "reporting/detail_index.h"
#include "reporting/expression.h"
#include "reporting/prepared_report.h"
#include "reporting/report_inputs.h"
#include "reporting/report_template.h"

namespace orv::reporting {

struct CompiledPart {
  QString literal;
  const Expression* expr = nullptr;  // null for a literal run
  QString format;  // the object's display format, else the part's single field's format
};

struct CompiledObject {
  const ReportObject* src = nullptr;
  int style = 0;
  int format = -1;              // pooled display format, for numeric spreadsheet cells
  QString displayFormat;        // the object's format, else its single field's format
  std::vector<CompiledPart> parts;
  const Expression* single = nullptr;  // the text is exactly one [expression]
  bool measure = false;         // a stretched, word-wrapped text: its height follows its text
  int picture = -1;
  int dataset = -1;             // Chart and CrossTab
  int field1 = -1, field2 = -1, field3 = -1;  // category/value or row/column/cell fields
  std::vector<int> extraStyles; // Chart: series colours, axis, labels; CrossTab: header style
};

struct GroupLevel {
  int header = -1;
  int footer = -1;
  const Expression* condition = nullptr;
};

struct AggregateSlot {
  AggregateKind kind = AggregateKind::Sum;
  const Expression* expr = nullptr;
  int argNode = -1;  // -1: counts rows
  double sum = 0, min = 0, max = 0;
  qint64 count = 0;
  void Reset() { sum = min = max = 0; count = 0; }
  void Add(const Value& v);
  Value Result() const;
};

struct CompiledBand {
  const Band* band = nullptr;
  int page = 0;
  std::vector<CompiledObject> objects;
  const Expression* outline = nullptr;
  bool measures = false;   // some object stretches
  // Data bands.
  int dataset = -1;        // -1: prints band->rowCount times
  int parent = -1;
  std::vector<int> children;
  int header = -1, footer = -1;
  std::vector<GroupLevel> groups;  // outermost first
  const DetailIndex* link = nullptr;
  std::vector<int> masterFields;   // link fields in the parent band's dataset
  std::vector<int> preAggregates;  // accumulate before the row is printed
  std::vector<int> postAggregates; // page aggregates: accumulate once the row is placed
  std::vector<int> resetAggregates;  // restart after this band is printed
};

struct PageLayout {
  const PageTemplate* tpl = nullptr;
  int title = -1, summary = -1, pageHeader = -1, pageFooter = -1, columnHeader = -1;
  std::vector<int> masters;
  std::vector<int> pageAggregates;  // restart at each new page
};

struct CompiledVariable {
  QString name;
  Value value;
  const Expression* expr = nullptr;
  int state = 0;  // binding: 0 not yet, 1 in progress, 2 done
};

class CompiledReport {
 public:
  // Binds `t` to `in`, pooling styles, formats and pictures into `out`. Throws ReportError
  // naming the band or object at fault.
  CompiledReport(const ReportTemplate& t, const ReportInputs& in, PreparedReport* out);
  ~CompiledReport();

  std::vector<const DataSource*> datasets;
  std::vector<CompiledVariable> variables;
  std::vector<CompiledBand> bands;
  std::vector<PageLayout> pages;
  std::vector<AggregateSlot> aggregates;
  bool usesTotalPages = false;
  // Closing notes (null when there are none), their pooled styles and the frame they are
  // printed in: the first page's title, header and footer on each of their pages, or a bare
  // A4 page without a template.
  const ClosingNotes* notes = nullptr;
  int noteTitleStyle = -1, noteStyle = -1;
  PageLayout notesLayout;

 private:
  friend class ReportBinder;
  const Expression* Compile(const QString& text, const QString& owner, int band);
  void BuildStructure(int page, int firstBand);
  void CompileBand(int index, PreparedReport* out);
  void CompileObject(CompiledBand& cb, const ReportObject& o, PreparedReport* out,
                     CompiledObject* co);
  void BuildLinks(const ReportInputs& in);
  int DatasetIndex(const QString& name) const;

  void CompileNotes(const ReportTemplate& t, const ReportInputs& in, PreparedReport* out);

  PageTemplate barePage_;
  std::vector<QString> datasetNames_;
  std::vector<int> owner_;  // data band owning each header, footer and group band
  std::deque<Expression> expressions_;
  std::vector<std::unique_ptr<DetailIndex>> indexes_;
};

}  // namespace orv::reporting
