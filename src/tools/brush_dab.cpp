#include "tools/brush_dab.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/canvas.h"

namespace {
// A dab of this radius covers a bitmap of the largest size from anywhere the pointer can be;
// the limit keeps the box arithmetic far from integer overflow for any typed size.
constexpr int kMaxDabSize = 1 << 20;
// Dabs painted through one pair of canvases, so that a long segment's box stays small.
constexpr std::size_t kDabsPerCanvas = 16;

std::vector<QPoint> StrokePoints(QPoint from, QPoint to, int size) {
  const double spacing = std::max(1, size / 4);
  const QPoint step = to - from;
  return PointsAlong(from, to,
                     static_cast<int>(std::ceil(std::hypot(step.x(), step.y()) / spacing)));
}

void PaintDabs(Bitmap& bitmap, std::span<const QPoint> centres, const BrushDab& dab) {
  const int r = std::clamp(dab.size, 0, kMaxDabSize);
  if (!dab.erase) {
    Canvas colour = Canvas::ColorCanvas(bitmap, dab.antialias, dab.gdiPlus);
    colour.Pen.Style = PenStyle::Clear;
    colour.Brush.Color = dab.color;
    colour.Brush.Style = BrushStyle::Solid;
    colour.Brush.Transparency = dab.alpha;
    colour.Brush.BackTransparency = dab.alpha;
    for (const QPoint c : centres) {
      colour.Ellipse(static_cast<float>(c.x() - r), static_cast<float>(c.y() - r),
                     static_cast<float>(c.x() + r), static_cast<float>(c.y() + r));
    }
  }
  QRect box;
  for (const QPoint c : centres) box |= QRect(c.x() - r, c.y() - r, 2 * r, 2 * r);
  // The alpha channel always goes through the antialiased renderer, whatever the colour
  // canvas uses, so that it receives exactly the brush alpha.
  Canvas channel = Canvas::AlphaCanvas(bitmap, box, dab.antialias, true);
  channel.Pen.Style = PenStyle::Clear;
  channel.Pen.Color = AlphaGrey(dab.alpha);
  channel.Brush.Style = BrushStyle::Solid;
  channel.Brush.Color = AlphaGrey(dab.alpha);
  for (const QPoint c : centres) channel.Ellipse(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
}
}  // namespace

std::vector<QPoint> PointsAlong(QPoint from, QPoint to, int count) {
  if (count <= 1) return {to};
  const QPoint step = to - from;
  std::vector<QPoint> points;
  points.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    const double t = static_cast<double>(i) / count;
    points.emplace_back(from.x() + static_cast<int>(std::lround(step.x() * t)),
                        from.y() + static_cast<int>(std::lround(step.y() * t)));
  }
  return points;
}

void PaintBrushDab(Bitmap& bitmap, QPoint centre, const BrushDab& dab) {
  PaintDabs(bitmap, std::span(&centre, 1), dab);
}

void PaintBrushStroke(Bitmap& bitmap, QPoint from, QPoint to, const BrushDab& dab) {
  const std::vector<QPoint> points = StrokePoints(from, to, dab.size);
  const std::span<const QPoint> all(points);
  for (std::size_t first = 0; first < all.size(); first += kDabsPerCanvas)
    PaintDabs(bitmap, all.subspan(first, std::min(kDabsPerCanvas, all.size() - first)), dab);
}
