#pragma once
// TdmReport: the base of the report modules. It owns the report object, the in-memory
// datasets every template reads ("Data", "SubData", "Totals", "Companies", and dmZR's
// criteria rows as "ReportFilters"), turns the criteria rows into the branch selection and
// the options, shows the progress window, runs the module's data collection and ends every
// run with a preview, the designer or an export file.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/mem_dataset.h"
#include "reporting/report.h"
#include "reports/core/dataset_source.h"
#include "reports/core/export_file.h"
#include "reports/core/report_kinds.h"
#include "reports/core/report_options.h"
#include "reports/core/report_periods.h"

namespace orv::reports {

struct ReportContext;
class RunWarnings;

// What one run hands its module's collection: the period(s) and the run's warnings.
struct CollectionRun {
  ReportPeriods periods;
  RunWarnings& warnings;
};

class TdmReport {
 public:
  virtual ~TdmReport();
  TdmReport(const TdmReport&) = delete;
  TdmReport& operator=(const TdmReport&) = delete;

  // Runs one report over the period AFromDate .. AToDate (their dates): datasets and options
  // from dmZR.tblFilters, the module's collection, then a preview (AShow) or an export to
  // "<MailReports>/<AFileName>.xls" (AExportType kExportSpreadsheet) or ".pdf" (kExportPdf);
  // kExportNothing (or any other type) exports nothing, and a preview ignores the type. The
  // run's warnings are printed on pages after the report's own, in the preview (which shows
  // them above its pages as well, ReportWindows::ShowPreview) as in an export; an export writes
  // them to standard error too. The cleanup (progress window closed, shared tables closed,
  // datasets rewound) runs before any error leaves. Throws ReportBusyError while another run of
  // this program is under way, CriteriaError for a malformed criterion, ReportRunError for a
  // period (or second period) that ends before it starts or reaches the same two-digit year
  // again (100 years or more), ExportError when the export cannot be written (bad name, missing
  // template, write failure; the target is removed first, so no older file survives), and the
  // engines' errors.
  void DisplayReport(bool AShow, uint8_t AExportType, const QDateTime& AFromDate, const QDateTime& AToDate,
                     const QString& AFileName);
  // The same after storing the second period in dtFromDate2 / dtToDate2 (item sales comparison).
  void DisplayReport(bool AShow, uint8_t AExportType, const QDateTime& AFromDate, const QDateTime& AToDate,
                     const QDateTime& AFromDate2, const QDateTime& AToDate2, const QString& AFileName);
  // The same run exported to each of `AExportTypes` in turn (kExportSpreadsheet, kExportPdf),
  // each as "<MailReports>/<AFileName>" with its extension: one collection and one preparation
  // for all of them. Throws as DisplayReport does; every earlier file is removed first.
  void ExportReport(const std::vector<uint8_t>& AExportTypes, const QDateTime& AFromDate, const QDateTime& AToDate,
                    const QString& AFileName);
  // The same after storing the second period in dtFromDate2 / dtToDate2.
  void ExportReport(const std::vector<uint8_t>& AExportTypes, const QDateTime& AFromDate, const QDateTime& AToDate,
                    const QDateTime& AFromDate2, const QDateTime& AToDate2, const QString& AFileName);
  // Runs DesignExecute, then opens the designer on the report (modal). The datasets keep what
  // the last run left. Throws ReportBusyError while a run is under way.
  void DesignReport();
  // Collects the period AFromDate .. AToDate as an interactive run does (criteria from
  // dmZR.tblFilters, within the current user's rights), then runs DesignExecute and opens the
  // designer, whose preview thus shows the current user's figures. Throws as DisplayReport.
  void DesignReport(const QDateTime& AFromDate, const QDateTime& AToDate);
  // The same after storing the second period in dtFromDate2 / dtToDate2.
  void DesignReport(const QDateTime& AFromDate, const QDateTime& AToDate, const QDateTime& AFromDate2,
                    const QDateTime& AToDate2);
  // Empties every dataset a template reads ("Data", "SubData", "Totals", "Companies",
  // "ReportFilters") and the prepared report: what one user's run left is never shown to the
  // next. Refused (ReportBusyError) while a run is under way.
  void EmptyDatasets();

  const ReportKind& kind() const { return kind_; }
  const ReportOptions& options() const { return options_; }
  // Why the template is unusable ("" when it loaded): missing or malformed file.
  const QString& templateProblem() const { return templateProblem_; }
  // Where the module's template is loaded from: OVReports of the program's folder.
  QString templatePath() const;

  reporting::Report Report;
  data::MemDataset tblData{QStringLiteral("tblData")};
  data::MemDataset tblSubData{QStringLiteral("tblSubData")};
  data::MemDataset tblTotals{QStringLiteral("tblTotals")};
  data::MemDataset tblCompanies{QStringLiteral("tblCompanies")};
  // The criteria rows as the templates print them ("ReportFilters"): dmZR.tblFilters as the
  // run read them, with the companies, branches and revenue centres an interactive run applied.
  data::MemDataset tblReportFilters{QStringLiteral("tblReportFilters")};
  QDateTime dtFromDate2, dtToDate2;

 protected:
  // The base creation step: base fields of the datasets, the report's datasets bound.
  TdmReport(ReportContext& ctx, const ReportKind& kind);

  // A module's data collection (empty in the base).
  virtual void CollectDataExecute(const CollectionRun& run) {}
  // Called after tblData's current row moves (empty in the base), also while the collection
  // appends and while the report is prepared.
  virtual void tblDataAfterScroll() {}
  // Closes the module's own tables and frees what its collection holds; runs at the end of
  // every run, also after an error (empty in the base). Must not throw.
  virtual void ReleaseCollection() noexcept {}
  // Links the detail rows for the report engine after the collection: the base links
  // "SubData" to "Data" on BranchID when the template has the detail band "DetailData1"; a
  // module with its own link (several fields) supplies it instead.
  virtual void LinkDetails();
  // Runs before the designer opens (empty in every module).
  virtual void DesignExecute() {}

  // The template load of a module's creation step: kind().templateFile from the OVReports
  // folder of the program's folder. A missing or malformed file leaves an empty report and
  // is remembered in templateProblem().
  void LoadTemplate();

  // Appends a tblData row with the base fields of a branch (CoID, empty CoName, BranchID,
  // BranchName) and leaves it in Append state for the module's values; the module posts it.
  void AppendBranchRow(int32_t coId, int32_t branchId, const QString& branchName);

  ReportContext& ctx_;

 private:
  // One export of a run: the type and the file it writes.
  struct ExportTarget {
    uint8_t type;
    QString path;
  };
  // How a run ends.
  enum class RunEnd { Preview, Designer, Export };
  void RunReport(RunEnd end, const std::vector<uint8_t>& exportTypes, const QDate& from, const QDate& to,
                 const QString& fileName);
  void SetSecondPeriod(const QDateTime& from2, const QDateTime& to2);
  void PrepareDatasets();
  // Fills tblReportFilters with the Selection block of the criteria rows (SelectionBlock:
  // the report's own criteria, as a reader reads them); an interactive run's rows say what it
  // applied: `companies` (nullopt: those of tblCompanies), the branches tblESTBCNFG selected
  // and `revCenters` (nullopt: all).
  void ShowAppliedCriteria(bool interactive, const std::optional<std::vector<int64_t>>& companies,
                           const std::optional<std::vector<int64_t>>& revCenters);
  void OpenDesigner();
  void FillCompanies(bool interactive);
  void Output(RunEnd end, const std::vector<ExportTarget>& exports, const RunWarnings& warnings);
  void ResumeControls(data::MemDataset& ds);  // ends a suspension PrepareDatasets began
  void Cleanup() noexcept;

  const ReportKind& kind_;
  ReportOptions options_;
  QString templateProblem_;
  DatasetSource dataSource_{QStringLiteral("Data"), tblData};
  DatasetSource subDataSource_{QStringLiteral("SubData"), tblSubData};
  DatasetSource totalsSource_{QStringLiteral("Totals"), tblTotals};
  DatasetSource companiesSource_{QStringLiteral("Companies"), tblCompanies};
  DatasetSource filtersSource_{QStringLiteral("ReportFilters"), tblReportFilters};
  std::vector<data::MemDataset*> suspended_;  // datasets whose view refresh the run holds back
  data::Field *coId_, *branchId_, *branchName_;  // base fields of tblData
};

}  // namespace orv::reports
