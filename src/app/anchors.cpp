/*
 * Repositions a child widget whenever its parent is resized, through an event filter on the
 * parent, from the right margin computed at construction.
 */
#include "app/anchors.h"

#include <QEvent>
#include <QWidget>

RightAnchor::RightAnchor(QWidget* child, int designParentWidth, bool stretch)
    : QObject(child),
      child_(child),
      right_margin_(designParentWidth - child->geometry().right() - 1),
      stretch_(stretch) {
  child->parentWidget()->installEventFilter(this);
}

bool RightAnchor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_->parentWidget() && event->type() == QEvent::Resize) place();
  return false;
}

void RightAnchor::place() {
  const int parentWidth = child_->parentWidget()->width();
  QRect g = child_->geometry();
  if (stretch_) {
    // QRect::right() is x + width - 1: with margin 20, a 500-pixel parent gives 479.
    g.setRight(parentWidth - right_margin_ - 1);
  } else {
    g.moveLeft(parentWidth - right_margin_ - g.width());
  }
  child_->setGeometry(g);
}
