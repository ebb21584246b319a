#include "store/dm_zr.h"

#include "data/table_use.h"
#include "store/smtp_secret.h"
#include "xbase/builder.h"

namespace orv::store {

using data::DbfDataset;
using data::FieldType;
using data::OpenMode;

namespace {

void Point(DbfDataset& handle, const char* database, const char* table, OpenMode mode = OpenMode::Shared) {
  handle.SetDatabaseName(QLatin1String(database));
  if (table) handle.SetTableName(QLatin1String(table));
  handle.SetOpenMode(mode);
}

void DeclareAgentFields(DbfDataset& h) {
  h.DeclareField(QStringLiteral("ID"), FieldType::Int32);
  h.DeclareField(QStringLiteral("NAME"), FieldType::String, 30);
  h.DeclareField(QStringLiteral("PASSWORD"), FieldType::String, 30);
  h.DeclareField(QStringLiteral("LEVEL"), FieldType::Int32);
  h.DeclareField(QStringLiteral("ACTIVE"), FieldType::Boolean);
}

void DeclareGroupFields(DbfDataset& h) {
  h.DeclareField(QStringLiteral("ID"), FieldType::Int32);
  h.DeclareField(QStringLiteral("NAME"), FieldType::String, 30);
  h.DeclareField(QStringLiteral("GUSERS"), FieldType::Float);
  h.DeclareField(QStringLiteral("ACTIVE"), FieldType::Boolean);
}

void DeclareRecipientFields(DbfDataset& h) {
  h.DeclareField(QStringLiteral("ID"), FieldType::Int32);
  h.DeclareField(QStringLiteral("NAME"), FieldType::String, 30);
  h.DeclareField(QStringLiteral("EMAIL"), FieldType::String, 80);
}

}  // namespace

TdmZR::TdmZR(const QString& programFolder, Common& sessionState)
    : TdmZR(programFolder, sessionState, Settings::Load(programFolder)) {}

TdmZR::TdmZR(const QString& programFolder, Common& sessionState, Settings programSettings)
    : settings(std::move(programSettings)),
      state(sessionState),
      session(settings.TableOptions()),
      dbZR(session.AddDatabase(QStringLiteral("dbZR"), programFolder + QStringLiteral("/"))),
      dbZRKQ(session.AddDatabase(QStringLiteral("dbZRKQ"), programFolder + QStringLiteral("/KQDB/"))),
      dbLoc(session.AddDatabase(QStringLiteral("dbLoc"))),
      tblESTBCNFG(session, QStringLiteral("tblESTBCNFG")),
      tblCENTCNFG(session, QStringLiteral("tblCENTCNFG")),
      tblSVals(session, QStringLiteral("tblSVals")),
      tblCentcnfgTree(session, QStringLiteral("tblCentcnfgTree")),
      tblEstCentcnfgTree(session, QStringLiteral("tblEstCentcnfgTree")),
      tblZR(session, QStringLiteral("tblZR")),
      tblZR2(session, QStringLiteral("tblZR2")),
      tblZR3(session, QStringLiteral("tblZR3")),
      tblZR4(session, QStringLiteral("tblZR4")),
      tblZR5(session, QStringLiteral("tblZR5")),
      tblZR6(session, QStringLiteral("tblZR6")),
      tblZR7(session, QStringLiteral("tblZR7")),
      tblZR8(session, QStringLiteral("tblZR8")),
      tblAgents(session, QStringLiteral("tblAgents")),
      tblcheckSecLevelAssigned(session, QStringLiteral("tblcheckSecLevelAssigned")),
      tblAgentsGrid(session, QStringLiteral("tblAgentsGrid")),
      tblSecLevels(session, QStringLiteral("tblSecLevels")),
      LKPtblSecLevels(session, QStringLiteral("LKPtblSecLevels")),
      tblCheckSecLevels(session, QStringLiteral("tblCheckSecLevels")),
      tblseclevelgrid(session, QStringLiteral("tblseclevelgrid")),
      tblRecipientGroups(session, QStringLiteral("tblRecipientGroups")),
      tblRecipientGroupsGrid(session, QStringLiteral("tblRecipientGroupsGrid")),
      LKPtblRecipientGroups(session, QStringLiteral("LKPtblRecipientGroups")),
      tblRecipients(session, QStringLiteral("tblRecipients")),
      tblRecipientsGrid(session, QStringLiteral("tblRecipientsGrid")),
      tblFilterMaster(session, QStringLiteral("tblFilterMaster")),
      tblFiltersDetail(session, QStringLiteral("tblFiltersDetail")),
      tblGetReportsFilters(session, QStringLiteral("tblGetReportsFilters")),
      tblGetFilterCount(session, QStringLiteral("tblGetFilterCount")),
      tblTask(session, QStringLiteral("tblTask")),
      tblGetTaskCount(session, QStringLiteral("tblGetTaskCount")),
      tblTaskReports(session, QStringLiteral("tblTaskReports")),
      tblSMTPconfig(session, QStringLiteral("tblSMTPconfig")),
      tblGetSMTPConfig(session, QStringLiteral("tblGetSMTPConfig")),
      tblESTBCONFIG(session, QStringLiteral("tblESTBCONFIG")),
      tblTaskEng(session, QStringLiteral("tblTaskEng")),
      tblTaskReportsEng(session, QStringLiteral("tblTaskReportsEng")),
      tblFilterMasterEng(session, QStringLiteral("tblFilterMasterEng")),
      tblFiltersDetailEng(session, QStringLiteral("tblFiltersDetailEng")),
      tblRecipientGroupsEng(session, QStringLiteral("tblRecipientGroupsEng")),
      tblRecipientsEng(session, QStringLiteral("tblRecipientsEng")),
      tblFilters(QStringLiteral("tblFilters")) {
  SetUpHandles();
  WireAgentEvents();
  WireSecLevelEvents();
  WireRecipientEvents();
  WireTaskAndFilterEvents();
  WireOtherEvents();
  tblFilters.AddField(QStringLiteral("FilterName"), FieldType::String, 20);
  tblFilters.AddField(QStringLiteral("Filter"), FieldType::String, 512);
  tblFilters.CreateDataSet();
}

TdmZR::~TdmZR() = default;

void TdmZR::SetUpHandles() {
  Point(tblESTBCNFG, "dbZR", "ESTBCNFG.DBF", OpenMode::ReadOnly);
  Point(tblCENTCNFG, "dbZR", "CENTCNFG.DBF", OpenMode::ReadOnly);
  Point(tblSVals, "dbZR", "SVALS.DBF");
  Point(tblCentcnfgTree, "dbZR", "CENTCNFG.DBF");
  Point(tblEstCentcnfgTree, "dbZR", "ESTBCNFG.DBF");

  for (DbfDataset* h : {&tblZR, &tblZR2, &tblZR3, &tblZR4, &tblZR5, &tblZR6, &tblZR8}) Point(*h, "dbLoc", nullptr, OpenMode::ReadOnly);
  Point(tblZR7, "dbZRKQ", nullptr, OpenMode::ReadOnly);

  for (DbfDataset* h : {&tblAgents, &tblcheckSecLevelAssigned, &tblAgentsGrid}) {
    Point(*h, "dbZRKQ", "AGENTS.DBF");
    DeclareAgentFields(*h);
  }
  data::LookupDef level;
  level.keys = QStringList{QStringLiteral("LEVEL")};
  level.source = &LKPtblSecLevels;
  level.sourceKeys = QStringList{QStringLiteral("ID")};
  level.resultField = QStringLiteral("NAME");
  tblAgentsGrid.AddLookupField(QStringLiteral("LevelName"), FieldType::String, 30, level);

  for (DbfDataset* h : {&tblSecLevels, &LKPtblSecLevels, &tblCheckSecLevels, &tblseclevelgrid}) Point(*h, "dbZRKQ", "SECLEVELS.DBF");

  for (DbfDataset* h : {&tblRecipientGroups, &tblRecipientGroupsGrid, &LKPtblRecipientGroups, &tblRecipientGroupsEng})
    Point(*h, "dbZRKQ", "RecipientGroups.DBF");
  DeclareGroupFields(tblRecipientGroups);
  DeclareGroupFields(tblRecipientGroupsEng);

  for (DbfDataset* h : {&tblRecipients, &tblRecipientsGrid, &tblRecipientsEng}) Point(*h, "dbZRKQ", "Recipients.DBF");
  DeclareRecipientFields(tblRecipients);
  DeclareRecipientFields(tblRecipientsEng);

  Point(tblFilterMaster, "dbZRKQ", "FilterMaster");
  Point(tblFiltersDetail, "dbZRKQ", "FiltersDetail");
  Point(tblGetReportsFilters, "dbZRKQ", "FILTERMASTER.DBF");
  Point(tblGetFilterCount, "dbZRKQ", "FilterMaster");
  Point(tblTask, "dbZRKQ", "Task");
  Point(tblGetTaskCount, "dbZRKQ", "Task");
  Point(tblTaskReports, "dbZRKQ", "TaskReports");
  Point(tblSMTPconfig, "dbZRKQ", "SMTPConfig");
  Point(tblGetSMTPConfig, "dbZRKQ", "SMTPCONFIG.DBF");
  Point(tblESTBCONFIG, "dbZRKQ", "ESTBCONFIG");
  Point(tblTaskEng, "dbZRKQ", "Task");
  Point(tblTaskReportsEng, "dbZRKQ", "TaskReports");
  Point(tblFilterMasterEng, "dbZRKQ", "FilterMaster");
  Point(tblFiltersDetailEng, "dbZRKQ", "FiltersDetail");
}

int TdmZR::GetTaskCount() { return data::OpenedFor(tblGetTaskCount, std::nullopt)->RecordCount(); }

int TdmZR::GetFilterCount() { return data::OpenedFor(tblGetFilterCount, std::nullopt)->RecordCount(); }

bool TdmZR::IsSecLevelAssigned(int level) {
  return data::OpenedFor(tblcheckSecLevelAssigned, xb::Term::Field("LEVEL") == xb::Term::Int(level))->RecordCount() > 0;
}

QString TdmZR::SmtpPassword() const { return ReadSmtpPassword(SmtpSecretPath(dbZRKQ)); }

bool MoveSmtpPasswordToSecrets(TdmZR& dm) {
  DbfDataset& h = dm.tblSMTPconfig;
  const bool wasOpen = h.active();
  h.Open();
  bool moved = false;
  try {
    h.Last();
    while (h.RecordCount() > 0) {
      if (!h.FieldByName(QStringLiteral("PASSWORD")).AsString().isEmpty()) {
        h.Edit();
        h.Post();  // the table's before-post event moves the password and empties the field
        moved = true;
      }
      if (h.RecNo() <= 1) break;
      h.Prior();
    }
  } catch (...) {
    if (!wasOpen) h.Close();
    throw;
  }
  if (!wasOpen) h.Close();
  return moved;
}

}  // namespace orv::store
