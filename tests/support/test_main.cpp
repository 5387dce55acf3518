// One QApplication for the whole unit and GUI test run, on the offscreen platform unless the
// environment says otherwise.
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/controls/tarnwick_application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale::c());
  ::testing::InitGoogleTest(&argc, argv);
  TarnwickApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
