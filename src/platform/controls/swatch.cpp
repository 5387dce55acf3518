/*
 * Paints one colour as an outlined square and keeps its accessible description in step: a new
 * colour or a changed tool tip rebuilds the text through the namer that the swatches share.
 */
#include "platform/controls/swatch.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int kSide = 32;
Swatch::ColorNamer colorNamer = &ColorHexText;
}  // namespace

QString ColorHexText(TColor color) {
  return QStringLiteral("$%1").arg(static_cast<std::uint32_t>(color), 8, 16, QChar('0')).toUpper();
}

Swatch::Swatch(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSide, kSide);
  updateDescription();
}

void Swatch::SetBrushColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  updateDescription();
  update();
}

// Null puts the default back, so the pointer stays callable. Text already built follows at that
// swatch's next colour or tool tip change.
void Swatch::SetColorNamer(ColorNamer namer) {
  colorNamer = namer ? namer : &ColorHexText;
}

bool Swatch::event(QEvent* event) {
  if (event->type() == QEvent::ToolTipChange) updateDescription();
  return QWidget::event(event);
}

void Swatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(ColorToQColor(color_));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Swatch::updateDescription() {
  const QString colour = colorNamer(color_);
  setAccessibleDescription(toolTip().isEmpty() ? colour : toolTip() + ": " + colour);
}
