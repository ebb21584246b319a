/*
 * Reads and writes saved-filter criteria rows in FiltersDetail.DBF, using a JSON record beside the
 * table to make each replacement whole. A save takes the table's exclusive row-set lock, first
 * completes any record left by an earlier saver, then writes its own record, rewrites the rows and
 * removes the record. A reader takes the shared lock and prefers a record for its ID over the
 * table's rows. Errors become FilterError messages that say whether the save was decided. Rows
 * marked deleted are packed afterwards through dm.PackWhenFree.
 */
#include "reports/filters/saved_filters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <optional>

#include "data/field.h"
#include "data/table_use.h"
#include "fileio/whole_file.h"
#include "store/dm_zr.h"
#include "xbase/builder.h"
#include "xbase/lock.h"

namespace orv::reports {

namespace {

// Field names of the DBF rows: ID and FILTERNAME also serve the master table in SavedFiltersOf.
const QString kId = QStringLiteral("ID");
const QString kName = QStringLiteral("FILTERNAME");
const QString kValue = QStringLiteral("FILTERVALU");
// Keys of the JSON pending record.
const QString kPendingId = QStringLiteral("id");
const QString kPendingRows = QStringLiteral("rows");
const QString kPendingName = QStringLiteral("name");
const QString kPendingValue = QStringLiteral("value");

// The query ID == id is used both to read one filter's rows and to rewrite them.
xb::Term IdIs(int id) { return xb::Term::Field("ID") == xb::Term::Int(id); }

// Runs before any lock or write, so a value that is too long leaves the table and the record
// untouched; size() counts UTF-16 code units.
void CheckAllFit(const std::vector<CriterionRow>& rows) {
  for (const CriterionRow& r : rows)
    if (r.value.size() > kSavedValueLimit)
      throw FilterError(QStringLiteral("The list \"%1\" holds %2 characters, more than the %3 a saved filter "
                                       "keeps; choose fewer entries")
                            .arg(r.name)
                            .arg(r.value.size())
                            .arg(kSavedValueLimit));
}

// The path is built from dm.dbZRKQ and the handle's table name; the lock and the pending file are
// keyed on this path.
std::filesystem::path DetailTable(store::TdmZR& dm, const data::DbfDataset& handle) {
  return dm.dbZRKQ.TablePath(handle.tableName());
}

QString Text(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A decided save: the filter and its rows.
struct PendingSave {
  int id = 0;
  std::vector<CriterionRow> rows;
};

void WritePending(const std::filesystem::path& table, const PendingSave& save) {
  QJsonArray rows;
  for (const CriterionRow& r : save.rows) rows.append(QJsonObject{{kPendingName, r.name}, {kPendingValue, r.value}});
  // The record has the form {"id": 5, "rows": [{"name": ..., "value": ...}]}.
  const QByteArray bytes = QJsonDocument(QJsonObject{{kPendingId, save.id}, {kPendingRows, rows}}).toJson();
  fileio::WholeFile file(Text(PendingSaveFile(table)));
  // A failed open, a short write or a failed commit throws here, before the caller sets decided,
  // so it is reported as a save that changed nothing.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw FilterError(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), file.errorString()));
}

// The decided save recorded beside `table`, if any. Throws FilterError for a record that does
// not read as one (it is written whole, so only damage from outside gives one).
std::optional<PendingSave> ReadPending(const std::filesystem::path& table) {
  QFile file(Text(PendingSaveFile(table)));
  if (!file.exists()) return std::nullopt;
  const auto unreadable = [&](const QString& why) {
    return FilterError(QStringLiteral("The record of an unfinished save of saved filter criteria, %1, cannot be read (%2)")
                           .arg(file.fileName(), why));
  };
  // A record that exists but cannot be opened throws; it is not treated as absent.
  if (!file.open(QIODevice::ReadOnly)) throw unreadable(file.errorString());
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  const QJsonObject top = doc.object();
  // object() of a document that is not an object is empty, so it fails the id check; the id must
  // be a JSON number and rows an array.
  if (error.error != QJsonParseError::NoError || !top.value(kPendingId).isDouble() || !top.value(kPendingRows).isArray())
    throw unreadable(error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("no filter ID and rows"));
  PendingSave save;
  // A JSON number is read as a double and converted to int here.
  save.id = top.value(kPendingId).toInt();
  for (const QJsonValue& v : top.value(kPendingRows).toArray()) {
    const QJsonObject row = v.toObject();
    if (!row.value(kPendingName).isString() || !row.value(kPendingValue).isString())
      throw unreadable(QStringLiteral("a row without name and value"));
    save.rows.push_back({row.value(kPendingName).toString(), row.value(kPendingValue).toString()});
  }
  return save;
}

// Brings FiltersDetail.DBF up to a decided save: the filter's rows marked deleted, the save's
// rows appended. Run again from the start when a saver died part-way. Returns whether rows were
// deleted.
bool WriteRows(store::TdmZR& dm, const PendingSave& save) {
  data::OpenedFor detail(dm.tblFiltersDetail, IdIs(save.id));
  bool deleted = false;
  // The loop moves forward only by deleting, so a Next() added here would skip every other row.
  for (detail->First(); !detail->Eof();) {
    detail->Delete();  // the next row becomes current
    deleted = true;
  }
  // The appended rows carry the save's ID and the full value text.
  for (const CriterionRow& r : save.rows) {
    detail->Append();
    detail->FieldByName(kId).SetAsInteger(save.id);
    detail->FieldByName(kName).SetAsString(r.name);
    detail->FieldByName(kValue).SetAsString(r.value);
    detail->Post();
  }
  return deleted;
}

// Completes the save a killed saver left recorded. REQUIRES the row-set lock held exclusive.
bool FinishPendingSave(store::TdmZR& dm, const std::filesystem::path& table) {
  // This completes a record for any filter ID, not only the one being saved now.
  const std::optional<PendingSave> pending = ReadPending(table);
  if (!pending) return false;
  const bool deleted = WriteRows(dm, *pending);
  // The record is removed only after the rows are written, so a stop in between leaves it for
  // readers and for the next save.
  std::filesystem::remove(PendingSaveFile(table));
  return deleted;
}

// Two saves mixed by an older version repeat a criterion; a save that never wrote its rows left
// none. Either would mail a report nobody chose.
void CheckOneSave(int id, const std::vector<CriterionRow>& rows) {
  // An empty list of rows means the save never wrote its rows.
  if (rows.empty())
    throw FilterError(QStringLiteral("Saved filter %1 has no criteria rows: its save did not finish. Open it in the "
                                     "console and save it again")
                          .arg(id));
  QSet<QString> seen;
  for (const CriterionRow& r : rows) {
    // Names are compared after trimming, as SavedFilterCriteria reads them.
    if (seen.contains(r.name))
      throw FilterError(QStringLiteral("Saved filter %1 holds the criterion \"%2\" twice: its rows are those of two "
                                       "saves mixed together. Open it in the console and save it again")
                            .arg(id)
                            .arg(r.name));
    seen.insert(r.name);
  }
}

}  // namespace

std::filesystem::path PendingSaveFile(const std::filesystem::path& table) {
  std::filesystem::path p = table;
  // For example, FiltersDetail.DBF becomes FiltersDetail.DBF.pending; the suffix is added to the
  // whole name, not put in place of the extension.
  p += ".pending";
  return p;
}

std::vector<SavedFilterEntry> SavedFiltersOf(store::TdmZR& dm, int reportKey) {
  data::OpenedFor master(dm.tblGetReportsFilters, xb::Term::Field("REPORTKEY") == xb::Term::Int(reportKey));
  std::vector<SavedFilterEntry> out;
  // Filter names are trimmed; IDs are read as integers.
  for (master->First(); !master->Eof(); master->Next())
    out.push_back({master->FieldByName(kId).AsInteger(), master->FieldByName(kName).AsString().trimmed()});
  return out;
}

std::vector<CriterionRow> SavedFilterCriteria(store::TdmZR& dm, data::DbfDataset& handle, int id) {
  const std::filesystem::path table = DetailTable(dm, handle);
  // The shared lock is held until the function returns, so an exclusive saver cannot rewrite the
  // rows while they are being read.
  const xb::RowSetLock lock(table, xb::LockKind::Shared, dm.settings.lockTimeoutMs, dm.session.options());
  // A record for this ID takes the place of the table's rows, which may be old or half rewritten,
  // and its rows skip CheckOneSave; a record for another ID is ignored.
  if (std::optional<PendingSave> pending = ReadPending(table); pending && pending->id == id) return pending->rows;
  data::OpenedFor detail(handle, IdIs(id));
  std::vector<CriterionRow> out;
  for (detail->First(); !detail->Eof(); detail->Next())
    out.push_back({detail->FieldByName(kName).AsString().trimmed(), detail->FieldByName(kValue).AsString()});
  CheckOneSave(id, out);
  return out;
}

std::vector<CriterionRow> SavedFilterCriteria(store::TdmZR& dm, int id) { return SavedFilterCriteria(dm, dm.tblFiltersDetail, id); }

void AppendSavedFilterCriteria(store::TdmZR& dm, int id, const std::vector<CriterionRow>& rows) {
  // A new filter takes the same path as a replacement: it just has no old rows to delete.
  ReplaceSavedFilterCriteria(dm, id, rows);
}

void ReplaceSavedFilterCriteria(store::TdmZR& dm, int id, const std::vector<CriterionRow>& rows) {
  CheckAllFit(rows);
  const std::filesystem::path table = DetailTable(dm, dm.tblFiltersDetail);
  // decided becomes true only once this save's record is on disk, and it chooses which of the two
  // errors the catch throws.
  bool decided = false;
  bool deleted = false;
  try {
    const xb::RowSetLock lock(table, xb::LockKind::Exclusive, dm.settings.lockTimeoutMs);
    // A record left by an earlier saver is completed first so that this save's record does not
    // overwrite it; any rows it deletes also count toward the pack.
    deleted = FinishPendingSave(dm, table);
    WritePending(table, {id, rows});
    decided = true;
    // WriteRows comes before the || so that it always runs, even when deleted is already true.
    deleted = WriteRows(dm, {id, rows}) || deleted;
    std::filesystem::remove(PendingSaveFile(table));
  } catch (const std::exception& e) {
    const QString cause = QString::fromStdString(e.what());
    if (!decided)
      throw FilterError(QStringLiteral("The criteria of saved filter %1 could not be saved; the filter keeps its "
                                       "earlier criteria: %2")
                            .arg(id)
                            .arg(cause));
    throw FilterError(QStringLiteral("The criteria of saved filter %1 are saved, but FiltersDetail.DBF could not be "
                                     "brought up to them (%2); both programs read them from %3 until the next save "
                                     "of a filter writes them into the table")
                          .arg(id)
                          .arg(cause, Text(PendingSaveFile(table))));
  }
  // The pack runs only when rows were marked deleted.
  if (!deleted) return;
  try {
    // A failed pack gets its own message, because the rows are already saved.
    dm.PackWhenFree(dm.tblFiltersDetail);
  } catch (const std::exception& e) {
    throw FilterError(QStringLiteral("The criteria of saved filter %1 are saved; only packing FiltersDetail.DBF "
                                     "afterwards failed: %2")
                          .arg(id)
                          .arg(QString::fromStdString(e.what())));
  }
}

}  // namespace orv::reports
