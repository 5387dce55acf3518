// Colour reduction: the nearest-colour cache against a plain scan, the palette depths on a
// photograph, what stays as it was, and the dither's quality against a plain remap.
#include "platform/imaging/color_reduction.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/layer_stack.h"
#include "platform/imaging/processor.h"
#include "support/image_samples.h"

namespace {

double SquaredDistance(QRgb a, QRgb b) {
  const int dr = qRed(a) - qRed(b);
  const int dg = qGreen(a) - qGreen(b);
  const int db = qBlue(a) - qBlue(b);
  return dr * dr + dg * dg + db * db;
}

int PlainNearest(const Palette& palette, QRgb color) {
  int best = 0;
  double bestDistance = 1e9;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const double distance = SquaredDistance(color, palette[i]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

Palette RandomPalette(std::mt19937& random, int size, int levels) {
  std::uniform_int_distribution<int> channel(0, levels - 1);
  const int step = 255 / std::max(1, levels - 1);
  Palette palette;
  for (int i = 0; i < size; ++i)
    palette.push_back(qRgb(channel(random) * step, channel(random) * step, channel(random) * step));
  return palette;
}

// The photograph enlarged, so that it has the gradients on which a palette shows its steps.
QImage Photograph() {
  const QImage photo = Photograph(QSize(512, 512));
  EXPECT_FALSE(photo.isNull());
  return photo;
}

// ---- CIE Lab error ------------------------------------------------------------------------

struct Lab {
  double l, a, b;
};

double Linear(double channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB (D65) as doubles 0..255 to CIE L*a*b*.
Lab ToLab(double red, double green, double blue) {
  const double r = Linear(red), g = Linear(green), b = Linear(blue);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const auto f = [](double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
  };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double DeltaE(const Lab& p, const Lab& q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                   (p.b - q.b) * (p.b - q.b));
}

// Mean Lab distance between two images of one size, compared over blocks of side x side
// pixels: side 1 is the per-pixel error; side 8 compares the local mean colour, which is what
// the eye sees of a fine pattern and what dithering is for.
double MeanDeltaE(const QImage& a, const QImage& b, int side) {
  double sum = 0;
  int blocks = 0;
  for (int by = 0; by + side <= a.height(); by += side) {
    for (int bx = 0; bx + side <= a.width(); bx += side) {
      double ar = 0, ag = 0, ab = 0, br = 0, bg = 0, bb = 0;
      for (int y = by; y < by + side; ++y) {
        for (int x = bx; x < bx + side; ++x) {
          const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
          ar += qRed(p), ag += qGreen(p), ab += qBlue(p);
          br += qRed(q), bg += qGreen(q), bb += qBlue(q);
        }
      }
      const double n = side * side;
      sum += DeltaE(ToLab(ar / n, ag / n, ab / n), ToLab(br / n, bg / n, bb / n));
      ++blocks;
    }
  }
  return sum / blocks;
}

TEST(NearestColorTest, FindsWhatAScanOfThePaletteFinds) {
  std::mt19937 random(7);
  // Few levels give duplicates and ties; one colour and 256 are the bounds.
  const struct {
    int size;
    int levels;
  } palettes[] = {{1, 256}, {2, 256}, {16, 256}, {16, 3}, {256, 256}, {256, 6}, {40, 2}};
  std::uniform_int_distribution<int> channel(0, 255);
  for (const auto& p : palettes) {
    const Palette palette = RandomPalette(random, p.size, p.levels);
    NearestColor nearest(palette);
    for (int i = 0; i < 20000; ++i) {
      const QRgb color = qRgb(channel(random), channel(random), channel(random));
      const int exact = PlainNearest(palette, color);
      ASSERT_EQ(nearest.IndexOf(qRed(color), qGreen(color), qBlue(color)), exact)
          << "palette of " << p.size << ", colour " << std::hex << color;
      // The rough entry is the nearest to the middle of an 8-level cell: by the triangle
      // inequality at most two half-diagonals of the cell farther away.
      const int rough = nearest.RoughIndexOf(qRed(color), qGreen(color), qBlue(color));
      ASSERT_LE(
          std::sqrt(SquaredDistance(palette[std::size_t(rough)], color)),
          std::sqrt(SquaredDistance(palette[std::size_t(exact)], color)) + 2 * std::sqrt(3.0 * 16))
          << "palette of " << p.size << ", colour " << std::hex << color;
    }
  }
}

TEST(NearestColorTest, RefusesAnEmptyPalette) {
  EXPECT_THROW(NearestColor(Palette{}), std::invalid_argument);
}

TEST(ColorReductionTest, APhotographKeepsAtMostTheColoursAskedFor) {
  const QImage photo = Photograph();
  for (int colors : {256, 16, 2}) {
    Bitmap bitmap = Bitmap::FromImage(photo);
    ASSERT_GT(ColorsOf(bitmap).size(), 256u);
    ReduceColors(bitmap, colors, DitherMethod::Ordered);
    const std::size_t left = ColorsOf(bitmap).size();
    EXPECT_LE(left, static_cast<std::size_t>(colors));
    EXPECT_GE(left, static_cast<std::size_t>(colors) / 2) << "the palette should be used";
    EXPECT_FALSE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.Rect(), photo.rect());
  }
}

TEST(ColorReductionTest, AlphaStaysAsItWas) {
  Bitmap bitmap = Bitmap::FromImage(Photograph());
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) bitmap.SetAlpha(x, y, (x + y) & 0xFF);
  }
  ReduceColors(bitmap, 16, DitherMethod::Ordered);
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  for (int y = 0; y < bitmap.Height(); y += 7) {
    for (int x = 0; x < bitmap.Width(); x += 5) ASSERT_EQ(bitmap.Alpha(x, y), (x + y) & 0xFF);
  }
  EXPECT_LE(ColorsOf(bitmap).size(), 16u);
}

// The colours an image already has within the count are its palette: no pixel moves, also
// with the dither, and exactly at the count.
TEST(ColorReductionTest, AnImageWithinTheCountIsLeftAsItWas) {
  Bitmap bitmap(100, 70, 0xFF000000u);
  for (int i = 0; i < 16; ++i)
    bitmap.FillRect(QRect(i * 6, i * 4, 9, 9), qRgb(i * 16, 255 - i, 7 * i));
  const QImage before = bitmap.ToImage();
  ASSERT_EQ(ColorsOf(bitmap).size(), 17u);  // with the black ground
  ReduceColors(bitmap, 18, DitherMethod::Ordered);
  EXPECT_EQ(bitmap.ToImage(), before);
  ReduceColors(bitmap, 17, DitherMethod::Ordered);
  EXPECT_EQ(bitmap.ToImage(), before);
  ReduceColors(bitmap, 8, DitherMethod::Ordered);
  EXPECT_LE(ColorsOf(bitmap).size(), 8u);
}

TEST(ColorReductionTest, AnEmptyBitmapStaysEmpty) {
  Bitmap bitmap;
  ReduceColors(bitmap, 256, DitherMethod::Ordered);
  EXPECT_TRUE(bitmap.IsEmpty());
}

// A flat grey between black and white becomes a pattern of both whose mean is that grey:
// a quarter-grey gives a quarter of the pixels white, in every 8 x 8 block.
TEST(ColorReductionTest, TheOrderedDitherMixesTheTwoNearestColoursInProportion) {
  const Palette blackAndWhite = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  for (int grey : {32, 64, 128, 192}) {
    PaletteRemap remap(blackAndWhite, DitherMethod::Ordered);
    std::vector<QRgb> row(8);
    int white = 0;
    for (int y = 0; y < 8; ++y) {
      std::fill(row.begin(), row.end(), qRgb(grey, grey, grey));
      remap.Row(row.data(), 8, 16, y + 24);
      for (QRgb p : row) white += p == qRgb(255, 255, 255);
    }
    EXPECT_NEAR(white, grey * 64 / 255.0, 1.5) << "grey " << grey;
  }
  PaletteRemap plain(blackAndWhite, DitherMethod::None);
  std::vector<QRgb> row(8, qRgb(100, 100, 100));
  plain.Row(row.data(), 8, 0, 0);
  EXPECT_EQ(std::set<QRgb>(row.begin(), row.end()), std::set<QRgb>{qRgb(0, 0, 0)});
}

// The figures are reported with the test; the dither must show the local colours better than
// the plain remap does, without losing much per pixel.
TEST(ColorReductionTest, TheDitherIsCloserToThePhotographThanAPlainRemap) {
  const QImage photo = Photograph();
  const Bitmap source = Bitmap::FromImage(photo);
  for (int colors : {256, 16}) {
    const Palette palette = ChoosePalette(source, colors);
    QImage dithered = photo.copy();
    QImage plain = photo.copy();
    PaletteRemap ordered(palette, DitherMethod::Ordered);
    PaletteRemap nearest(palette, DitherMethod::None);
    for (int y = 0; y < photo.height(); ++y) {
      ordered.Row(reinterpret_cast<QRgb*>(dithered.scanLine(y)), photo.width(), 0, y);
      nearest.Row(reinterpret_cast<QRgb*>(plain.scanLine(y)), photo.width(), 0, y);
    }
    const double ditherPixel = MeanDeltaE(photo, dithered, 1);
    const double plainPixel = MeanDeltaE(photo, plain, 1);
    const double ditherLocal = MeanDeltaE(photo, dithered, 8);
    const double plainLocal = MeanDeltaE(photo, plain, 8);
    const std::string figures =
        "colours " + std::to_string(colors) + ": mean CIE Lab error per pixel dither " +
        std::to_string(ditherPixel) + ", plain " + std::to_string(plainPixel) +
        "; of 8x8 means dither " + std::to_string(ditherLocal) + ", plain " +
        std::to_string(plainLocal);
    RecordProperty("quality_" + std::to_string(colors), figures);
    std::printf("%s\n", figures.c_str());
    EXPECT_LT(ditherLocal, plainLocal * 0.85) << figures;
    EXPECT_LT(ditherPixel, plainPixel * 2.0) << figures;
  }
}

TEST(ColorReductionTest, TheProcessorConvertsTheCurrentLayerOnlyAndReportsProgress) {
  LayerStack layers;
  Processor proc(layers);
  layers.Current().Image = Bitmap::FromImage(Photograph());
  layers.LayersAdd(clWhite);
  layers.Current().Image = Bitmap::FromImage(Photograph());
  const QImage below = layers[0].Image.ToImage();
  std::vector<int> reported;
  int finished = 0;
  proc.OnProgress = [&](int percent) { reported.push_back(percent); };
  proc.OnFinishWork = [&] { ++finished; };
  proc.ConvertTo(16, DitherMethod::Ordered);
  EXPECT_LE(ColorsOf(layers.Current().Image).size(), 16u);
  EXPECT_EQ(layers[0].Image.ToImage(), below);
  EXPECT_EQ(finished, 1);
  ASSERT_FALSE(reported.empty());
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_EQ(reported.back(), 100);
  EXPECT_FALSE(proc.CanUndo());
}

}  // namespace
