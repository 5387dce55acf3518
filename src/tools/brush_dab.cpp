#include "tools/brush_dab.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "platform/imaging/bitmap.h"

namespace {
// A dab of this radius covers a bitmap of the largest size from anywhere the pointer can be;
// the limit keeps the box arithmetic far from integer overflow for any typed size.
constexpr int kMaxDabSize = 1 << 20;
// Dabs painted through one read and write of the bitmap, so that a long segment's box stays
// small. Within a batch the colours are painted over the alpha the batch started with.
constexpr std::size_t kDabsPerBatch = 16;
// Antialiased edges may reach a little beyond the circle's box.
constexpr int kEdgeMargin = 2;
// Coverage masks are kept for dabs up to this radius (a mask is the box's size in bytes).
constexpr int kLargestKeptMask = 256;
constexpr std::size_t kKeptMasks = 8;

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

// The circle's box: from centre - r to centre + r, the right and bottom edges left out.
QRect DabBox(QPoint centre, int r) {
  return QRect(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

// How much of each pixel a circle covers (0..255) as the raster engine fills its path, with or
// without antialiasing; the mask's top-left pixel is the bitmap's pixel `origin`.
struct Coverage {
  QImage mask;  // Format_Alpha8
  QPoint origin;
  QRect Rect() const { return QRect(origin, mask.size()); }
};

Coverage Rasterised(QPoint centre, int r, bool antialias, const QRect& area) {
  // Painted white over transparency, a pixel's alpha is exactly the coverage the engine gave it.
  QImage painted(area.size(), QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::transparent);
  {
    QPainter painter(&painted);
    painter.translate(-area.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    QPainterPath circle;
    circle.addEllipse(
        QRectF(QPointF(static_cast<float>(centre.x() - r), static_cast<float>(centre.y() - r)),
               QPointF(static_cast<float>(centre.x() + r), static_cast<float>(centre.y() + r))));
    painter.fillPath(circle, Qt::white);
  }
  return {painted.convertToFormat(QImage::Format_Alpha8), area.topLeft()};
}

// The coverage of a dab at `centre` over `within`, the area its batch paints: for the usual
// sizes one mask per radius, made once and moved into place. The engine's coverage of the
// smallest antialiased circle varies with its place, and a mask of a large one would be large:
// those are rasterised where they lie, from the corner of `within` as the canvases did.
Coverage CoverageOf(QPoint centre, int r, bool antialias, const QRect& within) {
  if (r > kLargestKeptMask || (r == 1 && antialias)) {
    const QRect reach =
        DabBox(centre, r).adjusted(-kEdgeMargin, -kEdgeMargin, kEdgeMargin, kEdgeMargin) & within;
    if (reach.isEmpty()) return {};
    return Rasterised(centre, r, antialias, QRect(within.topLeft(), reach.bottomRight()));
  }
  struct Kept {
    int radius;
    bool antialias;
    Coverage coverage;
  };
  // The most recently used first, so that a stylus's changing sizes drop the rarest.
  thread_local std::vector<Kept> kept;
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
    return k.radius == r && k.antialias == antialias;
  });
  if (found != kept.end()) {
    std::rotate(kept.begin(), found, found + 1);
  } else {
    if (kept.size() == kKeptMasks) kept.pop_back();
    const int side = 2 * (r + kEdgeMargin);
    const QPoint middle(r + kEdgeMargin, r + kEdgeMargin);
    kept.insert(kept.begin(), {r, antialias, Rasterised(middle, r, antialias, {0, 0, side, side})});
  }
  Coverage placed = kept.front().coverage;
  placed.origin = centre - QPoint(r + kEdgeMargin, r + kEdgeMargin);
  return placed;
}

// x * a / 255 on each byte of a premultiplied pixel, rounded as Qt's raster engine rounds.
QRgb ByteMul(QRgb x, uint a) {
  uint t = (x & 0xFF00FFu) * a;
  t = ((t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
  uint u = ((x >> 8) & 0xFF00FFu) * a;
  u = (u + ((u >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
  return t | u;
}

// A premultiplied solid colour over a premultiplied pixel at a coverage, as the raster engine
// blends a fill's spans.
QRgb SourceOver(QRgb pixel, QRgb colour, int coverage) {
  if (coverage == 255 && qAlpha(colour) == 255) return colour;
  if (coverage != 255) colour = ByteMul(colour, static_cast<uint>(coverage));
  return colour + ByteMul(pixel, static_cast<uint>(qAlpha(~colour)));
}

// The dabs of one batch over `area`, with the bitmap's pixels there (ARGB32) to paint into.
struct Batch {
  Batch(std::span<const StrokeDab> d, const BrushDab& b, const QRect& a, QImage p)
      : dabs(d),
        dab(b),
        area(a),
        pixels(std::move(p)),
        bits(reinterpret_cast<QRgb*>(pixels.bits())),
        stride(pixels.bytesPerLine() / static_cast<int>(sizeof(QRgb))) {}
  std::span<const StrokeDab> dabs;
  const BrushDab& dab;
  QRect area;
  QImage pixels;
  QRgb* bits;
  qsizetype stride;

  // Where the pixel (x, y) of the bitmap lies in `pixels`.
  qsizetype Index(int x, int y) const { return (y - area.top()) * stride + (x - area.left()); }

  // Every covered pixel of every dab inside `within`: fn(index of the pixel, coverage, alpha).
  template <class Fn>
  void EachCovered(bool antialias, const QRect& within, Fn fn) const {
    for (const StrokeDab& d : dabs) {
      const auto [r, alpha] = Scaled(dab, d.pressure);
      if (r <= 0) continue;
      const Coverage coverage = CoverageOf(d.centre, r, antialias, within);
      const QRect box = coverage.Rect() & within;
      for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar* row = coverage.mask.constScanLine(y - coverage.origin.y());
        const qsizetype first = Index(box.left(), y);
        for (int x = box.left(); x <= box.right(); ++x) {
          const int c = row[x - coverage.origin.x()];
          if (c != 0) fn(first + (x - box.left()), c, alpha);
        }
      }
    }
  }
};

// The colour pass: each dab's colour blended over the colours (painted as if opaque) with the
// weight of its alpha; under alpha 0, where the colour is hidden, a painted pixel takes the
// brush colour itself instead of a blend with the hidden one.
void PaintColours(Batch& batch) {
  const BrushDab& dab = batch.dab;
  const qsizetype count = batch.Index(batch.area.left(), batch.area.bottom() + 1);
  // The blend with the old colour, and the brush colour alone at full weight.
  std::vector<QRgb> blended(batch.bits, batch.bits + count);
  for (QRgb& b : blended) b |= 0xFF000000u;
  std::vector<QRgb> pure(blended.size(), 0);
  const QRgb opaque = ColorToQRgb(dab.color);
  // The plain renderer draws opaque, as GDI does.
  const bool weighted = dab.gdiPlus;
  int lastAlpha = -1;
  QRgb weightedColour = opaque;
  batch.EachCovered(dab.antialias && dab.gdiPlus, batch.area, [&](qsizetype i, int c, int alpha) {
    if (weighted && alpha != lastAlpha) {
      lastAlpha = alpha;
      weightedColour = qPremultiply(ColorToQRgb(dab.color, std::clamp(alpha, 0, 255)));
    }
    blended[i] = SourceOver(blended[i], weighted ? weightedColour : opaque, c);
    pure[i] = SourceOver(pure[i], opaque, c);
  });
  for (qsizetype i = 0; i < count; ++i) {
    QRgb& pixel = batch.bits[i];
    QRgb colour = blended[i];
    if (qAlpha(pixel) == 0 && qAlpha(pure[i]) != 0 && ((colour ^ pixel) & 0x00FFFFFFu) != 0)
      colour = qUnpremultiply(pure[i]);
    pixel = (pixel & 0xFF000000u) | (colour & 0x00FFFFFFu);
  }
}

// The alpha pass, inside the dabs' boxes: the alpha is a grey level painted opaque, always
// through the antialiased renderer so that it receives exactly the brush alpha.
void PaintAlpha(Batch& batch, const QRect& boxes) {
  batch.EachCovered(batch.dab.antialias, boxes, [&](qsizetype i, int c, int alpha) {
    QRgb& pixel = batch.bits[i];
    const uint grey = static_cast<uint>(std::clamp(alpha, 0, 255));
    const QRgb under = qRgb(qAlpha(pixel), qAlpha(pixel), qAlpha(pixel));
    const int now = qBlue(SourceOver(under, qRgb(grey, grey, grey), c));
    pixel = (pixel & 0x00FFFFFFu) | (static_cast<QRgb>(now) << 24);
  });
}

void PaintDabs(Bitmap& bitmap, std::span<const StrokeDab> dabs, const BrushDab& dab) {
  QRect boxes;
  for (const StrokeDab& d : dabs) boxes |= DabBox(d.centre, Scaled(dab, d.pressure).radius);
  boxes &= bitmap.Rect();
  if (boxes.isEmpty()) return;
  const QRect area =
      dab.erase
          ? boxes
          : boxes.adjusted(-kEdgeMargin, -kEdgeMargin, kEdgeMargin, kEdgeMargin) & bitmap.Rect();
  Batch batch(dabs, dab, area, bitmap.ReadRegion(area));
  if (!dab.erase) PaintColours(batch);
  PaintAlpha(batch, boxes);
  bitmap.WriteRegion(area.topLeft(), batch.pixels);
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
  for (std::size_t first = 0; first < dabs.size(); first += kDabsPerBatch)
    PaintDabs(bitmap, dabs.subspan(first, std::min(kDabsPerBatch, dabs.size() - first)), dab);
}
