// A flood fill through a maze-like region of the same size on a large and a small layer: the
// work must follow the region, not the layer. The ratio is reported as a counter so that one
// run compares like with like.
#include <QRect>

#include "large_vs_small.h"

#include "platform/imaging/layer_stack.h"
#include "platform/imaging/processor.h"

namespace {

constexpr int kMazeSide = kSmallSide;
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

double SecondsPerMazeFill(int side) {
  LayerStack layers;
  Processor proc(layers);
  layers.Current().Image = Bitmap(side, side);
  BuildMaze(layers.Current().Image);
  return SecondsPerCall(
      6, [&](int i) { proc.CastColor(0, 0, i % 2 ? clRed : clBlue, 0, 1, false, -1); });
}

void BM_MazeFillLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, SecondsPerMazeFill);
}
BENCHMARK(BM_MazeFillLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
