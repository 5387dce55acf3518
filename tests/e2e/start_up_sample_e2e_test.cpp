// Start-up with the sample picture beside the program: a readable one becomes the document, an
// unreadable one gives the blank document without a word.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "e2e_steps.h"

namespace {

TEST(StartUpSampleEndToEnd, AReadableSampleBecomesTheDocument) {
  X11Session x;
  ASSERT_TRUE(x.Started());
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(qRgb(200, 40, 40));
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
  }
  const QString binary = ProgramBeside(x, jpeg);
  ASSERT_TRUE(x.LaunchProgramFrom(binary)) << "the main window did not appear";
  EXPECT_TRUE(x.Xdotool({"getwindowname", x.WindowId()}).endsWith("/program/Eagle.jpg"));
  EXPECT_EQ(x.VisibleWindowCount(), 1);
}

TEST(StartUpSampleEndToEnd, AnUnreadableSampleGivesTheBlankDocumentSilently) {
  X11Session x;
  ASSERT_TRUE(x.Started());
  const QString binary = ProgramBeside(x, QByteArray("not a picture at all"));
  ASSERT_TRUE(x.LaunchProgramFrom(binary)) << "the main window did not appear";
  EXPECT_TRUE(x.Xdotool({"getwindowname", x.WindowId()}).endsWith("/Documents/untitled.png"));
  EXPECT_EQ(x.VisibleWindowCount(), 1) << "no error box at start-up";
}

}  // namespace
