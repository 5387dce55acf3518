// JPEG writing from rows through libjpeg(-turbo): the rows go to the compressor a band at a time
// in QRgb order, with no conversion of the picture, and the compressed bytes straight into
// the sink.
//
// libjpeg reports fatal errors through error_exit, which must not return; it jumps back with
// longjmp to the function that called setjmp, and everything with a destructor is owned by
// that function's caller.
#include <QtGlobal>
#include <algorithm>
#include <csetjmp>
#include <cstdio>

// After <cstdio>: jpeglib.h needs FILE and size_t.
#include <jpeglib.h>

#include "platform/io/codecs.h"

namespace {

constexpr J_COLOR_SPACE kRgb32Order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kBandRows = Bitmap::kTileSize;

struct JpegWriteErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands its address back as info->err
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The destination: a buffer emptied into the sink whenever libjpeg fills it.
struct SinkDestination {
  jpeg_destination_mgr manager;  // first: libjpeg hands its address back as info->dest
  ByteSink* sink;
  JOCTET buffer[kBufferBytes];
};

// Lives in the caller of Encode, so that the jump back skips no destructor.
struct JpegWriteSession {
  jpeg_compress_struct info{};
  JpegWriteErrors errors{};
  SinkDestination destination{};
  QImage band;  // the rows being compressed

  JpegWriteSession() = default;
  JpegWriteSession(const JpegWriteSession&) = delete;
  JpegWriteSession& operator=(const JpegWriteSession&) = delete;
  ~JpegWriteSession() { jpeg_destroy_compress(&info); }
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegWriteErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

SinkDestination& DestinationOf(j_compress_ptr info) {
  return *reinterpret_cast<SinkDestination*>(info->dest);
}

void StartBuffer(j_compress_ptr info) {
  SinkDestination& d = DestinationOf(info);
  d.manager.next_output_byte = d.buffer;
  d.manager.free_in_buffer = kBufferBytes;
}

// The sink keeps its first failure; the caller sees it after each band.
boolean EmptyBuffer(j_compress_ptr info) {
  SinkDestination& d = DestinationOf(info);
  d.sink->Write(d.buffer, kBufferBytes);
  StartBuffer(info);
  return TRUE;
}

void EndBuffer(j_compress_ptr info) {
  SinkDestination& d = DestinationOf(info);
  d.sink->Write(d.buffer, static_cast<qint64>(kBufferBytes - d.manager.free_in_buffer));
}

bool Encode(JpegWriteSession* s, const RowSource& rows, int quality, const RowProgress& progress,
            QString* error) {
  if (setjmp(s->errors.jump)) {
    *error = QString::fromLatin1(s->errors.message);
    return false;
  }
  jpeg_create_compress(&s->info);
  s->destination.manager.init_destination = StartBuffer;
  s->destination.manager.empty_output_buffer = EmptyBuffer;
  s->destination.manager.term_destination = EndBuffer;
  s->info.dest = &s->destination.manager;
  s->info.image_width = static_cast<JDIMENSION>(rows.Width());
  s->info.image_height = static_cast<JDIMENSION>(rows.Height());
  s->info.input_components = 4;
  s->info.in_color_space = kRgb32Order;
  jpeg_set_defaults(&s->info);
  jpeg_set_quality(&s->info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&s->info, TRUE);
  JSAMPROW pointers[kBandRows];
  for (int top = 0; top < rows.Height(); top += kBandRows) {
    s->band = rows.Rows(top, kBandRows);
    const int count = s->band.height();
    for (int i = 0; i < count; ++i) pointers[i] = const_cast<JSAMPROW>(s->band.constScanLine(i));
    jpeg_write_scanlines(&s->info, pointers, static_cast<JDIMENSION>(count));
    if (!s->destination.sink->Ok()) return false;
    if (progress) progress(static_cast<double>(top + count) / rows.Height());
  }
  jpeg_finish_compress(&s->info);
  return true;
}

}  // namespace

namespace jpegcodec {

bool Write(const RowSource& rows, int quality, ByteSink* sink, const RowProgress& progress,
           QString* error) {
  JpegWriteSession session;
  session.info.err = jpeg_std_error(&session.errors.manager);
  session.errors.manager.error_exit = JumpBack;
  session.errors.manager.emit_message = IgnoreMessage;
  session.destination.sink = sink;
  return Encode(&session, rows, quality, progress, error);
}

}  // namespace jpegcodec
