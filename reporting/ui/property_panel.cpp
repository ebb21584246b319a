/*
 * Shows one of three forms, for the selected object, the selected band or the current page and
 * report, inside a scroll area, and refills it from the DesignDocument whenever the selection or
 * the template changes. Editor signals pass through EditObject, EditBand or EditPage, which wrap
 * each change as a labelled DesignDocument::Apply step. The shared loading_ flag is set while Load
 * writes values into the editors, so the signals that this filling raises are dropped instead of
 * being applied back. The Build*Form methods must run before Load, because Load writes into the
 * editors they create.
 */
#include "reporting/ui/property_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "reporting/ui/design_document.h"
#include "framework/icons.h"
#include "reporting/ui/property_widgets.h"
#include "framework/user_prompts.h"

namespace orv::reporting {

PropertyPanel::PropertyPanel(DesignDocument* doc, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), doc_(doc), prompts_(prompts) {
  // LoadObject and LoadBand set this header to the selection's name and kind.
  title_ = new QLabel;
  title_->setContentsMargins(8, 6, 8, 6);
  title_->setStyleSheet("QLabel { background: #e9eef5; font-weight: bold; color: #1f2d3d; }");
  stack_ = new QStackedWidget;
  // The forms are built before the signals are connected and before Load runs, since Load fills
  // their editors and shows one of these pages.
  objectPage_ = BuildObjectForm();
  bandPage_ = BuildBandForm();
  pagePage_ = BuildPageForm();
  stack_->addWidget(objectPage_);
  stack_->addWidget(bandPage_);
  stack_->addWidget(pagePage_);
  auto* scroll = new QScrollArea;
  scroll->setWidget(stack_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // editors shrink instead
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(title_);
  layout->addWidget(scroll, 1);
  connect(doc_, &DesignDocument::selectionChanged, this, &PropertyPanel::Load);
  connect(doc_, &DesignDocument::templateChanged, this, &PropertyPanel::Load);
  // This first fill makes the panel match the document before any change signal arrives.
  Load();
}

// Rebuilding a combo's list would otherwise lose what the user typed, so each combo's current text
// is saved and put back. loading_ is raised so that signals from clear and addItems reach no edit
// helper. Its earlier value is restored afterwards, so a call made during Load does not clear
// Load's flag too early.
void PropertyPanel::SetDatasets(const QStringList& names) {
  datasets_ = names;
  for (QComboBox* c : {object_.dataset, band_.dataset}) {
    const QString keep = c->currentText();
    const bool was = loading_;
    loading_ = true;
    c->clear();
    // The blank first item lets a band or object be set to no dataset; for example {"Orders",
    // "Lines"} gives the items "", "Orders" and "Lines".
    c->addItems(QStringList{QString()} + names);
    c->setEditText(keep);
    loading_ = was;
  }
}

void PropertyPanel::AddRow(QFormLayout* form, const QString& label, QWidget* field) {
  form->addRow(label, field);
}

// The editor gets stretch 1, so extra width goes to it rather than to the button. A fixed vertical
// policy stops the row from growing taller, and top alignment keeps the button level with the
// first line of a tall editor such as the text box.
QWidget* PropertyPanel::WithButton(QWidget* editor, QWidget* button) {
  auto* row = new QWidget;
  row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  h->addWidget(editor, 1);
  h->addWidget(button, 0, Qt::AlignTop);
  return row;
}

void PropertyPanel::ApplyEditInProgress() {
  // The text box commits through its own method because it is not a QLineEdit.
  object_.text->Commit();
  // Each edit is applied once: the document records nothing for a value it already holds.
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    if (edit->isModified() && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) emit edit->editingFinished();
  // With keyboard tracking off, typed digits reach the value only when interpretText runs, which
  // then emits valueChanged if the number differs.
  for (QAbstractSpinBox* spin : findChildren<QAbstractSpinBox*>()) spin->interpretText();
}

// Does nothing while loading or with no object selected. The selection and page index are read
// before Apply, so the lambda indexes the object that was selected when the edit was made. The
// selection argument passed to the lambda goes unused.
void PropertyPanel::EditObject(const QString& label, const std::function<void(ReportObject&)>& fn) {
  if (loading_ || !doc_->selectedObject()) return;
  const DesignSelection s = doc_->selection();
  const int page = doc_->pageIndex();
  doc_->Apply(label, [&](ReportTemplate& t, DesignSelection&) {
    fn(t.pages[page].bands[s.band].objects[s.object]);
  });
}

// Runs only when a band itself is selected; an object selection inside a band does not count.
void PropertyPanel::EditBand(const QString& label, const std::function<void(Band&)>& fn) {
  if (loading_ || doc_->selection().kind != DesignSelection::Kind::Band) return;
  const int band = doc_->selection().band;
  const int page = doc_->pageIndex();
  doc_->Apply(label, [&](ReportTemplate& t, DesignSelection&) { fn(t.pages[page].bands[band]); });
}

// Needs no selection. fn receives both the whole template and the current page, so it can change
// report-level fields as well as page fields.
void PropertyPanel::EditPage(const QString& label,
                             const std::function<void(ReportTemplate&, PageTemplate&)>& fn) {
  if (loading_) return;
  const int page = doc_->pageIndex();
  doc_->Apply(label, [&](ReportTemplate& t, DesignSelection&) { fn(t, t.pages[page]); });
}
// An object selection takes priority over a band selection, and the page form is the fallback.
// Every Load* call raises valueChanged and toggled signals, which the edit helpers ignore while
// loading_ is set.
void PropertyPanel::Load() {
  loading_ = true;
  if (const ReportObject* o = doc_->selectedObject()) {
    LoadObject(*o);
    stack_->setCurrentWidget(objectPage_);
  } else if (doc_->selection().kind == DesignSelection::Kind::Band) {
    LoadBand(*doc_->selectedBand());
    stack_->setCurrentWidget(bandPage_);
  } else {
    LoadPage(doc_->tpl(), doc_->page());
    stack_->setCurrentWidget(pagePage_);
  }
  loading_ = false;
}

}  // namespace orv::reporting
