#pragma once
// Where the main window goes on the screens connected now. Rectangles are in the screens'
// virtual desktop coordinates, in device-independent pixels, as QWidget geometry uses them.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The available areas of the connected screens, the primary screen's first; empty without
// any screen.
QList<QRect> ScreenAreas();

// size at most as large as area, but not below minimum (nor below 1 x 1).
QSize FitSize(const QSize& size, const QRect& area, const QSize& minimum);

// The rectangle of that size centred on area.
QRect CentredOn(const QSize& size, const QRect& area);

// A stored placement brought onto the screens: onto the area it overlaps most (the first
// area when it overlaps none, as for a screen that is gone), fitted to that area's size and
// moved so that it lies inside it; a window wider or taller than the area (its minimum)
// keeps the area's left or top edge. Without any area the placement stays as it is.
QRect PlaceOnScreens(const QPoint& topLeft, const QSize& size, const QList<QRect>& areas,
                     const QSize& minimum);
