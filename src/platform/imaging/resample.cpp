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

// All of a scaled piece's pixels as BGRA rows of the given channel size.
void Export(const MagickCore::Image* image, MagickCore::StorageType storage, void* pixels) {
  ExceptionPtr exception(MagickCore::AcquireExceptionInfo());
  if (!MagickCore::ExportImagePixels(image, 0, 0, image->columns, image->rows, "BGRA", storage,
                                     pixels, exception.get()))
    Fail("write");
}

std::vector<std::uint16_t> Exported(const MagickCore::Image* image) {
  std::vector<std::uint16_t> pixels(4u * image->columns * image->rows);
  Export(image, MagickCore::ShortPixel, pixels.data());
  return pixels;
}

// The picture between the two passes, at Magick's own 16 bits per channel so that cutting
// the work into pieces loses nothing beyond what Magick's one-piece resize loses.
struct Between {
  QSize size;
  std::vector<std::uint16_t> pixels;  // BGRA rows

  std::uint16_t* Row(int x, int y) {
    return pixels.data() + 4u * (static_cast<std::size_t>(y) * size.width() + x);
  }
  const std::uint16_t* Row(int x, int y) const { return const_cast<Between*>(this)->Row(x, y); }
  // Pieces never overlap, so that several threads may put theirs at once.
  void Put(const QRect& r, const std::vector<std::uint16_t>& block) {
    for (int y = 0; y < r.height(); ++y)
      std::copy_n(block.data() + 4u * static_cast<std::size_t>(y) * r.width(), 4 * r.width(),
                  Row(r.left(), r.top() + y));
  }
  std::vector<std::uint16_t> Block(const QRect& r) const {
    std::vector<std::uint16_t> block(4u * static_cast<std::size_t>(r.width()) * r.height());
    for (int y = 0; y < r.height(); ++y)
      std::copy_n(Row(r.left(), r.top() + y), 4 * r.width(),
                  block.data() + 4u * static_cast<std::size_t>(y) * r.width());
    return block;
  }
};

// One direction of the scaling: across (bands of rows) or down (strips of columns).
struct Pass {
  bool across;
  QSize from;
  QSize to;

  // As many lines per piece as keep the piece, the scaled piece and Magick's own work copy
  // of it within the budget, at least one and at most all.
  std::vector<QRect> Pieces(std::size_t budgetBytes) const {
    const int length = across ? from.width() : from.height();
    const int scaledLength = across ? to.width() : to.height();
    const int lines = across ? from.height() : from.width();
    const std::size_t perLine =
        kMagickPixelBytes * (static_cast<std::size_t>(length) + 2u * scaledLength);
    int step = static_cast<int>(std::clamp<std::size_t>(budgetBytes / perLine, 1, lines));
    if (step > Bitmap::kTileSize) step -= step % Bitmap::kTileSize;  // whole tiles
    std::vector<QRect> pieces;
    for (int start = 0; start < lines; start += step) {
      const int count = std::min(step, lines - start);
      pieces.push_back(across ? QRect(0, start, length, count) : QRect(start, 0, count, length));
    }
    return pieces;
  }
  QRect Scaled(const QRect& piece) const {
    return across ? QRect(0, piece.top(), to.width(), piece.height())
                  : QRect(piece.left(), 0, piece.width(), to.height());
  }
};

int Threads(std::size_t pieces) {
  return std::min(static_cast<int>(pieces), HardwareThreads());
}

// First pass: pieces of the bitmap into the picture between.
Between FirstPass(const Bitmap& source, const Pass& pass, const Scale& scale,
                  std::size_t budgetBytes) {
  Between between{pass.to, std::vector<std::uint16_t>(
                               4u * static_cast<std::size_t>(pass.to.width()) * pass.to.height())};
  const std::vector<QRect> pieces = pass.Pieces(budgetBytes);
  const int count = static_cast<int>(pieces.size());
  ParallelInOrder(
      count, Threads(pieces.size()), count,
      [&](int i) {
        const QRect& piece = pieces[static_cast<std::size_t>(i)];
        const QRect scaled = pass.Scaled(piece);
        const QImage pixels = source.ReadRegion(piece);
        between.Put(scaled,
                    Exported(ScaledPiece(pixels.constBits(), MagickCore::CharPixel, piece.width(),
                                         piece.height(), source.HasAlphaChannel(), scaled.width(),
                                         scaled.height(), scale)
                                 .get()));
      },
      [](int) { return true; });
  return between;
}

// Second pass: pieces of the picture between into the result.
Bitmap SecondPass(const Between& between, const Pass& pass, bool hasAlpha, const Scale& scale,
                  std::size_t budgetBytes) {
  Bitmap out(pass.to.width(), pass.to.height(), hasAlpha ? 0x00000000u : 0xFF000000u);
  const std::vector<QRect> pieces = pass.Pieces(budgetBytes);
  std::vector<QImage> done(pieces.size());
  ParallelInOrder(
      static_cast<int>(pieces.size()), Threads(pieces.size()), Threads(pieces.size()),
      [&](int i) {
        const QRect& piece = pieces[static_cast<std::size_t>(i)];
        const QRect scaled = pass.Scaled(piece);
        const MagickImagePtr image =
            ScaledPiece(between.Block(piece).data(), MagickCore::ShortPixel, piece.width(),
                        piece.height(), hasAlpha, scaled.width(), scaled.height(), scale);
        QImage pixels(scaled.size(), QImage::Format_ARGB32);
        Export(image.get(), MagickCore::CharPixel, pixels.bits());
        done[static_cast<std::size_t>(i)] = std::move(pixels);
      },
      [&](int i) {
        out.WriteRegion(pass.Scaled(pieces[static_cast<std::size_t>(i)]).topLeft(),
                        done[static_cast<std::size_t>(i)]);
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
  // The first direction as Magick's own resize chooses it: the intermediate values are
  // clamped, so the order shows in the result.
  const QSize from = source.Rect().size();
  const bool acrossFirst = static_cast<double>(width) * (from.height() + height) >
                           static_cast<double>(height) * (from.width() + width);
  const QSize between = acrossFirst ? QSize(width, from.height()) : QSize(from.width(), height);
  const Pass first{acrossFirst, from, between};
  const Pass second{!acrossFirst, between, QSize(width, height)};
  return SecondPass(FirstPass(source, first, scale, pieceBytes), second, source.HasAlphaChannel(),
                    scale, pieceBytes);
}
