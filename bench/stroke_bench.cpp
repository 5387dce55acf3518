// Laying a stroke's dabs per motion event: along the curve through the points against along
// straight segments between them (the rule strokes had before they followed curves), both
// measured in one run on the same events and the same brush.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "tools/brush_dab.h"
#include "tools/smooth_stroke.h"

namespace {
constexpr int kEvents = 2400;

BrushDab Brush() {
  BrushDab dab;
  dab.size = 10;
  dab.color = clRed;
  return dab;
}

// The dabs of the straight segment from the last point to this one, a quarter of the size
// apart.
std::vector<StrokeDab> StraightDabs(QPoint from, QPoint to, double spacing) {
  const QPoint step = to - from;
  const int count = static_cast<int>(std::ceil(std::hypot(step.x(), step.y()) / spacing));
  std::vector<StrokeDab> dabs;
  for (const QPoint p : PointsAlong(from, to, count)) dabs.push_back({p, 1.0});
  return dabs;
}

double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Event by event, the two ways in turn, each on a bitmap of its own, so that the machine's
// noise falls on both alike.
void Report(benchmark::State& state, const std::vector<QPoint>& events) {
  double straight = 0;
  double curve = 0;
  for (auto _ : state) {
    Bitmap straightBitmap(1024, 1024, 0x00000000);
    Bitmap curveBitmap(1024, 1024, 0x00000000);
    const BrushDab dab = Brush();
    const double spacing = DabSpacing(dab, 1.0);
    SmoothStroke stroke;
    stroke.Start({events.front(), 1.0}, [&](double pressure) { return DabSpacing(dab, pressure); });
    for (std::size_t i = 1; i < events.size(); ++i) {
      straight += Seconds([&] {
        PaintBrushDabs(straightBitmap, StraightDabs(events[i - 1], events[i], spacing), dab);
      });
      curve += Seconds([&] { PaintBrushDabs(curveBitmap, stroke.Add({events[i], 1.0}), dab); });
    }
  }
  const auto moves = static_cast<double>(events.size() - 1);
  state.counters["us_straight"] = straight / moves * 1e6;
  state.counters["us_curve"] = curve / moves * 1e6;
  state.counters["ratio"] = curve / straight;
}

// A fast hand: circles of radius 200 in 24 events each.
void BM_CurveVsStraightFastCircles(benchmark::State& state) {
  std::vector<QPoint> events;
  for (int i = 0; i <= kEvents; ++i) {
    const double a = 2 * std::numbers::pi * i / 24;
    events.emplace_back(512 + static_cast<int>(std::lround(200 * std::cos(a))),
                        512 + static_cast<int>(std::lround(200 * std::sin(a))));
  }
  Report(state, events);
}
BENCHMARK(BM_CurveVsStraightFastCircles)->Iterations(1)->Unit(benchmark::kMillisecond);

// A slow hand: a few pixels per event along a wavy line.
void BM_CurveVsStraightSlowDrag(benchmark::State& state) {
  std::vector<QPoint> events;
  for (int i = 0; i <= kEvents; ++i) {
    events.emplace_back(20 + (i * 3) % 980,
                        512 + static_cast<int>(std::lround(100 * std::sin(i / 15.0))));
  }
  Report(state, events);
}
BENCHMARK(BM_CurveVsStraightSlowDrag)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
