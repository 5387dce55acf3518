#include "platform/imaging/layer_stack.h"

#include <QImage>
#include <algorithm>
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

int DisplaySize(int display, int bitmap) {
  return display > 0 ? display : bitmap;
}

// For each pixel index of `lower` along one axis, the pixel of `upper` shown there (nearest),
// or -1 where upper does not reach.
std::vector<int> SourceIndices(int lowerPos, int lowerDisplay, int lowerSize, int upperPos,
                               int upperDisplay, int upperSize) {
  std::vector<int> indices(static_cast<std::size_t>(lowerSize), -1);
  const double lowerScale = static_cast<double>(DisplaySize(lowerDisplay, lowerSize)) / lowerSize;
  const double upperScale = static_cast<double>(upperSize) / DisplaySize(upperDisplay, upperSize);
  for (int i = 0; i < lowerSize; ++i) {
    const double document = lowerPos + (i + 0.5) * lowerScale;
    const double source = (document - upperPos) * upperScale;
    if (source >= 0 && source < upperSize)
      indices[static_cast<std::size_t>(i)] = static_cast<int>(source);
  }
  return indices;
}

// The first and one past the last index that is not -1.
std::pair<int, int> Covered(const std::vector<int>& indices) {
  const auto first = std::find_if(indices.begin(), indices.end(), [](int i) { return i >= 0; });
  const auto last = std::find_if(indices.rbegin(), indices.rend(), [](int i) { return i >= 0; });
  return {static_cast<int>(first - indices.begin()), static_cast<int>(indices.rend() - last)};
}

// Draws upper over lower where the view shows it, scaled to lower's pixels.
void ComposeOnto(const Layer& upper, Layer& lower) {
  const Bitmap& src = upper.Image;
  Bitmap& dst = lower.Image;
  if (src.IsEmpty() || dst.IsEmpty()) return;
  const std::vector<int> columns =
      SourceIndices(lower.PosX, lower.Width, dst.Width(), upper.PosX, upper.Width, src.Width());
  const std::vector<int> rows =
      SourceIndices(lower.PosY, lower.Height, dst.Height(), upper.PosY, upper.Height, src.Height());
  const auto [x1, x2] = Covered(columns);
  if (x1 >= x2) return;
  const bool opaque = !dst.HasAlphaChannel();
  QImage source;
  int sourceRow = -1;
  for (int y = 0; y < dst.Height(); ++y) {
    const int sy = rows[static_cast<std::size_t>(y)];
    if (sy < 0) continue;
    if (sy != sourceRow) {
      source = src.ReadRegion(QRect(0, sy, src.Width(), 1));
      sourceRow = sy;
    }
    QImage line = dst.ReadRegion(QRect(x1, y, x2 - x1, 1));
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(0));
    auto* out = reinterpret_cast<QRgb*>(line.scanLine(0));
    for (int x = x1; x < x2; ++x) {
      const int sx = columns[static_cast<std::size_t>(x)];
      if (sx >= 0) out[x - x1] = SourceOver(in[sx], out[x - x1]);
    }
    // Over an opaque layer the result is opaque: keep the layer without an alpha channel.
    if (opaque) {
      dst.WriteColorRegion(QPoint(x1, y), line);
    } else {
      dst.WriteRegion(QPoint(x1, y), line);
    }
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
  MarkChanged();
}

int LayerStack::LayersAdd(TColor background) {
  const Layer& current = Current();
  const Bitmap& size = current.Image;
  Layer layer = NewLayer(QString(), Bitmap(size.Width(), size.Height(), ColorToQRgb(background)));
  layer.PosX = current.PosX;
  layer.PosY = current.PosY;
  layers_.push_back(layer);
  current_ = LayersCount() - 1;
  MarkChanged();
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
  MarkChanged();
}

void LayerStack::LayersMergeAll(bool keepAlpha) {
  Layer& base = layers_.front();
  for (std::size_t i = 1; i < layers_.size(); ++i) {
    if (layers_[i].Visible) ComposeOnto(layers_[i], base);
  }
  if (!keepAlpha) base.Image.SetHasAlphaChannel(false);
  layers_.resize(1);
  current_ = 0;
  MarkChanged();
}

void LayerStack::LayersMerge(int lower, int upper, bool keepAlpha) {
  const int count = LayersCount();
  if (lower == upper || lower < 0 || upper < 0 || lower >= count || upper >= count) return;
  Layer& target = (*this)[lower];
  ComposeOnto((*this)[upper], target);
  if (!keepAlpha) target.Image.SetHasAlphaChannel(false);
  layers_.erase(layers_.begin() + upper);
  current_ = lower > upper ? lower - 1 : lower;
  MarkChanged();
}

std::uint64_t LayerStack::ContentVersion() const {
  std::uint64_t hash = Mix(generation_, layers_.size());
  for (const Layer& layer : layers_) hash = Mix(Mix(hash, layer.Id), layer.Image.Version());
  return hash;
}
