#pragma once
// What the report tests share: a generated chain with its ledger, the program around the
// report modules (the program runtime with headless progress and recorded windows), the
// criteria rows, and the ledger's answer to "what should branch sales show". The QApplication
// comes from testsupport's main.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "reporting/report.h"
#include "reports/filters/criteria.h"
#include "reports/core/program_runtime.h"
#include "reports/core/run_warnings.h"
#include "testsupport/qt_print.h"
#include "testsupport/stderr_capture.h"
#include "testsupport/temp_folder.h"
#include "tools/chain/chain.h"

namespace orv::reports::test {

// ---- the ledger ----

// One CSV file of the ledger (RFC 4180), read whole.
class Csv {
 public:
  explicit Csv(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (quoted) {
        if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') cell += '"', ++i;
        else if (c == '"') quoted = false;
        else cell += c;
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        row.push_back(std::move(cell));
        cell.clear();
      } else if (c == '\n') {
        row.push_back(std::move(cell));
        cell.clear();
        rows_.push_back(std::move(row));
        row.clear();
      } else if (c != '\r') {
        cell += c;
      }
    }
    if (!cell.empty() || !row.empty()) {
      row.push_back(cell);
      rows_.push_back(row);
    }
    header_ = rows_.front();
    rows_.erase(rows_.begin());
  }
  int Col(const std::string& name) const {
    for (size_t i = 0; i < header_.size(); ++i)
      if (header_[i] == name) return static_cast<int>(i);
    throw std::runtime_error("no column " + name);
  }
  const std::vector<std::string>& header() const { return header_; }
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// "12.50" -> 1250 (the ledger writes every decimal).
inline int64_t Cents(const std::string& s) {
  if (s.empty()) return 0;
  const bool neg = s[0] == '-';
  int64_t whole = 0, frac = 0;
  int fracDigits = 0;
  bool dot = false;
  for (size_t i = neg ? 1 : 0; i < s.size(); ++i) {
    if (s[i] == '.') dot = true;
    else if (dot) frac = frac * 10 + (s[i] - '0'), ++fracDigits;
    else whole = whole * 10 + (s[i] - '0');
  }
  while (fracDigits < 2) frac *= 10, ++fracDigits;
  const int64_t v = whole * 100 + frac;
  return neg ? -v : v;
}

inline QDate Ymd(const std::string& s) { return QDate::fromString(QString::fromStdString(s), QStringLiteral("yyyyMMdd")); }

// The live rows of one ledger CSV ("payments" for ledger/payments.csv), in the file's order (the
// generator writes each table's rows in record order). A row reads its cells by column name and
// stays valid when the LedgerRows is gone.
class LedgerRows {
 public:
  class Row {
   public:
    // The text of column `col`; throws for a column the file lacks.
    const std::string& at(const std::string& col) const { return (*cells_)[static_cast<size_t>(csv_->Col(col))]; }

   private:
    friend class LedgerRows;
    Row(std::shared_ptr<const Csv> csv, const std::vector<std::string>* cells) : csv_(std::move(csv)), cells_(cells) {}
    std::shared_ptr<const Csv> csv_;
    const std::vector<std::string>* cells_;
  };

  LedgerRows(const std::filesystem::path& chain, const std::string& name) {
    auto csv = std::make_shared<const Csv>(chain / "ledger" / (name + ".csv"));
    const int deleted = csv->Col("deleted");
    for (const auto& r : csv->rows())
      if (r[static_cast<size_t>(deleted)] != "1") rows.push_back(Row(csv, &r));
  }

  std::vector<Row> rows;
};

inline int Int(const LedgerRows::Row& r, const char* col) { return std::stoi(r.at(col)); }
inline int64_t CentsOf(const LedgerRows::Row& r, const char* col) { return Cents(r.at(col)); }
// A decimal cell as a double; a blank one reads as 0.
inline double Number(const LedgerRows::Row& r, const char* col) {
  const std::string& s = r.at(col);
  return s.empty() ? 0 : std::stod(s);
}

// The branch names of ESTBCNFG.DBF by EST_NO, as the generator wrote them.
inline std::map<int, QString> LedgerBranchNames(const std::filesystem::path& chain) {
  std::map<int, QString> names;
  for (const LedgerRows::Row& r : LedgerRows(chain, "branches").rows)
    names[Int(r, "EST_NO")] = QString::fromStdString(r.at("EST_NAME"));
  return names;
}

// Months as one number, year * 12 + month - 1, so that months compare and count across years.
inline int MonthIndex(int year, int month) { return year * 12 + month - 1; }
inline int MonthIndex(const QDate& d) { return MonthIndex(d.year(), d.month()); }

// The digits a branch table's name ends in before its extension: "Branches/B001/SDET0117.DBF"
// (any spelling) with `count` 4 gives "0117".
inline std::string TableDigits(const std::string& file, size_t count) {
  const std::string base = file.substr(file.rfind('/') + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot < count) throw std::runtime_error("no period in the table name " + file);
  return base.substr(dot - count, count);
}
// The month of a monthly table (MMYY before the extension) as a MonthIndex: SDET0117.DBF -> January 2017.
inline int TableMonth(const std::string& file) {
  const std::string mmyy = TableDigits(file, 4);
  return MonthIndex(2000 + std::stoi(mmyy.substr(2, 2)), std::stoi(mmyy.substr(0, 2)));
}
// The year of a yearly table (YY before the extension): DRAW16.DBF -> 2016.
inline int TableYear(const std::string& file) { return 2000 + std::stoi(TableDigits(file, 2)); }

struct LedgerSession {
  int estNo;
  std::string file;
  uint32_t recno;
  int sessionNo;
  QDate start;
  bool open;  // blank DATE_END
};

struct LedgerCheck {
  int estNo;
  std::string file;
  uint32_t recno;
  int month, year;  // of the table the check lies in
  int sessionNo, billNo, payType, revCenter, peopleNo;
  int64_t total, taxes, autoGrat;  // cents
  QDate date;
  std::string phone, note, sendTime, openTime, billTime;
};

// The live session and check rows of a generated chain.
struct Ledger {
  std::vector<LedgerSession> sessions;
  std::vector<LedgerCheck> checks;

  explicit Ledger(const std::filesystem::path& chain) {
    for (const LedgerRows::Row& r : LedgerRows(chain, "sessions").rows)
      sessions.push_back({Int(r, "est_no"), r.at("file"), static_cast<uint32_t>(std::stoul(r.at("recno"))),
                          Int(r, "SESSION_NO"), Ymd(r.at("DATE_START")), r.at("DATE_END").empty()});
    for (const LedgerRows::Row& r : LedgerRows(chain, "checks").rows) {
      LedgerCheck k;
      k.estNo = Int(r, "est_no");
      k.file = r.at("file");
      k.recno = static_cast<uint32_t>(std::stoul(r.at("recno")));
      const int month = TableMonth(k.file);  // SLSmmyy.DBF in any case
      k.month = month % 12 + 1;
      k.year = month / 12;
      k.sessionNo = Int(r, "SESSION_NO");
      k.billNo = Int(r, "BILL_NO");
      k.payType = Int(r, "PAY_TYPE");
      k.revCenter = Int(r, "REV_CENTER");
      k.peopleNo = Int(r, "PEOPLE_NO");
      k.openTime = r.at("OPEN_TIME");
      k.total = CentsOf(r, "TOTAL");
      k.taxes = CentsOf(r, "TAXES");
      k.autoGrat = CentsOf(r, "AUTO_GRAT");
      k.date = Ymd(r.at("DATE"));
      k.phone = r.at("PHONE");
      k.note = r.at("NOTE");
      k.sendTime = r.at("SEND_TIME");
      k.billTime = r.at("BILL_TIME");
      checks.push_back(std::move(k));
    }
  }
};

inline int MonthIndex(const LedgerCheck& k) { return MonthIndex(k.year, k.month); }

// A check of a branch's monthly tables: (est_no, MonthIndex of the table, BILL_NO).
using CheckKey = std::tuple<int, int, int>;
inline CheckKey KeyOf(const LedgerCheck& k) { return {k.estNo, MonthIndex(k), k.billNo}; }

// Rows of the monthly detail tables by the check they belong to, each check's rows in record
// order. A map, so tests change it as they change the tables.
template <typename Row>
struct PerCheck : std::map<CheckKey, std::vector<Row>> {
  void Add(const CheckKey& key, Row row) { (*this)[key].push_back(std::move(row)); }
  // The rows of check `key`; none when it has none.
  const std::vector<Row>& Of(const CheckKey& key) const {
    static const std::vector<Row> none;
    const auto it = this->find(key);
    return it == this->end() ? none : it->second;
  }
  const std::vector<Row>& Of(const LedgerCheck& k) const { return Of(KeyOf(k)); }
};

// The rows of a monthly ledger table ("payments") by check.
inline PerCheck<LedgerRows::Row> RowsByCheck(const std::filesystem::path& chain, const std::string& name) {
  PerCheck<LedgerRows::Row> out;
  for (const LedgerRows::Row& r : LedgerRows(chain, name).rows)
    out.Add({Int(r, "est_no"), TableMonth(r.at("file")), Int(r, "BILL_NO")}, r);
  return out;
}

struct ExpectedBranch {
  int trans = 0;
  int64_t total = 0, taxes = 0;  // cents
  std::set<int> bills;
};

struct SalesQuestion {
  SalesQuestion(QDate from, QDate to, bool openSessions = false, bool zeroChecks = false,
                std::optional<std::set<int>> revCenters = std::nullopt)
      : from(from), to(to), openSessions(openSessions), zeroChecks(zeroChecks), revCenters(std::move(revCenters)) {}
  QDate from, to;
  bool openSessions, zeroChecks;
  std::optional<std::set<int>> revCenters;
  // Session rows the branch tables no longer show (a test changed the tables).
  std::function<bool(const LedgerSession&)> hidden;
  // Pay types left out, and those left out instead when zero checks are asked for.
  std::set<int> payTypesOut{0, 4, 5};
  std::optional<std::set<int>> payTypesOutWithZeroChecks;
};

// The session range of each branch for `q` (est_no -> first, last session number): the lowest
// and highest session number that opened in the period, the highest left out when it is still
// open, unless open sessions are asked for.
inline std::map<int, std::pair<int, int>> SessionRanges(const Ledger& ledger, const SalesQuestion& q) {
  std::map<int, std::pair<const LedgerSession*, const LedgerSession*>> range;  // est_no -> lowest, highest
  for (const LedgerSession& s : ledger.sessions) {
    if (s.start < q.from || s.start > q.to) continue;
    if (q.hidden && q.hidden(s)) continue;
    auto& [lo, hi] = range[s.estNo];
    if (!lo || s.sessionNo < lo->sessionNo) lo = &s;
    if (!hi || s.sessionNo > hi->sessionNo) hi = &s;
  }
  std::map<int, std::pair<int, int>> out;
  for (const auto& [est, r] : range)
    out[est] = {r.first->sessionNo, r.second->sessionNo - (r.second->open && !q.openSessions ? 1 : 0)};
  return out;
}

// The checks a session-range report reads, as the ledger answers it: those in the monthly
// tables of the period's months whose session lies in the branch's SessionRanges; the report's
// own conditions (pay types, zero totals, revenue centres) come on top.
inline std::vector<const LedgerCheck*> ChecksInSessionRange(const Ledger& ledger, const SalesQuestion& q) {
  const std::map<int, std::pair<int, int>> ranges = SessionRanges(ledger, q);
  const int firstMonth = MonthIndex(q.from), lastMonth = MonthIndex(q.to);
  std::vector<const LedgerCheck*> out;
  for (const LedgerCheck& k : ledger.checks) {
    auto it = ranges.find(k.estNo);
    if (it == ranges.end()) continue;
    const int month = MonthIndex(k);
    if (month < firstMonth || month > lastMonth) continue;
    if (k.sessionNo < it->second.first || k.sessionNo > it->second.second) continue;
    out.push_back(&k);
  }
  return out;
}

// Whether branch sales (and the reports that share its query) read `k`: not of pay type 0, 4
// or 5, not of total 0 unless asked for, in the asked revenue centres.
inline bool BranchSalesReads(const LedgerCheck& k, const SalesQuestion& q) {
  if (k.payType == 0 || k.payType == 4 || k.payType == 5) return false;
  if (k.total == 0 && !q.zeroChecks) return false;
  return !q.revCenters || q.revCenters->count(k.revCenter);
}

// The checks branch sales counts (ChecksInSessionRange read by BranchSalesReads), in ledger order.
inline std::vector<const LedgerCheck*> PeriodChecks(const Ledger& ledger, const SalesQuestion& q) {
  std::vector<const LedgerCheck*> out;
  for (const LedgerCheck* k : ChecksInSessionRange(ledger, q))
    if (BranchSalesReads(*k, q)) out.push_back(k);
  return out;
}

// The checks a sales query keeps, as the ledger answers it: ChecksInSessionRange without the
// question's pay types left out, total 0 only when asked for, in the asked revenue centres.
inline std::vector<const LedgerCheck*> CountedChecks(const Ledger& ledger, const SalesQuestion& q) {
  const std::set<int>& payOut = q.zeroChecks && q.payTypesOutWithZeroChecks ? *q.payTypesOutWithZeroChecks : q.payTypesOut;
  std::vector<const LedgerCheck*> out;
  for (const LedgerCheck* k : ChecksInSessionRange(ledger, q)) {
    if (payOut.count(k->payType)) continue;
    if (k->total == 0 && !q.zeroChecks) continue;
    if (q.revCenters && !q.revCenters->count(k->revCenter)) continue;
    out.push_back(k);
  }
  return out;
}

// Branch sales as the ledger answers it.
inline std::map<int, ExpectedBranch> ExpectedBranchSales(const Ledger& ledger, const SalesQuestion& q) {
  std::map<int, ExpectedBranch> out;
  for (const LedgerCheck* k : ChecksInSessionRange(ledger, q)) {
    if (!BranchSalesReads(*k, q)) continue;
    ExpectedBranch& e = out[k->estNo];
    ++e.trans;
    e.total += k->total;
    e.taxes += k->taxes;
    e.bills.insert(k->billNo);
  }
  return out;
}

// ---- the program around the modules ----

// Windows that record what an interactive run would have shown. The warnings shown with a
// preview join `warnings` as the preview's bar words them.
class RecordingWindows : public ReportWindows {
 public:
  void ShowPreview(reporting::Report& report, const QString& caption, const QStringList& runWarnings) override {
    if (onPreview) onPreview();
    if (!runWarnings.isEmpty()) warnings.push_back(RunWarningsText(runWarnings));
    previews.push_back(caption);
    previewPages = static_cast<int>(report.prepared().pages.size());
    previewOutline = report.prepared().outlineVisible;
    previewTexts.clear();
    for (const reporting::PreparedPage& page : report.prepared().pages)
      for (const reporting::DrawItem& item : page.items)
        if (item.kind == reporting::ItemKind::Text) previewTexts << item.text;
  }
  void ShowDesigner(reporting::Report&, const std::vector<const reporting::DataSource*>& sources, const QString& folder,
                    const QString& file) override {
    designers.push_back(folder + QStringLiteral("/") + file);
    designerSources = static_cast<int>(sources.size());
  }
  void ShowWarning(const QString& text) override { warnings.push_back(text); }

  std::vector<QString> previews, designers, warnings;
  // Runs while the preview shows: the run's datasets are still as the report sees them.
  std::function<void()> onPreview;
  int previewPages = -1;
  bool previewOutline = false;
  QStringList previewTexts;  // the texts of the last preview, page by page in drawing order
  int designerSources = 0;
};

// A small generated chain: `checksPerDay` checks a day in every branch, the rest (months,
// branches) as the generator makes it unless the test changes it.
inline orv::chain::ChainOptions SmallChain(int checksPerDay) {
  orv::chain::ChainOptions o;
  o.checksPerDay = checksPerDay;
  return o;
}

// A generated chain in a scratch folder, with an empty MailReports and (unless told otherwise)
// OVReports holding the real templates.
struct ChainFolder {
  ChainFolder(orv::chain::ChainOptions options, bool withTemplates) {
    options.out = (dir_.path() / "chain").string();
    folder = QString::fromStdString(options.out);
    orv::chain::GenerateChain(options);
    chain = options.out;
    QDir(folder).mkpath(QStringLiteral("MailReports"));
    if (withTemplates) InstallTemplates();
  }

  // Every template of the source tree.
  void InstallTemplates() {
    QDir(folder).mkpath(QStringLiteral("OVReports"));
    const QDir templates(QStringLiteral(ORV_SOURCE_DIR "/reports/templates"));
    for (const QString& file : templates.entryList({QStringLiteral("*.fr3")}, QDir::Files))
      QFile::copy(templates.filePath(file), QDir(folder).filePath(QStringLiteral("OVReports/") + file));
  }

  QString MailFile(const QString& name) const { return QDir(folder).filePath(QStringLiteral("MailReports/") + name); }

  testsupport::TempFolder dir_;
  QString folder;
  std::filesystem::path chain;
};

// The program runtime over a generated chain, with headless progress, recorded windows and the
// default settings.
class Program : public ChainFolder {
 public:
  explicit Program(orv::chain::ChainOptions options = {}, bool withTemplates = true)
      : ChainFolder(std::move(options), withTemplates),
        runtime(folder, TestOptions()),
        state(runtime.state()),
        progress(static_cast<HeadlessProgress&>(runtime.progress())),
        windows(static_cast<RecordingWindows&>(runtime.windows())),
        ctx(runtime.context()),
        modules(runtime.modules()) {}

  // Replaces the criteria rows.
  void SetCriteria(const std::vector<std::pair<QString, QString>>& rows) {
    CriteriaWriter criteria = runtime.Criteria();
    criteria.Clear();
    for (const auto& [name, value] : rows) criteria.AddText(name, value);
  }

  TdmReport& BranchSales() { return modules.Module(1); }

  ProgramRuntime runtime;
  store::Common& state;
  HeadlessProgress& progress;
  RecordingWindows& windows;
  ReportContext& ctx;
  ReportModules& modules;

 private:
  static RuntimeOptions TestOptions() {
    RuntimeOptions o;
    o.windows = std::make_unique<RecordingWindows>();
    o.progress = std::make_unique<HeadlessProgress>();
    o.settings = store::Settings{};
    return o;
  }
};

// ---- runs and their rows ----

// How a test runs a module: without output, as the mail engine runs it but writing no file (the
// run's warnings go to standard error), or as the console does, with a preview (they go to the
// warning box).
enum class RunOutput { Nothing, Preview };

// Runs `module` of `p` over the whole days from .. to with the criteria rows as they stand and
// returns the run's warnings: without output the lines it printed on standard error, without
// their "warning: "; with a preview the lines of its warning box (p.windows.warnings then holds
// this run's only). `whilePreviewed` runs while the preview shows, when the datasets the run
// closes afterwards (Totals) are still as the report sees them.
inline QStringList RunModule(Program& p, TdmReport& module, const QDate& from, const QDate& to,
                             RunOutput output = RunOutput::Nothing, std::function<void()> whilePreviewed = {}) {
  const QDateTime start(from, QTime(0, 0)), end(to, QTime(23, 59, 59, 999));
  QStringList out;
  if (output == RunOutput::Nothing) {
    const std::string err = testsupport::CaptureStderr([&] { module.DisplayReport(false, kExportNothing, start, end, {}); });
    for (const QString& l : QString::fromStdString(err).split(u'\n'))
      if (l.startsWith(QStringLiteral("warning: "))) out << l.mid(9);
    return out;
  }
  p.windows.warnings.clear();
  p.windows.onPreview = std::move(whilePreviewed);
  try {
    module.DisplayReport(true, kExportNothing, start, end, {});
  } catch (...) {
    p.windows.onPreview = nullptr;
    throw;
  }
  p.windows.onPreview = nullptr;
  for (const QString& w : p.windows.warnings) out << w.split(u'\n');
  return out;
}

// A cell of a module's dataset; throws for a field the dataset lacks.
inline QVariant Cell(data::MemDataset& d, int row, const QString& field) {
  return d.ValueAt(row, d.FieldByName(field).index());
}

// The branch rows of a run, by BranchID.
struct BranchRow {
  int coId = 0;
  QString coName, name;
  int trans = 0;
  double total = 0, taxes = 0, pct = 0;
};

inline std::map<int, BranchRow> BranchRows(TdmReport& module) {
  std::map<int, BranchRow> out;
  data::MemDataset& d = module.tblData;
  for (int row = 0; row < d.RecordCount(); ++row) {
    auto v = [&](const char* field) { return Cell(d, row, QLatin1String(field)); };
    BranchRow r{v("CoID").toInt(), v("CoName").toString(), v("BranchName").toString(), v("Trans").toInt(),
                v("Total").toDouble(),  v("Taxes").toDouble(),  v("PCT").toDouble()};
    out[v("BranchID").toInt()] = r;
  }
  return out;
}

}  // namespace orv::reports::test
