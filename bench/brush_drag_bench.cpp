// The program's own CPU time per pointer event of a brush drag, measured black-box: the real
// program under Xvfb with a 1024 x 1024 and an 8192 x 8192 picture at 100 % zoom, a 400-event
// drag with the Draw tool sent through the X server at about the pace of a real mouse, and the
// program's CPU time (the run time of its threads in /proc/PID/task/*/schedstat, to the
// nanosecond) before and after it.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <vector>

#include "e2e_steps.h"
#include "large_vs_small.h"
#include "x11_session.h"

namespace {
constexpr int kEvents = 400;
// Window positions: the middle of the image view, the Draw tool's button, and the Fit button
// below the view (pressed twice: on and off again leaves the view at 100 %).
const QPoint kDragCentre(300, 300);
const QPoint kDrawButton(715, 228);
const QPoint kFitButton(503, 786);

// The CPU time of the process's threads, in seconds; negative when it cannot be read. The
// clock ticks of /proc/PID/stat would make a 400-event drag's time exact only to a tenth.
double ProcessCpuSeconds(qint64 pid) {
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (threads.isEmpty()) return -1;
  double seconds = 0;
  for (const QString& thread : threads) {
    QFile schedstat(tasks + "/" + thread + "/schedstat");
    // A thread that ended since the listing has no time left to count.
    if (schedstat.open(QIODevice::ReadOnly))
      seconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
  }
  return seconds;
}

// The CPU time once the program has stopped working: it grew by less than half a millisecond
// (a blinking text cursor's share) over a poll.
double CpuWhenIdle(qint64 pid) {
  double before = ProcessCpuSeconds(pid);
  for (int polls = 0; polls < 100; ++polls) {
    QThread::msleep(300);
    const double now = ProcessCpuSeconds(pid);
    if (now - before < 0.0005) return now;
    before = now;
  }
  return before;
}

// The drag: one loop around a figure of eight, a few pixels per event, a few milliseconds
// apart, all in one xdotool run so that the pace is the X server's, not process start-ups'.
QStringList DragMoves(const QString& window) {
  QStringList args;
  for (int i = 1; i <= kEvents; ++i) {
    const double t = i * 2 * M_PI / kEvents;
    const int x = kDragCentre.x() + static_cast<int>(std::lround(200 * std::sin(t)));
    const int y = kDragCentre.y() + static_cast<int>(std::lround(150 * std::sin(2 * t)));
    args << "mousemove"
         << "--window" << window << QString::number(x) << QString::number(y) << "sleep"
         << "0.004";
  }
  return args;
}

void Click(X11Session& x, const QPoint& at) {
  x.Xdotool({"mousemove", "--window", x.WindowId(), QString::number(at.x()),
             QString::number(at.y()), "click", "1"});
}

// The drag drew at 100 %: the brush's white lies on its path (the right end of the figure of
// eight) and not beside it (below the crossing), where the picture's grey shows.
bool DrewAtFullSize(X11Session& x) {
  const QImage window = x.Grab();
  const QPoint onPath = kDragCentre + QPoint(200, 0);
  const QPoint beside = kDragCentre + QPoint(0, 100);
  return window.valid(onPath) && window.valid(beside) && window.pixel(onPath) == 0xFFFFFFFF &&
         window.pixel(beside) == 0xFFF0F0F0;
}

// Milliseconds of program CPU per motion event, or a negative number when the program could
// not be driven.
double CpuMillisecondsPerEvent(int side) {
  // No crash-recovery write falls into the drag: its cost is measured on its own.
  qputenv("TARNWICK_RECOVERY_DELAY_MS", "3600000");
  X11Session x;
  if (!x.Started()) return -1;
  const QString picture = WriteFilledPicture(x, "drag.png", QSize(side, side), 0xFFF0F0F0);
  // Another build can be measured against this one by naming its program in the environment.
  const QString program = qEnvironmentVariable("TARNWICK_BENCH_PROGRAM", TARNWICK_BINARY);
  if (picture.isEmpty() || !x.LaunchProgramFrom(program, {picture})) return -1;
  const qint64 pid = x.ProgramPid();
  // The window shows before a large picture is read, and clicks during the reading are lost:
  // the caption names the picture once it is read.
  const bool read = X11Session::WaitFor(
      [&] {
        return x.Xdotool({"getwindowname", x.WindowId()}).endsWith(picture);
      },
      60000);
  if (!read) return -1;
  CpuWhenIdle(pid);
  x.Xdotool({"windowfocus", "--sync", x.WindowId()});
  Click(x, kDrawButton);
  for (int i = 0; i < 2; ++i) Click(x, kFitButton);
  x.Xdotool({"mousemove", "--window", x.WindowId(), QString::number(kDragCentre.x()),
             QString::number(kDragCentre.y()), "mousedown", "1"});
  const double start = CpuWhenIdle(pid);
  x.Xdotool(DragMoves(x.WindowId()));
  const double end = CpuWhenIdle(pid);
  x.Xdotool({"mouseup", "1"});
  if (start < 0 || end < 0 || !DrewAtFullSize(x)) return -1;
  return (end - start) * 1000.0 / kEvents;
}

// The middle of a few drags per size, the sizes taken in turns: other work on the machine
// moves a single drag's figure by a quarter either way.
constexpr int kDragsPerSize = 3;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_BrushDragProgramCpuPerEvent(benchmark::State& state) {
  std::vector<double> small;
  std::vector<double> large;
  for (auto _ : state) {
    for (int drag = 0; drag < kDragsPerSize; ++drag) {
      small.push_back(CpuMillisecondsPerEvent(kSmallSide));
      large.push_back(CpuMillisecondsPerEvent(kLargeSide));
    }
  }
  const auto failed = [](double ms) { return ms <= 0; };
  if (std::any_of(small.begin(), small.end(), failed) ||
      std::any_of(large.begin(), large.end(), failed)) {
    state.SkipWithError("the program could not be started, or its drag did not draw at 100 %");
    return;
  }
  const double smallMs = Median(small);
  const double largeMs = Median(large);
  state.counters["ms_per_event_1024"] = smallMs;
  state.counters["ms_per_event_8192"] = largeMs;
  state.counters["ratio"] = largeMs / smallMs;
  // Against the 0.6 ms allowance of a motion event.
  state.counters["of_allowance_1024"] = smallMs / 0.6;
  state.counters["of_allowance_8192"] = largeMs / 0.6;
}
BENCHMARK(BM_BrushDragProgramCpuPerEvent)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
