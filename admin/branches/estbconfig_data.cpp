/*
 * Backs the branch settings window: tblStores edits ESTBCONFIG.DBF, while tblESTBCNFG and
 * tblCENTCNFG read the headquarters branch list and the company names. A typed value passes
 * CheckWholeFitting as it is set, and each post passes tblStoresBeforePost, which reopens the file
 * to compare the stored row with what the handle read and to look for the same EST_NO in another
 * live row. LoadAllStoresDefinnations first reads every headquarters row into HqBranch values and
 * marks the unusable ones. It then edits or appends one tblStores row per branch with copying_
 * set, and gathers a StoreCopyReport.
 */
#include "admin/branches/estbconfig_data.h"

#include <QStringList>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "data/dbf_values.h"
#include "data/table_use.h"
#include "data/value_convert.h"
#include "store/branch_folder.h"
#include "store/dm_zr.h"
#include "store/error.h"
#include "store/field_limits.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::admin {

namespace {

using store::StoreError;

// The text tblStoresBeforePost throws when DREF_NO is empty.
const QString kEmptyRef = QStringLiteral("Delivery Charge Ref No Cannot be Empty ");

// A branch as ESTBCNFG.DBF holds it, with the reason it cannot be copied ("" when it can).
struct HqBranch {
  // Record number in ESTBCNFG.DBF, which the duplicate and skip messages quote.
  uint32_t recno = 0;
  // When problem is empty, both hold a value: each ReadNumber failure and each read exception sets
  // problem. Code that dereferences them checks problem first.
  std::optional<int64_t> estNo, cenNo;
  // estNoText keeps EST_NO as stored, so a skipped row can still be named when estNo is empty.
  QString estNoText, name, dir, problem;
};

// The raw text of `field` in the current record of `hq`, trimmed (for messages).
QString RawText(const data::DbfDataset& hq, const char* field) {
  // Without an open table, the index is -1 and the result is empty.
  xb::Table* t = hq.table();
  const int at = t ? t->FieldIndex(field) : -1;
  // A missing field, or no current record (record number 0), gives an empty text.
  if (at < 0 || hq.RecordNumber() == 0) return {};
  // Reads the record's stored bytes rather than the converted field value, so a value that does
  // not convert still shows as it was typed.
  const std::string_view bytes = xb::FieldBytes(t->ReadRecord(hq.RecordNumber()), t->fields()[static_cast<size_t>(at)]);
  // Latin-1 maps each byte to one character, so any byte sequence converts.
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).trimmed();
}

// A whole-number field of the headquarters row; the problem names the field when it holds none.
std::optional<int64_t> ReadNumber(const data::DbfDataset& hq, const char* name, QString& problem) {
  // The field is looked up by name; ReadBranch catches whatever that throws.
  const data::Field& f = hq.FieldByName(QLatin1String(name));
  if (!f.IsNull()) {
    const double v = f.AsFloat();
    // Only a value with no fraction is taken: 12.0 gives 12, while 12.5 falls through to the
    // message.
    if (v == std::floor(v)) return static_cast<int64_t>(v);
  }
  const QString raw = RawText(hq, name);
  // Only the first problem is kept: when EST_NO is empty, a bad CEN_NO is not mentioned too.
  if (problem.isEmpty())
    problem = raw.isEmpty() ? QStringLiteral("its %1 is empty").arg(QLatin1String(name))
                            : QStringLiteral("its %1 holds \"%2\", which is not a whole number").arg(QLatin1String(name), raw);
  return std::nullopt;
}

// Any exception while reading becomes the row's problem, so one bad row does not stop the others
// from being read.
HqBranch ReadBranch(data::DbfDataset& hq) {
  HqBranch b;
  b.recno = hq.RecordNumber();
  try {
    // Taken before ReadNumber, so the report has the raw text even when the number is refused.
    b.estNoText = RawText(hq, "EST_NO");
    b.name = hq.FieldByName(QStringLiteral("EST_NAME")).AsString().trimmed();
    // EST_NO is read before CEN_NO, so its problem wins when both are bad.
    b.estNo = ReadNumber(hq, "EST_NO", b.problem);
    b.cenNo = ReadNumber(hq, "CEN_NO", b.problem);
    b.dir = hq.FieldByName(QStringLiteral("EST_DIR")).AsString().trimmed();
  } catch (const std::exception& e) {
    b.problem = QStringLiteral("the row cannot be read: %1").arg(QString::fromUtf8(e.what()));
  }
  return b;
}

// Marks every branch whose EST_NO another row of the list also has: which one is meant cannot
// be told, so none of them is copied.
void MarkRepeatedNumbers(std::vector<HqBranch>& branches) {
  // Maps each usable EST_NO to the record numbers that hold it. Rows that already have a problem
  // are left out, since their estNo may be empty.
  std::map<int64_t, QStringList> records;
  for (const HqBranch& b : branches)
    if (b.problem.isEmpty()) records[*b.estNo] << QString::number(b.recno);
  for (HqBranch& b : branches) {
    // A row with an earlier problem keeps that problem.
    if (!b.problem.isEmpty()) continue;
    // For example, EST_NO 7 at records 3 and 9 gives {"3","9"}, and both rows are told "appears 2
    // times ... (records 3, 9)". Rows under different CEN_NO values count as repeats too.
    const QStringList& at = records[*b.estNo];
    if (at.size() > 1)
      b.problem = QStringLiteral("EST_NO %1 appears %2 times in ESTBCNFG.DBF (records %3); none of them is copied")
                      .arg(*b.estNo)
                      .arg(at.size())
                      .arg(at.join(QStringLiteral(", ")));
  }
}

// A text that the stores' field would have to cut is refused instead.
void CheckTextFits(const data::Field& target, const QString& text) {
  // A field with size 0 is not checked. For example, a 31-character name against EST_NAME's
  // declared 30 throws.
  if (target.size() > 0 && text.size() > target.size())
    throw StoreError(QStringLiteral("its %1 \"%2\" has %3 characters; ESTBCONFIG.DBF keeps %4")
                         .arg(target.name(), text)
                         .arg(text.size())
                         .arg(target.size()));
}

// Undoes DisableControls at the end of a scope, also on error.
class ControlsDisabled {
 public:
  // DisableControls and EnableControls stay paired one to one, even when the scope ends through an
  // exception.
  explicit ControlsDisabled(data::Dataset& ds) : ds_(ds) { ds_.DisableControls(); }
  ~ControlsDisabled() { ds_.EnableControls(); }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  data::Dataset& ds_;
};

}  // namespace

// Builds the text from the counts, then one line per skipped row, then the notes.
QString StoreCopyReport::Text() const {
  // Nothing is shown when every row was copied cleanly, even if rows were added or updated.
  if (skipped.empty() && notes.isEmpty()) return {};
  QStringList lines;
  lines << QStringLiteral("%1 store(s) added, %2 updated.").arg(added).arg(updated);
  if (!skipped.empty()) {
    lines << QStringLiteral("%1 row(s) of ESTBCNFG.DBF could not be copied:").arg(skipped.size());
    for (const Skipped& s : skipped)
      lines << QStringLiteral("Store %1 \"%2\" (record %3): %4")
                   .arg(s.estNo.isEmpty() ? QStringLiteral("?") : s.estNo, s.name)
                   .arg(s.recno)
                   .arg(s.reason);
  }
  // Notes come after the skipped rows.
  lines << notes;
  return lines.join(QLatin1Char('\n'));
}

// Only declares the handles and their fields; opening is left to the window.
TdmEstbconfigDefData::TdmEstbconfigDefData(store::TdmZR& dm)
    : tblESTBCNFG(dm.session, QStringLiteral("tblESTBCNFG")),
      tblCENTCNFG(dm.session, QStringLiteral("tblCENTCNFG")),
      tblStores(dm.session, QStringLiteral("tblStores")),
      dm_(dm) {
  tblESTBCNFG.SetDatabaseName(QStringLiteral("dbZR"));
  tblESTBCNFG.SetTableName(QStringLiteral("ESTBCNFG.DBF"));
  // The headquarters files are only read, never written.
  tblESTBCNFG.SetOpenMode(data::OpenMode::ReadOnly);
  tblCENTCNFG.SetDatabaseName(QStringLiteral("dbZR"));
  tblCENTCNFG.SetTableName(QStringLiteral("CENTCNFG.DBF"));
  tblCENTCNFG.SetOpenMode(data::OpenMode::ReadOnly);

  // ESTBCONFIG.DBF is on dbZRKQ, a different database from the headquarters files on dbZR.
  tblStores.SetDatabaseName(QStringLiteral("dbZRKQ"));
  tblStores.SetTableName(QStringLiteral("ESTBCONFIG.DBF"));
  data::Field& estNo = tblStores.DeclareField(QStringLiteral("EST_NO"), data::FieldType::Int32);
  tblStores.DeclareField(QStringLiteral("CEN_NO"), data::FieldType::Int32).SetVisible(false);
  tblStores.DeclareField(QStringLiteral("EST_NAME"), data::FieldType::String, 30).SetReadOnly(true);
  data::Field& estDir = tblStores.DeclareField(QStringLiteral("EST_DIR"), data::FieldType::String, 40);
  data::Field& dref = tblStores.DeclareField(QStringLiteral("DREF_NO"), data::FieldType::Float);
  // CEN_NAME is not stored: the row's CEN_NO is matched with CEN_NO in tblCENTCNFG and that row's
  // CEN_NAME is shown. The window groups stores by it.
  data::Field& company = tblStores.AddLookupField(
      QStringLiteral("CEN_NAME"), data::FieldType::String, 30,
      data::LookupDef{{QStringLiteral("CEN_NO")}, &tblCENTCNFG, {QStringLiteral("CEN_NO")}, QStringLiteral("CEN_NAME")});
  estNo.SetDisplayLabel(QStringLiteral("EST_No"));
  estDir.SetDisplayLabel(QStringLiteral("EST_ DIR"));
  // The grid may not change the folder. Only the copy writes EST_DIR and EST_NAME, by lifting
  // read-only for its loop.
  estDir.SetReadOnly(true);
  dref.SetDisplayLabel(QStringLiteral("Delivery Charge Ref_No"));
  company.SetDisplayLabel(QStringLiteral("Company"));
  company.SetVisible(false);
  // These checks run as a value is set, before any post-time check.
  estNo.OnValidate = [this](data::Field& f) { CheckWholeFitting(f, QStringLiteral("Store No")); };
  dref.OnValidate = [this](data::Field& f) { CheckWholeFitting(f, QStringLiteral("Delivery Charge Ref No")); };
  tblStores.BeforePost = [this](data::Dataset& ds) { tblStoresBeforePost(ds); };
  // A store typed into the grid has no company until "&Add All Stores" gives it one.
  tblStores.OnNewRecord = [](data::Dataset& ds) { ds.FieldByName(QStringLiteral("CEN_NO")).SetAsInteger(0); };
}

void TdmEstbconfigDefData::CheckWholeFitting(data::Field& field, const QString& label) {
  // For example, -1, 2.5 or a value above high are refused, while 0 passes.
  if (field.IsNull()) return;  // an empty value is refused when the row is posted
  const xb::Table* t = tblStores.table();
  const int at = t ? t->FieldIndex(field.name().toStdString()) : -1;
  // Without an open file or a matching field, the bound falls back to INT32_MAX. Otherwise
  // LargestFitting of the file field's length gives it.
  const int64_t high = at < 0 ? INT32_MAX : store::LargestFitting(t->fields()[static_cast<size_t>(at)].length);
  const double v = field.AsFloat();
  if (v != std::floor(v) || v < 0 || v > static_cast<double>(high))
    throw StoreError(QStringLiteral("%1 must be a whole number from 0 to %2; %3 is not").arg(label).arg(high).arg(field.AsString()));
}

// The checks run in a fixed order, and the first failure ends the post with its message.
void TdmEstbconfigDefData::tblStoresBeforePost(data::Dataset& ds) {
  // DREF_NO is checked first, so a row with both values empty reports the delivery reference.
  if (ds.FieldByName(QStringLiteral("DREF_NO")).IsNull()) throw StoreError(kEmptyRef);
  const data::Field& estNo = ds.FieldByName(QStringLiteral("EST_NO"));
  if (estNo.IsNull()) throw StoreError(QStringLiteral("Store No Cannot be Empty"));
  store::CheckNumbersFit(tblStores);
  const uint32_t recno = tblStores.RecordNumber();
  // In insert state, a row the user typed always gets the EST_NO check, while a row the copy
  // appended never does.
  bool typedEstNo = !copying_;
  // For an edit, the stored row is first compared with the file. EST_NO is then checked only if it
  // differs from the value read, so changing DREF_NO never trips over the row's own number.
  if (ds.state() == data::DatasetState::Edit) {
    CheckStoredRowUnchanged(recno);
    // RecNo counts from 1 and StoredValueAt rows from 0, hence the -1.
    const QVariant stored = ds.StoredValueAt(ds.RecNo() - 1, estNo.index());
    typedEstNo = !data::SameValue(stored, estNo.Value(), estNo.type());
  }
  if (typedEstNo) CheckEstNoFree(estNo.AsLargeInt(), recno);
}

void TdmEstbconfigDefData::CheckStoredRowUnchanged(uint32_t recno) {
  // Opens the file afresh and read-only, so rows written through other handles are seen.
  const auto file = xb::Table::Open(tblStores.path(), xb::OpenMode::ReadOnly, dm_.session.options());
  const int row = tblStores.RecNo() - 1;
  const QString store = tblStores.StoredValueAt(row, tblStores.FieldByName(QStringLiteral("EST_NO")).index()).toString();
  const QString refresh = QStringLiteral("; press \"&Refresh\" to see it and type your change again");
  // Record 0, a record past the end and a deleted record are all reported as deleted.
  if (recno == 0 || recno > file->RecordCount() || file->IsDeleted(recno))
    throw StoreError(QStringLiteral("The row of store %1 was deleted in another window since this window read it%2").arg(store, refresh));
  const uint8_t* rec = file->ReadRecord(recno);
  for (int i = 0; i < tblStores.FieldCount(); ++i) {
    const data::Field& f = tblStores.field(i);
    // Fields that are not data fields, such as the lookup CEN_NAME, are skipped.
    if (f.kind() != data::FieldKind::Data) continue;
    const int at = file->FieldIndex(f.name().toStdString());
    // Converts the bytes to the dataset field's type, so SameValue compares values of the same
    // type.
    const QVariant now = data::ReadDbfValue(*file, rec, file->fields()[static_cast<size_t>(at)], f.type());
    const QVariant seen = tblStores.StoredValueAt(row, i);
    // The first field that differs is named, with its value now in the file.
    if (!data::SameValue(now, seen, f.type()))
      throw StoreError(QStringLiteral("The row of store %1 was changed in another window since this window read it (%2 is now \"%3\")%4")
                           .arg(store, f.name(), data::ValueText(now, f.type()), refresh));
  }
}

// Scans every record of a fresh read-only copy of the file, not just the rows this handle loaded.
void TdmEstbconfigDefData::CheckEstNoFree(int64_t estNo, uint32_t ownRecno) {
  const auto file = xb::Table::Open(tblStores.path(), xb::OpenMode::ReadOnly, dm_.session.options());
  const xb::FieldDef& estDef = file->fields()[static_cast<size_t>(file->FieldIndex("EST_NO"))];
  const xb::FieldDef& nameDef = file->fields()[static_cast<size_t>(file->FieldIndex("EST_NAME"))];
  for (uint32_t r = 1; r <= file->RecordCount(); ++r) {
    // Skips the row being posted and the deleted rows.
    if (r == ownRecno || file->IsDeleted(r)) continue;
    const uint8_t* rec = file->ReadRecord(r);
    if (xb::GetInteger(rec, estDef) != estNo) continue;
    throw StoreError(QStringLiteral("Store No %1 is already in the list (\"%2\"); each store has one row")
                         .arg(estNo)
                         .arg(QString::fromStdString(xb::GetTrimmedText(rec, nameDef, file->codec()))));
  }
}

QString TdmEstbconfigDefData::DeliveryItemWarning() {
  const int64_t item = tblStores.FieldByName(QStringLiteral("DREF_NO")).AsLargeInt();
  // A value of 0 or less means no reference, so there is nothing to check.
  if (item <= 0) return {};
  const std::filesystem::path folder = store::BranchFolder(dm_, tblStores.FieldByName(QStringLiteral("EST_DIR")).AsString());
  // An empty folder path gives no warning.
  if (folder.empty()) return {};
  int64_t items = 0;
  std::filesystem::path file;
  try {
    const auto menu = xb::Table::Open(folder / "MENU.DBF", xb::OpenMode::ReadOnly, dm_.session.options());
    file = menu->path();
    // Only live rows count, so items are numbered 1 to items. For example, with 40 live rows a
    // DREF_NO of 41 warns and 40 does not.
    for (uint32_t r = 1; r <= menu->RecordCount(); ++r) items += menu->IsDeleted(r) ? 0 : 1;
  } catch (const std::exception&) {
    return {};  // the store's folder is not reachable from here; the reference may still be right
  }
  if (item <= items) return {};
  return QStringLiteral("Store %1: its menu (%2) has %3 items, so there is no item %4; the delivery charge report "
                        "will find no delivery charge under it")
      .arg(tblStores.FieldByName(QStringLiteral("EST_NO")).AsString(), QString::fromStdString(file.string()))
      .arg(items)
      .arg(item);
}

// All headquarters rows are read and judged before tblStores is changed.
StoreCopyReport TdmEstbconfigDefData::LoadAllStoresDefinnations() {
  StoreCopyReport report;
  tblStores.Refresh();  // rows other windows wrote since this one read the table
  std::vector<HqBranch> branches;
  {
    // The headquarters table is open only inside this block.
    data::OpenedFor hq(tblESTBCNFG, std::nullopt);
    // Checking the four fields up front lets a missing field stop the whole copy with one message.
    for (const char* name : {"EST_NO", "CEN_NO", "EST_NAME", "EST_DIR"})
      if (!hq->FindField(QLatin1String(name)))
        throw StoreError(QStringLiteral("ESTBCNFG.DBF has no field %1; the stores cannot be copied").arg(QLatin1String(name)));
    for (; !hq->Eof(); hq->Next()) branches.push_back(ReadBranch(*hq));
  }
  // Repeats are marked before any write, so no row with a repeated EST_NO is copied.
  MarkRepeatedNumbers(branches);

  ControlsDisabled quiet(tblStores);
  // The copy sets what the grid only shows; typed EST_NO checks do not apply to its rows.
  data::Field& name = tblStores.FieldByName(QStringLiteral("EST_NAME"));
  data::Field& dir = tblStores.FieldByName(QStringLiteral("EST_DIR"));
  // Sets copying_ and lifts read-only from EST_NAME and EST_DIR for the loop only. The destructor
  // restores both even when an exception leaves the function.
  struct Copying {
    TdmEstbconfigDefData& dm;
    data::Field &name, &dir;
    Copying(TdmEstbconfigDefData& d, data::Field& n, data::Field& f) : dm(d), name(n), dir(f) {
      dm.copying_ = true;
      name.SetReadOnly(false);
      dir.SetReadOnly(false);
    }
    ~Copying() {
      dm.copying_ = false;
      name.SetReadOnly(true);
      dir.SetReadOnly(true);
    }
  } copying(*this, name, dir);
  for (const HqBranch& b : branches) {
    try {
      // A row marked while reading goes straight to the catch and into skipped.
      if (!b.problem.isEmpty()) throw StoreError(b.problem);
      // Checked before Edit or Append, so a text that is too long leaves no half-changed row.
      CheckTextFits(name, b.name);
      CheckTextFits(dir, b.dir);
      const QVariantList key{QVariant::fromValue<qlonglong>(*b.estNo), QVariant::fromValue<qlonglong>(*b.cenNo)};
      // The match needs both numbers, so a store moved to another company finds no match and gets
      // a new row.
      const bool found = tblStores.Locate(QStringLiteral("EST_NO;CEN_NO"), key);
      const QVariant otherCompany =
          found ? QVariant() : tblStores.Lookup(QStringLiteral("EST_NO"), {key[0]}, QStringLiteral("CEN_NO"));
      if (found) {
        tblStores.Edit();
      } else {
        tblStores.Append();
        // EST_NO is set only on new rows, since a matched row already holds it.
        tblStores.FieldByName(QStringLiteral("EST_NO")).SetValue(key[0]);
        // A new row starts with DREF_NO 0, which passes the post's non-empty check.
        tblStores.FieldByName(QStringLiteral("DREF_NO")).SetAsInteger(0);
      }
      name.SetAsString(b.name);
      tblStores.FieldByName(QStringLiteral("CEN_NO")).SetValue(key[1]);
      dir.SetAsString(b.dir);
      // The post runs tblStoresBeforePost with copying_ set.
      tblStores.Post();
      ++(found ? report.updated : report.added);
      if (!otherCompany.isNull())
        report.notes << QStringLiteral("Store %1 \"%2\" is now under company %3: a new row with Delivery Charge Ref No 0 was "
                                       "added; its row under company %4 stays until deleted")
                            .arg(*b.estNo)
                            .arg(b.name)
                            .arg(*b.cenNo)
                            .arg(otherCompany.toString());
    } catch (const std::exception& e) {
      // A refused post leaves the row in edit or insert. Cancelling it lets the next branch Edit
      // or Append.
      if (tblStores.editing()) tblStores.Cancel();
      // The skip names the number when it was read, and otherwise the raw EST_NO text.
      report.skipped.push_back({b.recno, b.estNo ? QString::number(*b.estNo) : b.estNoText, b.name, QString::fromUtf8(e.what())});
    }
  }
  return report;
}

}  // namespace orv::admin
