// The pointer readouts on a large and a small document: they read single pixels, so their
// cost must not grow with the document. Reported as a ratio measured in one run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>

#include "app/uMain.h"
#include "platform/imageview/image_view.h"

namespace {

// Seconds per readout on a shown window whose two layers are side x side.
double SecondsPerReadout(int side, int readouts) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  QDir(home.path()).mkpath("Documents");
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  LayerStack& layers = form.ImageEnView1->Layers();
  for (int i = 0; i < layers.LayersCount(); ++i) {
    layers[i].Image.Resize(side, side, i == 0 ? 0xFFF0F0F0 : 0x80102030);
    layers[i].Width = layers[i].Height = side;
  }
  layers.MarkChanged();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < readouts; ++i) {
    form.UpdatePointerReadouts((i * 7919) % side, (i * 104729) % side);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / readouts;
}

void BM_PointerReadoutsLargeVsSmall(benchmark::State& state) {
  constexpr int kReadouts = 20000;
  double small = 0;
  double large = 0;
  for (auto _ : state) {
    small = SecondsPerReadout(1024, kReadouts);
    large = SecondsPerReadout(8192, kReadouts);
  }
  state.counters["us_per_readout_1024"] = small * 1e6;
  state.counters["us_per_readout_8192"] = large * 1e6;
  state.counters["ratio"] = large / small;
}
BENCHMARK(BM_PointerReadoutsLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
