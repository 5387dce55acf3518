// One QApplication for the whole unit and GUI test run, on the offscreen platform unless the
// environment says otherwise.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryFile>

#include "platform/controls/tarnwick_application.h"

namespace {
// The offscreen screen gets a common desktop's size, so that the main window opens at its
// design size there as it does on a desktop (the platform's default screen is smaller).
void UseDesktopSizedScreen(QTemporaryFile& config) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && platform != "offscreen") return;
  if (!config.open()) return;
  config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,
                                "height": 1080, "logicalDpi": 96, "dpr": 1.0}]})");
  config.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
}
}  // namespace

int main(int argc, char** argv) {
  QTemporaryFile screenConfig;
  UseDesktopSizedScreen(screenConfig);
  QLocale::setDefault(QLocale::c());
  ::testing::InitGoogleTest(&argc, argv);
  TarnwickApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
