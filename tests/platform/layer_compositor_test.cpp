// The compositor's nearest-pixel sampling, checked pixel by pixel against the bitmap over
// areas that start and end inside tile rows, at and around 100 %.
#include "platform/imageview/layer_compositor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
struct ZoomCase {
  double scale;
  QPointF offset;  // where the bitmap's top left lands on the screen
};

class LayerCompositorTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(LayerCompositorTest, EachScreenPixelShowsTheBitmapPixelUnderItsCentre) {
  const ZoomCase c = GetParam();
  Layer layer;
  // qRgb keeps the low eight bits of each value, so colours repeat 256 pixels apart, but
  // neighbours always differ and a sample that is off by one shows.
  QImage pattern(300, 270, QImage::Format_RGB32);
  for (int y = 0; y < pattern.height(); ++y) {
    for (int x = 0; x < pattern.width(); ++x)
      pattern.setPixel(x, y, qRgb(x, y, (x + 3 * y) & 0xFF));
  }
  layer.Image = Bitmap::FromImage(pattern);
  QImage back(420, 400, QImage::Format_RGB32);
  // Pixels outside area, and those inside it that the bitmap does not reach, are expected to stay
  // this black.
  back.fill(0xFF000000u);
  const QRect area(7, 37, 400, 330);
  // The scaling acts before the translation, so offset is in screen pixels and is not itself
  // scaled.
  const QTransform toScreen =
      QTransform::fromTranslate(c.offset.x(), c.offset.y()).scale(c.scale, c.scale);
  CompositeLayer(back, area, layer, toScreen, true);
  for (int sy = 0; sy < back.height(); ++sy) {
    for (int sx = 0; sx < back.width(); ++sx) {
      // This undoes toScreen at the pixel's centre: with scale 2.5 and offset -61, sx 7 gives (7.5
      // + 61) / 2.5 = 27.4, so bitmap column 27.
      const int bx = static_cast<int>(std::floor((sx + 0.5 - c.offset.x()) / c.scale));
      const int by = static_cast<int>(std::floor((sy + 0.5 - c.offset.y()) / c.scale));
      const bool shown = area.contains(sx, sy) && pattern.rect().contains(bx, by);
      ASSERT_EQ(back.pixel(sx, sy), shown ? pattern.pixel(bx, by) : 0xFF000000u)
          << sx << ", " << sy;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zooms, LayerCompositorTest,
                         ::testing::Values(ZoomCase{1, {0, 0}}, ZoomCase{1, {-13, -50}},
                                           ZoomCase{2.5, {-61, -97}}, ZoomCase{0.75, {4, 9}},
                                           ZoomCase{0.3, {0, 0}}));
}  // namespace
