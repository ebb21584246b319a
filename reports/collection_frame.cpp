#include "reports/collection_frame.h"

#include <cstdio>
#include <system_error>

#include "data/field.h"
#include "reports/report_context.h"
#include "reports/report_options.h"
#include "reports/report_progress.h"
#include "reports/run_warnings.h"
#include "store/branch_folder.h"
#include "store/dm_zr.h"
#include "xbase/error.h"
#include "xbase/names.h"
#include "xbase/expr.h"
#include "xbase/ntx.h"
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

xb::Term SessionsBetween(const std::string& field, const SessionRange& sessions) {
  using xb::Term;
  return Term::Field(field) >= Term::Int(sessions.first) && Term::Field(field) <= Term::Int(sessions.last);
}

}  // namespace

ListTable::ListTable() = default;
ListTable::ListTable(ListTable&&) noexcept = default;
ListTable& ListTable::operator=(ListTable&&) noexcept = default;
ListTable::~ListTable() = default;

RowView ListTable::Row(int i) const { return RowView{rows_[static_cast<size_t>(i)].data(), fields_.get()}; }

CollectionFrame::CollectionFrame(ReportContext& ctx, const ReportOptions& options, RunWarnings& warnings,
                                 FrameParameters params)
    : ctx_(ctx), options_(options), warnings_(warnings), params_(std::move(params)) {}

void CollectionFrame::Run(FrameModule& module, const std::vector<Walk>& walks) {
  data::DbfDataset& branches = ctx_.dm.tblESTBCNFG;
  if (params_.progressParts == ProgressParts::PerWalk)
    ctx_.progress.SetAllTotal(branches.RecordCount() * static_cast<int>(walks.size()));
  while (!branches.Eof()) {
    const Branch branch = ReadBranch();
    module.BranchStarted(branch);
    if (params_.progressParts == ProgressParts::PerMonth) {
      size_t months = 0;
      for (const Walk& w : walks) months += Months(w).size();
      ctx_.progress.SetAllTotal(static_cast<int>(months));
      ctx_.progress.SetAllComplete(0);
    }
    for (size_t i = 0; i < walks.size(); ++i) {
      const BranchWalk walk{branch, walks[i], static_cast<int>(i), FindSessions(branch, walks[i])};
      module.WalkStarted(walk);
      const bool readable =
          branch.folderFound && (walk.walk.sessions == SessionRule::None || !walk.sessions.empty());
      for (const auto& [year, month] : Months(walk.walk)) {
        if (readable) WorkMonth(walk, year, month, module);
        if (params_.progressParts == ProgressParts::PerMonth) ctx_.progress.StepAll();
      }
      if (readable) ReadYearTables(walk, module);
      module.WalkFinished(walk);
      if (params_.progressParts == ProgressParts::PerWalk) ctx_.progress.StepAll();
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
  std::error_code ec;
  b.folderFound = !b.folder.empty() && fs::is_directory(b.folder, ec);
  if (!b.folderFound) warnings_.FolderMissing(b.EST_NO, b.EST_NAME, b.folder);
  // Branch tables are named relative to dbLoc from here on.
  ctx_.dm.dbLoc.SetFolder(QString::fromStdString(b.folder.string()));
  for (const ListTableSpec& spec : params_.listTables) b.lists.push_back(ReadList(b, spec));
  return b;
}

fs::path CollectionFrame::BranchFolder(const QString& estDir) const { return store::BranchFolder(ctx_.dm, estDir); }

void CollectionFrame::Unreadable(const Branch& branch, const fs::path& file, const std::string& reason) {
  warnings_.TableUnreadable(branch.EST_NO, branch.EST_NAME, file, QString::fromStdString(reason));
}

void CollectionFrame::LeftOut(const Branch& branch, const fs::path& file, const xb::MalformedRow& row) {
  if (row.field) {
    warnings_.MalformedField(branch.EST_NO, branch.EST_NAME, file, row.recno, *row.field, row.text);
    return;
  }
  warnings_.Branch(branch.EST_NO, branch.EST_NAME,
                   QStringLiteral("record %1 of %2 holds malformed text; the row was left out")
                       .arg(row.recno)
                       .arg(QString::fromStdString(file.string())));
}

void CollectionFrame::LeftOut(const Branch& branch, const fs::path& file) {
  for (const xb::MalformedRow& row : scanner_.malformed()) LeftOut(branch, file, row);
}

template <typename Read>
bool CollectionFrame::ReadOrWarn(const Branch& branch, const fs::path& file, Read&& read) {
  try {
    read();
    return true;
  } catch (const xb::ExpressionError&) {
    throw;
  } catch (const xb::XBaseError& e) {
    Unreadable(branch, file, e.what());
  } catch (const fs::filesystem_error& e) {
    Unreadable(branch, file, e.what());
  }
  return false;
}

ListTable CollectionFrame::ReadList(const Branch& branch, const ListTableSpec& spec) {
  ListTable list;
  if (!branch.folderFound) return list;  // the folder's warning says it all
  const fs::path file = xb::ResolveInFolder(branch.folder, spec.file);
  if (!xb::FileExistsInFolder(branch.folder, spec.file)) {
    warnings_.TableMissing(branch.EST_NO, branch.EST_NAME, file);
    return list;
  }
  const bool read = ReadOrWarn(branch, file, [&] {
    list.table_ = xb::Table::Open(file, xb::OpenMode::ReadOnly, ctx_.dm.session.options());
    list.fields_ = std::make_unique<RowFields>(*list.table_, spec.fields);
    if (!spec.indexFile.empty())
      xb::NtxIndex::OpenOrBuild(xb::ResolveInFolder(branch.folder, spec.indexFile), *list.table_, spec.indexKey);
    scanner_.Select(*list.table_, nullptr, &list.fields_->check());
    const size_t length = static_cast<size_t>(list.table_->recordLength());
    list.rows_.reserve(scanner_.Count());
    for (uint32_t i = 0; i < scanner_.Count(); ++i) list.rows_.emplace_back(scanner_.Record(i), scanner_.Record(i) + length);
  });
  if (read) LeftOut(branch, file);
  // Never part of a list: a list that could not be read whole is empty.
  return read ? std::move(list) : ListTable{};
}

SessionRange CollectionFrame::FindSessions(const Branch& branch, const Walk& walk) {
  if (walk.sessions == SessionRule::None || !branch.folderFound) return {};
  const bool includeOpen = walk.open == OpenSessions::Kept || options_.IncludeOpenSessions;
  // A single day is one query "DATE_START = <day>" on its year's table.
  SessionTableNotes notes;
  notes.missing = [&](const fs::path& file) { warnings_.TableMissing(branch.EST_NO, branch.EST_NAME, file); };
  notes.unreadable = [&](const fs::path& file, const std::string& why) { Unreadable(branch, file, why); };
  notes.malformed = [&](const fs::path& file, const xb::MalformedRow& row) { LeftOut(branch, file, row); };
  return FindSessionRange(branch.folder, walk.period.start, walk.LastDay(), includeOpen, ctx_.dm.session.options(),
                          scanner_, notes);
}

std::vector<std::pair<int, int>> CollectionFrame::Months(const Walk& walk) {
  std::vector<std::pair<int, int>> out;
  if (walk.months == MonthsWalked::YearOfPeriodStart) {
    for (int m = 1; m <= 12; ++m) out.emplace_back(walk.period.start.Year(), m);
    return out;
  }
  const xb::Date from = walk.period.start;
  const xb::Date to = walk.LastDay();
  const int first = from.Year() * 12 + from.Month() - 1;
  const int last = to.Year() * 12 + to.Month() - 1;
  for (int i = first; i <= last; ++i) out.emplace_back(i / 12, i % 12 + 1);
  return out;
}

xb::Term CollectionFrame::SalesQuery(SessionRule rule, const SessionRange& sessions) const {
  using xb::Term;
  const SalesConditions& c = params_.sales;
  std::optional<Term> q;
  if (rule != SessionRule::None) q = SessionsBetween("SESSION_NO", sessions);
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

bool CollectionFrame::WorkMonth(const BranchWalk& walk, int year, int month, FrameModule& module) {
  const Branch& branch = walk.branch;
  // F5: the month is worked only when its sales table (and every required detail table) exists.
  const std::string salesName = MonthTableName("SLS", year, month);
  if (!xb::FileExistsInFolder(branch.folder, salesName)) return false;
  for (const DetailTableSpec& d : params_.detailTables)
    if (!d.optional && !xb::FileExistsInFolder(branch.folder, MonthTableName(d.prefix.c_str(), year, month)))
      return false;

  const xb::Options& options = ctx_.dm.session.options();
  const fs::path salesPath = xb::ResolveInFolder(branch.folder, salesName);
  std::unique_ptr<xb::Table> sales;
  std::optional<RowFields> fields;
  if (!ReadOrWarn(branch, salesPath, [&] {
        sales = xb::Table::Open(salesPath, xb::OpenMode::ReadOnly, options);
        const xb::Expression checks = xb::Expression::Compile(SalesQuery(walk.walk.sessions, walk.sessions).text(),
                                                              sales->fields(), sales->codec(), sales->options());
        fields.emplace(*sales, params_.salesFields);
        scanner_.Select(*sales, &checks, &fields->check());
      }))
    return false;
  LeftOut(branch, salesPath);

  // F7: detail tables with their BILL_NO index, built when missing or stale, or grouped.
  MonthTables tables(walk, year, month);
  for (const DetailTableSpec& d : params_.detailTables) {
    const std::string name = MonthTableName(d.prefix.c_str(), year, month);
    std::unique_ptr<DetailTable>& detail = tables.details_.emplace_back();
    if (!xb::FileExistsInFolder(branch.folder, name)) continue;  // optional and missing
    const fs::path path = xb::ResolveInFolder(branch.folder, name);
    const bool read = ReadOrWarn(branch, path, [&] {
      if (d.access == DetailTableSpec::Access::Grouped)
        detail = std::make_unique<DetailTable>(path, d.fields, options);
      else
        detail = std::make_unique<DetailTable>(
            path, xb::ResolveInFolder(branch.folder, MonthTableName(d.prefix.c_str(), year, month, ".NTX")),
            d.fields, options);
    });
    if (!read && !d.optional) return false;
    if (detail)
      for (const xb::MalformedRow& row : detail->malformed()) LeftOut(branch, path, row);
  }

  // F6: once per worked month, right after the sales query.
  ReportProgress& progress = ctx_.progress;
  const uint32_t count = scanner_.Count();
  progress.SetSubTotal(static_cast<int>(count));
  progress.SetSubComplete(0);
  progress.SetSubText(params_.progressText + MonthLabel(year, month));
  progress.ProcessPendingEvents();

  module.MonthStarted(tables);
  for (uint32_t i = 0; i < count; ++i) {
    module.CheckRead(RowView{scanner_.Record(i), &*fields}, tables);
    progress.StepSub();
  }
  return true;
}

void CollectionFrame::ReadYearTables(const BranchWalk& walk, FrameModule& module) {
  const Branch& branch = walk.branch;
  for (size_t t = 0; t < params_.yearTables.size(); ++t) {
    const YearTableSpec& spec = params_.yearTables[t];
    std::optional<xb::Term> inRange;
    if (walk.walk.sessions != SessionRule::None) inRange = SessionsBetween(spec.sessionField, walk.sessions);
    for (int year = walk.walk.period.start.Year(); year <= walk.walk.period.end.Year(); ++year) {
      const std::string name = YearTableName(spec.prefix.c_str(), year);
      const fs::path path = xb::ResolveInFolder(branch.folder, name);
      if (!xb::FileExistsInFolder(branch.folder, name)) {
        warnings_.TableMissing(branch.EST_NO, branch.EST_NAME, path);
        continue;
      }
      std::unique_ptr<xb::Table> table;
      std::optional<RowFields> fields;
      if (!ReadOrWarn(branch, path, [&] {
            table = xb::Table::Open(path, xb::OpenMode::ReadOnly, ctx_.dm.session.options());
            std::optional<xb::Expression> rows;
            if (inRange) rows = xb::Expression::Compile(inRange->text(), table->fields(), table->codec(), table->options());
            fields.emplace(*table, spec.fields);
            scanner_.Select(*table, rows ? &*rows : nullptr, &fields->check());
          }))
        continue;
      LeftOut(branch, path);
      for (uint32_t i = 0; i < scanner_.Count(); ++i)
        module.YearRowRead(RowView{scanner_.Record(i), &*fields}, static_cast<int>(t), walk);
    }
  }
}

}  // namespace orv::reports
