// Changing a pen, brush or fill setting never touches a layer, so its cost (handlers plus the
// repaint they ask for) must not grow with the document: a large against a small document.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <chrono>

#include "app/uMain.h"
#include "platform/controls/up_down.h"
#include "platform/imageview/image_view.h"

namespace {
void ResizeDocument(TForm1& form, int side) {
  LayerStack& layers = form.ImageEnView1->Layers();
  for (int i = 0; i < layers.LayersCount(); ++i) {
    layers[i].Image.Resize(side, side, i == 0 ? 0xFFF0F0F0 : 0x00000000);
    layers[i].Width = layers[i].Height = side;
  }
  layers.MarkChanged();
  form.ImageEnView1->Update();
  QCoreApplication::processEvents();
}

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

double SecondsPerRound(int side, int rounds) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  QDir(home.path()).mkpath("Documents");
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  ResizeDocument(form, side);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) ChangeSettings(form, i);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / rounds;
}

void BM_SettingChangeLargeVsSmall(benchmark::State& state) {
  constexpr int kRounds = 200;
  double small = 0;
  double large = 0;
  for (auto _ : state) {
    small = SecondsPerRound(1024, kRounds);
    large = SecondsPerRound(8192, kRounds);
  }
  state.counters["us_per_round_1024"] = small * 1e6;
  state.counters["us_per_round_8192"] = large * 1e6;
  state.counters["ratio"] = large / small;
}
BENCHMARK(BM_SettingChangeLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
