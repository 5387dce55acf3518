// JPEG writing from rows through libjpeg(-turbo): the rows go to the compressor a band at a time
// in QRgb order, with no conversion of the picture, and the compressed bytes straight into
// the sink. The next band is read on a second thread while one is compressed.
//
// libjpeg reports fatal errors through error_exit, which must not return; it jumps back with
// longjmp to the function that called setjmp. Every libjpeg call sits in a small function of
// its own that catches the jump and owns nothing with a destructor.
#include <QtGlobal>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE and size_t.
#include <jpeglib.h>

#include "platform/io/codecs.h"
#include "platform/system/parallel_in_order.h"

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

bool Failed(JpegWriteSession* s, QString* error) {
  *error = QString::fromLatin1(s->errors.message);
  return false;
}

bool Start(JpegWriteSession* s, int width, int height, int quality, QString* error) {
  if (setjmp(s->errors.jump)) return Failed(s, error);
  jpeg_create_compress(&s->info);
  s->destination.manager.init_destination = StartBuffer;
  s->destination.manager.empty_output_buffer = EmptyBuffer;
  s->destination.manager.term_destination = EndBuffer;
  s->info.dest = &s->destination.manager;
  s->info.image_width = static_cast<JDIMENSION>(width);
  s->info.image_height = static_cast<JDIMENSION>(height);
  s->info.input_components = 4;
  s->info.in_color_space = kRgb32Order;
  jpeg_set_defaults(&s->info);
  jpeg_set_quality(&s->info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&s->info, TRUE);
  return true;
}

bool Compress(JpegWriteSession* s, const QImage& band, QString* error) {
  JSAMPROW pointers[kBandRows];
  for (int i = 0; i < band.height(); ++i) pointers[i] = const_cast<JSAMPROW>(band.constScanLine(i));
  if (setjmp(s->errors.jump)) return Failed(s, error);
  jpeg_write_scanlines(&s->info, pointers, static_cast<JDIMENSION>(band.height()));
  return true;
}

bool Finish(JpegWriteSession* s, QString* error) {
  if (setjmp(s->errors.jump)) return Failed(s, error);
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
  if (!Start(&session, rows.Width(), rows.Height(), quality, error)) return false;
  const int count = (rows.Height() + kBandRows - 1) / kBandRows;
  std::vector<QImage> bands(static_cast<std::size_t>(count));
  return ParallelInOrder(
             count, std::min(2, HardwareThreads()), 2,
             [&](int i) {
               bands[static_cast<std::size_t>(i)] = rows.Rows(i * kBandRows, kBandRows);
             },
             [&](int i) {
               QImage band = std::move(bands[static_cast<std::size_t>(i)]);
               if (!Compress(&session, band, error) || !sink->Ok()) return false;
               if (progress) progress(static_cast<double>(i + 1) / count);
               return true;
             }) &&
         Finish(&session, error);
}

}  // namespace jpegcodec
