#include "reports/collection_frame.h"

#include <cstdio>

#include "data/field.h"
#include "reports/report_context.h"
#include "reports/report_options.h"
#include "reports/report_progress.h"
#include "store/dm_zr.h"
#include "xbase/names.h"
#include "xbase/query.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace orv::reports {

namespace {

void AndWith(std::optional<xb::Term>* acc, const xb::Term& t) { *acc = *acc ? (**acc && t) : t; }

QString MonthLabel(int year, int month) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d/%02d", month, ((year % 100) + 100) % 100);
  return QString::fromLatin1(buf);
}

}  // namespace

CollectionFrame::CollectionFrame(ReportContext& ctx, const ReportOptions& options, FrameParameters params)
    : ctx_(ctx), options_(options), params_(std::move(params)) {}

void CollectionFrame::Run(FrameModule& module) {
  data::DbfDataset& branches = ctx_.dm.tblESTBCNFG;
  const std::vector<std::pair<int, int>> months = Months();
  while (!branches.Eof()) {
    Branch branch = ReadBranch();
    FindSessions(branch);
    module.BranchStarted(branch);
    if (params_.progressParts == ProgressParts::PerMonth) {
      ctx_.progress.SetAllTotal(static_cast<int>(months.size()));
      ctx_.progress.SetAllComplete(0);
    }
    const bool readable = !branch.folder.empty() &&
                          (params_.sessionRange == SessionRangeRule::None || !branch.sessions.empty());
    for (const auto& [year, month] : months) {
      if (readable) WorkMonth(branch, year, month, module);
      if (params_.progressParts == ProgressParts::PerMonth) ctx_.progress.StepAll();
    }
    module.BranchFinished(branch);
    branches.Next();
    if (params_.progressParts == ProgressParts::PerBranch) ctx_.progress.StepAll();
  }
}

Branch CollectionFrame::ReadBranch() {
  data::DbfDataset& row = ctx_.dm.tblESTBCNFG;
  Branch b;
  b.CEN_NO = row.FieldByName(QStringLiteral("CEN_NO")).AsInteger();
  b.EST_NO = row.FieldByName(QStringLiteral("EST_NO")).AsInteger();
  const QString name = row.FieldByName(QStringLiteral("EST_NAME")).AsString();
  b.EST_NAME = params_.trimBranchName ? name.trimmed() : name;
  b.folder = BranchFolder(row.FieldByName(QStringLiteral("EST_DIR")).AsString());
  // Branch tables are named relative to dbLoc from here on.
  ctx_.dm.dbLoc.SetFolder(QString::fromStdString(b.folder.string()));
  return b;
}

fs::path CollectionFrame::BranchFolder(const QString& estDir) const {
  // With or without a trailing separator the folder is the same; an empty EST_DIR names no
  // folder at all (never the headquarters folder).
  const QString dir = ctx_.dm.settings.MapDrive(estDir.trimmed()).trimmed();
  if (dir.isEmpty()) return {};
  fs::path p(xb::NormalizeFolderText(dir.toStdString()));
  if (p.is_relative()) {
    // Relative folders are relative to the headquarters tables that name them.
    fs::path hq(xb::NormalizeFolderText(ctx_.dm.dbZR.folder().trimmed().toStdString()));
    p = (hq.empty() ? fs::path(".") : hq) / p;
  }
  return xb::ResolvePath(p.lexically_normal());
}

void CollectionFrame::FindSessions(Branch& branch) {
  branch.sessions = {};
  if (params_.sessionRange == SessionRangeRule::Period && !branch.folder.empty())
    branch.sessions = FindSessionRange(branch.folder, ctx_.unit.periodStart, ctx_.unit.periodEnd,
                                       options_.IncludeOpenSessions, ctx_.dm.session.options());
  ctx_.unit.firstSession = branch.sessions.first;
  ctx_.unit.lastSession = branch.sessions.last;
}

std::vector<std::pair<int, int>> CollectionFrame::Months() const {
  std::vector<std::pair<int, int>> out;
  if (params_.months == MonthsWalked::YearOfPeriodStart) {
    for (int m = 1; m <= 12; ++m) out.emplace_back(ctx_.unit.periodStart.Year(), m);
    return out;
  }
  const xb::Date from = ctx_.unit.periodStart, to = ctx_.unit.periodEnd;
  const int first = from.Year() * 12 + from.Month() - 1;
  const int last = to.Year() * 12 + to.Month() - 1;
  for (int i = first; i <= last; ++i) out.emplace_back(i / 12, i % 12 + 1);
  return out;
}

xb::Term CollectionFrame::SalesQuery(const SessionRange& sessions) const {
  using xb::Term;
  const SalesConditions& c = params_.sales;
  std::optional<Term> q;
  if (params_.sessionRange == SessionRangeRule::Period)
    q = Term::Field("SESSION_NO") >= Term::Int(sessions.first) && Term::Field("SESSION_NO") <= Term::Int(sessions.last);
  const bool zeroIn = c.zeroChecks == ZeroChecks::AlwaysIn || options_.IncludeZeroChecks;
  if (!zeroIn) AndWith(&q, !(Term::Field("TOTAL") == Term::Int(0)));
  const std::vector<int64_t>& payOut =
      zeroIn && c.payTypesOutWithZeroChecks ? *c.payTypesOutWithZeroChecks : c.payTypesOut;
  if (!payOut.empty()) AndWith(&q, !Term::AnyOf(Term::Field("PAY_TYPE"), payOut));
  if (c.revenueCentreFilter)
    if (std::optional<Term> rc = options_.RCFilter()) AndWith(&q, *rc);
  if (c.moduleCondition) AndWith(&q, *c.moduleCondition);
  return q ? *q : Term::Bool(true);
}

bool CollectionFrame::WorkMonth(const Branch& branch, int year, int month, FrameModule& module) {
  // F5: the month is worked only when its sales table (and every detail table) exists.
  const std::string salesName = MonthTableName("SLS", year, month);
  if (!xb::FileExistsInFolder(branch.folder, salesName)) return false;
  for (const DetailTableSpec& d : params_.detailTables)
    if (!xb::FileExistsInFolder(branch.folder, MonthTableName(d.prefix.c_str(), year, month))) return false;

  const xb::Options& options = ctx_.dm.session.options();
  auto sales = xb::Table::Open(xb::ResolveInFolder(branch.folder, salesName), xb::OpenMode::ReadOnly, options);
  xb::Query checks(*sales, SalesQuery(branch.sessions).text());
  const RowFields fields(*sales, params_.salesFields);

  // F7: detail tables with their BILL_NO index, built when missing or stale.
  MonthTables tables(branch, year, month);
  for (const DetailTableSpec& d : params_.detailTables)
    tables.details_.push_back(std::make_unique<DetailTable>(
        xb::ResolveInFolder(branch.folder, MonthTableName(d.prefix.c_str(), year, month)),
        xb::ResolveInFolder(branch.folder, MonthTableName(d.prefix.c_str(), year, month, ".NTX")), d.fields,
        options));

  // F6: once per worked month, right after the sales query.
  ReportProgress& progress = ctx_.progress;
  progress.SetSubTotal(static_cast<int>(checks.Count()));
  progress.SetSubComplete(0);
  progress.SetSubText(params_.progressText + MonthLabel(year, month));
  progress.ProcessPendingEvents();

  module.MonthStarted(tables);
  for (checks.First(); !checks.Eof(); checks.Next()) {
    module.CheckRead(RowView{checks.Record(), &fields}, tables);
    progress.StepSub();
  }
  return true;
}

}  // namespace orv::reports
