// Turning and mirroring bitmaps, and scaling them through ImageMagick, against Qt's own
// transforms of the same pixels. The sizes cross tile edges unevenly, so that every way a
// destination tile can straddle its source tiles is taken.
#include <gtest/gtest.h>

#include <Magick++.h>
#include <QImage>

#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/resample.h"
#include "platform/system/parallel_in_order.h"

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

namespace {
// Smooth ramps, hard edges, and alpha from transparent to opaque, with a colour hidden under
// the transparent part that must stay out of the result.
QImage Photo(int width, int height, bool withAlpha) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool stripe = (x / 7 + y / 5) % 2 == 0;
      const int alpha = !withAlpha ? 255 : x < width / 4 ? 0 : std::min(255, (x * 3 + y) % 300);
      image.setPixel(
          x, y, qRgba(stripe ? 250 : (x * 255) / width, (y * 255) / height, (x * y) % 256, alpha));
    }
  return image;
}

// ImageMagick's resize of the whole picture in one piece.
QImage MagickWhole(const QImage& pixels, bool withAlpha, QSize size, Resampling resampling) {
  Magick::Image image(static_cast<std::size_t>(pixels.width()),
                      static_cast<std::size_t>(pixels.height()), withAlpha ? "BGRA" : "BGRP",
                      Magick::CharPixel, pixels.constBits());
  image.matte(withAlpha);
  Magick::Geometry geometry(static_cast<std::size_t>(size.width()),
                            static_cast<std::size_t>(size.height()));
  geometry.aspect(true);
  if (resampling == Resampling::Nearest) {
    image.sample(geometry);
  } else {
    image.filterType(Magick::LanczosFilter);
    image.resize(geometry);
  }
  QImage out(size, QImage::Format_ARGB32);
  image.write(0, 0, static_cast<std::size_t>(size.width()), static_cast<std::size_t>(size.height()),
              "BGRA", Magick::CharPixel, out.bits());
  return out;
}

// The largest difference of alpha and of alpha-weighted colour (what shows on screen).
int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const auto shown = [](int channel, int alpha) { return channel * alpha / 255; };
      largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)),
                          std::abs(shown(qRed(p), qAlpha(p)) - shown(qRed(q), qAlpha(q))),
                          std::abs(shown(qGreen(p), qAlpha(p)) - shown(qGreen(q), qAlpha(q))),
                          std::abs(shown(qBlue(p), qAlpha(p)) - shown(qBlue(q), qAlpha(q)))});
    }
  return largest;
}
}  // namespace

TEST(BitmapGeometryTest, ResamplingInPiecesMatchesImageMagicksWholeResize) {
  // A budget that cuts the picture into many bands and strips on any number of cores.
  const std::size_t budget = static_cast<std::size_t>(HardwareThreads()) * (96u << 10);
  for (const bool withAlpha : {true, false})
    for (const Resampling resampling : {Resampling::Lanczos, Resampling::Nearest})
      for (const QSize size :
           {QSize(150, 100), QSize(111, 74), QSize(600, 400), QSize(420, 90), QSize(97, 333)}) {
        SCOPED_TRACE(std::string(withAlpha ? "alpha " : "opaque ") +
                     (resampling == Resampling::Nearest ? "nearest " : "lanczos ") +
                     std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage pixels = Photo(300, 200, withAlpha);
        const Bitmap source = Bitmap::FromImage(
            pixels.convertToFormat(withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
        const Bitmap ours = Resampled(source, size.width(), size.height(), resampling, budget);
        ASSERT_EQ(ours.ToImage().size(), size);
        EXPECT_EQ(ours.HasAlphaChannel(), withAlpha);
        const int largest =
            LargestDifference(ours.ToImage(), MagickWhole(pixels, withAlpha, size, resampling));
        // Sampling copies pixels; the filter may differ by a rounding step.
        EXPECT_LE(largest, resampling == Resampling::Nearest ? 0 : 1);
      }
}
