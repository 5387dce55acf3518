// The real program started with a file, as a file manager's "Open with" starts it: the file
// is opened once the window is up, and a missing one shows the error box over the start-up
// document.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "e2e_steps.h"

namespace {

constexpr QRgb kGreen = 0xFF00C800;

QString Caption(X11Session& session) {
  return session.Xdotool({"getwindowname", session.WindowId()});
}

TEST(CommandLineEndToEnd, TheNamedFileIsOpenedAndShown) {
  X11Session x;
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  const QString input = WriteFilledPicture(x, "given.png", QSize(120, 80), kGreen);
  ASSERT_FALSE(input.isEmpty());
  ASSERT_TRUE(x.LaunchProgram({input})) << "the main window did not appear";
  ASSERT_TRUE(X11Session::WaitFor([&] { return Caption(x).endsWith("- " + input); }, 10000))
      << "the caption is " << Caption(x).toStdString();
  // Open fits the picture to the view, so it covers much of the window.
  ASSERT_TRUE(X11Session::WaitFor(
      [&] {
        const QImage screen = x.Grab();
        int green = 0;
        for (int py = 0; py < screen.height(); py += 4)
          for (int px = 0; px < screen.width(); px += 4) green += screen.pixel(px, py) == kGreen;
        return green * 16 > screen.width() * screen.height() / 5;
      },
      10000))
      << "the picture is not on screen";
  ASSERT_TRUE(ChooseFromFileMenu(x, "x"));
  EXPECT_EQ(x.WaitForExit(15000), 0);
}

TEST(CommandLineEndToEnd, AMissingFileShowsTheErrorBoxAndKeepsTheStartUpDocument) {
  X11Session x;
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  const QString missing = QDir(x.Home()).filePath("missing.png");
  ASSERT_TRUE(x.LaunchProgram({missing})) << "the main window did not appear";
  ASSERT_TRUE(x.WaitForWindowCount(2)) << "no error box";
  ASSERT_TRUE(x.WaitForFocus("Tarnwick")) << "the error box does not have the focus";
  EXPECT_EQ(Caption(x), "GDIPlus Drawing With Mouse and Touch Support- " +
                            QDir(x.Home()).filePath("Documents/untitled.png"));
  x.Xdotool({"key", "Return"});
  ASSERT_TRUE(x.WaitForWindowCount(1)) << "the error box did not close";
  EXPECT_TRUE(Caption(x).endsWith("untitled.png"));
  ASSERT_TRUE(ChooseFromFileMenu(x, "x"));
  EXPECT_EQ(x.WaitForExit(15000), 0);
}

}  // namespace
