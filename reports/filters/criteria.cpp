/*
 * Reads and writes criteria rows held as FilterName/Filter pairs in a dataset. CriteriaRows finds
 * a value by exact name and turns it into a list or a flag; CriteriaWriter appends or rewrites
 * rows in the forms the reader accepts. List values are parsed strictly, and each error throws
 * CriteriaError naming the criterion and the 1-based entry at fault.
 */
#include "reports/filters/criteria.h"

#include <QStringList>
#include <limits>

#include "data/dataset.h"
#include "data/field.h"
#include "data/mem_dataset.h"
#include "data/value_convert.h"
#include "reports/filters/criteria_dates.h"

namespace orv::reports {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

const QString kNameField = QStringLiteral("FilterName");
const QString kValueField = QStringLiteral("Filter");

}  // namespace

bool IsListCriterion(const QString& name) {
  for (const char* list : {kCritCompanies, kCritBranches, kCritRevCenters, kCritMenuGroups, kCritItems,
                           kCritDiscount, kCritCoupon})
    if (name == QLatin1String(list)) return true;
  return false;
}

void CheckListNotCut(const QString& criterion, const QString& value, int width) {
  // A width of 0 or less turns the check off; a value of exactly `width` characters counts as
  // possibly cut.
  if (width > 0 && value.size() >= width)
    throw CriteriaError(QStringLiteral("Criterion \"%1\" fills all %2 characters of its value, so its last "
                                       "entry may have been cut; choose fewer entries")
                            .arg(criterion)
                            .arg(width));
}

std::vector<int64_t> ParseIdList(const QString& criterion, const QString& text) {
  std::vector<int64_t> out;
  // Blank text returns before the cut check, so an empty list never throws.
  if (text.trimmed().isEmpty()) return out;
  CheckListNotCut(criterion, text, kCriterionValueLimit);
  const int n = static_cast<int>(text.size());
  int i = 0;
  int entry = 1;
  for (;;) {
    while (i < n && IsBlank(text[i])) ++i;
    const int start = i;
    int64_t value = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
      value = value * 10 + (text[i].unicode() - u'0');
      // Checked after each digit, so the int64 accumulator stops at most one digit past the int32
      // limit and cannot overflow.
      if (value > std::numeric_limits<int32_t>::max())
        throw CriteriaError(QStringLiteral("Criterion \"%1\": entry %2 is too large a number").arg(criterion).arg(entry));
      ++i;
    }
    if (i == start) {
      // A character other than a comma is reported as not a number, such as the "-" of "3,-7"; a
      // comma or the end of the text, as in "3,,7" or "3,", makes the entry empty.
      const QString what = i < n && text[i] != u',' ? QStringLiteral("\"%1\" is not a number").arg(text[i])
                                                     : QStringLiteral("is empty");
      throw CriteriaError(QStringLiteral("Criterion \"%1\": entry %2 %3 (value \"%4\")")
                              .arg(criterion)
                              .arg(entry)
                              .arg(what, text));
    }
    while (i < n && IsBlank(text[i])) ++i;
    out.push_back(value);
    // Ends after the last entry; a trailing comma instead loops once more and fails as an empty
    // entry.
    if (i == n) break;
    if (text[i] != u',')
      throw CriteriaError(QStringLiteral("Criterion \"%1\": entry %2 is followed by \"%3\" instead of a comma "
                                         "(value \"%4\")")
                              .arg(criterion)
                              .arg(entry)
                              .arg(text[i])
                              .arg(text));
    ++i;
    ++entry;
  }
  return out;
}

bool ReadFlag(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar c = text[0];
  // Only the first character counts, so "Yes" and "true" read true, while "False", "1" and "" read
  // false.
  return c == u'T' || c == u't' || c == u'Y' || c == u'y';
}

CriteriaRows::CriteriaRows(data::Dataset& rows) : rows_(&rows) {}

std::optional<QString> CriteriaRows::Value(const QString& name) const {
  if (!rows_->active()) return std::nullopt;
  // Field positions are looked up once; the rows are then read by index without moving the current
  // row.
  const int nameField = rows_->FieldByName(kNameField).index();
  const int valueField = rows_->FieldByName(kValueField).index();
  const int count = rows_->RecordCount();
  for (int row = 0; row < count; ++row)
    if (rows_->ValueAt(row, nameField).toString() == name) return rows_->ValueAt(row, valueField).toString();
  return std::nullopt;
}

std::optional<std::vector<int64_t>> CriteriaRows::List(const QString& name) const {
  const std::optional<QString> v = Value(name);
  // A missing row stays nullopt, unlike a present but blank row, which yields an empty list.
  if (!v) return std::nullopt;
  return ParseIdList(name, *v);
}

bool CriteriaRows::Flag(const QString& name) const {
  const std::optional<QString> v = Value(name);
  return v && ReadFlag(*v);
}

CriteriaWriter::CriteriaWriter(data::MemDataset& rows) : rows_(&rows) {}

void CriteriaWriter::Clear() {
  // An inactive dataset is created first so that EmptyDataSet has a dataset to empty.
  if (!rows_->active()) rows_->CreateDataSet();
  rows_->EmptyDataSet();
}

void CriteriaWriter::AddText(const QString& name, const QString& value) {
  rows_->Append();
  rows_->FieldByName(kNameField).SetAsString(data::CutToSize(name, kCriterionNameLimit));
  rows_->FieldByName(kValueField).SetAsString(data::CutToSize(value, kCriterionValueLimit));
  rows_->Post();
}

void CriteriaWriter::AddList(const QString& name, const std::vector<int64_t>& entries) {
  QStringList parts;
  parts.reserve(static_cast<qsizetype>(entries.size()));
  for (int64_t entry : entries) parts << QString::number(entry);
  // Joined without blanks; a list long enough to be cut to kCriterionValueLimit fills the whole
  // value, so ParseIdList rejects it when it is read back.
  AddText(name, parts.join(u','));
}

void CriteriaWriter::AddFlag(const QString& name, bool value) {
  AddText(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void CriteriaWriter::AddPeriod(const QDate& from, const QDate& to) {
  AddText(QLatin1String(kCritDate), CriteriaDateText(from, to));
}

bool CriteriaWriter::Replace(const QString& name, const QString& value) {
  if (!rows_->active() || !rows_->Locate(kNameField, {name})) return false;
  rows_->Edit();
  rows_->FieldByName(kValueField).SetAsString(data::CutToSize(value, kCriterionValueLimit));
  rows_->Post();
  return true;
}

bool CriteriaWriter::ReplacePeriod(const QString& name, const QDate& from, const QDate& to) {
  return Replace(name, CriteriaDateText(from, to));
}

}  // namespace orv::reports
