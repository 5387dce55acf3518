#pragma once
// One-pixel outlines set straight into the view's back buffer, so that repainting any part of
// the screen gives exactly the pixels that repainting all of it gives: each pixel of a line
// and whether it lies on a dash depend on the line alone, never on the repainted area (a
// painter's own clipping moves the start of a cut line and restarts its dashes there).
//
// Coordinates are screen pixels: the point (x, y) lies in pixel (floor x, floor y).
#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <QRgb>

struct Dashes {
  int on = 0;  // pixels drawn; 0 draws a solid line
  int off = 0;
  double phase = 0;  // how far the pattern has moved along the outline, in pixels
};

class OutlinePainter {
 public:
  // Draws into the part `area` of image (Format_RGB32).
  OutlinePainter(QImage& image, const QRect& area);
  // A closed outline through the corners.
  void Polygon(const QPolygonF& corners, QRgb colour, const Dashes& dashes = {});
  // The ring `distance` pixels outside a rectangle of screen pixels.
  void Ring(const QRect& inner, int distance, QRgb colour, const Dashes& dashes = {});

 private:
  // The line from a to b; `along` is the pattern's position at a.
  void Line(const QPointF& a, const QPointF& b, QRgb colour, const Dashes& dashes, double along);

  QImage& image_;
  QRect area_;
};
