// The Text tool in the real program: "Hello" typed into a box opened on the blank document
// is kept by Save As, and the file, read back with ImageMagick, has the dark letters where
// the box was and nowhere else.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "e2e_steps.h"

namespace {
// Window coordinates: the Text button in the Drawing Tools group, and the click on the view.
// The blank document lies 16 pixels inside the view, which starts below the 60-pixel
// menu and tool bars, so the click lands on document pixel (133, 74) or a pixel beside it.
const QPoint kTextButton(1101, 264);
const QPoint kClick(150, 150);
// Where 24-pixel letters of "Hello" can be, in document pixels, with a margin for the
// document's placement.
const QRect kTextBox(126, 68, 90, 36);

bool Dark(QRgb p) {
  return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100;
}

void ClickAt(X11Session& x, QPoint p) {
  x.Xdotool(
      {"mousemove", "--window", x.WindowId(), QString::number(p.x()), QString::number(p.y())});
  x.Xdotool({"click", "1"});
}
}  // namespace

TEST(TextEndToEnd, HelloTypedWithTheTextToolIsSavedInItsBox) {
  X11Session x;
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  ASSERT_TRUE(x.LaunchProgram()) << "the main window did not appear";
  x.Xdotool({"windowfocus", "--sync", x.WindowId()});

  ClickAt(x, kTextButton);
  ClickAt(x, kClick);
  x.Xdotool({"type", "--delay", "20", "Hello"});

  // Save As is a command: it keeps the open text first.
  const QString output = QDir(x.Home()).filePath("hello.png");
  QImage saved;
  ASSERT_NO_FATAL_FAILURE(SaveAsAndReadBack(x, output, &saved));
  ASSERT_FALSE(saved.isNull());
  int inside = 0;
  int outside = 0;
  for (int py = 0; py < saved.height(); ++py) {
    for (int px = 0; px < saved.width(); ++px) {
      if (!Dark(saved.pixel(px, py))) continue;
      ++(kTextBox.contains(px, py) ? inside : outside);
    }
  }
  EXPECT_GT(inside, 60) << "the letters are missing";
  EXPECT_EQ(outside, 0);

  ASSERT_TRUE(ChooseFromFileMenu(x, "x"));
  EXPECT_EQ(x.WaitForExit(15000), 0);
}
