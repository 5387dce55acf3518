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

// The radius and alpha of one dab after its pressure.
struct ScaledDab {
  int radius;
  int alpha;
};
ScaledDab Scaled(const BrushDab& dab, double pressure) {
  const PressureScale scale = ScaleFor(dab.pressure, pressure);
  const int r = std::clamp(dab.size, 0, kMaxDabSize);
  const int radius =
      scale.size == 1.0 ? r : std::max(1, static_cast<int>(std::lround(r * scale.size)));
  return {std::min(r, radius), static_cast<int>(std::lround(dab.alpha * scale.alpha))};
}

void PaintDabs(Bitmap& bitmap, std::span<const StrokeDab> dabs, const BrushDab& dab) {
  if (!dab.erase) {
    Canvas colour = Canvas::ColorCanvas(bitmap, dab.antialias, dab.gdiPlus);
    colour.Pen.Style = PenStyle::Clear;
    colour.Brush.Color = dab.color;
    colour.Brush.Style = BrushStyle::Solid;
    for (const StrokeDab& d : dabs) {
      const auto [r, alpha] = Scaled(dab, d.pressure);
      const QPoint c = d.centre;
      colour.Brush.Transparency = alpha;
      colour.Brush.BackTransparency = alpha;
      colour.Ellipse(static_cast<float>(c.x() - r), static_cast<float>(c.y() - r),
                     static_cast<float>(c.x() + r), static_cast<float>(c.y() + r));
    }
  }
  QRect box;
  for (const StrokeDab& d : dabs) {
    const int r = Scaled(dab, d.pressure).radius;
    box |= QRect(d.centre.x() - r, d.centre.y() - r, 2 * r, 2 * r);
  }
  // The alpha channel always goes through the antialiased renderer, whatever the colour
  // canvas uses, so that it receives exactly the brush alpha.
  Canvas channel = Canvas::AlphaCanvas(bitmap, box, dab.antialias, true);
  channel.Pen.Style = PenStyle::Clear;
  channel.Brush.Style = BrushStyle::Solid;
  for (const StrokeDab& d : dabs) {
    const auto [r, alpha] = Scaled(dab, d.pressure);
    const QPoint c = d.centre;
    channel.Pen.Color = AlphaGrey(alpha);
    channel.Brush.Color = AlphaGrey(alpha);
    channel.Ellipse(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
  }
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

PressureScale ScaleFor(PressureUse use, double pressure) {
  if (use == PressureUse::Off) return {};
  const double scale = 0.1 + 0.9 * std::clamp(pressure, 0.0, 1.0);
  const bool size = use == PressureUse::Size || use == PressureUse::SizeAndOpacity;
  const bool alpha = use == PressureUse::Opacity || use == PressureUse::SizeAndOpacity;
  return {size ? scale : 1.0, alpha ? scale : 1.0};
}

double DabSpacing(const BrushDab& dab, double pressure) {
  return std::max(1, Scaled(dab, pressure).radius / 4);
}

void PaintBrushDab(Bitmap& bitmap, QPoint centre, const BrushDab& dab) {
  const StrokeDab one{centre, 1.0};
  PaintDabs(bitmap, std::span(&one, 1), dab);
}

void PaintBrushDabs(Bitmap& bitmap, std::span<const StrokeDab> dabs, const BrushDab& dab) {
  for (std::size_t first = 0; first < dabs.size(); first += kDabsPerCanvas)
    PaintDabs(bitmap, dabs.subspan(first, std::min(kDabsPerCanvas, dabs.size() - first)), dab);
}
