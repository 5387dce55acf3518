// PNG through libpng, decoded into the bitmap: every colour type and bit depth becomes 8-bit
// QRgb rows, a transparent colour key becomes alpha. Plain files go band by band; interlaced
// ones, whose passes revisit every row, through one whole image.
//
// libpng reports errors by longjmp to the function that called setjmp; so that no destructor
// is skipped, everything with one (the bitmap, the rows, the session) is owned by that
// function's caller.
#include <png.h>

#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/io/codecs.h"

namespace {

constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

// Lives in the caller of Decode, so that the jump back skips no destructor. The data comes
// from a file or, for a PNG inside another file, from its bytes.
struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  const uchar* data = nullptr;
  qint64 size = 0;
  qint64 at = 0;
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
  std::snprintf(session->message, sizeof session->message, "the file is damaged (%s)", message);
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromSource(png_structp png, png_bytep data, size_t length) {
  auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
  if (s->file && std::fread(data, 1, length, s->file) == length) return;
  if (!s->file && static_cast<qint64>(length) <= s->size - s->at) {
    std::memcpy(data, s->data + s->at, length);
    s->at += static_cast<qint64>(length);
    return;
  }
  std::snprintf(s->message, sizeof s->message, "the file is truncated");
  png_longjmp(png, 1);
}

// Every row becomes four bytes a pixel in QRgb order, 8 bits a sample (16-bit samples rounded
// to the nearest 8-bit value). Returns whether the rows carry alpha.
bool ExpandToRgb32(png_structp png, png_infop info) {
  const int type = png_get_color_type(png, info);
  const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || keyed;
  png_set_scale_16(png);
  png_set_expand(png);  // palette to colour, low-bit grey to 8 bits, the key to alpha
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!alpha) png_set_filler(png, 0xFF, kLittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  if (kLittleEndian)
    png_set_bgr(png);
  else
    png_set_swap_alpha(png);
  return alpha;
}

Depth FileDepthOf(png_structp png, png_infop info, bool alpha) {
  if (alpha) return Depth::Rgba32;
  const int type = png_get_color_type(png, info);
  if (type == PNG_COLOR_TYPE_RGB) return Depth::Rgb24;
  return DepthOfBits(std::min<int>(png_get_bit_depth(png, info), 8));  // 16-bit grey: 8
}

void ReadBands(png_structp png, int height, QImage* band, Bitmap* out) {
  png_bytep rows[Bitmap::kTileSize];
  for (int top = 0; top < height; top += Bitmap::kTileSize) {
    const int count = std::min(Bitmap::kTileSize, height - top);
    for (int i = 0; i < count; ++i) rows[i] = band->scanLine(i);
    png_read_rows(png, rows, nullptr, static_cast<png_uint_32>(count));
    out->WriteRows(top, *band);
  }
}

void ReadWhole(png_structp png, QImage* whole, std::vector<png_bytep>* rows, Bitmap* out) {
  for (int y = 0; y < whole->height(); ++y) (*rows)[static_cast<size_t>(y)] = whole->scanLine(y);
  png_read_image(png, rows->data());
  out->WriteRows(0, *whole);
}

bool Decode(PngSession* s, QImage* buffer, std::vector<png_bytep>* rows, DecodedImage* out,
            QString* error) {
  if (setjmp(png_jmpbuf(s->png))) {
    *error = QString::fromLatin1(s->message);
    return false;
  }
  png_set_read_fn(s->png, s, ReadFromSource);
  png_read_info(s->png, s->info);
  const int width = static_cast<int>(png_get_image_width(s->png, s->info));
  const int height = static_cast<int>(png_get_image_height(s->png, s->info));
  if (!WithinSizeLimits(QSize(width, height), error)) return false;
  const bool alpha = ExpandToRgb32(s->png, s->info);
  out->FileDepth = FileDepthOf(s->png, s->info, alpha);
  const bool interlaced = png_set_interlace_handling(s->png) > 1;
  png_read_update_info(s->png, s->info);
  *buffer = QImage(width, interlaced ? height : Bitmap::kTileSize,
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (buffer->isNull()) throw std::bad_alloc();
  out->Pixels = Bitmap(width, height, 0xFF000000u);
  if (interlaced) {
    rows->resize(static_cast<size_t>(height));
    ReadWhole(s->png, buffer, rows, &out->Pixels);
  } else {
    ReadBands(s->png, height, buffer, &out->Pixels);
  }
  png_read_end(s->png, nullptr);
  return true;
}

// Decodes from the session's source, which the caller has set.
bool DecodeFrom(PngSession* session, DecodedImage* out, QString* error) {
  session->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, session, JumpBack, IgnoreWarning);
  if (session->png) session->info = png_create_info_struct(session->png);
  if (!session->info) throw std::bad_alloc();
  QImage buffer;
  std::vector<png_bytep> rows;
  if (Decode(session, &buffer, &rows, out, error)) {
    out->DecodedBy = Codec::OwnPng;
    return true;
  }
  out->Pixels = Bitmap();
  return false;
}

}  // namespace

namespace pngcodec {

bool Read(const QString& path, DecodedImage* out, QString* error) {
  PngSession session;
  session.file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!session.file) {
    *error = QStringLiteral("the file cannot be opened");
    return false;
  }
  return DecodeFrom(&session, out, error);
}

bool ReadBytes(const uchar* data, qint64 size, DecodedImage* out, QString* error) {
  PngSession session;
  session.data = data;
  session.size = size;
  return DecodeFrom(&session, out, error);
}

}  // namespace pngcodec
