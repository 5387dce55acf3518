#pragma once
// Colour reduction of a bitmap to at most N colours. libimagequant chooses the palette from
// the bitmap's colours; the remap onto it is our own: each pixel takes its nearest palette
// colour, plainly or after an 8 x 8 ordered (Bayer) dither. Only colours change: every
// pixel keeps its alpha, and the alpha channel switch stays as it was.
//
// The bitmap is read and written in bands of one tile row, so that a large image is never
// held twice: a band is copied out, remapped and written back before the next one is read.
#include <QRgb>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Bitmap;

enum class DitherMethod { None, Ordered };

using Palette = std::vector<QRgb>;  // opaque colours, 0xFFRRGGBB, at most 256 of them

// The nearest palette entry to a colour: least squared RGB distance, the lowest index on a
// tie, exactly as a scan of the whole palette would find it. The colour cube is cut into
// 32 x 32 x 32 cells, each filled on first use with the few entries that can be nearest to
// some colour inside it; most cells hold one, so most lookups read one cell and nothing else.
// A cell takes its entries from those of its group of 2 x 2 x 2 cells, found once per group,
// so that filling a cell does not scan the whole palette.
//
// Made for one palette: a few kilobytes at first, at most about a megabyte.
class NearestColor {
 public:
  explicit NearestColor(const Palette& palette);

  static constexpr int kCellBits = 5;   // cells per channel: 2^kCellBits
  static constexpr int kGroupBits = 4;  // groups per channel

  int IndexOf(int red, int green, int blue) {
    const int entry = cellEntry(red, green, blue);
    if (entry < kListBase) return entry;
    return nearestOfList(entry - kListBase, red, green, blue);
  }
  // The entry nearest to the middle of the colour's cell: for the colour itself no farther
  // than half the cell's diagonal beyond the nearest, and found with one read once known.
  int RoughIndexOf(int red, int green, int blue) {
    const int cell = CellOf(red, green, blue);
    const int entry = rough_[static_cast<std::size_t>(cell)];
    return entry == kUnknown ? fillRough(cell) : entry;
  }
  QRgb ColorOf(int index) const { return palette_[static_cast<std::size_t>(index)]; }

 private:
  static constexpr int kUnknown = -1;
  static constexpr int kListBase = 256;  // cell values from here on point into lists_

  struct Box {
    int low[3];  // first level of each channel
    int side;    // levels per channel
  };
  static Box CellBox(int cell, int bits);

  static int CellOf(int red, int green, int blue) {
    constexpr int shift = 8 - kCellBits;
    return ((red >> shift) << (2 * kCellBits)) | ((green >> shift) << kCellBits) | (blue >> shift);
  }
  static int GroupOf(int cell);
  int cellEntry(int red, int green, int blue) {
    const int cell = CellOf(red, green, blue);
    const int entry = cells_[static_cast<std::size_t>(cell)];
    return entry == kUnknown ? fillCell(cell) : entry;
  }
  int fillCell(int cell);
  int fillRough(int cell);
  const std::uint8_t* groupList(int group);
  void appendCandidates(const Box& box, const std::uint8_t* from, int count,
                        std::vector<std::uint8_t>& out) const;
  int nearestOfList(int offset, int red, int green, int blue) const;

  Palette palette_;
  std::array<std::array<int, 256>, 3> channels_{};  // red, green and blue of each entry
  // Lists: their length - 1, then the entries' indices.
  std::vector<std::int32_t> groups_;  // offset into groupLists_, or kUnknown
  std::vector<std::uint8_t> groupLists_;
  std::vector<std::int32_t> cells_;  // an entry, kListBase + offset into lists_, or kUnknown
  std::vector<std::uint8_t> lists_;
  std::vector<std::int16_t> rough_;  // per cell the entry nearest to its middle, or kUnknown
};

// Maps rows of pixels onto a palette: colour replaced, alpha kept. Plainly, each pixel takes
// its nearest palette colour. With the ordered dither, each colour gets a mix of kMix palette
// colours whose mean is that colour (each chosen as the one nearest to the colour plus part
// of the error the ones before it left, then all sorted by lightness), and the 8 x 8 Bayer
// threshold of the pixel's position picks one of them: an area of one colour shows the mix in
// the proportions that make its colour. Mixes are made on first use for the cells of a
// 64 x 64 x 64 grid of the colour cube, so that a pixel costs about one table lookup. The
// table takes 8 MB of address space, of which the system provides only the pages that the
// image's colours reach.
class PaletteRemap {
 public:
  static constexpr int kMix = 16;

  PaletteRemap(const Palette& palette, DitherMethod dither);
  // count pixels of row y, starting at column x.
  void Row(QRgb* pixels, int count, int x, int y);

 private:
  // Per cell kMix entries, darkest first: kMade plus a palette index; 0 until made.
  static constexpr std::uint16_t kMade = 0x100;

  void makeMix(unsigned cell, std::uint16_t* mix);

  NearestColor nearest_;
  DitherMethod dither_;
  std::array<QRgb, 256> colors_{};  // the palette's colours without their alpha byte
  std::array<int, 256> greys_{};
  // Zeroed by the system page by page as cells are first used: most of it never is.
  struct Free {
    void operator()(std::uint16_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint16_t, Free> mixes_;
};

// The distinct colours of the bitmap (alpha ignored), or nothing when there are more than
// limit of them.
std::optional<Palette> DistinctColors(const Bitmap& bitmap, int limit);

// libimagequant's palette of at most maxColors (2..256) colours for the bitmap's colours
// (alpha ignored), from an even sample of a few million pixels when the bitmap is larger.
// progress gets (rows read, rows in all). Raises when the library fails.
Palette ChoosePalette(const Bitmap& bitmap, int maxColors,
                      const std::function<void(int done, int total)>& progress = {});

// Remaps the whole bitmap through remap, band by band; progress as above.
void RemapBitmap(Bitmap& bitmap, PaletteRemap& remap,
                 const std::function<void(int done, int total)>& progress = {});

// At most maxColors colours (clamped to 2..256) remain. A bitmap that has no more than that
// already is left as it is. progress gets (steps done, steps in all).
void ReduceColors(Bitmap& bitmap, int maxColors, DitherMethod dither,
                  const std::function<void(int done, int total)>& progress = {});
