#pragma once
// Shared pieces of the window benchmarks: a shown main window on a fresh HOME whose layers
// have a chosen size, a per-call timer, and the large-against-small report.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

#include "app/uMain.h"
#include "platform/imageview/image_view.h"

// A fresh HOME with its Documents folder, for the life of the object.
class BenchHome {
 public:
  BenchHome() {
    qputenv("HOME", home_.path().toUtf8());
    QDir(home_.path()).mkpath("Documents");
  }

 private:
  QTemporaryDir home_;
};

// Both layers of the default document resized to side x side; the drawing layer gets
// drawingFill (transparent by default).
class BenchWindow {
 public:
  explicit BenchWindow(int side, QRgb drawingFill = 0x00000000) {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QCoreApplication::processEvents();
    LayerStack& layers = form_->ImageEnView1->Layers();
    for (int i = 0; i < layers.LayersCount(); ++i) {
      layers[i].Image.Resize(side, side, i == 0 ? 0xFFF0F0F0 : drawingFill);
      layers[i].Width = layers[i].Height = side;
    }
    layers.MarkChanged();
    form_->ImageEnView1->Update();
    QCoreApplication::processEvents();
  }
  TForm1& form() { return *form_; }

 private:
  BenchHome home_;
  std::unique_ptr<TForm1> form_;
};

// Seconds per call of step(i), i = 0 .. count - 1.
inline double SecondsPerCall(int count, const std::function<void(int)>& step) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) step(i);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / count;
}

// Measures secondsPerEvent on a 1024 and an 8192 document in one run and reports both, in
// microseconds, and their ratio.
inline void ReportLargeVsSmall(benchmark::State& state,
                               const std::function<double(int side)>& secondsPerEvent) {
  double small = 0;
  double large = 0;
  for (auto _ : state) {
    small = secondsPerEvent(1024);
    large = secondsPerEvent(8192);
  }
  state.counters["us_1024"] = small * 1e6;
  state.counters["us_8192"] = large * 1e6;
  state.counters["ratio"] = large / small;
}
