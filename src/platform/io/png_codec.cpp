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

#include "platform/io/codecs.h"

namespace {

constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
constexpr size_t kDataPiece = 1024;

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
  // Where the decoding got to, for a file that ends early or is damaged after its first rows.
  int rowsDone = 0;
  int bandTop = 0;
  bool interlaced = false;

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

// False when stopped through progress.
bool ReadBands(PngSession* s, int height, QImage* band, Bitmap* out,
               const DecodeProgress& progress) {
  for (int top = 0; top < height; top += Bitmap::kTileSize) {
    s->bandTop = top;
    const int count = std::min(Bitmap::kTileSize, height - top);
    // A row at a time, so that a file damaged further on keeps every whole row.
    for (int i = 0; i < count; s->rowsDone = top + ++i)
      png_read_row(s->png, band->scanLine(i), nullptr);
    out->WriteRows(top, *band);
    if (progress && !progress(static_cast<double>(top + count) / height)) return false;
  }
  return true;
}

// An interlaced file's passes revisit every row: the whole image is filled pass by pass.
bool ReadWhole(png_structp png, int passes, QImage* whole, Bitmap* out,
               const DecodeProgress& progress) {
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < whole->height(); ++y) png_read_row(png, whole->scanLine(y), nullptr);
    if (progress && !progress(static_cast<double>(pass + 1) / passes)) return false;
  }
  out->WriteRows(0, *whole);
  return true;
}

// What a plain file that ends early or is damaged keeps: its whole rows, the rest transparent;
// damage after the last row (a missing end chunk) leaves the picture whole. Nothing, when not
// even the first row decoded, or when the file is interlaced (its first passes hold every
// row, but coarsely).
bool KeepDecodedRows(const PngSession& s, const QImage& band, DecodedImage* out) {
  if (s.interlaced || s.rowsDone <= 0 || out->Pixels.IsEmpty()) return false;
  if (s.rowsDone >= out->Pixels.Height()) return true;
  const int inBand = s.rowsDone - s.bandTop;
  if (inBand > 0) out->Pixels.WriteRows(s.bandTop, band.copy(0, 0, band.width(), inBand));
  out->Pixels.SetHasAlphaChannel(true);
  out->Pixels.FillRect(QRect(0, s.rowsDone, out->Pixels.Width(), out->Pixels.Height()), 0u);
  out->Partial = true;
  return true;
}

bool Decode(PngSession* s, QImage* buffer, DecodedImage* out, QString* error,
            const DecodeProgress& progress) {
  if (setjmp(png_jmpbuf(s->png))) {
    if (KeepDecodedRows(*s, *buffer, out)) return true;
    *error = QString::fromLatin1(s->message);
    return false;
  }
  png_set_read_fn(s->png, s, ReadFromSource);
  // Image data is taken in small pieces, so that a file cut short still gives the rows that
  // its last piece completes.
  png_set_compression_buffer_size(s->png, kDataPiece);
  png_read_info(s->png, s->info);
  const int width = static_cast<int>(png_get_image_width(s->png, s->info));
  const int height = static_cast<int>(png_get_image_height(s->png, s->info));
  if (!WithinSizeLimits(QSize(width, height), error)) return false;
  const bool alpha = ExpandToRgb32(s->png, s->info);
  out->FileDepth = FileDepthOf(s->png, s->info, alpha);
  const int passes = png_set_interlace_handling(s->png);
  s->interlaced = passes > 1;
  png_read_update_info(s->png, s->info);
  *buffer = QImage(width, s->interlaced ? height : Bitmap::kTileSize,
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (buffer->isNull()) throw std::bad_alloc();
  out->Pixels = Bitmap(width, height, 0xFF000000u);
  const bool read = s->interlaced ? ReadWhole(s->png, passes, buffer, &out->Pixels, progress)
                                  : ReadBands(s, height, buffer, &out->Pixels, progress);
  if (!read) return false;
  png_read_end(s->png, nullptr);
  return true;
}

// Decodes from the session's source, which the caller has set.
bool DecodeFrom(PngSession* session, DecodedImage* out, QString* error,
                const DecodeProgress& progress = {}) {
  session->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, session, JumpBack, IgnoreWarning);
  if (session->png) session->info = png_create_info_struct(session->png);
  if (!session->info) throw std::bad_alloc();
  QImage buffer;
  if (Decode(session, &buffer, out, error, progress)) {
    out->DecodedBy = Codec::OwnPng;
    return true;
  }
  out->Pixels = Bitmap();
  return false;
}

}  // namespace

namespace pngcodec {

bool Read(const QString& path, DecodedImage* out, QString* error, const DecodeProgress& progress) {
  PngSession session;
  session.file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!session.file) {
    *error = QStringLiteral("the file cannot be opened");
    return false;
  }
  return DecodeFrom(&session, out, error, progress);
}

bool ReadBytes(const uchar* data, qint64 size, DecodedImage* out, QString* error,
               const DecodeProgress& progress) {
  PngSession session;
  session.data = data;
  session.size = size;
  return DecodeFrom(&session, out, error, progress);
}

}  // namespace pngcodec
