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
  int rowsDone;      // of the file, decoded into the picture
  bool dataEnded;    // the file has ended
  bool coarse;       // a progressive file's later scans are missing
  bool rowsMissing;  // the rows from rowsDone on are not the file's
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

[[noreturn]] void JumpBack(j_common_ptr info) {
  JpegErrors& errors = ErrorsOf(info);
  char reason[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, reason);
  std::snprintf(errors.message, sizeof errors.message, "the file is damaged (%s)", reason);
  errors.rowsMissing = true;
  std::longjmp(errors.jump, 1);
}

// Where the data ends early or stops making sense, libjpeg goes on with invented pixels: the
// rows decoded before are the file's, the rest are not and stay out. The end of the file alone
// proves nothing (the decoder reads ahead); running out of data for a row does. A progressive
// file that ends after its first scan has every row, only coarser. Other warnings (stray
// bytes, a missing end marker) leave the image whole and are ignored, as Qt's reader does.
void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace output
  const int code = info->err->msg_code;
  if (code != JWRN_JPEG_EOF && code != JWRN_HIT_MARKER && code != JWRN_HUFF_BAD_CODE) return;
  JpegErrors& errors = ErrorsOf(info);
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (errors.rowsDone >= static_cast<int>(decompress->image_height)) return;
  if (decompress->progressive_mode && errors.rowsDone == 0 && decompress->input_scan_number > 1) {
    errors.coarse = true;
    return;
  }
  if (code == JWRN_JPEG_EOF) {
    errors.dataEnded = true;
    return;
  }
  errors.rowsMissing = true;
  std::snprintf(errors.message, sizeof errors.message,
                errors.dataEnded ? "the file is truncated" : "the file is damaged");
  std::longjmp(errors.jump, 1);
}

// The orientation of an EXIF block (a TIFF structure): the tag of the first directory, else,
// as cameras that write it only for the thumbnail do, the tag of the second; 1 (upright) when
// there is none or the block is damaged.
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
  // The tag's value in the directory at `directory`; 0 when it has none.
  const auto orientationAt = [&](size_t directory) -> quint32 {
    const quint32 entries = u16(directory);
    for (quint32 i = 0; i < entries; ++i) {
      const size_t entry = directory + 2 + 12 * static_cast<size_t>(i);
      if (entry + 12 > size) break;
      if (u16(entry) != kOrientationTag) continue;
      return u16(entry + 2) == 3 ? u16(entry + 8) : 0;  // type SHORT
    }
    return 0;
  };
  const size_t first = u32(4);
  if (first > size) return 1;
  quint32 value = orientationAt(first);
  const size_t second = u32(first + 2 + 12 * static_cast<size_t>(u16(first)));
  if (value == 0 && second > 8 && second < size) value = orientationAt(second);
  return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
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
  // Where rows top .. top + count - 1 of the file lie in the upright picture.
  QRect RectOfRows(int top, int count) const {
    const int along = FromFarEnd() ? height_ - top - count : top;
    return SwapsAxes() ? QRect(along, 0, count, width_) : QRect(0, along, width_, count);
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

// What a decode that ended early keeps: the rows decoded, the rest transparent. Nothing, when
// not even the first rows decoded.
bool KeepDecodedRows(const JpegErrors& errors, QImage* band, int bandTop, bool cmyk,
                     const Orientation& orientation, int height, DecodedImage* out) {
  if (!errors.rowsMissing || errors.rowsDone <= 0) return false;
  const int inBand = errors.rowsDone - bandTop;
  if (inBand > 0 && cmyk) CmykToRgb(band, inBand);
  if (inBand > 0) orientation.Write(bandTop, inBand, *band, &out->Pixels);
  out->Pixels.SetHasAlphaChannel(true);
  out->Pixels.FillRect(orientation.RectOfRows(errors.rowsDone, height - errors.rowsDone), 0u);
  out->Partial = true;
  return true;
}

// The decoding state that the jump back must find as it was: the session's, not locals'.
struct BandState {
  int top = 0;
  int orientation = 1;
  bool cmyk = false;
};

bool Decode(JpegSession* s, QImage* band, BandState* state, DecodedImage* out, QString* error,
            const DecodeProgress& progress) {
  if (setjmp(s->errors.jump)) {
    const int width = static_cast<int>(s->info.image_width);
    const int height = static_cast<int>(s->info.image_height);
    const Orientation orientation(state->orientation, width, height);
    if (KeepDecodedRows(s->errors, band, state->top, state->cmyk, orientation, height, out))
      return true;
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
  state->cmyk = cmyk;
  out->FileDepth = s->info.jpeg_color_space == JCS_GRAYSCALE ? Depth::Palette8 : Depth::Rgb24;
  s->info.out_color_space = cmyk ? JCS_CMYK : kRgb32Order;
  state->orientation = ExifOrientation(s->info);
  const Orientation orientation(state->orientation, width, height);
  *band = QImage(width, Bitmap::kTileSize, QImage::Format_RGB32);
  if (band->isNull()) throw std::bad_alloc();
  const QSize upright = orientation.UprightSize();
  out->Pixels = Bitmap(upright.width(), upright.height(), 0xFF000000u);
  jpeg_start_decompress(&s->info);
  JSAMPROW rows[Bitmap::kTileSize];
  while (state->top < height) {
    const int top = state->top;
    const int count = std::min(orientation.BandRows(top), height - top);
    for (int i = 0; i < count; ++i) rows[i] = band->scanLine(i);
    // As few rows at a time as libjpeg makes at once, so that a decode ending early knows
    // which rows are whole, and no row is copied through a spare buffer.
    const int step = std::max(1, s->info.rec_outbuf_height);
    for (int done = 0; done < count; s->errors.rowsDone = top + done)
      done += static_cast<int>(jpeg_read_scanlines(
          &s->info, rows + done, static_cast<JDIMENSION>(std::min(step, count - done))));
    if (cmyk) CmykToRgb(band, count);
    orientation.Write(top, count, *band, &out->Pixels);
    state->top = top + count;
    if (progress && !progress(static_cast<double>(state->top) / height)) return false;
  }
  jpeg_finish_decompress(&s->info);
  out->Partial = s->errors.coarse;
  return true;
}

}  // namespace

namespace jpegcodec {

bool Read(const QString& path, DecodedImage* out, QString* error, const DecodeProgress& progress) {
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
  BandState state;
  if (Decode(&session, &band, &state, out, error, progress)) {
    out->DecodedBy = Codec::OwnJpeg;
    return true;
  }
  out->Pixels = Bitmap();
  return false;
}

}  // namespace jpegcodec
