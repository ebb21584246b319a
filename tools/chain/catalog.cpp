#include "tools/chain/catalog.h"

#include <algorithm>
#include <cstring>

namespace orv::chain {

namespace {

int64_t RoundTo(int64_t cents, int64_t step) { return std::max(step, (cents + step / 2) / step * step); }

// Pages a company leaves off its menu, and the pages a small branch menu leaves off too.
bool CompanySkips(int company, const char* page) {
  if (company % 3 == 2) return !std::strcmp(page, "Pizza") || !std::strcmp(page, "Deli Counter");
  if (company % 3 == 0) return !std::strcmp(page, "Seafood") || !std::strcmp(page, "Kids");
  return false;
}
bool SmallMenuSkips(const char* page) {
  return !std::strcmp(page, "Kids") || !std::strcmp(page, "Deli Counter") || !std::strcmp(page, "Cocktails");
}

int TaxFor(Category c) {
  switch (c) {
    case Category::Drink: return 2;
    case Category::Alcohol: return 3;
    default: return 1;
  }
}

void BuildMenu(const BranchPlan& branch, uint64_t seed, Catalog* cat) {
  // Every branch of a company draws the same prices.
  Random rng(seed, 1000 + static_cast<uint64_t>(branch.cenNo));
  const int factor = 100 + 7 * ((branch.cenNo - 1) % 4);  // price level of the company, in percent
  for (const PageTemplate& t : PageTemplates()) {
    // Draw even for skipped pages so that the other pages' prices do not depend on the skips.
    std::vector<int64_t> prices;
    for (size_t i = 0; i < t.items.size(); ++i) prices.push_back(rng.Between(t.lowCents, t.highCents));
    std::vector<int> costShare;
    for (size_t i = 0; i < t.items.size(); ++i) costShare.push_back(rng.Between(25, 40));
    if (CompanySkips(branch.cenNo, t.name) || (branch.smallMenu && SmallMenuSkips(t.name))) continue;

    cat->pages.push_back({t.name, t.type});
    const int page = static_cast<int>(cat->pages.size());
    const size_t first = cat->menu.size();
    cat->menu.resize(first + kSlotsPerPage);
    for (int s = 0; s < kSlotsPerPage; ++s) cat->menu[first + static_cast<size_t>(s)].page = page;
    size_t slot = first;
    auto add = [&](std::string name, int64_t price, int share) {
      if (slot >= first + kSlotsPerPage) return;
      MenuSlot& m = cat->menu[slot++];
      m.name = std::move(name);
      m.category = t.category;
      m.byWeight = t.category == Category::Deli;
      m.taxNo = TaxFor(t.category);
      m.price = RoundTo(price * factor / 100, price >= 500 ? 50 : 10);
      m.cost = m.price * share / 100;
    };
    for (size_t i = 0; i < t.items.size(); ++i) {
      add(t.items[i], prices[i], costShare[i]);
      if (t.sizes) add(std::string(t.items[i]) + " Lg", prices[i] * 135 / 100, costShare[i]);
    }
  }
  // The last page holds the delivery charge first; it is sold at the standard charge and untaxed.
  for (size_t i = 0; i < cat->menu.size(); ++i) {
    MenuSlot& m = cat->menu[i];
    if (m.name == "Delivery Charge") {
      m.price = cat->zoneCharges[0];
      m.cost = 0;
      m.taxNo = 0;
      cat->deliveryRef = static_cast<int>(i) + 1;
    } else if (!m.name.empty()) {
      cat->byCategory[static_cast<int>(m.category)].push_back(static_cast<int>(i) + 1);
    }
  }
  cat->withdrawnItem = "Seasonal Special";
}

std::vector<int> ItemsOfPages(const Catalog& cat, std::initializer_list<const char*> pages, size_t limit) {
  std::vector<int> items;
  for (const char* want : pages) {
    for (size_t i = 0; i < cat.menu.size() && items.size() < limit; ++i) {
      const MenuSlot& m = cat.menu[i];
      if (!m.name.empty() && cat.pages[static_cast<size_t>(m.page - 1)].name == want && m.name != "Delivery Charge")
        items.push_back(static_cast<int>(i) + 1);
    }
    if (!items.empty()) break;  // the first page the menu has
  }
  return items;
}

}  // namespace

Catalog BuildCatalog(const BranchPlan& branch, uint64_t seed) {
  Catalog cat;
  if (branch.cenNo % 2) cat.zoneCharges = {250, 375, 500};
  else cat.zoneCharges = {300, 450, 600};
  if (branch.cenNo % 2) {
    cat.taxRate[1] = 500;
    cat.taxRate[2] = 1400;
    cat.taxRate[3] = 2000;
  } else {
    cat.taxRate[1] = 800;
    cat.taxRate[2] = 800;
    cat.taxRate[3] = 1800;
    cat.taxRate[4] = 150;
    cat.cityTax = true;
  }
  BuildMenu(branch, seed, &cat);

  const int layout = branch.dataIndex % 5;
  cat.centres = {{1, "Dining Room", Role::Dining}, {2, "Bar", Role::Bar}, {3, "Takeaway", Role::Takeaway}};
  if (layout != 3) cat.centres.push_back({4, "Delivery", Role::Delivery});
  if (layout == 4) cat.centres.push_back({5, "Terrace", Role::Terrace});

  cat.discounts = {
      {1, "Staff 50%", 5000, 0, 1, true},       {2, "Manager Comp", 10000, 0, 1, true},
      {3, "Senior 10%", 1000, 0, 3, true},      {4, "Happy Hour 20%", 2000, 0, 2, true},
      {5, "Loyalty 5.00", 0, 500, 1, true},     {6, "Damaged Item", 10000, 0, 2, true},
      {11, "Student 15%", 1500, 0, 1, true},    {12, "Birthday Dessert", 10000, 0, 2, true},
      {9, "Old Promo 25%", 2500, 0, 1, false},
  };

  auto coupon = [&](int ref, const char* name, int action, int64_t amount, int maxQty, bool listed,
                    std::vector<int> items) { cat.coupons.push_back({ref, name, action, amount, maxQty, listed, std::move(items)}); };
  coupon(101, "Lunch 10% Off", 1, 1000, 4, true, ItemsOfPages(cat, {"Burgers", "Pasta", "Starters"}, 30));
  coupon(102, "Pizza Night 8.00", 2, 800, 1, true, ItemsOfPages(cat, {"Pizza", "Grill"}, 30));
  coupon(103, "Free Dessert", 2, 650, 1, true, ItemsOfPages(cat, {"Desserts"}, 30));
  coupon(104, "Weekend 15%", 1, 1500, 4, true, ItemsOfPages(cat, {"Grill", "Seafood"}, 20));
  coupon(105, "Kids Eat Free", 2, 700, 1, true, ItemsOfPages(cat, {"Kids", "Sides"}, 30));
  // A promotion withdrawn from the list while some tills still accept it.
  if (branch.dataIndex % 2 == 1) coupon(199, "Summer Promo 20%", 1, 2000, 4, false, ItemsOfPages(cat, {"Starters"}, 30));
  cat.coupons.erase(std::remove_if(cat.coupons.begin(), cat.coupons.end(), [](const CouponType& c) { return c.items.empty(); }),
                    cat.coupons.end());
  return cat;
}

void WriteCatalog(const Catalog& cat, const BranchFolder& folder, xb::Date updated, xb::Date couponExpiry) {
  {
    TableSink t = folder.Open(Kind::RevenueCentres, "", updated);
    for (const RevenueCentre& rc : cat.centres) {
      t.Begin();
      t.Int(revcent::REV_CENTER, rc.no);
      t.Text(revcent::RC_NAME, rc.name);
      t.Flag(revcent::ACTIVE, true);
      t.End();
    }
    t.Finish();
  }
  {
    TableSink t = folder.Open(Kind::PageTypes, "", updated);
    const auto& names = PageTypeNames();
    for (size_t i = 0; i < names.size(); ++i) {
      t.Begin();
      t.Int(pagetype::PAGE_TYPE, static_cast<int64_t>(i) + 1);
      t.Text(pagetype::PAGE_DESC, names[i]);
      t.End();
    }
    // An unused type slot the till keeps at the end, without a name.
    t.Begin();
    t.Int(pagetype::PAGE_TYPE, static_cast<int64_t>(names.size()) + 1);
    t.End();
    t.Finish();
  }
  {
    TableSink t = folder.Open(Kind::Pages, "", updated);
    for (size_t i = 0; i < cat.pages.size(); ++i) {
      t.Begin();
      t.Int(pages::PAGE_NUM, static_cast<int64_t>(i) + 1);
      t.Text(pages::PAGE_NAME, cat.pages[i].name);
      t.Int(pages::PAGE_TYPE, cat.pages[i].type);
      t.End();
    }
    t.Finish();
  }
  {
    TableSink t = folder.Open(Kind::Menu, "", updated);
    for (size_t i = 0; i < cat.menu.size(); ++i) {
      const MenuSlot& m = cat.menu[i];
      t.Begin();
      t.Int(menu::REF_NO, static_cast<int64_t>(i) + 1);
      if (!m.name.empty()) t.Text(menu::DESCRIPT, m.name);
      t.Int(menu::PAGE_NUM, m.page);
      t.Fixed(menu::PRICE, m.price);
      t.Fixed(menu::COST, m.cost);
      t.Int(menu::TAX_NO, m.taxNo);
      t.Flag(menu::BY_WEIGHT, m.byWeight);
      t.End();
    }
    t.Begin(true);  // withdrawn from sale: marked deleted, after every page
    t.Int(menu::REF_NO, static_cast<int64_t>(cat.menu.size()) + 1);
    t.Text(menu::DESCRIPT, cat.withdrawnItem);
    t.Int(menu::PAGE_NUM, static_cast<int64_t>(cat.pages.size()));
    t.Fixed(menu::PRICE, 1250);
    t.Fixed(menu::COST, 400);
    t.Int(menu::TAX_NO, 1);
    t.Flag(menu::BY_WEIGHT, false);
    t.End();
    t.Finish();
  }
  {
    TableSink t = folder.Open(Kind::DiscountList, "", updated);
    for (const DiscountType& d : cat.discounts) {
      if (!d.listed) continue;
      t.Begin();
      t.Int(discount::DISC_NO, d.no);
      t.Text(discount::DISC_NAME, d.name);
      t.Fixed(discount::DISC_PCT, d.percent);
      t.Fixed(discount::DISC_AMT, d.amount);
      t.Int(discount::DISC_LEVEL, d.level);
      t.End();
    }
    t.Finish();
  }
  {
    TableSink t = folder.Open(Kind::Coupons, "", updated);
    for (const CouponType& c : cat.coupons) {
      if (!c.listed) continue;
      t.Begin();
      t.Int(coupons::COU_REF, c.ref);
      t.Text(coupons::COU_NAME, c.name);
      t.Fixed(coupons::COU_AMT, c.amount);
      t.Int(coupons::COU_ACTION, c.action);
      t.Day(coupons::COU_EXPIRE, couponExpiry);
      t.End();
    }
    t.Finish();
  }
  {
    TableSink t = folder.Open(Kind::CouponItems, "", updated);
    for (const CouponType& c : cat.coupons) {
      if (!c.listed) continue;
      for (int ref : c.items) {
        t.Begin();
        t.Int(coupitms::COU_REF, c.ref);
        t.Int(coupitms::REF_NO, ref);
        t.Int(coupitms::MAX_QTY, c.maxQty);
        t.End();
      }
    }
    t.Finish();
  }
  {
    TableSink t = folder.Open(Kind::DeliveryCharges, "", updated);
    static const char* kZones[] = {"Zone A (near)", "Zone B", "Zone C (far)"};
    for (size_t i = 0; i < cat.zoneCharges.size(); ++i) {
      t.Begin();
      t.Int(dchrg::ZONE_NO, static_cast<int64_t>(i) + 1);
      t.Text(dchrg::ZONE_NAME, kZones[i % 3]);
      t.Fixed(dchrg::DCHRG_AMT, cat.zoneCharges[i]);
      t.End();
    }
    t.Finish();
  }
}

}  // namespace orv::chain
