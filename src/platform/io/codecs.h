#pragma once
// The decoders and encoders behind ImageIO: our own decoders (JPEG and PNG through libjpeg and
// libpng; Targa, GIF, icons and cursors, and the portable any-maps from the bytes), our own
// streaming writers (PNG, JPEG, BMP and Targa in colour), Qt's image plugins and Magick++.
// Internal to platform/io; the libraries' headers stay in their .cpp files.
//
// ImageIO picks the one decoder of a file's format from the format table and calls it once;
// every decoder checks the size the file states against the limits before it allocates
// anything, and reports a failure with a reason, never handing the file on.
//
// The streaming writers take the rows from a RowSource as they encode them and write straight
// into the sink (the temporary file of the save), so that a save holds no copy of the picture;
// the other encoders get the whole picture and write into memory.
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/row_source.h"
#include "platform/io/byte_reader.h"
#include "platform/io/byte_sink.h"
#include "platform/io/file_head.h"
#include "platform/io/format_registry.h"
#include "platform/io/io_params.h"

struct DecodedLayer {
  QString Name;
  QPoint Pos;
  QImage Image;  // Format_ARGB32
};

struct DecodedImage {
  QImage Image;                    // any format; Format_ARGB32 from Magick
  Bitmap Pixels;                   // instead of Image, from our own decoders
  Codec DecodedBy = Codec::None;   // set by the decoder itself
  Depth FileDepth = Depth::Rgb24;  // the depth the file was stored in
  std::vector<DecodedLayer> Layers;
  // Only the first rows could be read (the file is cut short or damaged after them); the rest
  // of the picture is transparent.
  bool Partial = false;
};

// Told the share of the picture decoded so far, 0 to 1, on the thread that decodes; false
// stops the decoding, which then fails at once.
using DecodeProgress = std::function<bool(double share)>;

// Tells progress the share decoded; a stop ends the decode as a refusal, "stopped", which the
// caller of the read tells from a failure by its own record of the stop.
inline void ReportOrStop(const DecodeProgress& progress, double share) {
  if (progress && !progress(share)) Refuse(QStringLiteral("stopped"));
}

// DecodeMapped for a decoder that reports its progress.
inline bool DecodeMapped(const QString& path,
                         void (*decode)(Bytes*, DecodedImage*, const DecodeProgress&),
                         const DecodeProgress& progress, DecodedImage* out, QString* error) {
  return DecodeMapped(
      path, [&](Bytes* in, DecodedImage* decoded) { decode(in, decoded, progress); }, out, error);
}

// The depth of a file storing bitsPerPixel bits a pixel: palette depths up to 8, colour above.
Depth DepthOfBits(int bitsPerPixel);

// The largest image a codec handles: ImageIO's own limits, or tighter ones where a library's
// system-wide policy sets them.
struct SizeLimits {
  int maxSide;
  qint64 maxPixels;
};

// A size as every message writes it: "40000 × 2 pixels".
QString SizeText(const QSize& size);
// False with *error set when size is beyond ImageIO's limits (or not a proper size).
bool WithinSizeLimits(const QSize& size, QString* error);
// The same against a codec's limits; `action` ("opened", "saved") completes the message that
// gives those limits where they are tighter than ImageIO's.
bool WithinSizeLimits(const QSize& size, const SizeLimits& limits, const char* action,
                      QString* error);

// The share of its rows a streaming writer has written, 0 to 1.
using RowProgress = std::function<void(double share)>;

namespace jpegcodec {
// Every JPEG: grey, colour and CMYK, baseline and progressive; turned upright by its EXIF
// orientation. A file cut short or damaged after its first rows gives those rows (Partial).
bool Read(const QString& path, DecodedImage* out, QString* error,
          const DecodeProgress& progress = {});
// Writes rows as a colour JPEG of quality 1 to 100 (libjpeg's scale).
bool Write(const RowSource& rows, int quality, ByteSink* sink, const RowProgress& progress,
           QString* error);
}  // namespace jpegcodec

namespace pngcodec {
// Every PNG: all colour types and bit depths, transparent colour keys, interlaced files. A plain
// file cut short or damaged after its first rows gives those rows (Partial).
bool Read(const QString& path, DecodedImage* out, QString* error,
          const DecodeProgress& progress = {});
// The same for a PNG held inside another file (an icon's entry).
bool ReadBytes(const uchar* data, qint64 size, DecodedImage* out, QString* error,
               const DecodeProgress& progress = {});

// The image data of a write, band by band, so that a later write of mostly the same rows takes
// over the bands whose rows did not change instead of compressing them again.
struct BandRecord {
  qint64 length;        // of its filtered data
  quint32 adler;        // of its filtered data
  qint64 deflatedSize;  // of its part of the zlib stream
};
struct Bands {
  int width = 0;
  int height = 0;
  bool alpha = false;
  int bandBytes = 0;
  std::vector<BandRecord> bands;
};

struct WriteOptions {
  int threads = 0;             // 0: every core, within a memory budget
  int bandBytes = 256 * 1024;  // of filtered image data a thread compresses at a time
  bool recordBands = false;    // the bands are recorded in the file, for RecordedBands
};
struct BandReuse {
  // An earlier write of a picture of the same size and depth: its bands, its image data
  // (ImageData of its file) and whether rows [top, top + count) have changed since. Bands whose
  // rows have not are taken over as they are.
  const Bands* earlier = nullptr;
  const QByteArray* earlierData = nullptr;
  std::function<bool(int top, int count)> changed;
  Bands* written = nullptr;  // when set, receives this write's bands
};
// The image data of a PNG: its IDAT chunks joined, one zlib stream; empty when it is no PNG.
QByteArray ImageData(const QByteArray& png);
// The bands a write with recordBands recorded in the PNG; none (an empty list) in another PNG.
// They are the file's word only: BandReuse takes them over only where they fit its image data.
Bands RecordedBands(const QByteArray& png);
// Writes rows as an 8-bit RGBA (depth Rgba32) or RGB (any other depth) PNG, the image data
// deflated at zlib level `compression` (0 to 9).
bool Write(const RowSource& rows, Depth depth, int compression, ByteSink* sink,
           const RowProgress& progress, QString* error, const WriteOptions& options = {},
           const BandReuse& reuse = {});
}  // namespace pngcodec

namespace tgacodec {
// Targa files of every kind: colour-mapped, true colour and grey, plain or RLE.
bool Read(const QString& path, DecodedImage* out, QString* error,
          const DecodeProgress& progress = {});
// Writes rows as uncompressed true colour, 32 bits with alpha (depth Rgba32) or 24 bits.
bool Write(const RowSource& rows, Depth depth, ByteSink* sink, const RowProgress& progress);
}  // namespace tgacodec

namespace bmpcodec {
// Writes rows as a 32-bit BMP with an alpha mask (depth Rgba32) or a 24-bit one.
bool Write(const RowSource& rows, Depth depth, ByteSink* sink, const RowProgress& progress);
}  // namespace bmpcodec

namespace gifcodec {
// The first frame as a viewer shows it, on the logical screen. Image data that ends early
// gives the rows it holds (Partial).
bool Read(const QString& path, DecodedImage* out, QString* error,
          const DecodeProgress& progress = {});
}  // namespace gifcodec

namespace iconcodec {
// Icons and cursors: the largest entry, at the highest depth for that size; PNG entries and
// device-independent bitmaps of 1 to 32 bits with their transparency masks.
bool Read(const QString& path, DecodedImage* out, QString* error,
          const DecodeProgress& progress = {});
}  // namespace iconcodec

namespace pnmcodec {
// Portable bit, grey and pixel maps, plain and raw, up to 16 bits a sample.
bool Read(const QString& path, DecodedImage* out, QString* error,
          const DecodeProgress& progress = {});
}  // namespace pnmcodec

namespace qtcodec {
// Reads path with Qt's plugin `format` (never another one). Qt's decode itself runs as one
// step: progress hears of it before and after, and during what follows it.
bool Read(const QString& path, const char* format, const FileHead& head, const IOParams& params,
          DecodedImage* out, QString* error, const DecodeProgress& progress = {});
// Writes image to device with Qt format `format`.
bool Write(QIODevice* device, const QImage& image, const char* format, const IOParams& params,
           QString* error);
}  // namespace qtcodec

namespace magickcodec {
// Sets Magick up with our resource limits and coder policy; every use of Magick calls it first.
void Initialize();
// The limits of Magick's coders: ImageIO's, or the system policy's where it sets lower ones
// (it cannot be lifted from inside the program).
SizeLimits Limits();
// Reads the first image of path with the Magick coder `coder` (never another one). headerSize
// is the size the header states, when known, for the messages. With psdLayers, a PSD file also
// gives its layers.
// A file whose pixels the coder reads only in part gives the rows it read (Partial).
bool Read(const QString& path, const char* coder, QSize headerSize, bool psdLayers,
          DecodedImage* out, QString* error, const DecodeProgress& progress = {});
// Encodes image (prepared at `depth`) with the Magick coder `coder` into *out; progress, when
// set, hears the share of rows encoded (0 to 1).
bool Encode(const QImage& image, const char* coder, Depth depth, const IOParams& params,
            const std::function<void(double)>& progress, QByteArray* out, QString* error);
}  // namespace magickcodec
