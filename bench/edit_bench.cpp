// The clipboard through the window's Edit menu. Copy of a whole 8192 x 8192 layer returns at
// once, because the PNG for other programs is made only when one asks for it: reported against
// the 0.1 s it may take. Paste of an 8000 x 6000 PNG, read by our own reader from the
// clipboard's bytes, against reading the same file with ImageIO; both timed in the same
// iterations, the fastest of each.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>

#include "bench_support.h"
#include "photo.h"
#include "platform/io/image_io.h"

namespace {
constexpr double kCopyBudgetSeconds = 0.1;

double Fastest(double so_far, int count, const std::function<void(int)>& step) {
  return std::min(so_far, SecondsPerCall(count, step));
}

void BM_CopyOfLargeLayerAgainstItsBudget(benchmark::State& state) {
  BenchWindow window(kLargeSide, 0x80FF0000u);
  TForm1& form = window.form();
  double copy = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    copy = Fastest(copy, 1, [&](int) { form.Copy1->trigger(); });
    QGuiApplication::clipboard()->clear();
  }
  state.counters["copy_s"] = copy;
  state.counters["ratio"] = copy / kCopyBudgetSeconds;
}
BENCHMARK(BM_CopyOfLargeLayerAgainstItsBudget)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PastePngAgainstOpeningIt(benchmark::State& state) {
  const QTemporaryDir folder;
  const QString path = folder.filePath("picture.png");
  QImageWriter(path, "png").write(PhotoRows(8000, 0, 6000));
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  const QByteArray png = file.readAll();
  BenchWindow window(kLargeSide);
  TForm1& form = window.form();
  double paste = std::numeric_limits<double>::infinity();
  double open = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    open = Fastest(open, 1, [&](int) {
      const LoadResult loaded = ImageIO::Load(path, true);
      benchmark::DoNotOptimize(loaded.Image.Width());
    });
    auto* data = new QMimeData;
    data->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(data);
    paste = Fastest(paste, 1, [&](int) { form.Paste1->trigger(); });
    form.Undo2->trigger();
  }
  state.counters["paste_s"] = paste;
  state.counters["open_s"] = open;
  state.counters["ratio"] = paste / open;
}
BENCHMARK(BM_PastePngAgainstOpeningIt)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
