// Changing a pen, brush or fill setting never touches a layer, so its cost (handlers plus the
// repaint they ask for) must not grow with the document: a large against a small document.
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include "bench_support.h"
#include "platform/controls/up_down.h"

namespace {
// One round of setting changes, each followed by the repaint it asks for.
void ChangeSettings(TForm1& form, int round) {
  form.TrackBarBrushAlpha1->setValue(round % 256);
  QCoreApplication::processEvents();
  form.UpDown3->UpButton()->click();
  QCoreApplication::processEvents();
  form.BrushSize1->setText(QString::number(1 + round % 40));
  QCoreApplication::processEvents();
  if (round % 10 == 0) form.PenOpacity1->setText("0");
}

void BM_SettingChangeLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, [](int side) {
    BenchWindow window(side);
    return SecondsPerCall(200, [&](int i) { ChangeSettings(window.form(), i); });
  });
}
BENCHMARK(BM_SettingChangeLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
