#pragma once
// Draws one layer into the view's back buffer, nearest pixel, with the layer's alpha times its
// opacity over what the buffer already holds.
//
// The screen is sampled, not the bitmap: each screen pixel of the area reads the one bitmap
// pixel under its centre, so that the cost follows the screen area at every zoom and a
// zoomed-out repaint never reads every bitmap pixel.
#include <QImage>
#include <QRect>
#include <QTransform>

#include "platform/imaging/layer.h"

// bitmapToScreen maps the layer's bitmap pixels to the buffer's pixels (the layer's own
// placement, scaling and rotation followed by the view's zoom and scrolling). With
// enableAlpha false the layer is drawn opaque (its opacity too). back must be Format_RGB32.
void CompositeLayer(QImage& back, const QRect& area, const Layer& layer,
                    const QTransform& bitmapToScreen, bool enableAlpha);

// The screen pixels whose centres lie inside an area given in fractional screen coordinates.
QRect ScreenPixels(const QRectF& area);
