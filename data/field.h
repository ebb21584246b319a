#pragma once
// A field of a dataset: name, type and view settings. Its value is the value of the
// dataset's current row (or of the row being edited); reading and writing go through the
// dataset, which runs OnValidate and keeps the row unchanged when validation throws.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "data/field_type.h"

namespace orv::data {

class Dataset;
class LookupLink;

enum class FieldKind {
  Data,    // stored in the rows
  Lookup,  // computed: looked up in another dataset by key fields
};

// A lookup field's value is `resultField` of the first row of `source` whose `sourceKeys`
// equal this row's `keys` (lists of equal length; compared exactly, after conversion to the
// source key fields' types). `source` must outlive the field or be destroyed first (then the
// field reads null).
struct LookupDef {
  QStringList keys;
  Dataset* source = nullptr;
  QStringList sourceKeys;
  QString resultField;
};

class Field {
 public:
  ~Field();
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  const QString& name() const { return name_; }
  FieldType type() const { return type_; }
  int size() const { return size_; }  // String: most characters kept (0 = no limit)
  FieldKind kind() const { return lookup_ ? FieldKind::Lookup : FieldKind::Data; }
  int index() const { return index_; }  // position in Dataset's field list
  Dataset& dataset() const { return *dataset_; }
  const LookupDef* lookup() const;

  // ---- value of the current row (null when the dataset has no current row) ----
  bool IsNull() const;
  QVariant Value() const;  // canonical value (see value_convert.h) or null
  int AsInteger() const;   // null reads 0; throws DatasetError when not convertible
  qint64 AsLargeInt() const;
  double AsFloat() const;  // null reads 0
  QString AsString() const;  // null reads ""
  QDate AsDate() const;      // null reads an invalid date
  bool AsBool() const;       // null reads false
  QString DisplayText() const;  // the value with the display format applied

  // ---- setters: REQUIRES the dataset in Edit or Insert state (throws DatasetError). The
  // value is converted (strings cut to size()), OnValidate runs, and only then is it kept.
  void SetValue(const QVariant& value);
  void SetAsInteger(int value) { SetValue(QVariant(value)); }
  void SetAsLargeInt(qint64 value) { SetValue(QVariant(static_cast<qlonglong>(value))); }
  void SetAsFloat(double value) { SetValue(QVariant(value)); }
  void SetAsString(const QString& value) { SetValue(QVariant(value)); }
  void SetAsDate(const QDate& value) { SetValue(QVariant(value)); }
  void SetAsBool(bool value) { SetValue(QVariant(value)); }
  void Clear() { SetValue(QVariant()); }

  // ---- settings for views ----
  const QString& displayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const QString& format) { displayFormat_ = format; }
  QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
  void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
  bool visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool readOnly() const { return readOnly_ || lookup_ != nullptr; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // Runs when a value is set, before it is kept; the field already reads the new value.
  // Throwing refuses the value: the row keeps its previous value.
  std::function<void(Field&)> OnValidate;

 private:
  friend class Dataset;
  Field(Dataset* dataset, QString name, FieldType type, int size, int index, int store);

  Dataset* dataset_;
  QString name_;
  FieldType type_;
  int size_;
  int index_;
  int store_;  // position among the data fields; -1 for a lookup field
  QString displayFormat_, displayLabel_;
  bool visible_ = true;
  bool readOnly_ = false;
  bool validating_ = false;
  std::unique_ptr<LookupLink> lookup_;
};

}  // namespace orv::data
