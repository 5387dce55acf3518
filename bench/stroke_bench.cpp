// Laying a stroke's dabs per motion event: along the curve through the points against along
// straight segments between them (the rule strokes had before they followed curves), both
// measured in one run on the same events and the same brush.
#include <cmath>
#include <numbers>
#include <vector>

#include "large_vs_small.h"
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

// Straight from the last point to this one, a quarter of the size apart.
double SecondsPerStraightEvent(const std::vector<QPoint>& events) {
  Bitmap bitmap(1024, 1024, 0x00000000);
  const BrushDab dab = Brush();
  const double spacing = DabSpacing(dab, 1.0);
  return SecondsPerCall(static_cast<int>(events.size()) - 1, [&](int i) {
    const QPoint from = events[static_cast<std::size_t>(i)];
    const QPoint to = events[static_cast<std::size_t>(i) + 1];
    const QPoint step = to - from;
    const int count = static_cast<int>(std::ceil(std::hypot(step.x(), step.y()) / spacing));
    std::vector<StrokeDab> dabs;
    for (const QPoint p : PointsAlong(from, to, count)) dabs.push_back({p, 1.0});
    PaintBrushDabs(bitmap, dabs, dab);
  });
}

double SecondsPerCurveEvent(const std::vector<QPoint>& events) {
  Bitmap bitmap(1024, 1024, 0x00000000);
  const BrushDab dab = Brush();
  SmoothStroke stroke;
  stroke.Start({events.front(), 1.0}, [&](double pressure) { return DabSpacing(dab, pressure); });
  return SecondsPerCall(static_cast<int>(events.size()) - 1, [&](int i) {
    PaintBrushDabs(bitmap, stroke.Add({events[static_cast<std::size_t>(i) + 1], 1.0}), dab);
  });
}

void Report(benchmark::State& state, const std::vector<QPoint>& events) {
  double straight = 0;
  double curve = 0;
  for (auto _ : state) {
    straight = SecondsPerStraightEvent(events);
    curve = SecondsPerCurveEvent(events);
  }
  state.counters["us_straight"] = straight * 1e6;
  state.counters["us_curve"] = curve * 1e6;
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
