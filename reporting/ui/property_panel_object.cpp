// The property panel's form for objects: texts, lines, shapes, pictures, charts, cross tables.
#include "reporting/ui/property_panel.h"

#include <QFile>
#include <QImage>
#include <QPushButton>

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

// Display formats offered in the list; any other can be typed.
QStringList CommonFormats() {
  return {"", "#,##0.00", "#,##0", "0.00", "0", "0%", "dd/mm/yyyy", "dd/mm/yyyy hh:nn", "hh:nn",
          "mmmm yyyy"};
}

QString KindName(ObjectKind k) {
  switch (k) {
    case ObjectKind::Text: return QObject::tr("Text");
    case ObjectKind::Line: return QObject::tr("Line");
    case ObjectKind::Shape: return QObject::tr("Shape");
    case ObjectKind::Picture: return QObject::tr("Picture");
    case ObjectKind::Chart: return QObject::tr("Chart");
    case ObjectKind::CrossTab: return QObject::tr("Cross table");
  }
  return {};
}

}  // namespace

QWidget* PropertyPanel::BuildObjectForm() {
  const ColorButton::Picker picker = [this](const QColor& c) { return prompts_->PickColor(this, c); };
  QWidget* w = nullptr;
  auto* form = objectForm_ = NewForm(&w);

  auto* name = Add(form, "object.name", tr("Name"), new QLineEdit);
  connect(name, &QLineEdit::editingFinished, this, [this, name] {
    const QString v = name->text().trimmed();
    if (v.isEmpty()) return Load();
    EditObject(tr("Rename to %1").arg(v), [v](ReportObject& o) { o.name = v; });
  });
  const std::pair<const char*, double ReportObject::*> geometry[] = {
      {"left", &ReportObject::left}, {"top", &ReportObject::top},
      {"width", &ReportObject::width}, {"height", &ReportObject::height}};
  const QString geometryLabels[] = {tr("Left"), tr("Top"), tr("Width"), tr("Height")};
  for (int i = 0; i < 4; ++i) {
    const char* key = geometry[i].first;
    double ReportObject::*member = geometry[i].second;
    auto* spin = Add(form, QString("object.") + key, geometryLabels[i], MakeMmSpin(-2000, 5000));
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, member, label = geometryLabels[i]](double v) {
      EditObject(tr("Change %1").arg(label.toLower()), [member, v](ReportObject& o) { o.*member = v; });
    });
  }

  auto* text = new CommitTextEdit;
  auto* textFx = new QToolButton;
  textFx->setIcon(MakeIcon(Glyph::Expression));
  textFx->setToolTip(tr("Edit with the expression editor"));
  form->addRow(tr("Text"), WithButton(text, textFx));
  editors_.insert("object.text", text);
  rows_.insert("object.text", form->itemAt(form->rowCount() - 1, QFormLayout::FieldRole)->widget());
  connect(text, &CommitTextEdit::committed, this, [this](const QString& v) {
    EditObject(tr("Edit text"), [v](ReportObject& o) { o.text = v; });
  });
  connect(textFx, &QToolButton::clicked, this, [this, text] {
    if (!expressionEditor_ || !doc_->selectedObject()) return;
    if (auto v = expressionEditor_(doc_->selectedObject()->text, true)) {
      text->SetTextQuietly(*v);
      EditObject(tr("Edit text"), [v](ReportObject& o) { o.text = *v; });
    }
  });

  auto* format = Add(form, "object.format", tr("Display format"), EditableCombo(CommonFormats()));
  auto commitFormat = [this, format] {
    const QString v = format->currentText();
    EditObject(tr("Change display format"), [v](ReportObject& o) { o.format = v; });
  };
  connect(format, &QComboBox::activated, this, commitFormat);
  connect(format->lineEdit(), &QLineEdit::editingFinished, this, commitFormat);

  auto* family = Add(form, "object.fontFamily", tr("Font"), FontCombo());
  auto commitFamily = [this, family] {
    const QString v = family->currentText().trimmed();
    if (v.isEmpty()) return Load();
    EditObject(tr("Change font"), [v](ReportObject& o) { o.style.font.family = v; });
  };
  connect(family, &QComboBox::activated, this, commitFamily);
  connect(family->lineEdit(), &QLineEdit::editingFinished, this, commitFamily);
  auto* size = FontSizeSpin();
  Add(form, "object.fontSize", tr("Font size"), size);
  connect(size, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditObject(tr("Change font size"), [v](ReportObject& o) { o.style.font.size = v; });
  });
  auto* styles = new QWidget;
  auto* sh = new QHBoxLayout(styles);
  sh->setContentsMargins(0, 0, 0, 0);
  sh->setSpacing(2);
  const std::tuple<const char*, const char*, QString, bool FontSpec::*> fontFlags[] = {
      {"object.bold", "B", tr("Bold"), &FontSpec::bold},
      {"object.italic", "I", tr("Italic"), &FontSpec::italic},
      {"object.underline", "U", tr("Underline"), &FontSpec::underline},
      {"object.strikeout", "S", tr("Strike out"), &FontSpec::strikeout}};
  for (const auto& [key, letter, tip, member] : fontFlags) {
    QToolButton* b = Toggle(letter, tip);
    QFont f = b->font();
    f.setBold(member == &FontSpec::bold);
    f.setItalic(member == &FontSpec::italic);
    f.setUnderline(member == &FontSpec::underline);
    f.setStrikeOut(member == &FontSpec::strikeout);
    b->setFont(f);
    sh->addWidget(b);
    editors_.insert(key, b);
    connect(b, &QToolButton::toggled, this, [this, member = member, tip = tip](bool on) {
      EditObject(tip, [member, on](ReportObject& o) { o.style.font.*member = on; });
    });
  }
  sh->addStretch();
  form->addRow(tr("Font style"), styles);
  rows_.insert("object.fontStyle", styles);

  auto* color = Add(form, "object.color", tr("Colour"), new ColorButton(picker, false));
  connect(color, &ColorButton::colorPicked, this, [this](const QColor& c) {
    EditObject(tr("Change colour"), [c](ReportObject& o) { o.style.color = c; });
  });
  auto* hAlign = Add(form, "object.hAlign", tr("Horizontal"),
                     Combo({tr("Left"), tr("Centre"), tr("Right"), tr("Justify")}));
  connect(hAlign, &QComboBox::activated, this, [this](int i) {
    EditObject(tr("Change alignment"), [i](ReportObject& o) { o.style.hAlign = static_cast<HAlign>(i); });
  });
  auto* vAlign = Add(form, "object.vAlign", tr("Vertical"), Combo({tr("Top"), tr("Centre"), tr("Bottom")}));
  connect(vAlign, &QComboBox::activated, this, [this](int i) {
    EditObject(tr("Change alignment"), [i](ReportObject& o) { o.style.vAlign = static_cast<VAlign>(i); });
  });
  auto* wrap = Add(form, "object.wordWrap", tr("Word wrap"), new QCheckBox);
  connect(wrap, &QCheckBox::toggled, this, [this](bool on) {
    EditObject(tr("Change word wrap"), [on](ReportObject& o) { o.style.wordWrap = on; });
  });
  auto* stretch = Add(form, "object.stretch", tr("Stretch"), new QCheckBox(tr("grow to fit the text")));
  connect(stretch, &QCheckBox::toggled, this, [this](bool on) {
    EditObject(tr("Change stretch"), [on](ReportObject& o) { o.stretch = on; });
  });

  auto* frame = new QWidget;
  auto* fh = new QHBoxLayout(frame);
  fh->setContentsMargins(0, 0, 0, 0);
  fh->setSpacing(2);
  const std::tuple<const char*, const char*, QString, bool Frame::*> sides[] = {
      {"object.frameLeft", "L", tr("Left line"), &Frame::left},
      {"object.frameTop", "T", tr("Top line"), &Frame::top},
      {"object.frameRight", "R", tr("Right line"), &Frame::right},
      {"object.frameBottom", "B", tr("Bottom line"), &Frame::bottom}};
  for (const auto& [key, letter, tip, member] : sides) {
    QToolButton* b = Toggle(letter, tip);
    fh->addWidget(b);
    editors_.insert(key, b);
    connect(b, &QToolButton::toggled, this, [this, member = member](bool on) {
      EditObject(tr("Change frame"), [member, on](ReportObject& o) { o.style.frame.*member = on; });
    });
  }
  for (bool all : {true, false}) {
    auto* b = new QToolButton;
    b->setText(all ? tr("All") : tr("None"));
    fh->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, all] {
      EditObject(tr("Change frame"), [all](ReportObject& o) {
        o.style.frame.left = o.style.frame.top = o.style.frame.right = o.style.frame.bottom = all;
      });
    });
  }
  fh->addStretch();
  form->addRow(tr("Frame"), frame);
  rows_.insert("object.frame", frame);
  auto* lineWidth = new QDoubleSpinBox;
  lineWidth->setRange(0, 20);
  lineWidth->setDecimals(2);
  lineWidth->setSingleStep(0.1);
  lineWidth->setSuffix(tr(" mm"));
  lineWidth->setKeyboardTracking(false);
  Add(form, "object.lineWidth", tr("Line width"), lineWidth);
  connect(lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditObject(tr("Change line width"), [v](ReportObject& o) { o.style.frame.width = v; });
  });
  auto* frameColor = Add(form, "object.frameColor", tr("Frame colour"), new ColorButton(picker, false));
  connect(frameColor, &ColorButton::colorPicked, this, [this](const QColor& c) {
    EditObject(tr("Change frame colour"), [c](ReportObject& o) { o.style.frame.color = c; });
  });
  auto* fill = Add(form, "object.fill", tr("Fill"), new ColorButton(picker, true));
  connect(fill, &ColorButton::colorPicked, this, [this](const QColor& c) {
    EditObject(tr("Change fill"), [c](ReportObject& o) { o.style.fill = c; });
  });

  auto* shape = Add(form, "object.shape", tr("Shape"), Combo({tr("Rectangle"), tr("Ellipse")}));
  connect(shape, &QComboBox::activated, this, [this](int i) {
    EditObject(tr("Change shape"), [i](ReportObject& o) { o.shape = static_cast<ShapeKind>(i); });
  });
  auto* picture = Add(form, "object.picture", tr("Picture"), new QPushButton(tr("Load...")));
  connect(picture, &QPushButton::clicked, this, [this] {
    const QString path = prompts_->OpenFileName(this, tr("Load a picture"), {},
                                                tr("Pictures (*.png *.jpg *.jpeg)"));
    if (path.isEmpty()) return;
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull())
      return prompts_->ShowError(this, tr("Load a picture"),
                                 tr("%1 is not a PNG or JPEG picture that can be read.").arg(path));
    EditObject(tr("Load picture"), [bytes](ReportObject& o) { o.image = bytes; });
  });
  auto* aspect = Add(form, "object.keepAspect", tr("Keep aspect"), new QCheckBox);
  connect(aspect, &QCheckBox::toggled, this, [this](bool on) {
    EditObject(tr("Change keep aspect"), [on](ReportObject& o) { o.keepAspect = on; });
  });

  auto* chart = Add(form, "object.chart", tr("Chart"), Combo({tr("Bars"), tr("Line"), tr("Pie")}));
  connect(chart, &QComboBox::activated, this, [this](int i) {
    EditObject(tr("Change chart"), [i](ReportObject& o) { o.chart = static_cast<ChartKind>(i); });
  });
  auto* dataset = Add(form, "object.dataset", tr("Dataset"), EditableCombo({}));
  auto commitDataset = [this, dataset] {
    const QString v = dataset->currentText().trimmed();
    EditObject(tr("Change dataset"), [v](ReportObject& o) { o.dataset = v; });
  };
  connect(dataset, &QComboBox::activated, this, commitDataset);
  connect(dataset->lineEdit(), &QLineEdit::editingFinished, this, commitDataset);
  const std::tuple<const char*, QString, QString ReportObject::*> fields[] = {
      {"object.categoryField", tr("Category field"), &ReportObject::categoryField},
      {"object.valueField", tr("Value field"), &ReportObject::valueField},
      {"object.rowField", tr("Row field"), &ReportObject::rowField},
      {"object.columnField", tr("Column field"), &ReportObject::columnField},
      {"object.cellField", tr("Cell field"), &ReportObject::cellField}};
  for (const auto& [key, label, member] : fields) {
    auto* edit = Add(form, key, label, new QLineEdit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member = member, label = label] {
      const QString v = edit->text().trimmed();
      EditObject(tr("Change %1").arg(label.toLower()), [member, v](ReportObject& o) { o.*member = v; });
    });
  }
  auto* cellWidth = Add(form, "object.cellWidth", tr("Cell width"), MakeMmSpin(1, 500));
  connect(cellWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditObject(tr("Change cell width"), [v](ReportObject& o) { o.cellWidth = v; });
  });
  auto* cellHeight = Add(form, "object.cellHeight", tr("Cell height"), MakeMmSpin(1, 500));
  connect(cellHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditObject(tr("Change cell height"), [v](ReportObject& o) { o.cellHeight = v; });
  });
  return w;
}

void PropertyPanel::LoadObject(const ReportObject& o) {
  title_->setText(QString("%1  —  %2").arg(o.name, KindName(o.kind)));
  static_cast<QLineEdit*>(editors_["object.name"])->setText(o.name);
  static_cast<QDoubleSpinBox*>(editors_["object.left"])->setValue(o.left);
  static_cast<QDoubleSpinBox*>(editors_["object.top"])->setValue(o.top);
  static_cast<QDoubleSpinBox*>(editors_["object.width"])->setValue(o.width);
  static_cast<QDoubleSpinBox*>(editors_["object.height"])->setValue(o.height);
  static_cast<CommitTextEdit*>(editors_["object.text"])->SetTextQuietly(o.text);
  SetCombo(static_cast<QComboBox*>(editors_["object.format"]), o.format);
  ShowFamily(static_cast<QFontComboBox*>(editors_["object.fontFamily"]), o.style.font.family);
  static_cast<QDoubleSpinBox*>(editors_["object.fontSize"])->setValue(o.style.font.size);
  static_cast<QToolButton*>(editors_["object.bold"])->setChecked(o.style.font.bold);
  static_cast<QToolButton*>(editors_["object.italic"])->setChecked(o.style.font.italic);
  static_cast<QToolButton*>(editors_["object.underline"])->setChecked(o.style.font.underline);
  static_cast<QToolButton*>(editors_["object.strikeout"])->setChecked(o.style.font.strikeout);
  static_cast<ColorButton*>(editors_["object.color"])->SetColor(o.style.color);
  static_cast<QComboBox*>(editors_["object.hAlign"])->setCurrentIndex(static_cast<int>(o.style.hAlign));
  static_cast<QComboBox*>(editors_["object.vAlign"])->setCurrentIndex(static_cast<int>(o.style.vAlign));
  static_cast<QCheckBox*>(editors_["object.wordWrap"])->setChecked(o.style.wordWrap);
  static_cast<QCheckBox*>(editors_["object.stretch"])->setChecked(o.stretch);
  static_cast<QToolButton*>(editors_["object.frameLeft"])->setChecked(o.style.frame.left);
  static_cast<QToolButton*>(editors_["object.frameTop"])->setChecked(o.style.frame.top);
  static_cast<QToolButton*>(editors_["object.frameRight"])->setChecked(o.style.frame.right);
  static_cast<QToolButton*>(editors_["object.frameBottom"])->setChecked(o.style.frame.bottom);
  static_cast<QDoubleSpinBox*>(editors_["object.lineWidth"])->setValue(o.style.frame.width);
  static_cast<ColorButton*>(editors_["object.frameColor"])->SetColor(o.style.frame.color);
  static_cast<ColorButton*>(editors_["object.fill"])->SetColor(o.style.fill);
  static_cast<QComboBox*>(editors_["object.shape"])->setCurrentIndex(static_cast<int>(o.shape));
  static_cast<QPushButton*>(editors_["object.picture"])
      ->setText(o.image.isEmpty() ? tr("Load...") : tr("Load... (%1 KB now)").arg((o.image.size() + 1023) / 1024));
  static_cast<QCheckBox*>(editors_["object.keepAspect"])->setChecked(o.keepAspect);
  static_cast<QComboBox*>(editors_["object.chart"])->setCurrentIndex(static_cast<int>(o.chart));
  SetCombo(static_cast<QComboBox*>(editors_["object.dataset"]), o.dataset);
  static_cast<QLineEdit*>(editors_["object.categoryField"])->setText(o.categoryField);
  static_cast<QLineEdit*>(editors_["object.valueField"])->setText(o.valueField);
  static_cast<QLineEdit*>(editors_["object.rowField"])->setText(o.rowField);
  static_cast<QLineEdit*>(editors_["object.columnField"])->setText(o.columnField);
  static_cast<QLineEdit*>(editors_["object.cellField"])->setText(o.cellField);
  static_cast<QDoubleSpinBox*>(editors_["object.cellWidth"])->setValue(o.cellWidth);
  static_cast<QDoubleSpinBox*>(editors_["object.cellHeight"])->setValue(o.cellHeight);

  QStringList shown = {"name", "left", "top", "width", "height"};
  switch (o.kind) {
    case ObjectKind::Text:
      shown << "text" << "format" << "fontFamily" << "fontSize" << "fontStyle" << "color" << "hAlign"
            << "vAlign" << "wordWrap" << "stretch" << "frame" << "lineWidth" << "frameColor" << "fill";
      break;
    case ObjectKind::Line: shown << "color" << "lineWidth"; break;
    case ObjectKind::Shape: shown << "shape" << "color" << "lineWidth" << "fill"; break;
    case ObjectKind::Picture: shown << "picture" << "keepAspect"; break;
    case ObjectKind::Chart:
      shown << "chart" << "dataset" << "categoryField" << "valueField" << "format" << "fontFamily"
            << "fontSize";
      break;
    case ObjectKind::CrossTab:
      shown << "dataset" << "rowField" << "columnField" << "cellField" << "cellWidth" << "cellHeight"
            << "format" << "fontFamily" << "fontSize" << "fontStyle" << "color" << "frame"
            << "lineWidth" << "frameColor" << "fill";
      break;
  }
  for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
    if (it.key().startsWith("object."))
      objectForm_->setRowVisible(it.value(), shown.contains(it.key().mid(7)));
}

}  // namespace orv::reporting
