#include "platform/imaging/processor.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/imaging/layer_stack.h"
#include "platform/imaging/progress.h"
#include "platform/imaging/region_fill.h"

namespace {
// Regions of fewer rows finish too quickly for progress to be worth showing.
constexpr int kProgressRows = 256;
// A quarter of the machine's memory, at most 1 GiB.
std::size_t DefaultUndoBudget() {
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return kGiB;
  return std::min(kGiB, static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 4);
}

const Bitmap& ImageOrNone(const Layer* layer) {
  static const Bitmap none;
  return layer ? layer->Image : none;
}
}  // namespace

// The layers keep their bitmaps by copy-on-write reference: a document step copies no pixels.
struct Processor::DocumentState {
  LayerStack layers;
  int bitsPerSample;
  int samplesPerPixel;
};

Processor::Processor(LayerStack& layers, IOParams& params)
    : layers_(layers), params_(params), budget_(DefaultUndoBudget()) {}

Layer* Processor::layerWithId(std::uint64_t id) const {
  for (int i = 0; i < layers_.LayersCount(); ++i) {
    if (layers_[i].Id == id) return &layers_[i];
  }
  return nullptr;
}

std::size_t Processor::bytesNotLive(const Entry& entry) const {
  if (entry.changes) return entry.changes->Bytes();
  if (!entry.document)
    return entry.snapshot.BytesNotSharedWith(ImageOrNone(layerWithId(entry.layerId)));
  std::size_t total = 0;
  const LayerStack& layers = entry.document->layers;
  for (int i = 0; i < layers.LayersCount(); ++i)
    total += layers[i].Image.BytesNotSharedWith(ImageOrNone(layerWithId(layers[i].Id)));
  return total;
}

std::size_t Processor::UndoMemoryBytes() const {
  std::size_t total = 0;
  std::vector<std::uint64_t> measuredLive;
  for (auto entry = undo_.rbegin(); entry != undo_.rend(); ++entry) {
    if (entry->changes) {
      total += entry->bytes;
      continue;
    }
    // A document step counts what its layers do not share with the live ones.
    if (entry->document) {
      total += bytesNotLive(*entry);
      continue;
    }
    if (std::find(measuredLive.begin(), measuredLive.end(), entry->layerId) != measuredLive.end()) {
      total += entry->bytes;
      continue;
    }
    measuredLive.push_back(entry->layerId);
    total += entry->snapshot.BytesNotSharedWith(ImageOrNone(layerWithId(entry->layerId)));
  }
  // Redo entries are few and short-lived: each counts what it does not share with its layer.
  for (const Entry& entry : redo_) total += bytesNotLive(entry);
  return total;
}

void Processor::push(std::deque<Entry>& stack, Entry entry) {
  if (&stack == &undo_) {
    while (UndoCount() >= std::max(1, UndoLimit)) undo_.pop_front();
    // The layer's previous newest entry now has its final newer state: the one saved here, or
    // for an entry of changed pixels the layer as it is before they go in. A document step
    // between them may have changed the layer, so that entry is left whole; one that holds
    // changed pixels holds them against that state already.
    const auto previous = std::find_if(undo_.rbegin(), undo_.rend(), [&](const Entry& e) {
      return e.document || e.layerId == entry.layerId;
    });
    if (!entry.document && previous != undo_.rend() && !previous->document && !previous->changes) {
      const Bitmap& after =
          entry.changes ? ImageOrNone(layerWithId(entry.layerId)) : entry.snapshot;
      if (!keepOnlyChangesTo(*previous, after))
        previous->bytes = previous->snapshot.BytesNotSharedWith(after);
    }
  }
  stack.push_back(std::move(entry));
  enforceLimits();
}

bool Processor::keepOnlyChangesTo(Entry& entry, const Bitmap& newer) const {
  entry.changes = entry.snapshot.ChangesTo(newer, MostTilesKeptAsPixels);
  if (!entry.changes) return false;
  entry.snapshot = Bitmap();
  entry.bytes = entry.changes->Bytes();
  return true;
}

void Processor::SaveUndo(const QString& caption) {
  redo_.clear();
  push(undo_, EntryOf(caption, layers_.LayersCurrent(), layers_.Current()));
}

void Processor::PackNewestChange() {
  if (undo_.empty() || undo_.back().document) return;
  const Entry& newest = undo_.back();
  Layer* layer = layerWithId(newest.layerId);
  // A release that changed nothing (a pick, a click beside the bitmap) has nothing to pack.
  if (!layer || layer->Image.Version() == packed_version_) return;
  layer->Image.PackTilesChangedSince(newest.snapshot);
  packed_version_ = layer->Image.Version();
}

void Processor::SaveDocumentUndo(const QString& caption) {
  redo_.clear();
  push(undo_, DocumentEntryOf(caption));
}

void Processor::enforceLimits() {
  while (undo_.size() > 1 && UndoMemoryBytes() > budget_) undo_.pop_front();
  while (!redo_.empty() && UndoMemoryBytes() > budget_) redo_.pop_front();
}

QString Processor::UndoCaptions(int index) const {
  if (index < 0 || index >= UndoCount()) return QString();
  return undo_[undo_.size() - 1 - static_cast<std::size_t>(index)].caption;
}

bool Processor::canRestore(const Entry& entry) const {
  if (entry.document) return true;
  const Layer* layer = layerWithId(entry.layerId);
  // Changed pixels go back only into the state they were taken against.
  return layer && (!entry.changes || layer->Image.IsBaseOf(*entry.changes));
}

Processor::UndoResult Processor::Undo(bool saveRedo) {
  if (undo_.empty()) return UndoResult::Empty;
  if (!canRestore(undo_.back())) {
    undo_.pop_back();
    return UndoResult::LayerGone;
  }
  if (saveRedo && RedoCount() == 0) redo_.clear();
  const bool document = undo_.back().document != nullptr;
  restoreNewestUndo(saveRedo);
  if (saveRedo) redo_version_ = layers_.ContentVersion();
  return document ? UndoResult::DocumentRestored : UndoResult::Restored;
}

void Processor::restoreNewestUndo(bool saveRedo) {
  Entry& entry = undo_.back();
  if (entry.changes) {
    Bitmap& image = layerWithId(entry.layerId)->Image;
    image.ExchangeChanges(*entry.changes);
    // The changes now hold the pixels the Undo replaced, which Redo puts back; the entry stays
    // as a snapshot of the state it brought back, sharing the layer's tiles.
    if (saveRedo) redo_.push_back(entry);
    entry.changes.reset();
    entry.snapshot = image;
    return;
  }
  if (saveRedo) redo_.push_back(PresentStateFor(entry));
  if (entry.document) {
    restoreDocument(*entry.document);
  } else {
    restore(*layerWithId(entry.layerId), entry);
  }
}

Processor::Entry Processor::DocumentEntryOf(const QString& caption) const {
  Entry entry;
  entry.caption = caption;
  entry.layerIndex = layers_.LayersCurrent();
  entry.document = std::make_shared<const DocumentState>(
      DocumentState{layers_, params_.BitsPerSample, params_.SamplesPerPixel});
  return entry;
}

Processor::Entry Processor::PresentStateFor(const Entry& entry) const {
  if (entry.document) return DocumentEntryOf(entry.caption);
  Entry present = EntryOf(entry.caption, entry.layerIndex, *layerWithId(entry.layerId));
  // Where the layer differs from the entry's snapshot in a few pixels only, those pixels are
  // the present state: the layer's tiles then go with the restore instead of being kept.
  keepOnlyChangesTo(present, entry.snapshot);
  return present;
}

void Processor::restoreDocument(const DocumentState& state) {
  layers_ = state.layers;
  // Every layer may differ from what the view last showed.
  for (int i = 0; i < layers_.LayersCount(); ++i) {
    Bitmap& image = layers_[i].Image;
    image.AddDamage(image.Rect());
  }
  params_.BitsPerSample = state.bitsPerSample;
  params_.SamplesPerPixel = state.samplesPerPixel;
}

Processor::Entry Processor::EntryOf(const QString& caption, int layerIndex, const Layer& layer) {
  Entry entry;
  entry.caption = caption;
  entry.layerIndex = layerIndex;
  entry.layerId = layer.Id;
  entry.snapshot = layer.Image;
  entry.placement = QRect(layer.PosX, layer.PosY, layer.Width, layer.Height);
  return entry;
}

void Processor::restore(Layer& layer, const Entry& entry) {
  Bitmap& image = layer.Image;
  if (image.Rect() == entry.snapshot.Rect()) {
    image.RestoreFrom(entry.snapshot, image.Rect());
    return;
  }
  // A snapshot of another size (before a shadow enlarged the layer) comes back in its place.
  const QRect before = image.Rect();
  image = entry.snapshot;
  image.AddDamage(image.Rect() | before);
  layer.PosX = entry.placement.x();
  layer.PosY = entry.placement.y();
  layer.Width = entry.placement.width();
  layer.Height = entry.placement.height();
}

void Processor::ClearUndo() {
  if (!undo_.empty()) undo_.pop_back();
}

void Processor::ClearAllUndo() {
  undo_.clear();
}

int Processor::RedoCount() const {
  if (redo_.empty() || layers_.ContentVersion() != redo_version_) return 0;
  return static_cast<int>(redo_.size());
}

QString Processor::RedoCaptions(int index) const {
  if (index < 0 || index >= RedoCount()) return QString();
  return redo_[redo_.size() - 1 - static_cast<std::size_t>(index)].caption;
}

bool Processor::Redo() {
  if (RedoCount() == 0) {
    redo_.clear();
    return false;
  }
  Entry entry = std::move(redo_.back());
  redo_.pop_back();
  if (!canRestore(entry)) {
    redo_.clear();
    return false;
  }
  if (entry.changes) {
    Bitmap& image = layerWithId(entry.layerId)->Image;
    // Recorded before the exchange, which leaves the entry holding the pixels Redo replaced.
    push(undo_, std::move(entry));
    image.ExchangeChanges(*undo_.back().changes);
  } else {
    push(undo_, PresentStateFor(entry));
    if (entry.document) {
      restoreDocument(*entry.document);
    } else {
      restore(*layerWithId(entry.layerId), entry);
    }
  }
  redo_version_ = layers_.ContentVersion();
  return true;
}

void Processor::ClearAllRedo() {
  redo_.clear();
}

void Processor::UndoRect(int x1, int y1, int x2, int y2) {
  if (undo_.empty()) return;
  const QRect r(QPoint(std::min(x1, x2), std::min(y1, y2)),
                QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
  layers_.Current().Image.RestoreFrom(undo_.back().snapshot, r);
}

void Processor::fillRegion(int x, int y, int tolerance, const QRgb* color, int alpha) {
  Bitmap& image = layers_.Current().Image;
  const RegionFill region(image, x, y, tolerance);
  const QRgb keep = (color ? 0u : 0x00FFFFFFu) | (alpha < 0 ? 0xFF000000u : 0u);
  const QRgb set = (color ? (*color & 0x00FFFFFFu) : 0u) |
                   (alpha < 0 ? 0u : static_cast<QRgb>(std::clamp(alpha, 0, 255)) << 24);
  const int rows = region.RowCount();
  ProgressReport report(OnProgress);
  const auto progress = [&](int done) { report(done, rows); };
  region.Apply(
      image,
      [keep, set](QRgb* pixels, int count) {
        for (int i = 0; i < count; ++i) pixels[i] = (pixels[i] & keep) | set;
      },
      alpha >= 0, OnProgress && rows >= kProgressRows ? progress : std::function<void(int)>());
  if (OnFinishWork) OnFinishWork();
}

void Processor::CastColor(int x, int y, TColor newColor, int tolerance, int, bool, int newAlpha) {
  const QRgb color = ColorToQRgb(newColor);
  fillRegion(x, y, tolerance, &color, newAlpha);
}

void Processor::CastAlpha(int x, int y, int newAlpha, int tolerance, int, bool, TColor colorFill) {
  const QRgb color = ColorToQRgb(colorFill);
  fillRegion(x, y, tolerance, colorFill == clNone ? nullptr : &color, std::max(0, newAlpha));
}

void Processor::SetTransparentColors(TColor color, int tolerance) {
  const TColor rgb = ColorToRGB(color);
  const int t = std::max(0, tolerance);
  const auto near = [rgb, t](QRgb p) {
    return std::abs(qRed(p) - RedOf(rgb)) <= t && std::abs(qGreen(p) - GreenOf(rgb)) <= t &&
           std::abs(qBlue(p) - BlueOf(rgb)) <= t;
  };
  layers_.Current().Image.MapPixels(
      [near](QRgb* pixels, int count) {
        for (int i = 0; i < count; ++i) {
          if (near(pixels[i])) pixels[i] &= 0x00FFFFFFu;
        }
      },
      true);
  if (OnFinishWork) OnFinishWork();
}

void Processor::ConvertTo(int numColors, DitherMethod ditherMethod) {
  ProgressReport report(OnProgress);
  ReduceColors(layers_.Current().Image, numColors, ditherMethod,
               [&](int done, int total) { report(done, total); });
  if (OnFinishWork) OnFinishWork();
}

void Processor::AddSoftShadow(double radius, int offset, ShadowPosition position, bool adaptSize,
                              TColor shadowColor, int intensity, int bgAlphaThreshold) {
  const SoftShadow shadow{.Radius = radius,
                          .Offset = offset,
                          .Position = position,
                          .AdaptSize = adaptSize,
                          .Color = ColorToQRgb(shadowColor),
                          .Intensity = intensity,
                          .AlphaThreshold = bgAlphaThreshold};
  ProgressReport report(OnProgress);
  DrawSoftShadow(layers_.Current(), layers_.LayersCurrent() == 0, shadow,
                 [&](int done, int total) { report(done, total); });
  if (OnFinishWork) OnFinishWork();
}

void Processor::RemoveAlphaChannel() {
  layers_.Current().Image.SetHasAlphaChannel(false);
  if (OnFinishWork) OnFinishWork();
}
