// JPEG through libjpeg(-turbo), decoded band by band into the bitmap.
//
// libjpeg reports fatal errors through error_exit, which must not return. We jump back with
// longjmp to the function that called setjmp; so that no destructor is skipped, everything
// with one (the bitmap, the band, the session) is owned by that function's caller.
#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>

// After <cstdio>: jpeglib.h needs FILE and size_t.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/io/codecs.h"

namespace {

// Decoded straight into QRgb order, with the fourth byte 0xFF.
constexpr J_COLOR_SPACE kRgb32Order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands its address back as info->err
  std::jmp_buf jump;
  bool dataEnded;
  char message[JMSG_LENGTH_MAX];
};

// Lives in the caller of Decode, so that the jump back skips no destructor.
struct JpegSession {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  std::FILE* file = nullptr;

  JpegSession() = default;
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;
  ~JpegSession() {
    jpeg_destroy_decompress(&info);
    if (file) std::fclose(file);
  }
};

JpegErrors& ErrorsOf(j_common_ptr info) {
  return *reinterpret_cast<JpegErrors*>(info->err);
}

[[noreturn]] void JumpBack(j_common_ptr info) {
  JpegErrors& errors = ErrorsOf(info);
  (*info->err->format_message)(info, errors.message);
  std::longjmp(errors.jump, 1);
}

// Past the end of the data libjpeg goes on with invented pixels and warns once it needs them;
// such a picture is not the file's, so it is refused. Other warnings (stray bytes, a missing
// end marker) leave the image whole and are ignored, as Qt's reader does.
void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace output
  JpegErrors& errors = ErrorsOf(info);
  if (info->err->msg_code == JWRN_JPEG_EOF) {
    errors.dataEnded = true;
    return;
  }
  if (!errors.dataEnded) return;
  std::snprintf(errors.message, sizeof errors.message, "the file is truncated");
  std::longjmp(errors.jump, 1);
}

// CMYK and YCCK files are left to Qt's reader, which converts them its own way.
bool DecodesToRgb(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB;
}

BandRead Decode(JpegSession* s, QImage* band, DecodedImage* out, QString* error) {
  if (setjmp(s->errors.jump)) {
    *error = QString::fromLatin1(s->errors.message);
    return BandRead::Failed;
  }
  jpeg_create_decompress(&s->info);
  jpeg_stdio_src(&s->info, s->file);
  jpeg_read_header(&s->info, TRUE);
  if (!DecodesToRgb(s->info.jpeg_color_space)) return BandRead::NotHandled;
  const int width = static_cast<int>(s->info.image_width);
  const int height = static_cast<int>(s->info.image_height);
  if (!WithinSizeLimits(QSize(width, height), error)) return BandRead::Failed;
  out->FileDepth = s->info.jpeg_color_space == JCS_GRAYSCALE ? Depth::Palette8 : Depth::Rgb24;
  s->info.out_color_space = kRgb32Order;
  *band = QImage(width, Bitmap::kTileSize, QImage::Format_RGB32);
  if (band->isNull()) throw std::bad_alloc();
  out->Pixels = Bitmap(width, height, 0xFF000000u);
  jpeg_start_decompress(&s->info);
  JSAMPROW rows[Bitmap::kTileSize];
  for (int top = 0; top < height; top += Bitmap::kTileSize) {
    const int count = std::min(Bitmap::kTileSize, height - top);
    for (int i = 0; i < count; ++i) rows[i] = band->scanLine(i);
    for (int done = 0; done < count;)
      done += static_cast<int>(jpeg_read_scanlines(&s->info, rows + done, count - done));
    out->Pixels.WriteRows(top, *band);
  }
  jpeg_finish_decompress(&s->info);
  return BandRead::Done;
}

}  // namespace

namespace jpegcodec {

BandRead Read(const QString& path, DecodedImage* out, QString* error) {
  JpegSession session;
  session.info.err = jpeg_std_error(&session.errors.manager);
  session.errors.manager.error_exit = JumpBack;
  session.errors.manager.emit_message = OnMessage;
  session.file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!session.file) return BandRead::NotHandled;
  QImage band;
  const BandRead result = Decode(&session, &band, out, error);
  if (result == BandRead::Done)
    out->Format = formats::ByCodecName(Codec::Qt, "jpeg");
  else
    out->Pixels = Bitmap();
  return result;
}

}  // namespace jpegcodec
