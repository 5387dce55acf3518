#pragma once
// Timing helpers: seconds per call, and the large-against-small report that every size
// benchmark uses, both sizes measured in one run so that a noisy machine compares like with like.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

constexpr int kSmallSide = 1024;
constexpr int kLargeSide = 8192;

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
    small = secondsPerEvent(kSmallSide);
    large = secondsPerEvent(kLargeSide);
  }
  state.counters["us_1024"] = small * 1e6;
  state.counters["us_8192"] = large * 1e6;
  state.counters["ratio"] = large / small;
}
