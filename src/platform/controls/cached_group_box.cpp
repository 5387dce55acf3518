/*
 * Takes a snapshot of what the box looks like now, redraws the pixmap if that differs from the
 * last drawn look, then copies the exposed rectangles from pixmap to screen.
 */
#include "platform/controls/cached_group_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

CachedGroupBox::CachedGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

CachedGroupBox::Look CachedGroupBox::currentLook() const {
  // The flags use bits 0 to 6 and the alignment starts at bit 8, so they cannot overlap: enabled
  // (1) in the active window (16) gives 17 in the low bits.
  const int state = (isEnabled() ? 1 : 0) | (isChecked() ? 2 : 0) | (hasFocus() ? 4 : 0) |
                    (underMouse() ? 8 : 0) | (isActiveWindow() ? 16 : 0) | (isFlat() ? 32 : 0) |
                    (isCheckable() ? 64 : 0) | (static_cast<int>(alignment()) << 8);
  return {size(), title(), font(), palette().cacheKey(), style(), state, devicePixelRatioF()};
}

void CachedGroupBox::paintEvent(QPaintEvent* event) {
  const Look look = currentLook();
  if (painted_.isNull() || !(look == look_)) {
    paintLook(look.ratio);
    look_ = look;
  }
  QPainter painter(this);
  for (const QRect& r : event->region()) {
    // The source is in the pixmap's device pixels: at ratio 1.5, x 10 and width 20 become 15 and
    // 30.
    const QRectF source(QPointF(r.topLeft()) * look.ratio, QSizeF(r.size()) * look.ratio);
    painter.drawPixmap(r, painted_, source);
  }
}

// What QGroupBox paints itself, on the pixmap instead of the screen.
void CachedGroupBox::paintLook(qreal ratio) {
  painted_ = QPixmap(size() * ratio);
  painted_.setDevicePixelRatio(ratio);
  painted_.fill(Qt::transparent);
  // A painter opened on a pixmap does not start with the widget's font and pen, so both are set by
  // hand.
  QPainter painter(&painted_);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
}
