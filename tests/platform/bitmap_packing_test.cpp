// Tiles packed into runs once a change is over: the same pixels through every way of reading
// and writing a bitmap, in a part of the memory.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/region_fill.h"

namespace {
constexpr int kTile = Bitmap::kTileSize;
constexpr std::size_t kTileBytes = kTile * kTile * sizeof(QRgb);

// A soft-edged red band on a transparent 300 x 200 bitmap, as a stroke leaves it: an opaque
// middle and an edge of falling alpha, across tile borders and into the partial edge tiles.
void DrawBand(Bitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const double distance = std::abs(x * 0.6 - y * 0.8 + 20) - 14;
      if (distance >= 4) continue;
      const int alpha = distance <= 0 ? 255 : static_cast<int>(255 * (1 - distance / 4));
      b.SetPixel(x, y, qRgba(220, 30, 40, alpha));
    }
  }
}

struct Packed {
  Bitmap before{300, 200, 0u};
  Bitmap packed = before;
  Bitmap reference;  // the same pixels, never packed

  Packed() {
    DrawBand(packed);
    reference = Bitmap::FromImage(packed.ToImage());
    packed.TakeDamage();
  }
};

TEST(BitmapPackingTest, AStrokesTilesPackToAPartOfTheirMemoryAndKeepEveryPixel) {
  Packed p;
  const std::size_t unpacked = p.packed.BytesNotSharedWith(p.before);
  const std::uint64_t version = p.packed.Version();
  p.packed.PackTilesChangedSince(p.before);
  EXPECT_LT(p.packed.BytesNotSharedWith(p.before), unpacked / 4);
  EXPECT_EQ(p.packed.Version(), version);
  EXPECT_TRUE(p.packed.TakeDamage().isEmpty());
  EXPECT_EQ(p.packed.ToImage(), p.reference.ToImage());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) ASSERT_EQ(p.packed.Pixel(x, y), p.reference.Pixel(x, y));
  }
  const QRect across(50, 30, 150, 100);
  EXPECT_EQ(p.packed.ReadRegion(across), p.reference.ReadRegion(across));
  EXPECT_EQ(p.packed.ReadAlphaRegion(across), p.reference.ReadAlphaRegion(across));
}

QImage Noise(int width, int height) {
  QImage noise(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) noise.setPixel(x, y, qRgba(x, y, x ^ y, 255));
  }
  return noise;
}

TEST(BitmapPackingTest, TilesOfManyColoursAndTilesSharedWithACopyStayAsTheyAre) {
  Bitmap noisy(4 * kTile, 3 * kTile, 0u);
  const Bitmap blank = noisy;
  noisy.WriteRegion(QPoint(0, 0), Noise(noisy.Width(), noisy.Height()));
  const std::size_t bytes = noisy.BytesNotSharedWith(blank);
  noisy.PackTilesChangedSince(blank);
  EXPECT_EQ(noisy.BytesNotSharedWith(blank), bytes);

  Packed p;
  const Bitmap holder = p.packed;  // an undo step or a save holding the same tiles
  p.packed.PackTilesChangedSince(p.before);
  EXPECT_EQ(p.packed.BytesNotSharedWith(holder), 0u);
  // One tile of its own that does not pack; the band's tiles around it are still the holder's.
  p.packed.WriteRegion(QPoint(0, 0), Noise(kTile, kTile));
  const std::size_t own = p.packed.BytesNotSharedWith(holder);
  p.packed.PackTilesChangedSince(p.before);
  EXPECT_EQ(p.packed.BytesNotSharedWith(holder), own);
}

// Every other reader and writer of tiles, on the packed bitmap and on its unpacked twin.
TEST(BitmapPackingTest, PackedTilesReadAndWriteAsTheirPixels) {
  Packed p;
  p.packed.PackTilesChangedSince(p.before);
  const auto same = [&](const Bitmap& a, const Bitmap& b, const char* what) {
    EXPECT_EQ(a.ToImage(), b.ToImage()) << what;
    EXPECT_EQ(a.HasAlphaChannel(), b.HasAlphaChannel()) << what;
  };
  for (const auto o : {Bitmap::Orientation::Rotate90, Bitmap::Orientation::Rotate180,
                       Bitmap::Orientation::Rotate270, Bitmap::Orientation::FlipHorizontal,
                       Bitmap::Orientation::FlipVertical})
    same(p.packed.Oriented(o), p.reference.Oriented(o), "oriented");

  Bitmap intoA(300, 200, 0xFF0000FFu);
  Bitmap intoB = intoA;
  intoA.RestoreFrom(p.packed, QRect(40, 20, 130, 90));
  intoB.RestoreFrom(p.reference, QRect(40, 20, 130, 90));
  same(intoA, intoB, "restore");

  const RegionFill fromPacked(p.packed, 150, 120, 30);
  const RegionFill fromReference(p.reference, 150, 120, 30);
  EXPECT_EQ(fromPacked.Bounds(), fromReference.Bounds());
  EXPECT_EQ(fromPacked.RowCount(), fromReference.RowCount());

  // Undo and Redo of a later change, the packed state on either side of it.
  Bitmap touched = p.packed;
  touched.FillRect(QRect(100, 60, 40, 20), 0xFF00FF00u);
  const Bitmap* sides[][2] = {{&p.packed, &touched}, {&touched, &p.packed}};
  for (const auto& [old, newer] : sides) {
    const auto changes = old->ChangesTo(*newer, 100);
    ASSERT_NE(changes, nullptr);
    Bitmap exchanged = *newer;
    exchanged.ExchangeChanges(*changes);
    same(exchanged, *old, "undo");
    exchanged.ExchangeChanges(*changes);
    same(exchanged, *newer, "redo");
  }
  same(p.packed, p.reference, "after undo and redo");

  struct Write {
    const char* what;
    void (*apply)(Bitmap&);
  };
  const Write writes[] = {
      {"pixel", [](Bitmap& b) { b.SetPixel(70, 60, 0xFF00FF00u); }},
      {"rect", [](Bitmap& b) { b.FillRect(QRect(60, 50, 80, 30), 0x8000FF00u); }},
      {"colour", [](Bitmap& b) { b.FillColor(0x00336699u); }},
      {"no alpha", [](Bitmap& b) { b.SetHasAlphaChannel(false); }},
      {"resize", [](Bitmap& b) { b.Resize(250, 230, 0xFFFFFFFFu, Bitmap::Anchor::Center); }},
  };
  for (const Write& w : writes) {
    Bitmap a = p.packed;
    const Bitmap untouched = a;
    Bitmap b = p.reference;
    w.apply(a);
    w.apply(b);
    same(a, b, w.what);
    same(untouched, p.reference, w.what);  // a copy sharing the packed tiles keeps them
  }
  // A write into packed tiles no copy shares.
  p.packed.FillRect(QRect(90, 80, 70, 10), 0xFF0000FFu);
  p.reference.FillRect(QRect(90, 80, 70, 10), 0xFF0000FFu);
  same(p.packed, p.reference, "own tiles");
}
}  // namespace
