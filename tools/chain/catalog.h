#pragma once
// A branch's own lists: revenue centres, menu pages and items, page types, discounts, coupons
// and delivery zones, as the generator sells from them and as they are written to the folder.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/chain/folder.h"
#include "tools/chain/plan.h"
#include "tools/chain/random.h"
#include "tools/chain/words.h"

namespace orv::chain {

constexpr int kSlotsPerPage = 30;  // buttons on a menu page; item n sits on page (n - 1) / 30 + 1
constexpr int kTaxKinds = 4;

enum class Role { Dining, Bar, Takeaway, Delivery, Terrace };

struct MenuSlot {      // one MENU.DBF row; an unused button has an empty name
  std::string name;
  int page = 0;
  int64_t price = 0;   // cents (per kg for items sold by weight)
  int64_t cost = 0;
  int taxNo = 0;
  bool byWeight = false;
  Category category = Category::Food;
};

struct MenuPage {
  std::string name;
  int type = 0;
};

struct RevenueCentre {
  int no = 0;
  std::string name;
  Role role = Role::Dining;
};

struct DiscountType {
  int no = 0;
  std::string name;
  int percent = 0;      // hundredths of a percent; 0 for a fixed amount
  int64_t amount = 0;   // cents, for a fixed amount
  int level = 1;        // 1 whole check, 2 single items, 3 both
  bool listed = true;   // false: still in use at the tills but gone from the list
};

struct CouponType {
  int ref = 0;
  std::string name;
  int action = 1;       // 1 percentage (amount in hundredths of a percent), 2 fixed amount (cents)
  int64_t amount = 0;
  int maxQty = 1;
  bool listed = true;
  std::vector<int> items;  // item numbers the coupon applies to
};

struct Catalog {
  std::vector<MenuPage> pages;
  std::vector<MenuSlot> menu;              // slot i holds item number i + 1
  std::string withdrawnItem;               // a row after the last page, marked deleted
  std::vector<int> byCategory[6];          // sellable item numbers per Category
  int deliveryRef = 0;                     // the delivery-charge item
  std::vector<RevenueCentre> centres;      // REV_CENTER 1, 2, ... in order
  std::vector<DiscountType> discounts;
  std::vector<CouponType> coupons;
  std::vector<int64_t> zoneCharges;        // cents; the first zone's is the standard charge
  int taxRate[kTaxKinds + 1] = {};         // hundredths of a percent per tax number; 0 unused
  bool cityTax = false;                    // tax 4 on every taxed line
};

// The lists of `branch`: the menu follows its company (drawn from `seed`), the rest its plan.
Catalog BuildCatalog(const BranchPlan& branch, uint64_t seed);
// Writes the eight list tables into `folder`; coupons expire on `couponExpiry`.
void WriteCatalog(const Catalog& catalog, const BranchFolder& folder, xb::Date updated, xb::Date couponExpiry);

}  // namespace orv::chain
