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
#include "reporting/ui/icons.h"
#include "reporting/ui/property_widgets.h"
#include "reporting/ui/user_prompts.h"

namespace orv::reporting {

QWidget* PropertyPanel::BuildBandForm() {
  QWidget* w = nullptr;
  auto* form = bandForm_ = NewForm(&w);
  auto* name = Add(form, "band.name", tr("Name"), new QLineEdit);
  connect(name, &QLineEdit::editingFinished, this, [this, name] {
    const QString v = name->text().trimmed();
    if (v.isEmpty()) return Load();
    EditBand(tr("Rename to %1").arg(v), [v](Band& b) { b.name = v; });
  });
  auto* height = Add(form, "band.height", tr("Height"), MakeMmSpin(0, 2000));
  connect(height, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditBand(tr("Change band height"), [v](Band& b) { b.height = v; });
  });
  auto* dataset = Add(form, "band.dataset", tr("Dataset"), EditableCombo({}));
  auto commitDataset = [this, dataset] {
    const QString v = dataset->currentText().trimmed();
    EditBand(tr("Change dataset"), [v](Band& b) { b.dataset = v; });
  };
  connect(dataset, &QComboBox::activated, this, commitDataset);
  connect(dataset->lineEdit(), &QLineEdit::editingFinished, this, commitDataset);
  auto* rows = new QSpinBox;
  rows->setRange(0, 100000);
  rows->setKeyboardTracking(false);
  rows->setToolTip(tr("How many times a band without a dataset prints"));
  Add(form, "band.rows", tr("Rows"), rows);
  connect(rows, &QSpinBox::valueChanged, this, [this](int v) {
    EditBand(tr("Change rows"), [v](Band& b) { b.rowCount = v; });
  });

  const std::tuple<const char*, QString, QString Band::*> expressions[] = {
      {"band.condition", tr("Condition"), &Band::condition},
      {"band.outline", tr("Outline"), &Band::outline}};
  for (const auto& [key, label, member] : expressions) {
    auto* edit = new QLineEdit;
    auto* fx = new QToolButton;
    fx->setIcon(MakeIcon(Glyph::Expression));
    fx->setToolTip(tr("Edit with the expression editor"));
    QWidget* row = WithButton(edit, fx);
    form->addRow(label, row);
    editors_.insert(key, edit);
    rows_.insert(key, row);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member = member, label = label] {
      const QString v = edit->text().trimmed();
      EditBand(tr("Change %1").arg(label.toLower()), [member, v](Band& b) { b.*member = v; });
    });
    connect(fx, &QToolButton::clicked, this, [this, edit, member = member, label = label] {
      if (!expressionEditor_) return;
      if (auto v = expressionEditor_(edit->text(), false)) {
        edit->setText(*v);
        EditBand(tr("Change %1").arg(label.toLower()), [member, v](Band& b) { b.*member = *v; });
      }
    });
  }
  const std::tuple<const char*, QString, bool Band::*> flags[] = {
      {"band.keepTogether", tr("Keep together"), &Band::keepTogether},
      {"band.printOnEveryPage", tr("Print on every page"), &Band::printOnEveryPage},
      {"band.startNewPage", tr("Start new page"), &Band::startNewPage}};
  for (const auto& [key, label, member] : flags) {
    auto* check = Add(form, key, label, new QCheckBox);
    connect(check, &QCheckBox::toggled, this, [this, member = member, label = label](bool on) {
      EditBand(tr("Change %1").arg(label.toLower()), [member, on](Band& b) { b.*member = on; });
    });
  }
  const std::tuple<const char*, QString, QStringList Band::*> links[] = {
      {"band.masterFields", tr("Master fields"), &Band::masterFields},
      {"band.detailFields", tr("Detail fields"), &Band::detailFields}};
  for (const auto& [key, label, member] : links) {
    auto* edit = Add(form, key, label, new QLineEdit);
    edit->setPlaceholderText(tr("Field1;Field2"));
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member = member, label = label] {
      QStringList v = edit->text().split(';', Qt::SkipEmptyParts);
      for (QString& s : v) s = s.trimmed();
      v.removeAll(QString());
      EditBand(tr("Change %1").arg(label.toLower()), [member, v](Band& b) { b.*member = v; });
    });
  }
  return w;
}

void PropertyPanel::LoadBand(const Band& b) {
  title_->setText(QString("%1  —  %2").arg(b.name, BandKindName(b.kind)));
  static_cast<QLineEdit*>(editors_["band.name"])->setText(b.name);
  static_cast<QDoubleSpinBox*>(editors_["band.height"])->setValue(b.height);
  SetCombo(static_cast<QComboBox*>(editors_["band.dataset"]), b.dataset);
  static_cast<QSpinBox*>(editors_["band.rows"])->setValue(b.rowCount);
  static_cast<QLineEdit*>(editors_["band.condition"])->setText(b.condition);
  static_cast<QLineEdit*>(editors_["band.outline"])->setText(b.outline);
  static_cast<QCheckBox*>(editors_["band.keepTogether"])->setChecked(b.keepTogether);
  static_cast<QCheckBox*>(editors_["band.printOnEveryPage"])->setChecked(b.printOnEveryPage);
  static_cast<QCheckBox*>(editors_["band.startNewPage"])->setChecked(b.startNewPage);
  static_cast<QLineEdit*>(editors_["band.masterFields"])->setText(b.masterFields.join(';'));
  static_cast<QLineEdit*>(editors_["band.detailFields"])->setText(b.detailFields.join(';'));
  const bool data = IsDataBand(b.kind);
  const bool detail = b.kind == BandKind::DetailData || b.kind == BandKind::SubDetail;
  const bool group = b.kind == BandKind::GroupHeader;
  const QHash<QString, bool> shown = {
      {"band.dataset", data}, {"band.rows", data}, {"band.keepTogether", data},
      {"band.condition", group}, {"band.outline", data || group},
      {"band.printOnEveryPage", group || b.kind == BandKind::Header},
      {"band.startNewPage", data || group}, {"band.masterFields", detail},
      {"band.detailFields", detail}};
  for (auto it = shown.cbegin(); it != shown.cend(); ++it)
    bandForm_->setRowVisible(rows_.value(it.key()), it.value());
}

}  // namespace orv::reporting
