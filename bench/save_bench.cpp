// Saving a large two-layer document through the window, as Save As does: the peak memory of the
// save against the document's own, and its time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>

#include "app/recovery/recovery.h"
#include "bench_support.h"
#include "peak_memory.h"
#include "photo.h"

namespace {

// An 8192 x 8192 photo under a drawing layer with a dozen broad semi-transparent strokes across
// it (about a tenth of its tiles painted).
void MakeDocument(TForm1& form) {
  LayerStack& layers = form.ImageEnView1->Layers();
  Bitmap& photo = layers[0].Image;
  for (int top = 0; top < kLargeSide; top += Bitmap::kTileSize)
    photo.WriteRows(top, PhotoRows(kLargeSide, top, Bitmap::kTileSize));
  for (int stroke = 0; stroke < 12; ++stroke)
    layers[1].Image.FillRect(QRect(0, 300 + stroke * 650, kLargeSide, 60), qRgba(200, 40, 40, 160));
  form.ImageEnView1->Update();
  QCoreApplication::processEvents();
}

// Measured in this process from a fresh start: the document's memory (above the window with
// its empty layers) and the peak while it is written and flattened, both above that footprint,
// and the peak against the whole process before the save. With recoveryDue, the crash-recovery
// write falls due while the save runs: its quiet time is shorter than the save.
void MeasureSavePeak(benchmark::State& state, bool recoveryDue) {
  const QTemporaryDir folder;
  if (recoveryDue) qputenv("TARNWICK_RECOVERY_DELAY_MS", "20");
  for (auto _ : state) {
    BenchWindow window(kLargeSide);
    TForm1& form = window.form();
    const long idle = ResetPeak();
    MakeDocument(form);
    const long withDocument = ResetPeak();
    if (recoveryDue && !form.ARecovery) state.SkipWithError("no crash recovery in this window");
    const auto start = std::chrono::steady_clock::now();
    form.WriteDocument(folder.filePath("large.png"));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (form.ARecovery) form.ARecovery->WaitForWrite();
    const long peak = StatusKilobytes("VmHWM");
    state.counters["peak_to_document"] =
        static_cast<double>(peak - idle) / static_cast<double>(withDocument - idle);
    state.counters["peak_to_before"] =
        static_cast<double>(peak) / static_cast<double>(withDocument);
    state.counters["document_mib"] = static_cast<double>(withDocument - idle) / 1024.0;
    state.counters["save_s"] = seconds.count();
    if (form.ImageEnView1->LayersCount() != 1) state.SkipWithError("not flattened");
  }
  qunsetenv("TARNWICK_RECOVERY_DELAY_MS");
}

void BM_SaveTwoLayerDocumentPeakMemory(benchmark::State& state) {
  MeasureSavePeak(state, false);
}

void BM_SaveWithRecoveryWriteDuePeakMemory(benchmark::State& state) {
  MeasureSavePeak(state, true);
}

}  // namespace

BENCHMARK(BM_SaveTwoLayerDocumentPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithRecoveryWriteDuePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
