// Moving the current row, Eof/Bof, record numbers and Locate.
#include <algorithm>

#include "data/dataset.h"
#include "data/error.h"
#include "data/field_list.h"
#include "data/value_convert.h"

namespace orv::data {

void Dataset::FixFlags() {
  if (!flagsStale_) return;
  flagsStale_ = false;
  const bool empty = !active() || !DoHasCurrent();
  bof_ = true;
  eof_ = empty;
}

bool Dataset::Eof() {
  FixFlags();
  return eof_;
}

bool Dataset::Bof() {
  FixFlags();
  return bof_;
}

int Dataset::RecordCount() {
  if (!active()) return 0;
  return DoRowCount();
}

int Dataset::RecNo() {
  if (state_ != DatasetState::Browse && state_ != DatasetState::Edit) return 0;
  return DoCursor() + 1;
}

void Dataset::ScrolledTo() {
  NotifyAtCursor(DataEvent::Scrolled);
  if (AfterScroll) AfterScroll(*this);
}

void Dataset::BeginMove() {
  CheckActive("move");
  CheckIdle("move");
  CheckBrowseMode();
}

void Dataset::First() {
  BeginMove();
  NotifyWillMove();
  const int n = DoRowCount();
  const int old = DoCursor();
  if (n > 0) DoSetCursor(0);
  flagsStale_ = false;
  bof_ = true;
  eof_ = n == 0;
  if (n > 0 && old != 0) ScrolledTo();
}

void Dataset::Last() {
  BeginMove();
  NotifyWillMove();
  const int n = DoRowCount();
  const int old = DoCursor();
  if (n > 0) DoSetCursor(n - 1);
  flagsStale_ = false;
  bof_ = n == 0;
  eof_ = true;
  if (n > 0 && old != n - 1) ScrolledTo();
}

void Dataset::Next() {
  BeginMove();
  FixFlags();
  const int n = DoRowCount();
  const int cur = DoCursor();
  if (cur + 1 < n) {
    NotifyWillMove();
    DoSetCursor(cur + 1);
    bof_ = eof_ = false;
    ScrolledTo();
  } else {
    eof_ = true;
  }
}

void Dataset::Prior() {
  BeginMove();
  FixFlags();
  const int cur = DoCursor();
  if (cur > 0) {
    NotifyWillMove();
    DoSetCursor(cur - 1);
    bof_ = eof_ = false;
    ScrolledTo();
  } else {
    bof_ = true;
  }
}

void Dataset::SetRecNo(int recNo) {
  BeginMove();
  const int n = DoRowCount();
  if (recNo < 1 || recNo > n)
    throw DatasetError(QStringLiteral("Record number %1 is outside 1..%2 in dataset '%3'").arg(recNo).arg(n).arg(name_));
  if (DoCursor() == recNo - 1) return;
  NotifyWillMove();
  DoSetCursor(recNo - 1);
  flagsStale_ = false;
  bof_ = eof_ = false;
  ScrolledTo();
}

bool Dataset::Locate(const QString& fieldList, const QVariantList& values) {
  CheckActive("locate");
  CheckIdle("locate");
  const QStringList names = ParseFieldList(fieldList);
  if (names.isEmpty() || names.size() != values.size())
    throw DatasetError(QStringLiteral("Locate on dataset '%1' needs as many values as fields (%2)").arg(name_, fieldList));
  std::vector<int> idx;
  QVariantList wanted;
  for (int i = 0; i < names.size(); ++i) {
    const Field& f = FieldByName(names[i]);
    idx.push_back(f.index());
    // Not cut to the field size: a longer text must not match a stored prefix.
    wanted.push_back(ToFieldValue(values[i], f.type(), 0, f.name()));
  }
  CheckBrowseMode();
  const int n = DoRowCount();
  for (int row = 0; row < n; ++row) {
    bool match = true;
    for (size_t k = 0; k < idx.size() && match; ++k)
      match = SameValue(StoredValueAt(row, idx[k]), wanted[static_cast<int>(k)], field(idx[k]).type());
    if (!match) continue;
    if (DoCursor() != row) {
      NotifyWillMove();
      DoSetCursor(row);
      flagsStale_ = false;
      bof_ = eof_ = false;
      ScrolledTo();
    } else {
      flagsStale_ = false;
      bof_ = eof_ = false;
    }
    return true;
  }
  return false;
}

}  // namespace orv::data
