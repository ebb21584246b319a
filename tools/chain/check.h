#pragma once
// One check as a till composes it: what was ordered and refunded, the discounts and coupons on
// it, its taxes and how it was paid. Amounts are whole cents, quantities hundredths.
#include <cstdint>
#include <vector>

#include "tools/chain/catalog.h"
#include "tools/chain/random.h"

namespace orv::chain {

struct CheckLine {
  int ref = 0;
  int qty = 100;
  int64_t raw = 0, cost = 0, itemAdj = 0, discAdj = 0;  // adjustments per unit, never positive
  int64_t amount = 0;                                   // qty × (raw + adjustments), rounded
  int discNo = 0;
  int taxNo = 0;
  int round = 1;  // 1, or 2 for a second round of ordering
  int emp = 0;
  bool refund = false;
  bool deleted = false;  // taken off after it was sent; kept in the table, marked deleted
};

struct CheckPayment {
  int type = 1;
  int64_t base = 0, tip = 0, fee = 0, cashBack = 0;
};

struct CheckTax {
  int no;
  int64_t taxable, amount;
};

struct CouponUse {
  int rec, ref, action, percent;
  int64_t amount;
};

struct CouponItem {
  int rec, ref, couponRef, qty;
  int64_t amount;
};

struct Check {
  const RevenueCentre* centre = nullptr;
  bool deleted = false;  // rung up again under a new number: every row of it marked deleted
  int waiter = 0;
  int people = 1;
  int payType = 1;       // 0 void ... 6 debit card
  int discType = 0;      // check discount number, 0 for none
  int64_t discPercent = 0, discount = 0, autoGrat = 0, total = 0, taxTotal = 0;
  std::vector<CheckLine> lines;
  std::vector<CheckTax> taxes;
  std::vector<CheckPayment> payments;
  std::vector<CouponUse> coupons;
  std::vector<CouponItem> couponItems;
};

class CheckMaker {
 public:
  // Draws from `rng`; `deliveryItem` books delivery charges as a sale line; `staff` servers.
  CheckMaker(const Catalog& catalog, bool deliveryItem, int staff, Random* rng);
  // Composes the next check. The result stays valid until the next call (its storage is reused).
  const Check& Make();

 private:
  int PickCategory(Role role);
  CheckLine MakeLine(int ref);
  int RandomItem(Role role);
  const DiscountType* Discount(int no) const;
  void AddItemDiscounts();
  int AddCheckDiscount();
  void Amounts();
  int64_t AddCoupon();
  void Taxes();
  int Pay(Role role, int64_t total);

  const Catalog& cat_;
  bool deliveryItem_;
  int staff_;
  Random& rng_;
  std::vector<int> centreWeights_;
  Check c_;
  std::vector<size_t> covered_;
  std::vector<const CouponType*> usable_;
};

}  // namespace orv::chain
