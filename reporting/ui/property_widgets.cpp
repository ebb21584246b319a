#include "reporting/ui/property_widgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>


namespace orv::reporting {

ColorButton::ColorButton(Picker pick, bool allowNone, QWidget* parent)
    : QToolButton(parent), pick_(std::move(pick)) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIconSize(QSize(28, 14));
  connect(this, &QToolButton::clicked, this, &ColorButton::Choose);
  if (allowNone) {
    auto* menu = new QMenu(this);
    menu->addAction(tr("Choose..."), this, &ColorButton::Choose);
    menu->addAction(tr("None"), this, [this] {
      SetColor(QColor());
      emit colorPicked(QColor());
    });
    setMenu(menu);
    setPopupMode(QToolButton::MenuButtonPopup);
  }
  SetColor(QColor());
}

void ColorButton::SetColor(const QColor& c) {
  color_ = c;
  QPixmap swatch(28, 14);
  swatch.fill(Qt::transparent);
  QPainter p(&swatch);
  if (c.isValid()) {
    p.fillRect(swatch.rect(), c);
  } else {  // "none": a white box struck through
    p.fillRect(swatch.rect(), Qt::white);
    p.setPen(QColor(200, 40, 40));
    p.drawLine(0, 13, 27, 0);
  }
  p.setPen(QColor(120, 120, 120));
  p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  p.end();
  setIcon(QIcon(swatch));
  setText(c.isValid() ? c.name(c.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb) : tr("none"));
}

void ColorButton::Choose() {
  const QColor c = pick_(color_);
  if (!c.isValid()) return;
  SetColor(c);
  emit colorPicked(c);
}

CommitTextEdit::CommitTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setFixedHeight(fontMetrics().lineSpacing() * 3 + 12);
}

void CommitTextEdit::SetTextQuietly(const QString& text) {
  last_ = text;
  if (toPlainText() != text) setPlainText(text);
}

void CommitTextEdit::Commit() {
  const QString text = toPlainText();
  if (text == last_) return;
  last_ = text;
  emit committed(text);
}

void CommitTextEdit::focusOutEvent(QFocusEvent* e) {
  Commit();
  QPlainTextEdit::focusOutEvent(e);
}

void CommitTextEdit::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      (e->modifiers() & Qt::ControlModifier)) {
    Commit();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

QDoubleSpinBox* MakeMmSpin(double min, double max, QWidget* parent) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setRange(min, max);
  spin->setDecimals(2);
  spin->setSingleStep(0.5);
  spin->setSuffix(QObject::tr(" mm"));
  spin->setKeyboardTracking(false);  // one value per finished edit, not per keystroke
  spin->setAccelerated(true);
  return spin;
}

QToolButton* Toggle(const QString& text, const QString& tip) {
  auto* b = new QToolButton;
  b->setText(text);
  b->setToolTip(tip);
  b->setCheckable(true);
  b->setAutoRaise(false);
  b->setFixedWidth(26);
  return b;
}

QComboBox* Combo(const QStringList& items) {
  auto* c = new QComboBox;
  c->addItems(items);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(6);
  return c;
}

QFontComboBox* FontCombo() {
  auto* c = new QFontComboBox;
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(6);
  return c;
}

QDoubleSpinBox* FontSizeSpin() {
  auto* size = new QDoubleSpinBox;
  size->setRange(1, 200);
  size->setDecimals(1);
  size->setSuffix(QDoubleSpinBox::tr(" pt"));
  size->setKeyboardTracking(false);
  return size;
}

QComboBox* EditableCombo(const QStringList& items) {
  auto* c = Combo(items);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

QFormLayout* NewForm(QWidget** page) {
  *page = new QWidget;
  auto* v = new QVBoxLayout(*page);
  v->setContentsMargins(8, 8, 8, 8);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  v->addLayout(form);
  v->addStretch(1);
  return form;
}

void ShowFamily(QFontComboBox* c, const QString& family) {
  c->setCurrentFont(QFont(family));
  c->setEditText(family);
}

void SetCombo(QComboBox* c, const QString& text) {
  if (c->isEditable()) c->setEditText(text);
  else c->setCurrentText(text);
}

}  // namespace orv::reporting
