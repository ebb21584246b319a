/*
 * Builds from the generator's CSV ledger an answer to the three discount reports that is
 * independent of the branch tables. DiscountLedger loads checks, sale lines, coupon uses, coupon
 * items and the name lists per branch; CountedChecks narrows the checks to those the branch sales
 * rules count within the asked months. ExpectedBranchDiscounts, ExpectedTypesSummary and
 * ExpectedDetailDiscounts each walk those checks in order with their lines, uses and items and
 * fold them into keyed maps. Because the first booking of a key fixes its name, text or first
 * line, the order of the checks decides those fields.
 */
#pragma once
// The discount reports as the generator's ledger answers them: the ledger's checks, sale lines,
// coupon uses, coupon items and the branch lists, read from the CSV files (never from the branch
// tables), and the rows each of the three discount reports must show for a question.
#include <QDate>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "reports/tests/report_harness.h"

namespace orv::reports::test {

// `month` is the MonthIndex of the table a row lies in.
struct DCheck {
  int est, month, recno, billNo, payType, waiter, discType;
  double discount, discPct;
  QDate date;
  std::string sendTime;
};
struct DLine {
  int est, month, recno, billNo, refNo, discNo, empNo;
  // A nonzero discAdj marks a line reduced by the check's discount, a nonzero itemAdj one with its
  // own item discount (discNo).
  double quanty, rawPrice, pricePaid, discAdj, itemAdj;
};
struct DUse {  // DSC
  // couRec ties a use to the coupon item rows (DItem) carrying the same value.
  int est, month, recno, billNo, couRec, discNo, discType;
  double discAmt, pctAmt;
  std::string file;
};
struct DItem {  // IDSC
  int est, month, recno, billNo, refNo, couRec;
  std::string file;
};
struct DCoupon {
  // With action 1, amount is read as a percentage: ExpectedTypesSummary turns a use's DISC_AMT
  // into a gross through it.
  std::string name;
  double amount;
  int action;
};

struct DiscountLedger {
  std::vector<DCheck> checks;  // in table month order, then record order
  PerCheck<DLine> lines;
  PerCheck<DUse> uses;
  PerCheck<DItem> items;
  std::map<int, std::map<int, std::string>> discountNames;  // est -> DISC_NO -> name (first live row)
  std::map<int, std::map<int, DCoupon>> coupons;            // est -> COU_REF -> coupon
  std::map<int, std::map<int, std::string>> menu;           // est -> REF_NO -> DESCRIPT

  // Each CSV is read once; for a repeated name, coupon or item number within a branch, try_emplace
  // keeps the first row.
  explicit DiscountLedger(const std::filesystem::path& chain) {
    using Row = LedgerRows::Row;
    for (const Row& r : LedgerRows(chain, "checks").rows)
      checks.push_back({Int(r, "est_no"), TableMonth(r.at("file")), Int(r, "recno"), Int(r, "BILL_NO"), Int(r, "PAY_TYPE"),
                        Int(r, "WAITER"), Int(r, "DISC_TYPE"), Number(r, "DISCOUNT"), Number(r, "DISC_PCT"),
                        Ymd(r.at("DATE")), r.at("SEND_TIME")});
    // Stable, so rows equal on branch, table month and record keep their CSV order.
    std::stable_sort(checks.begin(), checks.end(), [](const DCheck& a, const DCheck& b) {
      return std::tie(a.est, a.month, a.recno) < std::tie(b.est, b.month, b.recno);
    });
    for (const auto& [key, rows] : RowsByCheck(chain, "lines"))
      for (const Row& r : rows)
        lines.Add(key, {Int(r, "est_no"), TableMonth(r.at("file")), Int(r, "recno"), Int(r, "BILL_NO"), Int(r, "REF_NO"),
                        Int(r, "DISC_NO"), Int(r, "EMP_NO"), Number(r, "QUANTY"), Number(r, "RAW_PRICE"),
                        Number(r, "PRICE_PAID"), Number(r, "DISC_ADJ"), Number(r, "ITEM_ADJ")});
    for (const auto& [key, rows] : RowsByCheck(chain, "discounts"))
      for (const Row& r : rows)
        uses.Add(key, {Int(r, "est_no"), TableMonth(r.at("file")), Int(r, "recno"), Int(r, "BILL_NO"), Int(r, "COU_REC"),
                       Int(r, "DISC_NO"), Int(r, "DISC_TYPE"), Number(r, "DISC_AMT"), Number(r, "PCT_AMT"), r.at("file")});
    for (const auto& [key, rows] : RowsByCheck(chain, "item_discounts"))
      for (const Row& r : rows)
        items.Add(key, {Int(r, "est_no"), TableMonth(r.at("file")), Int(r, "recno"), Int(r, "BILL_NO"), Int(r, "REF_NO"),
                        Int(r, "COU_REC"), r.at("file")});
    for (const Row& r : LedgerRows(chain, "discount_types").rows)
      discountNames[Int(r, "est_no")].try_emplace(Int(r, "DISC_NO"), r.at("DISC_NAME"));
    for (const Row& r : LedgerRows(chain, "coupons").rows)
      coupons[Int(r, "est_no")].try_emplace(Int(r, "COU_REF"), DCoupon{r.at("COU_NAME"), Number(r, "COU_AMT"), Int(r, "COU_ACTION")});
    for (const Row& r : LedgerRows(chain, "menu").rows) menu[Int(r, "est_no")].try_emplace(Int(r, "REF_NO"), r.at("DESCRIPT"));
  }

  // The rows of `k` in one of the per-check tables.
  template <typename Row>
  static const std::vector<Row>& Of(const PerCheck<Row>& table, const DCheck& k) {
    // The key is branch, table month and check number, so the same number in another month's table
    // is another check.
    return table.Of({k.est, k.month, k.billNo});
  }
  std::optional<std::string> DiscountName(int est, int n) const {
    auto b = discountNames.find(est);
    if (b == discountNames.end()) return std::nullopt;
    auto it = b->second.find(n);
    return it == b->second.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // Points into `coupons`, valid while the ledger lives; null when branch or number is unknown.
  const DCoupon* Coupon(int est, int n) const {
    auto b = coupons.find(est);
    if (b == coupons.end()) return nullptr;
    auto it = b->second.find(n);
    return it == b->second.end() ? nullptr : &it->second;
  }
  // "N/D" for an unknown branch or item number.
  std::string Item(int est, int refNo) const {
    auto b = menu.find(est);
    if (b == menu.end()) return "N/D";
    auto it = b->second.find(refNo);
    return it == b->second.end() ? "N/D" : it->second;
  }
};

// What a discount report is asked.
struct DiscountQuestion {
  QDate from, to;
  bool openSessions = false;
  // nullopt selects all, while an empty set selects none.
  std::optional<std::set<int>> revCenters = std::nullopt, discounts = std::nullopt, coupons = std::nullopt;  // nullopt: all
};

// In(std::nullopt, 5) is true; In({3}, 5) is false.
inline bool In(const std::optional<std::set<int>>& selection, int n) { return !selection || selection->count(n); }

// The checks the discount reports read, per the branch sales rules with zero checks kept, in
// the order the tables list them.
inline std::vector<DCheck> CountedChecks(const Ledger& sales, const DiscountLedger& d, const DiscountQuestion& q) {
  // The sales question keeps zero checks (the true argument) so that checks with no net sale still
  // carry their discounts.
  const auto counted = ExpectedBranchSales(sales, SalesQuestion(q.from, q.to, q.openSessions, true, q.revCenters));
  const int first = MonthIndex(q.from), last = MonthIndex(q.to);
  std::vector<DCheck> out;
  for (const DCheck& k : d.checks) {
    auto it = counted.find(k.est);
    // A check is kept when the sales rules count its branch and its check number and its table
    // month lies within the asked months.
    if (it == counted.end() || !it->second.bills.count(k.billNo) || k.month < first || k.month > last) continue;
    out.push_back(k);
  }
  return out;
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
inline long Whole(double q) { return std::lround(q); }

// ---- branch discounts: (branch, number, kind) -> booking ----
struct DiscountBooking {
  std::string name;
  int type = 0, trans = 0;
  double amount = 0, pct = 0;
};
using DiscountKey = std::tuple<int, int, int>;

// Kind 1 is the check's discount keyed by DISC_TYPE, kind 2 a coupon use keyed by its DISC_NO,
// kind 3 an item discount keyed by the line's DISC_NO.
inline std::map<DiscountKey, DiscountBooking> ExpectedBranchDiscounts(const std::vector<DCheck>& checks,
                                                                      const DiscountLedger& d,
                                                                      const DiscountQuestion& q) {
  std::map<DiscountKey, DiscountBooking> out;
  auto book = [&](const DCheck& k, int n, int kind, const std::string& name, int type, double a, double p, int t) {
    auto [it, created] = out.try_emplace({k.est, n, kind});
    // Name and type come from the first booking of a key; later ones only add amount, percent and
    // transactions.
    if (created) it->second.name = name, it->second.type = type;
    it->second.amount += a, it->second.pct += p, it->second.trans += t;
  };
  for (const DCheck& k : checks) {
    if (k.discType != 0 && In(q.discounts, k.discType))
      book(k, k.discType, 1, d.DiscountName(k.est, k.discType).value_or("N/D"), k.discType, k.discount, k.discPct, 1);
    for (const DUse& u : DiscountLedger::Of(d.uses, k)) {
      // Uses with no amount book nothing, not even a transaction.
      if (u.discAmt == 0 || !In(q.coupons, u.discNo)) continue;
      const DCoupon* c = d.Coupon(k.est, u.discNo);
      book(k, u.discNo, 2, c ? c->name : "N/D", u.discType, u.discAmt, u.pctAmt, 1);
    }
    for (const DLine& l : DiscountLedger::Of(d.lines, k)) {
      if (l.itemAdj == 0 || !In(q.discounts, l.discNo)) continue;
      // An item discount books |quantity × ITEM_ADJ|, a percent of 1 and the rounded quantity as
      // transactions: quantity 2 at ITEM_ADJ -1.5 books 3.00 and 2, typed with the check's
      // DISC_TYPE.
      book(k, l.discNo, 3, d.DiscountName(k.est, l.discNo).value_or("N/D"), k.discType,
           std::fabs(l.quanty * l.itemAdj), 1, static_cast<int>(Whole(l.quanty)));
    }
  }
  return out;
}

// ---- discount types summary: (branch, number, kind) -> text, net, gross ----
struct SummaryBooking {
  std::string text;  // DiscountType: the first 20 characters of the label
  double net = 0, gross = 0;
  std::string label;  // the whole name and kind, as printed
};

inline std::map<DiscountKey, SummaryBooking> ExpectedTypesSummary(const std::vector<DCheck>& checks,
                                                                 const DiscountLedger& d, const DiscountQuestion& q) {
  std::map<DiscountKey, SummaryBooking> out;
  auto book = [&](const DCheck& k, int n, int kind, const std::string& text, double net, double gross) {
    auto [it, created] = out.try_emplace({k.est, n, kind});
    if (created) it->second.text = text.substr(0, 20), it->second.label = text;
    it->second.net += net, it->second.gross += gross;
  };
  for (const DCheck& k : checks) {
    const std::vector<DLine>& lines = DiscountLedger::Of(d.lines, k);
    // A check with no discount type but a nonzero discount counts as a coupon check; any other
    // check books its check-discounted lines under its DISC_TYPE.
    if (k.discType == 0 && k.discount != 0) {
      for (const DUse& u : DiscountLedger::Of(d.uses, k)) {
        if (!In(q.coupons, u.discNo)) continue;
        const DCoupon* c = d.Coupon(k.est, u.discNo);
        if (!c) continue;  // a coupon the list lacks is not booked
        // Only action 1 books; a zero percentage books zero so the coupon's row still appears.
        if (c->action == 1 && c->amount == 0) book(k, u.discNo, 2, c->name + "(COUPON)", 0, 0);
        else if (c->action == 1) {
          // A use of 2.00 on a 20 percent coupon has gross 10.00 and net 8.00.
          const double gross = u.discAmt * 100 / c->amount;
          book(k, u.discNo, 2, c->name + "(COUPON)", gross - u.discAmt, gross);
        }
      }
    } else {
      const auto name = d.DiscountName(k.est, k.discType);
      for (const DLine& l : lines)
        if (l.discAdj != 0 && In(q.discounts, l.discNo))
          book(k, k.discType, 1, name ? *name + "(Check)" : "N/D (Check)", l.quanty * l.pricePaid, l.quanty * l.rawPrice);
    }
    // Item discounts are booked apart from the branch above, so a line with both adjustments books
    // under kinds 1 and 3.
    for (const DLine& l : lines) {
      if (l.itemAdj == 0 || !In(q.discounts, l.discNo)) continue;
      const auto name = d.DiscountName(k.est, l.discNo);
      book(k, l.discNo, 3, name ? *name + "(item)" : "N/D (item)", l.quanty * l.pricePaid, l.quanty * l.rawPrice);
    }
  }
  return out;
}

// ---- branch detail discounts: orders and their lines ----
struct DetailLine {
  int serverNo = 0;
  double qty = 0, price = 0, rawPrice = 0;
  std::string item, discountType;
};
struct DetailOrder {
  QDate sendDate;
  std::string sendTime;
  // The values of the order's first booking, shown on its header row.
  DetailLine first;
  std::vector<DetailLine> lines;
};
using OrderKey = std::pair<int, int>;  // branch, check number

// 2.5 gives "(2.50 off)".
inline std::string AmountOff(double a) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "(%.2f off)", a);
  return buf;
}

// `merged` (when given) counts the coupon rows added to a line of an earlier row of their coupon.
inline std::map<OrderKey, DetailOrder> ExpectedDetailDiscounts(const std::vector<DCheck>& checks,
                                                              const DiscountLedger& d, const DiscountQuestion& q,
                                                              int* merged = nullptr) {
  std::map<OrderKey, DetailOrder> out;
  // The first call for a branch and check number fixes date, send time and first line; later calls
  // ignore `first`. The key has no month, so equal check numbers of one branch in different months
  // share an order.
  auto order = [&](const DCheck& k, const DetailLine& first) -> DetailOrder& {
    auto [it, created] = out.try_emplace({k.est, k.billNo});
    if (created) it->second = DetailOrder{k.date, k.sendTime, first, {}};
    return it->second;
  };
  for (const DCheck& k : checks) {
    const std::vector<DUse>& uses = DiscountLedger::Of(d.uses, k);
    const std::vector<DItem>& items = DiscountLedger::Of(d.items, k);
    for (const DLine& l : DiscountLedger::Of(d.lines, k)) {
      if (!In(q.discounts, l.discNo)) continue;
      const std::string item = d.Item(k.est, l.refNo);
      const double net = l.quanty * l.pricePaid, gross = l.quanty * l.rawPrice;
      // The header takes the rounded quantity and whole × PRICE_PAID while the pushed line keeps
      // the exact quantity and net.
      if (l.discAdj != 0) {
        const std::string name = d.DiscountName(k.est, k.discType).value_or("N/D");
        const double whole = static_cast<double>(Whole(l.quanty));
        order(k, {k.waiter, whole, whole * l.pricePaid, gross, item, name})
            .lines.push_back({k.waiter, l.quanty, net, gross, item, name + "(Check)"});
      }
      if (l.itemAdj != 0) {
        const std::string name = d.DiscountName(k.est, l.discNo).value_or("N/D");
        // The header names the line's EMP_NO as server, the pushed line the check's waiter.
        order(k, {l.empNo, l.quanty, net, gross, item, name})
            .lines.push_back({k.waiter, l.quanty, net, gross, item, name + "(item)"});
      }
      // A line without either adjustment is shown only when its REF_NO has an item record in the
      // check whose COU_REC matches one of the check's coupon uses; the first such record decides,
      // and the discount text stays empty.
      if (l.discAdj != 0 || l.itemAdj != 0) continue;
      const DItem* ci = nullptr;
      for (const DItem& it : items)
        if (it.refNo == l.refNo) {
          ci = &it;
          break;
        }
      if (!ci) continue;
      bool coupon = false;
      for (const DUse& u : uses) coupon = coupon || u.couRec == ci->couRec;
      if (coupon) order(k, {l.empNo, l.quanty, net, gross, item, ""}).lines.push_back({k.waiter, l.quanty, net, gross, item, ""});
    }
    // Maps a coupon label to the index of its line in this check's order, so each label gets one
    // line per check.
    std::map<std::string, size_t> couponLines;
    for (const DUse& u : uses) {
      if (u.discAmt == 0 || !In(q.coupons, u.discNo)) continue;
      bool covered = false;
      for (const DItem& it : items) covered = covered || it.couRec == u.couRec;
      // A use is shown only when some item record of the check carries its COU_REC.
      if (!covered) continue;
      const DCoupon* c = d.Coupon(k.est, u.discNo);
      const std::string label = c ? c->name + "(COUPON)" : "N/D";
      // A coupon header shows the check's whole DISCOUNT, negated, with its "(x off)" text.
      DetailOrder& o = order(k, {k.waiter, 0, -k.discount, 0, AmountOff(k.discount), label});
      // The coupon's line of this check is shared by its rows of the same label.
      auto [it, created] = couponLines.try_emplace(label, o.lines.size());
      // Two uses of 1.00 and 0.50 under one label give a single line priced -1.50 whose text still
      // reads "(1.00 off)", and one merge counted.
      if (created) o.lines.push_back({k.waiter, 0, -u.discAmt, 0, AmountOff(u.discAmt), label});
      else o.lines[it->second].price -= u.discAmt, merged && ++*merged;
    }
  }
  return out;
}

}  // namespace orv::reports::test
