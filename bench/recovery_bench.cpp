// The GUI thread's part of a recovery write (the snapshot of the layers and the start of the
// worker), on an 8192 x 8192 and a 1024 x 1024 two-layer document, and the first change to a
// layer while the worker still reads its snapshot (the copy-on-write of one tile). The worker's
// encoding is waited for outside the timing. Reported as the large-to-small ratio and as the
// share of the 20 ms that the GUI part may take on the large document, all from one run.
#include <algorithm>
#include <limits>

#include "app/recovery/recovery.h"
#include "bench_support.h"

namespace {

constexpr double kBudgetSeconds = 0.020;
constexpr int kWrites = 3;

struct GuiPart {
  double snapshot = std::numeric_limits<double>::infinity();
  double firstChange = std::numeric_limits<double>::infinity();
};

// The fastest of a few writes: other work on a shared machine only ever adds time.
GuiPart Measure(int side) {
  BenchWindow window(side, 0x80FF0000);
  Recovery& recovery = *window.form().ARecovery;
  Bitmap& drawing = window.form().ImageEnView1->Layers()[1].Image;
  GuiPart best;
  for (int i = 0; i < kWrites; ++i) {
    drawing.SetPixel(i, 0, 0xFF0000FF);
    best.snapshot = std::min(best.snapshot, SecondsPerCall(1, [&](int) { recovery.WriteNow(); }));
    best.firstChange =
        std::min(best.firstChange,
                 SecondsPerCall(1, [&](int) { drawing.SetPixel(side / 2, side / 2, 0xFF00FF00); }));
    recovery.WaitForWrite();
  }
  return best;
}

void BM_RecoveryGuiPartLargeVsSmall(benchmark::State& state) {
  GuiPart small;
  GuiPart large;
  for (auto _ : state) {
    small = Measure(kSmallSide);
    large = Measure(kLargeSide);
  }
  state.counters["us_1024"] = small.snapshot * 1e6;
  state.counters["us_8192"] = large.snapshot * 1e6;
  state.counters["ratio"] = large.snapshot / small.snapshot;
  state.counters["share_of_20ms"] = large.snapshot / kBudgetSeconds;
  state.counters["first_change_us_8192"] = large.firstChange * 1e6;
}
BENCHMARK(BM_RecoveryGuiPartLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
