#pragma once
// Fixed word lists the generator draws names from: menu pages with their items, company,
// branch, street and customer names. All invented.
#include <vector>

namespace orv::chain {

enum class Category { Food, Drink, Alcohol, Dessert, Deli, Extra };

struct PageTemplate {
  const char* name;
  int type;           // row of the page-type list: 1 food, 2 beverages, 3 alcohol, 4 desserts, 5 other
  Category category;
  int lowCents, highCents;  // price range (per kg for deli pages)
  bool sizes;         // each item also comes in a large size
  std::vector<const char*> items;
};

const std::vector<PageTemplate>& PageTemplates();
const std::vector<const char*>& PageTypeNames();
const std::vector<const char*>& CompanyNames();
const std::vector<const char*>& BranchNames();
const std::vector<const char*>& CityNames();
const std::vector<const char*>& StreetNames();
const std::vector<const char*>& CustomerNames();
const std::vector<const char*>& ManagerNames();

}  // namespace orv::chain
