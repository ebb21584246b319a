#pragma once
// The ledger's side of the item reports: sale lines and item-discount lines per check, and each
// branch's menu, groups and revenue centres numbered by live-row position, read from the CSV
// files the chain generator wrote (never from the branch tables the modules read).
#include <QRegularExpression>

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
  PerCheck<LedgerLine> lines;
  PerCheck<LedgerItemDiscount> itemDiscounts;
  std::map<int, Positions<LedgerMenuItem>> menus;                         // est_no -> items [0] unused
  std::map<int, Positions<std::string>> pages;                            // est_no -> group names [0] unused
  std::map<int, Positions<std::pair<int, std::string>>> revenueCentres;  // est_no -> (REV_CENTER, RC_NAME)

  explicit ItemLedger(const std::filesystem::path& chain) {
    for (const auto& [key, rows] : RowsByCheck(chain, "lines"))
      for (const LedgerRows::Row& r : rows)
        lines.Add(key, {Int(r, "REF_NO"), std::stod(r.at("QUANTY")), std::stod(r.at("RAW_PRICE")),
                        std::stod(r.at("PRICE_PAID")), std::stod(r.at("COST")), r.at("REFUNDFLAG") == "T",
                        Ymd(r.at("ORD_DATE")), r.at("ORD_TIME"), Int(r, "EMP_NO"), r.at("file"), Int(r, "recno")});
    for (const auto& [key, rows] : RowsByCheck(chain, "item_discounts"))
      for (const LedgerRows::Row& r : rows)
        itemDiscounts.Add(key, {Int(r, "REF_NO"), std::stod(r.at("DISC_AMT")), r.at("file"), Int(r, "recno")});
    for (const LedgerRows::Row& r : LedgerRows(chain, "menu").rows)
      PositionsOf(menus, Int(r, "est_no")).push_back({r.at("DESCRIPT"), Int(r, "PAGE_NUM")});
    for (const LedgerRows::Row& r : LedgerRows(chain, "pages").rows)
      PositionsOf(pages, Int(r, "est_no")).push_back(r.at("PAGE_NAME"));
    for (const LedgerRows::Row& r : LedgerRows(chain, "revenue_centres").rows)
      PositionsOf(revenueCentres, Int(r, "est_no")).push_back({Int(r, "REV_CENTER"), r.at("RC_NAME")});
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
  const std::vector<LedgerLine>& LinesOf(const LedgerCheck& k) const { return lines.Of(k); }
  const std::vector<LedgerItemDiscount>& DiscountsOf(const LedgerCheck& k) const { return itemDiscounts.Of(k); }

 private:
  // The positions of branch `est` in `lists`, entry 0 unused.
  template <typename Row>
  static Positions<Row>& PositionsOf(std::map<int, Positions<Row>>& lists, int est) {
    Positions<Row>& rows = lists[est];
    if (rows.empty()) rows.emplace_back();
    return rows;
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

// Whether a ".xls" export holds a number cell within half a cent of each of `values`.
inline void ExpectXlsNumbers(const QString& file, const std::vector<double>& values) {
  std::vector<double> numbers;
  for (const testsupport::XlsCell& c : testsupport::ReadXls(file.toStdString()))
    if (c.kind == testsupport::XlsCell::Kind::Number) numbers.push_back(c.number);
  for (double v : values)
    EXPECT_TRUE(std::any_of(numbers.begin(), numbers.end(), [&](double n) { return std::fabs(n - v) < 0.006; })) << v;
}

// Whether a PDF export's text holds each of `texts`.
// Exports `module` of the whole days from .. to as `name`.pdf and returns its text; the text must
// name no `kinds` ("Centre|Branch") by a number alone, as a roll-up without names would print
// them ("Branch 1   Centre 1"). The warnings page's "Branch 5 (Market Square)" is a name.
inline QString PdfWithoutNumbersForNames(Program& p, TdmReport& module, const QDate& from, const QDate& to,
                                         const QString& name, const QString& kinds) {
  module.DisplayReport(false, kExportPdf, QDateTime(from, QTime()), QDateTime(to, QTime()), name);
  const QString text = testsupport::ReadPdfText(p.MailFile(name + QStringLiteral(".pdf")).toStdString());
  const QRegularExpression numbered(QStringLiteral("\\b(%1) \\d+(\\s\\s|$)").arg(kinds),
                                    QRegularExpression::MultilineOption);
  EXPECT_FALSE(text.contains(numbered)) << text.toStdString();
  return text;
}

inline void ExpectPdfTexts(const QString& file, const std::vector<std::string>& texts) {
  const QString text = testsupport::ReadPdfText(file.toStdString());
  for (const std::string& t : texts) EXPECT_TRUE(text.contains(QString::fromStdString(t))) << t;
}

}  // namespace orv::reports::test
