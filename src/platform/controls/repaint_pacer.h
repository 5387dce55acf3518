#pragma once
// Paints a window at most once per refresh of its screen. Qt runs a whole paint cycle (paint
// the dirty widgets, hand the result to the display server and wait for it) after every event
// that changed something on screen; pointer events come faster than a screen refreshes, so most
// of those cycles would never be seen. A paint asked for within a frame of the last one is held
// back and runs, once, when the frame is due; one asked for after a pause runs at once.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

class RepaintPacer : public QObject {
 public:
  // Paces `window` (a top-level widget), whose child it becomes.
  explicit RepaintPacer(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  qint64 frameNanoseconds() const;
  void paintHeldBack();

  QWidget* window_;
  QElapsedTimer sinceLastPaint_;
  QTimer heldBack_;
  bool delivering_ = false;
};
