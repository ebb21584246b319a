#pragma once
// The application's reading direction set for one scope and put back when it ends, for tests
// of either direction.
#include <QGuiApplication>

namespace orv::testsupport {

class LayoutDirectionScope {
 public:
  explicit LayoutDirectionScope(Qt::LayoutDirection d) : old_(QGuiApplication::layoutDirection()) {
    QGuiApplication::setLayoutDirection(d);
  }
  ~LayoutDirectionScope() { QGuiApplication::setLayoutDirection(old_); }
  LayoutDirectionScope(const LayoutDirectionScope&) = delete;
  LayoutDirectionScope& operator=(const LayoutDirectionScope&) = delete;

 private:
  Qt::LayoutDirection old_;
};

}  // namespace orv::testsupport
