// The Image menu's whole-document commands against the plain work they cannot beat: turning or
// mirroring a two-layer 8192 x 8192 document against one plain copy of its pixels, and resizing
// an 8000 x 6000 photo to half against ImageMagick's own Lanczos resize of the same pixels.
// Each reports its ratio, measured in one run.
#include <Magick++.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "photo.h"
#include "platform/imaging/bitmap.h"
#include "platform/imaging/resample.h"

namespace {
template <class Fn>
double Seconds(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Bitmap PhotoBitmap(int width, int height) {
  Bitmap bitmap(width, height, 0xFF000000u);
  for (int top = 0; top < height; top += 512)
    bitmap.WriteRows(top, PhotoRows(width, top, std::min(512, height - top)));
  return bitmap;
}

// The layers' pixels copied once into fresh memory, as plainly as it can be done.
double PlainCopySeconds(const std::vector<QImage>& layers) {
  return Seconds([&] {
    for (const QImage& layer : layers) {
      std::unique_ptr<uchar[]> copy(new uchar[static_cast<std::size_t>(layer.sizeInBytes())]);
      std::memcpy(copy.get(), layer.constBits(), static_cast<std::size_t>(layer.sizeInBytes()));
      benchmark::DoNotOptimize(copy.get());
    }
  });
}

void BM_OrientVsPlainCopy(benchmark::State& state) {
  constexpr int kSide = 8192;
  const auto orientation = static_cast<Bitmap::Orientation>(state.range(0));
  Bitmap background = PhotoBitmap(kSide, kSide);
  Bitmap drawing = background.Oriented(Bitmap::Orientation::Rotate180);
  drawing.SetHasAlphaChannel(true);
  const std::vector<QImage> plain = {background.ToImage(), drawing.ToImage()};
  for (auto _ : state) {
    const double copy = PlainCopySeconds(plain);
    const double ours = Seconds([&] {
      for (const Bitmap* layer : {&background, &drawing})
        benchmark::DoNotOptimize(layer->Oriented(orientation));
    });
    state.counters["orient_s"] = ours;
    state.counters["copy_s"] = copy;
    state.counters["ratio"] = ours / copy;
  }
}
BENCHMARK(BM_OrientVsPlainCopy)
    ->Arg(static_cast<int>(Bitmap::Orientation::Rotate90))
    ->Arg(static_cast<int>(Bitmap::Orientation::Rotate180))
    ->Arg(static_cast<int>(Bitmap::Orientation::FlipHorizontal))
    ->Arg(static_cast<int>(Bitmap::Orientation::FlipVertical))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ResizeHalfVsMagick(benchmark::State& state) {
  constexpr int kWidth = 8000;
  constexpr int kHeight = 6000;
  const Bitmap photo = PhotoBitmap(kWidth, kHeight);
  Bitmap warm = Resampled(Bitmap(64, 64), 32, 32, Resampling::Lanczos);  // Magick set up
  benchmark::DoNotOptimize(warm);
  const QImage pixels = photo.ToImage();
  for (auto _ : state) {
    // One picture in Magick's memory at a time: both stay within its memory limit.
    const double magick = [&] {
      Magick::Image image(kWidth, kHeight, "BGRP", Magick::CharPixel, pixels.constBits());
      image.filterType(Magick::LanczosFilter);
      Magick::Geometry half(kWidth / 2, kHeight / 2);
      half.aspect(true);
      return Seconds([&] { image.resize(half); });
    }();
    const double ours = Seconds([&] {
      benchmark::DoNotOptimize(Resampled(photo, kWidth / 2, kHeight / 2, Resampling::Lanczos));
    });
    state.counters["ours_s"] = ours;
    state.counters["magick_s"] = magick;
    state.counters["ratio"] = ours / magick;
  }
}
BENCHMARK(BM_ResizeHalfVsMagick)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
