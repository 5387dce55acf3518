// The unsaved-changes check on a large and a small document: it reads one version number per
// layer, so its cost must not grow with the document. Reported as a ratio measured in one run.
#include "bench_support.h"

namespace {
void BM_UnsavedChangesCheckLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, [](int side) {
    BenchWindow window(side);
    Bitmap& drawing = window.form().ImageEnView1->Layers()[1].Image;
    return SecondsPerCall(20000, [&](int i) {
      drawing.SetAlpha(i % Bitmap::kTileSize, 0, i & 255);  // the same tile on both sides
      benchmark::DoNotOptimize(window.form().HasUnsavedChanges());
    });
  });
}
BENCHMARK(BM_UnsavedChangesCheckLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
