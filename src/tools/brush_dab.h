#pragma once
// Brush and eraser dabs: a circle of the brush size (its radius, in bitmap pixels) around a
// point, painted into the colours and, through a region canvas limited to the circle's box,
// into the alpha channel in the grey of the alpha. Strokes lay dabs along each segment of a
// drag, so that a fast drag draws a line and not a row of dots.
#include <QPoint>
#include <vector>

#include "platform/imaging/color.h"

class Bitmap;

struct BrushDab {
  int size = 1;  // the circle's radius; any value is accepted and clipped to the bitmap
  TColor color = clBlack;
  int alpha = 255;  // 0..255
  bool antialias = true;
  bool gdiPlus = true;  // the antialiased renderer; false: the plain, aliased and opaque one
  bool erase = false;   // the eraser changes the alpha channel only, never the colours
};

// count points evenly along the segment, rounded to pixels: the start left out (it was
// painted before), the end included; just the end when count is below 1.
std::vector<QPoint> PointsAlong(QPoint from, QPoint to, int count);

void PaintBrushDab(Bitmap& bitmap, QPoint centre, const BrushDab& dab);
// Dabs from the segment's start (painted before, so not again) to its end, at most a quarter
// of the size apart and at least one pixel; a segment shorter than that gets its end only.
void PaintBrushStroke(Bitmap& bitmap, QPoint from, QPoint to, const BrushDab& dab);
