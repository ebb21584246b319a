#include "reports/core/report_module.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <functional>
#include <utility>

#include "data/xb_date.h"
#include "reporting/error.h"
#include "reporting/pdf_export.h"
#include "reporting/xls_export.h"
#include "reports/core/branch_selection.h"
#include "reports/filters/criteria.h"
#include "reports/filters/selection_block.h"
#include "reports/core/export_file.h"
#include "reports/core/report_context.h"
#include "reports/core/report_errors.h"
#include "reports/core/report_progress.h"
#include "reports/core/report_windows.h"
#include "reports/core/run_warnings.h"
#include "store/branch_folder.h"
#include "store/common.h"
#include "store/dm_zr.h"

namespace orv::reports {

namespace {

// Gives the memory the collection freed back to the system. Its threads freed tables and rooms
// into their own pools, in pieces the preparation and the exports (on other threads, in other
// sizes) hardly reuse, so what they took was added on top of it.
void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// Characters of a printed criterion: the branches a run applied may be many more than a
// criteria row holds.
constexpr int kAppliedCriterionLimit = 4000;

void CheckNotBusy(const ReportContext& ctx) {
  if (ctx.runUnderWay)
    throw ReportBusyError(QStringLiteral("A report is still being produced; wait until it has finished "
                                         "before starting another"));
}

// Marks a run (or a designer session) as under way for every module of the program.
class RunFlag {
 public:
  explicit RunFlag(ReportContext& ctx) : ctx_(ctx) {
    CheckNotBusy(ctx);
    ctx.runUnderWay = true;
  }
  ~RunFlag() { ctx_.runUnderWay = false; }
  RunFlag(const RunFlag&) = delete;
  RunFlag& operator=(const RunFlag&) = delete;

 private:
  ReportContext& ctx_;
};

// Whole months from `from` to `to` (a month counts once its day is reached).
int WholeMonthsBetween(const QDate& from, const QDate& to) {
  int months = (to.year() - from.year()) * 12 + to.month() - from.month();
  if (to.day() < from.day()) --months;
  return std::max(0, months);
}

// Branch tables are named by two-digit years: a period that reaches the same two-digit year
// again would read each such table twice. A period that ends before it starts is a mistake too.
void CheckPeriod(const QDate& from, const QDate& to) {
  if (from > to)
    throw ReportRunError(QStringLiteral("The report period starts on %1, after it ends on %2")
                             .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
  if (to.year() - from.year() >= 100)
    throw ReportRunError(QStringLiteral("The report period %1 - %2 is too long: branch tables are named by two-digit "
                                        "years, so a period must end within 100 years of its start")
                             .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
}

QString Trimmed(const char* text) { return QString::fromUtf8(text).trimmed(); }

// What the printed criteria say for a list that selects everything, and for one that selects
// nothing (an empty list would read as "nothing ticked": everything).
const QString kAppliedAll = QLatin1String(kSelectionAll);
const QString kAppliedNone = QStringLiteral("none");

QString AppliedListText(const std::vector<int64_t>& numbers) {
  if (numbers.empty()) return kAppliedNone;
  QStringList texts;
  for (int64_t n : numbers) texts << QString::number(n);
  return texts.join(u',');
}

}  // namespace

ProgramPaths ProgramPaths::ForProgramFolder(const QString& programFolder) {
  const QDir dir(programFolder);
  const QString templates = dir.filePath(QStringLiteral("OVReports"));
  return ProgramPaths{templates, dir.filePath(QStringLiteral("MailReports")), templates};
}

TdmReport::TdmReport(ReportContext& ctx, const ReportKind& kind) : ctx_(ctx), kind_(kind) {
  using data::FieldType;
  tblCompanies.AddField(QStringLiteral("CoID"), FieldType::Int32);
  tblCompanies.AddField(QStringLiteral("CoName"), FieldType::String, 30);

  coId_ = &tblData.AddField(QStringLiteral("CoID"), FieldType::Int32);
  data::LookupDef coName;
  coName.keys = QStringList{QStringLiteral("CoID")};
  coName.source = &tblCompanies;
  coName.sourceKeys = QStringList{QStringLiteral("CoID")};
  coName.resultField = QStringLiteral("CoName");
  tblData.AddLookupField(QStringLiteral("CoName"), FieldType::String, 30, coName);
  branchId_ = &tblData.AddField(QStringLiteral("BranchID"), FieldType::Int32);
  branchName_ = &tblData.AddField(QStringLiteral("BranchName"), FieldType::String, 30);
  tblData.AfterScroll = [this](data::Dataset&) { tblDataAfterScroll(); };

  tblSubData.AddField(QStringLiteral("BranchID"), FieldType::Int32);

  tblReportFilters.AddField(QStringLiteral("FilterName"), FieldType::String, kCriterionNameLimit);
  tblReportFilters.AddField(QStringLiteral("Filter"), FieldType::String, kAppliedCriterionLimit);
  Report.SetDataSource(&dataSource_);
  Report.SetDataSource(&subDataSource_);
  Report.SetDataSource(&totalsSource_);
  Report.SetDataSource(&companiesSource_);
  Report.SetDataSource(&filtersSource_);
}

TdmReport::~TdmReport() = default;

QString TdmReport::templatePath() const {
  return QDir(ctx_.paths.templates).filePath(QString::fromUtf8(kind_.templateFile));
}

void TdmReport::LoadTemplate() {
  const QString path = templatePath();
  if (!QFileInfo(path).isFile()) {
    Report.SetTemplate({});
    templateProblem_ = QStringLiteral("The report template %1 is missing.").arg(path);
    return;
  }
  try {
    Report.LoadFromFile(path);
    templateProblem_.clear();
  } catch (const reporting::ReportError& e) {
    Report.SetTemplate({});
    templateProblem_ = QStringLiteral("The report template %1 cannot be read: %2").arg(path, QString::fromUtf8(e.what()));
  }
}

void TdmReport::DisplayReport(bool AShow, uint8_t AExportType, const QDateTime& AFromDate, const QDateTime& AToDate,
                              const QString& AFileName) {
  RunFlag flag(ctx_);
  RunReport(AShow ? RunEnd::Preview : RunEnd::Export, {AExportType}, AFromDate.date(), AToDate.date(), AFileName);
}

void TdmReport::ExportReport(const std::vector<uint8_t>& AExportTypes, const QDateTime& AFromDate,
                             const QDateTime& AToDate, const QString& AFileName) {
  RunFlag flag(ctx_);
  RunReport(RunEnd::Export, AExportTypes, AFromDate.date(), AToDate.date(), AFileName);
}

void TdmReport::DisplayReport(bool AShow, uint8_t AExportType, const QDateTime& AFromDate, const QDateTime& AToDate,
                              const QDateTime& AFromDate2, const QDateTime& AToDate2, const QString& AFileName) {
  SetSecondPeriod(AFromDate2, AToDate2);
  DisplayReport(AShow, AExportType, AFromDate, AToDate, AFileName);
}

void TdmReport::ExportReport(const std::vector<uint8_t>& AExportTypes, const QDateTime& AFromDate,
                             const QDateTime& AToDate, const QDateTime& AFromDate2, const QDateTime& AToDate2,
                             const QString& AFileName) {
  SetSecondPeriod(AFromDate2, AToDate2);
  ExportReport(AExportTypes, AFromDate, AToDate, AFileName);
}

void TdmReport::SetSecondPeriod(const QDateTime& from2, const QDateTime& to2) {
  CheckNotBusy(ctx_);  // the run under way keeps its second period
  if (from2.date().isValid() && to2.date().isValid()) CheckPeriod(from2.date(), to2.date());
  dtFromDate2 = from2;
  dtToDate2 = to2;
}

void TdmReport::DesignReport() {
  RunFlag flag(ctx_);
  OpenDesigner();
}

void TdmReport::DesignReport(const QDateTime& AFromDate, const QDateTime& AToDate) {
  RunFlag flag(ctx_);
  RunReport(RunEnd::Designer, {}, AFromDate.date(), AToDate.date(), {});
}

void TdmReport::DesignReport(const QDateTime& AFromDate, const QDateTime& AToDate, const QDateTime& AFromDate2,
                             const QDateTime& AToDate2) {
  SetSecondPeriod(AFromDate2, AToDate2);
  DesignReport(AFromDate, AToDate);
}

void TdmReport::OpenDesigner() {
  DesignExecute();
  ctx_.windows.ShowDesigner(Report, {&dataSource_, &subDataSource_, &totalsSource_, &companiesSource_, &filtersSource_},
                            ctx_.paths.designerFolder, QString::fromUtf8(kind_.templateFile));
}

void TdmReport::EmptyDatasets() {
  CheckNotBusy(ctx_);
  tblSubData.ClearMasterLink();
  tblData.ClearMasterLink();
  for (data::MemDataset* ds : {&tblSubData, &tblData, &tblCompanies, &tblReportFilters}) ds->CreateDataSet();
  tblTotals.Close();
  if (tblTotals.FieldCount() > 0) tblTotals.CreateDataSet();
  Report.ClearPrepared();
}

void TdmReport::RunReport(RunEnd end, const std::vector<uint8_t>& exportTypes, const QDate& from, const QDate& to,
                          const QString& fileName) {
  if (!from.isValid() || !to.isValid() || from.year() < 1 || to.year() > 9999)
    throw ReportRunError(QStringLiteral("The report period needs a valid first and last date"));
  CheckPeriod(from, to);

  // Where the run ends: an export removes its earlier file before anything else can fail, so
  // a file left from an earlier run is never taken for this one's.
  std::vector<ExportTarget> exports;
  if (end == RunEnd::Export) {
    for (uint8_t type : exportTypes)
      if (std::optional<QString> path = ExportPath(ctx_.paths.mailReports, type, fileName)) {
        RemoveOldExport(*path);
        exports.push_back({type, *path});
      }
    for (const ExportTarget& target : exports) {
      if (!templateProblem_.isEmpty())
        throw ExportError(QStringLiteral("Nothing was exported to %1: %2").arg(target.path, templateProblem_));
      if (!QFileInfo(ctx_.paths.mailReports).isDir())
        throw ExportError(QStringLiteral("Cannot export to %1: the folder %2 does not exist")
                              .arg(target.path, ctx_.paths.mailReports));
    }
  } else if (!templateProblem_.isEmpty() && end == RunEnd::Preview) {
    ctx_.windows.ShowWarning(templateProblem_ + QStringLiteral(" The report is shown without its layout."));
  }

  // Every criterion is read before any table is opened: a malformed one changes nothing.
  const bool interactive = end != RunEnd::Export;
  const CriteriaRows rows(ctx_.dm.tblFilters);
  const std::optional<std::vector<int64_t>> companies = rows.List(kCritCompanies);
  const std::optional<xb::Term> selection = BranchSelection(
      {companies, rows.List(kCritBranches), interactive, ctx_.session.UserCompanies, ctx_.session.UserBranches});
  ReportOptions options = ReadReportOptions(rows, interactive, ctx_.session.UserRevCenters, options_);
  options.branchesLimited = selection.has_value();

  ReportPeriods periods{{data::ToXbDate(from), data::ToXbDate(to)}, std::nullopt};
  if (dtFromDate2.date().isValid() && dtToDate2.date().isValid())
    periods.second = RunPeriod{data::ToXbDate(dtFromDate2.date()), data::ToXbDate(dtToDate2.date())};
  RunWarnings warnings(store::FolderOf(ctx_.dm.dbZR));

  ReportProgress& progress = ctx_.progress;
  progress.SetAllTotal(WholeMonthsBetween(from, to) + 1);
  progress.SetAllComplete(0);
  progress.SetSubTotal(0);
  progress.SetSubComplete(0);
  progress.SetSubText({});
  progress.Show();

  struct CleanupOnExit {
    TdmReport* self;
    ~CleanupOnExit() { self->Cleanup(); }
  } cleanup{this};

  PrepareDatasets();
  options_ = std::move(options);
  if (ctx_.dm.tblFilters.active()) ctx_.dm.tblFilters.First();
  data::DbfDataset& branches = ctx_.dm.tblESTBCNFG;
  branches.Requery(selection);
  FillCompanies(interactive);
  ShowAppliedCriteria(interactive, interactive ? WithinRights(companies, ctx_.session.UserCompanies) : companies,
                      options_.revCenters);
  progress.SetAllTotal(branches.RecordCount());

  CollectDataExecute(CollectionRun{periods, warnings});
  // The collection's memory is freed by now (its frame has ended): handed back before the
  // report is laid out and exported.
  ReturnFreedMemory();

  ResumeControls(tblCompanies);
  if (tblData.indexFieldNames().isEmpty()) tblData.SetIndexFieldNames(QStringLiteral("CoID; BranchID"));
  LinkDetails();
  ResumeControls(tblData);
  ResumeControls(tblSubData);

  // The figures are read: the progress goes before the preview opens over it.
  progress.Hide();
  Output(end, exports, warnings);
}

void TdmReport::PrepareDatasets() {
  for (data::MemDataset* ds : {&tblSubData, &tblData, &tblCompanies}) {
    ds->DisableControls();
    suspended_.push_back(ds);
    ds->Close();
  }
  tblSubData.ClearMasterLink();
  tblData.ClearMasterLink();
  tblCompanies.CreateDataSet();
  tblData.CreateDataSet();
  tblSubData.CreateDataSet();
  tblReportFilters.CreateDataSet();
  tblTotals.Close();
  if (tblTotals.FieldCount() > 0) tblTotals.CreateDataSet();
}

void TdmReport::FillCompanies(bool interactive) {
  // An interactive run lists only the companies the user may see; an export run (the mail
  // engine never loads rights) lists every company.
  data::DbfDataset& companies = ctx_.dm.tblCENTCNFG;
  companies.Requery(interactive ? ctx_.session.UserCompanies.Condition("CEN_NO") : std::nullopt);
  data::Field& cenNo = companies.FieldByName(QStringLiteral("CEN_NO"));
  data::Field& cenName = companies.FieldByName(QStringLiteral("CEN_NAME"));
  data::Field& coId = tblCompanies.FieldByName(QStringLiteral("CoID"));
  data::Field& coName = tblCompanies.FieldByName(QStringLiteral("CoName"));
  for (companies.First(); !companies.Eof(); companies.Next()) {
    tblCompanies.Append();
    coId.SetAsInteger(cenNo.AsInteger());
    coName.SetAsString(cenName.AsString().trimmed());
    tblCompanies.Post();
  }
}

void TdmReport::ShowAppliedCriteria(bool interactive, const std::optional<std::vector<int64_t>>& companies,
                                    const std::optional<std::vector<int64_t>>& revCenters) {
  std::vector<CriterionRow> stored;
  data::MemDataset& criteria = ctx_.dm.tblFilters;
  if (criteria.active()) {
    const int name = criteria.FieldByName(QStringLiteral("FilterName")).index();
    const int value = criteria.FieldByName(QStringLiteral("Filter")).index();
    for (int row = 0; row < criteria.RecordCount(); ++row)
      stored.push_back({criteria.ValueAt(row, name).toString(), criteria.ValueAt(row, value).toString()});
  }
  std::vector<std::pair<QString, QString>> rows;
  for (CriterionRow& r : SelectionBlock(kind_.key, stored)) rows.emplace_back(std::move(r.name), std::move(r.value));
  if (interactive) {
    // What the run applied, not what was ticked: a criterion narrowed to the rights, or the
    // rights standing in for one left empty, would otherwise print something else.
    std::vector<int64_t> companyNumbers;
    if (companies) {
      companyNumbers = *companies;
    } else {
      const data::Field& coId = tblCompanies.FieldByName(QStringLiteral("CoID"));
      for (int row = 0; row < tblCompanies.RecordCount(); ++row)
        companyNumbers.push_back(tblCompanies.ValueAt(row, coId.index()).toLongLong());
    }
    std::vector<int64_t> branchNumbers;
    data::DbfDataset& branches = ctx_.dm.tblESTBCNFG;
    const data::Field& estNo = branches.FieldByName(QStringLiteral("EST_NO"));
    for (branches.First(); !branches.Eof(); branches.Next()) branchNumbers.push_back(estNo.AsInteger());
    branches.First();
    const std::pair<const char*, QString> applied[] = {
        {kCritCompanies, AppliedListText(companyNumbers)},
        {kCritBranches, AppliedListText(branchNumbers)},
        {kCritRevCenters, revCenters ? AppliedListText(*revCenters) : kAppliedAll}};
    // Each where the window writes it: after the dates, in this order.
    auto at = std::find_if(rows.begin(), rows.end(), [](const auto& r) {
      return r.first != QLatin1String(kCritDate) && r.first != QLatin1String(kCritDate2);
    });
    for (const auto& [criterion, text] : applied) {
      const QLatin1String name(criterion);
      auto found = std::find_if(rows.begin(), rows.end(), [name](const auto& r) { return r.first == name; });
      if (found != rows.end()) {
        found->second = text;
        at = found + 1;
      } else {
        at = rows.insert(at, {QString(name), text}) + 1;
      }
    }
  }
  data::Field& nameField = tblReportFilters.FieldByName(QStringLiteral("FilterName"));
  data::Field& valueField = tblReportFilters.FieldByName(QStringLiteral("Filter"));
  for (const auto& [name, value] : rows) {
    tblReportFilters.Append();
    nameField.SetAsString(name);
    valueField.SetAsString(value);
    tblReportFilters.Post();
  }
}

void TdmReport::AppendBranchRow(int32_t coId, int32_t branchId, const QString& branchName) {
  tblData.Append();
  coId_->SetAsInteger(coId);
  branchId_->SetAsInteger(branchId);
  branchName_->SetAsString(branchName);
}

void TdmReport::LinkDetails() {
  // The report engine shows each branch's detail rows under it; the datasets stay unlinked so
  // the report reads every detail row once.
  Report.ClearDetailLinks();
  if (Report.HasDetailBand(QStringLiteral("DetailData1"))) {
    Report.SetDetailLink(QStringLiteral("SubData"), {QStringLiteral("BranchID")}, {QStringLiteral("BranchID")});
    tblSubData.SetIndexFieldNames(QStringLiteral("BranchID"));
  }
}

void TdmReport::Output(RunEnd end, const std::vector<ExportTarget>& exports, const RunWarnings& warnings) {
  // The warnings are laid out with the report's own pages, so the preview and everything
  // exported from it carry the same pages, counted in the page total.
  SetRunWarningsNotes(Report, warnings);
  if (end == RunEnd::Designer) {
    // The designer shows no pages of the run: its warnings come first, in a box.
    if (!warnings.empty()) ctx_.windows.ShowWarning(RunWarningsText(warnings.messages()));
    OpenDesigner();
    return;
  }
  const bool show = end == RunEnd::Preview;
  if (!show) {
    // A mailed report says which branches it could not read, as does the engine's output.
    for (const QString& m : warnings.messages()) std::fprintf(stderr, "warning: %s\n", m.toLocal8Bit().constData());
    if (exports.empty()) return;  // an export type without a file: nothing is written
  }
  Report.Prepare();
  if (show) {
    ctx_.windows.ShowPreview(Report, Trimmed(kind_.displayName), warnings.messages());
    return;
  }
  // The exports only read the prepared pages: they are written side by side.
  const reporting::PreparedReport& pages = Report.prepared();
  std::vector<std::function<void()>> writes;
  for (const ExportTarget& target : exports)
    writes.push_back([&pages, target] {
      try {
        if (target.type == kExportSpreadsheet)
          reporting::ExportXls(pages, target.path);
        else
          reporting::ExportPdf(pages, target.path);
      } catch (const reporting::ReportError& e) {
        throw ExportError(QStringLiteral("Cannot write %1: %2").arg(target.path, QString::fromUtf8(e.what())));
      }
    });
  WriteAtOnce(writes);
}

void TdmReport::ResumeControls(data::MemDataset& ds) {
  auto it = std::find(suspended_.begin(), suspended_.end(), &ds);
  if (it == suspended_.end()) return;
  suspended_.erase(it);
  ds.EnableControls();
}

void TdmReport::Cleanup() noexcept {
  auto guarded = [](auto&& step) {
    try {
      step();
    } catch (...) {
      // Cleanup goes on; the run's own error (if any) is the one the caller sees.
    }
  };
  guarded([&] { ReleaseCollection(); });
  guarded([&] { ctx_.progress.Hide(); });
  guarded([&] { tblTotals.Close(); });
  guarded([&] { ctx_.dm.tblZR.Close(); });
  guarded([&] { ctx_.dm.tblESTBCNFG.Close(); });
  guarded([&] { ctx_.dm.tblCENTCNFG.Close(); });
  while (!suspended_.empty()) guarded([&] { ResumeControls(*suspended_.front()); });
  guarded([&] {
    if (tblData.active()) tblData.First();
  });
  guarded([&] {
    if (tblSubData.active()) tblSubData.First();
  });
}

}  // namespace orv::reports
