// The image operations on an 8000 x 6000 photograph: the 256-colour conversion against
// libimagequant's own quantize-and-remap (Floyd-Steinberg) of the same image, our dithered
// remap alone against a plain per-pixel table lookup pass over the same pixels, and the soft
// shadow against one pass that reads and writes every pixel of the bitmap band by band.
// Ratios come from one run, so that a noisy machine compares like with like.
#include <libimagequant.h>
#include <omp.h>

#include <QImage>
#include <cstdint>
#include <random>
#include <vector>

#include "large_vs_small.h"
#include "platform/imaging/color_reduction.h"
#include "platform/imaging/layer_stack.h"
#include "platform/imaging/processor.h"
#include "platform/imaging/soft_shadow.h"

namespace {
constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

// The test data's photograph enlarged to 8000 x 6000, with a fine grain as a camera gives,
// so that the colours vary from pixel to pixel as in a real photograph of that size.
const QImage& Photograph() {
  static const QImage photo = [] {
    const QImage hopper(QStringLiteral(TARNWICK_TESTDATA "/misc/hopper.png"));
    QImage big = hopper.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < big.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(big.scanLine(y));
      for (int x = 0; x < big.width(); ++x) {
        const int g = grain(random);
        const auto add = [g](int c) { return std::clamp(c + g, 0, 255); };
        line[x] = qRgb(add(qRed(line[x])), add(qGreen(line[x])), add(qBlue(line[x])));
      }
    }
    return big;
  }();
  return photo;
}

double Seconds(const std::function<void()>& step) {
  return SecondsPerCall(1, [&](int) { step(); });
}

// libimagequant on its own: quantize the whole image, then remap it with Floyd-Steinberg. On
// one thread, as the program runs it (its OpenMP threads spin on a busy machine).
double LibimagequantSeconds(const QImage& photo) {
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const QImage rgba = photo.convertToFormat(QImage::Format_RGBX8888);
  std::vector<unsigned char> indices(static_cast<std::size_t>(kWidth) * kHeight);
  const double seconds = Seconds([&] {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_image* image = liq_image_create_rgba(attr, rgba.constBits(), kWidth, kHeight, 0);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) == LIQ_OK) {
      liq_set_dithering_level(result, 1.0f);
      liq_write_remapped_image(result, image, indices.data(), indices.size());
      liq_result_destroy(result);
    }
    liq_image_destroy(image);
    liq_attr_destroy(attr);
  });
  omp_set_num_threads(threads);
  return seconds;
}

void BM_ConvertTo256VsLibimagequant(benchmark::State& state) {
  const QImage& photo = Photograph();
  for (auto _ : state) {
    LayerStack layers;
    Processor proc(layers);
    layers.Current().Image = Bitmap::FromImage(photo);
    const double ours = Seconds([&] { proc.ConvertTo(256, DitherMethod::Ordered); });
    const double library = LibimagequantSeconds(photo);
    state.counters["ours_s"] = ours;
    state.counters["libimagequant_s"] = library;
    state.counters["ratio"] = ours / library;
  }
}
BENCHMARK(BM_ConvertTo256VsLibimagequant)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each row of the image through remap, from its first column.
void RemapRows(QImage& image, PaletteRemap& remap) {
  for (int y = 0; y < image.height(); ++y)
    remap.Row(reinterpret_cast<QRgb*>(image.scanLine(y)), image.width(), 0, y);
}

// One lookup per pixel in a 32 x 32 x 32 table of colours, keeping each pixel's alpha: the
// least that any remap through a table costs.
void LookupRows(QImage& image, const std::vector<QRgb>& table) {
  const QRgb* colors = table.data();
  const int width = image.width();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb p = line[x];
      line[x] = (p & 0xFF000000u) |
                colors[((p >> 9) & 0x7C00u) | ((p >> 6) & 0x3E0u) | ((p >> 3) & 0x1Fu)];
    }
  }
}

// The dithered remap (a new one each time, so that making its mixes counts) against the plain
// lookup pass, on fresh copies of the same photograph. The two alternate over a few rounds and
// each keeps its least time: the machine's noise only ever adds time.
void BM_RemapVsTableLookup(benchmark::State& state) {
  const QImage& photo = Photograph();
  const Palette palette = ChoosePalette(Bitmap::FromImage(photo), 256);
  std::vector<QRgb> table(32 * 32 * 32);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = palette[i % palette.size()] & 0x00FFFFFFu;
  for (auto _ : state) {
    double ours = 1e9;
    double lookup = 1e9;
    for (int round = 0; round < 3; ++round) {
      QImage remapped = photo.copy();
      ours = std::min(ours, Seconds([&] {
                        PaletteRemap remap(palette, DitherMethod::Ordered);
                        RemapRows(remapped, remap);
                      }));
      QImage looked = photo.copy();
      lookup = std::min(lookup, Seconds([&] { LookupRows(looked, table); }));
    }
    state.counters["remap_s"] = ours;
    state.counters["lookup_s"] = lookup;
    state.counters["ratio"] = ours / lookup;
  }
}
BENCHMARK(BM_RemapVsTableLookup)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SoftShadowVsOnePass(benchmark::State& state) {
  const Bitmap photo = Bitmap::FromImage(Photograph());
  for (auto _ : state) {
    Bitmap copy = photo;
    const double pass = Seconds([&] {
      for (int top = 0; top < copy.Height(); top += Bitmap::kTileSize)
        copy.WriteRows(top, copy.ReadRegion(QRect(0, top, copy.Width(), Bitmap::kTileSize)));
    });
    Bitmap shadowed = photo;
    const double shadow = Seconds([&] { DrawSoftShadow(shadowed, SoftShadow{}); });
    state.counters["shadow_s"] = shadow;
    state.counters["pass_s"] = pass;
    state.counters["ratio"] = shadow / pass;
  }
}
BENCHMARK(BM_SoftShadowVsOnePass)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
