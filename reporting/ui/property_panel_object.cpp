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
#include "framework/icons.h"
#include "reporting/ui/property_widgets.h"
#include "framework/user_prompts.h"

namespace orv::reporting {

using framework::Glyph;
using framework::MakeIcon;

namespace {

// Display formats offered in the list; any other can be typed.
QStringList CommonFormats() {
  return {"", "#,##0.00", "#,##0", "0.00", "0", "0%", "dd/mm/yyyy", "dd/mm/yyyy hh:nn", "hh:nn",
          "mmmm yyyy"};
}

// Supplies the kind shown in the title. A value outside the listed cases gives an empty string.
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

// The kinds of object a row of the form applies to, as a bit per kind.
unsigned Kinds(std::initializer_list<ObjectKind> kinds) {
  // Each kind sets the bit at its enum value, so a kind with value 2 adds 1u << 2 = 4. Every
  // ObjectKind value must stay below the bit width of unsigned.
  unsigned bits = 0;
  for (ObjectKind k : kinds) bits |= 1u << static_cast<int>(k);
  return bits;
}
// With every bit set, a row marked this way matches any kind.
constexpr unsigned kEveryKind = ~0u;

}  // namespace

// Builds every object editor, whatever the object kinds, and registers each row with the kinds
// that show it. LoadObject later fills all editors and hides rows that do not match. Each editor
// signal becomes a labelled EditObject step.
QWidget* PropertyPanel::BuildObjectForm() {
  using K = ObjectKind;
  // The three colour buttons share this picker, which opens the colour dialog through prompts_
  // with the panel as parent.
  const ColorButton::Picker picker = [this](const QColor& c) { return prompts_.PickColor(this, c); };
  QWidget* w = nullptr;
  objectForm_ = NewForm(&w);
  ObjectEditors& e = object_;

  e.name = AddObjectRow(tr("Name"), new QLineEdit, kEveryKind);
  connect(e.name, &QLineEdit::editingFinished, this, [this, name = e.name] {
    const QString v = name->text().trimmed();
    // An empty name is refused, and Load restores the stored name.
    if (v.isEmpty()) return Load();
    EditObject(tr("Rename to %1").arg(v), [v](ReportObject& o) { o.name = v; });
  });
  const std::tuple<QDoubleSpinBox* ObjectEditors::*, QString, double ReportObject::*> geometry[] = {
      {&ObjectEditors::left, tr("Left"), &ReportObject::left},
      {&ObjectEditors::top, tr("Top"), &ReportObject::top},
      {&ObjectEditors::width, tr("Width"), &ReportObject::width},
      {&ObjectEditors::height, tr("Height"), &ReportObject::height}};
  for (const auto& [editor, label, member] : geometry) {
    // The range allows negative positions, from -2000 to 5000.
    QDoubleSpinBox* spin = e.*editor = AddObjectRow(label, MakeMmSpin(-2000, 5000), kEveryKind);
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, member = member, label = label](double v) {
      EditObject(tr("Change %1").arg(label.toLower()), [member, v](ReportObject& o) { o.*member = v; });
    });
  }

  e.text = new CommitTextEdit;
  auto* textFx = new QToolButton;
  textFx->setIcon(MakeIcon(Glyph::Expression));
  textFx->setToolTip(tr("Edit with the expression editor"));
  AddObjectRow(tr("Text"), WithButton(e.text, textFx), Kinds({K::Text}));
  connect(e.text, &CommitTextEdit::committed, this, [this](const QString& v) {
    EditObject(tr("Edit text"), [v](ReportObject& o) { o.text = v; });
  });
  connect(textFx, &QToolButton::clicked, this, [this, text = e.text] {
    // The editor opens on the stored object text in text mode, not on the text box's contents. The
    // result is written to the box with SetTextQuietly and then applied as one "Edit text" step.
    if (!expressionEditor_ || !doc_->selectedObject()) return;
    if (auto v = expressionEditor_(doc_->selectedObject()->text, true)) {
      text->SetTextQuietly(*v);
      EditObject(tr("Edit text"), [v](ReportObject& o) { o.text = *v; });
    }
  });

  const unsigned textual = Kinds({K::Text, K::Chart, K::CrossTab});
  e.format = AddObjectRow(tr("Display format"), EditableCombo(CommonFormats()), textual);
  auto commitFormat = [this, format = e.format] {
    // The format is stored exactly as typed, without trimming; an empty text clears the format.
    const QString v = format->currentText();
    EditObject(tr("Change display format"), [v](ReportObject& o) { o.format = v; });
  };
  connect(e.format, &QComboBox::activated, this, commitFormat);
  connect(e.format->lineEdit(), &QLineEdit::editingFinished, this, commitFormat);

  e.fontFamily = AddObjectRow(tr("Font"), FontCombo(), textual);
  auto commitFamily = [this, family = e.fontFamily] {
    const QString v = family->currentText().trimmed();
    // A blank family is not applied; Load shows the stored family again.
    if (v.isEmpty()) return Load();
    EditObject(tr("Change font"), [v](ReportObject& o) { o.style.font.family = v; });
  };
  connect(e.fontFamily, &QComboBox::activated, this, commitFamily);
  connect(e.fontFamily->lineEdit(), &QLineEdit::editingFinished, this, commitFamily);
  e.fontSize = AddObjectRow(tr("Font size"), FontSizeSpin(), textual);
  connect(e.fontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditObject(tr("Change font size"), [v](ReportObject& o) { o.style.font.size = v; });
  });
  auto* styles = new QWidget;
  auto* sh = new QHBoxLayout(styles);
  sh->setContentsMargins(0, 0, 0, 0);
  sh->setSpacing(2);
  // Each entry pairs a button letter and a tooltip with a FontSpec flag. The tooltip also serves
  // as the undo label.
  const std::tuple<QToolButton* ObjectEditors::*, const char*, QString, bool FontSpec::*> fontFlags[] = {
      {&ObjectEditors::bold, "B", tr("Bold"), &FontSpec::bold},
      {&ObjectEditors::italic, "I", tr("Italic"), &FontSpec::italic},
      {&ObjectEditors::underline, "U", tr("Underline"), &FontSpec::underline},
      {&ObjectEditors::strikeout, "S", tr("Strike out"), &FontSpec::strikeout}};
  for (const auto& [editor, letter, tip, member] : fontFlags) {
    QToolButton* b = e.*editor = Toggle(letter, tip);
    QFont f = b->font();
    f.setBold(member == &FontSpec::bold);
    f.setItalic(member == &FontSpec::italic);
    f.setUnderline(member == &FontSpec::underline);
    f.setStrikeOut(member == &FontSpec::strikeout);
    b->setFont(f);
    sh->addWidget(b);
    connect(b, &QToolButton::toggled, this, [this, member = member, tip = tip](bool on) {
      EditObject(tip, [member, on](ReportObject& o) { o.style.font.*member = on; });
    });
  }
  sh->addStretch();
  // These kinds show the font style, frame and frame colour rows.
  const unsigned boxed = Kinds({K::Text, K::CrossTab});
  AddObjectRow(tr("Font style"), styles, boxed);

  e.color = AddObjectRow(tr("Colour"), new ColorButton(picker, false), Kinds({K::Text, K::Line, K::Shape, K::CrossTab}));
  connect(e.color, &ColorButton::colorPicked, this, [this](const QColor& c) {
    EditObject(tr("Change colour"), [c](ReportObject& o) { o.style.color = c; });
  });
  e.hAlign = AddObjectRow(tr("Horizontal"), Combo({tr("Left"), tr("Centre"), tr("Right"), tr("Justify")}),
                          Kinds({K::Text}));
  // activated fires only on a user choice, not on setCurrentIndex in LoadObject. The list order
  // must match HAlign, because the index is cast straight to the enum and LoadObject casts it
  // back.
  connect(e.hAlign, &QComboBox::activated, this, [this](int i) {
    EditObject(tr("Change alignment"), [i](ReportObject& o) { o.style.hAlign = static_cast<HAlign>(i); });
  });
  e.vAlign = AddObjectRow(tr("Vertical"), Combo({tr("Top"), tr("Centre"), tr("Bottom")}), Kinds({K::Text}));
  connect(e.vAlign, &QComboBox::activated, this, [this](int i) {
    EditObject(tr("Change alignment"), [i](ReportObject& o) { o.style.vAlign = static_cast<VAlign>(i); });
  });
  e.wordWrap = AddObjectRow(tr("Word wrap"), new QCheckBox, Kinds({K::Text}));
  connect(e.wordWrap, &QCheckBox::toggled, this, [this](bool on) {
    EditObject(tr("Change word wrap"), [on](ReportObject& o) { o.style.wordWrap = on; });
  });
  // This flag lives on the object itself, not on its style.
  e.stretch = AddObjectRow(tr("Stretch"), new QCheckBox(tr("grow to fit the text")), Kinds({K::Text}));
  connect(e.stretch, &QCheckBox::toggled, this, [this](bool on) {
    EditObject(tr("Change stretch"), [on](ReportObject& o) { o.stretch = on; });
  });

  auto* frame = new QWidget;
  auto* fh = new QHBoxLayout(frame);
  fh->setContentsMargins(0, 0, 0, 0);
  fh->setSpacing(2);
  const std::tuple<QToolButton* ObjectEditors::*, const char*, QString, bool Frame::*> sides[] = {
      {&ObjectEditors::frameLeft, "L", tr("Left line"), &Frame::left},
      {&ObjectEditors::frameTop, "T", tr("Top line"), &Frame::top},
      {&ObjectEditors::frameRight, "R", tr("Right line"), &Frame::right},
      {&ObjectEditors::frameBottom, "B", tr("Bottom line"), &Frame::bottom}};
  for (const auto& [editor, letter, tip, member] : sides) {
    QToolButton* b = e.*editor = Toggle(letter, tip);
    fh->addWidget(b);
    // Each side toggles one Frame flag, and each toggle is its own "Change frame" step.
    connect(b, &QToolButton::toggled, this, [this, member = member](bool on) {
      EditObject(tr("Change frame"), [member, on](ReportObject& o) { o.style.frame.*member = on; });
    });
  }
  // All and None set all four sides in one step rather than four.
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
  AddObjectRow(tr("Frame"), frame, boxed);
  // The line width runs from 0 to 20 mm in 0.1 steps. It commits only on Return or focus-out,
  // because keyboard tracking is off.
  e.lineWidth = new QDoubleSpinBox;
  e.lineWidth->setRange(0, 20);
  e.lineWidth->setDecimals(2);
  e.lineWidth->setSingleStep(0.1);
  e.lineWidth->setSuffix(tr(" mm"));
  e.lineWidth->setKeyboardTracking(false);
  AddObjectRow(tr("Line width"), e.lineWidth, Kinds({K::Text, K::Line, K::Shape, K::CrossTab}));
  connect(e.lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    EditObject(tr("Change line width"), [v](ReportObject& o) { o.style.frame.width = v; });
  });
  e.frameColor = AddObjectRow(tr("Frame colour"), new ColorButton(picker, false), boxed);
  connect(e.frameColor, &ColorButton::colorPicked, this, [this](const QColor& c) {
    EditObject(tr("Change frame colour"), [c](ReportObject& o) { o.style.frame.color = c; });
  });
  e.fill = AddObjectRow(tr("Fill"), new ColorButton(picker, true), Kinds({K::Text, K::Shape, K::CrossTab}));
  connect(e.fill, &ColorButton::colorPicked, this, [this](const QColor& c) {
    EditObject(tr("Change fill"), [c](ReportObject& o) { o.style.fill = c; });
  });

  // Combo order must match ShapeKind for the index cast.
  e.shape = AddObjectRow(tr("Shape"), Combo({tr("Rectangle"), tr("Ellipse")}), Kinds({K::Shape}));
  connect(e.shape, &QComboBox::activated, this, [this](int i) {
    EditObject(tr("Change shape"), [i](ReportObject& o) { o.shape = static_cast<ShapeKind>(i); });
  });
  e.picture = AddObjectRow(tr("Picture"), new QPushButton(tr("Load...")), Kinds({K::Picture}));
  connect(e.picture, &QPushButton::clicked, this, [this] {
    const QString path = prompts_.OpenFileName(this, tr("Load a picture"), {},
                                                tr("Pictures (*.png *.jpg *.jpeg)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    // A file that could not be opened leaves bytes empty, and data that QImage cannot decode is
    // refused the same way. Both cases show an error and change nothing.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull())
      return prompts_.ShowError(this, tr("Load a picture"),
                                 tr("%1 is not a PNG or JPEG picture that can be read.").arg(path));
    // The raw file bytes are stored, not a decoded image.
    EditObject(tr("Load picture"), [bytes](ReportObject& o) { o.image = bytes; });
  });
  e.keepAspect = AddObjectRow(tr("Keep aspect"), new QCheckBox, Kinds({K::Picture}));
  connect(e.keepAspect, &QCheckBox::toggled, this, [this](bool on) {
    EditObject(tr("Change keep aspect"), [on](ReportObject& o) { o.keepAspect = on; });
  });

  // Combo order must match ChartKind for the index cast.
  e.chart = AddObjectRow(tr("Chart"), Combo({tr("Bars"), tr("Line"), tr("Pie")}), Kinds({K::Chart}));
  connect(e.chart, &QComboBox::activated, this, [this](int i) {
    EditObject(tr("Change chart"), [i](ReportObject& o) { o.chart = static_cast<ChartKind>(i); });
  });
  e.dataset = AddObjectRow(tr("Dataset"), EditableCombo({}), Kinds({K::Chart, K::CrossTab}));
  auto commitDataset = [this, dataset = e.dataset] {
    const QString v = dataset->currentText().trimmed();
    EditObject(tr("Change dataset"), [v](ReportObject& o) { o.dataset = v; });
  };
  connect(e.dataset, &QComboBox::activated, this, commitDataset);
  connect(e.dataset->lineEdit(), &QLineEdit::editingFinished, this, commitDataset);
  // Each entry holds a text field and the kinds that show it: category and value apply to charts,
  // and row, column and cell to cross tables.
  const std::tuple<QLineEdit* ObjectEditors::*, QString, QString ReportObject::*, unsigned> fields[] = {
      {&ObjectEditors::categoryField, tr("Category field"), &ReportObject::categoryField, Kinds({K::Chart})},
      {&ObjectEditors::valueField, tr("Value field"), &ReportObject::valueField, Kinds({K::Chart})},
      {&ObjectEditors::rowField, tr("Row field"), &ReportObject::rowField, Kinds({K::CrossTab})},
      {&ObjectEditors::columnField, tr("Column field"), &ReportObject::columnField, Kinds({K::CrossTab})},
      {&ObjectEditors::cellField, tr("Cell field"), &ReportObject::cellField, Kinds({K::CrossTab})}};
  for (const auto& [editor, label, member, kinds] : fields) {
    QLineEdit* edit = e.*editor = AddObjectRow(label, new QLineEdit, kinds);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, member = member, label = label] {
      const QString v = edit->text().trimmed();
      EditObject(tr("Change %1").arg(label.toLower()), [member, v](ReportObject& o) { o.*member = v; });
    });
  }
  const std::tuple<QDoubleSpinBox* ObjectEditors::*, QString, double ReportObject::*> cells[] = {
      {&ObjectEditors::cellWidth, tr("Cell width"), &ReportObject::cellWidth},
      {&ObjectEditors::cellHeight, tr("Cell height"), &ReportObject::cellHeight}};
  for (const auto& [editor, label, member] : cells) {
    // Cell sizes run from 1 to 500 mm, so a cell is never zero-sized.
    QDoubleSpinBox* spin = e.*editor = AddObjectRow(label, MakeMmSpin(1, 500), Kinds({K::CrossTab}));
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, member = member, label = label](double v) {
      EditObject(tr("Change %1").arg(label.toLower()), [member, v](ReportObject& o) { o.*member = v; });
    });
  }
  return w;
}

void PropertyPanel::LoadObject(const ReportObject& o) {
  title_->setText(QString("%1  —  %2").arg(o.name, KindName(o.kind)));
  const ObjectEditors& e = object_;
  e.name->setText(o.name);
  // The setValue and setChecked calls here emit change signals, which EditObject drops because
  // Load has set loading_.
  e.left->setValue(o.left);
  e.top->setValue(o.top);
  e.width->setValue(o.width);
  e.height->setValue(o.height);
  e.text->SetTextQuietly(o.text);
  SetCombo(e.format, o.format);
  ShowFamily(e.fontFamily, o.style.font.family);
  e.fontSize->setValue(o.style.font.size);
  e.bold->setChecked(o.style.font.bold);
  e.italic->setChecked(o.style.font.italic);
  e.underline->setChecked(o.style.font.underline);
  e.strikeout->setChecked(o.style.font.strikeout);
  e.color->SetColor(o.style.color);
  e.hAlign->setCurrentIndex(static_cast<int>(o.style.hAlign));
  e.vAlign->setCurrentIndex(static_cast<int>(o.style.vAlign));
  e.wordWrap->setChecked(o.style.wordWrap);
  e.stretch->setChecked(o.stretch);
  e.frameLeft->setChecked(o.style.frame.left);
  e.frameTop->setChecked(o.style.frame.top);
  e.frameRight->setChecked(o.style.frame.right);
  e.frameBottom->setChecked(o.style.frame.bottom);
  e.lineWidth->setValue(o.style.frame.width);
  e.frameColor->SetColor(o.style.frame.color);
  e.fill->SetColor(o.style.fill);
  e.shape->setCurrentIndex(static_cast<int>(o.shape));
  // The size is rounded up to whole kilobytes, so 1500 bytes gives (1500 + 1023) / 1024 = 2 KB.
  e.picture->setText(o.image.isEmpty() ? tr("Load...") : tr("Load... (%1 KB now)").arg((o.image.size() + 1023) / 1024));
  e.keepAspect->setChecked(o.keepAspect);
  e.chart->setCurrentIndex(static_cast<int>(o.chart));
  SetCombo(e.dataset, o.dataset);
  e.categoryField->setText(o.categoryField);
  e.valueField->setText(o.valueField);
  e.rowField->setText(o.rowField);
  e.columnField->setText(o.columnField);
  e.cellField->setText(o.cellField);
  e.cellWidth->setValue(o.cellWidth);
  e.cellHeight->setValue(o.cellHeight);

  // A row stays visible only when its kind mask includes this object's bit. For example, a row
  // marked Kinds({Text, CrossTab}) is hidden for a Line.
  const unsigned kind = 1u << static_cast<int>(o.kind);
  for (const ObjectRow& row : objectRows_) objectForm_->setRowVisible(row.field, (row.kinds & kind) != 0);
}

}  // namespace orv::reporting
