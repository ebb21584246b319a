// The table events of TdmZR: new IDs, required fields, the built-in users, the SMTP password,
// numbers that must fit, and the pack after each delete.
#include <QDebug>
#include <algorithm>

#include "data/table_use.h"
#include "mail/error.h"
#include "mail/validation.h"
#include "store/dm_zr.h"
#include "store/error.h"
#include "store/field_limits.h"
#include "store/password.h"
#include "store/smtp_secret.h"
#include "store/table_scan.h"
#include "xbase/error.h"

namespace orv::store {

using data::Dataset;
using data::DatasetState;
using data::DbfDataset;
using data::Field;

namespace {

constexpr int kLargestId = 9999;          // ID fields are N4
constexpr int kLargestLevelId = 99;       // a user's LEVEL is N2
constexpr int kLargestRecipientId = 26;   // GUsers (N8) holds bits up to 2^26

// The ID the current row has in the file (the edit buffer may already hold another one).
int StoredId(Dataset& ds) {
  const int row = ds.RecNo() - 1;
  if (row < 0) return 0;
  return ds.StoredValueAt(row, ds.FieldByName(QStringLiteral("ID")).index()).toInt();
}

// Blanks only count as empty: the file keeps no trailing blanks, so they would read back as "".
bool IsEmptyText(Dataset& ds, const char* field) { return ds.FieldByName(QLatin1String(field)).AsString().trimmed().isEmpty(); }

void Require(Dataset& ds, const char* field, const char* message) {
  if (IsEmptyText(ds, field)) throw StoreError(QLatin1String(message));
}

// The mail engine refuses an address it cannot send to only when a task runs; the same check
// (mail::CheckAddress) refuses it here, when the row is saved.
void RequireMailAddress(Dataset& ds, const char* field, const char* what) {
  const QString address = ds.FieldByName(QLatin1String(field)).AsString().trimmed();
  try {
    mail::CheckAddress(what, address.toStdString());
  } catch (const mail::MailError& e) {
    throw StoreError(QString::fromStdString(e.what()));
  }
}

// Refuses any change of a field of users 1 and 2 once their rows are stored; a row being
// written for the first time (Insert) is free.
std::function<void(Field&)> ProtectBuiltInUsers(const char* defaultUser, const char* adminUser) {
  return [defaultUser, adminUser](Field& f) {
    Dataset& ds = f.dataset();
    if (ds.state() != DatasetState::Edit) return;
    const int id = StoredId(ds);
    if (id == 1) throw StoreError(QLatin1String(defaultUser));
    if (id == 2) throw StoreError(QLatin1String(adminUser));
  };
}

void RefreshIfBrowsing(DbfDataset& handle) {
  if (handle.active() && handle.state() == DatasetState::Browse) handle.Refresh();
}

}  // namespace

int TdmZR::NextId(DbfDataset& handle, const std::vector<std::pair<QString, const char*>>& referrers, int limit,
                  const QString& tooMany) {
  int64_t highest = HighestValue(handle.path(), "ID", session.options());
  for (const auto& [file, field] : referrers)
    highest = std::max(highest, HighestValue(dbZRKQ.TablePath(file), field, session.options()));
  if (highest >= limit) throw StoreError(tooMany);
  return static_cast<int>(std::max<int64_t>(highest, 0) + 1);
}

void TdmZR::WireAgentEvents() {
  tblAgents.OnNewRecord = [this](Dataset& ds) {
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(
        NextId(tblAgents, {}, kLargestId, QStringLiteral("No user ID is left: AGENTS.DBF has used every ID up to 9999")));
    ds.FieldByName(QStringLiteral("LEVEL")).SetAsInteger(1);
    ds.FieldByName(QStringLiteral("ACTIVE")).SetAsBool(true);
  };
  tblAgents.BeforePost = [this](Dataset& ds) {
    Require(ds, "NAME", "Must Enter Agent Name");
    CheckNumbersFit(tblAgents);
    Field& password = ds.FieldByName(QStringLiteral("PASSWORD"));
    if (!IsPasswordHash(password.AsString())) password.SetAsString(HashPassword(password.AsString(), settings.passwordCost));
  };
  tblAgents.AfterPost = [this](Dataset&) {
    if (state.VbSystemStarted) RefreshIfBrowsing(tblAgentsGrid);
  };
  tblAgents.AfterDelete = [this](Dataset&) { PackAfterDelete({&tblAgents, {&tblAgentsGrid}}, true); };

  // Every handle on AGENTS.DBF keeps users 1 and 2 as they were first written.
  for (DbfDataset* h : {&tblAgents, &tblAgentsGrid, &tblcheckSecLevelAssigned}) {
    h->FieldByName(QStringLiteral("NAME")).OnValidate =
        ProtectBuiltInUsers("Cannot Change  Default User Name ", "Cannot Change  Admin User Name ");
    h->FieldByName(QStringLiteral("LEVEL")).OnValidate =
        ProtectBuiltInUsers("Cannot Change  Default User Access Level", "Cannot Change  Admin User Access Level ");
    h->FieldByName(QStringLiteral("ACTIVE")).OnValidate =
        ProtectBuiltInUsers("Default User Cannot Be Inactive", "Admin User Cannot Be Inactive");
    h->FieldByName(QStringLiteral("ID")).OnValidate = [](Field& f) {
      Dataset& ds = f.dataset();
      if (ds.state() != DatasetState::Edit) return;
      const int stored = StoredId(ds), wanted = f.AsInteger();
      if (stored == wanted) return;
      if (stored == 1 || stored == 2) throw StoreError(QStringLiteral("Cannot Change the ID of a Built-in User"));
      if (wanted == 1 || wanted == 2) throw StoreError(QStringLiteral("IDs 1 and 2 Belong to the Built-in Users"));
    };
    h->BeforeDelete = [](Dataset& ds) {
      const int id = StoredId(ds);
      if (id == 1) throw StoreError(QStringLiteral("Cannot Delete Default User"));
      if (id == 2) throw StoreError(QStringLiteral("Cannot Delete Admin User"));
    };
  }
  tblAgentsGrid.BeforePost = [this](Dataset&) { CheckNumbersFit(tblAgentsGrid); };
}

void TdmZR::WireSecLevelEvents() {
  tblSecLevels.OnNewRecord = [this](Dataset& ds) {
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(
        NextId(tblSecLevels, {}, kLargestLevelId,
               QStringLiteral("No permission level ID is left: a user's LEVEL holds two digits, so level IDs end at 99")));
  };
  tblSecLevels.BeforePost = [this](Dataset& ds) {
    Require(ds, "NAME", "Must Enter Security Level Name");
    CheckNumbersFit(tblSecLevels);
  };
  tblSecLevels.BeforeDelete = [this](Dataset& ds) {
    if (IsSecLevelAssigned(StoredId(ds))) throw StoreError(QStringLiteral("Cannot Delete Security Level Assigned to User"));
  };
  tblSecLevels.AfterPost = [this](Dataset&) { RefreshIfBrowsing(tblseclevelgrid); };
  tblSecLevels.AfterDelete = [this](Dataset&) {
    PackAfterDelete({&tblSecLevels, {&tblseclevelgrid, &LKPtblSecLevels}}, true);
  };
}

void TdmZR::WireRecipientEvents() {
  tblRecipientGroups.OnNewRecord = [this](Dataset& ds) {
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(
        NextId(tblRecipientGroups, {{QStringLiteral("Task.DBF"), "RECGROUPID"}}, kLargestId,
               QStringLiteral("No recipient group ID is left: RecipientGroups.DBF has used every ID up to 9999")));
    ds.FieldByName(QStringLiteral("ACTIVE")).SetAsBool(true);
  };
  tblRecipientGroups.BeforePost = [this](Dataset& ds) {
    Require(ds, "NAME", "Please Enter Recipient Group Name");
    CheckNumbersFit(tblRecipientGroups);
  };
  tblRecipientGroups.AfterPost = [this](Dataset&) {
    if (state.VbSystemStarted) RefreshIfBrowsing(tblRecipientGroupsGrid);
  };
  tblRecipientGroups.AfterDelete = [this](Dataset&) {
    PackAfterDelete({&tblRecipientGroups, {&tblRecipientGroupsGrid}}, true);
  };

  // A recipient's bit means that recipient only: it leaves every group when the recipient is
  // deleted, and a mask left over from an older table loses it before the ID is given anew.
  auto clearBit = [this](int id) {
    if (ClearMaskBit(dbZRKQ.TablePath(QStringLiteral("RecipientGroups.DBF")), "GUSERS", id, session.options()) > 0) {
      RefreshIfBrowsing(tblRecipientGroupsGrid);
      RefreshIfBrowsing(tblRecipientGroups);
      RefreshIfBrowsing(LKPtblRecipientGroups);
    }
  };
  tblRecipients.OnNewRecord = [this](Dataset& ds) {
    const int id = LowestFreeValue(tblRecipients.path(), "ID", kLargestRecipientId, session.options());
    if (id == 0)
      throw StoreError(QStringLiteral("No recipient ID is left: a group's mask holds recipients 1 to 26 only, and all 26 exist"));
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
  };
  tblRecipients.BeforePost = [this, clearBit](Dataset& ds) {
    Require(ds, "NAME", "Please Enter Recipient Name");
    Require(ds, "EMAIL", "Please Enter Recipient EMAIL");
    RequireMailAddress(ds, "EMAIL", "The recipient's e-mail address");
    CheckNumbersFit(tblRecipients);
    if (ds.state() == DatasetState::Insert) clearBit(ds.FieldByName(QStringLiteral("ID")).AsInteger());
  };
  tblRecipients.BeforeDelete = [clearBit](Dataset& ds) { clearBit(StoredId(ds)); };
  tblRecipients.AfterDelete = [this](Dataset&) { PackAfterDelete({&tblRecipients, {}}, true); };
}

void TdmZR::WireTaskAndFilterEvents() {
  tblFilterMaster.OnNewRecord = [this](Dataset& ds) {
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(
        NextId(tblFilterMaster, {{QStringLiteral("FiltersDetail.DBF"), "ID"}, {QStringLiteral("TaskReports.DBF"), "FILTERID"}},
               kLargestId, QStringLiteral("No saved filter ID is left: FilterMaster.DBF has used every ID up to 9999")));
  };
  tblFilterMaster.BeforePost = [this](Dataset& ds) {
    Require(ds, "FILTERNAME", "Please Enter Report Filter Name");
    CheckNumbersFit(tblFilterMaster);
  };
  tblTask.OnNewRecord = [this](Dataset& ds) {
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(
        NextId(tblTask, {{QStringLiteral("TaskReports.DBF"), "TASKID"}}, kLargestId,
               QStringLiteral("No task ID is left: Task.DBF has used every ID up to 9999")));
  };
  tblTask.BeforePost = [this](Dataset& ds) {
    Require(ds, "TASKNAME", "Must Enter Task Name");
    const Field& group = ds.FieldByName(QStringLiteral("RECGROUPID"));
    if (group.IsNull() || group.AsLargeInt() == 0) throw StoreError(QStringLiteral("Must Select Recipient Group "));
    if (ds.FieldByName(QStringLiteral("EXPORTTYPE")).IsNull()) throw StoreError(QStringLiteral("Must Select Export Type"));
    CheckNumbersFit(tblTask);
  };
}

void TdmZR::WireOtherEvents() {
  // The password typed into the SMTP settings goes to the secrets file; the table keeps none.
  tblSMTPconfig.BeforePost = [this](Dataset& ds) {
    CheckNumbersFit(tblSMTPconfig);
    // The mail engine sends as the user name; a row not set up yet has none.
    if (!IsEmptyText(ds, "USERNAME")) RequireMailAddress(ds, "USERNAME", "The user name (the sender address of every mail)");
    Field& password = ds.FieldByName(QStringLiteral("PASSWORD"));
    if (password.AsString().isEmpty()) return;
    WriteSmtpPassword(SmtpSecretPath(dbZRKQ), password.AsString());
    password.Clear();
  };
  for (DbfDataset* h : {&tblSVals, &tblCentcnfgTree, &tblEstCentcnfgTree, &tblseclevelgrid, &LKPtblSecLevels,
                        &tblCheckSecLevels, &tblRecipientGroupsGrid, &LKPtblRecipientGroups, &tblRecipientGroupsEng,
                        &tblRecipientsGrid, &tblRecipientsEng, &tblFiltersDetail, &tblGetReportsFilters,
                        &tblGetFilterCount, &tblGetTaskCount, &tblTaskReports, &tblGetSMTPConfig, &tblESTBCONFIG,
                        &tblTaskEng, &tblTaskReportsEng, &tblFilterMasterEng, &tblFiltersDetailEng})
    h->BeforePost = [h](Dataset&) { CheckNumbersFit(*h); };
}

void TdmZR::PackAfterDelete(const PackPlan& plan, bool reopenAll) {
  DbfDataset& handle = *plan.handle;
  const bool handleWasOpen = handle.active();
  std::vector<char> copyWasOpen;
  for (DbfDataset* c : plan.copies) {
    copyWasOpen.push_back(c->active() ? 1 : 0);
    if (c->active()) {
      c->Refresh();
      c->Close();
    }
  }
  auto reopen = [&] {
    if (reopenAll || handleWasOpen) handle.Open();
    for (size_t i = 0; i < plan.copies.size(); ++i)
      if (reopenAll || copyWasOpen[i]) plan.copies[i]->Open();
  };
  auto forget = [&] {
    pendingPacks_.erase(std::remove_if(pendingPacks_.begin(), pendingPacks_.end(),
                                       [&](const PackPlan& p) { return p.handle == plan.handle; }),
                        pendingPacks_.end());
  };
  try {
    data::PackExclusive(handle);
  } catch (const xb::LockError& e) {
    // The other program has the file open. The row stays marked deleted (hidden from every
    // handle and still counted for new IDs); the pack runs at the next chance.
    reopen();
    forget();
    pendingPacks_.push_back(plan);
    qWarning("Pack of %s deferred: %s", qPrintable(handle.tableName()), e.what());
    return;
  } catch (...) {
    reopen();
    throw;
  }
  forget();
  reopen();
}

void TdmZR::RetryPendingPacks() {
  std::vector<PackPlan> plans;
  plans.swap(pendingPacks_);
  for (size_t i = 0; i < plans.size(); ++i) {
    const PackPlan& plan = plans[i];
    const bool busy = plan.handle->editing() ||
                      std::any_of(plan.copies.begin(), plan.copies.end(), [](DbfDataset* c) { return c->editing(); });
    if (busy) {
      pendingPacks_.push_back(plan);
      continue;
    }
    try {
      PackAfterDelete(plan, false);
    } catch (...) {
      for (size_t j = i; j < plans.size(); ++j)
        if (!HasPendingPack(*plans[j].handle)) pendingPacks_.push_back(plans[j]);
      throw;
    }
  }
}

bool TdmZR::HasPendingPack(const DbfDataset& handle) const {
  return std::any_of(pendingPacks_.begin(), pendingPacks_.end(), [&](const PackPlan& p) { return p.handle == &handle; });
}

}  // namespace orv::store
