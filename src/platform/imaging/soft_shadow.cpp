#include "platform/imaging/soft_shadow.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/color.h"
#include "platform/imaging/layer.h"

namespace {
constexpr int kBand = Bitmap::kTileSize;
// Bounds that keep the enlarged bitmap and the blur's work within reason for any argument.
constexpr double kMaxRadius = 256.0;
constexpr int kMaxOffset = 1024;
constexpr int kWeightSum = 256;  // of each one-dimensional kernel

// Integer weights of a Gaussian with sigma radius / 2, from -ceil(radius) to ceil(radius),
// summing to kWeightSum exactly.
std::vector<int> GaussianWeights(double radius) {
  const int reach = static_cast<int>(std::ceil(radius));
  if (reach <= 0) return {kWeightSum};
  const double sigma = radius / 2.0;
  std::vector<double> exact;
  for (int i = -reach; i <= reach; ++i) exact.push_back(std::exp(-i * i / (2 * sigma * sigma)));
  const double total = std::accumulate(exact.begin(), exact.end(), 0.0);
  std::vector<int> weights;
  for (double e : exact) weights.push_back(static_cast<int>(std::lround(e / total * kWeightSum)));
  weights[static_cast<std::size_t>(reach)] +=
      kWeightSum - std::accumulate(weights.begin(), weights.end(), 0);
  return weights;
}

QPoint Direction(ShadowPosition position) {
  switch (position) {
    case ShadowPosition::TopLeft:
      return {-1, -1};
    case ShadowPosition::TopRight:
      return {1, -1};
    case ShadowPosition::BottomLeft:
      return {-1, 1};
    case ShadowPosition::BottomRight:
      return {1, 1};
  }
  return {1, 1};
}

// Where everything lies, in the new bitmap's pixels.
struct Geometry {
  QRect result;    // the new bitmap, (0, 0) at its top left
  QPoint content;  // of the old bitmap's pixel (0, 0)
  QPoint mask;     // of the old bitmap's pixel (0, 0) as the shadow's mask sees it
  int reach = 0;   // of the blur beyond the mask
};

Geometry Place(QSize old, const SoftShadow& shadow, int reach) {
  const int offset = std::clamp(shadow.Offset, 0, kMaxOffset);
  const QPoint shift = Direction(shadow.Position) * offset;
  const QRect content(QPoint(0, 0), old);
  const QRect shadowArea = content.translated(shift).adjusted(-reach, -reach, reach, reach);
  const QRect all = shadow.AdaptSize ? (content | shadowArea) : content;
  const QPoint origin = -all.topLeft();
  return {QRect(QPoint(0, 0), all.size()), origin, origin + shift, reach};
}

// The blur of the mask for one band of result rows, in two passes of the same kernel. The
// first pass runs over whole rows, cheaply where the mask is all set or all clear around a
// pixel; the second is asked only for the pixels where the shadow shows.
class ShadowBlur {
 public:
  ShadowBlur(const Bitmap& source, const Geometry& g, const std::vector<int>& weights,
             int threshold)
      : source_(source), g_(g), weights_(weights), threshold_(threshold) {}

  // Makes ready the rows top .. top + rows - 1 for Coverage.
  void Band(int top, int rows) {
    const int width = g_.result.width();
    const int span = rows + 2 * g_.reach;
    horizontal_.assign(static_cast<std::size_t>(span) * width, 0);
    hasMask_.assign(static_cast<std::size_t>(span), false);
    // Mask rows of the old bitmap that reach these result rows.
    const int firstMaskRow = top - g_.reach - g_.mask.y();
    const QImage alpha =
        source_.ReadAlphaRegion(QRect(0, firstMaskRow, source_.Width(), span) & source_.Rect());
    const int alphaTop = std::max(0, firstMaskRow);
    for (int k = 0; k < span; ++k) {
      const int y = firstMaskRow + k;
      if (y < alphaTop || y >= alphaTop + alpha.height()) continue;
      hasMask_[static_cast<std::size_t>(k)] =
          horizontalRow(alpha.constScanLine(y - alphaTop), &horizontal_[std::size_t(k) * width]);
    }
  }

  // Whether any mask lies within reach of row r of the band.
  bool RowReached(int r) const {
    const auto first = hasMask_.begin() + r;
    return std::find(first, first + static_cast<std::ptrdiff_t>(weights_.size()), true) !=
           first + static_cast<std::ptrdiff_t>(weights_.size());
  }

  // The shadow at column x of row r of the band, as coverage 0..kWeightSum^2.
  int Coverage(int r, int x) const {
    const std::size_t width = static_cast<std::size_t>(g_.result.width());
    const int* in = &horizontal_[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(x)];
    int sum = 0;
    for (std::size_t j = 0; j < weights_.size(); ++j) sum += weights_[j] * in[j * width];
    return sum;
  }

 private:
  // One mask row (alpha levels of an old row) blurred along x into result columns. Returns
  // whether the row holds any mask.
  bool horizontalRow(const uchar* alpha, int* out) {
    const int width = g_.result.width();
    const int taps = static_cast<int>(weights_.size());
    // Laid out so that result column x reads mask_[x .. x + taps - 1], centred on the old
    // column x - g_.mask.x(); set_[u] counts the set entries before u.
    mask_.assign(static_cast<std::size_t>(width + taps - 1), 0);
    bool any = false;
    for (int x = 0; x < source_.Width(); ++x) {
      const int u = x + g_.mask.x() + g_.reach;
      if (u < 0 || u >= static_cast<int>(mask_.size()) || alpha[x] < threshold_) continue;
      mask_[static_cast<std::size_t>(u)] = 1;
      any = true;
    }
    if (!any) return false;
    set_.resize(mask_.size() + 1);
    set_[0] = 0;
    for (std::size_t u = 0; u < mask_.size(); ++u) set_[u + 1] = set_[u] + mask_[u];
    for (int x = 0; x < width; ++x) {
      const int inWindow = set_[std::size_t(x + taps)] - set_[std::size_t(x)];
      if (inWindow == 0 || inWindow == taps) {
        out[x] = inWindow == 0 ? 0 : kWeightSum;
        continue;
      }
      int sum = 0;
      for (int i = 0; i < taps; ++i) sum += weights_[std::size_t(i)] * mask_[std::size_t(x + i)];
      out[x] = sum;
    }
    return true;
  }

  const Bitmap& source_;
  const Geometry& g_;
  const std::vector<int>& weights_;
  int threshold_;
  std::vector<std::uint8_t> mask_;
  std::vector<int> set_;
  std::vector<int> horizontal_;
  std::vector<bool> hasMask_;
};
}  // namespace

QPoint DrawSoftShadow(Bitmap& bitmap, const SoftShadow& shadow,
                      const std::function<void(int, int)>& progress) {
  if (bitmap.IsEmpty()) return {0, 0};
  const std::vector<int> weights = GaussianWeights(std::clamp(shadow.Radius, 0.0, kMaxRadius));
  const Geometry g = Place(bitmap.Rect().size(), shadow, static_cast<int>(weights.size() / 2));
  const long long intensity = std::clamp(shadow.Intensity, 0, 100);
  const QRgb color = shadow.Color & 0x00FFFFFFu;
  const long long full = 1LL * kWeightSum * kWeightSum * 100;

  Bitmap result(g.result.width(), g.result.height(), color);  // transparent shadow colour
  ShadowBlur blur(bitmap, g, weights, std::clamp(shadow.AlphaThreshold, 0, 256));
  const int width = g.result.width();
  for (int top = 0; top < g.result.height(); top += kBand) {
    const int rows = std::min(kBand, g.result.height() - top);
    blur.Band(top, rows);
    QImage band(width, rows, QImage::Format_ARGB32);
    band.fill(color);
    const QRect old(-g.content, QSize(width, rows));  // band in the old bitmap's pixels
    const QRect inside = old.translated(0, top) & bitmap.Rect();
    if (!inside.isEmpty()) {
      const QImage content = bitmap.ReadRegion(inside);
      for (int y = 0; y < content.height(); ++y) {
        std::memcpy(band.scanLine(inside.top() + g.content.y() - top + y) +
                        (inside.left() + g.content.x()) * 4,
                    content.constScanLine(y), static_cast<std::size_t>(content.width()) * 4);
      }
    }
    for (int y = 0; y < rows; ++y) {
      if (!blur.RowReached(y)) continue;
      auto* line = reinterpret_cast<QRgb*>(band.scanLine(y));
      for (int x = 0; x < width; ++x) {
        if (qAlpha(line[x]) == 255) continue;  // opaque content hides the shadow
        const int cover = blur.Coverage(y, x);
        const int alpha = static_cast<int>((cover * 255LL * intensity + full / 2) / full);
        if (alpha > 0) line[x] = SourceOver(line[x], color | (QRgb(alpha) << 24));
      }
    }
    result.WriteRows(top, band);
    if (progress) progress(top + rows, g.result.height());
  }
  bitmap = std::move(result);
  return g.content;
}

void DrawSoftShadow(Layer& layer, bool isBackground, const SoftShadow& shadow,
                    const std::function<void(int, int)>& progress) {
  const QSize old = layer.Image.Rect().size();
  const QPoint content = DrawSoftShadow(layer.Image, shadow, progress);
  const QSize now = layer.Image.Rect().size();
  // Display sizes scale the bitmap; the shift follows the same scale.
  const auto axis = [isBackground](int& position, int& display, int oldSide, int newSide,
                                   int shift) {
    const double scale = display > 0 && oldSide > 0 ? static_cast<double>(display) / oldSide : 1.0;
    if (!isBackground) position -= static_cast<int>(std::lround(shift * scale));
    if (display > 0) display = static_cast<int>(std::lround(newSide * scale));
  };
  axis(layer.PosX, layer.Width, old.width(), now.width(), content.x());
  axis(layer.PosY, layer.Height, old.height(), now.height(), content.y());
}
