// main() of the tests that need a QApplication (widgets, fonts, models): one for the whole
// program, offscreen unless QT_QPA_PLATFORM says otherwise, in the Fusion style so pixels
// match on every machine.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
