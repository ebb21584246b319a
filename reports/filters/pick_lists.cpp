/*
 * Describes each pick list by a spec row (caption, table file, shown field, carried field), finds
 * the branch folder to read from, and reads the chosen table into entries of padded text plus
 * number. A caller gets the folder from PickListFolder and passes it to ReadPickList. ReadPickList
 * points dm.dbLoc at that folder and reopens the shared dm.tblZR handle on the spec's table. Both
 * functions open their table through data::OpenedFor, and entries keep record order.
 */
#include "reports/filters/pick_lists.h"

#include <array>
#include <optional>

#include "data/field.h"
#include "data/table_use.h"
#include "store/branch_folder.h"
#include "store/dm_zr.h"
#include "xbase/builder.h"

namespace orv::reports {

namespace {

constexpr int kPickNameWidth = 25;

}  // namespace

const PickListSpec& SpecOf(PickList list) {
  // SpecOf indexes this array by the enum's value, so the rows must stay in PickList order and a
  // new list needs a row at its position and a larger array.
  static const std::array<PickListSpec, 5> specs = {{
      {"Select Menu Groups", "PAGES.DBF", "PAGE_NAME", "PAGE_NUM"},
      {"Select Menu Items", "MENU.DBF", "DESCRIPT", "REF_NO"},
      {"Select Revenue Centers", "REVCENT.DBF", "RC_NAME", "REV_CENTER"},
      {"Select Coupon", "COUPONS.DBF", "COU_NAME", "COU_REF"},
      {"Select Discount", "DISCOUNT.DBF", "DISC_NAME", "DISC_NO"},
  }};
  return specs[static_cast<size_t>(list)];
}

QString PickItemText(const QString& name, int64_t number) {
  // For example, " Soup " with number 7 gives "Soup", 21 blanks, two more blanks, then "7"; a name
  // over 25 characters is not cut.
  return name.trimmed().leftJustified(kPickNameWidth, u' ') + QStringLiteral("  ") + QString::number(number);
}

std::filesystem::path PickListFolder(store::TdmZR& dm, const std::vector<int64_t>& tickedBranches) {
  std::optional<xb::Term> which;
  // Only the first ticked branch counts; with none ticked the query stays empty and the first row
  // of ESTBCNFG.DBF is used.
  if (!tickedBranches.empty()) which = xb::Term::Field("EST_NO") == xb::Term::Int(tickedBranches.front());
  data::OpenedFor branches(dm.tblESTBCNFG, which);
  // The message names the branch when one was ticked, and otherwise says the table has no branch
  // at all.
  if (branches->RecordCount() == 0)
    throw PickListError(tickedBranches.empty()
                            ? QStringLiteral("ESTBCNFG.DBF lists no branch to read the list from")
                            : QStringLiteral("Branch %1 is not in ESTBCNFG.DBF").arg(tickedBranches.front()));
  const QString estDir = branches->FieldByName(QStringLiteral("EST_DIR")).AsString();
  const std::filesystem::path folder = store::BranchFolder(dm, estDir);
  // An empty path from BranchFolder means the row's EST_DIR names no folder; the error shows the
  // row's EST_NO, trimmed.
  if (folder.empty())
    throw PickListError(QStringLiteral("Branch %1 names no data folder (EST_DIR is empty)")
                            .arg(branches->FieldByName(QStringLiteral("EST_NO")).AsString().trimmed()));
  return folder;
}

std::vector<PickItem> ReadPickList(store::TdmZR& dm, PickList list, const std::filesystem::path& folder) {
  const PickListSpec& spec = SpecOf(list);
  std::optional<xb::Term> query;
  // Menu groups and items skip rows whose name field is EMPTY, revenue centres are limited to the
  // user's allowed numbers, and coupons and discounts open with no query.
  switch (list) {
    case PickList::MenuGroups:
    case PickList::MenuItems:
      query = !xb::Term::Call("EMPTY", {xb::Term::Field(spec.textField)});
      break;
    case PickList::RevenueCenters:
      query = dm.state.UserRevCenters.Condition(spec.numberField);
      break;
    case PickList::Coupons:
    case PickList::Discounts:
      break;
  }
  dm.dbLoc.SetFolder(QString::fromStdString(folder.string()));
  // The same tblZR handle serves every list, so it is closed before its table name changes and the
  // open below loads the new table.
  if (dm.tblZR.active()) dm.tblZR.Close();
  dm.tblZR.SetTableName(QLatin1String(spec.table));
  data::OpenedFor table(dm.tblZR, query);
  const QString text = QLatin1String(spec.textField), number = QLatin1String(spec.numberField);
  std::vector<PickItem> out;
  for (table->First(); !table->Eof(); table->Next()) {
    // The number is read once and used for both the entry's text and its carried number.
    const int64_t n = table->FieldByName(number).AsLargeInt();
    out.push_back({PickItemText(table->FieldByName(text).AsString(), n), n});
  }
  return out;
}

}  // namespace orv::reports
