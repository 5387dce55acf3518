#pragma once
// The look the owner-drawn menus share: 12-point bold captions on white, a black bar behind the
// highlighted item, a bullet in a white 32-pixel gutter for a marked item, thin separator lines.
//
// canvas paints the whole menu window; rect is the item's rectangle in it. Horizontal positions
// are x in the menu window (its left edge is 0), not offsets from the item's left edge.
#include <QRect>

class QAction;
class QPainter;

// The top of a text textHeight pixels high, centred in the item; the halving truncates toward
// zero, so a text taller than the item starts above it.
int ItemTextTop(const QRect& rect, int textHeight);

// The box the bullet of a marked item is scaled into, for a caption whose top is textTop: the
// gutter's width, reaching 10 pixels above the caption and 42 pixels down from there.
QRect BulletBox(int textTop);

// An item with a caption: white, with the bar from the gutter to the item's right edge black
// while selected, the caption in the bold 12-point menu font (white on the bar, black on white)
// at x = 40, and for a bulleted item that is checked, the bullet in the gutter. A disabled item
// is drawn unhighlighted with its caption in the grey of disabled text. canvas comes
// with the menu's font. The caption is taken as it was stored: Qt writes a literal "&" as "&&"
// in an item's text, and nothing is read as a mnemonic, so a single "&" is drawn as the
// character it is.
void DrawItemCaption(const QAction* item, QPainter& canvas, const QRect& rect, bool selected,
                     bool bulleted);

// A separator: white, with a one-pixel line in the window frame colour from x = 40 to the item's
// right edge, 8 pixels below where a caption in canvas's font would start.
void DrawSeparatorItem(QPainter& canvas, const QRect& rect);
