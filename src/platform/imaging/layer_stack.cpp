#include "platform/imaging/layer_stack.h"

#include <QImage>
#include <QTransform>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace {
Layer NewLayer(const QString& name, const Bitmap& image) {
  Layer layer;
  layer.Name = name;
  layer.Image = image;
  layer.Width = image.Width();
  layer.Height = image.Height();
  layer.Id = NewLayerId();
  return layer;
}

// Folds value into seed with the splitmix64 finaliser, so that every input and its order count.
std::uint64_t Mix(std::uint64_t seed, std::uint64_t value) {
  std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + value;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Pixels of lower the merge works on at once: whole tile rows, so that every tile is read and
// written once.
constexpr int kBandRows = Bitmap::kTileSize;

// The layer's opacity over the alpha of each pixel of an ARGB32 image.
void ApplyOpacity(QImage& image, double opacity) {
  if (opacity >= 1.0) return;
  std::array<QRgb, 256> alpha;
  for (int a = 0; a < 256; ++a)
    alpha[static_cast<std::size_t>(a)] =
        static_cast<QRgb>(std::lround(a * std::clamp(opacity, 0.0, 1.0))) << 24;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = (line[x] & 0x00FFFFFFu) | alpha[static_cast<std::size_t>(qAlpha(line[x]))];
  }
}

// Whether any pixel of an ARGB32 image is not fully transparent.
bool AnyAlpha(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (std::any_of(line, line + image.width(), [](QRgb p) { return qAlpha(p) != 0; })) return true;
  }
  return false;
}

// Source-over of `upper` onto the rows [top, top + rows) of `lower`'s bitmap inside `cover`,
// sampling upper at each target pixel's centre (nearest pixel) through toUpper. Only the
// tiles upper actually changes are written back, so a mostly transparent layer leaves the
// tiles it does not paint shared with their snapshots.
void ComposeBand(const Layer& upper, Bitmap& dst, const QTransform& toUpper, const QRect& cover,
                 int top, int rows) {
  const Bitmap& src = upper.Image;
  const QRect band(cover.left(), top, cover.width(), rows);
  const QRect needed =
      toUpper.mapRect(QRectF(band)).toAlignedRect().adjusted(-1, -1, 1, 1) & src.Rect();
  if (needed.isEmpty()) return;
  QImage source = src.ReadRegion(needed);
  ApplyOpacity(source, upper.Opacity);
  if (!AnyAlpha(source)) return;
  QImage target = dst.ReadRegion(band);
  const int firstTile = band.left() / Bitmap::kTileSize;
  std::vector<bool> changed(
      static_cast<std::size_t>(band.right() / Bitmap::kTileSize - firstTile + 1), false);
  // Sample points are taken relative to `needed`, which lies inside upper's bitmap.
  const double width = needed.width();
  const double height = needed.height();
  for (int row = 0; row < rows; ++row) {
    const double y = top + row + 0.5;
    const double u0 = toUpper.m21() * y + toUpper.dx() - needed.left();
    const double v0 = toUpper.m22() * y + toUpper.dy() - needed.top();
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(row));
    for (int i = 0; i < band.width(); ++i) {
      const double x = band.left() + i + 0.5;
      const double u = toUpper.m11() * x + u0;
      const double v = toUpper.m12() * x + v0;
      if (u < 0 || v < 0 || u >= width || v >= height) continue;
      const QRgb pixel = reinterpret_cast<const QRgb*>(
          source.constScanLine(static_cast<int>(v)))[static_cast<int>(u)];
      if (qAlpha(pixel) == 0) continue;
      out[i] = SourceOver(pixel, out[i]);
      changed[static_cast<std::size_t>((band.left() + i) / Bitmap::kTileSize - firstTile)] = true;
    }
  }
  // Over an opaque layer the result is opaque: keep the layer without an alpha channel.
  const bool opaque = !dst.HasAlphaChannel();
  for (std::size_t t = 0; t < changed.size(); ++t) {
    if (!changed[t]) continue;
    const int left = static_cast<int>(firstTile + t) * Bitmap::kTileSize;
    const QRect tile = QRect(left, top, Bitmap::kTileSize, rows) & band;
    const QImage part = target.copy(tile.translated(-band.topLeft()));
    if (opaque) {
      dst.WriteColorRegion(tile.topLeft(), part);
    } else {
      dst.WriteRegion(tile.topLeft(), part);
    }
  }
}

// Draws upper over lower where the view shows it, resampled to lower's bitmap pixels. Only the
// rows and columns of lower that upper's placement covers are visited.
void ComposeOnto(const Layer& upper, Layer& lower) {
  const Bitmap& src = upper.Image;
  Bitmap& dst = lower.Image;
  if (src.IsEmpty() || dst.IsEmpty()) return;
  bool invertible = false;
  const QTransform upperFromDocument = upper.BitmapToDocument().inverted(&invertible);
  const QTransform lowerFromDocument = lower.BitmapToDocument().inverted();
  if (!invertible) return;
  const QTransform toUpper = lower.BitmapToDocument() * upperFromDocument;
  const QRect cover =
      (upper.BitmapToDocument() * lowerFromDocument).mapRect(QRectF(src.Rect())).toAlignedRect() &
      dst.Rect();
  if (cover.isEmpty()) return;
  const int firstBand = cover.top() / kBandRows * kBandRows;
  for (int top = firstBand; top <= cover.bottom(); top += kBandRows) {
    const int first = std::max(top, cover.top());
    const int last = std::min(top + kBandRows - 1, cover.bottom());
    ComposeBand(upper, dst, toUpper, cover, first, last - first + 1);
  }
}

// Merges upper into lower as the view shows the two.
void MergeShown(const Layer& upper, Layer& lower) {
  if (!lower.Visible) {
    lower.Image = Bitmap(lower.Image.Width(), lower.Image.Height(), 0x00000000u);
    lower.Visible = true;
  }
  if (upper.Visible) ComposeOnto(upper, lower);
}
}  // namespace

LayerStack::LayerStack() {
  layers_.push_back(NewLayer("Background", Bitmap()));
}

void LayerStack::SetLayersCurrent(int index) {
  current_ = std::clamp(index, 0, LayersCount() - 1);
}

void LayerStack::LayersClear(TColor background) {
  const Bitmap& old = layers_.front().Image;
  Layer layer = NewLayer("Background", Bitmap(old.Width(), old.Height(), ColorToQRgb(background)));
  layer.Locked = true;
  layer.VisibleBox = false;
  layers_.assign(1, layer);
  current_ = 0;
}

void LayerStack::Clear() {
  layers_.assign(1, NewLayer(QString(), Bitmap()));
  current_ = 0;
}

int LayerStack::LayersAdd(TColor background) {
  const Bitmap& size = Current().Image;
  layers_.push_back(
      NewLayer(QString(), Bitmap(size.Width(), size.Height(), ColorToQRgb(background))));
  current_ = LayersCount() - 1;
  return current_;
}

void LayerStack::LayersRemove(int index) {
  if (index < 0 || index >= LayersCount()) return;
  if (LayersCount() == 1) {
    Bitmap& image = layers_.front().Image;
    image = Bitmap(image.Width(), image.Height(), 0xFFFFFFFFu);
  } else {
    layers_.erase(layers_.begin() + index);
    if (current_ > index || current_ >= LayersCount()) --current_;
  }
}

void LayerStack::LayersMergeAll(bool keepAlpha) {
  Layer& base = layers_.front();
  for (std::size_t i = 1; i < layers_.size(); ++i) MergeShown(layers_[i], base);
  if (!keepAlpha) base.Image.SetHasAlphaChannel(false);
  layers_.resize(1);
  current_ = 0;
}

void LayerStack::LayersMerge(int lower, int upper, bool keepAlpha) {
  const int count = LayersCount();
  if (lower == upper || lower < 0 || upper < 0 || lower >= count || upper >= count) return;
  Layer& target = (*this)[lower];
  MergeShown((*this)[upper], target);
  if (!keepAlpha) target.Image.SetHasAlphaChannel(false);
  layers_.erase(layers_.begin() + upper);
  current_ = lower > upper ? lower - 1 : lower;
}

std::uint64_t LayerStack::ContentVersion() const {
  std::uint64_t hash = layers_.size();
  for (const Layer& layer : layers_) {
    for (const std::uint64_t part :
         {layer.Id, layer.Image.Version(), static_cast<std::uint64_t>(layer.PosX),
          static_cast<std::uint64_t>(layer.PosY), static_cast<std::uint64_t>(layer.Width),
          static_cast<std::uint64_t>(layer.Height), std::bit_cast<std::uint64_t>(layer.Rotate),
          std::bit_cast<std::uint64_t>(layer.Opacity), static_cast<std::uint64_t>(layer.Visible)})
      hash = Mix(hash, part);
  }
  return hash;
}
