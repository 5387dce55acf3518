// The soft shadow: where it falls, what casts it, what stays exactly as it was, how the bitmap
// grows and the layer keeps its content in place, and the undo of it.
#include "platform/imaging/soft_shadow.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/layer_stack.h"
#include "platform/imaging/processor.h"

namespace {

constexpr QRgb kStroke = 0xFF3366CCu;
const QRect kSquare(20, 12, 16, 10);  // the stroke, in the old bitmap's pixels

// A transparent 64 x 40 layer with one opaque square of stroke colour; the colours under
// alpha 0 are a pattern, so that a test can tell when one of them changes.
Bitmap StrokeLayer(int strokeAlpha = 255) {
  Bitmap b(64, 40, 0u);
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, qRgba(x * 4, y * 6, 99, 0));
  }
  b.FillRect(kSquare, (kStroke & 0x00FFFFFFu) | (QRgb(strokeAlpha) << 24));
  return b;
}

SoftShadow TheShadow() {
  return SoftShadow{4.0, 4, ShadowPosition::BottomLeft, true, 0xFF000000u, 100, 128};
}

// The box of pixels whose alpha differs between the shadowed bitmap and the old one moved to
// where the old one now lies.
QRect ChangedAlpha(const Bitmap& after, const Bitmap& before, QPoint shift) {
  QRect changed;
  for (int y = 0; y < after.Height(); ++y) {
    for (int x = 0; x < after.Width(); ++x) {
      const QPoint old = QPoint(x, y) - shift;
      const int was = before.Rect().contains(old) ? before.Alpha(old.x(), old.y()) : 0;
      if (after.Alpha(x, y) != was) changed |= QRect(x, y, 1, 1);
    }
  }
  return changed;
}

TEST(SoftShadowTest, FallsFourLeftAndFourDownAndTheBitmapGrowsOnThoseSides) {
  Bitmap bitmap = StrokeLayer();
  const Bitmap before = bitmap;
  const QPoint shift = DrawSoftShadow(bitmap, TheShadow());
  // The blur reaches 4 beyond the moved square: 8 on the left and at the bottom, none
  // above or to the right, where the moved square stays inside the old one.
  EXPECT_EQ(shift, QPoint(8, 0));
  EXPECT_EQ(bitmap.Rect().size(), QSize(72, 48));
  const QRect square = kSquare.translated(shift);
  const QRect shadow = square.translated(-4, 4).adjusted(-4, -4, 4, 4);
  // What changes is the shadow's whole reach (its part under the opaque square changes
  // nothing, and the square is not wider than it).
  EXPECT_EQ(ChangedAlpha(bitmap, before, shift), shadow);
  // Black, and densest at the corner of the moved square that the content does not hide.
  const QRgb deep = bitmap.Pixel(square.left() - 1, square.bottom() + 1);
  EXPECT_EQ(deep & 0x00FFFFFFu, 0u);
  EXPECT_GT(qAlpha(deep), 192);
  // Fading towards its edges, symmetrically about the moved square's centre line.
  const int y = square.center().y() + 4;
  for (int d = 1; d <= 4; ++d) {
    EXPECT_LT(bitmap.Alpha(square.left() - 4 - d, y), bitmap.Alpha(square.left() - 4 - d + 1, y));
  }
  EXPECT_GT(bitmap.Alpha(square.left() - 8, y), 0);
  EXPECT_EQ(bitmap.Alpha(square.left() - 9, y), 0);
}

TEST(SoftShadowTest, TheContentAndEveryPixelOutsideTheShadowStayExactly) {
  Bitmap bitmap = StrokeLayer();
  const Bitmap before = bitmap;
  const QPoint shift = DrawSoftShadow(bitmap, TheShadow());
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const QPoint old = QPoint(x, y) - shift;
      if (!before.Rect().contains(old) || bitmap.Alpha(x, y) != before.Alpha(old.x(), old.y()))
        continue;
      ASSERT_EQ(bitmap.Pixel(x, y), before.Pixel(old.x(), old.y())) << x << "," << y;
    }
  }
  // The new margins are transparent.
  EXPECT_EQ(bitmap.Alpha(0, 0), 0);
  EXPECT_EQ(bitmap.Alpha(bitmap.Width() - 1, bitmap.Height() - 1), 0);
}

TEST(SoftShadowTest, OnlyAlphaFromTheThresholdOnCastsAShadow) {
  struct Case {
    int alpha;
    bool casts;
  };
  for (const Case c : {Case{1, false}, Case{127, false}, Case{128, true}, Case{255, true}}) {
    Bitmap bitmap = StrokeLayer(c.alpha);
    const Bitmap before = bitmap;
    const QPoint shift = DrawSoftShadow(bitmap, TheShadow());
    EXPECT_EQ(ChangedAlpha(bitmap, before, shift).isEmpty(), !c.casts) << "alpha " << c.alpha;
  }
}

TEST(SoftShadowTest, AnOpaqueBitmapCastsItsWholeRectangle) {
  Bitmap bitmap(30, 20, 0xFF808080u);
  ASSERT_FALSE(bitmap.HasAlphaChannel());
  const QPoint shift = DrawSoftShadow(bitmap, TheShadow());
  ASSERT_EQ(bitmap.Rect().size(), QSize(38, 28));
  EXPECT_TRUE(bitmap.HasAlphaChannel());
  // Left of the old rectangle the shadow is the same on every row that the moved rectangle
  // covers well inside: the whole rectangle casts it. The content stays.
  const int column = shift.x() - 2;
  const int alpha = bitmap.Alpha(column, 12);
  EXPECT_GT(alpha, 128);
  for (int y = 8; y < 20; ++y) EXPECT_EQ(bitmap.Alpha(column, y), alpha) << y;
  EXPECT_LT(bitmap.Alpha(column, 2), alpha);
  EXPECT_GT(bitmap.Alpha(shift.x() + 10, 21), 0);
  EXPECT_EQ(bitmap.Pixel(shift.x() + 5, 5), 0xFF808080u);
}

TEST(SoftShadowTest, WithoutAdaptingTheSizeTheShadowIsCutAtTheEdges) {
  Bitmap bitmap = StrokeLayer();
  SoftShadow shadow = TheShadow();
  shadow.AdaptSize = false;
  EXPECT_EQ(DrawSoftShadow(bitmap, shadow), QPoint(0, 0));
  EXPECT_EQ(bitmap.Rect().size(), QSize(64, 40));
  EXPECT_GT(bitmap.Alpha(kSquare.left() - 1, kSquare.bottom() + 1), 192);
}

TEST(SoftShadowTest, IntensityScalesTheShadowsAlpha) {
  Bitmap full = StrokeLayer();
  const QPoint shift = DrawSoftShadow(full, TheShadow());
  SoftShadow half = TheShadow();
  half.Intensity = 50;
  Bitmap halved = StrokeLayer();
  DrawSoftShadow(halved, half);
  const QRect square = kSquare.translated(shift);
  for (int d = 1; d <= 8; ++d) {
    const QPoint p(square.left() - d, square.bottom() + 1);
    EXPECT_NEAR(halved.Alpha(p.x(), p.y()), full.Alpha(p.x(), p.y()) / 2.0, 1.0) << d;
  }
}

TEST(SoftShadowTest, AnEmptyBitmapStaysEmpty) {
  Bitmap bitmap;
  EXPECT_EQ(DrawSoftShadow(bitmap, TheShadow()), QPoint(0, 0));
  EXPECT_TRUE(bitmap.IsEmpty());
}

// The processor: the layer keeps its content where it was in the document, the background
// grows instead, and undo brings back the bitmap and the placement exactly.
TEST(SoftShadowTest, TheProcessorKeepsTheContentInPlaceAndUndoesExactly) {
  LayerStack layers;
  Processor proc(layers);
  layers.Current().Image = Bitmap(64, 40, 0xFFFFFFFFu);
  layers.Current().Width = 64;
  layers.Current().Height = 40;
  layers.LayersAdd(clWhite);
  Layer& drawing = layers.Current();
  drawing.Image = StrokeLayer();
  drawing.PosX = 5;
  drawing.PosY = 3;
  const Bitmap before = drawing.Image;
  int finished = 0;
  proc.OnFinishWork = [&] { ++finished; };
  proc.SaveUndo("Soft Shadow 1");
  proc.AddSoftShadow(4.0, 4, ShadowPosition::BottomLeft, true, clBlack, 100, 128);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(drawing.PosX, 5 - 8);
  EXPECT_EQ(drawing.PosY, 3);
  EXPECT_EQ(drawing.Width, 72);
  EXPECT_EQ(drawing.Height, 48);
  EXPECT_EQ(drawing.Image.Pixel(kSquare.left() + 8, kSquare.top()), kStroke);
  EXPECT_EQ(layers[0].Image.Rect().size(), QSize(64, 40));

  ASSERT_EQ(proc.Undo(), Processor::UndoResult::Restored);
  EXPECT_EQ(drawing.Image.ToImage(), before.ToImage());
  EXPECT_EQ(QRect(drawing.PosX, drawing.PosY, drawing.Width, drawing.Height), QRect(5, 3, 64, 40));

  layers.SetLayersCurrent(0);
  proc.AddSoftShadow(4.0, 4, ShadowPosition::BottomLeft, true, clBlack, 100, 128);
  EXPECT_EQ(QRect(layers[0].PosX, layers[0].PosY, layers[0].Width, layers[0].Height),
            QRect(0, 0, 72, 48));
  EXPECT_EQ(layers[0].Image.Pixel(8, 0), 0xFFFFFFFFu);
}

}  // namespace
