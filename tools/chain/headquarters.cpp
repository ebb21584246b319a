#include "tools/chain/headquarters.h"

#include <cstdio>

#include "tools/chain/sink.h"
#include "tools/chain/words.h"

namespace orv::chain {

namespace {

void WriteCompanies(const std::filesystem::path& root, const ChainPlan& plan, Ledger* ledger, Tally* tally) {
  TableSink t(root, "CENTCNFG.DBF", Kind::Companies, Info(Kind::Companies).fields, 0, "", plan.lastDay, ledger, tally);
  const auto& cities = CityNames();
  for (size_t i = 0; i < plan.companyNames.size(); ++i) {
    t.Begin();
    t.Int(centcnfg::CEN_NO, static_cast<int64_t>(i) + 1);
    t.Text(centcnfg::CEN_NAME, plan.companyNames[i]);
    t.Text(centcnfg::CEN_CITY, cities[i % cities.size()]);
    t.End();
  }
  t.Finish();
}

void WriteBranches(const std::filesystem::path& root, const ChainPlan& plan, Ledger* ledger, Tally* tally) {
  using namespace estbcnfg;
  TableSink t(root, "ESTBCNFG.DBF", Kind::Branches, Info(Kind::Branches).fields, 0, "", plan.lastDay, ledger, tally);
  const auto& cities = CityNames();
  const auto& streets = StreetNames();
  const auto& managers = ManagerNames();
  for (const BranchPlan& b : plan.branches) {
    const size_t k = static_cast<size_t>(b.estNo - 1);
    char buf[64];
    t.Begin(b.state == BranchState::Deleted);
    t.Int(EST_NO, b.estNo);
    t.Int(CEN_NO, b.cenNo);
    t.Text(EST_NAME, b.name);
    t.Text(EST_COMERC, "Halvard's Table");
    std::snprintf(buf, sizeof buf, "%d %s", 3 + static_cast<int>(k * 7 % 180), streets[k % streets.size()]);
    t.Text(EST_STREET, buf);
    t.Text(EST_CITY, cities[k % cities.size()]);
    t.Text(EST_STATE, "North Province");
    std::snprintf(buf, sizeof buf, "NP%d %dAB", 1 + static_cast<int>(k % 9), 10 + static_cast<int>(k % 90));
    t.Text(EST_ZIP, buf);
    std::snprintf(buf, sizeof buf, "01632 %06d", 960100 + b.estNo);
    t.Text(EST_TEL1, buf);
    std::snprintf(buf, sizeof buf, "01632 %06d", 970100 + b.estNo);
    t.Text(EST_FAX, buf);
    t.Text(EST_MODEM, "COM2");
    std::snprintf(buf, sizeof buf, "PX-%05d", 40000 + b.estNo * 13);
    t.Text(EST_SERIAL, buf);
    t.Text(EST_DIR, b.estDir);
    std::snprintf(buf, sizeof buf, ".\\Inventory\\B%03d\\", b.estNo);
    t.Text(INV_DIR, buf);
    t.Text(EXE_PATH, "C:\\POS\\");
    t.Int(INV_NO, 0);
    t.Flag(INV_YES_NO, false);
    t.Text(LOC_USER, "posuser");
    std::snprintf(buf, sizeof buf, "POS-B%03d", b.estNo);
    t.Text(LOC_SERVER, buf);
    t.Text(MANAGER, managers[k % managers.size()]);
    std::snprintf(buf, sizeof buf, "B%02d", b.estNo % 100);
    t.Text(PREFIX, buf);
    t.Text(LOGIN_TIME, "06:30");
    t.Day(LOGIN_DATE, plan.lastDay);
    t.Day(NXTLOGNDTE, xb::Date{plan.lastDay.jdn + 1});
    t.Text(NXTLOGNTME, "06:30");
    t.Text(CALL_TIME, "06:30:00");
    t.Flag(AUTO_CALL, b.state != BranchState::Deleted);
    t.Flag(ALLOW_POLL, true);
    t.Flag(ALLOW_WAIT, false);
    t.Flag(LAST_ERR, b.state == BranchState::Missing);  // the last poll found no folder
    t.Int(COMMTYPE, 1);
    t.Text(COMMDATA, "VPN");
    t.Text(TRANS1, "SLS PMT SDET TAX");
    t.Text(TRANS2, "IDSC DSC");
    t.Text(TRANS3, "REP DRAW LOGIN");
    t.Day(CONSDATE, plan.lastDay);
    std::snprintf(buf, sizeof buf, "http://b%03d.halvards.example", b.estNo);
    t.Text(URL, buf);
    if (b.state == BranchState::Deleted) t.Text(EST_NOTES, "Closed");
    t.Int(EST_NVAR1, 40 + 10 * static_cast<int64_t>(k % 9));   // seats
    t.Int(EST_NVAR2, 180 + 25 * static_cast<int64_t>(k % 7));  // floor area, square metres
    t.End();
  }
  t.Finish();
}

}  // namespace

void WriteHeadquarters(const std::filesystem::path& root, const ChainPlan& plan, const std::vector<int>& deliveryRefs,
                       Ledger* ledger, Tally* tally) {
  WriteCompanies(root, plan, ledger, tally);
  WriteBranches(root, plan, ledger, tally);
  {
    TableSink t(root, "CONFIG.DBF", Kind::Config, Info(Kind::Config).fields, 0, "", plan.lastDay, ledger, tally);
    t.Begin();
    t.Text(config::REST_NAME, "Halvard's Table");
    t.Text(config::ADDRESS, "1 Harbour Road Aldmoor");
    t.Text(config::PHONE, "01632 960000");
    t.Text(config::CURRENCY, "EUR");
    t.End();
    t.Finish();
  }
  {
    // The band editor creates this table under this spelling.
    TableSink t(root, "SVals.dbf", Kind::ValueBands, Info(Kind::ValueBands).fields, 0, "", plan.lastDay, ledger, tally);
    static constexpr int kLimits[] = {5, 10, 15, 20, 30, 40, 50, 75, 100, 150};
    for (int i = 0; i < 10; ++i) {
      t.Begin();
      t.Int(svals::ID, i + 1);
      t.Int(svals::VAL, kLimits[i]);
      t.End();
    }
    t.Finish();
  }
  {
    std::filesystem::create_directories(root / "KQDB");
    TableSink t(root, "KQDB/ESTBCONFIG.DBF", Kind::BranchSettings, Info(Kind::BranchSettings).fields, 0, "",
                plan.lastDay, ledger, tally);
    for (size_t i = 0; i < plan.branches.size(); ++i) {
      const BranchPlan& b = plan.branches[i];
      if (b.state == BranchState::Deleted) continue;
      t.Begin();
      t.Int(estbconfig::EST_NO, b.estNo);
      t.Int(estbconfig::CEN_NO, b.cenNo);
      t.Text(estbconfig::EST_NAME, b.name);
      t.Text(estbconfig::EST_DIR, b.estDir);
      t.Int(estbconfig::DREF_NO, deliveryRefs[i]);
      t.End();
    }
    t.Finish();
  }
}

}  // namespace orv::chain
