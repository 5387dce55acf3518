// Turning and mirroring bitmaps, and scaling them through ImageMagick, against Qt's own
// transforms of the same pixels. The sizes cross tile edges unevenly, so that every way a
// destination tile can straddle its source tiles is taken.
#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>
#include <functional>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/resample.h"

namespace {
QImage Pattern(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgba(x % 256, y % 256, (x / 256) * 16 + y / 256, 40 + (x * y) % 200));
  return image;
}

struct OrientationCase {
  const char* name;
  Bitmap::Orientation orientation;
  std::function<QImage(const QImage&)> reference;
};

const OrientationCase kOrientations[] = {
    {"Rotate90", Bitmap::Orientation::Rotate90,
     [](const QImage& i) { return i.transformed(QTransform().rotate(90)); }},
    {"Rotate180", Bitmap::Orientation::Rotate180,
     [](const QImage& i) { return i.mirrored(true, true); }},
    {"Rotate270", Bitmap::Orientation::Rotate270,
     [](const QImage& i) { return i.transformed(QTransform().rotate(270)); }},
    {"FlipHorizontal", Bitmap::Orientation::FlipHorizontal,
     [](const QImage& i) { return i.mirrored(true, false); }},
    {"FlipVertical", Bitmap::Orientation::FlipVertical,
     [](const QImage& i) { return i.mirrored(false, true); }},
};

// The first pixel where two images differ, for a readable failure.
std::string FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " vs " +
           std::to_string(b.width()) + "x" + std::to_string(b.height());
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return "none";
}
}  // namespace

TEST(BitmapGeometryTest, TurnsAndMirrorsMatchQtsTransformsAcrossTileEdges) {
  for (const QSize size : {QSize(1, 1), QSize(64, 64), QSize(130, 71), QSize(3, 200)}) {
    const QImage pixels = Pattern(size.width(), size.height());
    const Bitmap bitmap = Bitmap::FromImage(pixels);
    for (const OrientationCase& c : kOrientations) {
      SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      const Bitmap turned = bitmap.Oriented(c.orientation);
      const QImage expected = c.reference(pixels).convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(FirstDifference(turned.ToImage(), expected), "none");
      EXPECT_TRUE(turned.HasAlphaChannel());
      // Whole-bitmap work over the result reaches every tile slot, also those past its edge.
      Bitmap opaque = turned;
      opaque.SetHasAlphaChannel(false);
      EXPECT_EQ(opaque.Pixel(0, 0), expected.pixel(0, 0) | 0xFF000000u);
    }
  }
  EXPECT_FALSE(Bitmap(5, 9).Oriented(Bitmap::Orientation::Rotate90).HasAlphaChannel());
}

TEST(BitmapGeometryTest, ResamplingKeepsPixelArtHardAndTransparentColoursOut) {
  // Nearest at three times: each pixel becomes a 3 x 3 block of exactly its value.
  const QImage art = Pattern(7, 5);
  const QImage big = Resampled(Bitmap::FromImage(art), 21, 15, Resampling::Nearest).ToImage();
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 21; ++x)
      ASSERT_EQ(big.pixel(x, y), art.pixel(x / 3, y / 3)) << x << "," << y;

  // Lanczos of opaque red beside fully transparent green: no green leaks into the red side,
  // and the transparent side stays transparent.
  QImage halves(40, 20, QImage::Format_ARGB32);
  halves.fill(qRgba(0, 255, 0, 0));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) halves.setPixel(x, y, qRgba(255, 0, 0, 255));
  const QImage half = Resampled(Bitmap::FromImage(halves), 20, 10, Resampling::Lanczos).ToImage();
  ASSERT_EQ(half.size(), QSize(20, 10));
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(qGreen(half.pixel(x, 5)), 0) << x;
    EXPECT_GT(qAlpha(half.pixel(x, 5)), 0) << x;
  }
  EXPECT_EQ(qAlpha(half.pixel(17, 5)), 0);
}
