// PNG through libpng, decoded band by band into the bitmap, for the common files: 8 bits per
// sample, grey or colour, with or without alpha, not interlaced, no transparent colour key.
//
// libpng reports errors by longjmp to the function that called setjmp; so that no destructor
// is skipped, everything with one (the bitmap, the band, the session) is owned by that
// function's caller.
#include <png.h>

#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/io/codecs.h"

namespace {

constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

// Lives in the caller of Decode, so that the jump back skips no destructor.
struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  char message[200] = {};

  PngSession() = default;
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;
  ~PngSession() {
    png_destroy_read_struct(&png, &info, nullptr);
    if (file) std::fclose(file);
  }
};

[[noreturn]] void JumpBack(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
  std::snprintf(session->message, sizeof session->message, "%s", message);
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep data, size_t length) {
  auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, session->file) != length) png_error(png, "the file is truncated");
}

bool Handled(png_structp png, png_infop info) {
  const int type = png_get_color_type(png, info);
  return png_get_bit_depth(png, info) == 8 &&
         png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
         !png_get_valid(png, info, PNG_INFO_tRNS) &&
         (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA ||
          type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA);
}

// Every row becomes four bytes a pixel in QRgb order.
void ExpandToRgb32(png_structp png, int type) {
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(type & PNG_COLOR_MASK_ALPHA))
    png_set_filler(png, 0xFF, kLittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  if (kLittleEndian)
    png_set_bgr(png);
  else
    png_set_swap_alpha(png);
}

Depth DepthOfType(int type) {
  if (type & PNG_COLOR_MASK_ALPHA) return Depth::Rgba32;
  return type & PNG_COLOR_MASK_COLOR ? Depth::Rgb24 : Depth::Palette8;
}

BandRead Decode(PngSession* s, QImage* band, DecodedImage* out, QString* error) {
  if (setjmp(png_jmpbuf(s->png))) {
    *error = QString::fromLatin1(s->message);
    return BandRead::Failed;
  }
  png_set_read_fn(s->png, s, ReadFromFile);
  png_read_info(s->png, s->info);
  if (!Handled(s->png, s->info)) return BandRead::NotHandled;
  const int width = static_cast<int>(png_get_image_width(s->png, s->info));
  const int height = static_cast<int>(png_get_image_height(s->png, s->info));
  if (!WithinSizeLimits(QSize(width, height), error)) return BandRead::Failed;
  const int type = png_get_color_type(s->png, s->info);
  out->FileDepth = DepthOfType(type);
  ExpandToRgb32(s->png, type);
  png_read_update_info(s->png, s->info);
  *band = QImage(width, Bitmap::kTileSize,
                 type & PNG_COLOR_MASK_ALPHA ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (band->isNull()) throw std::bad_alloc();
  out->Pixels = Bitmap(width, height, 0xFF000000u);
  png_bytep rows[Bitmap::kTileSize];
  for (int top = 0; top < height; top += Bitmap::kTileSize) {
    const int count = std::min(Bitmap::kTileSize, height - top);
    for (int i = 0; i < count; ++i) rows[i] = band->scanLine(i);
    png_read_rows(s->png, rows, nullptr, static_cast<png_uint_32>(count));
    out->Pixels.WriteRows(top, *band);
  }
  png_read_end(s->png, nullptr);
  return BandRead::Done;
}

}  // namespace

namespace pngcodec {

BandRead Read(const QString& path, DecodedImage* out, QString* error) {
  PngSession session;
  session.file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!session.file) return BandRead::NotHandled;
  session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, JumpBack, IgnoreWarning);
  if (session.png) session.info = png_create_info_struct(session.png);
  if (!session.info) throw std::bad_alloc();
  QImage band;
  const BandRead result = Decode(&session, &band, out, error);
  if (result == BandRead::Done)
    out->Format = formats::ByCodecName(Codec::Qt, "png");
  else
    out->Pixels = Bitmap();
  return result;
}

}  // namespace pngcodec
