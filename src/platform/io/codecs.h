#pragma once
// The codec back ends behind ImageIO: Qt's image I/O, Magick++, and libjpeg and libpng for
// the band decoders. Internal to platform/io; the libraries' headers stay in their .cpp files.
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "platform/io/format_registry.h"
#include "platform/io/io_params.h"

struct DecodedLayer {
  QString Name;
  QPoint Pos;
  QImage Image;  // Format_ARGB32
};

struct DecodedImage {
  QImage Image;                         // any format; Format_ARGB32 from Magick
  Bitmap Pixels;                        // instead of Image, from the band decoders
  const ImageFormat* Format = nullptr;  // the format the data turned out to be
  Depth FileDepth = Depth::Rgb24;       // the depth the file was stored in
  std::vector<DecodedLayer> Layers;
};

// False with *error set when size is beyond ImageIO's limits (or not a proper size).
bool WithinSizeLimits(const QSize& size, QString* error);

namespace qtcodec {
// Reads path as Qt format `format`, or by content when format is null. Checks the size from
// the header before decoding when the format tells it.
bool Read(const QString& path, const char* format, const IOParams& params, DecodedImage* out,
          QString* error);
// Files Qt decodes wrongly, to be read by the Magick fallback: 16-bit grey or colour PNGs
// with a transparent colour key (Qt ignores the key).
bool Misreads(const QString& path);
// Writes image to device with Qt format `format`.
bool Write(QIODevice* device, const QImage& image, const char* format, const IOParams& params,
           QString* error);
}  // namespace qtcodec

// Decoders straight into DecodedImage::Pixels, one band of tile rows at a time, so that a large
// file is never held twice. Each takes the files it can and answers NotHandled, before
// allocating anything, for the rest (CMYK JPEGs; interlaced, palette, keyed or 16-bit PNGs),
// which Qt's reader then serves. Sizes are checked against ImageIO's limits from the header.
enum class BandRead { Done, Failed, NotHandled };

namespace jpegcodec {
BandRead Read(const QString& path, DecodedImage* out, QString* error);
}  // namespace jpegcodec

namespace pngcodec {
BandRead Read(const QString& path, DecodedImage* out, QString* error);
}  // namespace pngcodec

// Targa files of every kind (colour-mapped, true colour and grey, plain or RLE), decoded band
// by band like the above; there is no Targa file it leaves to another reader: it decodes it or
// refuses it with the reason.
namespace tgacodec {
// Targa has no magic number; only the footer of version 2 files tells one by its content.
bool HasFooter(const QString& path);
bool Read(const QString& path, DecodedImage* out, QString* error);
}  // namespace tgacodec

namespace magickcodec {
// Reads the first image of data with the Magick coder `coder` (the caller then sets Format), or
// by content when coder is null (only coders of the registry's Magick formats are accepted).
// Pings the size first. With psdLayers, a PSD file also gives its layers.
bool Read(const QByteArray& data, const char* coder, bool psdLayers, DecodedImage* out,
          QString* error);
// Encodes image (prepared at `depth`) with the Magick coder `coder` into *out.
bool Encode(const QImage& image, const char* coder, Depth depth, const IOParams& params,
            QByteArray* out, QString* error);
}  // namespace magickcodec
