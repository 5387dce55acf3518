/*
 * Checks how a stack of bitmap layers is cleared, extended, trimmed, merged and flattened, and how
 * a layer's placement maps between bitmap and document coordinates. Most tests build a one-layer
 * stack with StackOf, add layers and adjust them through Current(), which works because LayersAdd
 * makes the new layer current, and then read pixels back from layer 0, the bottom one. Expected
 * pixels are either worked out by hand or reached by a second route: ShownAt samples through the
 * layer geometry, and FlattenedRows is held against LayersMergeAll. Layers needed for a comparison
 * are copied first, because a merge replaces its inputs.
 */
#include "platform/imaging/layer_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

namespace {

// A new stack already holds one current layer, so nothing is added here. The shown size is stored
// apart from the bitmap's, and setting both alike gives a layer at 100 %.
LayerStack StackOf(int width, int height, QRgb fill) {
  LayerStack stack;
  stack.Current().Image = Bitmap(width, height, fill);
  stack.Current().Width = width;
  stack.Current().Height = height;
  return stack;
}

TEST(LayerStackTest, ClearLeavesOneLockedOpaqueBackgroundWithANewId) {
  // The half-transparent fill makes the later alpha check meaningful: only the clear can have made
  // the layer opaque.
  LayerStack stack = StackOf(40, 30, 0x80FF0000u);
  stack.LayersAdd(clRed);
  const std::uint64_t oldId = stack[0].Id;
  // Read after LayersAdd, so that a changed version at the end can only come from LayersClear.
  const std::uint64_t version = stack.ContentVersion();
  stack.LayersClear(clBtnFace);
  ASSERT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack.LayersCurrent(), 0);
  const Layer& layer = stack[0];
  EXPECT_TRUE(layer.Locked);
  EXPECT_FALSE(layer.VisibleBox);
  EXPECT_NE(layer.Id, oldId);
  EXPECT_EQ(layer.Image.Rect(), QRect(0, 0, 40, 30));
  EXPECT_FALSE(layer.Image.HasAlphaChannel());
  // The last pixel of a 40 x 30 bitmap: the fill has to reach the far corner.
  EXPECT_EQ(layer.Image.Pixel(39, 29), 0xFFF0F0F0u);
  EXPECT_NE(stack.ContentVersion(), version);
}

TEST(LayerStackTest, AddAppendsAnOpaqueLayerOfTheCurrentSizeAndMakesItCurrent) {
  LayerStack stack = StackOf(64, 48, 0xFFFFFFFFu);
  stack[0].PosX = 5;
  stack[0].PosY = 7;
  stack[0].Width = 128;  // shown scaled: the new layer still takes the bitmap's size
  EXPECT_EQ(stack.LayersAdd(clBlue), 1);
  EXPECT_EQ(stack.LayersAdd(clLime), 2);
  EXPECT_EQ(stack.LayersCurrent(), 2);
  const Layer& top = stack[2];
  EXPECT_EQ(top.Image.Rect(), QRect(0, 0, 64, 48));
  EXPECT_EQ(top.Image.Pixel(10, 10), 0xFF00FF00u);
  EXPECT_FALSE(top.Image.HasAlphaChannel());
  EXPECT_EQ(QPoint(top.PosX, top.PosY), QPoint(0, 0));
  EXPECT_EQ(QSize(top.Width, top.Height), QSize(64, 48));
  // Layer 1 was added while the scaled layer 0 was current, so it is the one that could have
  // wrongly taken the width 128; layer 2 was added over an unscaled one.
  EXPECT_EQ(QSize(stack[1].Width, stack[1].Height), QSize(64, 48));
  EXPECT_EQ((std::set<std::uint64_t>{stack[0].Id, stack[1].Id, top.Id}).size(), 3u);
}

TEST(LayerStackTest, RemoveKeepsTheCurrentLayerAndTheLastOneIsClearedToWhite) {
  LayerStack stack = StackOf(20, 20, 0x00000000u);
  stack.LayersAdd(clRed);
  stack.LayersAdd(clBlue);
  const std::uint64_t top = stack[2].Id;
  // Removing below the current layer shifts its index from 2 to 1, so the test follows it by Id.
  stack.LayersRemove(1);
  EXPECT_EQ(stack.LayersCount(), 2);
  EXPECT_EQ(stack.Current().Id, top);
  // This time the current layer itself goes, and the one below becomes current.
  stack.LayersRemove(1);
  EXPECT_EQ(stack.LayersCurrent(), 0);
  // An index past the end is ignored.
  stack.LayersRemove(5);
  EXPECT_EQ(stack.LayersCount(), 1);
  // The only layer is not removed but refilled; it began as transparent black, so both its colour
  // and its alpha have to change.
  stack.LayersRemove(0);
  ASSERT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack[0].Image.Pixel(19, 19), 0xFFFFFFFFu);
  EXPECT_FALSE(stack[0].Image.HasAlphaChannel());
}

TEST(LayerStackTest, MergeIsSourceOverWithEachLayersAlpha) {
  struct Case {
    QRgb upper, lower, result;
  };
  // For the last row, alpha is 128 + 128 * 127 / 255, about 192 (0xC0). Red weighs 128 and blue
  // about 64 of that, giving 170 (0xAA) and 85 (0x55). In the fourth row the lower colour must not
  // leak through, as its alpha is 0.
  const Case cases[] = {
      {0x00FF0000u, 0xFF0000FFu, 0xFF0000FFu},  // transparent over: unchanged
      {0xFFFF0000u, 0x800000FFu, 0xFFFF0000u},  // opaque over: replaced
      {0x80FF0000u, 0xFF0000FFu, 0xFF80007Fu},  // half over opaque: mixed, opaque
      {0x80FF0000u, 0x00123456u, 0x80FF0000u},  // over transparent: the upper pixel
      {0x80FF0000u, 0x800000FFu, 0xC0AA0055u},  // both half: alpha 3/4, colour 2:1
  };
  for (const Case& c : cases) {
    LayerStack stack = StackOf(8, 8, c.lower);
    stack.LayersAdd(clBlack);
    // LayersAdd makes an opaque layer, so a colour with alpha has to be filled in afterwards.
    stack.Current().Image.Fill(c.upper);
    stack.LayersMerge(0, 1);
    ASSERT_EQ(stack.LayersCount(), 1);
    EXPECT_EQ(stack[0].Image.Pixel(3, 3), c.result) << std::hex << c.upper << " over " << c.lower;
  }
}

TEST(LayerStackTest, MergeAllPlacesScalesAndDropsHiddenLayers) {
  LayerStack stack = StackOf(100, 100, 0xFFFFFFFFu);
  stack.LayersAdd(clRed);
  stack.Current().Image = Bitmap(10, 10, 0xFFFF0000u);
  stack.Current().PosX = 30;
  stack.Current().PosY = 40;
  stack.Current().Width = 20;  // shown twice as large
  stack.Current().Height = 20;
  // This layer is opaque and covers the whole document, so counting it despite Visible being false
  // would turn every pixel blue.
  stack.LayersAdd(clBlue);
  stack.Current().Visible = false;
  stack.LayersMergeAll(false);
  ASSERT_EQ(stack.LayersCount(), 1);
  const Bitmap& merged = stack[0].Image;
  EXPECT_FALSE(merged.HasAlphaChannel());
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      // The 10 x 10 bitmap at (30, 40), doubled, covers columns 30 to 49 and rows 40 to 59, with
      // hard edges and no blended border.
      const bool red = QRect(30, 40, 20, 20).contains(x, y);
      ASSERT_EQ(merged.Pixel(x, y), red ? 0xFFFF0000u : 0xFFFFFFFFu) << x << "," << y;
    }
  }
}

TEST(LayerStackTest, MergeVisibleKeepsTheHiddenLayersAboveInTheirOrder) {
  LayerStack stack = StackOf(40, 40, 0xFFFFFFFFu);
  // Returns a copy of the layer, which stays usable after the merge has rearranged the stack.
  const auto addLayer = [&](QRgb color, bool visible) {
    stack.LayersAdd(clWhite);
    stack.Current().Image.Fill(color);
    stack.Current().PosX = 10;  // a hidden layer keeps its placement as well
    stack.Current().Visible = visible;
    return stack.Current();
  };
  const Layer hiddenLow = addLayer(0xFF00FF00u, false);
  addLayer(0xFFFF0000u, true);
  const Layer hiddenHigh = addLayer(0xFF0000FFu, false);
  stack.LayersMergeVisible(true);
  ASSERT_EQ(stack.LayersCount(), 3);
  EXPECT_EQ(stack.LayersCurrent(), 0);
  EXPECT_EQ(stack[0].Image.Pixel(5, 5), 0xFFFFFFFFu);
  // The visible red layer starts at column 10, so column 5 is still background and column 15 is
  // red.
  EXPECT_EQ(stack[0].Image.Pixel(15, 5), 0xFFFF0000u);
  for (const auto& [index, kept] : {std::pair{1, hiddenLow}, std::pair{2, hiddenHigh}}) {
    EXPECT_EQ(stack[index].Id, kept.Id);
    EXPECT_FALSE(stack[index].Visible);
    EXPECT_EQ(stack[index].PosX, 10);
    // Zero unshared bytes means that the hidden layer still uses the same pixel storage: the merge
    // neither repainted nor duplicated it.
    EXPECT_EQ(stack[index].Image.BytesNotSharedWith(kept.Image), 0u);
  }
}

TEST(LayerStackTest, MergeWithoutAlphaGivesAnOpaqueResult) {
  LayerStack stack = StackOf(8, 8, 0x00000000u);
  stack.LayersAdd(clBlack);
  stack.Current().Image.Fill(0x40FFFFFFu);
  // With false as the last argument the result is forced opaque; plain source-over of alpha 0x40
  // on a transparent pixel would leave alpha 0x40.
  stack.LayersMerge(0, 1, false);
  EXPECT_EQ(stack[0].Image.Alpha(0, 0), 255);
  EXPECT_FALSE(stack[0].Image.HasAlphaChannel());
}

TEST(LayerStackTest, ClearLeavesOneEmptyLayerThatEveryOperationAccepts) {
  LayerStack stack = StackOf(30, 20, 0xFF102030u);
  stack.LayersAdd(clRed);
  // Unlike LayersClear, which keeps the size and fills it, Clear leaves a layer whose bitmap has
  // no pixels.
  stack.Clear();
  ASSERT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack.LayersCurrent(), 0);
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_TRUE(stack[0].Image.IsEmpty());
  EXPECT_EQ(stack.LayersAdd(clRed), 1);
  EXPECT_TRUE(stack[1].Image.IsEmpty());
  // Two layers without pixels do not count as an empty stack; once merged into one, they do.
  EXPECT_FALSE(stack.IsEmpty());
  stack.LayersMerge(0, 1);
  EXPECT_TRUE(stack.IsEmpty());
  stack.LayersAdd(clRed);
  stack.LayersMergeAll(false);
  stack.LayersRemove(0);
  EXPECT_TRUE(stack.IsEmpty());
  // Emptiness is about size, not content: a single fully transparent pixel is enough to be
  // non-empty.
  EXPECT_FALSE(StackOf(1, 1, 0u).IsEmpty());
}

// Every pixel different, opaque, so that a wrongly sampled pixel shows.
Bitmap Pattern(int width, int height) {
  // Red and green carry x and y, so pixels stay unique only up to 256 a side; the largest pattern
  // used here is 150 x 130.
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 255));
  }
  return Bitmap::FromImage(image);
}

// The pixel of upper that the view shows at the centre of lower's pixel (x, y), or none.
// Centres closer than 1e-6 to a pixel edge are ambiguous under rounding and not checked.
enum class Sample { Outside, Edge, Inside };
// Goes from lower's bitmap through document coordinates into upper's bitmap. With upper moved to
// (17, 9) and lower unscaled, lower pixel (20, 10) has its centre at (20.5, 10.5), which is (3.5,
// 1.5) in upper, so pixel (3, 1). On Edge, pixel is not written; on Outside it lies beyond the
// bitmap, so use it only for Inside.
Sample ShownAt(const Layer& upper, const Layer& lower, int x, int y, QPoint& pixel) {
  const QPointF document = lower.BitmapToDocument().map(QPointF(x + 0.5, y + 0.5));
  const QPointF b = upper.DocumentToBitmap(document);
  const auto nearEdge = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  if (nearEdge(b.x()) || nearEdge(b.y())) return Sample::Edge;
  // A bare cast would round -0.3 to 0 and count a point just outside the left or top edge as
  // inside.
  pixel = QPoint(static_cast<int>(std::floor(b.x())), static_cast<int>(std::floor(b.y())));
  return upper.Image.Rect().contains(pixel) ? Sample::Inside : Sample::Outside;
}

struct PlacementCase {
  const char* name;
  int posX, posY, width, height;  // of the upper layer, 0: its bitmap's size
  double rotate;
  int lowerWidth;  // display width of the lower layer, 0: its bitmap's size
};

// GoogleTest finds this overload by argument type, so it has to stay in the namespace of
// PlacementCase; without it a failing case would print as raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class MergePlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(MergePlacementTest, EachLowerPixelTakesTheUpperPixelTheViewShowsThere) {
  const PlacementCase& c = GetParam();
  LayerStack stack = StackOf(150, 130, 0xFF808080u);
  // A lower width of 225 stretches the 150 columns by 1.5, yet the merge keeps the lower bitmap's
  // resolution. Lower pixel (20, 40) is then centred at document (30.75, 40.5), and an upper layer
  // at (20, 30) gives its pixel (10, 10) there.
  stack[0].Width = c.lowerWidth > 0 ? c.lowerWidth : 150;
  stack.LayersAdd(clBlack);
  Layer& upper = stack.Current();
  upper.Image = Pattern(40, 30);
  upper.PosX = c.posX;
  upper.PosY = c.posY;
  upper.Width = c.width;
  upper.Height = c.height;
  upper.Rotate = c.rotate;
  // Both layers are copied before the merge, which removes the upper one and repaints the lower.
  const Layer upperBefore = upper;
  const Layer lowerBefore = stack[0];
  stack.LayersMerge(0, 1);
  const Bitmap& merged = stack[0].Image;
  int covered = 0;
  for (int y = 0; y < merged.Height(); ++y) {
    for (int x = 0; x < merged.Width(); ++x) {
      QPoint p;
      const Sample sample = ShownAt(upperBefore, lowerBefore, x, y, p);
      if (sample == Sample::Edge) continue;
      const QRgb expected =
          sample == Sample::Inside ? upperBefore.Image.Pixel(p.x(), p.y()) : 0xFF808080u;
      covered += sample == Sample::Inside;
      ASSERT_EQ(merged.Pixel(x, y), expected) << c.name << " at " << x << "," << y;
    }
  }
  // Guards against a placement that misses the lower layer, where comparing nothing but background
  // would pass.
  EXPECT_GT(covered, 0) << c.name;
}

// The tests are named by index because GoogleTest allows no spaces in test names, and the case
// names contain them.
INSTANTIATE_TEST_SUITE_P(
    Placements, MergePlacementTest,
    ::testing::Values(PlacementCase{"moved", 17, 9, 0, 0, 0, 0},
                      PlacementCase{"enlarged", 5, 70, 100, 75, 0, 0},
                      PlacementCase{"shrunk", 3, 4, 13, 11, 0, 0},
                      PlacementCase{"partly outside", -25, 110, 0, 0, 0, 0},
                      PlacementCase{"quarter turn", 60, 50, 0, 0, 90, 0},
                      PlacementCase{"turned and scaled", 70, 40, 60, 50, 30, 0},
                      PlacementCase{"over a scaled background", 20, 30, 0, 0, 0, 225},
                      PlacementCase{"across tile rows", 10, 50, 120, 40, -15, 0}),
    [](const auto& param) { return std::to_string(param.index); });

TEST(LayerStackTest, ALayersOpacityWeighsItsAlpha) {
  LayerStack stack = StackOf(8, 8, 0xFF0000FFu);
  stack.LayersAdd(clRed);
  stack.Current().Opacity = 0.5;
  stack.LayersMerge(0, 1);
  // 0.5 * 255 = 127.5 has to round up to 128; rounding down would swap the two channels to 7F and
  // 80.
  EXPECT_EQ(stack[0].Image.Pixel(3, 3), 0xFF80007Fu);  // as alpha 128 over opaque blue
}

TEST(LayerStackTest, MergeWritesOnlyTheTilesItPaints) {
  LayerStack stack = StackOf(256, 256, 0xFF203040u);
  // This copy shares its tiles with the layer, which makes it the reference for what the merge had
  // to write anew.
  const Bitmap before = stack[0].Image;
  stack.LayersAdd(clBlack);
  stack.Current().Image.FillAlpha(0);
  // The only pixel with any alpha; column 70 puts it in the second tile of the first row.
  stack.Current().Image.SetPixel(70, 10, 0xFFFF0000u);
  stack.LayersMerge(0, 1);
  const Bitmap& merged = stack[0].Image;
  EXPECT_EQ(merged.Pixel(70, 10), 0xFFFF0000u);
  EXPECT_EQ(merged.Pixel(71, 10), 0xFF203040u);
  EXPECT_FALSE(merged.HasAlphaChannel());
  // One 64 x 64 tile of 16 is new; the rest is still shared with the picture before.
  EXPECT_LT(merged.BytesNotSharedWith(before), 2u * 64 * 64 * 4);
}

TEST(LayerStackTest, AHiddenUpperAddsNothingAndAHiddenLowerCountsAsTransparent) {
  LayerStack stack = StackOf(8, 8, 0xFF0000FFu);
  stack.LayersAdd(clRed);
  stack.Current().Visible = false;
  stack.LayersMerge(0, 1);
  ASSERT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack[0].Image.Pixel(4, 4), 0xFF0000FFu);

  // The hidden blue must not show through: where the upper layer lies, its own half-transparent
  // red remains, and elsewhere the result is transparent. The merged layer becomes visible again.
  stack[0].Visible = false;
  stack.LayersAdd(clRed);
  stack.Current().Image = Bitmap(4, 4, 0x80FF0000u);
  // LayersAdd set the shown size to 8 x 8; left so, the 4 x 4 bitmap would be stretched over pixel
  // (6, 6), which has to stay transparent.
  stack.Current().Width = stack.Current().Height = 4;
  stack.LayersMerge(0, 1);
  EXPECT_TRUE(stack[0].Visible);
  EXPECT_EQ(stack[0].Image.Pixel(1, 1), 0x80FF0000u);
  EXPECT_EQ(stack[0].Image.Alpha(6, 6), 0);

  // With both layers hidden nothing is painted, and the result is a visible, fully transparent
  // layer.
  stack[0].Visible = false;
  stack.LayersAdd(clRed);
  stack.Current().Visible = false;
  stack.LayersMergeAll();
  EXPECT_TRUE(stack[0].Visible);
  EXPECT_EQ(stack[0].Image.Alpha(1, 1), 0);
}

// A stack with every kind of placement: a background with alpha; a turned, scaled and half
// opaque layer across tile rows; a hidden one; a partly transparent one sticking out.
LayerStack MixedStack(bool baseVisible) {
  LayerStack stack = StackOf(150, 130, 0xFF808080u);
  stack[0].Image = Pattern(150, 130);
  stack[0].Image.FillRect(QRect(0, 100, 150, 30), 0x40102030u);
  stack[0].Visible = baseVisible;
  stack.LayersAdd(clBlack);
  Layer& turned = stack.Current();
  turned.Image = Pattern(40, 30);
  turned.PosX = 30;
  turned.PosY = 50;
  turned.Width = 90;
  turned.Height = 45;
  turned.Rotate = 30;
  turned.Opacity = 0.6;
  stack.LayersAdd(clRed);
  stack.Current().Visible = false;
  stack.LayersAdd(clBlack);
  Layer& outside = stack.Current();
  outside.Image = Pattern(60, 50);
  // Placed at (110, -20), only bitmap columns 0 to 39 and rows 20 to 49 fall inside the document,
  // so 30 translucent columns and 10 opaque ones are seen.
  outside.Image.FillRect(QRect(0, 0, 30, 50), 0x20FF0000u);
  outside.PosX = 110;
  outside.PosY = -20;
  outside.Width = 60;
  outside.Height = 50;
  return stack;
}

// The flattened rows are what merging every layer would leave, in whatever bands, order and
// threads they are asked for; asking changes nothing in the document.
TEST(LayerStackTest, FlattenedRowsAreTheMergedDocumentInAnyBands) {
  for (const bool baseVisible : {true, false}) {
    for (const bool keepAlpha : {true, false}) {
      SCOPED_TRACE(testing::Message() << baseVisible << keepAlpha);
      const LayerStack document = MixedStack(baseVisible);
      const std::uint64_t version = document.ContentVersion();
      LayerStack merged = document;
      merged.LayersMergeAll(keepAlpha);
      const QImage expected = merged[0].Image.ToImage();
      const FlattenedRows rows(document, keepAlpha);
      ASSERT_EQ(QSize(rows.Width(), rows.Height()), expected.size());
      // The heights cover single rows, bands out of step with the 64-pixel tiles, bands matching
      // them, and one taller than the document.
      for (const int band : {1, 7, 64, 500}) {
        QImage whole(expected.size(), QImage::Format_ARGB32);
        std::vector<std::thread> threads;
        // Starts with the lowest band: for 130 rows and band 64 the tops are 128, 64 and 0, and
        // the first band has only 2 rows.
        for (int top = (rows.Height() - 1) / band * band; top >= 0; top -= band) {
          // top is captured by value since the loop goes on changing it. Bands do not overlap, so
          // the threads write separate rows of whole.
          threads.emplace_back([&, top] {
            const QImage part = rows.Rows(top, band);
            // Rows cuts a band off at the bottom of the document, so the height of part, not band,
            // bounds the copy.
            for (int y = 0; y < part.height(); ++y)
              std::memcpy(whole.scanLine(top + y), part.constScanLine(y), part.bytesPerLine());
          });
        }
        // Joining has to come before the assertion: a failed ASSERT_EQ returns at once, and
        // destroying a joinable thread ends the program.
        for (std::thread& t : threads) t.join();
        ASSERT_EQ(whole, expected) << band;
      }
      // Row 130 is the first one past the end, and a band with no rows gives a null image.
      EXPECT_TRUE(rows.Rows(130, 5).isNull());
      EXPECT_EQ(document.ContentVersion(), version);
    }
  }
}

TEST(LayerStackTest, DocumentToBitmapCoordinatesFollowPositionAndScale) {
  Layer layer;
  layer.Image = Bitmap(50, 40);
  layer.PosX = 10;
  layer.PosY = -5;
  layer.Width = 100;
  layer.Height = 40;
  struct Case {
    double x, y;
    int bx, by;
  };
  // Results are rounded down and not clamped to the bitmap. Columns are halved: 11.9 gives 0.95,
  // so 0, and 0 gives -5. Rows are only shifted, so 35 gives 40, one past the last row.
  for (const Case c : {Case{10, -5, 0, 0}, Case{11.9, 0, 0, 5}, Case{12, 34.5, 1, 39},
                       Case{0, -6, -5, -1}, Case{109.9, 35, 49, 40}}) {
    EXPECT_EQ(layer.ConvXLayer2Bmp(c.x), c.bx) << c.x;
    EXPECT_EQ(layer.ConvYLayer2Bmp(c.y), c.by) << c.y;
  }
}

}  // namespace

TEST(LayerGeometryTest, PlacesScalesAndTurnsTheBitmapAboutItsCentre) {
  Layer layer;
  layer.Image = Bitmap(10, 20, 0xFFFFFFFFu);
  layer.PosX = 100;
  layer.PosY = 50;
  layer.Width = 20;
  layer.Height = 20;
  struct Case {
    double rotate;
    QPointF bitmap;
    QPointF document;
  };
  // Scaling comes before the turn: the 10 x 20 bitmap is first shown as a 20 x 20 square centred
  // at (110, 60). Its corner (0, 0) lies (-10, -10) from that centre; a quarter turn anticlockwise
  // takes this to (-10, 10), so document (100, 70).
  const Case cases[] = {
      {0, {0, 0}, {100, 50}},   {0, {10, 20}, {120, 70}}, {0, {5, 10}, {110, 60}},
      {90, {5, 10}, {110, 60}}, {90, {0, 0}, {100, 70}},  {90, {10, 0}, {100, 50}},
      {180, {0, 0}, {120, 70}}, {-90, {0, 0}, {120, 50}},
  };
  for (const Case& c : cases) {
    layer.Rotate = c.rotate;
    const QPointF mapped = layer.BitmapToDocument().map(c.bitmap);
    EXPECT_NEAR(mapped.x(), c.document.x(), 1e-9) << c.rotate;
    EXPECT_NEAR(mapped.y(), c.document.y(), 1e-9) << c.rotate;
    const QPointF back = layer.DocumentToBitmap(c.document);
    EXPECT_NEAR(back.x(), c.bitmap.x(), 1e-9) << c.rotate;
    EXPECT_NEAR(back.y(), c.bitmap.y(), 1e-9) << c.rotate;
  }
  // A 20 x 20 square turned by 45 degrees is as wide as its diagonal, while its centre stays put.
  layer.Rotate = 45;
  const QRectF bounds = layer.DocumentBounds();
  EXPECT_NEAR(bounds.width(), 20 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(bounds.center().x(), 110, 1e-9);
}
