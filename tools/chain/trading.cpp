#include "tools/chain/trading.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/chain/check.h"
#include "tools/chain/words.h"

namespace orv::chain {

namespace {

// "HH:MM" or "HH:MM:SS" of a minute count that may run past midnight; `out` holds 9 bytes.
void Clock(char* out, int minutes, int seconds = -1) {
  const int m = minutes % 1440;
  out[0] = static_cast<char>('0' + m / 600);
  out[1] = static_cast<char>('0' + m / 60 % 10);
  out[2] = ':';
  out[3] = static_cast<char>('0' + m % 60 / 10);
  out[4] = static_cast<char>('0' + m % 10);
  out[5] = '\0';
  if (seconds < 0) return;
  out[5] = ':';
  out[6] = static_cast<char>('0' + seconds / 10);
  out[7] = static_cast<char>('0' + seconds % 10);
  out[8] = '\0';
}

// Relative weight of an hour for opening checks: lunch and dinner peaks, quiet nights.
constexpr int kHourWeight[30] = {0, 0, 0, 0, 0, 0, 0, 2, 3, 3, 3, 5, 10, 11, 6, 3, 3, 5, 8, 11, 11, 8, 5, 3, 2, 1, 1, 0, 0, 0};
constexpr int kWeekdayWeight[7] = {80, 85, 90, 100, 130, 140, 105};  // Monday first
constexpr int kWeekdayMean = 104;
constexpr int kMonthWeight[12] = {85, 90, 100, 100, 100, 105, 110, 110, 100, 100, 100, 115};
constexpr int kCloseOfDay = 21 * 60 + 30;  // the still-open last session was copied at this time

struct Session {
  int no = 0;
  xb::Date day;
  int open = 0;   // minutes after the day's midnight
  int close = 0;  // may run past midnight
  bool closed = true;
  bool deletedTwin = false;
  int target = 0;  // checks the day's trade asks for
};

struct SessionTotals {
  int checks = 0, guests = 0;
  int64_t net = 0, taxes = 0, cash = 0, nonCash = 0, tips = 0;
};

struct MonthTables {
  int month = 0;
  TableSink sls, pmt, sdet, tax, idsc, dsc;
  void Finish() {
    for (TableSink* t : {&sls, &pmt, &sdet, &tax, &idsc, &dsc}) t->Finish();
  }
};

struct YearTables {
  int year = 0;
  TableSink rep, draw, login;
  void Finish() {
    for (TableSink* t : {&rep, &draw, &login}) t->Finish();
  }
};

class Trader {
 public:
  Trader(const ChainPlan& plan, const BranchPlan& branch, const Catalog& catalog, const BranchFolder& folder,
         const ChainOptions& options)
      : plan_(plan),
        branch_(branch),
        cat_(catalog),
        folder_(folder),
        options_(options),
        rng_(options.seed, static_cast<uint64_t>(branch.estNo)),
        staff_(std::clamp(6 + options.checksPerDay / 12, 6, 80)),
        maker_(catalog, branch.deliveryItem, staff_, &rng_) {
    bill_ = rng_.Between(1000, 50000);
    sessionNo_ = rng_.Between(100, 900);
  }

  void Run() {
    PlanSessions();
    for (const Session& s : sessions_) RunSession(s);
    for (auto& m : months_) m->Finish();
    months_.clear();
    if (year_) year_->Finish();
  }

 private:
  void PlanSessions() {
    for (xb::Date d = plan_.firstDay; d <= plan_.lastDay; d.jdn++) {
      int y, m, day;
      d.ToYmd(&y, &m, &day);
      if (m == 12 && day == 25) continue;  // closed on Christmas Day
      const int weekday = d.jdn % 7;
      int64_t target = static_cast<int64_t>(options_.checksPerDay) * kWeekdayWeight[weekday] * kMonthWeight[m - 1] *
                       rng_.Between(90, 110) / (kWeekdayMean * 100 * 100);
      target = std::max<int64_t>(1, target);
      const bool late = weekday == 4 || weekday == 5;  // Friday and Saturday run past midnight
      const int close = late ? 1440 + 30 + rng_.Between(0, 90) : 23 * 60 + rng_.Between(0, 105);
      if (d != plan_.lastDay && rng_.PerMille(80)) {
        // A split day: the day shift closes in the afternoon, the evening shift opens anew.
        Session a{++sessionNo_, d, 7 * 60 + rng_.Between(0, 30), 15 * 60 + rng_.Between(0, 45), true, false,
                  static_cast<int>(target * 35 / 100)};
        Session b{++sessionNo_, d, 17 * 60 + rng_.Between(0, 20), close, true, false,
                  static_cast<int>(target - a.target)};
        sessions_.push_back(a);
        sessions_.push_back(b);
      } else {
        sessions_.push_back({++sessionNo_, d, 10 * 60 + rng_.Between(0, 60), close, true, false, static_cast<int>(target)});
      }
    }
    if (sessions_.empty()) return;
    sessions_.back().closed = false;  // the session running when the data was copied
    if (branch_.earlierOpenSession && sessions_.size() >= 3) sessions_[sessions_.size() / 2].closed = false;
    if (branch_.deletedSessionRow && sessions_.size() >= 2) sessions_[sessions_.size() / 3].deletedTwin = true;
  }

  MonthTables& Month(xb::Date d) {
    const int mn = MonthNumber(d);
    for (auto& m : months_)
      if (m->month == mn) return *m;
    auto m = std::make_unique<MonthTables>();
    m->month = mn;
    const int index = mn - MonthNumber(plan_.firstDay);
    if (index != branch_.missingMonth) {
      const std::string period = MonthText(plan_.firstDay, index);
      const xb::Date updated = std::min(MonthEnd(d), plan_.lastDay);
      m->sls = folder_.Open(Kind::Checks, period, updated);
      m->pmt = folder_.Open(Kind::Payments, period, updated);
      // Lines carry their own order date and time only from the last year of the period on.
      m->sdet = folder_.Open(Kind::Lines, period, updated, d.Year() < plan_.lastDay.Year() ? OldLineFields() : std::vector<xb::FieldSpec>{});
      m->tax = folder_.Open(Kind::Taxes, period, updated);
      m->idsc = folder_.Open(Kind::ItemDiscounts, period, updated);
      m->dsc = folder_.Open(Kind::Discounts, period, updated);
    }
    months_.push_back(std::move(m));
    return *months_.back();
  }

  void FinishMonthsBefore(int monthNumber) {
    for (auto it = months_.begin(); it != months_.end();) {
      if ((*it)->month < monthNumber) {
        (*it)->Finish();
        it = months_.erase(it);
      } else {
        ++it;
      }
    }
  }

  YearTables& Year(int year) {
    if (year_ && year_->year == year) return *year_;
    if (year_) year_->Finish();
    year_ = std::make_unique<YearTables>();
    year_->year = year;
    char period[4];
    std::snprintf(period, sizeof period, "%02d", year % 100);
    const xb::Date updated = std::min(xb::Date::FromYmd(year, 12, 31), plan_.lastDay);
    year_->rep = folder_.Open(Kind::Sessions, period, updated);
    year_->draw = folder_.Open(Kind::Drawers, period, updated);
    year_->login = folder_.Open(Kind::Logins, period, updated);
    return *year_;
  }

  // Opening minutes of the session's checks, in order.
  void DrawTimes(const Session& s) {
    const int from = s.open + 5, to = s.close - 10;
    int hourLo[30], hourHi[30], weight[30];
    int n = 0;
    for (int h = from / 60; h * 60 < to && h < 30; ++h) {
      hourLo[n] = std::max(from, h * 60);
      hourHi[n] = std::min(to, (h + 1) * 60);
      weight[n] = kHourWeight[h] * (hourHi[n] - hourLo[n]) + 1;
      ++n;
    }
    times_.clear();
    if (n == 0) return;
    for (int i = 0; i < s.target; ++i) {
      int k = rng_.Weighted(weight, n);
      times_.push_back(hourLo[k] + static_cast<int>(rng_.Below(static_cast<uint32_t>(hourHi[k] - hourLo[k]))));
    }
    std::sort(times_.begin(), times_.end());
    if (!s.closed && &s == &sessions_.back()) {
      const int cut = std::min(kCloseOfDay, 1439);
      times_.erase(std::lower_bound(times_.begin(), times_.end(), cut), times_.end());
    }
  }

  void RunSession(const Session& s) {
    FinishMonthsBefore(MonthNumber(s.day));
    Month(s.day);  // a month with a session has its tables, even should no check fall in it
    YearTables& year = Year(s.day.Year());
    SessionTotals totals;
    DrawTimes(s);
    for (int t : times_) WriteCheck(s, t, &totals);
    WriteSessionRows(s, totals, year);
  }

  void WriteCheck(const Session& s, int t, SessionTotals* totals) {
    const xb::Date date{s.day.jdn + t / 1440};
    if (date > plan_.lastDay) return;
    MonthTables& month = Month(date);
    const int bill = ++bill_;
    const Check& c = maker_.Make();
    const Role role = c.centre->role;

    // Times.
    int duration;
    switch (role) {
      case Role::Dining:
      case Role::Terrace: duration = rng_.Between(35, 100); break;
      case Role::Bar: duration = rng_.Between(10, 60); break;
      case Role::Takeaway: duration = rng_.Between(5, 15); break;
      default: duration = rng_.Between(15, 35); break;
    }
    char openTime[9], billTime[9], sendTime[9], orderTime[3][9];
    Clock(openTime, t);
    Clock(billTime, t + duration, static_cast<int>(rng_.Below(60)));
    // One draw per statement: the order of draws inside one argument list is up to the compiler.
    const int sendMinute = t + (role == Role::Delivery ? rng_.Between(15, 35) : rng_.Between(1, 6));
    Clock(sendTime, sendMinute, static_cast<int>(rng_.Below(60)));
    int orderMinute[3] = {0, t + rng_.Between(1, 4), t + rng_.Between(30, 55)};
    for (int r = 1; r <= 2; ++r) Clock(orderTime[r], orderMinute[r], static_cast<int>(rng_.Below(60)));

    // The check.
    TableSink& sls = month.sls;
    sls.Begin(c.deleted);
    sls.Int(sls::SESSION_NO, s.no);
    sls.Int(sls::BILL_NO, bill);
    sls.Int(sls::PAY_TYPE, c.payType);
    sls.Fixed(sls::TOTAL, c.total);
    sls.Fixed(sls::TAXES, c.taxTotal);
    sls.Int(sls::PEOPLE_NO, c.people);
    sls.Int(sls::REV_CENTER, c.centre->no);
    sls.Day(sls::DATE, date);
    sls.Text(sls::OPEN_TIME, openTime);
    if (role == Role::Delivery || (role == Role::Takeaway && rng_.PerMille(400))) {
      char phone[18];
      const int area = 1600 + rng_.Between(0, 399);
      const int number = rng_.Between(100000, 999999);
      std::snprintf(phone, sizeof phone, "0%d %06d", area, number);
      sls.Text(sls::PHONE, phone);
      const auto& names = CustomerNames();
      sls.Text(sls::NOTE, names[rng_.Below(static_cast<uint32_t>(names.size()))]);
    }
    sls.Text(sls::SEND_TIME, sendTime);
    sls.Text(sls::BILL_TIME, billTime);
    sls.Int(sls::WAITER, c.waiter);
    sls.Int(sls::TABLE_NO, role == Role::Dining ? rng_.Between(1, 40) : role == Role::Terrace ? rng_.Between(41, 60) : 0);
    sls.Int(sls::DISC_TYPE, c.discType);
    sls.Fixed(sls::DISCOUNT, c.discount);
    sls.Fixed(sls::DISC_PCT, c.discPercent);
    sls.Fixed(sls::AUTO_GRAT, c.autoGrat);
    sls.End();

    TableSink& sdet = month.sdet;
    const bool stamped = sdet.fieldCount() > sdet::ORD_DATE;
    for (const CheckLine& l : c.lines) {
      sdet.Begin(c.deleted || l.deleted);
      sdet.Int(sdet::BILL_NO, bill);
      sdet.Int(sdet::REF_NO, l.ref);
      sdet.Fixed(sdet::QUANTY, l.qty);
      sdet.Fixed(sdet::RAW_PRICE, l.raw);
      sdet.Fixed(sdet::PRICE_PAID, l.raw + l.itemAdj + l.discAdj);
      sdet.Fixed(sdet::COST, l.cost);
      sdet.Int(sdet::DISC_NO, l.discNo);
      sdet.Fixed(sdet::DISC_ADJ, l.discAdj);
      sdet.Fixed(sdet::ITEM_ADJ, l.itemAdj);
      sdet.Int(sdet::EMP_NO, l.emp);
      sdet.Flag(sdet::REFUNDFLAG, l.refund);
      if (stamped) {
        sdet.Day(sdet::ORD_DATE, xb::Date{s.day.jdn + orderMinute[l.round] / 1440});
        sdet.Text(sdet::ORD_TIME, orderTime[l.round]);
      }
      sdet.End();
    }
    for (const CheckTax& r : c.taxes) {
      TableSink& tax = month.tax;
      tax.Begin(c.deleted);
      tax.Int(tax::BILL_NO, bill);
      tax.Int(tax::TAX_NO, r.no);
      tax.Fixed(tax::TAX_RATE, cat_.taxRate[r.no]);
      tax.Fixed(tax::TAXABLE, r.taxable);
      tax.Fixed(tax::TAX_AMT, r.amount);
      tax.End();
    }
    for (const CheckPayment& p : c.payments) {
      TableSink& pmt = month.pmt;
      pmt.Begin(c.deleted);
      pmt.Int(pmt::BILL_NO, bill);
      pmt.Int(pmt::PAY_TYPE, p.type);
      pmt.Fixed(pmt::BASE_AMT, p.base);
      pmt.Fixed(pmt::TIP_AMT, p.tip);
      pmt.Fixed(pmt::DISC_RATE, p.fee);
      pmt.Fixed(pmt::CASH_BACK, p.cashBack);
      if (p.type == 2 || p.type == 6) {
        char card[5];
        std::snprintf(card, sizeof card, "%04d", rng_.Between(0, 9999));
        pmt.Text(pmt::CARD_NO, card);
      }
      pmt.Int(pmt::EMP_NO, c.waiter);
      pmt.Text(pmt::PAY_TIME, billTime);
      pmt.End();
    }
    for (const CouponUse& u : c.coupons) {
      TableSink& dsc = month.dsc;
      dsc.Begin(c.deleted);
      dsc.Int(dsc::BILL_NO, bill);
      dsc.Int(dsc::COU_REC, u.rec);
      dsc.Int(dsc::DISC_NO, u.ref);
      dsc.Int(dsc::DISC_TYPE, u.action);
      dsc.Fixed(dsc::DISC_AMT, u.amount);
      dsc.Fixed(dsc::PCT_AMT, u.percent);
      dsc.Int(dsc::EMP_NO, c.waiter);
      dsc.End();
    }
    for (const CouponItem& item : c.couponItems) {
      TableSink& idsc = month.idsc;
      idsc.Begin(c.deleted);
      idsc.Int(idsc::BILL_NO, bill);
      idsc.Int(idsc::REF_NO, item.ref);
      idsc.Int(idsc::COU_REC, item.rec);
      idsc.Int(idsc::COU_REF, item.couponRef);
      idsc.Fixed(idsc::QUANTY, item.qty);
      idsc.Fixed(idsc::DISC_AMT, item.amount);
      idsc.End();
    }

    if (c.deleted) return;
    totals->checks++;
    totals->guests += c.people;
    if (c.payType != 0) {
      totals->net += c.total - c.taxTotal;
      totals->taxes += c.taxTotal;
    }
    for (const CheckPayment& p : c.payments) {
      if (p.type == 1) totals->cash += p.base;
      else totals->nonCash += p.base + p.tip;
      totals->cash -= p.cashBack;
      totals->tips += p.tip;
    }
  }

  void WriteSessionRows(const Session& s, const SessionTotals& totals, YearTables& year) {
    char openText[9], closeText[9];
    Clock(openText, s.open);
    Clock(closeText, s.close);
    const xb::Date closeDay{s.day.jdn + s.close / 1440};
    const int manager = 90 + static_cast<int>(rng_.Below(3));
    if (s.deletedTwin) {
      // A close that was taken back: the row stays in the table, marked deleted.
      TableSink& rep = year.rep;
      rep.Begin(true);
      rep.Int(rep::SESSION_NO, s.no);
      rep.Day(rep::DATE_START, s.day);
      rep.Text(rep::TIME_START, openText);
      rep.Day(rep::DATE_END, s.day);
      rep.Text(rep::TIME_END, openText);
      rep.Int(rep::MANAGER, manager);
      rep.Int(rep::CHECKS, 0);
      rep.Int(rep::GUESTS, 0);
      rep.Fixed(rep::NET_SALES, 0);
      rep.Fixed(rep::TAXES, 0);
      rep.End();
    }
    TableSink& rep = year.rep;
    rep.Begin();
    rep.Int(rep::SESSION_NO, s.no);
    rep.Day(rep::DATE_START, s.day);
    rep.Text(rep::TIME_START, openText);
    if (s.closed) {
      rep.Day(rep::DATE_END, closeDay);
      rep.Text(rep::TIME_END, closeText);
    }
    rep.Int(rep::MANAGER, manager);
    rep.Int(rep::CHECKS, totals.checks);
    rep.Int(rep::GUESTS, totals.guests);
    rep.Fixed(rep::NET_SALES, totals.net);
    rep.Fixed(rep::TAXES, totals.taxes);
    rep.End();

    const int drawers = totals.checks > 250 ? 2 : 1;
    for (int d = 1; d <= drawers; ++d) {
      const int share = drawers == 1 ? 100 : d == 1 ? 60 : 40;
      const int64_t start = d == 1 ? 20000 : 15000;
      const int64_t payOuts = rng_.PerMille(400) ? rng_.Between(500, 6000) : 0;
      const int64_t payIns = rng_.PerMille(100) ? rng_.Between(2000, 10000) : 0;
      const int64_t overShort = rng_.PerMille(700) ? 0 : rng_.Between(-300, 300);
      TableSink& draw = year.draw;
      draw.Begin();
      draw.Int(draw::SESSION_NO, s.no);
      draw.Int(draw::DRAWER_NO, d);
      draw.Int(draw::EMP_NO, manager);
      draw.Fixed(draw::START_CASH, start);
      // An open session has not been counted yet.
      draw.Fixed(draw::CASH_DECL, s.closed ? start + totals.cash * share / 100 - payOuts + payIns + overShort : 0);
      draw.Fixed(draw::NON_DECL, s.closed ? totals.nonCash * share / 100 : 0);
      draw.Fixed(draw::CASH_POUTS, payOuts);
      draw.Fixed(draw::CASH_PINS, payIns);
      draw.End();
    }

    const int logins = std::min(staff_, rng_.Between(3, 7));
    const int firstEmp = rng_.Between(1, staff_);
    for (int i = 0; i < logins; ++i) {
      const int in = s.open + rng_.Between(0, 120);
      const int out = std::max(in + 60, s.close - rng_.Between(0, 60));
      char inText[9], outText[9];
      Clock(inText, in);
      Clock(outText, out);
      TableSink& login = year.login;
      login.Begin();
      login.Int(login::IN_SESS, s.no);
      login.Int(login::EMP_NO, 1 + (firstEmp - 1 + i) % staff_);
      login.Day(login::IN_DATE, xb::Date{s.day.jdn + in / 1440});
      login.Text(login::IN_TIME, inText);
      const bool stillIn = !s.closed && i % 2 == 0;
      if (!stillIn) {
        login.Day(login::OUT_DATE, xb::Date{s.day.jdn + out / 1440});
        login.Text(login::OUT_TIME, outText);
      }
      login.Fixed(login::MONEY_DROP, rng_.PerMille(500) ? 5000 * rng_.Between(1, 4) : 0);
      login.Fixed(login::PO_RECV, s.closed ? totals.tips / logins : 0);
      login.End();
    }
  }

  const ChainPlan& plan_;
  const BranchPlan& branch_;
  const Catalog& cat_;
  const BranchFolder& folder_;
  const ChainOptions& options_;
  Random rng_;
  int staff_;
  CheckMaker maker_;
  int bill_ = 0;
  int sessionNo_ = 0;
  std::vector<Session> sessions_;
  std::vector<std::unique_ptr<MonthTables>> months_;
  std::unique_ptr<YearTables> year_;
  std::vector<int> times_;  // opening minutes of the current session's checks
};

}  // namespace

void WriteTrading(const ChainPlan& plan, const BranchPlan& branch, const Catalog& catalog, const BranchFolder& folder,
                  const ChainOptions& options) {
  Trader(plan, branch, catalog, folder, options).Run();
}

}  // namespace orv::chain
