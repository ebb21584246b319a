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
#include "reporting/ui/icons.h"
#include "reporting/ui/property_widgets.h"
#include "reporting/ui/user_prompts.h"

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
  auto* form = NewForm(&w);
  const std::tuple<const char*, QString, QString ReportTemplate::*> texts[] = {
      {"page.reportName", tr("Report name"), &ReportTemplate::name},
      {"page.title", tr("Title"), &ReportTemplate::title}};
  for (const auto& [key, label, member] : texts) {
    auto* edit = Add(form, key, label, new QLineEdit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member = member, label = label] {
      const QString v = edit->text();
      EditPage(tr("Change %1").arg(label.toLower()), [member, v](ReportTemplate& t, PageTemplate&) { t.*member = v; });
    });
  }
  QStringList papers;
  for (const Paper& p : kPapers) papers << p.name;
  papers << tr("Custom");
  auto* paper = Add(form, "page.paper", tr("Paper"), Combo(papers));
  connect(paper, &QComboBox::activated, this, [this](int i) {
    if (i >= static_cast<int>(std::size(kPapers))) return;
    const Paper size = kPapers[i];
    EditPage(tr("Change paper"), [size](ReportTemplate&, PageTemplate& p) {
      p.paperWidth = size.width;
      p.paperHeight = size.height;
    });
  });
  const std::tuple<const char*, QString, double PageTemplate::*> lengths[] = {
      {"page.paperWidth", tr("Paper width"), &PageTemplate::paperWidth},
      {"page.paperHeight", tr("Paper height"), &PageTemplate::paperHeight},
      {"page.marginLeft", tr("Left margin"), &PageTemplate::marginLeft},
      {"page.marginTop", tr("Top margin"), &PageTemplate::marginTop},
      {"page.marginRight", tr("Right margin"), &PageTemplate::marginRight},
      {"page.marginBottom", tr("Bottom margin"), &PageTemplate::marginBottom}};
  for (const auto& [key, label, member] : lengths) {
    const bool paperSide = member == &PageTemplate::paperWidth || member == &PageTemplate::paperHeight;
    auto* spin = Add(form, key, label, MakeMmSpin(paperSide ? 20 : 0, paperSide ? 3000 : 500));
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, member = member, label = label](double v) {
      EditPage(tr("Change %1").arg(label.toLower()), [member, v](ReportTemplate&, PageTemplate& p) { p.*member = v; });
    });
  }
  auto* orientation = Add(form, "page.orientation", tr("Orientation"), Combo({tr("Portrait"), tr("Landscape")}));
  connect(orientation, &QComboBox::activated, this, [this](int i) {
    EditPage(tr("Change orientation"), [i](ReportTemplate&, PageTemplate& p) {
      p.orientation = i ? Orientation::Landscape : Orientation::Portrait;
    });
  });
  auto* family = Add(form, "page.fontFamily", tr("Default font"), FontCombo());
  auto commitFamily = [this, family] {
    const QString v = family->currentText().trimmed();
    if (v.isEmpty()) return Load();
    EditPage(tr("Change default font"), [v](ReportTemplate& t, PageTemplate&) { t.defaultFont.family = v; });
  };
  connect(family, &QComboBox::activated, this, commitFamily);
  connect(family->lineEdit(), &QLineEdit::editingFinished, this, commitFamily);
  auto* size = FontSizeSpin();
  Add(form, "page.fontSize", tr("Default size"), size);
  connect(size, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditPage(tr("Change default font size"), [v](ReportTemplate& t, PageTemplate&) { t.defaultFont.size = v; });
  });
  return w;
}

void PropertyPanel::LoadPage(const ReportTemplate& t, const PageTemplate& p) {
  title_->setText(tr("%1  —  Page").arg(t.name.isEmpty() ? p.name : t.name));
  static_cast<QLineEdit*>(editors_["page.reportName"])->setText(t.name);
  static_cast<QLineEdit*>(editors_["page.title"])->setText(t.title);
  int paper = static_cast<int>(std::size(kPapers));
  for (int i = 0; i < paper; ++i)
    if (qFuzzyCompare(kPapers[i].width, p.paperWidth) && qFuzzyCompare(kPapers[i].height, p.paperHeight))
      paper = i;
  static_cast<QComboBox*>(editors_["page.paper"])->setCurrentIndex(paper);
  static_cast<QDoubleSpinBox*>(editors_["page.paperWidth"])->setValue(p.paperWidth);
  static_cast<QDoubleSpinBox*>(editors_["page.paperHeight"])->setValue(p.paperHeight);
  static_cast<QDoubleSpinBox*>(editors_["page.marginLeft"])->setValue(p.marginLeft);
  static_cast<QDoubleSpinBox*>(editors_["page.marginTop"])->setValue(p.marginTop);
  static_cast<QDoubleSpinBox*>(editors_["page.marginRight"])->setValue(p.marginRight);
  static_cast<QDoubleSpinBox*>(editors_["page.marginBottom"])->setValue(p.marginBottom);
  static_cast<QComboBox*>(editors_["page.orientation"])
      ->setCurrentIndex(p.orientation == Orientation::Landscape ? 1 : 0);
  ShowFamily(static_cast<QFontComboBox*>(editors_["page.fontFamily"]), t.defaultFont.family);
  static_cast<QDoubleSpinBox*>(editors_["page.fontSize"])->setValue(t.defaultFont.size);
}

}  // namespace orv::reporting
