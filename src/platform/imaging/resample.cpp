#include "platform/imaging/resample.h"

#include <Magick++.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/io/codecs.h"

namespace {
// Rows go between the tiles and Magick's pixel cache in bands, never as one whole copy.
constexpr int kBandRows = 256;

struct MagickImageFree {
  void operator()(MagickCore::Image* image) const { MagickCore::DestroyImage(image); }
};
using MagickImagePtr = std::unique_ptr<MagickCore::Image, MagickImageFree>;

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("ImageMagick could not ") + what + " the image.");
}

// Opaque bitmaps skip the alpha channel ("P" pads it), which keeps the filter to three channels.
const char* MapOf(const Bitmap& bitmap) {
  return bitmap.HasAlphaChannel() ? "BGRA" : "BGRP";
}

Magick::Image ToMagick(const Bitmap& source) {
  MagickImagePtr image(MagickCore::AcquireImage(nullptr));
  if (!image || !MagickCore::SetImageExtent(image.get(), static_cast<std::size_t>(source.Width()),
                                            static_cast<std::size_t>(source.Height())))
    Fail("hold");
  for (int top = 0; top < source.Height(); top += kBandRows) {
    const int rows = std::min(kBandRows, source.Height() - top);
    const QImage band = source.ReadRegion(QRect(0, top, source.Width(), rows));
    if (!MagickCore::ImportImagePixels(image.get(), 0, top, static_cast<std::size_t>(band.width()),
                                       static_cast<std::size_t>(rows), MapOf(source),
                                       MagickCore::CharPixel, band.constBits()))
      Fail("read");
  }
  image->matte = source.HasAlphaChannel() ? MagickCore::MagickTrue : MagickCore::MagickFalse;
  return Magick::Image(image.release());
}

Bitmap FromMagick(const Magick::Image& image, bool hasAlpha) {
  const int width = static_cast<int>(image.columns());
  const int height = static_cast<int>(image.rows());
  Bitmap out(width, height, hasAlpha ? 0x00000000u : 0xFF000000u);
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  bool ok = true;
  for (int top = 0; ok && top < height; top += kBandRows) {
    const int rows = std::min(kBandRows, height - top);
    QImage band(width, rows, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    ok = MagickCore::ExportImagePixels(image.constImage(), 0, top, static_cast<std::size_t>(width),
                                       static_cast<std::size_t>(rows), "BGRA",
                                       MagickCore::CharPixel, band.bits(), exception);
    if (ok) out.WriteRows(top, band);
  }
  MagickCore::DestroyExceptionInfo(exception);
  if (!ok) Fail("write");
  return out;
}
}  // namespace

Bitmap Resampled(const Bitmap& source, int width, int height, Resampling resampling) {
  if (source.IsEmpty() || width < 1 || height < 1) return Bitmap();
  magickcodec::Initialize();
  Magick::Image image = ToMagick(source);
  Magick::Geometry size(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
  size.aspect(true);  // exactly this size, not the largest that keeps the proportions
  if (resampling == Resampling::Nearest) {
    image.sample(size);
  } else {
    image.filterType(MagickCore::LanczosFilter);
    image.resize(size);
  }
  return FromMagick(image, source.HasAlphaChannel());
}
