// A dab's damage (21 x 21) and the view's Update with its repaint, on an 8192 x 8192 and a
// 1024 x 1024 document at 100 %: the view must not do whole-image work per update.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "platform/imageview/image_view.h"

namespace {
void SetSide(Layer& layer, int side, QRgb fill) {
  layer.Image = Bitmap(side, side, fill);
  layer.Width = layer.Height = side;
}

// Seconds per dab on a background with a transparent drawing layer of side x side.
double SecondsPerDab(int side, int dabs) {
  ImageView view;
  view.resize(800, 600);
  view.show();
  SetSide(view.Layers()[0], side, 0xFFF0F0F0);
  SetSide(view.Layers()[view.LayersAdd()], side, 0x00000000);
  view.Layers().MarkChanged();
  view.Update();
  QCoreApplication::processEvents();
  Bitmap& drawing = view.IEBitmap();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < dabs; ++i) {
    drawing.FillRect(QRect(20 + (i * 7) % 500, 20 + (i * 3) % 400, 21, 21), 0xC00000FF);
    view.Update();
    QCoreApplication::processEvents();  // the repaint of the damaged area
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / dabs;
}

void BM_ViewDabLargeVsSmall(benchmark::State& state) {
  constexpr int kDabs = 400;
  double small = 0;
  double large = 0;
  for (auto _ : state) {
    small = SecondsPerDab(1024, kDabs);
    large = SecondsPerDab(8192, kDabs);
  }
  state.counters["us_per_dab_1024"] = small * 1e6;
  state.counters["us_per_dab_8192"] = large * 1e6;
  state.counters["ratio"] = large / small;
}
BENCHMARK(BM_ViewDabLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
