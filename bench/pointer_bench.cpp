// Pointer moves with the Draw tool on a large and a small document, and the time to a shown
// window at start-up. Ratios are reported as counters so that one run compares like with like.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include "app/uMain.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"

namespace {
class Session {
 public:
  Session() {
    qputenv("HOME", home_.path().toUtf8());
    QDir(home_.path()).mkpath("Documents");
  }

 private:
  QTemporaryDir home_;
};

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

// Resizes both layers of the shown default document to side x side.
void MakeDocument(TForm1& form, int side) {
  LayerStack& layers = form.ImageEnView1->Layers();
  for (int i = 0; i < layers.LayersCount(); ++i) {
    Layer& layer = layers[i];
    layer.Image.Resize(side, side, i == 0 ? 0xFFF0F0F0 : 0x00000000);
    layer.Width = layer.Height = side;
  }
  layers.MarkChanged();
  form.ImageEnView1->Update();
  QCoreApplication::processEvents();
}

// Seconds per pointer move of a held-button drag across the view.
double SecondsPerMove(int side, int moves) {
  Session session;
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  MakeDocument(form, side);
  QTest::mouseClick(form.Draw1, Qt::LeftButton);
  form.BrushSize1->setText("10");
  QWidget* viewport = form.ImageEnView1->viewport();
  SendMouse(viewport, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < moves; ++i) {
    const QPoint p(20 + (i * 7) % 500, 20 + (i * 3) % 400);
    SendMouse(viewport, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    QCoreApplication::processEvents();  // the repaint of the damaged area
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  SendMouse(viewport, QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);
  return elapsed.count() / moves;
}

void BM_PointerMoveLargeVsSmall(benchmark::State& state) {
  constexpr int kMoves = 300;
  double large = 0;
  double small = 0;
  for (auto _ : state) {
    small = SecondsPerMove(1024, kMoves);
    large = SecondsPerMove(8192, kMoves);
  }
  state.counters["us_per_move_1024"] = small * 1e6;
  state.counters["us_per_move_8192"] = large * 1e6;
  state.counters["ratio"] = large / small;
}
BENCHMARK(BM_PointerMoveLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

double SecondsToShownWindow() {
  Session session;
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
