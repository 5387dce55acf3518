#pragma once
// The look the owner-drawn menus share: 12-point bold captions on white, a black bar behind the
// highlighted item, a bullet in a white 32-pixel gutter for a marked item, thin separator lines.
//
// canvas paints the whole menu window; item is the item's rectangle in it. Horizontal positions
// are x in the menu window (its left edge is 0), not offsets from the item's left edge.
#include <QRect>
#include <QString>

class QPainter;

// The caption as it was stored: Qt writes a literal "&" as "&&" in an item's text. Nothing is
// read as a mnemonic, so a single "&" is drawn as the character it is.
QString CaptionAsStored(const QString& itemText);

// The top of a text textHeight pixels high, centred in the item; the halving truncates toward
// zero, so a text taller than the item starts above it.
int ItemTextTop(const QRect& item, int textHeight);

// The box the bullet of a marked item is scaled into, for a caption whose top is textTop: the
// gutter's width, reaching 10 pixels above the caption and 42 pixels down from there.
QRect BulletBox(int textTop);

// A caption item: white, with the bar from the gutter to the item's right edge black while
// selected, the caption in bold 12-point menu font (white on the bar, black on white) at x = 40,
// and with bullet, the bullet in the gutter. canvas comes with the menu's font.
void DrawCaptionItem(QPainter& canvas, const QRect& item, const QString& caption, bool selected,
                     bool bullet);

// A separator: white, with a one-pixel line in the window frame colour from x = 40 to the item's
// right edge, 8 pixels below where a caption in canvas's font would start.
void DrawSeparatorItem(QPainter& canvas, const QRect& item);
