/*
 * Exercises the undo history and the flood fills on real layers, checking results by pixel, by
 * step count and by memory held. A step is saved before the change it covers. Undo puts the old
 * state back but leaves the step on the stack, so tests that walk the history follow Undo(true)
 * with ClearUndo, and Redo then reverses the move. Steps share unchanged tiles with the layers,
 * which is why bytes not shared reveal what was copied or written. Fills grow from a seed pixel,
 * and a plain breadth-first search supplies the expected region for a long corridor.
 */
#include "platform/imaging/processor.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/imaging/layer_stack.h"
#include "platform/io/io_params.h"

namespace {
// The bytes of one full tile, the unit in which the memory tests state their bounds.
constexpr std::size_t kTileBytes = Bitmap::kTileSize * Bitmap::kTileSize * sizeof(QRgb);

// A layer stack with a processor working on it. The stack must stay declared before the processor,
// which is constructed from it, because members are initialised in declaration order.
struct Document {
  LayerStack layers;
  Processor proc{layers};

  explicit Document(const Bitmap& image) { layers.Current().Image = image; }
  // Looks the layer up on each call, so it follows SetLayersCurrent instead of staying with the
  // first layer.
  Bitmap& image() { return layers.Current().Image; }
};

// Varies all four channels, alpha included, so misplaced pixels or lost alpha show up. qRgba keeps
// the low eight bits of each argument: (80, 20) gives red 240, green 140, blue 68 and alpha 120,
// while red wraps from x = 86 on.
QRgb Pattern(int x, int y) {
  return qRgba(x * 3, y * 7, x ^ y, (x + 2 * y) & 0xFF);
}

Bitmap PatternBitmap(int width, int height) {
  Bitmap b(width, height, 0u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, Pattern(x, y));
  }
  return b;
}

// The caption is built from the count before the save, so the hundredth is "Draw 100". That save
// pushes out "Draw 1", leaving 99 steps with "Draw 2" at index 98. An index outside 0 to 98 gives
// a null string.
TEST(ProcessorTest, LimitDropsTheOldestAndCaptionsCountFromTheNewest) {
  Document doc(Bitmap(10, 10));
  for (int i = 0; i < 100; ++i) doc.proc.SaveUndo(QString("Draw %1").arg(doc.proc.UndoCount() + 1));
  EXPECT_EQ(doc.proc.UndoCount(), 99);
  EXPECT_EQ(doc.proc.UndoCaptions(0), "Draw 100");
  EXPECT_EQ(doc.proc.UndoCaptions(98), "Draw 2");
  EXPECT_EQ(doc.proc.UndoCaptions(99), QString());
  EXPECT_EQ(doc.proc.UndoCaptions(-1), QString());
  doc.proc.ClearUndo();
  EXPECT_EQ(doc.proc.UndoCaptions(0), "Draw 99");
  doc.proc.ClearAllUndo();
  EXPECT_FALSE(doc.proc.CanUndo());
  EXPECT_EQ(doc.proc.Undo(), Processor::UndoResult::Empty);
}

// The step is saved on layer 0, but layer 1 is current when Undo runs, so restoring into the
// current layer would fail here. Clearing the alpha flag as well as the pixels checks that the
// flag returns with them.
TEST(ProcessorTest, UndoRestoresColourAndAlphaExactlyIntoTheRecordedLayer) {
  Document doc(PatternBitmap(150, 90));
  doc.proc.SaveUndo("Draw 1");
  doc.layers.LayersAdd(clWhite);
  doc.layers.SetLayersCurrent(0);
  doc.image().Fill(0x00000000u);
  doc.image().SetHasAlphaChannel(false);
  const Bitmap upper = doc.layers[1].Image;
  doc.layers.SetLayersCurrent(1);
  ASSERT_EQ(doc.proc.Undo(), Processor::UndoResult::Restored);
  EXPECT_EQ(doc.proc.UndoCount(), 1);
  EXPECT_EQ(doc.layers[0].Image.ToImage(), PatternBitmap(150, 90).ToImage());
  EXPECT_TRUE(doc.layers[0].Image.HasAlphaChannel());
  // Zero bytes means the upper layer still shares its tiles with the copy taken before Undo, so
  // nothing was written to it.
  EXPECT_EQ(doc.layers[1].Image.BytesNotSharedWith(upper), 0u);
}

// No ClearUndo is called here: a step whose layer no longer exists leaves the stack within Undo
// itself, so the count is already 0.
TEST(ProcessorTest, UndoOfARemovedLayerIsDroppedAndRestoresNothing) {
  Document doc(Bitmap(50, 50, 0xFFFFFFFFu));
  doc.layers.LayersAdd(clRed);
  doc.proc.SaveUndo("Draw 1");
  doc.layers.LayersRemove(1);
  const Bitmap background = doc.layers[0].Image;
  EXPECT_EQ(doc.proc.Undo(), Processor::UndoResult::LayerGone);
  EXPECT_EQ(doc.proc.UndoCount(), 0);
  EXPECT_EQ(doc.layers[0].Image.BytesNotSharedWith(background), 0u);
  EXPECT_EQ(doc.layers[0].Image.Pixel(3, 3), 0xFFFFFFFFu);
}

TEST(ProcessorTest, UndoRectRestoresOnlyTheRectIntoTheCurrentLayer) {
  Document doc(PatternBitmap(100, 100));
  doc.proc.SaveUndo();
  doc.image().Fill(0xFF000000u);
  doc.proc.UndoRect(60, 50, 20, 10);  // corners in any order, the far ones exclusive
  // The corners (60, 50) and (20, 10) become columns 20 to 59 and rows 10 to 49. Outside them the
  // black fill must remain.
  const QRect r(20, 10, 40, 40);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      ASSERT_EQ(doc.image().Pixel(x, y), r.contains(x, y) ? Pattern(x, y) : 0xFF000000u);
    }
  }
  // UndoRect reads from the newest step without using it up.
  EXPECT_EQ(doc.proc.UndoCount(), 1);
}

// An older step keeps the old pixels its change replaced; the newest still shares the layer's
// tiles and holds only the one its change copied. Undone, the steps hold about those pixels on
// both stacks: Undo and Redo move changed pixels, not the tiles they lie in.
TEST(ProcessorTest, UndoMemoryFollowsThePixelsChanged) {
  Document doc(Bitmap(8192, 8192, 0xFFFFFFFFu));
  constexpr int kSteps = 10;
  constexpr std::size_t kChangeBytes = 20 * 20 * sizeof(QRgb);
  for (int i = 0; i < kSteps; ++i) {
    doc.proc.SaveUndo();
    doc.image().FillRect(QRect(i * 700, 100, 20, 20), 0xFF0000FFu);  // in a tile of its own
  }
  const std::size_t bytes = doc.proc.UndoMemoryBytes();
  // The newest step holds at least one copied tile and the nine older ones at least their 1600
  // replaced bytes each. The upper bound allows double that for bookkeeping, far below a tile for
  // each step.
  EXPECT_GE(bytes, kTileBytes + (kSteps - 1) * kChangeBytes);
  EXPECT_LT(bytes, 2 * kTileBytes + (kSteps - 1) * 2 * kChangeBytes);
  // Each round moves one step to the redo side, newest first. After five rounds squares 9 to 5 are
  // white again and square 4 is still blue.
  for (int i = 0; i < kSteps / 2; ++i) {
    doc.proc.Undo(true);
    doc.proc.ClearUndo();
  }
  EXPECT_LT(doc.proc.UndoMemoryBytes(), kSteps * 2 * kChangeBytes);
  EXPECT_EQ(doc.proc.RedoCount(), kSteps / 2);
  EXPECT_EQ(doc.image().Pixel(5 * 700 + 10, 110), 0xFFFFFFFFu);
  EXPECT_EQ(doc.image().Pixel(4 * 700 + 10, 110), 0xFF0000FFu);
}

// Strokes on two layers with a document step between them, undone one by one and redone: each
// state comes back exactly, with steps that keep whole tiles, steps that keep only the pixels
// their change replaced, and a mix of the two (strokes over one tile and over several).
TEST(ProcessorTest, UndoAndRedoOfStepsThatKeepOnlyTheirChangedPixelsBringBackEveryState) {
  for (const int mostTiles : {0, 1, 256}) {
    SCOPED_TRACE(mostTiles);
    Document doc(PatternBitmap(300, 200));
    doc.proc.MostTilesKeptAsPixels = mostTiles;
    doc.layers.LayersAdd(clWhite);
    // The layer is selected before SaveUndo because the step records the layer that is current at
    // that moment.
    const auto stroke = [&](int layer, int i) {
      doc.layers.SetLayersCurrent(layer);
      doc.proc.SaveUndo(QString::number(i));
      doc.image().FillRect(QRect(10 + i * 23, 5 + i * 11, 30, 12),
                           qRgba(i * 40, 255 - i * 30, 9, 200));
    };
    const auto state = [&] {
      return std::vector<QImage>{doc.layers[0].Image.ToImage(), doc.layers[1].Image.ToImage()};
    };
    std::vector<std::vector<QImage>> states{state()};
    for (int i = 0; i < 8; ++i) {
      // The document step falls between strokes 2 and 3. Its fill covers rows 0 to 39 of the lower
      // layer and so paints over strokes 0 and 2, which undo must bring back.
      if (i == 3) {
        doc.proc.SaveDocumentUndo("Fill");
        doc.layers[0].Image.FillRect(QRect(0, 0, 300, 40), 0xFF102030u);
        states.push_back(state());
      }
      // Strokes 0 to 5 alternate between the layers and 6 and 7 stay on the upper one. There
      // strokes 5, 6 and 7 overlap their neighbours by 7 columns and one row, so a step restored
      // out of turn would show.
      stroke(i < 6 ? i % 2 : 1, i);
      states.push_back(state());
    }
    // Ten states are joined by nine steps, states[k] being the document after k of them. The
    // second cycle undoes steps that have already been through Redo.
    for (int cycle = 0; cycle < 2; ++cycle) {
      for (std::size_t back = states.size() - 1; back > 0; --back) {
        ASSERT_NE(doc.proc.Undo(true), Processor::UndoResult::Empty);
        doc.proc.ClearUndo();
        ASSERT_EQ(state(), states[back - 1]) << "undo to state " << back - 1;
      }
      for (std::size_t forward = 1; forward < states.size(); ++forward) {
        ASSERT_TRUE(doc.proc.Redo());
        ASSERT_EQ(state(), states[forward]) << "redo to state " << forward;
      }
    }
  }
}

// An Undo that is not yet dropped can be repeated; changed pixels never go into a layer that
// changed without a step since they were taken (they would mix two states): that step goes.
TEST(ProcessorTest, ChangedPixelsComeBackOnlyIntoTheStateTheyWereTakenAgainst) {
  Document doc(PatternBitmap(200, 100));
  for (int i = 0; i < 3; ++i) {
    doc.proc.SaveUndo(QString::number(i));
    doc.image().FillRect(QRect(10 + i * 60, 10, 20, 20), 0xFF00FF00u);
  }
  doc.proc.Undo(true);
  doc.proc.ClearUndo();
  // Undo without ClearUndo leaves step 1 in place, so the second call restores the same state
  // again: the middle square is gone and the first one stays.
  ASSERT_EQ(doc.proc.Undo(), Processor::UndoResult::Restored);
  ASSERT_EQ(doc.proc.Undo(), Processor::UndoResult::Restored);
  EXPECT_EQ(doc.image().Pixel(80, 20), Pattern(80, 20));
  EXPECT_EQ(doc.image().Pixel(20, 20), 0xFF00FF00u);
  doc.proc.ClearUndo();
  doc.image().SetPixel(150, 50, 0xFF000000u);  // no step recorded for this
  // LayerGone also answers when the layer still exists but its pixels no longer match what the
  // step was taken against. The step is dropped and the unrecorded pixel survives.
  EXPECT_EQ(doc.proc.Undo(), Processor::UndoResult::LayerGone);
  EXPECT_EQ(doc.proc.UndoCount(), 0);
  EXPECT_EQ(doc.image().Pixel(20, 20), 0xFF00FF00u);
  EXPECT_EQ(doc.image().Pixel(150, 50), 0xFF000000u);
}

// Each of the first eight changes replaces more than the six tiles allowed, yet the newest step
// has to survive so that the last change can still be undone.
TEST(ProcessorTest, BudgetDropsTheOldestButNeverTheNewest) {
  Document doc(Bitmap(1024, 1024, 0xFFFFFFFFu));
  doc.proc.SetUndoMemoryBudget(6 * kTileBytes);
  for (int i = 0; i < 8; ++i) {
    doc.proc.SaveUndo(QString::number(i));
    // 16 tiles of their own, every pixel changed: the steps keep whole tiles.
    QImage band(1024, Bitmap::kTileSize, QImage::Format_ARGB32);
    // The blue channel carries i, so each band differs from the one before it in every pixel.
    for (int y = 0; y < band.height(); ++y)
      for (int x = 0; x < band.width(); ++x) band.setPixel(x, y, qRgb(x & 0xFF, y, i));
    doc.image().WriteRegion(QPoint(0, 0), band);
  }
  EXPECT_EQ(doc.proc.UndoCount(), 1);
  EXPECT_EQ(doc.proc.UndoCaptions(0), "7");
  // Single-pixel changes under a larger budget: several steps now fit, and their total must still
  // stay within it.
  doc.proc.SetUndoMemoryBudget(200 * kTileBytes);
  for (int i = 0; i < 30; ++i) {
    doc.proc.SaveUndo(QString::number(i));
    doc.image().SetPixel(i * 30, 500, 0xFF00FF00u);
  }
  EXPECT_LE(doc.proc.UndoMemoryBytes(), 200 * kTileBytes);
  EXPECT_GT(doc.proc.UndoCount(), 1);
  EXPECT_EQ(doc.proc.UndoCaptions(0), "29");
}

// What a document step must bring back: every layer, its properties and pixels, the current
// layer and the output depth.
struct DocumentShape {
  // Ids are compared too, so a restored layer must be the same layer and not just one that looks
  // alike.
  std::vector<std::uint64_t> ids;
  std::vector<QRect> placements;
  std::vector<QString> names;
  std::vector<bool> visible;
  std::vector<QImage> pixels;
  int current;
  int bits;
  int samples;
  // The defaulted comparison takes in new fields by itself, but ShapeOf has to fill them for that
  // to mean anything.
  bool operator==(const DocumentShape&) const = default;
};

// Takes a snapshot in which one index refers to the same layer in all five vectors. The
// initialisers follow the declaration order of the fields, so reordering the fields means
// reordering them here.
DocumentShape ShapeOf(const LayerStack& layers, const IOParams& params) {
  DocumentShape shape{
      {}, {}, {}, {}, {}, layers.LayersCurrent(), params.BitsPerSample, params.SamplesPerPixel};
  for (int i = 0; i < layers.LayersCount(); ++i) {
    const Layer& l = layers[i];
    shape.ids.push_back(l.Id);
    shape.placements.push_back(QRect(l.PosX, l.PosY, l.Width, l.Height));
    shape.names.push_back(l.Name);
    shape.visible.push_back(l.Visible);
    shape.pixels.push_back(l.Image.ToImage());
  }
  return shape;
}

TEST(ProcessorTest, DocumentStepsAndLayerStepsUndoAndRedoInOneHistory) {
  LayerStack layers;
  IOParams params;
  // The processor is given the output parameters as well, since the document steps below have to
  // bring the depth back.
  Processor proc(layers, params);
  layers.Current().Image = PatternBitmap(130, 70);
  layers.LayersAdd(clRed);
  layers[1].Name = "Upper";
  const DocumentShape start = ShapeOf(layers, params);

  proc.SaveUndo("Draw 1");  // a stroke on the upper layer
  layers[1].Image.Fill(0xFF0000FFu);
  const DocumentShape drawn = ShapeOf(layers, params);
  proc.SaveDocumentUndo("Convert To 8-Bit");  // a depth change that moves the layer too
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 1;
  layers[1].PosX = 17;
  layers[1].Visible = false;
  const DocumentShape converted = ShapeOf(layers, params);
  proc.SaveDocumentUndo("Delete Layer");
  layers.LayersRemove(1);
  const DocumentShape deleted = ShapeOf(layers, params);
  EXPECT_EQ(proc.UndoCaptions(0), "Delete Layer");

  // Each entry is the state from just before a step was saved, newest step first.
  const std::vector<DocumentShape> backwards{converted, drawn, start};
  for (const DocumentShape& expected : backwards) {
    EXPECT_NE(proc.Undo(true), Processor::UndoResult::LayerGone);
    proc.ClearUndo();
    EXPECT_EQ(ShapeOf(layers, params), expected);
  }
  EXPECT_EQ(proc.RedoCount(), 3);
  // Index 0 on the redo side is the step undone last, which is the next one Redo applies.
  EXPECT_EQ(proc.RedoCaptions(0), "Draw 1");
  for (const DocumentShape& expected : {drawn, converted, deleted}) {
    EXPECT_TRUE(proc.Redo());
    EXPECT_EQ(ShapeOf(layers, params), expected);
  }
  EXPECT_EQ(proc.UndoCaptions(0), "Delete Layer");
  EXPECT_FALSE(proc.CanRedo());
}

// Each round deletes the upper layer, undoes, redoes and undoes again, so it ends with both layers
// present. The pixels any step still refers to are then shared with those layers, and the history
// is charged nothing for them.
TEST(ProcessorTest, ADocumentStepHoldsNoPixelsOfItsOwn) {
  LayerStack layers;
  Processor proc(layers);
  layers.Current().Image = Bitmap(2048, 2048, 0xFFFFFFFFu);
  layers.LayersAdd(clWhite);
  for (int i = 0; i < 20; ++i) {
    proc.SaveDocumentUndo("Delete Layer");
    layers.LayersRemove(1);
    proc.Undo(true);
    proc.ClearUndo();
    proc.Redo();
    proc.Undo(true);
    proc.ClearUndo();
  }
  EXPECT_EQ(layers.LayersCount(), 2);
  EXPECT_EQ(proc.UndoMemoryBytes(), 0u);
  // A merge changes one tile of the background: the step then holds that tile and the merged
  // layer, which nothing else holds any more.
  layers[1].Image.Fill(qRgba(0, 0, 0, 0));
  layers[1].Image.SetPixel(5, 5, 0xFF000000u);
  // An empty bitmap has no tiles to share, so this measures all the bytes the upper layer holds,
  // before the merge removes it.
  const std::size_t upperBytes = layers[1].Image.BytesNotSharedWith(Bitmap());
  proc.SaveDocumentUndo("Merge Layers");
  layers.LayersMergeAll();
  EXPECT_GE(proc.UndoMemoryBytes(), kTileBytes + upperBytes);
  EXPECT_LT(proc.UndoMemoryBytes(), 2 * kTileBytes + upperBytes);
}

// A tolerance test bed: a 40 x 20 area of `seed` with its right half at seed + delta.
TEST(ProcessorTest, FillToleranceIsPerChannelAndInclusive) {
  struct Case {
    int tolerance;
    int dr, dg, db;
    bool reached;
  };
  // At tolerance 15 a colour of (115, 85, 115) is reached from the seed's 100s although all three
  // channels differ, while 16 in a single channel stops the fill. Differences are therefore judged
  // separately and not summed.
  const Case cases[] = {{0, 0, 0, 0, true},       {0, 1, 0, 0, false},    {15, 15, -15, 15, true},
                        {15, 16, 0, 0, false},    {15, 0, -16, 0, false}, {15, 0, 0, 16, false},
                        {255, 200, 0, -100, true}};
  for (const Case& c : cases) {
    Bitmap b(40, 20, qRgb(100, 100, 100));
    b.FillRect(QRect(20, 0, 20, 20), qRgb(100 + c.dr, 100 + c.dg, 100 + c.db));
    Document doc(b);
    doc.proc.CastColor(2, 2, clBlue, c.tolerance);
    // Document works on its own copy, so b still holds the original colour to expect where the
    // fill must not arrive. The pixel checked is the far corner of the right half.
    EXPECT_EQ(doc.image().Pixel(39, 19), c.reached ? 0xFF0000FFu : b.Pixel(39, 19))
        << c.tolerance << " " << c.dr << " " << c.dg << " " << c.db;
    EXPECT_EQ(doc.image().Pixel(0, 0), 0xFF0000FFu);
  }
}

// Walls of black on white in a square spiral, one pixel wide, with a one-pixel corridor.
Bitmap Spiral(int side) {
  Bitmap b(side, side, 0xFFFFFFFFu);
  // Each ring lies two pixels inside the last, leaving a corridor one pixel wide between them. For
  // side 301 the rings run from 0 to 74, and the innermost spans 148 to 152.
  for (int ring = 0; 4 * ring + 2 < side; ++ring) {
    const int lo = 2 * ring;
    const int hi = side - 1 - 2 * ring;
    for (int i = lo; i <= hi; ++i) {
      b.SetColor(i, lo, 0);
      b.SetColor(i, hi, 0);
      b.SetColor(hi, i, 0);
      // The left wall starts at lo + 3, which leaves rows lo + 1 and lo + 2 open. Without that gap
      // the corridors would be separate and a fill could not pass inwards.
      if (i > lo + 2) b.SetColor(lo, i, 0);  // the gap leads into the next ring
    }
  }
  return b;
}

// Independent reference: breadth-first search of the pixels equal to the seed's colour.
std::vector<bool> Reachable(const Bitmap& b, int sx, int sy) {
  std::vector<bool> seen(static_cast<std::size_t>(b.Width() * b.Height()), false);
  // Alpha is masked off because the fills ignore it when they choose their region. The seed must
  // lie inside the bitmap, as nothing here checks it.
  const QRgb seed = b.Pixel(sx, sy) & 0xFFFFFFu;
  std::deque<QPoint> queue{QPoint(sx, sy)};
  seen[static_cast<std::size_t>(sy * b.Width() + sx)] = true;
  while (!queue.empty()) {
    const QPoint p = queue.front();
    queue.pop_front();
    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
      const QPoint n = p + d;
      if (!b.Rect().contains(n) || (b.Pixel(n.x(), n.y()) & 0xFFFFFFu) != seed) continue;
      const auto index = static_cast<std::size_t>(n.y() * b.Width() + n.x());
      if (seen[index]) continue;
      // Marked when queued, not when taken out, so a pixel with several reached neighbours enters
      // the queue once.
      seen[index] = true;
      queue.push_back(n);
    }
  }
  return seen;
}

TEST(ProcessorTest, FillFollowsASpiralCorridorCompletely) {
  const Bitmap spiral = Spiral(301);
  const std::vector<bool> reachable = Reachable(spiral, 1, 1);
  Document doc(spiral);
  doc.proc.CastColor(1, 1, clRed, 0);
  int filled = 0;
  for (int y = 0; y < 301; ++y) {
    for (int x = 0; x < 301; ++x) {
      const bool in = reachable[static_cast<std::size_t>(y * 301 + x)];
      filled += in;
      // Both directions are checked: reachable pixels must be red, and walls must keep their exact
      // old value.
      ASSERT_EQ(doc.image().Pixel(x, y), in ? 0xFFFF0000u : spiral.Pixel(x, y)) << x << "," << y;
    }
  }
  EXPECT_GT(filled, 20000);  // the corridor winds through most of the square
}

// The two white pixels are joined only through (5, 4) and (4, 5), which are black, so the fill
// must stop at the first.
TEST(ProcessorTest, FillIsFourConnected) {
  Bitmap b(10, 10, 0xFF000000u);
  b.SetColor(4, 4, 0xFFFFFF);
  b.SetColor(5, 5, 0xFFFFFF);  // touches (4, 4) only at a corner
  Document doc(b);
  doc.proc.CastColor(4, 4, clRed, 0);
  EXPECT_EQ(doc.image().Pixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(doc.image().Pixel(5, 5), 0xFFFFFFFFu);
}

// The seeds lie one pixel beyond each of the four edges. With tolerance 255 on a plain white
// bitmap, a seed moved back inside would flood everything and be noticed.
TEST(ProcessorTest, FillSeedOutsideTheBitmapChangesNothing) {
  for (const QPoint seed : {QPoint(-1, 0), QPoint(0, -1), QPoint(30, 0), QPoint(0, 20)}) {
    Document doc(Bitmap(30, 20, 0xFFFFFFFFu));
    const Bitmap before = doc.image();
    int finished = 0;
    doc.proc.OnFinishWork = [&] { ++finished; };
    doc.proc.CastColor(seed.x(), seed.y(), clRed, 255, 1, false, 0);
    doc.proc.CastAlpha(seed.x(), seed.y(), 0, 255);
    EXPECT_EQ(doc.image().BytesNotSharedWith(before), 0u);
    // OnFinishWork is still called once for each fill that had nothing to do, so a caller waiting
    // for it is not left hanging.
    EXPECT_EQ(finished, 2);
  }
}

// The two halves share a colour but not their alpha, so the fill crosses between them. CastColor
// leaves alpha at 0 or 255 as it was, and CastAlpha writes 77, which is 0x4D, while leaving the
// green alone.
TEST(ProcessorTest, AlphaTakesNoPartInTheRegionAndEachCastKeepsTheOtherChannel) {
  Bitmap b(20, 10, 0xFF808080u);
  b.FillRect(QRect(10, 0, 10, 10), 0x00808080u);  // same colour, transparent
  b.SetPixel(0, 9, 0x40102030u);                  // another colour
  Document doc(b);
  doc.proc.CastColor(0, 0, clLime, 0);
  EXPECT_EQ(doc.image().Pixel(19, 0), 0x0000FF00u);
  EXPECT_EQ(doc.image().Pixel(0, 0), 0xFF00FF00u);
  doc.proc.CastAlpha(0, 0, 77, 0);
  EXPECT_EQ(doc.image().Pixel(19, 5), 0x4D00FF00u);
  EXPECT_EQ(doc.image().Pixel(0, 9), 0x40102030u);
  // With a colour as its last argument CastAlpha writes both, giving opaque blue.
  doc.proc.CastAlpha(0, 0, 255, 0, 1, false, clBlue);
  EXPECT_EQ(doc.image().Pixel(5, 5), 0xFF0000FFu);
}

TEST(ProcessorTest, LargeFillsReportRisingProgressAndFinishOnce) {
  Document doc(Bitmap(300, 600, 0xFFFFFFFFu));
  std::vector<int> progress;
  int finished = 0;
  doc.proc.OnProgress = [&](int percent) { progress.push_back(percent); };
  doc.proc.OnFinishWork = [&] { ++finished; };
  doc.proc.CastColor(5, 5, clRed, 0);
  ASSERT_GE(progress.size(), 10u);
  // is_sorted accepts equal neighbours, so a percentage may be reported twice but must not fall.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(progress.back(), 100);
  EXPECT_EQ(finished, 1);
}

// With tolerance 10, (110, 90, 100) lies exactly on the limit in two channels and is keyed, while
// red 111 is one too far. Keyed pixels lose their alpha but keep their colour.
TEST(ProcessorTest, SetTransparentColorsKeysByPerChannelTolerance) {
  Bitmap b(4, 1, 0xFF000000u);
  b.SetColor(0, 0, qRgb(100, 100, 100));
  b.SetColor(1, 0, qRgb(110, 90, 100));
  b.SetColor(2, 0, qRgb(111, 100, 100));
  Document doc(b);
  doc.proc.SetTransparentColors(RGBToColor(100, 100, 100), 10);
  EXPECT_EQ(doc.image().Pixel(0, 0), qRgba(100, 100, 100, 0));
  EXPECT_EQ(doc.image().Pixel(1, 0), qRgba(110, 90, 100, 0));
  EXPECT_EQ(doc.image().Alpha(2, 0), 255);
  EXPECT_EQ(doc.image().Alpha(3, 0), 255);
}

}  // namespace
