// Open an image through the real file dialog, draw on it, Save As a PNG through the real
// dialog, and read the written file back with ImageMagick rather than our own decoder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "e2e_steps.h"

namespace {
constexpr QRgb kBlue = 0xFF0000FF;

}  // namespace

TEST(OpenSaveEndToEnd, OpenDrawAndSaveAsThroughTheRealDialogs) {
  X11Session x;
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  const QString input = WriteFilledPicture(x, "input.png", QSize(200, 150), kBlue);
  ASSERT_FALSE(input.isEmpty());
  ASSERT_TRUE(x.LaunchProgram()) << "the main window did not appear";

  ASSERT_TRUE(ChooseFromFileMenu(x, "o"));
  ASSERT_TRUE(AnswerDialog(x, "Open", input));
  ASSERT_TRUE(X11Session::WaitFor(
      [&] {
        return x.Xdotool({"getwindowname", x.WindowId()}).endsWith("input.png");
      },
      10000))
      << "the document was not opened";

  // Choose Draw through the view's pop-up menu (its seventh item) and drag across the middle
  // of the fitted image.
  ASSERT_TRUE(ChooseDrawFromPopup(x, 330, 400));
  x.Xdotool({"mousedown", "1"});
  for (int step = 0; step <= 20; ++step) {
    x.Xdotool({"mousemove", "--window", x.WindowId(), QString::number(230 + step * 10), "400"});
  }
  x.Xdotool({"mouseup", "1"});

  const QString output = QDir(x.Home()).filePath("drawn.png");
  QImage saved;
  ASSERT_NO_FATAL_FAILURE(SaveAsAndReadBack(x, output, &saved));
  ASSERT_EQ(saved.size(), QSize(200, 150));
  EXPECT_EQ(saved.pixel(0, 0), kBlue);
  EXPECT_EQ(saved.pixel(199, 149), kBlue);
  // Saving never changes the picture: the untouched blue stays opaque, and so does the stroke.
  const QString alphaFile = QDir(x.Home()).filePath("alpha.pgm");
  int status = -1;
  x.Run("convert", {output, "-alpha", "extract", alphaFile}, &status);
  ASSERT_EQ(status, 0);
  const QImage alpha(alphaFile);
  ASSERT_EQ(alpha.size(), QSize(200, 150));
  EXPECT_EQ(qGray(alpha.pixel(0, 0)), 255);
  EXPECT_EQ(qGray(alpha.pixel(0, 149)), 255);
  int opaqueWhite = 0;
  for (int px = 0; px < saved.width(); ++px) {
    opaqueWhite += saved.pixel(px, 75) == 0xFFFFFFFF && qGray(alpha.pixel(px, 75)) == 255;
  }
  EXPECT_GT(opaqueWhite, 20) << "the stroke across the middle row is missing";

  ASSERT_TRUE(ChooseFromFileMenu(x, "x"));
  EXPECT_EQ(x.WaitForExit(15000), 0);
}
