#pragma once
// The area, in device pixels, that a recorded picture would touch when played: pens, fills,
// images and text alike (QPicture::boundingRect leaves text out).
#include <QPicture>
#include <QRect>

QRect PaintedBounds(const QPicture& picture);
