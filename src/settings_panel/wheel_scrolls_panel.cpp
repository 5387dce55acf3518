#include "settings_panel/wheel_scrolls_panel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>

namespace {
bool TakesTheWheel(const QWidget* w) {
  return qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w);
}

class PanelWheelFilter : public QObject {
 public:
  explicit PanelWheelFilter(QScrollArea* panel) : QObject(panel), panel_(panel) {
    panel->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == panel_) {
      if (event->type() == QEvent::Show) coverControls();
      return false;
    }
    if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus()) return false;
    // Taken from the control and handed to the panel, which scrolls (or, at its end, not).
    QCoreApplication::sendEvent(panel_->viewport(), event);
    event->accept();
    return true;
  }

 private:
  void coverControls() {
    QWidget* content = panel_->widget();
    if (!content) return;
    for (QWidget* w : content->findChildren<QWidget*>()) {
      // A drop-down's list is a window of its own, outside the panel.
      if (!TakesTheWheel(w) || w->window() != panel_->window()) continue;
      w->installEventFilter(this);
      // The wheel would otherwise give the control the focus before the filter sees it.
      if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    }
  }

  QScrollArea* panel_;
};
}  // namespace

void WheelScrollsPanel(QScrollArea* panel) {
  new PanelWheelFilter(panel);
}
