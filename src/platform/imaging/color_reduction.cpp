#include "platform/imaging/color_reduction.h"

#include <libimagequant.h>
#include <omp.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <unordered_set>

#include "platform/imaging/bitmap.h"

namespace {
constexpr int kBand = Bitmap::kTileSize;  // rows per band: one tile row
// The dither's mixes are kept per cell of a grid of 2^kMixBits cells per channel.
constexpr int kMixBits = 6;
constexpr int kMixCells = 1 << (3 * kMixBits);

unsigned MixCell(QRgb color) {
  constexpr unsigned shift = 8 - kMixBits;
  return ((qRed(color) >> shift) << (2 * kMixBits)) | ((qGreen(color) >> shift) << kMixBits) |
         (qBlue(color) >> shift);
}

// The colour in the middle of a mix cell.
std::array<int, 3> MiddleOf(unsigned cell) {
  constexpr unsigned mask = (1u << kMixBits) - 1;
  const auto middle = [](unsigned index) {
    return static_cast<int>(index << (8 - kMixBits)) + (1 << (8 - kMixBits)) / 2;
  };
  return {middle(cell >> (2 * kMixBits)), middle((cell >> kMixBits) & mask), middle(cell & mask)};
}

// The share of the error left by the entries so far that the next entry of a mix makes up
// for: below 100 the mix settles on the nearest colours instead of swinging past them.
constexpr int kErrorPercent = 75;

// The classic 8 x 8 Bayer matrix: every threshold 0..63 once, each step as far as possible
// from the last, so that any level of the pattern is spread evenly.
constexpr std::array<int, 64> kBayer = {
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,  //
    12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,  //
    3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,  //
    15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21,
};

int SquaredDistance(QRgb a, QRgb b) {
  const int dr = qRed(a) - qRed(b);
  const int dg = qGreen(a) - qGreen(b);
  const int db = qBlue(a) - qBlue(b);
  return dr * dr + dg * dg + db * db;
}

int Clamp255(int value) {
  return std::clamp(value, 0, 255);
}

// The band of rows that starts at row top.
QRect BandAt(const Bitmap& bitmap, int top) {
  return QRect(0, top, bitmap.Width(), std::min(kBand, bitmap.Height() - top));
}

template <class T, void (*Destroy)(T*)>
struct LiqDestroy {
  void operator()(T* p) const { Destroy(p); }
};
using LiqAttr = std::unique_ptr<liq_attr, LiqDestroy<liq_attr, liq_attr_destroy>>;
using LiqHistogram =
    std::unique_ptr<liq_histogram, LiqDestroy<liq_histogram, liq_histogram_destroy>>;
using LiqImage = std::unique_ptr<liq_image, LiqDestroy<liq_image, liq_image_destroy>>;
using LiqResult = std::unique_ptr<liq_result, LiqDestroy<liq_result, liq_result_destroy>>;

[[noreturn]] void CannotReduce() {
  throw std::runtime_error("The colours of the image cannot be reduced");
}

// libimagequant spreads its work over every processor through OpenMP, whose waiting threads
// spin: beside the GUI thread on a busy machine that made a palette ten times slower. The
// program works on one thread, and so does the library while this guard lives.
class OneThread {
 public:
  OneThread() : before_(omp_get_max_threads()) { omp_set_num_threads(1); }
  ~OneThread() { omp_set_num_threads(before_); }
  OneThread(const OneThread&) = delete;
  OneThread& operator=(const OneThread&) = delete;

 private:
  int before_;
};

// A palette needs no more than a few million samples of an image's colours: larger images
// give every stride-th pixel of every stride-th row, an even grid over the whole picture.
constexpr long long kPaletteSamples = 4LL << 20;

int SampleStride(const Bitmap& bitmap) {
  const long long pixels = 1LL * bitmap.Width() * bitmap.Height();
  return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(pixels) /
                                                          static_cast<double>(kPaletteSamples)))));
}

// The colours of the sampled pixels of row y, appended as opaque RGBA bytes (the layout
// libimagequant reads).
void AppendSampledRow(const Bitmap& bitmap, int y, int stride, std::vector<unsigned char>& rgba) {
  const QImage row = bitmap.ReadRegion(QRect(0, y, bitmap.Width(), 1));
  const auto* in = reinterpret_cast<const QRgb*>(row.constScanLine(0));
  for (int x = 0; x < row.width(); x += stride) {
    rgba.push_back(static_cast<unsigned char>(qRed(in[x])));
    rgba.push_back(static_cast<unsigned char>(qGreen(in[x])));
    rgba.push_back(static_cast<unsigned char>(qBlue(in[x])));
    rgba.push_back(255);
  }
}
}  // namespace

// The box of colours of one cell of a grid of 2^bits cells per channel.
NearestColor::Box NearestColor::CellBox(int cell, int bits) {
  const int mask = (1 << bits) - 1;
  const int side = 256 >> bits;
  return {{(cell >> (2 * bits)) * side, ((cell >> bits) & mask) * side, (cell & mask) * side},
          side};
}

// ---- NearestColor -------------------------------------------------------------------------------

NearestColor::NearestColor(const Palette& palette)
    : palette_(palette),
      groups_(std::size_t{1} << (3 * kGroupBits), kUnknown),
      cells_(std::size_t{1} << (3 * kCellBits), kUnknown),
      rough_(std::size_t{1} << (3 * kCellBits), kUnknown) {
  if (palette_.empty() || palette_.size() > 256)
    throw std::invalid_argument("a palette holds 1 to 256 colours");
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    channels_[0][i] = qRed(palette_[i]);
    channels_[1][i] = qGreen(palette_[i]);
    channels_[2][i] = qBlue(palette_[i]);
  }
}

int NearestColor::GroupOf(int cell) {
  constexpr int drop = kCellBits - kGroupBits;
  constexpr int mask = (1 << kGroupBits) - 1;
  return ((cell >> (2 * kCellBits + drop)) << (2 * kGroupBits)) |
         (((cell >> (kCellBits + drop)) & mask) << kGroupBits) | ((cell >> drop) & mask);
}

int NearestColor::fillRough(int cell) {
  const std::uint8_t* from = groupList(GroupOf(cell));
  const Box box = CellBox(cell, kCellBits);
  const QRgb middle =
      qRgb(box.low[0] + box.side / 2, box.low[1] + box.side / 2, box.low[2] + box.side / 2);
  int best = from[1];
  for (int i = 2; i <= from[0] + 1; ++i) {
    if (SquaredDistance(middle, palette_[from[i]]) < SquaredDistance(middle, palette_[best]))
      best = from[i];
  }
  rough_[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(best);
  return best;
}

int NearestColor::fillCell(int cell) {
  const std::uint8_t* from = groupList(GroupOf(cell));
  const std::size_t start = lists_.size();
  lists_.push_back(0);
  appendCandidates(CellBox(cell, kCellBits), from + 1, from[0] + 1, lists_);
  const std::size_t found = lists_.size() - start - 1;
  int entry = lists_[start + 1];
  if (found == 1) {
    lists_.resize(start);
  } else {
    lists_[start] = static_cast<std::uint8_t>(found - 1);
    entry = kListBase + static_cast<int>(start);
  }
  cells_[static_cast<std::size_t>(cell)] = entry;
  return entry;
}

const std::uint8_t* NearestColor::groupList(int group) {
  std::int32_t& offset = groups_[static_cast<std::size_t>(group)];
  if (offset == kUnknown) {
    offset = static_cast<std::int32_t>(groupLists_.size());
    groupLists_.push_back(0);
    std::array<std::uint8_t, 256> all;
    std::iota(all.begin(), all.end(), 0);
    appendCandidates(CellBox(group, kGroupBits), all.data(), static_cast<int>(palette_.size()),
                     groupLists_);
    groupLists_[static_cast<std::size_t>(offset)] =
        static_cast<std::uint8_t>(groupLists_.size() - static_cast<std::size_t>(offset) - 2);
  }
  return &groupLists_[static_cast<std::size_t>(offset)];
}

// An entry can be nearest to a colour of the box only if its nearest point of the box is no
// farther than the farthest point of the box is from some entry. Bounding by the entries of
// `from` alone keeps every entry that can be nearest, when `from` holds them all.
void NearestColor::appendCandidates(const Box& box, const std::uint8_t* from, int count,
                                    std::vector<std::uint8_t>& out) const {
  std::array<int, 256> nearSides{};
  int bound = std::numeric_limits<int>::max();
  for (int i = 0; i < count; ++i) {
    int nearSide = 0;
    int farSide = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const int v = channels_[c][from[i]];
      const int low = box.low[c];
      const int high = low + box.side - 1;
      const int n = std::max({0, low - v, v - high});
      const int f = std::max(v - low, high - v);
      nearSide += n * n;
      farSide += f * f;
    }
    nearSides[static_cast<std::size_t>(i)] = nearSide;
    bound = std::min(bound, farSide);
  }
  for (int i = 0; i < count; ++i) {
    if (nearSides[static_cast<std::size_t>(i)] <= bound) out.push_back(from[i]);
  }
}

int NearestColor::nearestOfList(int offset, int red, int green, int blue) const {
  const std::uint8_t* list = &lists_[static_cast<std::size_t>(offset)];
  const int count = list[0] + 1;
  const QRgb color = qRgb(red, green, blue);
  int best = list[1];
  int bestDistance = SquaredDistance(color, palette_[best]);
  for (int i = 2; i <= count; ++i) {
    const int distance = SquaredDistance(color, palette_[list[i]]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = list[i];
    }
  }
  return best;
}

// ---- PaletteRemap -------------------------------------------------------------------------------

PaletteRemap::PaletteRemap(const Palette& palette, DitherMethod dither)
    : nearest_(palette), dither_(dither) {
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colors_[i] = palette[i] & 0x00FFFFFFu;
    greys_[i] = qGray(palette[i]);
  }
  if (dither_ != DitherMethod::Ordered) return;
  mixes_.reset(static_cast<std::uint16_t*>(
      std::calloc(std::size_t{kMixCells} * kMix, sizeof(std::uint16_t))));
  if (!mixes_) throw std::bad_alloc();
}

void PaletteRemap::makeMix(unsigned cell, std::uint16_t* mix) {
  const std::array<int, 3> goal = MiddleOf(cell);
  int error[3] = {0, 0, 0};
  for (int i = 0; i < kMix; ++i) {
    const auto target = [&](std::size_t k) {
      return Clamp255(goal[k] + error[k] * kErrorPercent / 100);
    };
    const int index = nearest_.RoughIndexOf(target(0), target(1), target(2));
    mix[i] = static_cast<std::uint16_t>(kMade | index);
    const QRgb chosen = colors_[static_cast<std::size_t>(index)];
    error[0] += goal[0] - qRed(chosen);
    error[1] += goal[1] - qGreen(chosen);
    error[2] += goal[2] - qBlue(chosen);
  }
  // Darkest first; equal greys keep their order.
  for (int i = 1; i < kMix; ++i) {
    const std::uint16_t entry = mix[i];
    int j = i;
    for (; j > 0 && greys_[mix[j - 1] & 0xFFu] > greys_[entry & 0xFFu]; --j) mix[j] = mix[j - 1];
    mix[j] = entry;
  }
}

void PaletteRemap::Row(QRgb* pixels, int count, int x, int y) {
  if (dither_ != DitherMethod::Ordered) {
    for (int i = 0; i < count; ++i) {
      const QRgb pixel = pixels[i];
      const int index = nearest_.IndexOf(qRed(pixel), qGreen(pixel), qBlue(pixel));
      pixels[i] = (pixel & 0xFF000000u) | colors_[static_cast<std::size_t>(index)];
    }
    return;
  }
  // The mix entry each column of this row picks, by column modulo 8.
  std::array<int, 8> picks;
  for (std::size_t j = 0; j < picks.size(); ++j)
    picks[j] = kBayer[static_cast<std::size_t>((y & 7) * 8) + j] * kMix / 64;
  std::uint16_t* const mixes = mixes_.get();
  const auto remap = [&](QRgb& pixel, int pick) {
    const unsigned cell = MixCell(pixel);
    std::uint16_t* mix = mixes + std::size_t{cell} * kMix;
    std::uint16_t entry = mix[pick];
    if (entry == 0) {
      makeMix(cell, mix);
      entry = mix[pick];
    }
    pixel = (pixel & 0xFF000000u) | colors_[entry & 0xFFu];
  };
  int i = 0;
  for (; i < count && ((x + i) & 7) != 0; ++i) remap(pixels[i], picks[std::size_t((x + i) & 7)]);
  // Whole groups of eight with the picks fixed, so that they stay in registers.
  for (; i + 8 <= count; i += 8) {
    for (std::size_t j = 0; j < 8; ++j) remap(pixels[i + static_cast<int>(j)], picks[j]);
  }
  for (; i < count; ++i) remap(pixels[i], picks[std::size_t((x + i) & 7)]);
}

// ---- Whole bitmaps ------------------------------------------------------------------------------

std::optional<Palette> DistinctColors(const Bitmap& bitmap, int limit) {
  std::unordered_set<QRgb> seen;
  QRgb last = 0;
  bool any = false;
  for (int top = 0; top < bitmap.Height(); top += kBand) {
    const QImage band = bitmap.ReadRegion(BandAt(bitmap, top));
    for (int y = 0; y < band.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(band.constScanLine(y));
      for (int x = 0; x < band.width(); ++x) {
        const QRgb color = line[x] | 0xFF000000u;
        if (any && color == last) continue;
        any = true;
        last = color;
        if (seen.insert(color).second && static_cast<int>(seen.size()) > limit) return std::nullopt;
      }
    }
  }
  return Palette(seen.begin(), seen.end());
}

Palette ChoosePalette(const Bitmap& bitmap, int maxColors,
                      const std::function<void(int, int)>& progress) {
  const OneThread oneThread;
  const LiqAttr attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), std::clamp(maxColors, 2, 256)) != LIQ_OK)
    CannotReduce();
  const LiqHistogram histogram(liq_histogram_create(attr.get()));
  if (!histogram) CannotReduce();
  const int stride = SampleStride(bitmap);
  const int width = (bitmap.Width() + stride - 1) / stride;
  const int rows = (bitmap.Height() + stride - 1) / stride;
  std::vector<unsigned char> rgba;
  for (int first = 0; first < rows; first += kBand) {
    const int count = std::min(kBand, rows - first);
    rgba.clear();
    for (int r = first; r < first + count; ++r) AppendSampledRow(bitmap, r * stride, stride, rgba);
    const LiqImage image(liq_image_create_rgba(attr.get(), rgba.data(), width, count, 0));
    if (!image || liq_histogram_add_image(histogram.get(), attr.get(), image.get()) != LIQ_OK)
      CannotReduce();
    if (progress) progress(first + count, rows);
  }
  liq_result* raw = nullptr;
  if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK) CannotReduce();
  const LiqResult result(raw);
  const liq_palette* colors = liq_get_palette(result.get());
  Palette palette;
  for (unsigned i = 0; i < colors->count; ++i)
    palette.push_back(qRgb(colors->entries[i].r, colors->entries[i].g, colors->entries[i].b));
  if (palette.empty()) CannotReduce();
  return palette;
}

void RemapBitmap(Bitmap& bitmap, PaletteRemap& remap,
                 const std::function<void(int, int)>& progress) {
  const bool alpha = bitmap.HasAlphaChannel();
  const bool full = bitmap.Full();
  for (int top = 0; top < bitmap.Height(); top += kBand) {
    QImage band = bitmap.ReadRegion(BandAt(bitmap, top));
    for (int y = 0; y < band.height(); ++y)
      remap.Row(reinterpret_cast<QRgb*>(band.scanLine(y)), band.width(), 0, top + y);
    // Opaque rows keep a bitmap without an alpha channel as it is.
    if (!alpha) band.reinterpretAsFormat(QImage::Format_RGB32);
    bitmap.WriteRows(top, band);
    if (progress) progress(top + band.height(), bitmap.Height());
  }
  bitmap.SetFull(full);  // the alpha values are the same as before
}

void ReduceColors(Bitmap& bitmap, int maxColors, DitherMethod dither,
                  const std::function<void(int, int)>& progress) {
  if (bitmap.IsEmpty()) return;
  const int colors = std::clamp(maxColors, 2, 256);
  if (DistinctColors(bitmap, colors)) return;
  // Each half of the work reports as half of the whole, in steps of 1 per cent.
  const auto half = [&progress](int first) {
    return [&progress, first](int done, int total) {
      if (progress) progress(first + 50 * done / total, 100);
    };
  };
  PaletteRemap remap(ChoosePalette(bitmap, colors, half(0)), dither);
  RemapBitmap(bitmap, remap, half(50));
}
