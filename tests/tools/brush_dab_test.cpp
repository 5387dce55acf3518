// The brush dabs write their pixels directly from coverage masks; they must look exactly as the
// dabs painted through a colour canvas and an alpha region canvas, which is how they were drawn
// before and how the canvases still draw every other shape.
#include "tools/brush_dab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/canvas.h"

namespace {
// Crosses the tile borders at 64 and 128 on both axes.
constexpr int kWidth = 150;
constexpr int kHeight = 140;

// The dabs of one call painted through the canvases: the colours of all of them first, over
// the alpha they started with, then the alpha of all of them inside their boxes.
void CanvasDabs(Bitmap& bitmap, const std::vector<StrokeDab>& dabs, const BrushDab& dab) {
  const auto scaled = [&](const StrokeDab& d) {
    const PressureScale scale = ScaleFor(dab.pressure, d.pressure);
    const int radius = scale.size == 1.0
                           ? dab.size
                           : std::max(1, static_cast<int>(std::lround(dab.size * scale.size)));
    return std::pair{std::min(dab.size, radius),
                     static_cast<int>(std::lround(dab.alpha * scale.alpha))};
  };
  if (!dab.erase) {
    Canvas colour = Canvas::ColorCanvas(bitmap, dab.antialias, dab.gdiPlus);
    colour.Pen.Style = PenStyle::Clear;
    colour.Brush.Color = dab.color;
    for (const StrokeDab& d : dabs) {
      const auto [r, alpha] = scaled(d);
      colour.Brush.Transparency = alpha;
      colour.Ellipse(static_cast<float>(d.centre.x() - r), static_cast<float>(d.centre.y() - r),
                     static_cast<float>(d.centre.x() + r), static_cast<float>(d.centre.y() + r));
    }
  }
  QRect box;
  for (const StrokeDab& d : dabs) {
    const int r = scaled(d).first;
    box |= QRect(d.centre.x() - r, d.centre.y() - r, 2 * r, 2 * r);
  }
  Canvas channel = Canvas::AlphaCanvas(bitmap, box, dab.antialias, true);
  channel.Pen.Style = PenStyle::Clear;
  for (const StrokeDab& d : dabs) {
    const auto [r, alpha] = scaled(d);
    channel.Brush.Color = AlphaGrey(alpha);
    channel.Ellipse(d.centre.x() - r, d.centre.y() - r, d.centre.x() + r, d.centre.y() + r);
  }
}

// Colours everywhere, and alphas from transparent through translucent to opaque in patches,
// so that dabs meet every kind of pixel, hidden colours under alpha 0 included.
Bitmap Patchwork() {
  Bitmap b(kWidth, kHeight, 0x00000000u);
  constexpr int kAlphas[] = {0, 255, 128, 37, 0, 200};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      b.SetPixel(x, y,
                 qRgba(x * 7 % 256, y * 11 % 256, (x + y) * 5 % 256, kAlphas[(x / 6 + y / 9) % 6]));
  }
  return b;
}

void ExpectSameBitmaps(const Bitmap& direct, const Bitmap& canvas) {
  ASSERT_EQ(direct.HasAlphaChannel(), canvas.HasAlphaChannel());
  if (direct.ToImage() == canvas.ToImage()) return;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(direct.Pixel(x, y), canvas.Pixel(x, y)) << "pixel " << x << "," << y;
    }
  }
}

struct Renderer {
  bool antialias;
  bool gdiPlus;
};
constexpr Renderer kRenderers[] = {{true, true}, {false, true}, {true, false}, {false, false}};

TEST(BrushDabTest, OneDabMatchesTheCanvasesForEverySizeAlphaPlaceAndRenderer) {
  // Inside, across the tile borders, on the bitmap's edges and corners, partly outside; the
  // largest size is above the ones whose masks are kept.
  const QPoint places[] = {{75, 70}, {64, 64}, {127, 130}, {0, 0}, {149, 139}, {-3, 60}, {70, 141}};
  for (const int size : {1, 2, 3, 5, 10, 17, 40, 300}) {
    for (const int alpha : {255, 128, 1, 0}) {
      for (const Renderer renderer : kRenderers) {
        for (const QPoint place : places) {
          SCOPED_TRACE(testing::Message() << "size " << size << " alpha " << alpha << " at "
                                          << place.x() << "," << place.y() << " antialias "
                                          << renderer.antialias << " gdiPlus " << renderer.gdiPlus);
          const BrushDab dab{.size = size,
                             .color = RGBToColor(250, 90, 20),
                             .alpha = alpha,
                             .antialias = renderer.antialias,
                             .gdiPlus = renderer.gdiPlus,
                             .erase = alpha == 0};
          Bitmap direct = Patchwork();
          Bitmap canvas = direct;
          PaintBrushDab(direct, place, dab);
          CanvasDabs(canvas, {{place, 1.0}}, dab);
          ExpectSameBitmaps(direct, canvas);
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(BrushDabTest, StrokeOfOverlappingDabsMatchesTheCanvasesOnLayersWithAndWithoutAlpha) {
  // A curve of dabs a pixel or two apart, their size and alpha following the pressure, more of
  // them than one batch holds; on a patchwork and on an opaque bitmap without alpha channel.
  std::vector<StrokeDab> dabs;
  for (int i = 0; i < 40; ++i)
    dabs.push_back({QPoint(5 + i * 3, 20 + (i * i) % 97), 0.2 + 0.02 * i});
  for (const PressureUse pressure : {PressureUse::Off, PressureUse::SizeAndOpacity}) {
    for (const bool opaque : {false, true}) {
      for (const bool erase : {false, true}) {
        for (const Renderer renderer : kRenderers) {
          // At the lightest pressure the small brush's dabs shrink to a radius of 1.
          for (const int size : {9, 2}) {
            SCOPED_TRACE(testing::Message()
                         << "pressure " << static_cast<int>(pressure) << " opaque " << opaque
                         << " erase " << erase << " antialias " << renderer.antialias << " size "
                         << size);
            const BrushDab dab{.size = size,
                               .color = RGBToColor(10, 200, 240),
                               .alpha = erase ? 0 : 160,
                               .antialias = renderer.antialias,
                               .gdiPlus = renderer.gdiPlus,
                               .erase = erase,
                               .pressure = pressure};
            Bitmap direct = opaque ? Bitmap(kWidth, kHeight, 0xFF406080u) : Patchwork();
            Bitmap canvas = direct;
            PaintBrushDabs(direct, dabs, dab);
            // The canvases took the dabs sixteen at a time.
            for (std::size_t first = 0; first < dabs.size(); first += 16) {
              const std::size_t count = std::min<std::size_t>(16, dabs.size() - first);
              CanvasDabs(canvas, {dabs.begin() + first, dabs.begin() + first + count}, dab);
            }
            ExpectSameBitmaps(direct, canvas);
            if (testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}
}  // namespace
