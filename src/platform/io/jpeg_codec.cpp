// JPEG through libjpeg(-turbo), decoded band by band into the bitmap and turned upright by the
// EXIF orientation as it goes.
//
// libjpeg reports fatal errors through error_exit, which must not return. We jump back with
// longjmp to the function that called setjmp; so that no destructor is skipped, everything
// with one (the bitmap, the band, the session) is owned by that function's caller.
#include <QFile>
#include <QTransform>
#include <QtGlobal>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// After <cstdio>: jpeglib.h needs FILE and size_t.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/io/codecs.h"

namespace {

// Decoded straight into QRgb order, with the fourth byte 0xFF.
constexpr J_COLOR_SPACE kRgb32Order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr int kOrientationTag = 0x0112;

struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands its address back as info->err
  std::jmp_buf jump;
  bool dataEnded;
  char message[JMSG_LENGTH_MAX + 32];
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

// Past the end of the data, whatever libjpeg then finds wrong is the missing rest.
[[noreturn]] void JumpBack(j_common_ptr info) {
  JpegErrors& errors = ErrorsOf(info);
  if (errors.dataEnded) {
    std::snprintf(errors.message, sizeof errors.message, "the file is truncated");
  } else {
    char reason[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, reason);
    std::snprintf(errors.message, sizeof errors.message, "the file is damaged (%s)", reason);
  }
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

// The orientation tag of the first directory of an EXIF block (a TIFF structure); 1 (upright)
// when there is none or the block is damaged.
int OrientationInTiff(const uchar* tiff, size_t size) {
  if (size < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  const auto u16 = [&](size_t at) -> quint32 {
    if (at + 2 > size) return 0;
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  const auto u32 = [&](size_t at) -> quint32 {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const size_t directory = u32(4);
  if (directory > size) return 1;
  const quint32 entries = u16(directory);
  for (quint32 i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + 12 * static_cast<size_t>(i);
    if (entry + 12 > size) break;
    if (u16(entry) != kOrientationTag) continue;
    const quint32 value = u16(entry + 2) == 3 ? u16(entry + 8) : 0;  // type SHORT
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

int ExifOrientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->marker != kExifMarker || m->data_length < 6) continue;
    if (std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
    return OrientationInTiff(m->data + 6, m->data_length - 6);
  }
  return 1;
}

// Where the decoded rows go in the upright picture. Orientation 1 is upright, 2..4 mirror
// and turn by half, 5..8 swap the axes (the rows of the file become the picture's columns).
class Orientation {
 public:
  Orientation(int value, int width, int height) : value_(value), width_(width), height_(height) {}

  QSize UprightSize() const {
    return SwapsAxes() ? QSize(height_, width_) : QSize(width_, height_);
  }
  // The rows of the file fill the picture from its far end (bottom or right).
  bool FromFarEnd() const { return value_ == 3 || value_ == 4 || value_ == 6 || value_ == 7; }
  // Rows in a band: a first short band when filling from the far end, so that the rest land on
  // whole tiles of the bitmap.
  int BandRows(int top) const {
    const int partial = height_ % Bitmap::kTileSize;
    return FromFarEnd() && top == 0 && partial ? partial : Bitmap::kTileSize;
  }
  // Writes the band holding rows top .. top + count - 1 of the file into the upright picture.
  void Write(int top, int count, const QImage& band, Bitmap* out) const {
    if (value_ == 1) {
      out->WriteRows(top, band);
      return;
    }
    const QImage rows = count == band.height() ? band : band.copy(0, 0, width_, count);
    const int along = FromFarEnd() ? height_ - top - count : top;
    const QImage turned = Turned(rows);
    if (SwapsAxes())
      out->WriteColorRegion(QPoint(along, 0), turned);  // opaque: the alpha channel stays off
    else
      out->WriteRows(along, turned);
  }

 private:
  bool SwapsAxes() const { return value_ >= 5; }
  QImage Turned(const QImage& rows) const {
    switch (value_) {
      case 2:
        return rows.mirrored(true, false);
      case 3:
        return rows.mirrored(true, true);
      case 4:
        return rows.mirrored(false, true);
      case 8:
        return rows.transformed(QTransform().rotate(270));
      default:
        break;
    }
    const QImage quarter = rows.transformed(QTransform().rotate(90));  // clockwise
    if (value_ == 5) return quarter.mirrored(true, false);
    return value_ == 7 ? quarter.mirrored(false, true) : quarter;
  }

  int value_;
  int width_;
  int height_;
};

bool IsCmyk(J_COLOR_SPACE space) {
  return space == JCS_CMYK || space == JCS_YCCK;
}

// Adobe's inverted CMYK, as libjpeg gives it, to RGB in place: the four bytes of each pixel
// become its QRgb.
void CmykToRgb(QImage* band, int rows) {
  for (int y = 0; y < rows; ++y) {
    auto* line = reinterpret_cast<QRgb*>(band->scanLine(y));
    const uchar* in = band->constScanLine(y);
    for (int x = 0; x < band->width(); ++x, in += 4) {
      const int k = in[3];
      line[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
  }
}

bool Decode(JpegSession* s, QImage* band, DecodedImage* out, QString* error) {
  if (setjmp(s->errors.jump)) {
    *error = QString::fromLatin1(s->errors.message);
    return false;
  }
  jpeg_create_decompress(&s->info);
  jpeg_stdio_src(&s->info, s->file);
  jpeg_save_markers(&s->info, kExifMarker, 0xFFFF);
  jpeg_read_header(&s->info, TRUE);
  const int width = static_cast<int>(s->info.image_width);
  const int height = static_cast<int>(s->info.image_height);
  if (!WithinSizeLimits(QSize(width, height), error)) return false;
  const bool cmyk = IsCmyk(s->info.jpeg_color_space);
  out->FileDepth = s->info.jpeg_color_space == JCS_GRAYSCALE ? Depth::Palette8 : Depth::Rgb24;
  s->info.out_color_space = cmyk ? JCS_CMYK : kRgb32Order;
  const Orientation orientation(ExifOrientation(s->info), width, height);
  *band = QImage(width, Bitmap::kTileSize, QImage::Format_RGB32);
  if (band->isNull()) throw std::bad_alloc();
  const QSize upright = orientation.UprightSize();
  out->Pixels = Bitmap(upright.width(), upright.height(), 0xFF000000u);
  jpeg_start_decompress(&s->info);
  JSAMPROW rows[Bitmap::kTileSize];
  for (int top = 0; top < height;) {
    const int count = std::min(orientation.BandRows(top), height - top);
    for (int i = 0; i < count; ++i) rows[i] = band->scanLine(i);
    for (int done = 0; done < count;)
      done += static_cast<int>(jpeg_read_scanlines(&s->info, rows + done, count - done));
    if (cmyk) CmykToRgb(band, count);
    orientation.Write(top, count, *band, &out->Pixels);
    top += count;
  }
  jpeg_finish_decompress(&s->info);
  return true;
}

}  // namespace

namespace jpegcodec {

bool Read(const QString& path, DecodedImage* out, QString* error) {
  JpegSession session;
  session.info.err = jpeg_std_error(&session.errors.manager);
  session.errors.manager.error_exit = JumpBack;
  session.errors.manager.emit_message = OnMessage;
  session.file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!session.file) {
    *error = QStringLiteral("the file cannot be opened");
    return false;
  }
  QImage band;
  if (Decode(&session, &band, out, error)) {
    out->DecodedBy = Codec::OwnJpeg;
    return true;
  }
  out->Pixels = Bitmap();
  return false;
}

}  // namespace jpegcodec
