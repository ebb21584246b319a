#pragma once
// TovTextEdit: the list windows' search edit. On focus it asks for the keyboard layout of its
// reading direction (English, United States "00000409" left to right; Arabic "00000401"
// otherwise) through a hook, since layouts are the desktop's business here; with TabOnEnter,
// Enter moves on like Tab.
#include <QLineEdit>
#include <functional>

namespace orv::framework {

inline constexpr const char* kEnglishLayout = "00000409";
inline constexpr const char* kArabicLayout = "00000401";

class TovTextEdit : public QLineEdit {
 public:
  // Called with the layout name on every focus; empty by default (no desktop hook).
  using LayoutSwitch = std::function<void(const QString& layout)>;

  explicit TovTextEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

  bool TabOnEnter = false;
  void setLayoutSwitch(LayoutSwitch hook) { layoutSwitch_ = std::move(hook); }
  // The layout for `direction`.
  static QString LayoutFor(Qt::LayoutDirection direction) {
    return QLatin1String(direction == Qt::LeftToRight ? kEnglishLayout : kArabicLayout);
  }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  LayoutSwitch layoutSwitch_;
};

}  // namespace orv::framework
