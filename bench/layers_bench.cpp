// Layer merges on large documents. A merge costs in proportion to the area the upper layer
// covers, not to the size of the background; a mostly transparent full-size layer costs about
// one pass over the picture and leaves the tiles it does not paint shared.
#include <benchmark/benchmark.h>

#include <QRect>

#include "large_vs_small.h"
#include "platform/imaging/layer_stack.h"

namespace {
constexpr double kMegabyte = 1024.0 * 1024.0;

LayerStack Background(int side) {
  LayerStack stack;
  stack.Current().Image = Bitmap(side, side, 0xFF808080u);
  stack.Current().Width = stack.Current().Height = side;
  return stack;
}

// An opaque 256 x 256 layer placed in the middle of the first 1024 pixels, turned by rotate.
double SecondsPerSmallMerge(int side, double rotate) {
  const LayerStack base = Background(side);
  return SecondsPerCall(20, [&](int) {
    LayerStack stack = base;
    stack.LayersAdd(clRed);
    Layer& layer = stack.Current();
    layer.Image = Bitmap(256, 256, 0xFF0000FFu);
    layer.Width = layer.Height = 256;
    layer.PosX = layer.PosY = 384;
    layer.Rotate = rotate;
    stack.LayersMerge(0, 1);
    benchmark::DoNotOptimize(stack[0].Image.Pixel(500, 500));
  });
}

void BM_MergeSmallLayerLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, [](int side) { return SecondsPerSmallMerge(side, 0); });
}
BENCHMARK(BM_MergeSmallLayerLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MergeTurnedSmallLayerLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, [](int side) { return SecondsPerSmallMerge(side, 30); });
}
BENCHMARK(BM_MergeTurnedSmallLayerLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

// A drawing layer of the whole 8192 x 8192 size with a few strokes, against one full copy of
// the picture through region reads and writes, and the memory the merge adds.
void BM_MergeDrawingLayerVsFullCopy(benchmark::State& state) {
  const LayerStack base = Background(kLargeSide);
  double merge = 0;
  double copy = 0;
  double addedBytes = 0;
  for (auto _ : state) {
    LayerStack stack = base;
    stack.LayersAdd(clWhite);
    Bitmap& drawing = stack.Current().Image;
    drawing.FillAlpha(0);
    for (int i = 0; i < 20; ++i) drawing.FillRect(QRect(i * 400, i * 400, 300, 40), 0xC0FF0000u);
    merge = SecondsPerCall(1, [&](int) { stack.LayersMerge(0, 1); });
    addedBytes = static_cast<double>(stack[0].Image.BytesNotSharedWith(base[0].Image));
    Bitmap target(kLargeSide, kLargeSide);
    const Bitmap& picture = base[0].Image;
    copy = SecondsPerCall(
        1, [&](int) { target.WriteRegion(QPoint(0, 0), picture.ReadRegion(picture.Rect())); });
  }
  state.counters["merge_ms"] = merge * 1e3;
  state.counters["copy_ms"] = copy * 1e3;
  state.counters["ratio"] = merge / copy;
  state.counters["added_MB"] = addedBytes / kMegabyte;
}
BENCHMARK(BM_MergeDrawingLayerVsFullCopy)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
