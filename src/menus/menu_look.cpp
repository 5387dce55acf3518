#include "menus/menu_look.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "platform/imaging/color.h"

namespace {
constexpr int kGutterWidth = 32;
constexpr int kCaptionX = 40;
constexpr int kCaptionPointSize = 12;
constexpr int kBulletRise = 10;  // the bullet box starts this far above the caption's top
constexpr int kBulletBoxHeight = 42;
constexpr int kSeparatorDrop = 8;  // the line lies this far below a caption's top

// The part of the item's rectangle from x to its right edge.
QRect FromXToRightEdge(int x, const QRect& rect) {
  return {QPoint(x, rect.top()), rect.bottomRight()};
}

// The text with the top-left corner of its cell at topLeft, the cell filled first.
void TextOutOpaque(QPainter& canvas, const QPoint& topLeft, const QString& text,
                   const QColor& textColour, const QColor& cellColour) {
  const QFontMetrics metrics = canvas.fontMetrics();
  canvas.fillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(text), metrics.height())),
                  cellColour);
  canvas.setPen(textColour);
  canvas.drawText(topLeft + QPoint(0, metrics.ascent()), text);
}

// The menu bullet: a black dot a quarter of the box's smaller side across, in its middle.
void DrawMenuBullet(QPainter& canvas, const QRect& box) {
  const double diameter = std::min(box.width(), box.height()) / 4.0;
  QRectF dot(0, 0, diameter, diameter);
  dot.moveCenter(QRectF(box).center());
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(Qt::black);
  canvas.drawEllipse(dot);
  canvas.restore();
}

QString CaptionAsStored(const QString& itemText) {
  QString caption = itemText;
  return caption.replace("&&", "&");
}

// The height of "W": every character of a font has the cell height of the font.
int TextHeight(const QPainter& canvas) {
  return canvas.fontMetrics().height();
}
}  // namespace

int ItemTextTop(const QRect& rect, int textHeight) {
  return rect.top() + (rect.height() - textHeight) / 2;
}

QRect BulletBox(int textTop) {
  return {0, textTop - kBulletRise, kGutterWidth, kBulletBoxHeight};
}

void DrawItemCaption(const QAction* item, QPainter& canvas, const QRect& rect, bool selected,
                     bool bulleted) {
  canvas.fillRect(rect, Qt::white);
  // A disabled item is never highlighted and shows its caption in the grey of disabled text.
  const bool enabled = item->isEnabled();
  const bool highlighted = selected && enabled;
  const QColor bar = highlighted ? Qt::black : Qt::white;
  canvas.fillRect(FromXToRightEdge(kGutterWidth, rect), bar);
  QFont font = canvas.font();
  font.setPointSize(kCaptionPointSize);
  font.setBold(true);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  canvas.setFont(font);
  const int y = ItemTextTop(rect, TextHeight(canvas));
  if (bulleted && item->isChecked()) DrawMenuBullet(canvas, BulletBox(y));
  TextOutOpaque(canvas, {kCaptionX, y}, CaptionAsStored(item->text()),
                enabled ? (highlighted ? Qt::white : Qt::black) : ColorToQColor(clGrayText), bar);
}

void DrawSeparatorItem(QPainter& canvas, const QRect& rect) {
  canvas.fillRect(rect, Qt::white);
  canvas.setPen(QPen(ColorToQColor(clWindowFrame), 1));
  const int y = ItemTextTop(rect, TextHeight(canvas)) + kSeparatorDrop;
  // The line's last pixel is the item's last column.
  canvas.drawLine(kCaptionX, y, rect.right(), y);
}
