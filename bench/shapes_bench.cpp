// A flood fill through a maze-like region of the same size on a large and a small layer: the
// work must follow the region, not the layer. The ratio is reported as a counter so that one
// run compares like with like.
#include <benchmark/benchmark.h>

#include <QRect>
#include <chrono>

#include "platform/imaging/layer_stack.h"
#include "platform/imaging/processor.h"

namespace {

constexpr int kMazeSide = 1024;
constexpr int kCorridor = 8;  // rows per corridor, the last of them wall
constexpr QRgb kWall = 0xFF000000u;

// Corridors across the maze joined at alternate ends, walled off from the rest of the layer.
void BuildMaze(Bitmap& image) {
  image.Fill(0xFFFFFFFFu);
  for (int y = kCorridor - 1, band = 0; y < kMazeSide; y += kCorridor, ++band) {
    const int gap = band % 2 == 0 ? kMazeSide - 1 : 0;
    image.FillRect(QRect(0, y, kMazeSide, 1), kWall);
    image.SetPixel(gap, y, 0xFFFFFFFFu);
  }
  image.FillRect(QRect(kMazeSide, 0, 1, kMazeSide + 1), kWall);
  image.FillRect(QRect(0, kMazeSide, kMazeSide + 1, 1), kWall);
}

double SecondsPerMazeFill(int side, int fills) {
  LayerStack layers;
  Processor proc(layers);
  layers.Current().Image = Bitmap(side, side);
  BuildMaze(layers.Current().Image);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < fills; ++i) proc.CastColor(0, 0, i % 2 ? clRed : clBlue, 0, 1, false, -1);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / fills;
}

void BM_MazeFillLargeVsSmall(benchmark::State& state) {
  constexpr int kFills = 6;
  for (auto _ : state) {
    const double small = SecondsPerMazeFill(kMazeSide, kFills);
    const double large = SecondsPerMazeFill(8192, kFills);
    state.counters["ms_per_fill_1024"] = small * 1e3;
    state.counters["ms_per_fill_8192"] = large * 1e3;
    state.counters["ratio"] = large / small;
  }
}
BENCHMARK(BM_MazeFillLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
