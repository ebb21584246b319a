#pragma once
// The ledger's side of the item reports: sale lines and item-discount lines per check, and each
// branch's menu, groups and revenue centres numbered by live-row position, read from the CSV
// files the chain generator wrote (never from the branch tables the modules read).
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "reports/tests/report_harness.h"
#include "testsupport/readers.h"

namespace orv::reports::test {

struct LedgerLine {
  int refNo;
  double qty, rawPrice, pricePaid, cost;
  bool refund;
  QDate ordDate;
  std::string ordTime;
  int empNo;
  std::string file;  // the sale-line table, relative to the chain folder
  int recno;
};

struct LedgerItemDiscount {
  int refNo;
  double amount;
  std::string file;  // the item-discount table, relative to the chain folder
  int recno;
};

struct LedgerMenuItem {
  std::string name;
  int group = 0;
};

// A branch list's live rows in record order: entry i (from 1) is the i-th live row.
template <typename Row>
using Positions = std::vector<Row>;

struct ItemLedger {
  std::map<std::pair<int, int>, std::vector<LedgerLine>> lines;                  // (est_no, BILL_NO)
  std::map<std::pair<int, int>, std::vector<LedgerItemDiscount>> itemDiscounts;  // (est_no, BILL_NO)
  std::map<int, Positions<LedgerMenuItem>> menus;                                // est_no -> items [0] unused
  std::map<int, Positions<std::string>> pages;                                   // est_no -> group names [0] unused
  std::map<int, Positions<std::pair<int, std::string>>> revenueCentres;         // est_no -> (REV_CENTER, RC_NAME)

  explicit ItemLedger(const std::filesystem::path& chain) {
    const std::filesystem::path l = chain / "ledger";
    const Csv sd(l / "lines.csv");
    for (const auto& r : sd.rows()) {
      if (r[sd.Col("deleted")] == "1") continue;
      lines[{std::stoi(r[sd.Col("est_no")]), std::stoi(r[sd.Col("BILL_NO")])}].push_back(
          {std::stoi(r[sd.Col("REF_NO")]), std::stod(r[sd.Col("QUANTY")]), std::stod(r[sd.Col("RAW_PRICE")]),
           std::stod(r[sd.Col("PRICE_PAID")]), std::stod(r[sd.Col("COST")]), r[sd.Col("REFUNDFLAG")] == "T",
           Ymd(r[sd.Col("ORD_DATE")]), r[sd.Col("ORD_TIME")], std::stoi(r[sd.Col("EMP_NO")]),
           r[sd.Col("file")], std::stoi(r[sd.Col("recno")])});
    }
    const Csv id(l / "item_discounts.csv");
    for (const auto& r : id.rows()) {
      if (r[id.Col("deleted")] == "1") continue;
      itemDiscounts[{std::stoi(r[id.Col("est_no")]), std::stoi(r[id.Col("BILL_NO")])}].push_back(
          {std::stoi(r[id.Col("REF_NO")]), std::stod(r[id.Col("DISC_AMT")]), r[id.Col("file")],
           std::stoi(r[id.Col("recno")])});
    }
    const Csv m(l / "menu.csv");
    for (const auto& r : Live(m)) {
      auto& items = menus[std::stoi(r[m.Col("est_no")])];
      if (items.empty()) items.emplace_back();
      items.push_back({r[m.Col("DESCRIPT")], std::stoi(r[m.Col("PAGE_NUM")])});
    }
    const Csv p(l / "pages.csv");
    for (const auto& r : Live(p)) {
      auto& names = pages[std::stoi(r[p.Col("est_no")])];
      if (names.empty()) names.emplace_back();
      names.push_back(r[p.Col("PAGE_NAME")]);
    }
    const Csv rc(l / "revenue_centres.csv");
    for (const auto& r : Live(rc)) {
      auto& centres = revenueCentres[std::stoi(r[rc.Col("est_no")])];
      if (centres.empty()) centres.emplace_back();
      centres.push_back({std::stoi(r[rc.Col("REV_CENTER")]), r[rc.Col("RC_NAME")]});
    }
  }

  // Item i of branch `est`'s menu; empty when the menu has no such row.
  LedgerMenuItem Item(int est, int i) const {
    auto it = menus.find(est);
    return it != menus.end() && i >= 1 && i < static_cast<int>(it->second.size()) ? it->second[static_cast<size_t>(i)]
                                                                                     : LedgerMenuItem{};
  }
  std::string Group(int est, int n) const {
    auto it = pages.find(est);
    return it != pages.end() && n >= 1 && n < static_cast<int>(it->second.size()) ? it->second[static_cast<size_t>(n)]
                                                                                    : std::string();
  }
  const std::vector<LedgerLine>& LinesOf(const LedgerCheck& k) const {
    static const std::vector<LedgerLine> none;
    auto it = lines.find({k.estNo, k.billNo});
    return it == lines.end() ? none : it->second;
  }
  const std::vector<LedgerItemDiscount>& DiscountsOf(const LedgerCheck& k) const {
    static const std::vector<LedgerItemDiscount> none;
    auto it = itemDiscounts.find({k.estNo, k.billNo});
    return it == itemDiscounts.end() ? none : it->second;
  }

 private:
  // Live rows of a list file in record order (the ledger writes them so).
  static std::vector<std::vector<std::string>> Live(const Csv& c) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : c.rows())
      if (r[c.Col("deleted")] != "1") out.push_back(r);
    return out;
  }
};

// The sales question of the item reports: with zero checks asked for, pay type 4 counts too.
inline SalesQuestion ItemQuestion(QDate from, QDate to, bool openSessions = false, bool zeroChecks = false,
                                  std::optional<std::set<int>> revCenters = std::nullopt) {
  SalesQuestion q(from, to, openSessions, zeroChecks, std::move(revCenters));
  q.payTypesOutWithZeroChecks = std::set<int>{0, 5};
  return q;
}

struct ItemTotal {
  double qty = 0, gross = 0, net = 0, cost = 0;
};

// The ledger's item totals: every live line (and, `withDiscounts`, item discount) of a counted
// check whose item is chosen (nullopt: every item) and numbered 1..7200.
inline std::map<int, ItemTotal> ExpectedItemTotals(const Ledger& ledger, const ItemLedger& items, const SalesQuestion& q,
                                                   const std::optional<std::set<int>>& chosen, bool withDiscounts = true) {
  auto counts = [&](int ref) { return ref >= 1 && ref <= 7200 && (!chosen || chosen->count(ref)); };
  std::map<int, ItemTotal> out;
  for (const LedgerCheck* k : CountedChecks(ledger, q)) {
    for (const LedgerLine& l : items.LinesOf(*k)) {
      if (!counts(l.refNo)) continue;
      ItemTotal& t = out[l.refNo];
      t.qty += l.qty;
      t.gross += l.qty * l.rawPrice;
      t.net += l.qty * l.pricePaid;
      t.cost += l.qty * l.cost;
    }
    if (withDiscounts)
      for (const LedgerItemDiscount& d : items.DiscountsOf(*k))
        if (counts(d.refNo)) out[d.refNo].net -= d.amount;
  }
  return out;
}

// Runs report `key` with a preview; `whilePreviewed` reads what the run closes afterwards
// ("Totals"). The warnings of the run are the only ones in p.windows.warnings.
inline void RunWithPreview(Program& p, int key, QDate from, QDate to, std::function<void()> whilePreviewed) {
  p.windows.onPreview = std::move(whilePreviewed);
  p.windows.warnings.clear();
  p.modules.Module(key).DisplayReport(true, 2, QDateTime(from, QTime()), QDateTime(to, QTime()), {});
  p.windows.onPreview = nullptr;
}

// Whether a ".xls" export holds a number cell within half a cent of each of `values`.
inline void ExpectXlsNumbers(const QString& file, const std::vector<double>& values) {
  std::vector<double> numbers;
  for (const testsupport::XlsCell& c : testsupport::ReadXls(file.toStdString()))
    if (c.kind == testsupport::XlsCell::Kind::Number) numbers.push_back(c.number);
  for (double v : values)
    EXPECT_TRUE(std::any_of(numbers.begin(), numbers.end(), [&](double n) { return std::fabs(n - v) < 0.006; })) << v;
}

// Whether a PDF export's text holds each of `texts`.
inline void ExpectPdfTexts(const QString& file, const std::vector<std::string>& texts) {
  const QString text = testsupport::ReadPdfText(file.toStdString());
  for (const std::string& t : texts) EXPECT_TRUE(text.contains(QString::fromStdString(t))) << t;
}

// A column of a dataset by name, for reading rows with ValueAt.
inline int Col(data::MemDataset& d, const char* name) { return d.FieldByName(QLatin1String(name)).index(); }

}  // namespace orv::reports::test
