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

std::uint64_t NewLayerId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}
