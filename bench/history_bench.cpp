// The document steps of the history on a two-layer 8192 x 8192 document: 30 Merge / Undo / Redo
// cycles and 30 Delete / Undo cycles. A step keeps the layers' copy-on-write bitmaps by
// reference, so the cycles must not grow the memory (growth against the document's size), and
// each Undo, Redo and Delete must cost under twice the window's refresh with a whole repaint of
// the view when nothing changed (ratios measured in one run). The merge itself composes the
// layers and is reported beside them.
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "bench_support.h"
#include "peak_memory.h"
#include "photo.h"
#include "platform/controls/speed_button.h"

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

// A press, moves and a release on the view, as the mouse sends them.
void MouseOnView(ImageView& view, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                 Qt::MouseButtons held) {
  QWidget* target = view.viewport();
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

// A Draw stroke of 320 image pixels through the window's own pointer handlers: a press, moves
// every 20 image pixels, a release.
void DrawnStroke(ImageView& view, const QPoint& start) {
  const auto screen = [&](const QPoint& p) {
    return QPoint(view.XBmp2Scr(p.x()), view.YBmp2Scr(p.y()));
  };
  const QPoint step(16, 12);
  MouseOnView(view, QEvent::MouseButtonPress, screen(start), Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= 16; ++i)
    MouseOnView(view, QEvent::MouseMove, screen(start + step * i), Qt::NoButton, Qt::LeftButton);
  MouseOnView(view, QEvent::MouseButtonRelease, screen(start + step * 16), Qt::LeftButton,
              Qt::NoButton);
  QCoreApplication::processEvents();
}

// 30 strokes of 320 image pixels at the Draw tool's default brush (size 10) on an 8192 x 8192
// photo, drawn as the user draws them, at 100 % zoom with the view scrolled to each stroke: on
// the drawing layer (argument 1, where they land by default) or on the photo itself (0).
// Reported: the growth of the resident memory over the strokes as the program leaves it
// (of_allowance: against 1.5 MB), and after freed heap went back to the system; what of it the
// undo history holds, and the growth of the layer's own tile memory (the tiles a stroke on the
// transparent drawing layer touches get storage of their own, packed once it is released:
// content, not history).
void BM_ResidentGrowthOf30Strokes(benchmark::State& state) {
  constexpr int kStrokes = 30;
  const int layer = static_cast<int>(state.range(0));
  for (auto _ : state) {
    qputenv("TARNWICK_RECOVERY_DELAY_MS", "3600000");
    BenchWindow window(kLargeSide);
    TForm1& form = window.form();
    ImageView& view = *form.ImageEnView1;
    Bitmap& photo = view.Layers()[0].Image;
    for (int top = 0; top < kLargeSide; top += Bitmap::kTileSize)
      photo.WriteRows(top, PhotoRows(kLargeSide, top, Bitmap::kTileSize));
    form.SelectLayerRow(layer);
    form.Draw1->click();
    view.SetZoom(100);
    const auto layerBytes = [&] { return view.Layers()[layer].Image.BytesNotSharedWith(Bitmap()); };
    const std::size_t layerBefore = layerBytes();
    QCoreApplication::processEvents();
    const long before = ResetPeak();
    for (int stroke = 0; stroke < kStrokes; ++stroke) {
      const QPoint start(300 + (stroke * 811) % 7400, 300 + (stroke * 1307) % 7400);
      view.horizontalScrollBar()->setValue(start.x() - 100);
      view.verticalScrollBar()->setValue(start.y() - 100);
      QCoreApplication::processEvents();
      DrawnStroke(view, start);
    }
    const long asLeft = StatusKilobytes("VmRSS");
    const long trimmed = ResetPeak();
    const double kMegabyte = 1024.0;
    state.counters["rss_growth_MB"] = (asLeft - before) / kMegabyte;
    state.counters["rss_growth_trimmed_MB"] = (trimmed - before) / kMegabyte;
    state.counters["of_allowance"] = (asLeft - before) / kMegabyte / 1.5;
    state.counters["undo_MB"] = view.Proc().UndoMemoryBytes() / kMegabyte / kMegabyte;
    state.counters["layer_growth_MB"] =
        (double(layerBytes()) - double(layerBefore)) / kMegabyte / kMegabyte;
    state.counters["undo_steps"] = view.Proc().UndoCount();
  }
}
BENCHMARK(BM_ResidentGrowthOf30Strokes)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
}  // namespace
