// The document steps of the history on a two-layer 8192 x 8192 document: 30 Merge / Undo / Redo
// cycles and 30 Delete / Undo cycles. A step keeps the layers' copy-on-write bitmaps by
// reference, so the cycles must not grow the memory (growth against the document's size), and
// each Undo, Redo and Delete must cost under twice the window's refresh with a whole repaint of
// the view when nothing changed (ratios measured in one run). The merge itself composes the
// layers and is reported beside them.
#include <algorithm>

#include "bench_support.h"
#include "peak_memory.h"

namespace {
constexpr int kCycles = 30;

// The window's refresh after a command, the view composed anew and painted.
void RefreshAndPaint(TForm1& form) {
  form.RefreshAfterChange();
  form.ImageEnView1->viewport()->repaint();
}

void BM_HistoryStepsVsRefresh(benchmark::State& state) {
  double refresh = 0;
  double merge = 0;
  double undoMerge = 0;
  double redoMerge = 0;
  double erase = 0;
  double undoDelete = 0;
  double mergeGrowthShare = 0;
  double deleteGrowthShare = 0;
  for (auto _ : state) {
    BenchWindow window(kLargeSide);
    TForm1& form = window.form();
    ImageView& view = *form.ImageEnView1;
    Bitmap& drawing = view.Layers()[1].Image;
    for (int i = 0; i < 64; ++i)
      drawing.FillRect(QRect(i * kLargeSide / 64, i * kLargeSide / 80, kLargeSide / 10, 24),
                       0xC00000FF);
    form.SelectLayerRow(1);
    RefreshAndPaint(form);
    // A refresh that has nothing new to show, but composes and paints the whole view.
    refresh = SecondsPerCall(kCycles, [&](int) {
      view.ImageChange();
      RefreshAndPaint(form);
    });
    const auto timed = [&](double& total, const std::function<void()>& step) {
      total += SecondsPerCall(1, [&](int) {
        step();
        form.ImageEnView1->viewport()->repaint();
      });
    };
    // Growth of the resident memory from the end of the first cycle to the end of the last.
    const auto cycles = [&](const std::function<void()>& cycle) {
      long afterFirst = 0;
      for (int i = 0; i < kCycles; ++i) {
        cycle();
        if (i == 0) afterFirst = ResetPeak();
      }
      return std::max(0L, ResetPeak() - afterFirst);
    };
    const double documentKb = 2.0 * kLargeSide * kLargeSide * 4 / 1024;
    const long mergeGrowth = cycles([&] {
      timed(merge, [&] { form.MergeLayers1Click(); });
      timed(undoMerge, [&] { form.Undo1Click(); });
      timed(redoMerge, [&] { form.Redo1Click(); });
      form.Undo1Click();  // the two layers again, for the next cycle
      form.SelectLayerRow(1);
    });
    const long deleteGrowth = cycles([&] {
      timed(erase, [&] { form.DeleteLayer1Click(); });
      timed(undoDelete, [&] { form.Undo1Click(); });
      form.SelectLayerRow(1);
    });
    mergeGrowthShare = mergeGrowth / documentKb;
    deleteGrowthShare = deleteGrowth / documentKb;
  }
  state.counters["us_refresh"] = refresh * 1e6;
  state.counters["merge_ratio"] = merge / kCycles / refresh;
  state.counters["undo_merge_ratio"] = undoMerge / kCycles / refresh;
  state.counters["redo_merge_ratio"] = redoMerge / kCycles / refresh;
  state.counters["delete_ratio"] = erase / kCycles / refresh;
  state.counters["undo_delete_ratio"] = undoDelete / kCycles / refresh;
  state.counters["merge_cycles_memory_growth"] = mergeGrowthShare;
  state.counters["delete_cycles_memory_growth"] = deleteGrowthShare;
}
BENCHMARK(BM_HistoryStepsVsRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
