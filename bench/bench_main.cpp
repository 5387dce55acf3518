// Benchmarks run inside one offscreen QApplication, so that widget benchmarks can share the
// binary with the pure imaging ones.
#include <benchmark/benchmark.h>

#include "platform/controls/tarnwick_application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TarnwickApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
