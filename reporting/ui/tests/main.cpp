// Test main: the windows need a QApplication; tests run without a display.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));  // the same look on every machine
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
