// The pointer readouts on a large and a small document: they read single pixels, so their
// cost must not grow with the document. Reported as a ratio measured in one run.
#include "bench_support.h"

namespace {
void BM_PointerReadoutsLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, [](int side) {
    BenchWindow window(side, 0x80102030);
    return SecondsPerCall(20000, [&](int i) {
      window.form().UpdatePointerReadouts((i * 7919) % side, (i * 104729) % side);
    });
  });
}
BENCHMARK(BM_PointerReadoutsLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
