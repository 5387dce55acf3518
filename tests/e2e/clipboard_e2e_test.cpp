// The clipboard between the real program and another one (xclip) under a real X server: an
// image another program offers is pasted with Ctrl+V, and the program's own copy of it (Ctrl+C
// copies the pasted layer) reads back in the other program as the same PNG pixels, alpha and
// all.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "e2e_steps.h"

namespace {
QString ClipboardTargets(X11Session& x) {
  return x.Run("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
}

// Every pixel its own colour and alpha, the colours under alpha 0 included.
QImage Picture() {
  QImage image(40, 30, QImage::Format_ARGB32);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgba(x * 6, y * 8, 150, (x * 9 + y) % 256));
  }
  return image;
}
}  // namespace

TEST(ClipboardEndToEnd, AnImageFromAnotherProgramIsPastedAndCopiedBackWithItsAlpha) {
  X11Session x;
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  ASSERT_TRUE(x.LaunchProgram()) << "the main window did not appear";
  const QString offered = QDir(x.Home()).filePath("offered.png");
  const QString readBack = QDir(x.Home()).filePath("read-back.png");
  ASSERT_TRUE(Picture().save(offered));

  // xclip stays in the background and serves the clipboard until another program takes it.
  x.Run("sh", {"-c", "xclip -selection clipboard -t image/png -i \"$0\" >/dev/null 2>&1", offered});
  ASSERT_TRUE(X11Session::WaitFor([&] { return ClipboardTargets(x).contains("image/png"); }, 5000));

  x.Xdotool({"windowfocus", "--sync", x.WindowId()});
  const QImage before = x.Grab();
  x.Xdotool({"key", "ctrl+v"});
  ASSERT_TRUE(X11Session::WaitFor([&] { return x.Grab() != before; }, 5000))
      << "nothing was pasted";

  x.Xdotool({"key", "ctrl+c"});
  // Qt's own image type shows that the program, not xclip, now holds the clipboard.
  ASSERT_TRUE(X11Session::WaitFor(
      [&] { return ClipboardTargets(x).contains("application/x-qt-image"); }, 5000))
      << "the copy did not reach the clipboard";
  x.Run("sh", {"-c", "xclip -selection clipboard -t image/png -o > \"$0\"", readBack});
  const QImage back(readBack, "PNG");
  ASSERT_FALSE(back.isNull());
  EXPECT_TRUE(back.hasAlphaChannel());
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), Picture());
}
