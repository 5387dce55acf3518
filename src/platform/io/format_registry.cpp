#include "platform/io/format_registry.h"

#include <QFileInfo>
#include <cstdlib>

namespace {

constexpr Codec kQt = Codec::Qt;
constexpr Codec kMagick = Codec::Magick;
using enum Depth;

// Qt serves what it reads and writes well (and fastest); Magick the rest, and the depths Qt
// cannot write: 32-bit BMP (Qt drops the alpha), 4-bit PNG (Qt writes palettes at 8 bits),
// and TIFF, ICO and CUR with alpha (Qt's codecs premultiply, losing colour under low alpha).
std::vector<ImageFormat> BuildFormats() {
  return {
      {formats::kPng,
       "Portable Network Graphics",
       {"png"},
       kQt,
       "png",
       {{Rgba32, kQt, "png"},
        {Rgb24, kQt, "png"},
        {Palette8, kQt, "png"},
        {Palette4, kMagick, "PNG8"},
        {Mono1, kQt, "png"}},
       0,
       "PNG"},
      {formats::kJpeg,
       "Jpeg bitmap",
       {"jpg", "jpeg", "jpe", "jfif"},
       kQt,
       "jpeg",
       {{Rgb24, kQt, "jpeg"}}},
      {formats::kBmp,
       "Windows Bitmap",
       {"bmp", "dib", "rle"},
       kQt,
       "bmp",
       {{Rgba32, kMagick, "BMP"},
        {Rgb24, kQt, "bmp"},
        {Palette8, kQt, "bmp"},
        {Palette4, kQt, "bmp"},
        {Mono1, kQt, "bmp"}}},
      {formats::kGif,
       "GIF",
       {"gif"},
       kQt,
       "gif",
       {{Palette8, kMagick, "GIF"}, {Palette4, kMagick, "GIF"}, {Mono1, kMagick, "GIF"}}},
      {formats::kTiff,
       "TIFF Bitmap",
       {"tif", "tiff"},
       kMagick,
       "TIFF",
       {{Rgba32, kMagick, "TIFF"},
        {Rgb24, kQt, "tiff"},
        {Palette8, kQt, "tiff"},
        {Mono1, kQt, "tiff"}}},
      {formats::kIco, "Windows Icon", {"ico"}, kMagick, "ICO", {{Rgba32, kMagick, "ICO"}}, 256},
      {formats::kCur, "Windows Cursor", {"cur"}, kMagick, "CUR", {{Rgba32, kMagick, "CUR"}}, 256},
      {formats::kPxm,
       "Portable Pixmap, GreyMap, BitMap",
       {"ppm", "pnm", "pxm"},
       kQt,
       "ppm",
       {{Rgb24, kQt, "ppm"}},
       0,
       "PNM"},
      {formats::kPxm,
       "Portable Pixmap, GreyMap, BitMap",
       {"pgm"},
       kQt,
       "pgm",
       {{Palette8, kQt, "pgm"}},
       0,
       "PNM"},
      {formats::kPxm,
       "Portable Pixmap, GreyMap, BitMap",
       {"pbm"},
       kQt,
       "pbm",
       {{Mono1, kQt, "pbm"}},
       0,
       "PNM"},
      {formats::kTga,
       "Targa Bitmap",
       {"tga", "targa", "vda", "icb", "vst"},
       kQt,
       "tga",
       {{Rgba32, kMagick, "TGA"}, {Rgb24, kMagick, "TGA"}, {Palette8, kMagick, "TGA"}}},
      {formats::kWebp,
       "WebP",
       {"webp"},
       kQt,
       "webp",
       {{Rgba32, kQt, "webp"}, {Rgb24, kQt, "webp"}},
       16383},
      {formats::kWbmp, "Wireless bitmap", {"wbmp"}, kQt, "wbmp", {{Mono1, kQt, "wbmp"}}},
      {formats::kXpm,
       "X PixMap",
       {"xpm"},
       kQt,
       "xpm",
       {{Rgb24, kQt, "xpm"}, {Palette8, kQt, "xpm"}, {Palette4, kQt, "xpm"}, {Mono1, kQt, "xpm"}}},
      // Every layer as a 32-bit PNG inside a zip archive (platform/io/ora_codec.h).
      {formats::kOra, "OpenRaster", {"ora"}, Codec::Ora, "ora", {{Rgba32, Codec::Ora, "ora"}}},
      {formats::kPcx,
       "PaintBrush PCX",
       {"pcx"},
       kMagick,
       "PCX",
       {{Rgba32, kMagick, "PCX"}, {Rgb24, kMagick, "PCX"}, {Palette8, kMagick, "PCX"}}},
      {formats::kDcx, "Multipage PCX", {"dcx"}, kMagick, "DCX", {}},
      {formats::kPsd, "Adobe Photoshop PSD", {"psd"}, kMagick, "PSD", {{Rgb24, kMagick, "PSD"}}},
      {formats::kJp2,
       "Jpeg2000",
       {"jp2"},
       kMagick,
       "JP2",
       {{Rgba32, kMagick, "JP2"}, {Rgb24, kMagick, "JP2"}}},
      {formats::kJ2k,
       "Jpeg2000",
       {"j2k", "jpc", "j2c"},
       kMagick,
       "J2K",
       {{Rgba32, kMagick, "J2K"}, {Rgb24, kMagick, "J2K"}}},
  };
}

QString Patterns(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& e : extensions) patterns << "*." + e;
  return patterns.join(' ');
}

// "All images (...)" and then one entry per description; formats sharing a description (the
// portable any-map family, the two Jpeg2000 forms) share one entry.
QString Filter(bool (ImageFormat::*wanted)() const) {
  QStringList names;
  std::vector<QStringList> extensions;
  QStringList all;
  for (const ImageFormat& f : formats::All()) {
    if (!(f.*wanted)()) continue;
    all << f.Extensions;
    const qsizetype i = names.indexOf(f.Description);
    if (i >= 0) {
      extensions[static_cast<std::size_t>(i)] << f.Extensions;
    } else {
      names << f.Description;
      extensions.push_back(f.Extensions);
    }
  }
  QStringList entries{"All images (" + Patterns(all) + ")"};
  for (qsizetype i = 0; i < names.size(); ++i)
    entries << names[i] + " (" + Patterns(extensions[static_cast<std::size_t>(i)]) + ")";
  return entries.join(";;");
}

}  // namespace

DepthWriter ImageFormat::NearestWriter(Depth wanted) const {
  DepthWriter best = Writers.front();
  int bestDistance = 1000;
  for (const DepthWriter& w : Writers) {
    const int distance = std::abs(static_cast<int>(w.depth) - static_cast<int>(wanted));
    if (distance < bestDistance) {  // strict: among equals the richer (earlier) one stays
      best = w;
      bestDistance = distance;
    }
  }
  return best;
}

namespace formats {

const std::vector<ImageFormat>& All() {
  static const std::vector<ImageFormat> table = BuildFormats();
  return table;
}

const ImageFormat* ByExtension(const QString& extension) {
  QString e = extension.toLower();
  if (e.startsWith('.')) e.remove(0, 1);
  if (e.isEmpty()) return nullptr;
  for (const ImageFormat& f : All())
    if (f.Extensions.contains(e)) return &f;
  return nullptr;
}

const ImageFormat* ByFileName(const QString& fileName) {
  return ByExtension(QFileInfo(fileName).suffix());
}

const ImageFormat* ByFileType(int fileType) {
  for (const ImageFormat& f : All())
    if (f.FileType == fileType) return &f;
  return nullptr;
}

const ImageFormat* ByCodecName(Codec codec, const QString& name) {
  for (const ImageFormat& f : All())
    if (f.ReadCodec == codec && name.compare(f.ReadName, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

Depth DepthOf(int bitsPerSample, int samplesPerPixel) {
  if (samplesPerPixel >= 4) return Rgba32;
  if (samplesPerPixel >= 2) return Rgb24;
  if (bitsPerSample >= 8) return Palette8;
  if (bitsPerSample >= 2) return Palette4;
  return Mono1;
}

int BitsPerSampleOf(Depth depth) {
  switch (depth) {
    case Palette4:
      return 4;
    case Mono1:
      return 1;
    default:
      return 8;
  }
}

int SamplesPerPixelOf(Depth depth) {
  switch (depth) {
    case Rgba32:
      return 4;
    case Rgb24:
      return 3;
    default:
      return 1;
  }
}

}  // namespace formats

QString OpenFilter() {
  return Filter(&ImageFormat::Readable);
}
QString SaveFilter() {
  return Filter(&ImageFormat::Writable);
}
