#pragma once
// TdmZR: the one data module through which both programs reach their tables — the databases,
// one table handle per use of each DBF file, the in-memory criteria table tblFilters, and the
// table events that keep the own tables' rules whatever window edits them.
//
// Rules the events keep (messages as the windows show them):
//  - a new row's ID is 1 + the highest ID the table (rows marked deleted included) or a table
//    referring to it holds; a recipient takes the lowest ID from 1 to 26 no live recipient has,
//    and a recipient's bit leaves every group mask when it is deleted or its ID is given anew;
//  - users 1 and 2 can be neither deleted nor renamed, re-levelled or deactivated once written;
//  - passwords are stored hashed (store/password.h); the SMTP password goes to the secrets file;
//  - numbers that do not fit their field are refused;
//  - a delete is followed by a pack, which waits for a later chance when the other program has
//    the table open (the row stays deleted and hidden).
#include <QString>
#include <utility>
#include <vector>

#include "data/database.h"
#include "data/dbf_dataset.h"
#include "data/mem_dataset.h"
#include "store/common.h"
#include "store/settings.h"

namespace orv::store {

class TdmZR {
 public:
  // DataModuleCreate: points dbZR at `programFolder` and dbZRKQ at `programFolder`/KQDB, sets up
  // every handle, its fields and events, and creates tblFilters empty and active. Uses the
  // session state `state` (which must outlive this module) and the settings of
  // `programFolder`/orvenstar.ini.
  TdmZR(const QString& programFolder, Common& state);
  // The same with the settings given (tests, tools).
  TdmZR(const QString& programFolder, Common& state, Settings settings);
  ~TdmZR();
  TdmZR(const TdmZR&) = delete;
  TdmZR& operator=(const TdmZR&) = delete;

  const Settings settings;
  Common& state;  // the session state: the events read VbSystemStarted, LoadUserRights fills the rights

  data::Session session;
  data::Database& dbZR;    // headquarters folder
  data::Database& dbZRKQ;  // the system's own tables (KQDB)
  data::Database& dbLoc;   // a branch folder, pointed by the report modules

  // Headquarters tables (dbZR).
  data::DbfDataset tblESTBCNFG;         // read-only
  data::DbfDataset tblCENTCNFG;         // read-only
  data::DbfDataset tblSVals;
  data::DbfDataset tblCentcnfgTree;
  data::DbfDataset tblEstCentcnfgTree;

  // Scratch handles: read-only, no file until a user names one (tblZR7 on dbZRKQ, the rest on dbLoc).
  data::DbfDataset tblZR, tblZR2, tblZR3, tblZR4, tblZR5, tblZR6, tblZR7, tblZR8;

  // Own tables (dbZRKQ).
  data::DbfDataset tblAgents, tblcheckSecLevelAssigned, tblAgentsGrid;
  data::DbfDataset tblSecLevels, LKPtblSecLevels, tblCheckSecLevels, tblseclevelgrid;
  data::DbfDataset tblRecipientGroups, tblRecipientGroupsGrid, LKPtblRecipientGroups;
  data::DbfDataset tblRecipients, tblRecipientsGrid;
  data::DbfDataset tblFilterMaster, tblFiltersDetail, tblGetReportsFilters, tblGetFilterCount;
  data::DbfDataset tblTask, tblGetTaskCount, tblTaskReports;
  data::DbfDataset tblSMTPconfig, tblGetSMTPConfig;
  data::DbfDataset tblESTBCONFIG;
  data::DbfDataset tblTaskEng, tblTaskReportsEng, tblFilterMasterEng, tblFiltersDetailEng;
  data::DbfDataset tblRecipientGroupsEng, tblRecipientsEng;

  // Criteria rows: FilterName (String 20), Filter (String 512). Active for the whole run.
  data::MemDataset tblFilters;

  int GetTaskCount();    // live rows of Task.DBF
  int GetFilterCount();  // live rows of FilterMaster.DBF
  // Whether a live user has `level` as LEVEL.
  bool IsSecLevelAssigned(int level);

  // The SMTP password from the secrets file beside the own tables ("" when none).
  QString SmtpPassword() const;

  // Runs the packs that had to wait because the other program had the table open; each one
  // that still cannot run waits again. Handles being edited are left alone until next time.
  void RetryPendingPacks();
  // Packs `handle`'s file after rows were marked deleted through it (REQUIRES browse mode or
  // closed); while the other program has the file open the rows stay hidden and the pack waits
  // for RetryPendingPacks. Throws the engine's error for any other failure.
  void PackWhenFree(data::DbfDataset& handle) { PackAfterDelete({&handle, {}}, false); }
  // Whether a delete through `handle` is still waiting for its pack.
  bool HasPendingPack(const data::DbfDataset& handle) const;

 private:
  struct PackPlan {
    data::DbfDataset* handle;
    std::vector<data::DbfDataset*> copies;  // closed before the pack, reopened after it
  };

  void SetUpHandles();
  void WireAgentEvents();
  void WireSecLevelEvents();
  void WireRecipientEvents();
  void WireTaskAndFilterEvents();
  void WireOtherEvents();
  // Packs the handle's file after a delete (see the rules above) with data::PackExclusive;
  // `reopenAll` opens the handle and every copy afterwards, otherwise only those that were open.
  void PackAfterDelete(const PackPlan& plan, bool reopenAll);
  // 1 + the highest ID in the handle's file and the highest value of each referring (file, field)
  // of dbZRKQ, rows marked deleted included; throws StoreError `tooMany` past `limit`.
  int NextId(data::DbfDataset& handle, const std::vector<std::pair<QString, const char*>>& referrers, int limit,
             const QString& tooMany);

  std::vector<PackPlan> pendingPacks_;
};

}  // namespace orv::store
