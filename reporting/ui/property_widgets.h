#pragma once
// Small editors of the property panel: a colour swatch button, a text box that commits when
// it loses focus, and millimetre spin boxes.
#include <functional>

#include <QColor>
#include <QPlainTextEdit>
#include <QToolButton>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;

namespace orv::reporting {

// Shows a colour; a click asks for another (through `pick`), the menu offers "none".
class ColorButton : public QToolButton {
  Q_OBJECT
 public:
  // Asks the user for a colour starting at the given one; invalid when cancelled.
  using Picker = std::function<QColor(const QColor&)>;
  ColorButton(Picker pick, bool allowNone, QWidget* parent = nullptr);
  void SetColor(const QColor& c);  // invalid: none
  const QColor& color() const { return color_; }

 signals:
  void colorPicked(const QColor& c);  // only on user choice

 private:
  void Choose();
  Picker pick_;
  QColor color_;
};

// A plain text editor that reports one edit when it loses focus or on Ctrl+Return.
class CommitTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CommitTextEdit(QWidget* parent = nullptr);
  void SetTextQuietly(const QString& text);  // sets without reporting an edit
  // Reports the text as edited when it differs from what was last set or reported.
  void Commit();

 signals:
  void committed(const QString& text);

 protected:
  void focusOutEvent(QFocusEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  QString last_;
};

// A spin box for lengths in millimetres that reports a value when an edit is finished.
QDoubleSpinBox* MakeMmSpin(double min, double max, QWidget* parent = nullptr);
// A checkable button with a letter ("B", "L") and a tool tip.
QToolButton* Toggle(const QString& text, const QString& tip);
// Combo boxes that fit a narrow panel; the editable one takes free text too.
QComboBox* Combo(const QStringList& items);
QComboBox* EditableCombo(const QStringList& items);
QFontComboBox* FontCombo();
// A spin box for font sizes in points (1 to 200) that reports a value when an edit is finished.
QDoubleSpinBox* FontSizeSpin();
// A form on a page of its own (returned in `page`); the space below the rows stays empty.
QFormLayout* NewForm(QWidget** page);
// Shows the family the template names, even when this machine substitutes another for it.
void ShowFamily(QFontComboBox* c, const QString& family);
// Shows `text` in a combo box, editable or not.
void SetCombo(QComboBox* c, const QString& text);

}  // namespace orv::reporting
