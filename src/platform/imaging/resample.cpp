#include "platform/imaging/resample.h"

#include <Magick++.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/io/codecs.h"
#include "platform/system/parallel_in_order.h"

namespace {
struct MagickImageFree {
  void operator()(MagickCore::Image* image) const {
    if (image) MagickCore::DestroyImage(image);
  }
};
using MagickImagePtr = std::unique_ptr<MagickCore::Image, MagickImageFree>;

struct ExceptionFree {
  void operator()(MagickCore::ExceptionInfo* e) const { MagickCore::DestroyExceptionInfo(e); }
};
using ExceptionPtr = std::unique_ptr<MagickCore::ExceptionInfo, ExceptionFree>;

// Magick keeps four 16-bit channels per pixel.
constexpr std::size_t kMagickPixelBytes = 8;

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("ImageMagick could not ") + what + " the image.");
}

// One-dimensional scaling of a piece by ImageMagick: the other side keeps its size, where
// Lanczos (zero at every non-zero whole offset) and sampling both give the pixels unchanged.
using Scale = std::function<MagickCore::Image*(const MagickCore::Image*, std::size_t, std::size_t,
                                               MagickCore::ExceptionInfo*)>;

Scale ScaleFor(Resampling resampling) {
  if (resampling == Resampling::Nearest) return MagickCore::SampleImage;
  return [](const MagickCore::Image* image, std::size_t width, std::size_t height,
            MagickCore::ExceptionInfo* exception) {
    return MagickCore::ResizeImage(image, width, height, MagickCore::LanczosFilter, 1.0, exception);
  };
}

// A piece of pixels scaled to width x height. Opaque pieces skip the alpha channel ("P" pads
// it), which keeps the filter to three channels; with alpha, Magick weights colour by it.
MagickImagePtr ScaledPiece(const void* pixels, MagickCore::StorageType storage, int pieceWidth,
                           int pieceHeight, bool hasAlpha, int width, int height,
                           const Scale& scale) {
  MagickImagePtr image(MagickCore::AcquireImage(nullptr));
  if (!image || !MagickCore::SetImageExtent(image.get(), static_cast<std::size_t>(pieceWidth),
                                            static_cast<std::size_t>(pieceHeight)))
    Fail("hold");
  if (!MagickCore::ImportImagePixels(image.get(), 0, 0, static_cast<std::size_t>(pieceWidth),
                                     static_cast<std::size_t>(pieceHeight),
                                     hasAlpha ? "BGRA" : "BGRP", storage, pixels))
    Fail("read");
  image->matte = hasAlpha ? MagickCore::MagickTrue : MagickCore::MagickFalse;
  ExceptionPtr exception(MagickCore::AcquireExceptionInfo());
  MagickImagePtr scaled(scale(image.get(), static_cast<std::size_t>(width),
                              static_cast<std::size_t>(height), exception.get()));
  if (!scaled) Fail("scale");
  return scaled;
}

void Export(const MagickCore::Image* image, int left, int width, int height,
            MagickCore::StorageType storage, void* pixels) {
  ExceptionPtr exception(MagickCore::AcquireExceptionInfo());
  if (!MagickCore::ExportImagePixels(image, left, 0, static_cast<std::size_t>(width),
                                     static_cast<std::size_t>(height), "BGRA", storage, pixels,
                                     exception.get()))
    Fail("write");
}

// The picture between the two passes, at Magick's own 16 bits per channel so that splitting
// the work loses nothing beyond what Magick's one-piece resize loses. It is kept in vertical
// strips, each one block of rows, ready to be read by the second pass as it is.
struct Strips {
  int stripWidth;
  int height;
  std::vector<std::vector<std::uint16_t>> pixels;  // strip i: columns from i * stripWidth

  int WidthOf(int strip, int width) const {
    return std::min(stripWidth, width - strip * stripWidth);
  }
};

// Rows of a band or columns of a strip: as many as keep the piece, the scaled piece and
// Magick's own work copy of it within the budget, at least one and at most all.
int LinesWithin(std::size_t budgetBytes, int fromLength, int toLength, int lines) {
  const std::size_t perLine =
      kMagickPixelBytes * (static_cast<std::size_t>(fromLength) + 2u * toLength);
  return static_cast<int>(std::clamp<std::size_t>(budgetBytes / perLine, 1, lines));
}

int Threads(int pieces) {
  return std::min(pieces, HardwareThreads());
}

// First pass: bands of rows scaled across, into strips.
Strips AcrossInBands(const Bitmap& source, int width, int stripWidth, const Scale& scale,
                     std::size_t budgetBytes) {
  const int height = source.Height();
  Strips strips{stripWidth, height, {}};
  strips.pixels.resize(
      static_cast<std::size_t>((width + strips.stripWidth - 1) / strips.stripWidth));
  for (std::size_t i = 0; i < strips.pixels.size(); ++i)
    strips.pixels[i].resize(4u *
                            static_cast<std::size_t>(strips.WidthOf(static_cast<int>(i), width)) *
                            static_cast<std::size_t>(height));
  const int bandRows = LinesWithin(budgetBytes, source.Width(), width, height);
  const int bands = (height + bandRows - 1) / bandRows;
  // Bands write to rows of their own in every strip, so they may run side by side.
  ParallelInOrder(
      bands, Threads(bands), bands,
      [&](int band) {
        const int top = band * bandRows;
        const int rows = std::min(bandRows, height - top);
        const QImage pixels = source.ReadRegion(QRect(0, top, source.Width(), rows));
        const MagickImagePtr scaled =
            ScaledPiece(pixels.constBits(), MagickCore::CharPixel, source.Width(), rows,
                        source.HasAlphaChannel(), width, rows, scale);
        for (std::size_t i = 0; i < strips.pixels.size(); ++i) {
          const int left = static_cast<int>(i) * strips.stripWidth;
          const int columns = strips.WidthOf(static_cast<int>(i), width);
          Export(scaled.get(), left, columns, rows, MagickCore::ShortPixel,
                 strips.pixels[i].data() + 4u * static_cast<std::size_t>(columns) * top);
        }
      },
      [](int) { return true; });
  return strips;
}

// Second pass: each strip scaled down its length, into the result.
Bitmap DownInStrips(const Strips& strips, int width, int height, bool hasAlpha,
                    const Scale& scale) {
  Bitmap out(width, height, hasAlpha ? 0x00000000u : 0xFF000000u);
  const int count = static_cast<int>(strips.pixels.size());
  std::vector<QImage> done(static_cast<std::size_t>(count));
  ParallelInOrder(
      count, Threads(count), Threads(count),
      [&](int i) {
        const int columns = strips.WidthOf(i, width);
        const MagickImagePtr scaled =
            ScaledPiece(strips.pixels[static_cast<std::size_t>(i)].data(), MagickCore::ShortPixel,
                        columns, strips.height, hasAlpha, columns, height, scale);
        QImage strip(columns, height, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        Export(scaled.get(), 0, columns, height, MagickCore::CharPixel, strip.bits());
        done[static_cast<std::size_t>(i)] = std::move(strip);
      },
      [&](int i) {
        out.WriteRegion(QPoint(i * strips.stripWidth, 0), done[static_cast<std::size_t>(i)]);
        done[static_cast<std::size_t>(i)] = QImage();
        return true;
      });
  out.SetHasAlphaChannel(hasAlpha);  // region writes switch it on
  return out;
}
}  // namespace

Bitmap Resampled(const Bitmap& source, int width, int height, Resampling resampling,
                 std::size_t budgetBytes) {
  if (source.IsEmpty() || width < 1 || height < 1) return Bitmap();
  magickcodec::Initialize();
  const Scale scale = ScaleFor(resampling);
  // Magick holds a few pieces at a time, one per thread, together within the budget.
  const std::size_t pieceBytes = budgetBytes / static_cast<std::size_t>(HardwareThreads());
  int stripWidth = LinesWithin(pieceBytes, source.Height(), height, width);
  if (stripWidth > Bitmap::kTileSize) stripWidth -= stripWidth % Bitmap::kTileSize;  // whole tiles
  const Strips strips = AcrossInBands(source, width, stripWidth, scale, pieceBytes);
  return DownInStrips(strips, width, height, source.HasAlphaChannel(), scale);
}
