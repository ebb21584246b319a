// The property panel's form for bands.
#include "reporting/ui/property_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "reporting/ui/design_document.h"
#include "framework/icons.h"
#include "reporting/ui/property_widgets.h"
#include "framework/user_prompts.h"

namespace orv::reporting {

using framework::Glyph;
using framework::MakeIcon;

namespace {

// The bands each optional row of the band form applies to.
bool DataBand(BandKind k) { return IsDataBand(k); }
// LoadBand calls these predicates with the band's kind through BandRow::shown to show or hide each
// row. For example, the Condition row appears only for group headers, and the master and detail
// field rows only for DetailData and SubDetail bands.
bool GroupHeader(BandKind k) { return k == BandKind::GroupHeader; }
bool DataOrGroup(BandKind k) { return IsDataBand(k) || k == BandKind::GroupHeader; }
bool RepeatedHeader(BandKind k) { return k == BandKind::GroupHeader || k == BandKind::Header; }
bool DetailBand(BandKind k) { return k == BandKind::DetailData || k == BandKind::SubDetail; }
// Used for rows that every band shows, such as the name and the height.
bool EveryBand(BandKind) { return true; }

}  // namespace

// Creates the band editors in form order. Each one is registered through AddBandRow so LoadBand
// can hide it later, and each editor's signal becomes a labelled EditBand step. NewForm receives
// &w, and the widget left there is returned as the page.
QWidget* PropertyPanel::BuildBandForm() {
  QWidget* w = nullptr;
  bandForm_ = NewForm(&w);
  BandEditors& e = band_;
  e.name = AddBandRow(tr("Name"), new QLineEdit, EveryBand);
  connect(e.name, &QLineEdit::editingFinished, this, [this, name = e.name] {
    const QString v = name->text().trimmed();
    // An empty name is never applied; Load puts the stored name back into the editor.
    if (v.isEmpty()) return Load();
    EditBand(tr("Rename to %1").arg(v), [v](Band& b) { b.name = v; });
  });
  e.height = AddBandRow(tr("Height"), MakeMmSpin(0, 2000), EveryBand);
  connect(e.height, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditBand(tr("Change band height"), [v](Band& b) { b.height = v; });
  });
  e.dataset = AddBandRow(tr("Dataset"), EditableCombo({}), DataBand);
  // Shared by two signals: picking an entry from the list raises activated, and typing a name
  // raises the line edit's editingFinished. Text that is blank after trimming clears the band's
  // dataset.
  auto commitDataset = [this, dataset = e.dataset] {
    const QString v = dataset->currentText().trimmed();
    EditBand(tr("Change dataset"), [v](Band& b) { b.dataset = v; });
  };
  connect(e.dataset, &QComboBox::activated, this, commitDataset);
  connect(e.dataset->lineEdit(), &QLineEdit::editingFinished, this, commitDataset);
  e.rows = new QSpinBox;
  e.rows->setRange(0, 100000);
  // Keyboard tracking off means typing 250 makes one undo step, not three for 2, 25 and 250.
  e.rows->setKeyboardTracking(false);
  e.rows->setToolTip(tr("How many times a band without a dataset prints"));
  AddBandRow(tr("Rows"), e.rows, DataBand);
  connect(e.rows, &QSpinBox::valueChanged, this, [this](int v) {
    EditBand(tr("Change rows"), [v](Band& b) { b.rowCount = v; });
  });

  // Each entry holds a pointer to the BandEditors field, a label, a pointer to the Band field and
  // a visibility predicate. The loop builds a line edit with an expression button for each entry.
  const std::tuple<QLineEdit* BandEditors::*, QString, QString Band::*, bool (*)(BandKind)> expressions[] = {
      {&BandEditors::condition, tr("Condition"), &Band::condition, GroupHeader},
      {&BandEditors::outline, tr("Outline"), &Band::outline, DataOrGroup}};
  for (const auto& [editor, label, member, shown] : expressions) {
    QLineEdit* edit = e.*editor = new QLineEdit;
    auto* fx = new QToolButton;
    fx->setIcon(MakeIcon(Glyph::Expression));
    fx->setToolTip(tr("Edit with the expression editor"));
    AddBandRow(label, WithButton(edit, fx), shown);
    // The init-captures copy member and label, because the lambda runs long after the local table
    // and its bindings are gone.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member = member, label = label] {
      const QString v = edit->text().trimmed();
      EditBand(tr("Change %1").arg(label.toLower()), [member, v](Band& b) { b.*member = v; });
    });
    connect(fx, &QToolButton::clicked, this, [this, edit, member = member, label = label] {
      if (!expressionEditor_) return;
      // textMode false opens the editor on a bare expression. A cancelled editor returns nothing
      // and leaves both the field and the band unchanged. On success the field text is updated
      // first, so it shows the value being applied.
      if (auto v = expressionEditor_(edit->text(), false)) {
        edit->setText(*v);
        EditBand(tr("Change %1").arg(label.toLower()), [member, v](Band& b) { b.*member = *v; });
      }
    });
  }
  // These follow the same table pattern. Each checkbox writes its bool through the member pointer,
  // and the label doubles as the undo text.
  const std::tuple<QCheckBox* BandEditors::*, QString, bool Band::*, bool (*)(BandKind)> flags[] = {
      {&BandEditors::keepTogether, tr("Keep together"), &Band::keepTogether, DataBand},
      {&BandEditors::printOnEveryPage, tr("Print on every page"), &Band::printOnEveryPage, RepeatedHeader},
      {&BandEditors::startNewPage, tr("Start new page"), &Band::startNewPage, DataOrGroup}};
  for (const auto& [editor, label, member, shown] : flags) {
    QCheckBox* check = e.*editor = AddBandRow(label, new QCheckBox, shown);
    connect(check, &QCheckBox::toggled, this, [this, member = member, label = label](bool on) {
      EditBand(tr("Change %1").arg(label.toLower()), [member, on](Band& b) { b.*member = on; });
    });
  }
  // Master and detail links are typed as semicolon-separated field names.
  const std::tuple<QLineEdit* BandEditors::*, QString, QStringList Band::*> links[] = {
      {&BandEditors::masterFields, tr("Master fields"), &Band::masterFields},
      {&BandEditors::detailFields, tr("Detail fields"), &Band::detailFields}};
  for (const auto& [editor, label, member] : links) {
    QLineEdit* edit = e.*editor = AddBandRow(label, new QLineEdit, DetailBand);
    edit->setPlaceholderText(tr("Field1;Field2"));
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member = member, label = label] {
      // A typed value of "A; ;B" splits into "A", " " and "B". Trimming gives "A", "" and "B", and
      // removeAll leaves {"A", "B"}.
      QStringList v = edit->text().split(';', Qt::SkipEmptyParts);
      for (QString& s : v) s = s.trimmed();
      v.removeAll(QString());
      EditBand(tr("Change %1").arg(label.toLower()), [member, v](Band& b) { b.*member = v; });
    });
  }
  return w;
}

void PropertyPanel::LoadBand(const Band& b) {
  // The title reads as the name and kind, for example "Header1  —  Group header".
  title_->setText(QString("%1  —  %2").arg(b.name, BandKindName(b.kind)));
  const BandEditors& e = band_;
  e.name->setText(b.name);
  e.height->setValue(b.height);
  SetCombo(e.dataset, b.dataset);
  e.rows->setValue(b.rowCount);
  e.condition->setText(b.condition);
  e.outline->setText(b.outline);
  e.keepTogether->setChecked(b.keepTogether);
  e.printOnEveryPage->setChecked(b.printOnEveryPage);
  e.startNewPage->setChecked(b.startNewPage);
  // Joining with ';' is the inverse of the parsing in the field editors, so the lists round-trip.
  e.masterFields->setText(b.masterFields.join(';'));
  e.detailFields->setText(b.detailFields.join(';'));
  // Visibility is set last, after every editor has its value.
  for (const BandRow& row : bandRows_) bandForm_->setRowVisible(row.field, row.shown(b.kind));
}

}  // namespace orv::reporting
