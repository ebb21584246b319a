#include "store/data_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDebug>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "data/table_use.h"
#include "store/dm_zr.h"
#include "store/error.h"
#include "store/smtp_secret.h"
#include "xbase/error.h"
#include "xbase/names.h"

namespace orv::store {

namespace fs = std::filesystem;
using xb::FieldType;

namespace {

constexpr FieldType N = FieldType::Numeric;
constexpr FieldType C = FieldType::Character;
constexpr FieldType L = FieldType::Logical;

const OwnTableSchema& Schema(const char* label) {
  for (const OwnTableSchema& t : OwnTableSchemas())
    if (std::strcmp(t.label, label) == 0) return t;
  throw StoreError(QStringLiteral("No own table is called %1").arg(QLatin1String(label)));
}

StoreError CreationError(const char* label, const char* reason) {
  return StoreError(QStringLiteral("Cann't Create %1 Table Error:[%2]").arg(QLatin1String(label), QString::fromUtf8(reason)));
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

fs::path TableFile(TdmZR& dm, const char* file) { return dm.dbZRKQ.TablePath(QLatin1String(file)); }

// Creates the folder `relative` of `workFolder` when missing. The outcome is not examined: a
// folder that cannot be made shows up as the failure of the first table created in it.
void EnsureFolder(const QString& workFolder, const QString& relative, const QString& shownName) {
  const fs::path folder = xb::ResolvePath(fs::path(workFolder.toStdString()) / relative.toStdString());
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  try {
    fs::create_directory(folder, ec);
  } catch (const std::exception& e) {
    throw StoreError(QStringLiteral("Can not Create Dirictory (%1) Error: %2").arg(shownName, QString::fromUtf8(e.what())));
  }
}

void CreateEmptyTable(TdmZR& dm, const OwnTableSchema& t) {
  const fs::path file = TableFile(dm, t.file);
  if (IsFile(file)) return;
  try {
    xb::Table::Create(file, t.fields, dm.session.options());
  } catch (const std::exception& e) {
    throw CreationError(t.label, e.what());
  }
}

void FlushFile(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw xb::XBaseError("cannot flush " + p.string() + ": " + why);
  }
  ::close(fd);
}

// Gives the complete file at `from` the name `to` without ever replacing an existing `to`.
void InstallNewFile(const fs::path& from, const fs::path& to) {
  FlushFile(from);
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) throw xb::XBaseError("cannot create table " + to.string() + ": the file already exists");
    throw xb::XBaseError("cannot create table " + to.string() + ": " + std::strerror(errno));
  }
  ::unlink(from.c_str());
  const int dfd = ::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);  // best effort
    ::close(dfd);
  }
}

void AppendBuiltInUser(data::DbfDataset& agents, int id, const QString& name, const QString& password, int level) {
  agents.Append();  // the new-row event proposes an ID, level 1 and active; replaced below
  agents.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
  agents.FieldByName(QStringLiteral("NAME")).SetAsString(name);
  agents.FieldByName(QStringLiteral("PASSWORD")).SetAsString(password);
  agents.FieldByName(QStringLiteral("LEVEL")).SetAsInteger(level);
  agents.FieldByName(QStringLiteral("ACTIVE")).SetAsBool(true);
  agents.Post();  // the name check runs, and the password is stored hashed
}

// The pack of an existing ESTBCONFIG.DBF. While the other program has the table open the pack
// waits for the next start; start-up goes on. Other errors pass with the engine's own text.
void PackESTBCONFIG(TdmZR& dm) {
  try {
    data::PackExclusive(dm.tblESTBCONFIG);
  } catch (const xb::LockError& e) {
    qWarning("ESTBCONFIG.DBF not packed at this start: %s", e.what());
  }
}

}  // namespace

const std::vector<OwnTableSchema>& OwnTableSchemas() {
  static const std::vector<OwnTableSchema> schemas = {
      {"RecipientGroups.DBF", "RecipientGroups", {{"ID", N, 4}, {"NAME", C, 30}, {"GUsers", N, 8}, {"ACTIVE", L, 1}}},
      {"Recipients.DBF", "Recipients", {{"ID", N, 4}, {"NAME", C, 30}, {"EMAIL", C, 80}}},
      {"AGENTS.DBF", "AGENTS", {{"ID", N, 4}, {"NAME", C, 30}, {"PASSWORD", C, 30}, {"LEVEL", N, 2}, {"ACTIVE", L, 1}}},
      {"SECLEVELS.DBF",
       "SECLEVELS",
       {{"ID", N, 4}, {"NAME", C, 30}, {"ACCESS_R", N, 8}, {"ACCESS_REV", N, 8}, {"Companies", C, 80}, {"Branches", C, 250}}},
      {"SMTPConfig.DBF",
       "SMTPConfig",
       {{"ID", N, 4}, {"USERNAME", C, 30}, {"PASSWORD", C, 30}, {"SMTPHOST", C, 30}, {"SMTPPORT", N, 4}}},
      {"FilterMaster.DBF", "FilterMaster", {{"ID", N, 4}, {"FilterName", C, 30}, {"ReportKey", N, 8}}},
      {"Task.DBF", "Task", {{"ID", N, 4}, {"TaskName", C, 30}, {"RecGroupID", N, 4}, {"ExportType", N, 4}, {"Comment", C, 100}}},
      {"TaskReports.DBF", "TaskReports", {{"TaskID", N, 4}, {"FilterID", N, 8}, {"FilterName", C, 30}}},
      // "FilterValue" is requested; a DBF field name keeps ten letters, so the file has FILTERVALU.
      {"FiltersDetail.DBF", "FiltersDetail", {{"ID", N, 4}, {"FilterName", C, 50}, {"FilterValue", C, 250}}},
      {"ESTBCONFIG.DBF",
       "ESTBCONFIG",
       {{"EST_NO", N, 4}, {"CEN_NO", N, 4}, {"EST_NAME", C, 30}, {"EST_DIR", C, 40}, {"DREF_NO", N, 6}}},
  };
  return schemas;
}

void CreateRecipientGroupsTable(TdmZR& dm) { CreateEmptyTable(dm, Schema("RecipientGroups")); }
void CreateRecipientsTable(TdmZR& dm) { CreateEmptyTable(dm, Schema("Recipients")); }
void CreateSECLEVELSTable(TdmZR& dm) { CreateEmptyTable(dm, Schema("SECLEVELS")); }
void CreateSMTPConfigTable(TdmZR& dm) { CreateEmptyTable(dm, Schema("SMTPConfig")); }
void CreateFilterMasterTable(TdmZR& dm) { CreateEmptyTable(dm, Schema("FilterMaster")); }
void CreateTaskTable(TdmZR& dm) { CreateEmptyTable(dm, Schema("Task")); }
void CreateTaskReportsTable(TdmZR& dm) { CreateEmptyTable(dm, Schema("TaskReports")); }
void CreateFiltersDetailTable(TdmZR& dm) { CreateEmptyTable(dm, Schema("FiltersDetail")); }

void CreateESTBCONFIGTable(TdmZR& dm) {
  const OwnTableSchema& t = Schema("ESTBCONFIG");
  if (IsFile(TableFile(dm, t.file))) PackESTBCONFIG(dm);
  else CreateEmptyTable(dm, t);
}

// AGENTS.DBF is written complete under a temporary name, built-in users included, and only then
// given its name: a failed start never leaves an AGENTS.DBF without users 1 and 2.
void CreateAGENTSTable(TdmZR& dm) {
  const OwnTableSchema& t = Schema("AGENTS");
  const fs::path file = TableFile(dm, t.file);
  if (IsFile(file)) return;
  data::DbfDataset& agents = dm.tblAgents;
  const QString tableName = agents.tableName();
  // One name per process: a file of that name can only be left by a dead process of this pid.
  const QString tempName = QStringLiteral("AGENTS.DBF.new%1").arg(::getpid());
  const fs::path temp = file.parent_path() / tempName.toStdString();
  try {
    std::error_code stale;
    fs::remove(temp, stale);
    agents.Close();
    xb::Table::Create(temp, t.fields, dm.session.options());
    agents.SetTableName(tempName);
    agents.Open();
    AppendBuiltInUser(agents, 1, QStringLiteral("No user logged in"), QLatin1String(kDefaultUserPassword), -1);
    AppendBuiltInUser(agents, 2, QStringLiteral("tulip"), dm.settings.adminDefaultPassword, -2);
    agents.Close();
    agents.SetTableName(tableName);
    InstallNewFile(temp, file);
  } catch (const std::exception& e) {
    agents.Close();  // drops a row left half-written
    agents.SetTableName(tableName);
    std::error_code ec;
    fs::remove(temp, ec);
    throw CreationError(t.label, e.what());
  }
}

void PrepareDataStore(TdmZR& dm, const QString& workFolder) {
  const QString root = workFolder.isEmpty() ? QStringLiteral(".") : workFolder;
  dm.dbZR.SetFolder(root + QStringLiteral("/"));
  dm.dbZRKQ.SetFolder(root + QStringLiteral("/KQDB"));
  EnsureFolder(root, QStringLiteral("KQDB"), dm.dbZRKQ.folder());
  EnsureFolder(root, QStringLiteral("MailReports"), QStringLiteral("MailReports"));
  try {
    CreateRecipientGroupsTable(dm);
    CreateRecipientsTable(dm);
    CreateAGENTSTable(dm);
    CreateSECLEVELSTable(dm);
    CreateSMTPConfigTable(dm);
    CreateFilterMasterTable(dm);
    CreateTaskTable(dm);
    CreateTaskReportsTable(dm);
    CreateFiltersDetailTable(dm);
    CreateESTBCONFIGTable(dm);
    MoveSmtpPasswordToSecrets(dm);
  } catch (const std::exception& e) {
    throw StoreError(QString::fromUtf8(e.what()));
  }
  dm.state.VbSystemStarted = true;
}

}  // namespace orv::store
