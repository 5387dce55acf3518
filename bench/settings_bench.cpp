// Changing a pen, brush or fill setting never touches a layer, so its cost (handlers plus the
// repaint they ask for) must not grow with the document: a large against a small document.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <ctime>
#include <vector>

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

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Seconds from making the window to its first showing done, with the settings file holding
// `text` (written anew each time: the window's shutdown rewrites it).
double SecondsToShowWith(const QByteArray& text) {
  const QString folder = QDir::homePath() + "/.local/state/Vantrel/Tarnwick";
  QDir().mkpath(folder);
  QFile file(folder + "/Tarnwick.ini");
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return 0;
  file.close();
  // The thread's own processor time: on a busy machine the wall clock mostly measures the
  // others.
  const double start = ThreadSeconds();
  auto form = std::make_unique<TForm1>();
  form->show();
  QCoreApplication::processEvents();
  return ThreadSeconds() - start;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

// The window's start with a recent-files section of 200,000 keys against an empty file: the
// section is read in linear time and only its newest 15 files are kept. The medians of rounds
// that take turns: on a shared machine a single round can take half as long again as the next.
void BM_StartWithLongRecentFilesVsEmpty(benchmark::State& state) {
  const BenchHome home;
  qunsetenv("XDG_STATE_HOME");
  QByteArray longList = "[MostRecentFiles]\n";
  for (int n = 1; n <= 200000; ++n)
    longList +=
        QByteArray::number(n) + "=/home/user/pictures/photo " + QByteArray::number(n) + ".png\n";
  constexpr int kRounds = 11;
  std::vector<double> empty;
  std::vector<double> full;
  for (auto _ : state) {
    SecondsToShowWith({});  // the first window pays for fonts and styles
    for (int i = 0; i < kRounds; ++i) {
      empty.push_back(SecondsToShowWith({}));
      full.push_back(SecondsToShowWith(longList));
    }
  }
  state.counters["ms_empty"] = Median(empty) * 1e3;
  state.counters["ms_200000_keys"] = Median(full) * 1e3;
  state.counters["ratio"] = Median(full) / Median(empty);
}
BENCHMARK(BM_StartWithLongRecentFilesVsEmpty)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
