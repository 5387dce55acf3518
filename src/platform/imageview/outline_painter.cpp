/*
 * Outlines are broken into sides, and each side is sampled at steps numbered from its own start.
 * Clipping only picks which step numbers are visited, so it shifts neither pixels nor dashes. The
 * length walked so far passes from side to side, which carries the dash pattern around corners.
 */
#include "platform/imageview/outline_painter.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace {
// The part [low, high] of the line a + t * (b - a), t from 0 to 1, inside rect; false when it
// misses.
bool ClipLine(const QPointF& a, const QPointF& b, const QRectF& rect, double& low, double& high) {
  low = 0;
  high = 1;
  const QPointF d = b - a;
  const auto edge = [&](double direction, double distance) {
    // Parallel to this edge, so the whole line is on one side of it and there is no crossing to
    // divide for.
    if (direction == 0) return distance >= 0;
    const double t = distance / direction;
    // A negative direction enters here and raises low: from x = -10 to 30 with left = 0, t = -10 /
    // -40 = 0.25.
    if (direction < 0)
      low = std::max(low, t);
    else
      high = std::min(high, t);
    return low <= high;
  };
  return edge(-d.x(), a.x() - rect.left()) && edge(d.x(), rect.right() - a.x()) &&
         edge(-d.y(), a.y() - rect.top()) && edge(d.y(), rect.bottom() - a.y());
}
}  // namespace

OutlinePainter::OutlinePainter(QImage& image, const QRect& area)
    : image_(image), area_(area & image.rect()) {}

// One pixel per step along the longer axis, as a plain line drawing does it.
void OutlinePainter::Line(const QPointF& a, const QPointF& b, QRgb colour, const Dashes& dashes,
                          double along) {
  const double length = QLineF(a, b).length();
  const int steps = std::max(
      1, static_cast<int>(std::ceil(std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())))));
  double low = 0;
  double high = 0;
  if (!ClipLine(a, b, QRectF(area_).adjusted(-1, -1, 1, 1), low, high)) return;
  const int first = std::max(0, static_cast<int>(std::floor(low * steps)));
  const int last = std::min(steps, static_cast<int>(std::ceil(high * steps)));
  const int period = dashes.on + dashes.off;
  for (int i = first; i <= last; ++i) {
    if (dashes.on > 0) {
      // Steps become distance, as slanted ones are longer: (0,0) to (30,40) has length 50 in 40
      // steps, 1.25 each.
      const double at = std::fmod(along + dashes.phase + length * i / steps, period);
      if (at >= dashes.on) continue;
    }
    const QPointF p = a + (b - a) * (static_cast<double>(i) / steps);
    const int x = static_cast<int>(std::floor(p.x()));
    const int y = static_cast<int>(std::floor(p.y()));
    // The clip rectangle was widened by a pixel, so points outside the area do get here.
    if (area_.contains(x, y)) reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = colour;
  }
}

void OutlinePainter::Polygon(const QPolygonF& corners, QRgb colour, const Dashes& dashes) {
  double along = 0;
  for (int i = 0; i < corners.size(); ++i) {
    const QPointF a = corners[i];
    const QPointF b = corners[(i + 1) % corners.size()];
    Line(a, b, colour, dashes, along);
    along += QLineF(a, b).length();
  }
}

void OutlinePainter::Ring(const QRect& inner, int distance, QRgb colour, const Dashes& dashes) {
  // QRect's right() is the last pixel inside: columns 10..14 at distance 1 give 9 and 15.
  const double left = inner.left() - distance;
  const double top = inner.top() - distance;
  const double right = inner.right() + distance;
  const double bottom = inner.bottom() + distance;
  Polygon(QPolygonF({{left, top}, {right, top}, {right, bottom}, {left, bottom}}), colour, dashes);
}
