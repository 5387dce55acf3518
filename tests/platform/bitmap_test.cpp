/*
 * Checks a tiled bitmap's pixels, tile sharing, damage and alpha switch, mainly against a pattern
 * computed from each pixel's position. A typical test builds a bitmap from the pattern, makes a
 * change and walks the pixels, so a value written to the wrong place shows up as a mismatch.
 * Memory is judged through BytesNotSharedWith, with bounds counted in tiles. Damage gathers until
 * TakeDamage returns and clears it, so tests that measure it take it once before the change they
 * examine.
 */
#include "platform/imaging/bitmap.h"

#include <gtest/gtest.h>

namespace {
constexpr int kTile = Bitmap::kTileSize;
constexpr std::size_t kTileBytes = kTile * kTile * sizeof(QRgb);

// A pixel value that differs at every position, alpha included.
QRgb Pattern(int x, int y) {
  // The channels each keep the low byte of their sum, so Pattern(3, 4) has red 3, green 4, blue 21
  // + 12 = 33 and alpha 3 + 20 = 23.
  return qRgba(x & 0xFF, y & 0xFF, (x * 7 + y * 3) & 0xFF, (x + y * 5) & 0xFF);
}

// The offset makes the image a window onto the pattern that begins at (dx, dy), so a region read
// from a pattern bitmap can be compared with it directly.
QImage PatternImage(int width, int height, int dx = 0, int dy = 0) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, Pattern(x + dx, y + dy));
  }
  return image;
}

Bitmap PatternBitmap(int width, int height) {
  return Bitmap::FromImage(PatternImage(width, height));
}

TEST(BitmapTest, FillDecidesTheAlphaChannelAndOutsideReadsAreTransparentBlack) {
  struct Case {
    QRgb fill;
    bool alpha;
  };
  // An opaque fill leaves the alpha channel off, while a translucent or zero fill turns it on.
  // Pixel (129, 69) is the last one inside a 130 x 70 bitmap, and x = 130 the first outside.
  for (const Case c : {Case{0xFF102030u, false}, Case{0x80102030u, true}, Case{0u, true}}) {
    const Bitmap b(130, 70, c.fill);
    EXPECT_EQ(b.HasAlphaChannel(), c.alpha);
    EXPECT_EQ(b.Pixel(129, 69), c.fill);
    EXPECT_EQ(b.Pixel(130, 0), 0u);
    EXPECT_EQ(b.Pixel(0, -1), 0u);
  }
  EXPECT_TRUE(Bitmap(0, 10).IsEmpty());
}

TEST(BitmapTest, CopiesShareTilesUntilWritten) {
  Bitmap original(300, 200, 0xFFFFFFFFu);
  const Bitmap copy = original;
  EXPECT_EQ(original.BytesNotSharedWith(copy), 0u);
  original.SetPixel(70, 70, 0xFF00FF00u);
  EXPECT_EQ(copy.Pixel(70, 70), 0xFFFFFFFFu);
  EXPECT_EQ(original.Pixel(70, 70), 0xFF00FF00u);
  // The changed tile costs at least its own pixels. The upper bound leaves room for some
  // bookkeeping but not for a second copied tile.
  const std::size_t changed = original.BytesNotSharedWith(copy);
  EXPECT_GE(changed, kTileBytes);
  EXPECT_LT(changed, 2 * kTileBytes);
}

TEST(BitmapTest, WholeFillsCostOneTileWhateverTheSize) {
  // At four bytes a pixel this size would take 256 MiB, so the bound holds only if the tile slots
  // share one filled tile. FillAlpha and FillColor have to keep that sharing, too.
  Bitmap huge(8192, 8192, 0xFF000000u);
  EXPECT_LT(huge.BytesNotSharedWith(Bitmap()), 2 * kTileBytes);
  huge.FillAlpha(10);
  huge.FillColor(0x123456u);
  EXPECT_LT(huge.BytesNotSharedWith(Bitmap()), 2 * kTileBytes);
  EXPECT_EQ(huge.Pixel(8191, 4000), 0x0A123456u);
  // With tiles of 64 pixels the rect reaches 79 tiles each way, and the partly covered ring takes
  // 79 * 79 - 77 * 77 = 312 of them, which fits below the bound of 400.
  huge.FillRect(QRect(10, 10, 5000, 5000), 0xFF00FF00u);  // whole tiles inside share one
  EXPECT_LT(huge.BytesNotSharedWith(Bitmap()), 400 * kTileBytes);
}

TEST(BitmapTest, RegionsClipToTheBitmapAtEveryEdge) {
  const Bitmap b = PatternBitmap(150, 100);
  // The rects overhang the top left corner, the bottom right corner, both heights and both widths,
  // and the last lies wholly outside, where the read must have the size of the empty intersection.
  for (const QRect r : {QRect(-10, -5, 40, 30), QRect(140, 90, 40, 30), QRect(60, -20, 10, 200),
                        QRect(-30, 40, 300, 3), QRect(200, 0, 5, 5)}) {
    const QRect inside = r & b.Rect();
    const QImage read = b.ReadRegion(r);
    ASSERT_EQ(read.size(), inside.size());
    if (inside.isEmpty()) continue;
    // The image read starts at the clipped corner, not at the corner asked for: QRect(-10, -5, 40,
    // 30) gives 30 x 25 pixels from (0, 0).
    EXPECT_EQ(read, PatternImage(inside.width(), inside.height(), inside.x(), inside.y()));
    const QImage alpha = b.ReadAlphaRegion(r);
    EXPECT_EQ(alpha.pixelColor(0, 0).red(), qAlpha(Pattern(inside.x(), inside.y())));
  }
}

TEST(BitmapTest, WritesLandOnlyInsideTheBitmapAndTheTarget) {
  const QImage source = PatternImage(90, 80, 5, 9);
  for (const QPoint at : {QPoint(-40, -30), QPoint(100, 50), QPoint(30, 20)}) {
    Bitmap b(150, 100, 0xFF336699u);
    // Drops the damage left by the construction, so that the next call returns that of the write
    // alone.
    b.TakeDamage();
    b.WriteRegion(at, source);
    const QRect target = QRect(at, source.size()) & b.Rect();
    EXPECT_EQ(b.TakeDamage(), target);
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        // The source is itself the pattern shifted by (5, 9). With the target at (30, 20), pixel
        // (30, 20) therefore holds Pattern(5, 9).
        const QRgb expected =
            target.contains(x, y) ? Pattern(x - at.x() + 5, y - at.y() + 9) : 0xFF336699u;
        ASSERT_EQ(b.Pixel(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(BitmapTest, ChannelWritesKeepTheOtherChannelExactly) {
  Bitmap b = PatternBitmap(100, 70);
  QImage red(100, 70, QImage::Format_RGB32);
  // The source's own alpha byte is 0xFF, which must not reach the bitmap: a colour write keeps the
  // pattern's alpha.
  red.fill(0xFFFF0000u);
  b.WriteColorRegion(QPoint(0, 0), red);
  QImage grey(100, 70, QImage::Format_Grayscale8);
  grey.fill(0);
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(b.Pixel(x, y), (Pattern(x, y) & 0xFF000000u) | 0xFF0000u);
  }
  Bitmap c = PatternBitmap(100, 70);
  c.WriteAlphaRegion(QPoint(0, 0), grey);
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 100; ++x) ASSERT_EQ(c.Pixel(x, y), Pattern(x, y) & 0x00FFFFFFu);
  }
}

TEST(BitmapTest, AlphaChannelSwitch) {
  Bitmap b = PatternBitmap(80, 80);
  // Switching the channel off makes the pixels opaque but keeps their colours.
  b.SetHasAlphaChannel(false);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.Alpha(3, 4), 255);
  EXPECT_EQ(b.Pixel(3, 4) & 0xFFFFFFu, Pattern(3, 4) & 0xFFFFFFu);
  // The zero top byte of this value is ignored and the pixel stays opaque. Setting an alpha below
  // 255 afterwards switches the channel back on.
  b.SetColor(1, 1, 0x00ABCDEFu);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.Pixel(1, 1), 0xFFABCDEFu);
  b.SetAlpha(1, 1, 7);
  EXPECT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.Pixel(1, 1), 0x07ABCDEFu);
}

TEST(BitmapTest, DamageCoversEveryKindOfWrite) {
  struct Case {
    const char* name;
    void (*write)(Bitmap&);
    QRect damage;
  };
  // The damage is clipped to the bitmap: the fill rect spans x from -5 to 14 and y from 10 to 309,
  // which leaves 15 x 190 pixels. A write outside leaves none.
  const Case cases[] = {
      {"pixel", [](Bitmap& b) { b.SetAlpha(5, 6, 0); }, QRect(5, 6, 1, 1)},
      {"outside pixel", [](Bitmap& b) { b.SetPixel(-1, 6, 0); }, QRect()},
      {"fill rect", [](Bitmap& b) { b.FillRect(QRect(-5, 10, 20, 300), 0); },
       QRect(0, 10, 15, 190)},
      {"fill", [](Bitmap& b) { b.Fill(0); }, QRect(0, 0, 200, 200)},
      {"add", [](Bitmap& b) { b.AddDamage(QRect(190, 190, 50, 50)); }, QRect(190, 190, 10, 10)},
  };
  for (const Case& c : cases) {
    Bitmap b(200, 200, 0xFFFFFFFFu);
    b.TakeDamage();
    c.write(b);
    EXPECT_EQ(b.TakeDamage(), c.damage) << c.name;
    EXPECT_EQ(b.TakeDamage(), QRect()) << c.name;
  }
}

TEST(BitmapTest, FillRectAcrossTilesFillsExactlyTheRect) {
  Bitmap b = PatternBitmap(300, 200);
  const QRect r(10, 20, 250, 150);  // whole tiles inside, partial ones around
  b.FillRect(r, 0x80FF0000u);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      ASSERT_EQ(b.Pixel(x, y), r.contains(x, y) ? 0x80FF0000u : Pattern(x, y)) << x << "," << y;
    }
  }
}

TEST(BitmapTest, ResizeAnchorsTheOldPixels) {
  using A = Bitmap::Anchor;
  struct Case {
    A h, v;
    QPoint origin;  // where the old (0, 0) lands in the 200 x 160 result
  };
  // Centring puts half of the added space before the old pixels, and End puts all of it there:
  // across, (200 - 100) / 2 = 50, and down, 160 - 100 = 60.
  for (const Case c : {Case{A::Start, A::Start, {0, 0}}, Case{A::Center, A::End, {50, 60}},
                       Case{A::End, A::Center, {100, 30}}}) {
    Bitmap b = PatternBitmap(100, 100);
    b.Resize(200, 160, 0x11223344u, c.h, c.v);
    ASSERT_EQ(b.Rect(), QRect(0, 0, 200, 160));
    for (int y = 0; y < 160; ++y) {
      for (int x = 0; x < 200; ++x) {
        const QPoint old = QPoint(x, y) - c.origin;
        const bool kept = QRect(0, 0, 100, 100).contains(old);
        ASSERT_EQ(b.Pixel(x, y), kept ? Pattern(old.x(), old.y()) : 0x11223344u) << x << "," << y;
      }
    }
  }
  Bitmap shrunk = PatternBitmap(100, 100);
  shrunk.Resize(40, 30, 0, A::End, A::End);
  // Anchored at the end, shrinking cuts from the start: 100 - 40 = 60 columns and 100 - 30 = 70
  // rows go.
  EXPECT_EQ(shrunk.Pixel(0, 0), Pattern(60, 70));
  shrunk.Resize(0, 30, 0);
  EXPECT_TRUE(shrunk.IsEmpty());
}

TEST(BitmapTest, RestoreFromCopiesTheRectAndSharesWholeTiles) {
  const Bitmap snapshot = PatternBitmap(300, 200);
  Bitmap b = snapshot;
  b.Fill(0xFF000000u);
  const QRect r(30, 40, 200, 120);
  b.TakeDamage();
  b.RestoreFrom(snapshot, r);
  EXPECT_EQ(b.TakeDamage(), r);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      ASSERT_EQ(b.Pixel(x, y), r.contains(x, y) ? Pattern(x, y) : 0xFF000000u) << x << "," << y;
    }
  }
  b.RestoreFrom(snapshot, b.Rect());
  // Restoring the whole rect takes the snapshot's tiles back instead of copying pixels, so no
  // memory of its own remains. Both restores that follow find nothing to change and must report no
  // damage.
  EXPECT_EQ(b.BytesNotSharedWith(snapshot), 0u);
  b.TakeDamage();
  b.RestoreFrom(snapshot, b.Rect());
  b.RestoreFrom(snapshot, r);
  EXPECT_EQ(b.TakeDamage(), QRect());
}

TEST(BitmapTest, RestoreAfterASmallChangeDamagesOnlyItsTile) {
  const Bitmap snapshot(8192, 8192, 0xFFFFFFFFu);
  Bitmap b = snapshot;
  b.SetPixel(4100, 70, 0xFF000000u);
  b.TakeDamage();
  b.RestoreFrom(snapshot, b.Rect());
  // The damage is the changed pixel's whole tile, because the restore compares tiles, not pixels:
  // 4100 and 70 round down to 4096 and 64.
  EXPECT_EQ(b.TakeDamage(), QRect(4096, 64, kTile, kTile));
  EXPECT_EQ(b.Pixel(4100, 70), 0xFFFFFFFFu);
}

// The old pixels of a change go into the newer state and take its pixels in their place, so
// that the same call again brings the newer state back, alpha switch included; a copy sharing
// the tiles keeps its own.
TEST(BitmapTest, ExchangingChangesTurnsEachStateIntoTheOther) {
  // The second state is opaque without an alpha channel, so there the exchange must carry the
  // alpha switch as well as the pixels.
  for (const Bitmap& old : {PatternBitmap(300, 200), Bitmap(300, 200, 0xFF336699u)}) {
    Bitmap newer = old;
    newer.FillRect(QRect(50, 60, 90, 20), 0x80FF0000u);  // across three tiles
    newer.SetPixel(299, 199, 0u);
    const auto changes = old.ChangesTo(newer, 20);
    ASSERT_NE(changes, nullptr);
    // The writes touch seven tiles of 64 pixels, three columns by two rows and the one at the far
    // corner, so the changes must hold less than those whole tiles.
    EXPECT_LT(changes->Bytes(), 4 * kTileBytes);
    Bitmap b = newer;
    const Bitmap shared = b;
    // The same changes object serves all three turns, since each exchange leaves in it the pixels
    // it took out.
    const Bitmap* const turns[] = {&old, &newer, &old};
    for (const Bitmap* wanted : turns) {
      ASSERT_TRUE(b.IsBaseOf(*changes));
      b.TakeDamage();
      b.ExchangeChanges(*changes);
      EXPECT_EQ(b.ToImage(), wanted->ToImage());
      EXPECT_EQ(b.HasAlphaChannel(), wanted->HasAlphaChannel());
      EXPECT_EQ(b.Version(), wanted->Version());
      EXPECT_TRUE(b.TakeDamage().contains(QRect(50, 60, 90, 20)));
    }
    EXPECT_EQ(shared.ToImage(), newer.ToImage());
    // A write made after the exchange ends the match, and the changes no longer apply to this
    // bitmap.
    b.SetPixel(0, 0, 0u);
    EXPECT_FALSE(b.IsBaseOf(*changes));
  }
}

TEST(BitmapTest, MapPixelsReachesEveryPixelOnce) {
  Bitmap b = PatternBitmap(130, 70);
  b.MapPixels(
      [](QRgb* pixels, int count) {
        // Inverting twice restores a colour, so a pixel visited twice fails the check just as one
        // that was missed.
        for (int i = 0; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
      },
      false);
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 130; ++x) ASSERT_EQ(b.Pixel(x, y), Pattern(x, y) ^ 0x00FFFFFFu);
  }
}

TEST(BitmapTest, DroppingAlphaCopiesOnlyTheSharedTilesItMakesOpaque) {
  QImage image(4 * kTile, 3 * kTile, QImage::Format_ARGB32);
  image.fill(0xFF405060u);
  image.setPixel(kTile + 5, kTile + 7, 0x20405060u);
  const Bitmap snapshot = Bitmap::FromImage(image);
  ASSERT_TRUE(snapshot.HasAlphaChannel());
  Bitmap b = snapshot;
  b.SetHasAlphaChannel(false);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.Pixel(kTile + 5, kTile + 7), 0xFF405060u);
  EXPECT_EQ(snapshot.Pixel(kTile + 5, kTile + 7), 0x20405060u);
  // The one tile with a translucent pixel is copied; the other eleven stay shared.
  const std::size_t copied = b.BytesNotSharedWith(snapshot);
  EXPECT_GE(copied, kTileBytes);
  EXPECT_LT(copied, 2 * kTileBytes);
}

TEST(BitmapTest, ImageRoundTripKeepsColoursUnderZeroAlpha) {
  // The pattern has coloured pixels of zero alpha, such as (6, 50), where 6 + 250 wraps to 0.
  // Premultiplied storage would lose their colour.
  const QImage image = PatternImage(100, 90);
  const Bitmap b = Bitmap::FromImage(image);
  EXPECT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.ToImage(), image);
  QImage opaque(10, 10, QImage::Format_RGB32);
  opaque.fill(0xFF010203u);
  EXPECT_FALSE(Bitmap::FromImage(opaque).HasAlphaChannel());
}

}  // namespace
