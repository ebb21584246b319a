#include "store/login.h"

#include <QDebug>
#include <QStringList>
#include <QVariantList>

#include "data/table_use.h"
#include "store/dm_zr.h"
#include "store/password.h"

namespace orv::store {

namespace {

constexpr int kAdministratorLevel = -2;

// Items of a comma text: separated by commas or blanks; a double-quoted item may hold either
// ("" inside quotes stands for one quote).
QStringList CommaTextItems(const QString& text) {
  QStringList items;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto separator = [](QChar c) { return c == u',' || c.unicode() <= u' '; };
  while (i < n) {
    while (i < n && text[i].unicode() <= u' ') ++i;
    if (i >= n) break;
    QString item;
    if (text[i] == u'"') {
      for (++i; i < n; ++i) {
        if (text[i] == u'"') {
          if (i + 1 < n && text[i + 1] == u'"') {
            item += u'"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          item += text[i];
        }
      }
    } else {
      while (i < n && !separator(text[i])) item += text[i++];
    }
    items << item;
    while (i < n && text[i].unicode() <= u' ') ++i;
    if (i < n && text[i] == u',') ++i;
  }
  return items;
}

template <typename Member, typename NumberOf>
AccessList Named(const std::vector<Member>& members, const QString& commaText, NumberOf numberOf) {
  const QStringList items = CommaTextItems(commaText);
  std::vector<int32_t> ids;
  for (const Member& m : members)
    if (items.contains(QString::number(numberOf(m)), Qt::CaseInsensitive)) ids.push_back(numberOf(m));
  return AccessList::Only(std::move(ids));
}

}  // namespace

void LoadUserRights(Common& state, const std::optional<LevelRights>& row) {
  if (state.ViCurrentUserLevel == kAdministratorLevel) {
    state.UserCompanies = state.UserBranches = state.UserRevCenters = AccessList::All();
    return;
  }
  if (!row) {
    state.UserCompanies = state.UserBranches = state.UserRevCenters = AccessList::None();
    return;
  }
  state.UserCompanies = Named(state.VarrCompanies, row->companies, [](const TCompanyMember& m) { return m.CenNO; });
  state.UserBranches = Named(state.VarrBranches, row->branches, [](const TBranchMember& m) { return m.ESTNO; });
  std::vector<int32_t> centres;
  for (const TRevCenterMember& m : state.VarrRevCenters) {
    const int64_t bits = m.ID;  // widened with its sign
    if ((row->accessRev & bits) == bits) centres.push_back(m.RevCenter);
  }
  state.UserRevCenters = AccessList::Only(std::move(centres));
}

void LoadUserRights(TdmZR& dm) {
  std::optional<LevelRights> row;
  {
    data::OpenedFor level(dm.tblCheckSecLevels, xb::Term::Field("ID") == xb::Term::Int(dm.state.ViCurrentUserLevel));
    if (!level->Eof()) {
      row = LevelRights{level->FieldByName(QStringLiteral("Companies")).AsString(),
                        level->FieldByName(QStringLiteral("Branches")).AsString(),
                        level->FieldByName(QStringLiteral("ACCESS_REV")).AsLargeInt()};
    }
  }
  LoadUserRights(dm.state, row);
}

LoginCheck VerifyAndUpgradePassword(TdmZR& dm, int userId, const QString& typed) {
  data::DbfDataset& agents = dm.tblAgents;
  agents.Open();
  if (!agents.Locate(QStringLiteral("ID"), QVariantList{userId})) return LoginCheck::UnknownUser;
  data::Field& password = agents.FieldByName(QStringLiteral("PASSWORD"));
  const QString stored = password.AsString();
  if (!PasswordMatches(stored, typed) || !agents.FieldByName(QStringLiteral("ACTIVE")).AsBool()) return LoginCheck::Refused;
  if (!IsPasswordHash(stored)) {
    try {
      agents.Edit();
      password.SetAsString(HashPassword(typed, dm.settings.passwordCost));
      agents.Post();
    } catch (const std::exception& e) {
      agents.Cancel();
      qWarning("The password of user %d stays in plain text until the next login: %s", userId, e.what());
    }
  }
  return LoginCheck::Accepted;
}

}  // namespace orv::store
