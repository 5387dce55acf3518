#include "platform/imaging/layer_stack.h"

#include <QHash>
#include <QImage>
#include <QTransform>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

// Where an upper layer lands on a lower one.
struct FlattenedRows::Placement {
  const Layer* upper;
  QTransform toUpper;  // the lower layer's bitmap pixels to the upper layer's
  QRect cover;         // the lower layer's pixels the upper layer may paint
};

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

using Placement = FlattenedRows::Placement;

// The part of the placed layer that falls on `region` of the lower bitmap, with the layer's
// opacity applied; null where it paints nothing there.
struct UpperPart {
  QImage pixels;
  QRect rect;  // in the upper layer's bitmap
};

UpperPart PartOver(const Placement& placement, const QRect& region) {
  const Bitmap& src = placement.upper->Image;
  const QRect needed =
      placement.toUpper.mapRect(QRectF(region)).toAlignedRect().adjusted(-1, -1, 1, 1) & src.Rect();
  if (needed.isEmpty()) return {};
  QImage source = src.ReadRegion(needed);
  ApplyOpacity(source, placement.upper->Opacity);
  if (!AnyAlpha(source)) return {};
  return {std::move(source), needed};
}

// Source-over of the upper part onto the pixels `region` of the lower bitmap, which target
// holds from the lower bitmap's pixel `origin` on; upper is sampled at each target pixel's
// centre (nearest pixel). Marks in `painted` the tile columns, counted from region's first,
// where a pixel changed.
void ComposeRegion(const Placement& placement, const UpperPart& part, QImage& target, QPoint origin,
                   const QRect& region, std::vector<bool>& painted) {
  const QTransform& toUpper = placement.toUpper;
  const int firstTile = region.left() / Bitmap::kTileSize;
  painted.assign(static_cast<std::size_t>(region.right() / Bitmap::kTileSize - firstTile + 1),
                 false);
  // Sample points are taken relative to the part, which lies inside upper's bitmap.
  const double width = part.rect.width();
  const double height = part.rect.height();
  for (int y = region.top(); y <= region.bottom(); ++y) {
    const double cy = y + 0.5;
    const double u0 = toUpper.m21() * cy + toUpper.dx() - part.rect.left();
    const double v0 = toUpper.m22() * cy + toUpper.dy() - part.rect.top();
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(y - origin.y()));
    for (int x = region.left(); x <= region.right(); ++x) {
      const double cx = x + 0.5;
      const double u = toUpper.m11() * cx + u0;
      const double v = toUpper.m12() * cx + v0;
      if (u < 0 || v < 0 || u >= width || v >= height) continue;
      const QRgb pixel = reinterpret_cast<const QRgb*>(
          part.pixels.constScanLine(static_cast<int>(v)))[static_cast<int>(u)];
      if (qAlpha(pixel) == 0) continue;
      QRgb& lower = out[x - origin.x()];
      lower = SourceOver(pixel, lower);
      painted[static_cast<std::size_t>(x / Bitmap::kTileSize - firstTile)] = true;
    }
  }
}

// Where upper lands on lower's bitmap; an empty cover when nothing of it can show there.
Placement PlacementOnto(const Layer& upper, const Layer& lower) {
  Placement placement{&upper, QTransform(), QRect()};
  bool invertible = false;
  const QTransform upperFromDocument = upper.BitmapToDocument().inverted(&invertible);
  if (!upper.Visible || upper.Image.IsEmpty() || lower.Image.IsEmpty() || !invertible)
    return placement;
  const QTransform lowerFromDocument = lower.BitmapToDocument().inverted();
  placement.toUpper = lower.BitmapToDocument() * upperFromDocument;
  placement.cover = (upper.BitmapToDocument() * lowerFromDocument)
                        .mapRect(QRectF(upper.Image.Rect()))
                        .toAlignedRect() &
                    lower.Image.Rect();
  return placement;
}

// Writes back the tiles of the band that the upper layer painted, so that a mostly transparent
// layer leaves the tiles it does not paint shared with their snapshots.
void WritePainted(Bitmap& dst, const QImage& target, const QRect& band,
                  const std::vector<bool>& painted) {
  // Over an opaque layer the result is opaque: keep the layer without an alpha channel.
  const bool opaque = !dst.HasAlphaChannel();
  const int firstTile = band.left() / Bitmap::kTileSize;
  for (std::size_t t = 0; t < painted.size(); ++t) {
    if (!painted[t]) continue;
    const int left = static_cast<int>(firstTile + t) * Bitmap::kTileSize;
    const QRect tile = QRect(left, band.top(), Bitmap::kTileSize, band.height()) & band;
    const QImage part = target.copy(tile.translated(-band.topLeft()));
    if (opaque) {
      dst.WriteColorRegion(tile.topLeft(), part);
    } else {
      dst.WriteRegion(tile.topLeft(), part);
    }
  }
}

// Draws upper over lower where the view shows it, resampled to lower's bitmap pixels, a band of
// tile rows at a time. Only the rows and columns of lower that upper's placement covers are
// visited.
void ComposeOnto(const Layer& upper, Layer& lower) {
  const Placement placement = PlacementOnto(upper, lower);
  const QRect& cover = placement.cover;
  if (cover.isEmpty()) return;
  std::vector<bool> painted;
  const int firstBand = cover.top() / kBandRows * kBandRows;
  for (int top = firstBand; top <= cover.bottom(); top += kBandRows) {
    const int first = std::max(top, cover.top());
    const int last = std::min(top + kBandRows - 1, cover.bottom());
    const QRect band(cover.left(), first, cover.width(), last - first + 1);
    const UpperPart part = PartOver(placement, band);
    if (part.pixels.isNull()) continue;
    QImage target = lower.Image.ReadRegion(band);
    ComposeRegion(placement, part, target, band.topLeft(), band, painted);
    WritePainted(lower.Image, target, band, painted);
  }
}

// Merges upper into lower as the view shows the two.
void MergeShown(const Layer& upper, Layer& lower) {
  if (!lower.Visible) {
    lower.Image = Bitmap(lower.Image.Width(), lower.Image.Height(), 0x00000000u);
    lower.Visible = true;
  }
  ComposeOnto(upper, lower);
}

// Every alpha 255, the colours kept, as SetHasAlphaChannel(false) leaves a bitmap.
void MakeOpaque(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] |= 0xFF000000u;
  }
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

int LayerStack::LayersDuplicate(int index) {
  if (index < 0 || index >= LayersCount()) return -1;
  Layer copy = (*this)[index];
  copy.Id = NewLayerId();
  layers_.insert(layers_.begin() + index + 1, std::move(copy));
  current_ = index + 1;
  return current_;
}

void LayerStack::LayersMove(int from, int to) {
  const int count = LayersCount();
  if (from < 0 || to < 0 || from >= count || to >= count) return;
  Layer moved = std::move(layers_[static_cast<std::size_t>(from)]);
  layers_.erase(layers_.begin() + from);
  layers_.insert(layers_.begin() + to, std::move(moved));
  current_ = to;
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
  LayersMergeVisible(keepAlpha);
  layers_.resize(1);  // a hidden layer adds nothing
}

void LayerStack::LayersMergeVisible(bool keepAlpha) {
  std::vector<Layer> kept;
  kept.push_back(std::move(layers_.front()));
  for (std::size_t i = 1; i < layers_.size(); ++i) {
    // A hidden layer adds nothing, but still turns a hidden background transparent.
    MergeShown(layers_[i], kept.front());
    if (!layers_[i].Visible) kept.push_back(layers_[i]);
  }
  if (!keepAlpha) kept.front().Image.SetHasAlphaChannel(false);
  layers_ = std::move(kept);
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
          std::bit_cast<std::uint64_t>(layer.Opacity), static_cast<std::uint64_t>(layer.Visible),
          static_cast<std::uint64_t>(qHash(layer.Name))})
      hash = Mix(hash, part);
  }
  return hash;
}

FlattenedRows::FlattenedRows(LayerStack layers, bool keepAlpha)
    : layers_(std::move(layers)), keep_alpha_(keepAlpha) {
  for (int i = 1; i < layers_.LayersCount(); ++i) {
    Placement placement = PlacementOnto(layers_[i], layers_[0]);
    if (!placement.cover.isEmpty()) placements_.push_back(placement);
  }
}

FlattenedRows::~FlattenedRows() = default;

QImage FlattenedRows::Rows(int top, int count) const {
  const Layer& base = layers_[0];
  const QRect band = QRect(0, top, Width(), count) & base.Image.Rect();
  if (band.isEmpty()) return QImage();
  QImage rows = base.Image.ReadRegion(band);
  if (!base.Visible) rows.fill(0);  // as a merge takes it: transparent
  std::vector<bool> painted;
  for (const Placement& placement : placements_) {
    const QRect region = band & placement.cover;
    if (region.isEmpty()) continue;
    const UpperPart part = PartOver(placement, region);
    if (!part.pixels.isNull())
      ComposeRegion(placement, part, rows, band.topLeft(), region, painted);
  }
  if (!keep_alpha_) MakeOpaque(rows);
  return rows;
}
