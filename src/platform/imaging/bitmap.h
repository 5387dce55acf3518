#pragma once
// A layer's image: non-premultiplied colour plus an 8-bit alpha channel, stored in 64 x 64
// tiles that are shared copy-on-write between a bitmap and its copies (undo snapshots, the
// flattened document, ...). Copying a Bitmap copies tile references only. A tile whose rows
// are a few runs of one colour each can be kept packed as those runs (PackTilesChangedSince).
//
// Coordinates are bitmap pixels, (0, 0) at the top left. Every region operation clips to the
// bitmap; nothing outside it is ever read or written. No pointer into the whole image leaves
// this class: callers work through regions, single pixels, fills, snapshots and restores.
//
// Alpha: HasAlphaChannel() false means the bitmap is opaque and every alpha reads as 255.
// Writing any alpha value switches the channel on. Colours under alpha 0 are kept exactly.
#include <QImage>
#include <QRect>
#include <QRgb>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Bitmap {
 public:
  static constexpr int kTileSize = 64;

  enum class Anchor { Start, Center, End };  // for Resize: keep old pixels at top/left, ...

  Bitmap() = default;
  // A width x height bitmap of one colour (0xAARRGGBB, non-premultiplied); has an alpha
  // channel exactly when qAlpha(fill) != 255.
  Bitmap(int width, int height, QRgb fill = 0xFFFFFFFF);

  int Width() const { return width_; }
  int Height() const { return height_; }
  QRect Rect() const { return QRect(0, 0, width_, height_); }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }

  bool HasAlphaChannel() const { return has_alpha_; }
  // Off: alpha becomes 255 everywhere. On: the alpha values are kept (255 when it was off).
  void SetHasAlphaChannel(bool on);
  // The "entirely opaque" mark of the alpha channel; a hint only, cleared by alpha writes.
  bool Full() const { return full_; }
  void SetFull(bool full) { full_ = full; }

  // One pixel. Reads outside the bitmap give 0 (transparent black); writes outside are ignored.
  QRgb Pixel(int x, int y) const;
  void SetPixel(int x, int y, QRgb argb);  // colour and alpha
  void SetColor(int x, int y, QRgb rgb);   // colour only, alpha kept
  int Alpha(int x, int y) const;           // 0..255
  void SetAlpha(int x, int y, int alpha);  // alpha only, colour kept

  // Regions. ReadRegion returns the part of r inside the bitmap as Format_ARGB32
  // (non-premultiplied); an empty image when r misses the bitmap. ReadAlphaRegion returns
  // Format_Grayscale8 whose grey levels are the alpha values.
  QImage ReadRegion(const QRect& r) const;
  QImage ReadAlphaRegion(const QRect& r) const;
  // Write an image whose top-left pixel lands at topLeft; parts outside the bitmap are dropped.
  // WriteRegion takes any format (converted to ARGB32) and writes colour and alpha;
  // WriteColorRegion writes colour only; WriteAlphaRegion takes Format_Grayscale8.
  void WriteRegion(const QPoint& topLeft, const QImage& image);
  void WriteColorRegion(const QPoint& topLeft, const QImage& image);
  void WriteAlphaRegion(const QPoint& topLeft, const QImage& grey);
  // Rows for decoders: like WriteRegion at (0, top), but tiles the rows cover entirely get new
  // storage instead of a copy of what they held, so that a bitmap filled band by band copies
  // each pixel once. Format_RGB32 rows are opaque and leave the alpha channel switch as it is.
  void WriteRows(int top, const QImage& rows);

  // Fills of the whole bitmap, or of the part of r inside it. Whole-bitmap fills share one
  // tile among all positions, so they cost almost nothing in time and memory.
  void FillColor(QRgb rgb);   // colour only, alpha kept
  void FillAlpha(int alpha);  // alpha only, colour kept
  void Fill(QRgb argb);       // colour and alpha
  void FillRect(const QRect& r, QRgb argb);

  // Where the old pixels start along one axis when a side of oldSize becomes newSize.
  static int AnchorOffset(Anchor anchor, int oldSize, int newSize);
  // New size without scaling: old pixels stay anchored as asked, new pixels get fill (colour
  // and alpha). Width or height 0 gives an empty bitmap.
  void Resize(int width, int height, QRgb fill, Anchor horizontal = Anchor::Start,
              Anchor vertical = Anchor::Start);

  // The bitmap turned by quarter turns or mirrored, with its alpha channel state: Rotate90 is
  // a quarter turn clockwise as seen on screen, Rotate270 one anticlockwise. Tiles are made on
  // every core, each from the few source tiles it covers.
  enum class Orientation { Rotate90, Rotate180, Rotate270, FlipHorizontal, FlipVertical };
  Bitmap Oriented(Orientation orientation) const;

  // Whole-image conversion (for codecs and tests): ARGB32, non-premultiplied.
  QImage ToImage() const;
  static Bitmap FromImage(const QImage& image);

  // Copy the part of r inside both bitmaps from snapshot into this bitmap, colour and alpha.
  // Tiles that are whole inside r are shared by reference, and tiles that are already the
  // snapshot's own are skipped, so restoring an unchanged area costs almost nothing.
  void RestoreFrom(const Bitmap& snapshot, const QRect& r);

  // The old pixels of a change: what a bitmap held where a newer state of it differs, as runs
  // along tile rows, so that an undo step keeps about the pixels a stroke changed instead of
  // the tiles around them.
  struct PixelChanges {
    struct Run {
      int x = 0;
      int y = 0;
      int count = 0;
    };
    std::vector<Run> runs;
    std::vector<QRgb> pixels;  // the runs' pixels, one after the other (0xAARRGGBB)
    QSize size;                // of the bitmap
    bool hasAlpha = false;
    bool full = true;
    std::uint64_t version = 0;      // of the state the pixels belong to
    std::uint64_t baseVersion = 0;  // of the state they are written into
    static std::size_t BytesFor(std::size_t runCount, std::size_t pixelCount) {
      return sizeof(PixelChanges) + runCount * sizeof(Run) + pixelCount * sizeof(QRgb);
    }
    std::size_t Bytes() const { return BytesFor(runs.size(), pixels.size()); }
  };
  // This bitmap's pixels where `newer` differs, or null when that would not be smaller than
  // the tiles they lie in, would take long to find (more than maxTiles differ), or cannot be
  // told (the sizes differ).
  std::shared_ptr<PixelChanges> ChangesTo(const Bitmap& newer, int maxTiles) const;
  // Whether this bitmap is the state `changes` are written into (the newer state they were
  // taken against, or one that content and version say is the same).
  bool IsBaseOf(const PixelChanges& changes) const {
    return Rect().size() == changes.size && version_ == changes.baseVersion;
  }
  // Writes the changes' pixels in and keeps in their place the pixels they replace, version
  // number and alpha marks included, so that the same call again takes the step back: Undo and
  // Redo copy the changed pixels only, into the few tiles they lie in. Only for a bitmap that
  // IsBaseOf the changes.
  void ExchangeChanges(PixelChanges& changes);

  // Packs the tiles that differ from `older` (this bitmap before a change) and that this bitmap
  // alone holds, where their rows are a few runs of one colour each (a stroke on a transparent
  // layer): the same pixels in a part of the memory. Content, version and damage stay; the
  // next write to a packed tile unpacks it.
  void PackTilesChangedSince(const Bitmap& older);

  // Memory held by tiles of this bitmap that are not shared with `other` at the same
  // position (all tiles when the sizes differ). With other empty: all tile memory.
  std::size_t BytesNotSharedWith(const Bitmap& other) const;
  // Where this bitmap may differ from `other`, of the same size: the bounding rectangle of the
  // tiles the two do not share. Empty when they share them all.
  QRect AreaDifferingFrom(const Bitmap& other) const { return areaDifferingFrom(other); }
  // Whether the part of r inside the bitmap is one colour that one shared tile holds (a fill's),
  // and that colour; found from the tiles, so that asking costs next to nothing. False for an
  // area of tiles of their own even when they hold one colour.
  bool OneSharedColour(const QRect& r, QRgb* colour) const;

  // Apply a per-pixel function to every pixel (0xAARRGGBB). fn gets the pixels of one tile at
  // a time and must treat each pixel alone, because a tile shared by many positions is passed
  // once, and a packed tile passes one value for each of its runs. Tiles this bitmap alone holds
  // are changed where they are, so that mapping them costs no memory; shared ones are copied. With
  // changesAlpha the alpha channel is switched on first.
  void MapPixels(const std::function<void(QRgb* pixels, int count)>& fn, bool changesAlpha);

  // Changes with every write (pixels, fills, restores, resizes, the alpha switch), so that a
  // caller can tell cheaply whether the content may differ from an earlier moment. Numbers
  // come from one counter for the whole process: a bitmap assigned from another never takes a
  // number it once had for other content, and a copy keeps its source's number until written.
  std::uint64_t Version() const { return version_; }

  // The bitmap area written since the last call (bounding rectangle), for repaints.
  QRect TakeDamage();
  // Mark an area as changed without writing it (used after structural changes).
  void AddDamage(const QRect& r);

 private:
  friend class RegionFill;  // the flood fill walks tile rows directly

  // Tiles are grouped in blocks of kBlockTiles x kBlockTiles, and the grid of blocks is itself
  // shared: a snapshot costs one reference, and the first write after it copies the grid and
  // one block of references, whatever the size of the bitmap.
  static constexpr int kBlockTiles = 16;
  struct Tile;
  struct PackedRows;
  struct Block;
  // A tile row unpacked for reading, kept until another row is asked for.
  struct RowBuffer {
    const Tile* tile = nullptr;
    int row = -1;
    std::array<QRgb, kTileSize> pixels;
  };
  using TilePtr = std::shared_ptr<Tile>;
  using BlockPtr = std::shared_ptr<Block>;
  using Grid = std::vector<BlockPtr>;  // row-major, blocksX() * blocksY()

  int tilesX() const;
  int tilesY() const;
  int blocksX() const;
  int blocksY() const;
  const TilePtr& sharedTileAt(int tx, int ty) const;
  const Tile* tileAt(int tx, int ty) const;
  Tile& writableTile(int tx, int ty);
  TilePtr& tileSlot(int tx, int ty);     // unshares the grid and the block, not the tile
  QRect tileRect(int tx, int ty) const;  // the tile's part inside the bitmap
  void fillUniform(QRgb argb);
  template <class Fn>
  static void forEachChangedRun(const Tile& old, const Tile& now, const QRect& area, Fn fn);
  QRect areaDifferingFrom(const Bitmap& other) const;  // same size: tiles not shared
  template <class Fn>
  bool forEachTileNotShared(const Bitmap& other, Fn fn) const;
  // Row access inside one tile: (x, y) must lie inside the bitmap; the pointer is valid up to
  // the end of that tile's row, and for a packed tile until buffer is used again. The writable
  // form unshares (and unpacks) the tile and records no damage.
  const QRgb* rowAt(int x, int y, RowBuffer& buffer) const;
  QRgb* writableRowAt(int x, int y);
  template <class Fn>
  void forEachSpan(const QRect& r, Fn fn) const;
  template <class Fn>
  void forEachWritableSpan(const QRect& r, Fn fn);
  void switchAlphaOn();
  // MapPixels without the alpha switch; a shared tile for which `changes` says false is left
  // shared and unmapped.
  void mapPixels(const std::function<void(QRgb*, int)>& fn,
                 const std::function<bool(const QRgb*, int)>& changes);
  struct PixelMap;  // a destination pixel's source under an orientation (bitmap.cpp)
  PixelMap mapFor(Orientation orientation) const;
  void copyOrientedArea(const QRect& target, const PixelMap& map, Tile& into) const;
  void touch();  // takes the next version number

  int width_ = 0;
  int height_ = 0;
  bool has_alpha_ = false;
  bool full_ = true;
  std::shared_ptr<Grid> grid_;
  QRect damage_;
  std::uint64_t version_ = 0;
};
