#pragma once
// The report object: a template, the datasets and variables it reads, and the prepared pages
// with their exports. One Report per report module; not shared between threads.
#include <QString>
#include <QStringList>
#include <QVariant>

#include "reporting/data_source.h"
#include "reporting/prepared_report.h"
#include "reporting/report_inputs.h"
#include "reporting/report_template.h"

namespace orv::reporting {

class Report {
 public:
  // ---- template ----
  // Loads a ".fr3" template; a missing file leaves an empty report without an error. Throws
  // ReportError "<file>:<line>: <reason>" for a malformed file (the current template stays).
  void LoadFromFile(const QString& path);
  // Saves the template (temporary file renamed over `path`); throws ReportError on failure.
  void SaveToFile(const QString& path) const;
  const ReportTemplate& reportTemplate() const { return template_; }
  ReportTemplate& reportTemplate() { return template_; }
  void SetTemplate(ReportTemplate t) {
    template_ = std::move(t);
    prepared_ = {};
    isPrepared_ = false;
  }
  // Whether a band named `name` exists (any letter case).
  bool HasBand(const QString& name) const { return template_.FindBand(name) != nullptr; }
  // Whether a band named `name` exists and is a DetailData band.
  bool HasDetailBand(const QString& name) const;
  // The first DetailData band in page order, or nullptr.
  const Band* FirstDetailBand() const { return template_.FirstDetailBand(); }

  // ---- inputs ----
  // Binds `source` under its own name, or under `name`; replaces an earlier binding of that
  // name. The source is not owned and must outlive Prepare.
  void SetDataSource(const DataSource* source);
  void SetDataSource(const QString& name, const DataSource* source);
  void ClearDataSources() { inputs_.datasets.clear(); }
  // Sets a variable to a value (a text stays a text).
  void SetVariable(const QString& name, const QVariant& value);
  // Sets a variable to an expression evaluated where it is read ("'Mon, Jan 5, 2015'").
  void SetVariableExpression(const QString& name, const QString& expression);
  // Shows only the rows of `dataset` whose `detailFields` equal the master row's
  // `masterFields` wherever a detail band shows it; replaces a link the band declares.
  void SetDetailLink(const QString& dataset, const QStringList& masterFields,
                     const QStringList& detailFields);
  void ClearDetailLinks() { inputs_.links.clear(); }
  // Whether the preview opens with the outline shown.
  void SetOutlineVisible(bool visible) { inputs_.outlineVisible = visible; }
  // Notes printed after the template's pages in its page frame (none when empty); they stay
  // until replaced.
  void SetClosingNotes(ClosingNotes notes) { inputs_.notes = std::move(notes); }

  // ---- output ----
  // Prepares the pages afresh (two passes when TotalPages is used). Throws ReportError naming
  // the band or object at fault; the previous prepared report is cleared first.
  const PreparedReport& Prepare();
  const PreparedReport& prepared() const { return prepared_; }
  // Forgets the prepared pages (the next export or preview prepares afresh).
  void ClearPrepared() {
    prepared_ = {};
    isPrepared_ = false;
  }
  // Export the last prepared report (preparing first when there is none). Each writes a
  // temporary file renamed over `path`; throws ReportError and leaves no partial file.
  void ExportPdf(const QString& path);
  void ExportXls(const QString& path);
  void ExportSpreadsheetXml(const QString& path);

 private:
  void EnsurePrepared();
  ReportTemplate template_;
  ReportInputs inputs_;
  PreparedReport prepared_;
  bool isPrepared_ = false;
};

}  // namespace orv::reporting
