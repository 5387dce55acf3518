#pragma once
// Counts the paint events a widget gets while the hourglass shows: the window kept painting
// while long work ran.
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "platform/system/cursors.h"

class PaintsUnderHourglass : public QObject {
 public:
  explicit PaintsUnderHourglass(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::Paint && ScreenCursor() == crHourGlass;
    return false;
  }
};
