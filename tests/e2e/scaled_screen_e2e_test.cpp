// The real program on a screen scaled by 2 or 1.5 (Qt's QT_SCALE_FACTOR): at 100 % each pixel of
// the picture is one device pixel of the screen, not a block of 2 x 2, read back from the screen.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <optional>

#include "e2e_steps.h"

namespace {
// A grey picture whose neighbouring pixels all differ, so that any scaling or softening shows.
QImage Pattern() {
  QImage picture(64, 48, QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(
          x, y, (x + y) % 2 ? qRgb(210 - x, 210 - x, 210 - x) : qRgb(30 + y, 30 + y, 30 + y));
  return picture;
}

bool Near(QRgb a, QRgb b) {
  constexpr int kTolerance = 24;  // two JPEG decoders may differ by a few levels
  return std::abs(qRed(a) - qRed(b)) <= kTolerance &&
         std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// Where the picture stands in the shot pixel for pixel, if it does.
std::optional<QPoint> FindOneToOne(const QImage& shot, const QImage& picture) {
  for (int top = 0; top + picture.height() <= shot.height(); ++top) {
    for (int left = 0; left + picture.width() <= shot.width(); ++left) {
      bool same = true;
      for (int y = 0; same && y < picture.height(); ++y)
        for (int x = 0; same && x < picture.width(); ++x)
          same = Near(shot.pixel(left + x, top + y), picture.pixel(x, y));
      if (same) return QPoint(left, top);
    }
  }
  return std::nullopt;
}

// The environment variable set for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnvironment() {
    if (had_)
      qputenv(name_, saved_);
    else
      qunsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray saved_;
};

TEST(ScaledScreenEndToEnd, AtOneHundredPercentEachPicturePixelIsOneDevicePixel) {
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Pattern().save(&buffer, "JPEG", 100));
  }
  const QImage shown = QImage::fromData(jpeg).convertToFormat(QImage::Format_RGB32);
  for (const char* scale : {"2", "1.5"}) {
    SCOPED_TRACE(scale);
    X11Session x;
    ASSERT_TRUE(x.Started());
    const QString binary = ProgramBeside(x, jpeg);
    {
      const ScopedEnvironment scaled("QT_SCALE_FACTOR", scale);
      ASSERT_TRUE(x.LaunchProgramFrom(binary)) << "the main window did not appear";
    }
    EXPECT_TRUE(
        X11Session::WaitFor([&] { return FindOneToOne(x.Grab(), shown).has_value(); }, 10000))
        << "the picture is not on screen one pixel to one";
  }
}
}  // namespace
