#pragma once
// The ledger's answers for the year-to-date, value-band, session-tax and delivery-charge
// reports, computed from the generator's CSV files alone (no code of the modules).
#include <array>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "reports/filters/criteria.h"
#include "reports/tests/report_harness.h"
#include "xbase/names.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {

struct TaxLine {
  int taxNo;
  int64_t amount;  // cents
};
struct SaleLine {
  int refNo;
  int64_t rawPrice;  // cents
};

struct SalesLedger {
  Ledger ledger;
  PerCheck<TaxLine> taxes;
  PerCheck<SaleLine> lines;
  std::map<int, int64_t> standardCharge;  // branch -> first live DCHRG_AMT, cents
  std::map<int, int> deliveryItem;        // branch -> DREF_NO of its last live settings row
  std::array<int64_t, 10> limits{};       // VAL of SVals records 1..10, whole units

  explicit SalesLedger(const std::filesystem::path& chain) : ledger(chain) {
    for (const auto& [key, rows] : RowsByCheck(chain, "taxes"))
      for (const LedgerRows::Row& r : rows) taxes.Add(key, {Int(r, "TAX_NO"), CentsOf(r, "TAX_AMT")});
    for (const auto& [key, rows] : RowsByCheck(chain, "lines"))
      for (const LedgerRows::Row& r : rows) lines.Add(key, {Int(r, "REF_NO"), CentsOf(r, "RAW_PRICE")});
    for (const LedgerRows::Row& r : LedgerRows(chain, "delivery_charges").rows)
      standardCharge.try_emplace(Int(r, "est_no"), CentsOf(r, "DCHRG_AMT"));
    for (const LedgerRows::Row& r : LedgerRows(chain, "branch_settings").rows)
      deliveryItem[Int(r, "EST_NO")] = Int(r, "DREF_NO");
    for (const LedgerRows::Row& r : LedgerRows(chain, "value_bands").rows) {
      const size_t recno = std::stoul(r.at("recno"));
      if (recno >= 1 && recno <= limits.size()) limits[recno - 1] = std::stoll(r.at("VAL"));
    }
  }
};

// The checks of one year's monthly tables that the reports without a session range count: pay
// types 4 and 5 out, total 0 out unless asked, the asked revenue centres.
inline std::vector<const LedgerCheck*> YearChecks(const Ledger& ledger, int year, bool zeroChecks,
                                                  const std::optional<std::set<int>>& revCenters) {
  std::vector<const LedgerCheck*> out;
  for (const LedgerCheck& k : ledger.checks) {
    if (k.year != year || k.payType == 4 || k.payType == 5) continue;
    if (k.total == 0 && !zeroChecks) continue;
    if (revCenters && !revCenters->count(k.revCenter)) continue;
    out.push_back(&k);
  }
  return out;
}

// ---- the reports' rows as the ledger gives them (money in cents) ----

struct YtdMonth {
  int trans = 0, cust = 0;
  int64_t sales = 0, taxes = 0;
};
using YtdBranch = std::array<YtdMonth, 12>;

inline std::map<int, YtdBranch> ExpectedYtd(const SalesLedger& s, int year, bool zeroChecks,
                                            const std::optional<std::set<int>>& revCenters = std::nullopt) {
  std::map<int, YtdBranch> out;
  for (const LedgerCheck* k : YearChecks(s.ledger, year, zeroChecks, revCenters)) {
    YtdMonth& m = out[k->estNo][static_cast<size_t>(k->month - 1)];
    ++m.trans;
    m.cust += k->peopleNo;
    m.sales += k->total;
    m.taxes += k->taxes;
  }
  return out;
}

// Band n of a check: V(n-1) < total <= Vn, each band on its own.
inline std::array<int, 11> BandCounts(const std::vector<const LedgerCheck*>& checks, const std::array<int64_t, 10>& v) {
  std::array<int, 11> counts{};
  for (const LedgerCheck* k : checks) {
    const int64_t t = k->total;
    if (t <= v[0] * 100) ++counts[0];
    for (size_t n = 1; n < 10; ++n)
      if (t > v[n - 1] * 100 && t <= v[n] * 100) ++counts[n];
    if (t > v[9] * 100) ++counts[10];
  }
  return counts;
}

struct SessionTaxes {
  QDate date;  // earliest day among its checks
  std::array<int64_t, 10> tax{};
  int cust = 0;
  int64_t totals = 0, taxes = 0;
};

inline std::map<std::pair<int, int>, SessionTaxes> ExpectedSessionTaxes(const SalesLedger& s, const SalesQuestion& q) {
  std::map<std::pair<int, int>, SessionTaxes> out;
  for (const LedgerCheck* k : PeriodChecks(s.ledger, q)) {
    SessionTaxes& e = out[{k->estNo, k->sessionNo}];
    if (!e.date.isValid() || k->date < e.date) e.date = k->date;
    e.cust += k->peopleNo;
    e.totals += k->total;
    e.taxes += k->taxes;
    for (const TaxLine& t : s.taxes.Of(*k))
      if (t.taxNo >= 1 && t.taxNo <= 10) e.tax[static_cast<size_t>(t.taxNo - 1)] += t.amount;
  }
  return out;
}

struct Zones {
  int64_t in = 0, out = 0;
};
using DeliveryBranch = std::array<Zones, 12>;

inline std::map<int, DeliveryBranch> ExpectedDelivery(const SalesLedger& s, int year, bool zeroChecks,
                                                      const std::optional<std::set<int>>& revCenters = std::nullopt) {
  std::map<int, DeliveryBranch> out;
  for (const LedgerCheck* k : YearChecks(s.ledger, year, zeroChecks, revCenters)) {
    const auto charge = s.standardCharge.find(k->estNo);
    const int64_t standard = charge == s.standardCharge.end() ? 0 : charge->second;
    const auto item = s.deliveryItem.find(k->estNo);
    const int d = item == s.deliveryItem.end() ? 0 : item->second;
    Zones& z = out[k->estNo][static_cast<size_t>(k->month - 1)];
    auto add = [&](int64_t amount) { (amount == standard ? z.in : z.out) += amount; };
    if (d <= 0) {
      add(k->autoGrat);
      continue;
    }
    for (const SaleLine& l : s.lines.Of(*k))
      if (l.refNo >= 1 && l.refNo == d) add(l.rawPrice);
  }
  return out;
}

// ---- changes to the generated tables (the tests then change the ledger alike) ----

// Sets `field` of the rows of `table` whose `keyField` equals `key`; returns how many.
inline int RewriteNumber(const std::filesystem::path& table, const char* keyField, int64_t key, const char* field,
                         double value) {
  auto t = xb::Table::Open(table, xb::OpenMode::Shared);
  const int k = t->FieldIndex(keyField), f = t->FieldIndex(field);
  int n = 0;
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    if (t->IsDeleted(r) || xb::GetInteger(t->ReadRecord(r), t->fields()[static_cast<size_t>(k)]).value_or(0) != key)
      continue;
    xb::RecordBuffer b = t->RecordFor(r);
    b.SetNumber(f, value);
    t->Write(r, b);
    ++n;
  }
  return n;
}

// Writes `values` as VAL of records 1, 2, ... of the sales value limits (appending records).
inline void WriteLimits(const std::filesystem::path& chain, const std::vector<int64_t>& values) {
  auto t = xb::Table::Open(xb::ResolveInFolder(chain, "SVALS.DBF"), xb::OpenMode::Shared);
  const int id = t->FieldIndex("ID"), val = t->FieldIndex("VAL");
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t recno = static_cast<uint32_t>(i + 1);
    xb::RecordBuffer b = recno <= t->RecordCount() ? t->RecordFor(recno) : t->NewRecord();
    b.SetInteger(id, static_cast<int64_t>(recno));
    b.SetInteger(val, values[i]);
    if (recno <= t->RecordCount()) t->Write(recno, b);
    else t->Append(b);
  }
}

// The criteria rows of a run over from .. to with the given options.
inline std::vector<std::pair<QString, QString>> SalesCriteria(const QDate& from, const QDate& to, bool zeroChecks,
                                                              const std::optional<std::set<int>>& revCenters,
                                                              bool openSessions = false) {
  std::vector<std::pair<QString, QString>> rows = {
      {kCritDate, from.toString("dd/MM/yyyy") + " - " + to.toString("dd/MM/yyyy")},
      {kCritZeroChecks, zeroChecks ? "True" : "False"},
      {kCritOpenSessions, openSessions ? "True" : "False"}};
  if (revCenters) {
    QStringList list;
    for (int n : *revCenters) list << QString::number(n);
    rows.push_back({kCritRevCenters, list.join(',')});
  }
  return rows;
}

}  // namespace orv::reports::test
