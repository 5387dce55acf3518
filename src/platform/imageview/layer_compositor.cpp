#include "platform/imageview/layer_compositor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// A non-premultiplied colour with weight alpha over an opaque one.
QRgb Over(QRgb source, int alpha, QRgb below) {
  if (alpha >= 255) return source | 0xFF000000u;
  const auto mix = [alpha](int s, int d) { return (s * alpha + d * (255 - alpha) + 127) / 255; };
  return qRgb(mix(qRed(source), qRed(below)), mix(qGreen(source), qGreen(below)),
              mix(qBlue(source), qBlue(below)));
}

// How a layer's pixels take part: their own alpha (or none, when the view shows alpha as
// opaque) times the layer's opacity (0..255).
struct Weight {
  bool enableAlpha;
  int opacity;
};

void Blend(QRgb& target, QRgb pixel, Weight w) {
  const int own = w.enableAlpha ? qAlpha(pixel) : 255;
  const int alpha = w.opacity == 255 ? own : (own * w.opacity + 127) / 255;
  if (alpha != 0) target = Over(pixel, alpha, target);
}

// The pixels of a bitmap area, read at once when that is not more than `most` pixels, else one
// by one (zoomed out, where most of the area falls between the sampled pixels).
class SourcePixels {
 public:
  SourcePixels(const Bitmap& bitmap, const QRect& area, long long most)
      : bitmap_(bitmap), origin_(area.topLeft()) {
    if (1LL * area.width() * area.height() > most) return;
    region_ = bitmap.ReadRegion(area);
    bits_ = region_.constBits();
    stride_ = region_.bytesPerLine();
  }
  // (x, y) must lie inside the area.
  QRgb At(int x, int y) const {
    if (!bits_) return bitmap_.Pixel(x, y);
    return reinterpret_cast<const QRgb*>(bits_ + (y - origin_.y()) * stride_)[x - origin_.x()];
  }

 private:
  const Bitmap& bitmap_;
  QPoint origin_;
  QImage region_;
  const uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
};

// The rows of a bitmap area, read a band at a time as they are asked for: the copy stays the
// size of a band, whatever the area composed. Bands start at multiples of their height.
class BandedRows {
 public:
  BandedRows(const Bitmap& bitmap, const QRect& area, int bandHeight)
      : bitmap_(bitmap), area_(area), bandHeight_(bandHeight) {}
  // Row y of the area (inside it), indexed from its left edge.
  const QRgb* Row(int y) {
    if (y < top_ || y >= top_ + band_.height()) {
      const int start = y - y % bandHeight_;
      top_ = std::max(area_.top(), start);
      const int bottom = std::min(area_.bottom(), start + bandHeight_ - 1);
      band_ = bitmap_.ReadRegion(QRect(area_.left(), top_, area_.width(), bottom - top_ + 1));
    }
    return reinterpret_cast<const QRgb*>(band_.constScanLine(y - top_));
  }

 private:
  const Bitmap& bitmap_;
  QRect area_;
  int bandHeight_;
  int top_ = 0;
  QImage band_;
};

// For each screen position first..last along one axis, the bitmap pixel under the position's
// centre, or -1 where the layer does not cover it; screen = scale * bitmap + offset.
std::vector<int> SampleAxis(int first, int last, double offset, double scale, int bitmapSize) {
  std::vector<int> map;
  map.reserve(static_cast<std::size_t>(std::max(0, last - first + 1)));
  for (int s = first; s <= last; ++s) {
    const double b = std::floor((s + 0.5 - offset) / scale);
    map.push_back(b >= 0 && b < bitmapSize ? static_cast<int>(b) : -1);
  }
  return map;
}

// Smallest and largest covered entry of a SampleAxis map (-1, -1 when none is covered).
std::pair<int, int> CoveredSpan(const std::vector<int>& map) {
  int low = -1;
  int high = -1;
  for (const int v : map) {
    if (v < 0) continue;
    low = low < 0 ? v : std::min(low, v);
    high = std::max(high, v);
  }
  return {low, high};
}

// Layers that are only scaled and moved: one bitmap column per screen column and one bitmap
// row per screen row, computed once for the area. The rows are read a tile row at a time.
// Zoomed out, only the bitmap rows that are shown are read, each on its own (copying a row
// costs far less than looking up its pixels one by one), unless even a row is much wider than
// the screen.
void CompositeAxisAligned(QImage& back, const QRect& area, const Bitmap& bitmap,
                          const QTransform& t, Weight weight) {
  const std::vector<int> columns =
      SampleAxis(area.left(), area.right(), t.dx(), t.m11(), bitmap.Width());
  const std::vector<int> rows =
      SampleAxis(area.top(), area.bottom(), t.dy(), t.m22(), bitmap.Height());
  const auto [x0, x1] = CoveredSpan(columns);
  const auto [y0, y1] = CoveredSpan(rows);
  if (x0 < 0 || y0 < 0) return;
  const bool everyRow = 1LL * (x1 - x0 + 1) * (y1 - y0 + 1) <= 1LL * area.width() * area.height();
  const bool readRows = everyRow || x1 - x0 + 1 <= 16 * area.width();
  BandedRows source(bitmap, QRect(QPoint(x0, y0), QPoint(x1, y1)),
                    everyRow ? Bitmap::kTileSize : 1);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const int by = rows[j];
    if (by < 0) continue;
    const QRgb* row = readRows ? source.Row(by) : nullptr;
    QRgb* line =
        reinterpret_cast<QRgb*>(back.scanLine(area.top() + static_cast<int>(j))) + area.left();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int bx = columns[i];
      if (bx < 0) continue;
      Blend(line[i], row ? row[bx - x0] : bitmap.Pixel(bx, by), weight);
    }
  }
}

// Turned layers: each screen pixel's centre is taken back through the inverse transform,
// stepping along the row.
void CompositeTurned(QImage& back, const QRect& area, const Bitmap& bitmap, const QTransform& t,
                     Weight weight) {
  bool invertible = false;
  const QTransform inverse = t.inverted(&invertible);
  if (!invertible) return;
  const QRect covered = ScreenPixels(t.mapRect(QRectF(bitmap.Rect()))) & area;
  if (covered.isEmpty()) return;
  const QRect needed =
      inverse.mapRect(QRectF(covered)).toAlignedRect().adjusted(-1, -1, 1, 1) & bitmap.Rect();
  if (needed.isEmpty()) return;
  const SourcePixels source(bitmap, needed, 4LL * covered.width() * covered.height());
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  for (int y = covered.top(); y <= covered.bottom(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(back.scanLine(y));
    const QPointF start = inverse.map(QPointF(covered.left() + 0.5, y + 0.5));
    double bx = start.x();
    double by = start.y();
    for (int x = covered.left(); x <= covered.right();
         ++x, bx += inverse.m11(), by += inverse.m12()) {
      const int ix = static_cast<int>(std::floor(bx));
      const int iy = static_cast<int>(std::floor(by));
      if (ix < 0 || iy < 0 || ix >= width || iy >= height) continue;
      Blend(line[x], source.At(ix, iy), weight);
    }
  }
}
}  // namespace

QRect ScreenPixels(const QRectF& area) {
  const int left = static_cast<int>(std::ceil(area.left() - 0.5));
  const int top = static_cast<int>(std::ceil(area.top() - 0.5));
  const int right = static_cast<int>(std::ceil(area.right() - 0.5));
  const int bottom = static_cast<int>(std::ceil(area.bottom() - 0.5));
  return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

void CompositeLayer(QImage& back, const QRect& area, const Layer& layer,
                    const QTransform& bitmapToScreen, bool enableAlpha) {
  const Bitmap& bitmap = layer.Image;
  const QRect visible = area & back.rect();
  const Weight weight{
      enableAlpha,
      enableAlpha ? static_cast<int>(std::lround(std::clamp(layer.Opacity, 0.0, 1.0) * 255)) : 255};
  if (bitmap.IsEmpty() || visible.isEmpty() || weight.opacity == 0) return;
  if (bitmapToScreen.type() <= QTransform::TxScale)
    CompositeAxisAligned(back, visible, bitmap, bitmapToScreen, weight);
  else
    CompositeTurned(back, visible, bitmap, bitmapToScreen, weight);
}
