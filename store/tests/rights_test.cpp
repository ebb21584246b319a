// The rights a login loads: typed lists of numbers taken from the level's row and the session
// lists, with "not loaded" (the administrator) and "empty" (nothing) kept apart.
#include "store/access_list.h"
#include "store/error.h"
#include "store/login.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

// Builds session lists in this order: companies 1, 3, 4, branches 10, 11, 12 and centres 1, 2, 3,
// 31. Companies and centres carry BitOf of their number, so centre 1 has bit 2, centre 3 has bit
// 8, and centre 31 gets BitOf(31) = 0.
Common SessionWithLists() {
  Common s;
  for (int cen : {1, 3, 4}) s.VarrCompanies.push_back({QStringLiteral("Company %1").arg(cen), BitOf(cen), cen});
  for (int est : {10, 11, 12}) s.VarrBranches.push_back({QStringLiteral("Branch %1").arg(est), est});
  // Revenue centre 31 has no usable bit (ID 0): every ACCESS_REV contains all of its bits.
  for (int rc : {1, 2, 3, 31}) s.VarrRevCenters.push_back({QStringLiteral("Centre %1").arg(rc), BitOf(rc), rc});
  return s;
}

// One rights case: the level put in the session, the SECLEVELS row handed to LoadUserRights
// (nullopt for none), and the three lists expected afterwards, each compared whole.
struct RightsCase {
  const char* what;
  int level;
  std::optional<LevelRights> row;
  AccessList companies, branches, revCenters;
};

TEST(UserRights, LevelRowAndSessionListsGiveTheRights) {
  const AccessList all = AccessList::All(), none = AccessList::None();
  using L = AccessList;
  // Mask example from the fourth case: (1 << 1) | (1 << 3) = 10 holds centre 1's bit 2 and centre
  // 3's bit 8 but not centre 2's bit 4, so the centres are 1, 3 and 31. Level -2 gets All and
  // level -1 gets None, whatever the row says.
  const std::vector<RightsCase> cases = {
      {"administrator: everything, whatever the row", -2, std::nullopt, all, all, all},
      {"administrator with a row", -2, LevelRights{"1", "10", 0}, all, all, all},
      {"nobody logged in: nothing", -1, std::nullopt, none, none, none},
      {"a level's row", 5, LevelRights{"1,3", "11,12", (1 << 1) | (1 << 3)}, L::Only({1, 3}), L::Only({11, 12}),
       L::Only({1, 3, 31})},
      {"session-list order, not row order", 5, LevelRights{"4,1", "12 10", 1 << 2}, L::Only({1, 4}), L::Only({10, 12}),
       L::Only({2, 31})},
      {"blanks, quotes and numbers outside the lists", 5, LevelRights{" \"3\" , 7", "\"11\",99", 0}, L::Only({3}),
       L::Only({11}), L::Only({31})},
      {"items are text: 01 is not 1", 5, LevelRights{"01", "", 0}, none, none, L::Only({31})},
      {"an empty row allows nothing", 5, LevelRights{"", "", 0}, none, none, L::Only({31})},
      {"a negative mask holds every bit", 5, LevelRights{"", "", -1}, none, none, L::Only({1, 2, 3, 31})},
  };
  for (const RightsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Common s = SessionWithLists();
    // Seeding every list with 99 shows that LoadUserRights replaces each list rather than adding
    // to it.
    s.UserCompanies = s.UserBranches = s.UserRevCenters = AccessList::Only({99});  // replaced whole
    s.ViCurrentUserLevel = c.level;
    LoadUserRights(s, c.row);
    EXPECT_EQ(s.UserCompanies, c.companies);
    EXPECT_EQ(s.UserBranches, c.branches);
    EXPECT_EQ(s.UserRevCenters, c.revCenters);
  }
}

// Only renders an OR of equalities, None the always-false ".F." and All no text at all. Narrow
// keeps the order of its argument, so {5, 4, 2} narrowed by Only({2, 5}) gives 5, 2. Asking All
// for its ids throws.
TEST(UserRights, TextFormsAreRenderedFromTheLists) {
  EXPECT_EQ(AccessList::Only({1, 3}).FilterText("CEN_NO"), QStringLiteral("CEN_NO = 1 OR CEN_NO = 3"));
  EXPECT_EQ(AccessList::Only({7}).FilterText("REV_CENTER"), QStringLiteral("REV_CENTER = 7"));
  EXPECT_EQ(AccessList::None().FilterText("EST_NO"), QStringLiteral(".F."));  // a query selecting nothing
  EXPECT_EQ(AccessList::All().FilterText("EST_NO"), QString());               // no query: every row
  EXPECT_EQ(AccessList::Only({}), AccessList::None());
  EXPECT_NE(AccessList::None(), AccessList::All());
  ASSERT_TRUE(AccessList::None().Condition("EST_NO"));
  EXPECT_EQ(AccessList::None().Condition("EST_NO")->text(), ".F.");
  EXPECT_EQ(AccessList::Only({2, 5}).Condition("EST_NO")->text(), "(EST_NO = 2 OR EST_NO = 5)");
  EXPECT_EQ(AccessList::All().Condition("EST_NO"), std::nullopt);
  EXPECT_EQ(AccessList::Only({2, 5}).Narrow({5, 4, 2}), (std::vector<int64_t>{5, 2}));
  EXPECT_EQ(AccessList::All().Narrow({5, 4}), (std::vector<int64_t>{5, 4}));
  EXPECT_TRUE(AccessList::None().Narrow({5}).empty());
  EXPECT_THROW(AccessList::All().ids(), StoreError);
}

// Through the data module: the current level's row of SECLEVELS.DBF, read and closed again.
TEST(UserRights, LoadedFromTheLevelsTable) {
  Store store;
  TdmZR& dm = *store.dm;
  // ACCESS_REV 4 is BitOf(2), so the loaded centres are 2 and 31, the latter because its bit is 0.
  PlantRow(store.Kq("SECLEVELS.DBF"), {{"ID", 5}, {"NAME", QStringLiteral("Area")}, {"Companies", QStringLiteral("3,4")},
                                       {"Branches", QStringLiteral("10")}, {"ACCESS_REV", 4}});
  const Common lists = SessionWithLists();
  store.state.VarrCompanies = lists.VarrCompanies;
  store.state.VarrBranches = lists.VarrBranches;
  store.state.VarrRevCenters = lists.VarrRevCenters;

  store.state.ViCurrentUserLevel = 5;
  LoadUserRights(dm);
  EXPECT_EQ(store.state.UserCompanies, AccessList::Only({3, 4}));
  EXPECT_EQ(store.state.UserBranches, AccessList::Only({10}));
  EXPECT_EQ(store.state.UserRevCenters, AccessList::Only({2, 31}));
  EXPECT_EQ(store.state.VsUserCompaniesFilter(), QStringLiteral("CEN_NO = 3 OR CEN_NO = 4"));
  EXPECT_FALSE(dm.tblCheckSecLevels.active());

  // A level with no row gives None for all three lists, so an unknown level gets nothing rather
  // than the unlimited All.
  store.state.ViCurrentUserLevel = 6;  // no such level
  LoadUserRights(dm);
  EXPECT_TRUE(store.state.UserCompanies.none() && store.state.UserBranches.none() && store.state.UserRevCenters.none());
  EXPECT_FALSE(dm.tblCheckSecLevels.active());
}

}  // namespace
}  // namespace orv::store
