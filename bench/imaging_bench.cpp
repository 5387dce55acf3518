// The imaging core on a large (8192 x 8192) and a small (1024 x 1024) layer. Each benchmark
// times both cases in one run and reports their ratio as a counter, so that a noisy machine
// compares like with like; undo memory is reported in megabytes.
#include <QRect>
#include <chrono>
#include <utility>
#include <vector>

#include "large_vs_small.h"
#include "photo.h"

#include "platform/imaging/canvas.h"
#include "platform/imaging/layer_stack.h"
#include "platform/imaging/processor.h"
#include "tools/brush_dab.h"
#include "tools/smooth_stroke.h"

namespace {
constexpr int kLarge = kLargeSide;
constexpr double kMegabyte = 1024.0 * 1024.0;

template <class Fn>
double Seconds(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Document {
  LayerStack layers;
  Processor proc{layers};

  explicit Document(int side) {
    layers.Current().Image = Bitmap(side, side, 0x00FFFFFFu);
    layers.Current().Width = layers.Current().Height = side;
  }
  Bitmap& image() { return layers.Current().Image; }
};

// One brush dab as the drawing tools paint it.
void Dab(Bitmap& b, int x, int y, int r) {
  PaintBrushDab(b, {x, y}, {.size = r, .color = clRed, .alpha = 200});
}

QPoint StrokePoint(int i) {
  return QPoint(100 + (i * 37) % 800, 100 + (i * 53) % 800);
}

double SecondsPerDab(int side) {
  Document doc(side);
  return SecondsPerCall(2000, [&](int i) {
    const QPoint p = StrokePoint(i);
    Dab(doc.image(), p.x(), p.y(), 10);
  });
}

void BM_DabLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, SecondsPerDab);
}
BENCHMARK(BM_DabLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveUndoVsFullCopy(benchmark::State& state) {
  constexpr int kSaves = 200;
  for (auto _ : state) {
    Document doc(kLarge);
    const double save = Seconds([&] {
                          for (int i = 0; i < kSaves; ++i) {
                            doc.proc.SaveUndo();
                            doc.image().SetAlpha(i * 40, i * 40, 0);
                          }
                        }) /
                        kSaves;
    Bitmap copy(kLarge, kLarge);
    const double full = Seconds(
        [&] { copy.WriteRegion(QPoint(0, 0), doc.image().ReadRegion(doc.image().Rect())); });
    state.counters["ratio"] = save / full;
  }
}
BENCHMARK(BM_SaveUndoVsFullCopy)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UndoMemoryOf99Strokes(benchmark::State& state) {
  for (auto _ : state) {
    Document doc(kLarge);
    for (int stroke = 0; stroke < 99; ++stroke) {
      doc.proc.SaveUndo(QString("Draw %1").arg(stroke + 1));
      const QPoint start(200 + (stroke * 811) % 7600, 200 + (stroke * 1307) % 7600);
      for (int i = 0; i < 20; ++i) Dab(doc.image(), start.x() + 6 * i, start.y() + 4 * i, 10);
    }
    state.counters["undo_MB"] = doc.proc.UndoMemoryBytes() / kMegabyte;
  }
}
BENCHMARK(BM_UndoMemoryOf99Strokes)->Iterations(1)->Unit(benchmark::kMillisecond);

// The one-pixel brush: a snapshot and one pixel per pointer event.
double SecondsPerPixelEvent(Document& doc, int events) {
  return SecondsPerCall(events, [&](int i) {
    const QPoint p = StrokePoint(i);
    doc.proc.SaveUndo();
    doc.image().SetColor(p.x(), p.y(), 0xFF0000u);
    doc.image().SetAlpha(p.x(), p.y(), 255);
  });
}

void BM_OnePixelStrokeLargeVsSmall(benchmark::State& state) {
  constexpr int kEvents = 500;
  for (auto _ : state) {
    Document small(kSmallSide);
    Document large(kLarge);
    const double smallTime = SecondsPerPixelEvent(small, kEvents);
    const double largeTime = SecondsPerPixelEvent(large, kEvents);
    state.counters["ratio"] = largeTime / smallTime;
    state.counters["undo_MB"] = large.proc.UndoMemoryBytes() / kMegabyte;
  }
}
BENCHMARK(BM_OnePixelStrokeLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

// A rubber-band rectangle step: the layer back from the snapshot, then the shape on both
// channels.
double SecondsPerPreviewStep(int side) {
  Document doc(side);
  doc.proc.SaveUndo("Rectangle 1");
  return SecondsPerCall(300, [&](int i) {
    doc.proc.UndoRect(0, 0, side, side);
    const QRect box(100 + i % 50, 100 + i % 30, 200, 200);
    {
      Canvas colour = Canvas::ColorCanvas(doc.image(), true, true);
      colour.Pen.Width = 5;
      colour.Brush.Style = BrushStyle::Clear;
      colour.Rectangle(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
    }
    Canvas alpha = Canvas::AlphaCanvas(doc.image(), box.adjusted(-5, -5, 5, 5), true, true);
    alpha.Pen.Width = 5;
    alpha.Pen.Color = AlphaGrey(255);
    alpha.Brush.Style = BrushStyle::Clear;
    alpha.Rectangle(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
  });
}

void BM_ShapePreviewLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, SecondsPerPreviewStep);
}
BENCHMARK(BM_ShapePreviewLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CastColorVsOnePass(benchmark::State& state) {
  constexpr int kBand = 64;
  for (auto _ : state) {
    Document doc(kLarge);
    Bitmap& image = doc.image();
    const double pass = Seconds([&] {
      for (int y = 0; y < kLarge; y += kBand) {
        const QRect band(0, y, kLarge, kBand);
        image.WriteRegion(band.topLeft(), image.ReadRegion(band));
      }
    });
    const double fill = Seconds([&] { doc.proc.CastColor(10, 10, clRed, 15, 1, false, 255); });
    state.counters["ratio"] = fill / pass;
  }
}
BENCHMARK(BM_CastColorVsOnePass)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// A stroke of 320 image pixels, dabs at the brush's spacing as a drag lays them, recorded as the
// Draw tool records it.
void RecordedStroke(Document& doc, int stroke, const BrushDab& brush) {
  doc.proc.SaveUndo(QString("Draw %1").arg(stroke + 1));
  const QPoint start(300 + (stroke * 811) % 7400, 300 + (stroke * 1307) % 7400);
  SmoothStroke path;
  path.Start({start}, [&](double pressure) { return DabSpacing(brush, pressure); });
  PaintBrushDab(doc.image(), start, brush);
  std::vector<StrokeDab> dabs = path.Add({start + QPointF(256, 192)});
  for (const StrokeDab& d : path.Finish()) dabs.push_back(d);
  PaintBrushDabs(doc.image(), dabs, brush);
}

// Seconds of Undo (as the window undoes: restore, then drop the entry) and of Redo of `steps`.
std::pair<double, double> UndoAndRedoAll(Document& doc, int steps) {
  const double undo = Seconds([&] {
    for (int i = 0; i < steps; ++i) {
      doc.proc.Undo(true);
      doc.proc.ClearUndo();
    }
  });
  const double redo = Seconds([&] {
    for (int i = 0; i < steps; ++i) doc.proc.Redo();
  });
  return {undo, redo};
}
}  // namespace

// Strokes of 320 image pixels at brush size 10 on an 8192 x 8192 picture (a photo, whose tiles
// are each its own): the memory the undo history keeps per stroke, and Undo and Redo of every
// stroke against the same on a history that keeps whole tiles (what an undo step held before it
// kept only the changed pixels), the two timed in turns over the same strokes.
void BM_UndoMemoryPerStroke(benchmark::State& state) {
  constexpr int kStrokes = 30;
  constexpr int kRounds = 20;
  BrushDab brush;
  brush.size = 10;
  brush.color = clRed;
  brush.alpha = 255;
  for (auto _ : state) {
    Document pixels(kLarge);
    for (int top = 0; top < kLarge; top += Bitmap::kTileSize)
      pixels.image().WriteRows(top, PhotoRows(kLarge, top, Bitmap::kTileSize));
    Document tiles(kLarge);
    tiles.image() = pixels.image();
    tiles.proc.MostTilesKeptAsPixels = 0;
    for (int stroke = 0; stroke < kStrokes; ++stroke) {
      RecordedStroke(pixels, stroke, brush);
      RecordedStroke(tiles, stroke, brush);
    }
    const std::size_t bytes = pixels.proc.UndoMemoryBytes();
    double undo = 0, redo = 0, wholeUndo = 0, wholeRedo = 0;
    // Each history goes first in every other round, so that each follows its own work and the
    // other's equally often.
    for (int round = 0; round < kRounds; ++round) {
      const auto timePixels = [&] {
        const auto [u, r] = UndoAndRedoAll(pixels, kStrokes);
        undo += u;
        redo += r;
      };
      const auto timeTiles = [&] {
        const auto [u, r] = UndoAndRedoAll(tiles, kStrokes);
        wholeUndo += u;
        wholeRedo += r;
      };
      if (round % 2 == 0) timePixels();
      timeTiles();
      if (round % 2 == 1) timePixels();
    }
    const double perStroke = 1000.0 / kStrokes / kRounds;
    state.counters["undo_ms"] = undo * perStroke;
    state.counters["redo_ms"] = redo * perStroke;
    state.counters["whole_tiles_undo_ms"] = wholeUndo * perStroke;
    state.counters["whole_tiles_redo_ms"] = wholeRedo * perStroke;
    state.counters["undo_MB_per_stroke"] = bytes / kMegabyte / kStrokes;
    state.counters["of_allowance"] = bytes / kMegabyte / kStrokes / 0.05;
    state.counters["undo_to_whole_tiles"] = undo / wholeUndo;
    state.counters["redo_to_whole_tiles"] = redo / wholeRedo;
    state.counters["undo_redo_to_whole_tiles"] = (undo + redo) / (wholeUndo + wholeRedo);
  }
}
BENCHMARK(BM_UndoMemoryPerStroke)->Iterations(1)->Unit(benchmark::kMillisecond);
