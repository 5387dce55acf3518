// The GUI thread's part of a recovery write (the snapshot of the layers and the start of the
// worker), on an 8192 x 8192 and a 1024 x 1024 two-layer document, and the first change to a
// layer while the worker still reads its snapshot (the copy-on-write of one tile). The worker's
// encoding is waited for outside the timing. Reported as the large-to-small ratio and as the
// share of the 20 ms that the GUI part may take on the large document, all from one run.
#include <time.h>

#include <QDir>

#include <algorithm>
#include <limits>

#include "app/recovery/recovery.h"
#include "bench_support.h"
#include "platform/io/image_io.h"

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

// The whole cost of a recovery write, on every thread: the process's CPU time from the
// snapshot to the file's end. On a two-layer 8192 x 8192 document whose background holds a
// picture (so that encoding it costs what a real one does), the write after one stroke is
// compared with the first write of the document and with the 0.5 s it may cost.
namespace {

constexpr double kStrokeBudgetSeconds = 0.5;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WriteCpuSeconds(Recovery& recovery) {
  const double start = ProcessCpuSeconds();
  recovery.WriteNow();
  recovery.WaitForWrite();
  return ProcessCpuSeconds() - start;
}

// Smooth gradients with fine noise over them, as a photograph has.
Bitmap Picture(int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) {
      const unsigned noise =
          (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 29;
      line[x] = qRgb((x >> 5) + static_cast<int>(noise), (y >> 5) & 255, ((x + y) >> 6) & 255);
    }
  }
  Bitmap bitmap = Bitmap::FromImage(image);
  bitmap.SetHasAlphaChannel(false);
  return bitmap;
}

// One stroke: a short line of dabs on a layer.
void StrokeOn(Layer& layer) {
  for (int x = 4000; x < 4320; ++x) layer.Image.FillRect(QRect(x, 4000, 10, 10), 0xFF2040C0);
}

// Whether the file holds the layers: where the stroke is and along a few rows across.
bool HoldsDocument(const QString& path, const LayerStack& layers) {
  const LoadResult file = ImageIO::Load(path, true);
  if (!file.Ok || file.Layers.size() != static_cast<std::size_t>(layers.LayersCount()))
    return false;
  for (int i = 0; i < layers.LayersCount(); ++i) {
    const Bitmap& now = layers[i].Image;
    const Bitmap& read = file.Layers[static_cast<std::size_t>(i)].Image;
    for (const QRect& rows : {QRect(0, 3990, now.Width(), 30), QRect(0, 0, now.Width(), 2),
                              QRect(0, now.Height() - 2, now.Width(), 2)})
      if (read.ReadRegion(rows) != now.ReadRegion(rows)) return false;
  }
  return true;
}

void BM_RecoveryWriteAfterOneStroke(benchmark::State& state) {
  double first = 0;
  double afterStroke = 0;
  for (auto _ : state) {
    BenchWindow window(kLargeSide);
    LayerStack& layers = window.form().ImageEnView1->Layers();
    layers[0].Image = Picture(kLargeSide);
    Recovery& recovery = *window.form().ARecovery;
    first = WriteCpuSeconds(recovery);
    StrokeOn(layers[1]);
    afterStroke = WriteCpuSeconds(recovery);
    // The file holds the document as it is now: the stroke and the picture under it.
    if (!HoldsDocument(recovery.FilePath(), layers))
      state.SkipWithError("the recovery file does not hold the document");
  }
  state.counters["cpu_s_first_write"] = first;
  state.counters["cpu_s_after_stroke"] = afterStroke;
  state.counters["after_stroke_vs_first"] = afterStroke / first;
  state.counters["after_stroke_vs_0.5s"] = afterStroke / kStrokeBudgetSeconds;
}
BENCHMARK(BM_RecoveryWriteAfterOneStroke)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first recovery write after the document came from its file or went to it: a two-layer
// 8192 x 8192 picture saved as OpenRaster by our own Save, then one stroke, after the Save and
// after opening that file again; each recovery file read back and compared with the document.
void BM_RecoveryFirstWriteAfterSaveAndOpen(benchmark::State& state) {
  double afterSave = 0;
  double afterOpen = 0;
  for (auto _ : state) {
    BenchWindow window(kLargeSide);
    TForm1& form = window.form();
    LayerStack& layers = form.ImageEnView1->Layers();
    layers[0].Image = Picture(kLargeSide);
    layers[1].Image.FillRect(QRect(100, 100, 300, 40), 0xFF10A010);
    const QString path = QDir::homePath() + "/Documents/picture.ora";
    form.AFileName = path;
    form.WriteDocument(path);
    form.MarkSaved();
    Recovery& recovery = *form.ARecovery;
    StrokeOn(layers[1]);
    afterSave = WriteCpuSeconds(recovery);
    if (!HoldsDocument(recovery.FilePath(), layers))
      state.SkipWithError("the recovery file after the Save does not hold the document");
    form.OpenFile(path);
    StrokeOn(form.ImageEnView1->Layers()[form.ImageEnView1->LayersCurrent()]);
    afterOpen = WriteCpuSeconds(recovery);
    if (!HoldsDocument(recovery.FilePath(), form.ImageEnView1->Layers()))
      state.SkipWithError("the recovery file after the Open does not hold the document");
  }
  state.counters["cpu_s_after_save"] = afterSave;
  state.counters["cpu_s_after_open"] = afterOpen;
  state.counters["after_save_vs_0.5s"] = afterSave / kStrokeBudgetSeconds;
  state.counters["after_open_vs_0.5s"] = afterOpen / kStrokeBudgetSeconds;
}
BENCHMARK(BM_RecoveryFirstWriteAfterSaveAndOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
