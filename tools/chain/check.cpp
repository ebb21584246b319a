#include "tools/chain/check.h"

#include <algorithm>

namespace orv::chain {

namespace {

// Rounding half away from zero, so that a refund rounds like the sale it reverses.
int64_t RoundDiv(int64_t num, int64_t den) { return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den); }

}  // namespace

CheckMaker::CheckMaker(const Catalog& catalog, bool deliveryItem, int staff, Random* rng)
    : cat_(catalog), deliveryItem_(deliveryItem), staff_(staff), rng_(*rng) {
  static constexpr int kRoleWeight[] = {50, 20, 15, 10, 8};  // dining, bar, takeaway, delivery, terrace
  for (const RevenueCentre& rc : cat_.centres) centreWeights_.push_back(kRoleWeight[static_cast<int>(rc.role)]);
}

int CheckMaker::PickCategory(Role role) {
  static constexpr int kWeights[5][6] = {
      {45, 18, 15, 10, 0, 1},  // dining
      {10, 15, 70, 5, 0, 0},   // bar
      {60, 18, 0, 10, 10, 2},  // takeaway
      {70, 20, 0, 10, 0, 0},   // delivery
      {35, 25, 25, 8, 0, 0},   // terrace
  };
  int c = rng_.Weighted(kWeights[static_cast<int>(role)], 6);
  if (cat_.byCategory[c].empty()) c = static_cast<int>(Category::Food);
  return c;
}

CheckLine CheckMaker::MakeLine(int ref) {
  const MenuSlot& m = cat_.menu[static_cast<size_t>(ref - 1)];
  CheckLine l;
  l.ref = ref;
  l.raw = m.price;
  l.cost = m.cost;
  l.taxNo = m.taxNo;
  l.emp = rng_.PerMille(900) ? c_.waiter : rng_.Between(1, staff_);
  if (m.byWeight) {
    static constexpr int kWeights[] = {25, 50, 75, 100, 125, 150, 200};
    l.qty = kWeights[rng_.Below(7)];
  } else {
    uint32_t r = rng_.Below(1000);
    l.qty = r < 850 ? 100 : r < 960 ? 200 : r < 990 ? 300 : 400;
  }
  return l;
}

int CheckMaker::RandomItem(Role role) {
  const std::vector<int>& items = cat_.byCategory[PickCategory(role)];
  return items[rng_.Below(static_cast<uint32_t>(items.size()))];
}

const DiscountType* CheckMaker::Discount(int no) const {
  for (const DiscountType& d : cat_.discounts)
    if (d.no == no) return &d;
  return nullptr;
}

void CheckMaker::AddItemDiscounts() {
  for (CheckLine& l : c_.lines) {
    const MenuSlot& m = cat_.menu[static_cast<size_t>(l.ref - 1)];
    if (l.refund || m.byWeight || !rng_.PerMille(35)) continue;
    int no;
    switch (m.category) {
      case Category::Dessert: no = rng_.PerMille(600) ? 12 : 6; break;
      case Category::Drink:
      case Category::Alcohol: no = rng_.PerMille(750) ? 4 : 3; break;
      default: no = rng_.PerMille(600) ? 3 : 6; break;
    }
    l.discNo = no;
    l.itemAdj = -RoundDiv(l.raw * Discount(no)->percent, 10000);
  }
}

// Returns the check discount's number, or 0.
int CheckMaker::AddCheckDiscount() {
  static constexpr int kNumbers[] = {1, 2, 3, 5, 11, 9};
  static constexpr int kWeights[] = {20, 5, 20, 20, 25, 10};
  const DiscountType* d = Discount(kNumbers[rng_.Weighted(kWeights, 6)]);
  c_.discPercent = d->percent;
  if (d->percent > 0) {
    for (CheckLine& l : c_.lines) l.discAdj = -RoundDiv((l.raw + l.itemAdj) * d->percent, 10000);
  } else {
    // A fixed amount, shared over the lines by their value.
    int64_t base = 0;
    for (const CheckLine& l : c_.lines) base += RoundDiv(l.qty * (l.raw + l.itemAdj), 100);
    if (base < 2 * d->amount) return 0;
    for (CheckLine& l : c_.lines) {
      const int64_t value = RoundDiv(l.qty * (l.raw + l.itemAdj), 100);
      const int64_t share = RoundDiv(d->amount * value, base);
      l.discAdj = -std::min(l.raw + l.itemAdj, RoundDiv(share * 100, l.qty));
    }
  }
  for (CheckLine& l : c_.lines)
    if (l.discNo == 0 && l.discAdj != 0) l.discNo = d->no;
  return d->no;
}

void CheckMaker::Amounts() {
  for (CheckLine& l : c_.lines) l.amount = RoundDiv(l.qty * (l.raw + l.itemAdj + l.discAdj), 100);
}

// Applies a coupon to the check's lines; returns the coupons' total.
int64_t CheckMaker::AddCoupon() {
  usable_.clear();
  for (const CouponType& c : cat_.coupons)
    if (c.listed || rng_.PerMille(50)) usable_.push_back(&c);
  if (usable_.empty()) return 0;
  const CouponType& c = *usable_[rng_.Below(static_cast<uint32_t>(usable_.size()))];
  auto eligible = [&](const CheckLine& l) {
    return !l.refund && l.itemAdj == 0 && std::find(c.items.begin(), c.items.end(), l.ref) != c.items.end();
  };
  std::vector<CheckLine>& lines = c_.lines;
  covered_.clear();
  for (size_t i = 0; i < lines.size(); ++i)
    if (eligible(lines[i])) covered_.push_back(i);
  if (covered_.empty()) {
    // The guest ordered the coupon's item for the coupon.
    CheckLine l = MakeLine(c.items[rng_.Below(static_cast<uint32_t>(c.items.size()))]);
    l.qty = 100;
    l.amount = l.raw;
    lines.push_back(l);
    covered_.push_back(lines.size() - 1);
  }
  if (c.action == 2) covered_.resize(1);
  // Now and then the till books the coupon twice, each row over part of the lines.
  const bool twoRows = covered_.size() >= 2 && rng_.PerMille(100);
  const size_t bounds[3] = {0, twoRows ? covered_.size() / 2 : covered_.size(), covered_.size()};
  int64_t total = 0;
  int rec = 0;
  for (int g = 0; g < (twoRows ? 2 : 1); ++g) {
    int64_t base = 0;
    for (size_t i = bounds[g]; i < bounds[g + 1]; ++i) base += lines[covered_[i]].amount;
    if (base <= 0) continue;
    const int64_t amount = c.action == 1 ? RoundDiv(base * c.amount, 10000) : std::min(c.amount, base);
    ++rec;
    c_.coupons.push_back({rec, c.ref, c.action, c.action == 1 ? static_cast<int>(c.amount) : 0, amount});
    int64_t left = amount;
    for (size_t i = bounds[g]; i < bounds[g + 1]; ++i) {
      const CheckLine& l = lines[covered_[i]];
      const int64_t share = i + 1 == bounds[g + 1] ? left : RoundDiv(amount * l.amount, base);
      left -= share;
      c_.couponItems.push_back({rec, l.ref, c.ref, l.qty, share});
    }
    total += amount;
  }
  if (rng_.PerMille(50)) {
    // A coupon scanned that gave nothing on this check.
    const CouponType& other = cat_.coupons[rng_.Below(static_cast<uint32_t>(cat_.coupons.size()))];
    c_.coupons.push_back({++rec, other.ref, other.action, other.action == 1 ? static_cast<int>(other.amount) : 0, 0});
  }
  return total;
}

void CheckMaker::Taxes() {
  int64_t taxable[3][kTaxKinds + 1] = {};
  bool present[3][kTaxKinds + 1] = {};
  for (const CheckLine& l : c_.lines) {
    if (l.deleted || l.taxNo == 0) continue;
    taxable[l.round][l.taxNo] += l.amount;
    present[l.round][l.taxNo] = true;
    if (cat_.cityTax) {
      taxable[l.round][4] += l.amount;
      present[l.round][4] = true;
    }
  }
  c_.taxes.clear();
  for (int r = 1; r <= 2; ++r)
    for (int k = 1; k <= kTaxKinds; ++k)
      if (present[r][k]) c_.taxes.push_back({k, taxable[r][k], RoundDiv(taxable[r][k] * cat_.taxRate[k], 10000)});
}

int CheckMaker::Pay(Role role, int64_t total) {
  std::vector<CheckPayment>& payments = c_.payments;
  static constexpr int kTypes[] = {1, 2, 6, 3, 4};
  static constexpr int kWeights[5][5] = {
      {380, 330, 160, 40, 50},  // dining
      {450, 330, 200, 20, 0},   // bar
      {500, 300, 200, 0, 0},    // takeaway
      {450, 400, 150, 0, 0},    // delivery
      {380, 330, 160, 40, 0},   // terrace
  };
  int type = kTypes[rng_.Weighted(kWeights[static_cast<int>(role)], 5)];
  if (type == 4) {
    payments.push_back({4, total});
  } else if (type == 3) {
    static constexpr int64_t kVouchers[] = {1000, 2000, 2500, 5000};
    const int64_t voucher = kVouchers[rng_.Below(4)];
    if (voucher >= total) {
      payments.push_back({3, total});
    } else {
      payments.push_back({3, voucher});
      payments.push_back({1, total - voucher});
    }
  } else if (total >= 1000 && rng_.PerMille(60)) {
    // Split between two ways of paying; the check shows the larger one.
    const int64_t part = RoundDiv(total * rng_.Between(30, 70), 100);
    static constexpr int kOthers[3][2] = {{2, 6}, {1, 6}, {1, 2}};
    const int other = kOthers[type == 1 ? 0 : type == 2 ? 1 : 2][rng_.Below(2)];
    payments.push_back({type, part});
    payments.push_back({other, total - part});
    if (total - part > part) type = other;
  } else {
    payments.push_back({type, total});
  }
  for (CheckPayment& p : payments) {
    if ((p.type == 2 || p.type == 6) && rng_.PerMille(350)) {
      p.tip = std::max<int64_t>(50, RoundDiv(p.base * rng_.Between(5, 15), 100 * 50) * 50);
      p.fee = RoundDiv(p.tip * 250, 10000);
    }
    if (p.type == 6 && rng_.PerMille(40)) {
      static constexpr int64_t kCash[] = {1000, 2000, 4000};
      p.cashBack = kCash[rng_.Below(3)];
    }
  }
  return type;
}

const Check& CheckMaker::Make() {
  Check& c = c_;
  c.centre = &cat_.centres[static_cast<size_t>(rng_.Weighted(centreWeights_.data(), static_cast<int>(centreWeights_.size())))];
  const Role role = c.centre->role;
  c.deleted = rng_.PerMille(3);
  const uint32_t kind = rng_.Below(1000);
  const bool voided = kind < 20;
  const bool comp = kind >= 20 && kind < 35;
  const bool refundAll = kind >= 35 && kind < 38;
  const bool exchange = kind >= 38 && kind < 41;
  c.waiter = rng_.Between(1, staff_);

  c.people = 1;
  if (role == Role::Dining || role == Role::Terrace) {
    static constexpr int kParty[] = {20, 35, 15, 18, 6, 6};
    c.people = 1 + rng_.Weighted(kParty, 6);
  } else if (role == Role::Bar) {
    c.people = rng_.Between(1, 3);
  }

  std::vector<CheckLine>& lines = c.lines;
  lines.clear();
  c.coupons.clear();
  c.couponItems.clear();
  c.payments.clear();
  int count;
  switch (role) {
    case Role::Dining:
    case Role::Terrace: {
      const int extra = rng_.Between(0, c.people + 1);  // draws in a fixed order, whatever the compiler
      count = c.people + extra + (rng_.PerMille(300) ? 1 : 0);
      break;
    }
    case Role::Bar: count = rng_.Between(1, 4); break;
    case Role::Takeaway: count = rng_.Between(1, 4); break;
    default: count = rng_.Between(2, 5); break;
  }
  if (exchange) {
    // The same item returned and sold again: the check comes to nothing.
    CheckLine l = MakeLine(RandomItem(role));
    l.qty = 100;
    CheckLine back = l;
    back.refund = true;
    back.qty = -100;
    lines.push_back(back);
    lines.push_back(l);
  } else {
    for (int i = 0; i < std::min(count, 30); ++i) lines.push_back(MakeLine(RandomItem(role)));
  }
  if ((role == Role::Dining || role == Role::Terrace) && lines.size() >= 3 && rng_.PerMille(80))
    for (size_t i = lines.size() / 2; i < lines.size(); ++i) lines[i].round = 2;
  if (refundAll) {
    for (CheckLine& l : lines) {
      l.refund = true;
      l.qty = -l.qty;
    }
  } else if (!exchange && !voided && rng_.PerMille(8)) {
    CheckLine back = lines[rng_.Below(static_cast<uint32_t>(lines.size()))];
    back.refund = true;
    back.qty = -back.qty;
    lines.push_back(back);
  }
  const bool plain = !voided && !comp && !refundAll && !exchange;
  if (!voided && !refundAll && !exchange) AddItemDiscounts();
  c.discType = 0;
  c.discPercent = 0;
  const bool hasRefund = std::any_of(lines.begin(), lines.end(), [](const CheckLine& l) { return l.refund; });
  if (plain && !hasRefund && rng_.PerMille(50)) c.discType = AddCheckDiscount();
  Amounts();
  int64_t couponTotal = 0;
  if (plain && !hasRefund && c.discType == 0 && rng_.PerMille(30)) couponTotal = AddCoupon();

  c.autoGrat = 0;
  if (role == Role::Delivery && !voided && !refundAll && !exchange) {
    static constexpr int kZoneWeights[] = {800, 150, 50};
    const int64_t charge = cat_.zoneCharges[static_cast<size_t>(rng_.Weighted(kZoneWeights, 3))];
    if (deliveryItem_ && cat_.deliveryRef > 0) {
      CheckLine l;
      l.ref = cat_.deliveryRef;
      l.raw = charge;
      l.amount = charge;
      l.emp = c.waiter;
      lines.push_back(l);
    } else {
      c.autoGrat = charge;
    }
  }
  if (voided && rng_.PerMille(700)) lines.clear();  // cancelled before anything was ordered
  if (!lines.empty() && rng_.PerMille(4)) {
    // A line taken off the check after it was sent.
    CheckLine gone = MakeLine(RandomItem(role));
    gone.amount = RoundDiv(gone.qty * gone.raw, 100);
    gone.deleted = true;
    lines.insert(lines.begin() + 1, gone);
  }

  int64_t subtotal = 0;
  for (const CheckLine& l : lines)
    if (!l.deleted) subtotal += l.amount;
  Taxes();
  c.taxTotal = 0;
  for (const CheckTax& r : c.taxes) c.taxTotal += r.amount;
  c.total = subtotal - couponTotal + c.autoGrat + c.taxTotal;
  c.discount = couponTotal;
  if (c.discType) {
    c.discount = 0;
    for (const CheckLine& l : lines)
      if (!l.deleted) c.discount += RoundDiv(l.qty * -l.discAdj, 100);
  }

  if (voided) {
    c.payType = 0;
  } else if (comp) {
    c.payType = 5;  // given away: nothing is paid
  } else if (c.total == 0) {
    c.payType = 1;
  } else if (c.total < 0) {
    c.payType = rng_.PerMille(700) ? 1 : 2;
    c.payments.push_back({c.payType, c.total});
  } else {
    c.payType = Pay(role, c.total);
  }
  return c;
}

}  // namespace orv::chain
