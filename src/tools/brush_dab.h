#pragma once
// Brush and eraser dabs: a circle of the brush size (its radius, in bitmap pixels) around a
// point, painted into the colours and, inside the circle's box, into the alpha channel in the
// grey of the alpha, pixel for pixel as a colour canvas and an alpha region canvas paint it
// (platform/imaging/canvas.h), but written straight into the bitmap from coverage masks that
// the raster engine makes once per radius. Strokes lay dabs along the drag's path
// (tools/smooth_stroke.h), so that a fast drag draws a line and not a row of dots.
#include <QPoint>
#include <span>
#include <vector>

#include "platform/imaging/color.h"
#include "tools/smooth_stroke.h"

class Bitmap;

// What a stylus's pressure shapes: at full pressure the brush is as set, at the lightest touch
// a tenth of it.
enum class PressureUse { Off, Size, Opacity, SizeAndOpacity };
struct PressureScale {
  double size = 1.0;
  double alpha = 1.0;
};
PressureScale ScaleFor(PressureUse use, double pressure);

struct BrushDab {
  int size = 1;  // the circle's radius; any value is accepted and clipped to the bitmap
  TColor color = clBlack;
  int alpha = 255;  // 0..255
  bool antialias = true;
  bool gdiPlus = true;  // the antialiased renderer; false: the plain, aliased and opaque one
  bool erase = false;   // the eraser changes the alpha channel only, never the colours
  PressureUse pressure = PressureUse::Off;
};

// count points evenly along the segment, rounded to pixels: the start left out (it was
// painted before), the end included; just the end when count is below 1.
std::vector<QPoint> PointsAlong(QPoint from, QPoint to, int count);

// The distance between a stroke's dabs: a quarter of the dab's size, at least one pixel.
double DabSpacing(const BrushDab& dab, double pressure);

void PaintBrushDab(Bitmap& bitmap, QPoint centre, const BrushDab& dab);
// Each dab at its place, its size and alpha scaled by its pressure as dab.pressure says.
void PaintBrushDabs(Bitmap& bitmap, std::span<const StrokeDab> dabs, const BrushDab& dab);
