#include "data/ui/field_line_edit_binding.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "data/dataset.h"

namespace orv::data {

FieldLineEditBinding::FieldLineEditBinding(QLineEdit* edit, Dataset* dataset, const QString& fieldName)
    : FieldBinding(dataset, fieldName, edit), edit_(edit) {
  connect(edit, &QLineEdit::textEdited, this, &FieldLineEditBinding::TextEdited);
  connect(edit, &QLineEdit::editingFinished, this, &FieldLineEditBinding::EditingFinished);
  Refresh();
}

void FieldLineEditBinding::TextEdited() {
  if (!BeginEdit()) {
    Refresh();
    return;
  }
  pending_ = true;
}

void FieldLineEditBinding::EditingFinished() {
  if (!pending_ || !edit_) return;
  pending_ = false;
  Store(edit_->text());
}

void FieldLineEditBinding::FlushEdits(Dataset&) {
  if (!pending_ || !edit_) return;
  Field* f = field();
  if (!f) return;
  f->SetAsString(edit_->text());  // may throw: the post is refused and the text stays
  pending_ = false;
}

void FieldLineEditBinding::Refresh() {
  if (!edit_) return;
  Dataset* ds = dataset();
  // Typed text survives notifications about the row being edited, not a move or a cancel.
  if (pending_ && ds && ds->editing()) return;
  pending_ = false;
  const Field* f = field();
  QString text;
  try {
    if (f) text = f->AsString();
  } catch (const std::exception& e) {
    emit errorOccurred(QString::fromUtf8(e.what()));  // a damaged row shows empty
  }
  const QSignalBlocker block(edit_);
  edit_->setText(text);
  edit_->setMaxLength(f && f->type() == FieldType::String && f->size() > 0 ? f->size() : 32767);
  edit_->setReadOnly(!Writable());
}

}  // namespace orv::data
