// main() of the framework tests: the console's own application object, offscreen unless
// QT_QPA_PLATFORM says otherwise, in the Fusion style.
#include <gtest/gtest.h>

#include "framework/application_events.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  orv::framework::GuardedApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
