/*
 * Paints brush dabs and canvas shapes onto small bitmaps and checks the result pixel by pixel,
 * including the pixels that must stay as they were. A test keeps a copy from before the drawing,
 * and ExpectPixels compares both, with a geometric test such as InCircle or OnBorder deciding
 * which pixels may change. An alpha canvas draws greys that become alpha values, while a colour
 * canvas changes colours and leaves alpha alone. Canvases live in an inner block or a lambda,
 * because the bitmap is read only after the canvas has ended or has been committed.
 */
#include "platform/imaging/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/imaging/bitmap.h"
#include "tools/brush_dab.h"

namespace {
constexpr QRgb kWhite = 0xFFFFFFFFu;

// A colour pattern under a uniform alpha, so that untouched pixels are easy to recognise.
Bitmap PatternLayer(int width, int height, int alpha) {
  // Starts opaque; the loop then gives each pixel its own alpha along with a red and green that
  // follow its position.
  Bitmap b(width, height, 0xFF000000u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, qRgba(x * 3, y * 5, 77, alpha));
  }
  return b;
}

// Measures from the pixel's centre. Around 50 with radius 10, column 40 lies 9.5 away and is
// inside, while column 60 lies 10.5 away and is not, so the circle covers columns 40 to 59.
bool InCircle(int x, int y, int cx, int cy, int r) {
  const double dx = x + 0.5 - cx;
  const double dy = y + 0.5 - cy;
  return dx * dx + dy * dy < r * r;
}

// Tests fill this by position, as in {50, 50, 10, 200, true}, so the order of the fields matters.
// The radius r is what PaintDab hands on as the brush size.
struct Dab {
  int x, y, r, alpha;
  bool antialias = false;
  bool gdiPlus = true;
  TColor color = clRed;
};

// The brush dab as the drawing tools paint it (an alpha of 0 is the eraser's).
void PaintDab(Bitmap& b, const Dab& d) {
  PaintBrushDab(b, {d.x, d.y},
                {.size = d.r,
                 .color = d.color,
                 .alpha = d.alpha,
                 .antialias = d.antialias,
                 .gdiPlus = d.gdiPlus,
                 .erase = d.alpha == 0});
}

// Checks every pixel: inside(x, y) pixels must satisfy `changed`, all others keep their value.
void ExpectPixels(const Bitmap& after, const Bitmap& before,
                  const std::function<bool(int, int)>& inside,
                  const std::function<void(QRgb old, QRgb now)>& changed) {
  for (int y = 0; y < after.Height(); ++y) {
    for (int x = 0; x < after.Width(); ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      if (inside(x, y)) {
        changed(before.Pixel(x, y), after.Pixel(x, y));
      } else {
        ASSERT_EQ(after.Pixel(x, y), before.Pixel(x, y));
      }
      // An ASSERT inside the callback leaves just the callback, so without this check the loop
      // would go on and report a failure for pixel after pixel.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(CanvasTest, AliasedDabSetsAlphaExactlyAndBlendsColourInsideTheCircleOnly) {
  for (const int alpha : {255, 128}) {
    const Bitmap before = PatternLayer(100, 100, 255);
    Bitmap b = before;
    PaintDab(b, {50, 50, 10, alpha});
    ExpectPixels(
        b, before, [](int x, int y) { return InCircle(x, y, 50, 50, 10); },
        [alpha](QRgb old, QRgb now) {
          // The dab's alpha replaces the old one instead of being composited with it: 128 over an
          // opaque pixel gives 128, not 255. Colours do blend, so an old red of 150 becomes 150 +
          // 105 * 128 / 255, about 203, and the tolerance of 1 allows for rounding.
          ASSERT_EQ(qAlpha(now), alpha);
          ASSERT_NEAR(qRed(now), qRed(old) + (255 - qRed(old)) * alpha / 255.0, 1.0);
          ASSERT_NEAR(qGreen(now), qGreen(old) * (255 - alpha) / 255.0, 1.0);
        });
  }
}

TEST(CanvasTest, AntialiasedDabIsExactInsideAndStaysInItsBox) {
  const Bitmap before(100, 100, 0x00FFFFFFu);
  Bitmap b = before;
  PaintDab(b, {50, 50, 10, 200, true});
  // The box is the circle's extent, 50 - 10 to 50 + 10. Inside it the callback asserts nothing and
  // just notes whether a partly covered pixel turned up.
  const QRect box(40, 40, 20, 20);
  bool softEdge = false;
  ExpectPixels(
      b, before, [&](int x, int y) { return box.contains(x, y); },
      [&](QRgb, QRgb now) { softEdge |= qAlpha(now) > 0 && qAlpha(now) < 200; });
  EXPECT_TRUE(softEdge);
  // Over alpha 0 the colour hidden there (white) does not tint the paint.
  EXPECT_EQ(b.Pixel(50, 50), qRgba(255, 0, 0, 200));
  // This pixel's centre lies about 6.4 from the middle, well within the radius of 10, so it must
  // have the full alpha despite the antialiasing.
  EXPECT_EQ(b.Pixel(45, 54), qRgba(255, 0, 0, 200));
}

TEST(CanvasTest, EraserZeroesAlphaAndKeepsColoursInBothRenderers) {
  for (const bool gdiPlus : {true, false}) {
    SCOPED_TRACE(gdiPlus ? "GDI+" : "GDI");
    const Bitmap before = PatternLayer(100, 100, 180);
    Bitmap b = before;
    // Blue is passed although the eraser paints no colour: a trace of it in the result would break
    // the comparison with the old colours.
    PaintDab(b, {30, 60, 12, 0, false, gdiPlus, clBlue});
    ExpectPixels(
        b, before, [](int x, int y) { return InCircle(x, y, 30, 60, 12); },
        [](QRgb old, QRgb now) { ASSERT_EQ(now, old & 0x00FFFFFFu); });
  }
}

// An antialiased edge over a transparent area shows the brush colour, not a blend with the
// colour hidden under alpha 0; over opaque pixels the blend is as before.
TEST(CanvasTest, EdgesOverTransparencyTakeTheBrushColour) {
  Bitmap b(60, 30, 0x00FFFFFFu);                  // transparent white on the left ...
  b.FillRect(QRect(30, 0, 30, 30), 0xFF000000u);  // ... opaque black on the right
  // Centred on the seam at x = 30, so that one dab has an edge over both backgrounds.
  PaintDab(b, {30, 15, 12, 255, true});
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      const QRgb p = b.Pixel(x, y);
      // Pixels of zero alpha are skipped, since those the dab missed still hold the hidden white.
      if (qAlpha(p) > 0) {
        ASSERT_EQ(p & 0xFFFFFFu, 0xFF0000u) << x << "," << y;
      }
    }
  }
  bool blendedOverBlack = false;
  for (int y = 0; y < 30; ++y) {
    // Column 41 is the dab's outermost on the right, 11.5 from its centre at radius 12, so the
    // edge passes through it and mixes red with black.
    const QRgb p = b.Pixel(41, y);
    blendedOverBlack |= qRed(p) > 0 && qRed(p) < 255;
  }
  EXPECT_TRUE(blendedOverBlack);
}

TEST(CanvasTest, DabsClipAtEveryEdge) {
  // The centres lie on a corner, on the right edge, and outside but within reach; the last two are
  // too far away, so their dabs must change nothing.
  for (const QPoint centre : {QPoint(0, 0), QPoint(99, 50), QPoint(50, -5), QPoint(104, 104),
                              QPoint(-40, -40), QPoint(50, 120)}) {
    SCOPED_TRACE(testing::Message() << "centre " << centre.x() << "," << centre.y());
    const Bitmap before(100, 100, kWhite);
    Bitmap b = before;
    PaintDab(b, {centre.x(), centre.y(), 10, 255});
    EXPECT_EQ(b.Rect(), before.Rect());
    ExpectPixels(
        b, before, [&](int x, int y) { return InCircle(x, y, centre.x(), centre.y(), 10); },
        [](QRgb, QRgb now) { ASSERT_EQ(now, 0xFFFF0000u); });
  }
}

TEST(CanvasTest, PlainRendererIsAliasedAndOpaque) {
  Bitmap b(100, 100, kWhite);
  // The plain renderer ignores both the alpha of 128 and the request for antialiasing, so the
  // circle comes out in solid red with a hard edge. The comparison leaves the alpha byte out.
  PaintDab(b, {50, 50, 10, 128, true, false});
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const QRgb expected = InCircle(x, y, 50, 50, 10) ? 0xFF0000u : 0xFFFFFFu;
      ASSERT_EQ(b.Pixel(x, y) & 0xFFFFFFu, expected) << x << "," << y;
    }
  }
}

// On an alpha canvas the grey is the alpha value to write, and Transparency is how strongly it is
// written: 255 replaces the old alpha, lower values mix with it.
CanvasPen GreyPen(int grey, int transparency, double width) {
  CanvasPen pen;
  pen.Color = AlphaGrey(grey);
  pen.Transparency = transparency;
  pen.Width = width;
  return pen;
}

CanvasBrush GreyBrush(BrushStyle style, int grey, int transparency) {
  CanvasBrush brush;
  brush.Style = style;
  brush.Color = AlphaGrey(grey);
  brush.Transparency = transparency;
  return brush;
}

enum class Shape { Rectangle, RoundRect, Ellipse };

void Draw(Canvas& c, Shape shape, const QRect& box, int radius = 0) {
  // QRect::right() and bottom() name the last pixel inside, while Rectangle and RoundRect take the
  // corner just past it, hence the added 1.
  const int x2 = box.right() + 1;
  const int y2 = box.bottom() + 1;
  switch (shape) {
    case Shape::Rectangle:
      c.Rectangle(box.left(), box.top(), x2, y2);
      break;
    case Shape::RoundRect:
      c.RoundRect(box.left(), box.top(), x2, y2, radius, radius);
      break;
    case Shape::Ellipse:
      c.Ellipse(box);
      break;
  }
}

// True in a ring that reaches `width` pixels inward from the box's edge: inside the box, but
// outside the box shrunk by that much on each side.
bool OnBorder(const QRect& box, int x, int y, int width) {
  return box.contains(x, y) && !box.adjusted(width, width, -width, -width).contains(x, y);
}

TEST(CanvasTest, TranslucentOutlineMixesWithTheOldAlpha) {
  struct Case {
    int old, expected;
  };
  const QRect box(20, 30, 50, 40);
  // Pen grey and strength are both 128, so the old alpha moves about halfway towards 128: 0 + 128
  // * 128 / 255 gives 64, and 255 - 127 * 128 / 255 gives 191.
  for (const Case c : {Case{0, 64}, Case{255, 191}}) {
    const Bitmap before = PatternLayer(100, 100, c.old);
    Bitmap b = before;
    {
      Canvas alpha = Canvas::AlphaCanvas(b, box.adjusted(-3, -3, 3, 3), true, true);
      alpha.Pen = GreyPen(128, 128, 1);
      // With a clear brush the inside of the rectangle must stay untouched, and its grey of 200
      // must not appear.
      alpha.Brush = GreyBrush(BrushStyle::Clear, 200, 128);
      Draw(alpha, Shape::Rectangle, box);
    }
    ExpectPixels(
        b, before, [&](int x, int y) { return OnBorder(box, x, y, 1); },
        [&](QRgb old, QRgb now) { ASSERT_EQ(now, (old & 0xFFFFFFu) | QRgb(c.expected) << 24); });
  }
}

TEST(CanvasTest, FilledShapesWriteTheirAlphasExactly) {
  const QRect box(20, 20, 60, 50);
  constexpr int kPen = 3;
  for (const bool antialias : {false, true}) {
    const Bitmap before = PatternLayer(100, 100, 40);
    Bitmap b = before;
    {
      // The region is the box itself, which cuts off the one pixel by which the centred pen of
      // width 3 would reach outside.
      Canvas alpha = Canvas::AlphaCanvas(b, box, antialias, true);
      alpha.Pen = GreyPen(128, 255, kPen);
      alpha.Brush = GreyBrush(BrushStyle::Solid, 220, 255);
      Draw(alpha, Shape::Rectangle, box);
    }
    // The empty callback limits this check to the pixels outside the box; the loop below covers
    // those inside. Antialiasing changes nothing there, because the pen's edges fall on pixel
    // borders.
    ExpectPixels(
        b, before, [&](int x, int y) { return box.contains(x, y); }, [&](QRgb, QRgb) {});
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        // The pen is centred on the border pixels: it covers 2 pixels inward at width 3.
        const int expected = OnBorder(box, x, y, 2) ? 128 : 220;
        ASSERT_EQ(b.Alpha(x, y), expected) << x << "," << y << " antialias " << antialias;
        ASSERT_EQ(b.Pixel(x, y) & 0xFFFFFFu, before.Pixel(x, y) & 0xFFFFFFu);
      }
    }
  }
}

TEST(CanvasTest, ColourCanvasNeverTouchesAlpha) {
  const Bitmap before = PatternLayer(100, 100, 90);
  Bitmap b = before;
  {
    Canvas colour = Canvas::ColorCanvas(b, true, true);
    colour.Pen.Width = 5;
    colour.Pen.Transparency = 100;
    colour.Brush.Color = clLime;
    colour.Brush.Transparency = 150;
    colour.Rectangle(10, 10, 80, 70);
    colour.MoveTo(0, 99);
    colour.LineTo(99, 0);
  }
  // Guards against a canvas that draws nothing, which would also leave the alpha intact.
  bool changed = false;
  ExpectPixels(
      b, before, [](int, int) { return true; },
      [&](QRgb old, QRgb now) {
        ASSERT_EQ(qAlpha(now), qAlpha(old));
        changed |= now != old;
      });
  EXPECT_TRUE(changed);
}

// Pixels of the alpha channel after drawing one grey shape on a transparent layer.
Bitmap AlphaShape(Shape shape, const QRect& box, int radius, const QRect& roi) {
  Bitmap b(120, 120, 0x00000000u);
  Canvas alpha = Canvas::AlphaCanvas(b, roi, false, true);
  alpha.Pen = GreyPen(255, 255, 1);
  alpha.Brush = GreyBrush(BrushStyle::Solid, 255, 255);
  Draw(alpha, shape, box, radius);
  // The canvas is still alive when the return value is made, so the drawing has to be put into the
  // bitmap before that.
  alpha.Commit();
  return b;
}

TEST(CanvasTest, RoundRectCorners) {
  const QRect box(10, 10, 100, 80);
  const QRect all(0, 0, 120, 120);
  // Without rounding, the shape must equal a plain rectangle pixel for pixel.
  EXPECT_EQ(AlphaShape(Shape::RoundRect, box, 0, all).ToImage(),
            AlphaShape(Shape::Rectangle, box, 0, all).ToImage());
  // The 40 is the full width of the corner ellipse, which gives arcs of radius 20 centred near
  // (30, 30). Pixel (13, 13) is about 23 away and cut off, (17, 17) about 18 away and filled.
  const Bitmap round = AlphaShape(Shape::RoundRect, box, 40, all);
  EXPECT_EQ(round.Alpha(10, 10), 0);  // the corner is cut away
  EXPECT_EQ(round.Alpha(13, 13), 0);
  EXPECT_EQ(round.Alpha(60, 10), 255);  // the straight edges stay
  EXPECT_EQ(round.Alpha(10, 50), 255);
  EXPECT_EQ(round.Alpha(17, 17), 255);  // inside the corner arc of radius 20
  // A rounding far larger than the box is limited to what fits, so the middle of the top edge
  // stays covered and the corners are still cut.
  const Bitmap limited = AlphaShape(Shape::RoundRect, box, 5000, all);
  EXPECT_EQ(limited.Alpha(60, 50), 255);
  EXPECT_EQ(limited.Alpha(60, 10), 255);
  EXPECT_EQ(limited.Alpha(12, 12), 0);
}

TEST(CanvasTest, ReversedCornersDrawTheSameShapes) {
  Bitmap forward(120, 120, 0x00000000u);
  Bitmap backward = forward;
  const auto draw = [](Bitmap& b, bool reversed) {
    Canvas alpha = Canvas::AlphaCanvas(b, QRect(0, 0, 120, 120), true, true);
    alpha.Pen = GreyPen(255, 255, 3);
    const auto corners = [reversed](int x1, int y1, int x2, int y2) {
      // QRect serves here just as a holder for two points. It keeps them unsorted, so left() can
      // exceed right() and the canvas receives the corners in reversed order.
      return reversed ? QRect(QPoint(x2, y2), QPoint(x1, y1))
                      : QRect(QPoint(x1, y1), QPoint(x2, y2));
    };
    const QRect e = corners(20, 30, 90, 100);
    alpha.Ellipse(float(e.left()), float(e.top()), float(e.right()), float(e.bottom()));
    const QRect r = corners(5, 5, 50, 40);
    alpha.RoundRect(r.left(), r.top(), r.right(), r.bottom(), 20, 20);
    const QRect q = corners(60, 10, 110, 50);
    alpha.Rectangle(q.left(), q.top(), q.right(), q.bottom());
  };
  draw(forward, false);
  draw(backward, true);
  EXPECT_EQ(forward.ToImage(), backward.ToImage());
  // Two blank bitmaps would pass the comparison above as well, so this makes sure that something
  // was drawn.
  EXPECT_NE(forward.ToImage(), Bitmap(120, 120, 0u).ToImage());
}

TEST(CanvasTest, PenJoinShapesTheOuterCorner) {
  struct Case {
    LineJoin join;
    int cornerAlpha;  // of the outermost corner pixel of a width-9 outline
  };
  for (const Case c : {Case{LineJoin::Miter, 255}, Case{LineJoin::Bevel, 0}}) {
    Bitmap b(120, 120, 0x00000000u);
    {
      Canvas alpha = Canvas::AlphaCanvas(b, b.Rect(), true, true);
      alpha.Pen = GreyPen(255, 255, 9);
      alpha.Pen.Join = c.join;
      alpha.Brush.Style = BrushStyle::Clear;
      alpha.Rectangle(30, 30, 90, 90);  // the pen's centre runs through pixel centres 30.5
    }
    // Half the pen's width of 9 is 4.5, so its outer edge lies at 30.5 - 4.5 = 26 and pixel 26 is
    // the first one covered. A miter fills the corner there, a bevel cuts it off; the straight
    // edge is full with either.
    EXPECT_EQ(b.Alpha(26, 26), c.cornerAlpha);
    EXPECT_EQ(b.Alpha(60, 26), 255);
  }
}

TEST(CanvasTest, AlphaCanvasStaysInsideItsRegion) {
  const QRect roi(30, 30, 40, 40);
  // The region's farthest corner is about 42 from the ellipse's centre at (60, 60), less than its
  // radius of 50, so the shape fills the whole region and any 0 or 255 out of place is a clipping
  // error.
  const Bitmap b = AlphaShape(Shape::Ellipse, QRect(10, 10, 100, 100), 0, roi);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) {
      ASSERT_EQ(b.Alpha(x, y), roi.contains(x, y) ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(CanvasTest, LineWritesThePenAlphaExactlyAlongItsLength) {
  Bitmap b(100, 100, 0x00000000u);
  // Clears the damage of the construction, so that the rectangle taken at the end belongs to the
  // line.
  b.TakeDamage();
  {
    Canvas alpha = Canvas::AlphaCanvas(b, QRect(0, 0, 100, 100), true, true);
    alpha.Pen = GreyPen(100, 255, 3);
    alpha.Brush = GreyBrush(BrushStyle::Clear, 255, 255);
    alpha.MoveTo(10, 50);
    alpha.LineTo(80, 50);
  }
  // The ends lie on pixel centres: the end pixels are half covered, those between fully.
  for (int x = 11; x < 80; ++x) {
    // Width 3 around the centre of row 50 covers rows 49 to 51 exactly, so they take the pen's
    // alpha in full even with antialiasing.
    for (int y = 49; y <= 51; ++y) ASSERT_EQ(b.Alpha(x, y), 100) << x << "," << y;
    ASSERT_EQ(b.Alpha(x, 47), 0);
    ASSERT_EQ(b.Alpha(x, 53), 0);
  }
  const QRect damage = b.TakeDamage();
  // The canvas may draw on the whole bitmap, yet the damage must stay in a band around the line,
  // within rows 40 to 59.
  EXPECT_TRUE(QRect(0, 40, 100, 20).contains(damage)) << damage.y() << " " << damage.height();
}

}  // namespace
