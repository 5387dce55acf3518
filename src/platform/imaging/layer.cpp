#include "platform/imaging/layer.h"

#include <atomic>
#include <cmath>

namespace {
// Document offset to bitmap pixels along one axis, through the layer's display scale.
int ToBitmap(double offset, int displaySize, int bitmapSize) {
  const double scale =
      displaySize > 0 && bitmapSize > 0 ? static_cast<double>(bitmapSize) / displaySize : 1.0;
  return static_cast<int>(std::floor(offset * scale));
}
}  // namespace

int Layer::ConvXLayer2Bmp(double x) const {
  return ToBitmap(x - PosX, Width, Image.Width());
}

int Layer::ConvYLayer2Bmp(double y) const {
  return ToBitmap(y - PosY, Height, Image.Height());
}

QTransform Layer::BitmapToDocument() const {
  const double width = Width > 0 ? Width : Image.Width();
  const double height = Height > 0 ? Height : Image.Height();
  const double sx = Image.Width() > 0 ? width / Image.Width() : 1.0;
  const double sy = Image.Height() > 0 ? height / Image.Height() : 1.0;
  QTransform t;
  t.translate(PosX + width / 2, PosY + height / 2);
  // Screen y points down, so an anticlockwise turn is a negative angle for QTransform.
  t.rotate(-Rotate);
  t.translate(-width / 2, -height / 2);
  t.scale(sx, sy);
  return t;
}

QPointF Layer::DocumentToBitmap(const QPointF& document) const {
  return BitmapToDocument().inverted().map(document);
}

QRectF Layer::DocumentBounds() const {
  return BitmapToDocument().mapRect(QRectF(Image.Rect()));
}

std::uint64_t NewLayerId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}
