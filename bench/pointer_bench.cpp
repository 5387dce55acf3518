// Pointer moves with the Draw tool on a large and a small document, and the time to a shown
// window at start-up.
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <functional>

#include "bench_support.h"
#include "platform/controls/speed_button.h"

namespace {
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

// Seconds per pointer move (dab, readouts and the repaint of the damaged area) of a drag
// across the view with the button held.
// Seconds per pointer move (dab or dabs, readouts and the repaint of the damaged area) of a
// drag with the button held through the positions `at` gives.
double SecondsPerDragMove(int side, int moves, const std::function<QPoint(int)>& at) {
  BenchWindow window(side);
  TForm1& form = window.form();
  QTest::mouseClick(form.Draw1, Qt::LeftButton);
  form.BrushSize1->setText("10");
  QWidget* viewport = form.ImageEnView1->viewport();
  SendMouse(viewport, QEvent::MouseButtonPress, at(0), Qt::LeftButton, Qt::LeftButton);
  const double seconds = SecondsPerCall(moves, [&](int i) {
    SendMouse(viewport, QEvent::MouseMove, at(i + 1), Qt::NoButton, Qt::LeftButton);
    QCoreApplication::processEvents();
  });
  SendMouse(viewport, QEvent::MouseButtonRelease, at(moves), Qt::LeftButton, Qt::NoButton);
  return seconds;
}

// A slow drag: a few pixels per event, one dab each.
double SecondsPerMove(int side) {
  return SecondsPerDragMove(side, 300,
                            [](int i) { return QPoint(20 + (i * 7) % 500, 20 + (i * 3) % 400); });
}

void BM_PointerMoveLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, SecondsPerMove);
}
BENCHMARK(BM_PointerMoveLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

// A fast drag: zigzags of about 120 pixels per event, which the stroke fills with dabs.
double SecondsPerFastMove(int side) {
  return SecondsPerDragMove(side, 400,
                            [](int i) { return QPoint(20 + (i % 2) * 120, 20 + (i * 37) % 400); });
}

void BM_FastDragLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, SecondsPerFastMove);
}
BENCHMARK(BM_FastDragLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

double SecondsToShownWindow() {
  BenchHome home;
  QElapsedTimer timer;
  timer.start();
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  return timer.nsecsElapsed() / 1e9;
}

void BM_StartUpBlank(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) seconds = SecondsToShownWindow();
  state.counters["seconds"] = seconds;
}
BENCHMARK(BM_StartUpBlank)->Iterations(3)->Unit(benchmark::kMillisecond);

// The sample image is read from the executable's folder; write an 8192 x 8192 JPEG there for
// the run and remove it afterwards.
void BM_StartUpWithLargeSample(benchmark::State& state) {
  const QString sample = QCoreApplication::applicationDirPath() + "/Eagle.jpg";
  QImage picture(8192, 8192, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  QImageWriter(sample, "jpeg").write(picture);
  double seconds = 0;
  for (auto _ : state) seconds = SecondsToShownWindow();
  QFile::remove(sample);
  state.counters["seconds"] = seconds;
}
BENCHMARK(BM_StartUpWithLargeSample)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
