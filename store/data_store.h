#pragma once
// Preparation of the console's own tables at start: the folders KQDB and MailReports, each
// missing table with its fixed schema (AGENTS.DBF with the two built-in users), the pack of an
// existing ESTBCONFIG.DBF, and finally the session flag VbSystemStarted.
#include <QString>
#include <vector>

#include "xbase/table.h"

namespace orv::data {
class DbfDataset;
}

namespace orv::store {

class TdmZR;

// One own table: its file in KQDB, the name its creation message gives, and its fields in order.
struct OwnTableSchema {
  const char* file;
  const char* label;
  std::vector<xb::FieldSpec> fields;
};

// The ten own tables in creation order.
const std::vector<OwnTableSchema>& OwnTableSchemas();

// Built-in user 1, "No user logged in", has this one-character password.
inline constexpr char kDefaultUserPassword[] = "*";

// Points dbZR at `workFolder` and dbZRKQ at `workFolder`/KQDB, creates the missing folders and
// tables, packs ESTBCONFIG.DBF and sets dm.state.VbSystemStarted. Throws StoreError with the
// message of the first step that failed; the tables created before it remain.
void PrepareDataStore(TdmZR& dm, const QString& workFolder = QStringLiteral("."));

// Each creates its table in dbZRKQ when the file is missing (CreateESTBCONFIGTable packs an
// existing one instead). Throws StoreError "Cann't Create <name> Table Error:[<reason>]".
void CreateRecipientGroupsTable(TdmZR& dm);
void CreateRecipientsTable(TdmZR& dm);
void CreateAGENTSTable(TdmZR& dm);
void CreateSECLEVELSTable(TdmZR& dm);
void CreateSMTPConfigTable(TdmZR& dm);
void CreateFilterMasterTable(TdmZR& dm);
void CreateTaskTable(TdmZR& dm);
void CreateTaskReportsTable(TdmZR& dm);
void CreateFiltersDetailTable(TdmZR& dm);
void CreateESTBCONFIGTable(TdmZR& dm);

}  // namespace orv::store
