#pragma once
// Turns the steps of a long operation into percent reports for Processor::OnProgress: a report
// only when the percentage has grown by kStep since the last one, so that a repaint of the
// progress bar never costs more than the work it shows. An empty sink reports nothing.
#include <functional>
#include <utility>

class ProgressReport {
 public:
  static constexpr int kStep = 5;

  explicit ProgressReport(std::function<void(int percent)> sink) : sink_(std::move(sink)) {}

  // done of total steps are finished (total > 0).
  void operator()(long long done, long long total) {
    if (!sink_ || total <= 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent < reported_ + kStep) return;
    reported_ = percent;
    sink_(percent);
  }

 private:
  std::function<void(int)> sink_;
  int reported_ = 0;
};
