/*
 * Filters the window's update requests. The first request, or one at least a frame after the last
 * paint, passes through; an earlier one is swallowed and starts a single-shot timer, which later
 * sends one request in place of those held back.
 */
#include "platform/controls/repaint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// Screens that report no rate, or an odd one, are taken to refresh within this range.
constexpr double kSlowestHz = 30.0;
constexpr double kFastestHz = 240.0;
constexpr double kUsualHz = 60.0;
}  // namespace

RepaintPacer::RepaintPacer(QWidget* window) : QObject(window), window_(window) {
  heldBack_.setSingleShot(true);
  connect(&heldBack_, &QTimer::timeout, this, &RepaintPacer::paintHeldBack);
  window->installEventFilter(this);
}

qint64 RepaintPacer::frameNanoseconds() const {
  const QScreen* screen = window_->screen();
  const double reported = screen ? screen->refreshRate() : 0.0;
  // A rate of 0 or less, or no screen, counts as 60 Hz, giving a frame of 16,666,666 ns.
  const double hz = reported > 0 ? std::clamp(reported, kSlowestHz, kFastestHz) : kUsualHz;
  return static_cast<qint64>(1e9 / hz);
}

bool RepaintPacer::eventFilter(QObject* watched, QEvent* event) {
  // The request sent by paintHeldBack passes through this filter too; delivering_ lets it reach
  // the window instead of being held back again.
  if (watched != window_ || event->type() != QEvent::UpdateRequest || delivering_) return false;
  const qint64 frame = frameNanoseconds();
  if (!heldBack_.isActive() &&
      (!sinceLastPaint_.isValid() || sinceLastPaint_.nsecsElapsed() >= frame)) {
    sinceLastPaint_.start();
    return false;
  }
  if (!heldBack_.isActive()) {
    const qint64 left = frame - sinceLastPaint_.nsecsElapsed();
    // Whole milliseconds, rounded down: 5 ms into a 60 Hz frame leaves 11,666,666 ns, so the timer
    // runs for 11 ms.
    heldBack_.start(static_cast<int>(std::max<qint64>(0, left) / 1000000));
  }
  // Swallows the request. While the timer runs, further ones end here without restarting it, so a
  // steady stream cannot put the paint off.
  return true;
}

void RepaintPacer::paintHeldBack() {
  sinceLastPaint_.start();
  delivering_ = true;
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
  delivering_ = false;
}
