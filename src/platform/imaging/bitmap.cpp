#include "platform/imaging/bitmap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "platform/system/parallel_in_order.h"

namespace {
constexpr int kTilePixels = Bitmap::kTileSize * Bitmap::kTileSize;

int CeilDiv(int value, int divisor) {
  return (value + divisor - 1) / divisor;
}

QRgb WithAlpha(QRgb pixel, int alpha) {
  return (pixel & 0x00FFFFFFu) | (static_cast<QRgb>(alpha) << 24);
}

QRgb WithColor(QRgb pixel, QRgb color) {
  return (pixel & 0xFF000000u) | (color & 0x00FFFFFFu);
}

std::atomic<std::uint64_t> lastVersion{0};
}  // namespace

// A packed tile keeps each row as runs of one colour.
struct Bitmap::PackedRows {
  std::array<std::uint16_t, kTileSize + 1> rowStart{};  // each row's first run, then the end
  std::vector<QRgb> colours;
  std::vector<std::uint8_t> lengths;  // 1..kTileSize pixels
};

// A tile holds its pixels row by row, or once packed its rows as runs: a stroke on a
// transparent layer leaves tiles of a few long runs, which packed take a small part of the
// memory. A packed tile is never written; a write unpacks a copy.
struct Bitmap::Tile {
  std::unique_ptr<QRgb[]> pixels;  // kTilePixels, row by row; null when packed
  std::unique_ptr<PackedRows> packed;

  static TilePtr Blank() {  // pixels not yet set
    auto tile = std::make_shared<Tile>();
    tile->pixels = std::make_unique_for_overwrite<QRgb[]>(kTilePixels);
    return tile;
  }
  static TilePtr Filled(QRgb argb) {
    TilePtr tile = Blank();
    std::fill_n(tile->pixels.get(), kTilePixels, argb);
    return tile;
  }
  static TilePtr Unpacked(const Tile& from) {
    TilePtr tile = Blank();
    from.CopyPixels(tile->pixels.get());
    return tile;
  }
  static TilePtr SameForm(const Tile& from) {
    if (!from.packed) return Unpacked(from);
    auto tile = std::make_shared<Tile>();
    tile->packed = std::make_unique<PackedRows>(*from.packed);
    return tile;
  }
  // The tile packed, or null when its runs would take more than a quarter of its pixels' memory.
  static TilePtr Packed(const Tile& from);

  // Row `row` (0..kTileSize - 1): the tile's own pixels, or a packed row unpacked into buffer.
  const QRgb* Row(int row, RowBuffer& buffer) const {
    if (pixels) return &pixels[row * kTileSize];
    if (buffer.tile != this || buffer.row != row) {
      QRgb* out = buffer.pixels.data();
      for (int r = packed->rowStart[row]; r < packed->rowStart[row + 1]; ++r)
        out = std::fill_n(out, packed->lengths[r], packed->colours[r]);
      buffer.tile = this;
      buffer.row = row;
    }
    return buffer.pixels.data();
  }
  QRgb At(int x, int y) const {  // tile coordinates
    if (pixels) return pixels[y * kTileSize + x];
    int r = packed->rowStart[y];
    for (int end = packed->lengths[r]; end <= x; end += packed->lengths[r]) ++r;
    return packed->colours[r];
  }
  void CopyPixels(QRgb* out) const {
    if (pixels) {
      std::memcpy(out, pixels.get(), kTilePixels * sizeof(QRgb));
      return;
    }
    RowBuffer buffer;
    for (int row = 0; row < kTileSize; ++row)
      std::memcpy(out + row * kTileSize, Row(row, buffer), kTileSize * sizeof(QRgb));
  }
  // What the pixels are made of, each standing for itself or for a run: a per-pixel change
  // of these is the same change of every pixel.
  std::span<QRgb> Values() {
    if (pixels) return {pixels.get(), kTilePixels};
    return packed->colours;
  }
  std::span<const QRgb> Values() const {
    if (pixels) return {pixels.get(), kTilePixels};
    return packed->colours;
  }
  bool OneColour(QRgb* colour) const {
    const std::span<const QRgb> values = Values();
    if (!std::all_of(values.begin(), values.end(), [&](QRgb p) { return p == values[0]; }))
      return false;
    *colour = values[0];
    return true;
  }
  std::size_t Bytes() const {
    if (pixels) return sizeof(Tile) + kTilePixels * sizeof(QRgb);
    return sizeof(Tile) + sizeof(PackedRows) + packed->colours.capacity() * sizeof(QRgb) +
           packed->lengths.capacity();
  }
};

Bitmap::TilePtr Bitmap::Tile::Packed(const Tile& from) {
  constexpr std::size_t kMostRuns = kTilePixels * sizeof(QRgb) / 4 / (sizeof(QRgb) + 1);
  // Found in place first, so that a tile that does not pack costs no allocation and the packed
  // one holds no spare room.
  std::array<QRgb, kMostRuns> colours;
  std::array<std::uint8_t, kMostRuns> lengths;
  PackedRows packed;
  std::size_t runs = 0;
  RowBuffer buffer;
  for (int row = 0; row < kTileSize; ++row) {
    packed.rowStart[row] = static_cast<std::uint16_t>(runs);
    const QRgb* line = from.Row(row, buffer);
    for (int x = 0; x < kTileSize;) {
      int end = x + 1;
      while (end < kTileSize && line[end] == line[x]) ++end;
      if (runs == kMostRuns) return nullptr;
      colours[runs] = line[x];
      lengths[runs] = static_cast<std::uint8_t>(end - x);
      ++runs;
      x = end;
    }
  }
  packed.rowStart[kTileSize] = static_cast<std::uint16_t>(runs);
  packed.colours.assign(colours.begin(), colours.begin() + runs);
  packed.lengths.assign(lengths.begin(), lengths.begin() + runs);
  auto tile = std::make_shared<Tile>();
  tile->packed = std::make_unique<PackedRows>(std::move(packed));
  return tile;
}

struct Bitmap::Block {
  std::array<TilePtr, kBlockTiles * kBlockTiles> tiles;
};

Bitmap::Bitmap(int width, int height, QRgb fill) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  has_alpha_ = qAlpha(fill) != 255;
  full_ = !has_alpha_;
  fillUniform(fill);
}

int Bitmap::tilesX() const {
  return CeilDiv(width_, kTileSize);
}
int Bitmap::tilesY() const {
  return CeilDiv(height_, kTileSize);
}
int Bitmap::blocksX() const {
  return CeilDiv(tilesX(), kBlockTiles);
}
int Bitmap::blocksY() const {
  return CeilDiv(tilesY(), kBlockTiles);
}

const Bitmap::TilePtr& Bitmap::sharedTileAt(int tx, int ty) const {
  const Block& block = *(*grid_)[(ty / kBlockTiles) * blocksX() + tx / kBlockTiles];
  return block.tiles[(ty % kBlockTiles) * kBlockTiles + tx % kBlockTiles];
}

const Bitmap::Tile* Bitmap::tileAt(int tx, int ty) const {
  return sharedTileAt(tx, ty).get();
}

void Bitmap::touch() {
  version_ = lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

Bitmap::TilePtr& Bitmap::tileSlot(int tx, int ty) {
  touch();
  if (grid_.use_count() > 1) grid_ = std::make_shared<Grid>(*grid_);
  BlockPtr& block = (*grid_)[(ty / kBlockTiles) * blocksX() + tx / kBlockTiles];
  if (block.use_count() > 1) block = std::make_shared<Block>(*block);
  return block->tiles[(ty % kBlockTiles) * kBlockTiles + tx % kBlockTiles];
}

Bitmap::Tile& Bitmap::writableTile(int tx, int ty) {
  TilePtr& tile = tileSlot(tx, ty);
  if (tile.use_count() > 1 || tile->packed) tile = Tile::Unpacked(*tile);
  return *tile;
}

QRect Bitmap::tileRect(int tx, int ty) const {
  return QRect(tx * kTileSize, ty * kTileSize, kTileSize, kTileSize) & Rect();
}

void Bitmap::fillUniform(QRgb argb) {
  touch();
  auto block = std::make_shared<Block>();
  block->tiles.fill(Tile::Filled(argb));
  grid_ = std::make_shared<Grid>(static_cast<std::size_t>(blocksX() * blocksY()), block);
  damage_ |= Rect();
}

const QRgb* Bitmap::rowAt(int x, int y, RowBuffer& buffer) const {
  return tileAt(x / kTileSize, y / kTileSize)->Row(y % kTileSize, buffer) + x % kTileSize;
}

QRgb* Bitmap::writableRowAt(int x, int y) {
  Tile& tile = writableTile(x / kTileSize, y / kTileSize);
  return &tile.pixels[(y % kTileSize) * kTileSize + x % kTileSize];
}

// Calls fn(pixels, x, y, count) for every row span of every tile that r (clipped) covers.
template <class Fn>
void Bitmap::forEachSpan(const QRect& r, Fn fn) const {
  const QRect c = r & Rect();
  if (c.isEmpty()) return;
  for (int ty = c.top() / kTileSize; ty <= c.bottom() / kTileSize; ++ty) {
    for (int tx = c.left() / kTileSize; tx <= c.right() / kTileSize; ++tx) {
      const QRect span = tileRect(tx, ty) & c;
      const Tile* tile = tileAt(tx, ty);
      RowBuffer buffer;
      for (int y = span.top(); y <= span.bottom(); ++y)
        fn(tile->Row(y % kTileSize, buffer) + span.left() % kTileSize, span.left(), y,
           span.width());
    }
  }
}

template <class Fn>
void Bitmap::forEachWritableSpan(const QRect& r, Fn fn) {
  const QRect c = r & Rect();
  if (c.isEmpty()) return;
  for (int ty = c.top() / kTileSize; ty <= c.bottom() / kTileSize; ++ty) {
    for (int tx = c.left() / kTileSize; tx <= c.right() / kTileSize; ++tx) {
      const QRect span = tileRect(tx, ty) & c;
      Tile& tile = writableTile(tx, ty);
      for (int y = span.top(); y <= span.bottom(); ++y) {
        fn(&tile.pixels[(y % kTileSize) * kTileSize + span.left() % kTileSize], span.left(), y,
           span.width());
      }
    }
  }
  damage_ |= c;
}

void Bitmap::switchAlphaOn() {
  has_alpha_ = true;
  full_ = false;
}

void Bitmap::SetHasAlphaChannel(bool on) {
  if (on) {
    if (!has_alpha_) touch();
    has_alpha_ = true;
    return;
  }
  if (!has_alpha_) return;
  // A tile that is opaque already stays as it is: one shared with a snapshot (an undo step
  // of the document) is not copied only to be written with what it holds.
  mapPixels(
      [](QRgb* pixels, int count) {
        for (int i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
      },
      [](const QRgb* pixels, int count) {
        return std::any_of(pixels, pixels + count, [](QRgb p) { return qAlpha(p) != 255; });
      });
  has_alpha_ = false;
  full_ = true;
}

QRgb Bitmap::Pixel(int x, int y) const {
  if (!Rect().contains(x, y)) return 0;
  return tileAt(x / kTileSize, y / kTileSize)->At(x % kTileSize, y % kTileSize);
}

void Bitmap::SetPixel(int x, int y, QRgb argb) {
  if (!Rect().contains(x, y)) return;
  switchAlphaOn();
  *writableRowAt(x, y) = argb;
  damage_ |= QRect(x, y, 1, 1);
}

void Bitmap::SetColor(int x, int y, QRgb rgb) {
  if (!Rect().contains(x, y)) return;
  QRgb& pixel = *writableRowAt(x, y);
  pixel = WithColor(pixel, rgb);
  damage_ |= QRect(x, y, 1, 1);
}

int Bitmap::Alpha(int x, int y) const {
  return qAlpha(Pixel(x, y));
}

void Bitmap::SetAlpha(int x, int y, int alpha) {
  if (!Rect().contains(x, y)) return;
  switchAlphaOn();
  QRgb& pixel = *writableRowAt(x, y);
  pixel = WithAlpha(pixel, std::clamp(alpha, 0, 255));
  damage_ |= QRect(x, y, 1, 1);
}

QImage Bitmap::ReadRegion(const QRect& r) const {
  const QRect c = r & Rect();
  if (c.isEmpty()) return QImage();
  QImage image(c.size(), QImage::Format_ARGB32);
  forEachSpan(c, [&](const QRgb* src, int x, int y, int n) {
    std::memcpy(image.scanLine(y - c.top()) + (x - c.left()) * 4, src, n * sizeof(QRgb));
  });
  return image;
}

QImage Bitmap::ReadAlphaRegion(const QRect& r) const {
  const QRect c = r & Rect();
  if (c.isEmpty()) return QImage();
  QImage grey(c.size(), QImage::Format_Grayscale8);
  forEachSpan(c, [&](const QRgb* src, int x, int y, int n) {
    uchar* out = grey.scanLine(y - c.top()) + (x - c.left());
    for (int i = 0; i < n; ++i) out[i] = static_cast<uchar>(qAlpha(src[i]));
  });
  return grey;
}

void Bitmap::WriteRegion(const QPoint& topLeft, const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  const QRect target(topLeft, argb.size());
  if ((target & Rect()).isEmpty()) return;
  switchAlphaOn();
  forEachWritableSpan(target, [&](QRgb* dst, int x, int y, int n) {
    const uchar* line = argb.constScanLine(y - target.top());
    std::memcpy(dst, line + (x - target.left()) * 4, n * sizeof(QRgb));
  });
}

void Bitmap::WriteColorRegion(const QPoint& topLeft, const QImage& image) {
  const QImage rgb =
      image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
          ? image
          : image.convertToFormat(QImage::Format_ARGB32);
  const QRect target(topLeft, rgb.size());
  forEachWritableSpan(target, [&](QRgb* dst, int x, int y, int n) {
    const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y - target.top()));
    src += x - target.left();
    for (int i = 0; i < n; ++i) dst[i] = WithColor(dst[i], src[i]);
  });
}

void Bitmap::WriteAlphaRegion(const QPoint& topLeft, const QImage& grey) {
  const QImage g = grey.format() == QImage::Format_Grayscale8
                       ? grey
                       : grey.convertToFormat(QImage::Format_Grayscale8);
  const QRect target(topLeft, g.size());
  if ((target & Rect()).isEmpty()) return;
  switchAlphaOn();
  forEachWritableSpan(target, [&](QRgb* dst, int x, int y, int n) {
    const uchar* src = g.constScanLine(y - target.top()) + (x - target.left());
    for (int i = 0; i < n; ++i) dst[i] = WithAlpha(dst[i], src[i]);
  });
}

void Bitmap::WriteRows(int top, const QImage& rows) {
  const bool opaque = rows.format() == QImage::Format_RGB32;
  const QImage argb = opaque ? rows : rows.convertToFormat(QImage::Format_ARGB32);
  const QRect target = QRect(QPoint(0, top), argb.size()) & Rect();
  if (target.isEmpty()) return;
  if (!opaque) switchAlphaOn();
  for (int ty = target.top() / kTileSize; ty <= target.bottom() / kTileSize; ++ty) {
    for (int tx = 0; tx <= target.right() / kTileSize; ++tx) {
      const QRect span = tileRect(tx, ty) & target;
      const bool whole = span.width() == kTileSize && span.height() == kTileSize;
      Tile& tile = whole ? *(tileSlot(tx, ty) = Tile::Blank()) : writableTile(tx, ty);
      for (int y = span.top(); y <= span.bottom(); ++y) {
        std::memcpy(&tile.pixels[(y % kTileSize) * kTileSize],
                    argb.constScanLine(y - top) + span.left() * 4, span.width() * sizeof(QRgb));
      }
    }
  }
  damage_ |= target;
}

void Bitmap::MapPixels(const std::function<void(QRgb*, int)>& fn, bool changesAlpha) {
  if (IsEmpty()) return;
  if (changesAlpha) switchAlphaOn();
  mapPixels(fn, [](const QRgb*, int) { return true; });
}

void Bitmap::mapPixels(const std::function<void(QRgb*, int)>& fn,
                       const std::function<bool(const QRgb*, int)>& changes) {
  if (IsEmpty()) return;
  // What this bitmap alone holds is mapped where it is, so that mapping costs no memory. What
  // is shared (a fill's one block and tile, a snapshot's) is copied and mapped once, and the
  // positions that shared it share the copy. The originals are held until the end, so that
  // their addresses stay theirs while they serve as keys.
  std::unordered_map<const Block*, std::pair<BlockPtr, BlockPtr>> blocks;
  std::unordered_map<const Tile*, std::pair<TilePtr, TilePtr>> tiles;
  const auto mapTiles = [&](Block& block) {
    for (TilePtr& tile : block.tiles) {
      const std::span<QRgb> values = tile->Values();
      if (tile.use_count() == 1) {
        fn(values.data(), static_cast<int>(values.size()));
        continue;
      }
      if (!changes(values.data(), static_cast<int>(values.size()))) continue;
      auto [copy, isNew] = tiles.try_emplace(tile.get());
      if (isNew) {
        copy->second = {tile, Tile::SameForm(*tile)};
        const std::span<QRgb> copied = copy->second.second->Values();
        fn(copied.data(), static_cast<int>(copied.size()));
      }
      tile = copy->second.second;
    }
  };
  if (grid_.use_count() > 1) grid_ = std::make_shared<Grid>(*grid_);
  for (BlockPtr& block : *grid_) {
    if (block.use_count() == 1) {
      mapTiles(*block);
      continue;
    }
    auto [copy, isNew] = blocks.try_emplace(block.get());
    if (isNew) {
      copy->second = {block, std::make_shared<Block>(*block)};
      mapTiles(*copy->second.second);
    }
    block = copy->second.second;
  }
  touch();
  damage_ |= Rect();
}

void Bitmap::FillColor(QRgb rgb) {
  if (!has_alpha_) {
    if (!IsEmpty()) fillUniform(WithAlpha(rgb, 255));
    return;
  }
  MapPixels(
      [rgb](QRgb* pixels, int count) {
        for (int i = 0; i < count; ++i) pixels[i] = WithColor(pixels[i], rgb);
      },
      false);
}

void Bitmap::FillAlpha(int alpha) {
  const int a = std::clamp(alpha, 0, 255);
  MapPixels(
      [a](QRgb* pixels, int count) {
        for (int i = 0; i < count; ++i) pixels[i] = WithAlpha(pixels[i], a);
      },
      true);
}

void Bitmap::Fill(QRgb argb) {
  if (IsEmpty()) return;
  switchAlphaOn();
  fillUniform(argb);
}

void Bitmap::FillRect(const QRect& r, QRgb argb) {
  const QRect c = r & Rect();
  if (c.isEmpty()) return;
  if (c == Rect()) {
    Fill(argb);
    return;
  }
  switchAlphaOn();
  // Tiles wholly inside share one filled tile; the others are filled pixel by pixel.
  TilePtr uniform;
  for (int ty = c.top() / kTileSize; ty <= c.bottom() / kTileSize; ++ty) {
    for (int tx = c.left() / kTileSize; tx <= c.right() / kTileSize; ++tx) {
      const QRect area = tileRect(tx, ty) & c;
      if (area != tileRect(tx, ty)) {
        forEachWritableSpan(area,
                            [argb](QRgb* dst, int, int, int n) { std::fill_n(dst, n, argb); });
        continue;
      }
      if (!uniform) uniform = Tile::Filled(argb);
      tileSlot(tx, ty) = uniform;
    }
  }
  damage_ |= c;
}

int Bitmap::AnchorOffset(Bitmap::Anchor anchor, int oldSize, int newSize) {
  switch (anchor) {
    case Bitmap::Anchor::Start:
      return 0;
    case Bitmap::Anchor::Center:
      return (newSize - oldSize) / 2;
    case Bitmap::Anchor::End:
      return newSize - oldSize;
  }
  return 0;
}

void Bitmap::Resize(int width, int height, QRgb fill, Anchor horizontal, Anchor vertical) {
  Bitmap resized(width, height, fill);
  if (!resized.IsEmpty() && !IsEmpty()) {
    const QPoint offset(AnchorOffset(horizontal, width_, width),
                        AnchorOffset(vertical, height_, height));
    const QRect kept = Rect().translated(offset) & resized.Rect();
    std::vector<QRgb> row(static_cast<std::size_t>(kept.width()));
    for (int y = kept.top(); y <= kept.bottom(); ++y) {
      const int sourceY = y - offset.y();
      int done = 0;
      forEachSpan(QRect(kept.left() - offset.x(), sourceY, kept.width(), 1),
                  [&](const QRgb* src, int, int, int n) {
                    std::memcpy(row.data() + done, src, n * sizeof(QRgb));
                    done += n;
                  });
      done = 0;
      resized.forEachWritableSpan(QRect(kept.left(), y, kept.width(), 1),
                                  [&](QRgb* dst, int, int, int n) {
                                    std::memcpy(dst, row.data() + done, n * sizeof(QRgb));
                                    done += n;
                                  });
    }
    resized.has_alpha_ = resized.has_alpha_ || has_alpha_;
    resized.full_ = !resized.has_alpha_;
  }
  resized.damage_ = resized.Rect();
  *this = std::move(resized);
}

// Where the destination pixel (x, y) of an oriented bitmap comes from in the source:
// origin + x * dx + y * dy. dx and dy are unit steps along the axes, at right angles, so the
// way back is their dot products.
namespace {
// The rectangle with corners a and b, whichever way round (QRect::normalized would move
// corners given the wrong way round by a pixel).
QRect Spanning(const QPoint& a, const QPoint& b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}
}  // namespace

struct Bitmap::PixelMap {
  QPoint origin, dx, dy;
  QPoint SourceOf(int x, int y) const { return origin + x * dx + y * dy; }
  QPoint DestinationOf(const QPoint& source) const {
    const QPoint d = source - origin;
    return {QPoint::dotProduct(d, dx), QPoint::dotProduct(d, dy)};
  }
  QRect DestinationOf(const QRect& source) const {
    return Spanning(DestinationOf(source.topLeft()), DestinationOf(source.bottomRight()));
  }
};

namespace {
bool SwapsSides(Bitmap::Orientation orientation) {
  return orientation == Bitmap::Orientation::Rotate90 ||
         orientation == Bitmap::Orientation::Rotate270;
}
}  // namespace

Bitmap::PixelMap Bitmap::mapFor(Orientation orientation) const {
  const int w = width_ - 1;
  const int h = height_ - 1;
  switch (orientation) {
    case Orientation::Rotate90:
      return {{0, h}, {0, -1}, {1, 0}};
    case Orientation::Rotate180:
      return {{w, h}, {-1, 0}, {0, -1}};
    case Orientation::Rotate270:
      return {{w, 0}, {0, 1}, {-1, 0}};
    case Orientation::FlipHorizontal:
      return {{w, 0}, {-1, 0}, {0, 1}};
    case Orientation::FlipVertical:
      return {{0, h}, {1, 0}, {0, -1}};
  }
  return {{0, 0}, {1, 0}, {0, 1}};
}

Bitmap Bitmap::Oriented(Orientation orientation) const {
  if (IsEmpty()) return Bitmap();
  const bool swap = SwapsSides(orientation);
  Bitmap out;
  out.width_ = swap ? height_ : width_;
  out.height_ = swap ? width_ : height_;
  out.has_alpha_ = has_alpha_;
  out.full_ = full_;
  out.damage_ = out.Rect();
  // Every tile of the result is new: the grid, its blocks and the tiles are made here, where a
  // failure can still be thrown, and the parallel copy below only writes pixels.
  out.grid_ = std::make_shared<Grid>();
  out.grid_->reserve(static_cast<std::size_t>(out.blocksX() * out.blocksY()));
  // Slots past the bitmap's edge hold one shared spare tile, as a fill leaves them.
  const TilePtr spare = Tile::Filled(0);
  for (int i = 0; i < out.blocksX() * out.blocksY(); ++i) {
    out.grid_->push_back(std::make_shared<Block>());
    out.grid_->back()->tiles.fill(spare);
  }
  const int across = out.tilesX();
  const int tileCount = across * out.tilesY();
  for (int i = 0; i < tileCount; ++i) out.tileSlot(i % across, i / across) = Tile::Blank();
  const PixelMap map = mapFor(orientation);
  // One item per row of tiles: the rows are independent, and their order does not matter.
  ParallelInOrder(
      out.tilesY(), HardwareThreads(), out.tilesY(),
      [&](int ty) {
        for (int tx = 0; tx < across; ++tx)
          copyOrientedArea(out.tileRect(tx, ty), map, *out.sharedTileAt(tx, ty));
      },
      [](int) { return true; });
  return out;
}

// Fills the destination tile `into` over target from the source tiles it maps to: target is
// cut where a source tile ends, so that each piece reads one tile by fixed steps.
void Bitmap::copyOrientedArea(const QRect& target, const PixelMap& map, Tile& into) const {
  const QRect source = Spanning(map.SourceOf(target.left(), target.top()),
                                map.SourceOf(target.right(), target.bottom()));
  const int step = map.dx.x() + map.dx.y() * kTileSize;  // source step per destination pixel
  std::unique_ptr<QRgb[]> unpacked;                      // a packed source tile's pixels
  for (int ty = source.top() / kTileSize; ty <= source.bottom() / kTileSize; ++ty) {
    for (int tx = source.left() / kTileSize; tx <= source.right() / kTileSize; ++tx) {
      const QRect piece = map.DestinationOf(tileRect(tx, ty) & source);
      const Tile& from = *tileAt(tx, ty);
      const QRgb* pixels = from.pixels.get();
      if (!pixels) {
        if (!unpacked) unpacked = std::make_unique_for_overwrite<QRgb[]>(kTilePixels);
        from.CopyPixels(unpacked.get());
        pixels = unpacked.get();
      }
      for (int y = piece.top(); y <= piece.bottom(); ++y) {
        const QPoint start = map.SourceOf(piece.left(), y);
        const QRgb* src = &pixels[(start.y() % kTileSize) * kTileSize + start.x() % kTileSize];
        QRgb* dst = &into.pixels[(y % kTileSize) * kTileSize + piece.left() % kTileSize];
        for (int n = 0; n < piece.width(); ++n, src += step) dst[n] = *src;
      }
    }
  }
}

QImage Bitmap::ToImage() const {
  return ReadRegion(Rect());
}

Bitmap Bitmap::FromImage(const QImage& image) {
  Bitmap bitmap(image.width(), image.height(), 0xFF000000u);
  bitmap.WriteRegion(QPoint(0, 0), image);
  bitmap.has_alpha_ = image.hasAlphaChannel();
  bitmap.full_ = !bitmap.has_alpha_;
  return bitmap;
}

// Calls fn(tx, ty) for every tile position whose tile is not other's (same size), skipping the
// blocks the two share, until fn returns false; false then.
template <class Fn>
bool Bitmap::forEachTileNotShared(const Bitmap& other, Fn fn) const {
  if (grid_ == other.grid_) return true;
  for (int by = 0; by < blocksY(); ++by) {
    for (int bx = 0; bx < blocksX(); ++bx) {
      const std::size_t b = static_cast<std::size_t>(by * blocksX() + bx);
      if ((*grid_)[b] == (*other.grid_)[b]) continue;
      const int lastTy = std::min(tilesY(), (by + 1) * kBlockTiles);
      const int lastTx = std::min(tilesX(), (bx + 1) * kBlockTiles);
      for (int ty = by * kBlockTiles; ty < lastTy; ++ty) {
        for (int tx = bx * kBlockTiles; tx < lastTx; ++tx) {
          if (tileAt(tx, ty) != other.tileAt(tx, ty) && !fn(tx, ty)) return false;
        }
      }
    }
  }
  return true;
}

QRect Bitmap::areaDifferingFrom(const Bitmap& other) const {
  QRect area;
  forEachTileNotShared(other, [&](int tx, int ty) {
    area |= tileRect(tx, ty);
    return true;
  });
  return area;
}

bool Bitmap::OneSharedColour(const QRect& r, QRgb* colour) const {
  const QRect c = r & Rect();
  if (c.isEmpty()) return false;
  const Tile* first = tileAt(c.left() / kTileSize, c.top() / kTileSize);
  for (int ty = c.top() / kTileSize; ty <= c.bottom() / kTileSize; ++ty)
    for (int tx = c.left() / kTileSize; tx <= c.right() / kTileSize; ++tx)
      if (tileAt(tx, ty) != first) return false;
  return first->OneColour(colour);
}

void Bitmap::RestoreFrom(const Bitmap& snapshot, const QRect& r) {
  const QRect c = r & Rect() & snapshot.Rect();
  if (c.isEmpty()) return;
  if (c == Rect() && snapshot.Rect() == Rect()) {
    damage_ |= areaDifferingFrom(snapshot);
    grid_ = snapshot.grid_;
    // The content is the snapshot's again, so it takes the snapshot's number back: undoing every
    // change since a save then leaves the document as saved.
    version_ = snapshot.version_;
    has_alpha_ = snapshot.has_alpha_;
    full_ = snapshot.full_;
    return;
  }
  for (int ty = c.top() / kTileSize; ty <= c.bottom() / kTileSize; ++ty) {
    for (int tx = c.left() / kTileSize; tx <= c.right() / kTileSize; ++tx) {
      const TilePtr& source = snapshot.sharedTileAt(tx, ty);
      if (tileAt(tx, ty) == source.get()) continue;
      const QRect area = tileRect(tx, ty) & c;
      if (area == tileRect(tx, ty)) {
        tileSlot(tx, ty) = source;
        damage_ |= area;
        continue;
      }
      RowBuffer buffer;
      forEachWritableSpan(area, [&](QRgb* dst, int x, int y, int n) {
        std::memcpy(dst, snapshot.rowAt(x, y, buffer), n * sizeof(QRgb));
      });
    }
  }
  has_alpha_ = has_alpha_ || snapshot.has_alpha_;
  full_ = full_ && snapshot.full_;
}

// Calls fn(run, oldPixels) for the run of each row of one tile's area where old and now differ.
template <class Fn>
void Bitmap::forEachChangedRun(const Tile& old, const Tile& now, const QRect& area, Fn fn) {
  RowBuffer oldRow;
  RowBuffer nowRow;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const QRgb* a = old.Row(y % kTileSize, oldRow);
    const QRgb* b = now.Row(y % kTileSize, nowRow);
    int first = 0;
    int last = area.width() - 1;
    while (first <= last && a[first] == b[first]) ++first;
    while (last >= first && a[last] == b[last]) --last;
    if (first > last) continue;
    fn(PixelChanges::Run{area.left() + first, y, last - first + 1}, a + first);
  }
}

std::shared_ptr<Bitmap::PixelChanges> Bitmap::ChangesTo(const Bitmap& newer, int maxTiles) const {
  // Without an alpha channel every stored alpha is 255, so the pixels tell the state across a
  // switch of the channel too.
  if (IsEmpty() || newer.width_ != width_ || newer.height_ != height_) return nullptr;
  auto changes = std::make_shared<PixelChanges>();
  changes->size = Rect().size();
  changes->hasAlpha = has_alpha_;
  changes->full = full_;
  changes->version = version_;
  changes->baseVersion = newer.version_;
  std::vector<QPoint> differing;
  // A tile kept at several positions (a fill's) costs its memory once.
  std::unordered_set<const Tile*> kept;
  std::size_t keptBytes = 0;
  const bool few = forEachTileNotShared(newer, [&](int tx, int ty) {
    if (static_cast<int>(differing.size()) >= maxTiles) return false;
    differing.emplace_back(tx, ty);
    const Tile* old = tileAt(tx, ty);
    if (kept.insert(old).second) keptBytes += old->Bytes();
    return true;
  });
  if (!few) return nullptr;
  const auto eachRun = [&](const auto& fn) {
    for (const QPoint& t : differing)
      forEachChangedRun(*tileAt(t.x(), t.y()), *newer.tileAt(t.x(), t.y()), tileRect(t.x(), t.y()),
                        fn);
  };
  // Counted first: an undo step keeps them for long, so they get exactly their room, with no
  // copies left behind by growing vectors.
  std::size_t runs = 0;
  std::size_t pixels = 0;
  eachRun([&](const PixelChanges::Run& run, const QRgb*) {
    ++runs;
    pixels += static_cast<std::size_t>(run.count);
  });
  if (PixelChanges::BytesFor(runs, pixels) >= keptBytes) return nullptr;
  changes->runs.reserve(runs);
  changes->pixels.reserve(pixels);
  eachRun([&](const PixelChanges::Run& run, const QRgb* old) {
    changes->runs.push_back(run);
    changes->pixels.insert(changes->pixels.end(), old, old + run.count);
  });
  return changes;
}

void Bitmap::ExchangeChanges(PixelChanges& changes) {
  QRgb* kept = changes.pixels.data();
  // The runs come tile by tile: each tile is made writable once.
  Tile* tile = nullptr;
  QPoint tileAtNow(-1, -1);
  QRect changed;
  for (const PixelChanges::Run& run : changes.runs) {
    const QPoint t(run.x / kTileSize, run.y / kTileSize);
    if (t != tileAtNow) {
      tile = &writableTile(t.x(), t.y());
      tileAtNow = t;
      changed |= tileRect(t.x(), t.y());
    }
    QRgb* row = &tile->pixels[(run.y % kTileSize) * kTileSize + run.x % kTileSize];
    std::swap_ranges(row, row + run.count, kept);
    kept += run.count;
  }
  std::swap(has_alpha_, changes.hasAlpha);
  std::swap(full_, changes.full);
  std::swap(changes.version, changes.baseVersion);
  version_ = changes.baseVersion;
  damage_ |= changed;
}

std::size_t Bitmap::BytesNotSharedWith(const Bitmap& other) const {
  if (IsEmpty()) return 0;
  const bool comparable = other.width_ == width_ && other.height_ == height_;
  if (comparable && other.grid_ == grid_) return 0;
  std::unordered_set<const Block*> blocks;
  std::unordered_set<const Tile*> tiles;
  std::size_t tileBytes = 0;
  for (std::size_t b = 0; b < grid_->size(); ++b) {
    const Block* block = (*grid_)[b].get();
    const Block* otherBlock = comparable ? (*other.grid_)[b].get() : nullptr;
    if (block == otherBlock || !blocks.insert(block).second) continue;
    for (std::size_t t = 0; t < block->tiles.size(); ++t) {
      const Tile* tile = block->tiles[t].get();
      if (otherBlock && otherBlock->tiles[t].get() == tile) continue;
      if (tiles.insert(tile).second) tileBytes += tile->Bytes();
    }
  }
  return blocks.size() * sizeof(Block) + tileBytes;
}

QRect Bitmap::TakeDamage() {
  const QRect damage = damage_;
  damage_ = QRect();
  return damage;
}

void Bitmap::AddDamage(const QRect& r) {
  damage_ |= r & Rect();
}

void Bitmap::PackTilesChangedSince(const Bitmap& older) {
  if (IsEmpty() || older.Rect() != Rect() || grid_.use_count() > 1) return;
  std::vector<QPoint> changed;
  forEachTileNotShared(older, [&](int tx, int ty) {
    changed.emplace_back(tx, ty);
    return true;
  });
  // Only what this bitmap alone holds: packing a shared tile would copy it, and the grid and
  // blocks around it, for the same pixels.
  for (const QPoint& t : changed) {
    BlockPtr& block = (*grid_)[(t.y() / kBlockTiles) * blocksX() + t.x() / kBlockTiles];
    if (block.use_count() > 1) continue;
    TilePtr& tile = block->tiles[(t.y() % kBlockTiles) * kBlockTiles + t.x() % kBlockTiles];
    if (tile.use_count() > 1 || tile->packed) continue;
    if (TilePtr packed = Tile::Packed(*tile)) tile = std::move(packed);
  }
}
