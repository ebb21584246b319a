// The property panel's form for the page and the report as a whole.
#include "reporting/ui/property_panel.h"

#include <iterator>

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

namespace {

struct Paper {
  const char* name;
  double width, height;
};
constexpr Paper kPapers[] = {{"A4", 210, 297}, {"A3", 297, 420}, {"A5", 148, 210},
                             {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};

}  // namespace

QWidget* PropertyPanel::BuildPageForm() {
  QWidget* w = nullptr;
  QFormLayout* form = NewForm(&w);
  PageEditors& e = page_;
  const std::tuple<QLineEdit* PageEditors::*, QString, QString ReportTemplate::*> texts[] = {
      {&PageEditors::reportName, tr("Report name"), &ReportTemplate::name},
      {&PageEditors::title, tr("Title"), &ReportTemplate::title}};
  for (const auto& [editor, label, member] : texts) {
    QLineEdit* edit = e.*editor = new QLineEdit;
    AddRow(form, label, edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member = member, label = label] {
      const QString v = edit->text();
      EditPage(tr("Change %1").arg(label.toLower()), [member, v](ReportTemplate& t, PageTemplate&) { t.*member = v; });
    });
  }
  QStringList papers;
  for (const Paper& p : kPapers) papers << p.name;
  papers << tr("Custom");
  e.paper = Combo(papers);
  AddRow(form, tr("Paper"), e.paper);
  connect(e.paper, &QComboBox::activated, this, [this](int i) {
    if (i >= static_cast<int>(std::size(kPapers))) return;
    const Paper size = kPapers[i];
    EditPage(tr("Change paper"), [size](ReportTemplate&, PageTemplate& p) {
      p.paperWidth = size.width;
      p.paperHeight = size.height;
    });
  });
  const std::tuple<QDoubleSpinBox* PageEditors::*, QString, double PageTemplate::*> lengths[] = {
      {&PageEditors::paperWidth, tr("Paper width"), &PageTemplate::paperWidth},
      {&PageEditors::paperHeight, tr("Paper height"), &PageTemplate::paperHeight},
      {&PageEditors::marginLeft, tr("Left margin"), &PageTemplate::marginLeft},
      {&PageEditors::marginTop, tr("Top margin"), &PageTemplate::marginTop},
      {&PageEditors::marginRight, tr("Right margin"), &PageTemplate::marginRight},
      {&PageEditors::marginBottom, tr("Bottom margin"), &PageTemplate::marginBottom}};
  for (const auto& [editor, label, member] : lengths) {
    const bool paperSide = member == &PageTemplate::paperWidth || member == &PageTemplate::paperHeight;
    QDoubleSpinBox* spin = e.*editor = MakeMmSpin(paperSide ? 20 : 0, paperSide ? 3000 : 500);
    AddRow(form, label, spin);
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, member = member, label = label](double v) {
      EditPage(tr("Change %1").arg(label.toLower()), [member, v](ReportTemplate&, PageTemplate& p) { p.*member = v; });
    });
  }
  e.orientation = Combo({tr("Portrait"), tr("Landscape")});
  AddRow(form, tr("Orientation"), e.orientation);
  connect(e.orientation, &QComboBox::activated, this, [this](int i) {
    EditPage(tr("Change orientation"), [i](ReportTemplate&, PageTemplate& p) {
      p.orientation = i ? Orientation::Landscape : Orientation::Portrait;
    });
  });
  e.fontFamily = FontCombo();
  AddRow(form, tr("Default font"), e.fontFamily);
  auto commitFamily = [this, family = e.fontFamily] {
    const QString v = family->currentText().trimmed();
    if (v.isEmpty()) return Load();
    EditPage(tr("Change default font"), [v](ReportTemplate& t, PageTemplate&) { t.defaultFont.family = v; });
  };
  connect(e.fontFamily, &QComboBox::activated, this, commitFamily);
  connect(e.fontFamily->lineEdit(), &QLineEdit::editingFinished, this, commitFamily);
  e.fontSize = FontSizeSpin();
  AddRow(form, tr("Default size"), e.fontSize);
  connect(e.fontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditPage(tr("Change default font size"), [v](ReportTemplate& t, PageTemplate&) { t.defaultFont.size = v; });
  });
  return w;
}

void PropertyPanel::LoadPage(const ReportTemplate& t, const PageTemplate& p) {
  title_->setText(tr("%1  —  Page").arg(t.name.isEmpty() ? p.name : t.name));
  const PageEditors& e = page_;
  e.reportName->setText(t.name);
  e.title->setText(t.title);
  int paper = static_cast<int>(std::size(kPapers));
  for (int i = 0; i < paper; ++i)
    if (qFuzzyCompare(kPapers[i].width, p.paperWidth) && qFuzzyCompare(kPapers[i].height, p.paperHeight))
      paper = i;
  e.paper->setCurrentIndex(paper);
  e.paperWidth->setValue(p.paperWidth);
  e.paperHeight->setValue(p.paperHeight);
  e.marginLeft->setValue(p.marginLeft);
  e.marginTop->setValue(p.marginTop);
  e.marginRight->setValue(p.marginRight);
  e.marginBottom->setValue(p.marginBottom);
  e.orientation->setCurrentIndex(p.orientation == Orientation::Landscape ? 1 : 0);
  ShowFamily(e.fontFamily, t.defaultFont.family);
  e.fontSize->setValue(t.defaultFont.size);
}

}  // namespace orv::reporting
