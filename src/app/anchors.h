#pragma once
// Keeps a child widget at a fixed distance from its parent's right edge, optionally
// stretching it from a fixed left edge, as the window's layout anchors do.
#include <QObject>

class QWidget;

class RightAnchor : public QObject {
 public:
  // The margin is taken from the child's current geometry within the parent's current width.
  RightAnchor(QWidget* child, int designParentWidth, bool stretch);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QWidget* child_;
  int right_margin_;
  bool stretch_;
};
