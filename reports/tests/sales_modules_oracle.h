#pragma once
// The ledger's answers for the cash tray, revenue-centre, group-type, comparison and hourly
// reports, computed from the generator's CSV files (never from the modules' code).
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "reports/tests/report_harness.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {

// The chain the sales module tests read: November 2016 to January 2017 (across a year's end),
// `branches` branches with data, 12 checks a day.
inline orv::chain::ChainOptions SalesChain(int branches = 4) {
  orv::chain::ChainOptions o = SmallChain(12);
  o.from = {2016, 11};
  o.to = {2017, 1};
  o.branches = branches;
  return o;
}

// ---- cash tray ----

struct ExpectedCashTray {
  int64_t tip = 0, fees = 0, cashBack = 0;
  int64_t cashDecl = 0, nonDecl = 0, startCash = 0, pouts = 0, pins = 0, moneyDrop = 0, empPouts = 0;
  std::array<int64_t, 20> pmt{};
  std::array<int, 20> qty{};
};

inline std::map<int, ExpectedCashTray> ExpectedCashTraySummary(const Ledger& ledger, const std::filesystem::path& chain,
                                                               const SalesQuestion& q) {
  const auto payments = RowsByCheck(chain, "payments");
  std::map<int, ExpectedCashTray> out;
  for (const LedgerCheck* k : ChecksInSessionRange(ledger, q)) {
    if (k->payType == 0 || (k->total == 0 && !q.zeroChecks)) continue;
    if (q.revCenters && !q.revCenters->count(k->revCenter)) continue;
    ExpectedCashTray& e = out[k->estNo];
    if (k->payType == 4 || k->payType == 5) {
      e.pmt[k->payType - 1] += k->total;
      ++e.qty[k->payType - 1];
      continue;
    }
    for (const LedgerRows::Row& p : payments.Of(*k)) {
      e.tip += CentsOf(p, "TIP_AMT");
      e.fees += CentsOf(p, "DISC_RATE");
      e.cashBack += CentsOf(p, "CASH_BACK");
      const int type = Int(p, "PAY_TYPE");
      if (type >= 1 && type <= 20 && type != 4 && type != 5) {
        e.pmt[type - 1] += CentsOf(p, "BASE_AMT");
        ++e.qty[type - 1];
      }
    }
  }
  const auto ranges = SessionRanges(ledger, q);
  auto inRange = [&](int est, int year, int session) {
    const auto it = ranges.find(est);
    return year >= q.from.year() && year <= q.to.year() && it != ranges.end() && session >= it->second.first &&
           session <= it->second.second;
  };
  for (const auto& r : LedgerRows(chain, "drawers").rows) {
    const int est = Int(r, "est_no");
    if (!inRange(est, TableYear(r.at("file")), Int(r, "SESSION_NO"))) continue;
    ExpectedCashTray& e = out[est];
    e.cashDecl += CentsOf(r, "CASH_DECL");
    e.nonDecl += CentsOf(r, "NON_DECL");
    e.startCash += CentsOf(r, "START_CASH");
    e.pouts += CentsOf(r, "CASH_POUTS");
    e.pins += CentsOf(r, "CASH_PINS");
  }
  for (const auto& r : LedgerRows(chain, "logins").rows) {
    const int est = Int(r, "est_no");
    if (!inRange(est, TableYear(r.at("file")), Int(r, "IN_SESS"))) continue;
    out[est].moneyDrop += CentsOf(r, "MONEY_DROP");
    out[est].empPouts += CentsOf(r, "PO_RECV");
  }
  return out;
}

// ---- revenue centres ----

struct ExpectedRevCentre {
  std::string name;
  int qty = 0, cust = 0;
  int64_t sales = 0, taxes = 0;
};

// est_no -> revenue centres 1 .. n of its REVCENT.DBF with their figures.
inline std::map<int, std::vector<ExpectedRevCentre>> ExpectedRevCentres(const Ledger& ledger,
                                                                        const std::filesystem::path& chain,
                                                                        const SalesQuestion& q) {
  std::map<int, std::vector<ExpectedRevCentre>> out;
  for (const auto& r : LedgerRows(chain, "revenue_centres").rows) out[Int(r, "est_no")].push_back({r.at("RC_NAME")});
  SalesQuestion all = q;
  all.revCenters.reset();  // the report reads every revenue centre
  for (const LedgerCheck* k : ChecksInSessionRange(ledger, all)) {
    if (!BranchSalesReads(*k, all)) continue;
    auto& list = out[k->estNo];
    if (k->revCenter < 1 || k->revCenter > static_cast<int>(list.size())) continue;
    ExpectedRevCentre& e = list[static_cast<size_t>(k->revCenter - 1)];
    ++e.qty;
    e.cust += k->peopleNo;
    e.sales += k->total;
    e.taxes += k->taxes;
  }
  return out;
}

// ---- group types ----

struct ExpectedGroupType {
  std::string name;
  double qty = 0, gross = 0, net = 0;
};
struct ExpectedGroupTypes {
  std::array<int64_t, 10> tax{};
  std::vector<ExpectedGroupType> types;  // group type k at k - 1
};

// The ledger tables the group-type answer reads, read once for all questions of a test.
struct GroupTypeLedger {
  explicit GroupTypeLedger(const std::filesystem::path& chain)
      : pageTypes(chain, "page_types"),
        pages(chain, "pages"),
        lines(RowsByCheck(chain, "lines")),
        taxes(RowsByCheck(chain, "taxes")) {}
  LedgerRows pageTypes, pages;
  PerCheck<LedgerRows::Row> lines, taxes;
};

inline std::map<int, ExpectedGroupTypes> ExpectedSalesByGroupType(const Ledger& ledger, const GroupTypeLedger& tables,
                                                                  const SalesQuestion& q) {
  std::map<int, ExpectedGroupTypes> out;
  std::map<int, std::vector<int>> pageType;  // est_no -> group type of menu group n + 1
  for (const auto& r : tables.pageTypes.rows)
    if (!r.at("PAGE_DESC").empty()) out[Int(r, "est_no")].types.push_back({r.at("PAGE_DESC")});
  for (const auto& r : tables.pages.rows) pageType[Int(r, "est_no")].push_back(Int(r, "PAGE_TYPE"));
  // Pay type 4 counts when zero checks are asked for.
  SalesQuestion counted = q;
  counted.payTypesOutWithZeroChecks = std::set<int>{0, 5};
  for (const LedgerCheck* k : CountedChecks(ledger, counted)) {
    ExpectedGroupTypes& e = out[k->estNo];
    for (const LedgerRows::Row& l : tables.lines.Of(*k)) {
      const int group = (Int(l, "REF_NO") - 1) / 30 + 1;
      const auto& types = pageType[k->estNo];
      if (group < 1 || group > static_cast<int>(types.size())) continue;
      const int type = types[static_cast<size_t>(group - 1)];
      if (type < 1 || type > static_cast<int>(e.types.size())) continue;
      const double qty = std::stod(l.at("QUANTY"));
      e.types[static_cast<size_t>(type - 1)].qty += qty;
      e.types[static_cast<size_t>(type - 1)].gross += qty * std::stod(l.at("RAW_PRICE"));
      e.types[static_cast<size_t>(type - 1)].net += qty * std::stod(l.at("PRICE_PAID"));
    }
    if (k->payType == 4) continue;
    for (const LedgerRows::Row& t : tables.taxes.Of(*k)) {
      const int no = Int(t, "TAX_NO");
      if (no >= 1 && no <= 10) e.tax[static_cast<size_t>(no - 1)] += CentsOf(t, "TAX_AMT");
    }
  }
  return out;
}

// ---- hourly ----

// est_no -> hour -> (checks, sales, taxes in cents) of the checks branch sales reads.
inline std::map<int, std::map<int, ExpectedBranch>> ExpectedHourlySales(const Ledger& ledger, const SalesQuestion& q) {
  std::map<int, std::map<int, ExpectedBranch>> out;
  for (const LedgerCheck* k : ChecksInSessionRange(ledger, q)) {
    if (!BranchSalesReads(*k, q)) continue;
    ExpectedBranch& e = out[k->estNo][std::stoi(k->openTime.substr(0, 2))];
    ++e.trans;
    e.total += k->total;
    e.taxes += k->taxes;
  }
  return out;
}

}  // namespace orv::reports::test

namespace orv::reports::test {

// The rows of `d` by BranchID (the modules with one row per branch).
inline std::map<int, int> RowsByBranch(data::MemDataset& d) {
  std::map<int, int> out;
  for (int row = 0; row < d.RecordCount(); ++row) out[Cell(d, row, "BranchID").toInt()] = row;
  return out;
}

// The rows of a dataset, each by field name.
using DatasetRows = std::vector<std::map<std::string, QVariant>>;

// Keeps in `out` the rows of `d` as they stand when the preview opens (for RunModule's
// whilePreviewed).
inline std::function<void()> KeepAtPreview(data::MemDataset& d, DatasetRows* out) {
  return [&d, out] {
    out->clear();
    for (int row = 0; row < d.RecordCount(); ++row) {
      std::map<std::string, QVariant>& r = out->emplace_back();
      for (int f = 0; f < d.FieldCount(); ++f) r[d.field(f).name().toStdString()] = d.ValueAt(row, f);
    }
  };
}

// Writes `value` into field `field` of record `recno` of a branch table (a fault of the branch's
// data that the ledger does not know of).
inline void Poke(const std::filesystem::path& chain, const std::string& file, int recno, const char* field,
                 const std::function<void(xb::RecordBuffer&, int, const xb::Codec&)>& set) {
  auto t = xb::Table::Open(chain / file, xb::OpenMode::Shared);
  xb::RecordBuffer b = t->RecordFor(static_cast<uint32_t>(recno));
  set(b, t->FieldIndex(field), t->codec());
  t->Write(static_cast<uint32_t>(recno), b);
}

}  // namespace orv::reports::test
