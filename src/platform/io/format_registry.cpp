#include "platform/io/format_registry.h"

#include <QFileInfo>
#include <cstdlib>

#include "platform/io/file_head.h"

// Each row names only the fields it sets; the others keep their defaults. GCC warns about
// that for designated initialisers as well, where nothing is missing by mistake.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using enum Depth;
using namespace signatures;
constexpr Transparency kBinary = Transparency::Binary;
constexpr Transparency kIndexed = Transparency::Indexed;

// Each format is decoded by exactly one codec, so that a failed decode is never handed on to a
// second library (two libraries sharing libtiff's process-wide handlers can end the process).
// Our own decoders serve the common formats, band by band; Qt serves what it reads well; Magick
// the rest. Writers: our own for the colour depths of the common formats, which stream the rows
// into the file; Qt where it writes the depth well and fast; Magick for what Qt cannot write
// (4-bit PNG, GIF, TIFF, ICO and CUR with alpha, ...).
//
// The rows run in the order of the file dialogs' entries.
std::vector<ImageFormat> BuildFormats() {
  return {
      {.FileType = formats::kTiff,
       .Description = "TIFF Bitmap",
       .FilterName = "TIFF Images",
       .Extensions = {"tiff", "tif", "fax", "g3n", "g3f"},
       .ReadCodec = Codec::Magick,
       .ReadName = "TIFF",
       .Writers = {{Rgba32, Codec::Magick, "TIFF"},
                   {Rgb24, Codec::Magick, "TIFF"},
                   {Palette8, Codec::Magick, "TIFF"},
                   {Mono1, Codec::Magick, "TIFF"}},
       .Signature = IsTiff},
      {.FileType = formats::kIco,
       .Description = "Windows Icon",
       .FilterName = "Icons",
       .Extensions = {"ico"},
       .ReadCodec = Codec::OwnIcon,
       .Writers = {{Rgba32, Codec::Magick, "ICO"}},
       .MaxSide = 256,
       .Signature = IsIco},
      {.FileType = formats::kBmp,
       .Description = "Windows Bitmap",
       .FilterName = "Bitmaps",
       .Extensions = {"bmp", "dib", "rle"},
       .ReadCodec = Codec::Qt,
       .ReadName = "bmp",
       .Writers = {{Rgba32, Codec::OwnBmp, "bmp"},
                   {Rgb24, Codec::OwnBmp, "bmp"},
                   {Palette8, Codec::Qt, "bmp"},
                   {Palette4, Codec::Qt, "bmp"},
                   {Mono1, Codec::Qt, "bmp"}},
       .Signature = IsBmp,
       .HeaderSize = BmpSize,
       .Truncated = BmpTruncated},
      {.FileType = formats::kGif,
       .Description = "GIF",
       .FilterName = "GIF Image",
       .Extensions = {"gif"},
       .ReadCodec = Codec::OwnGif,
       .Writers = {{Rgba32, Codec::Magick, "GIF", kIndexed},
                   {Palette8, Codec::Magick, "GIF"},
                   {Palette4, Codec::Magick, "GIF"},
                   {Mono1, Codec::Magick, "GIF"}},
       .Signature = IsGif,
       .HeaderSize = GifSize},
      {.FileType = formats::kJpeg,
       .Description = "Jpeg bitmap",
       .FilterName = "JPEG Image",
       .Extensions = {"jpg", "jpeg", "jpe", "jfif"},
       .ReadCodec = Codec::OwnJpeg,
       .Writers = {{Rgb24, Codec::OwnJpeg, "jpeg"}},
       .Signature = IsJpeg},
      {.FileType = formats::kPcx,
       .Description = "PaintBrush PCX",
       .FilterName = "PaintBrush",
       .Extensions = {"pcx"},
       .ReadCodec = Codec::Magick,
       .ReadName = "PCX",
       .Writers = {{Rgba32, Codec::Magick, "PCX"},
                   {Rgb24, Codec::Magick, "PCX"},
                   {Palette8, Codec::Magick, "PCX"}},
       .Signature = IsPcx,
       .HeaderSize = PcxSize},
      {.FileType = formats::kPng,
       .Description = "Portable Network Graphics",
       .FilterName = "Portable Network Graphics",
       .Extensions = {"png"},
       .ReadCodec = Codec::OwnPng,
       .Writers = {{Rgba32, Codec::OwnPng, "png"},
                   {Rgb24, Codec::OwnPng, "png"},
                   {Palette8, Codec::Qt, "png"},
                   {Palette4, Codec::Magick, "PNG8"},
                   {Mono1, Codec::Qt, "png"}},
       .Signature = IsPng,
       .HeaderSize = PngSize},
      {.FileType = formats::kTga,
       .Description = "Targa Bitmap",
       .FilterName = "Targa Image",
       .Extensions = {"tga", "targa", "vda", "icb", "vst", "pix"},
       .ReadCodec = Codec::OwnTga,
       .Writers = {{Rgba32, Codec::OwnTga, "tga"},
                   {Rgb24, Codec::OwnTga, "tga"},
                   {Palette8, Codec::Magick, "TGA"}},
       .Signature = IsTga,
       .SignatureOptional = true},
      {.FileType = formats::kPxm,
       .Description = "Portable Pixmap, GreyMap, BitMap",
       .FilterName = "Portable Pixmap, Greymap, Bitmap",
       .Extensions = {"pxm", "ppm", "pnm"},
       .ReadCodec = Codec::OwnPnm,
       .Writers = {{Rgb24, Codec::Qt, "ppm"}},
       .Signature = IsPnm},
      {.FileType = formats::kPxm,
       .Description = "Portable Pixmap, GreyMap, BitMap",
       .FilterName = "Portable Pixmap, Greymap, Bitmap",
       .Extensions = {"pgm"},
       .ReadCodec = Codec::OwnPnm,
       .Writers = {{Palette8, Codec::Qt, "pgm"}},
       .Signature = IsPnm},
      {.FileType = formats::kPxm,
       .Description = "Portable Pixmap, GreyMap, BitMap",
       .FilterName = "Portable Pixmap, Greymap, Bitmap",
       .Extensions = {"pbm"},
       .ReadCodec = Codec::OwnPnm,
       .Writers = {{Mono1, Codec::Qt, "pbm"}},
       .Signature = IsPnm},
      {.FileType = formats::kJp2,
       .Description = "Jpeg2000",
       .FilterName = "JPEG2000",
       .Extensions = {"jp2"},
       .ReadCodec = Codec::Magick,
       .ReadName = "JP2",
       .Writers = {{Rgba32, Codec::Magick, "JP2"}, {Rgb24, Codec::Magick, "JP2"}},
       .Signature = IsJp2,
       .HeaderSize = Jp2Size},
      {.FileType = formats::kJ2k,
       .Description = "Jpeg2000",
       .FilterName = "JPEG2000 Code Stream",
       .Extensions = {"j2k", "jpc", "j2c"},
       .ReadCodec = Codec::Magick,
       .ReadName = "J2K",
       .Writers = {{Rgba32, Codec::Magick, "J2K"}, {Rgb24, Codec::Magick, "J2K"}},
       .Signature = IsJ2k,
       .HeaderSize = J2kSize},
      {.FileType = formats::kPsd,
       .Description = "Adobe Photoshop PSD",
       .FilterName = "Adobe PSD",
       .Extensions = {"psd"},
       .ReadCodec = Codec::Magick,
       .ReadName = "PSD",
       .Writers = {{Rgba32, Codec::Magick, "PSD"}, {Rgb24, Codec::Magick, "PSD"}},
       .Signature = IsPsd,
       .HeaderSize = PsdSize},
      // Formats beyond the classic list.
      {.FileType = formats::kWebp,
       .Description = "WebP",
       .FilterName = "WebP",
       .Extensions = {"webp"},
       .ReadCodec = Codec::Qt,
       .ReadName = "webp",
       .Writers = {{Rgba32, Codec::Qt, "webp"}, {Rgb24, Codec::Qt, "webp"}},
       .MaxSide = 16383,
       .Signature = IsWebp,
       .HeaderSize = WebpSize,
       .Truncated = WebpTruncated},
      {.FileType = formats::kXpm,
       .Description = "X PixMap",
       .FilterName = "X PixMap",
       .Extensions = {"xpm"},
       .ReadCodec = Codec::Qt,
       .ReadName = "xpm",
       .Writers = {{Rgba32, Codec::Qt, "xpm", kBinary},
                   {Rgb24, Codec::Qt, "xpm"},
                   {Palette8, Codec::Qt, "xpm"},
                   {Palette4, Codec::Qt, "xpm"},
                   {Mono1, Codec::Qt, "xpm"}},
       .Signature = IsXpm},
      {.FileType = formats::kWbmp,
       .Description = "Wireless bitmap",
       .FilterName = "Wireless bitmap",
       .Extensions = {"wbmp"},
       .ReadCodec = Codec::Qt,
       .ReadName = "wbmp",
       .Writers = {{Mono1, Codec::Qt, "wbmp"}},
       .Signature = IsWbmp,
       .SignatureOptional = true},
      {.FileType = formats::kCur,
       .Description = "Windows Cursor",
       .FilterName = "Windows Cursor",
       .Extensions = {"cur"},
       .ReadCodec = Codec::OwnIcon,
       .Writers = {{Rgba32, Codec::Magick, "CUR"}},
       .MaxSide = 256,
       .Signature = IsCur},
      {.FileType = formats::kDcx,
       .Description = "Multipage PCX",
       .FilterName = "Multipage PCX",
       .Extensions = {"dcx"},
       .ReadCodec = Codec::Magick,
       .ReadName = "DCX",
       .Signature = IsDcx},
      // Every layer as a 32-bit PNG inside a zip archive (platform/io/ora_codec.h). Some
      // writers leave the "mimetype" entry out or put it elsewhere, so a file named .ora
      // without the signature still goes to the reader, which tells the archive by stack.xml.
      {.FileType = formats::kOra,
       .Description = "OpenRaster",
       .FilterName = "OpenRaster",
       .Extensions = {"ora"},
       .ReadCodec = Codec::Ora,
       .Writers = {{Rgba32, Codec::Ora, "ora"}},
       .Signature = IsOra,
       .SignatureOptional = true},
      // Types of the file-type table that are not raster images: vector and document formats
      // never reach a decoder, and video or camera files have no decoder here.
      {.FileType = formats::kWmf, .Description = "Windows Metafile", .Extensions = {"wmf"}},
      {.FileType = 10, .Description = "Enhanced Windows Metafile", .Extensions = {"emf"}},
      {.FileType = 15, .Description = "AVI video", .Extensions = {"avi"}},
      {.FileType = 17, .Description = "Postscript", .Extensions = {"ps"}},
      {.FileType = 18, .Description = "Adobe PDF", .Extensions = {"pdf"}},
      {.FileType = 20, .Description = "Digital Camera RAW", .Extensions = {"raw"}},
      {.FileType = 21, .Description = "Bitmap RAW", .Extensions = {"braw"}},
      {.FileType = 22, .Description = "Windows Media", .Extensions = {"wmv"}},
      {.FileType = 23, .Description = "Video MPEG", .Extensions = {"mpeg"}},
      {.FileType = 25, .Description = "Vectorial objects", .Extensions = {"iev"}},
      {.FileType = 26, .Description = "Layers", .Extensions = {"lyr"}},
      {.FileType = 27,
       .Description = ">Combined layers and vectorial objects",
       .Extensions = {"all"}},
      {.FileType = 28, .Description = "DICOM medical imaging", .Extensions = {"dcm"}},
      {.FileType = 29,
       .Description = "Microsoft HD Photo. Requires Windows XP (SP2) with .Net 3.0, Windows Vista",
       .Extensions = {"wdp"}},
      {.FileType = 10000, .Description = "User registered file formats"},
  };
}

QString Patterns(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& e : extensions) patterns << "*." + e;
  return patterns.join(' ');
}

// "All images (...)" and then one entry per filter name, in the table's order; formats
// sharing a name (the portable any-maps) share one entry.
QString Filter(bool (ImageFormat::*wanted)() const) {
  QStringList names;
  std::vector<QStringList> extensions;
  QStringList all;
  for (const ImageFormat& f : formats::All()) {
    if (!(f.*wanted)()) continue;
    all << f.Extensions;
    const qsizetype i = names.indexOf(f.FilterName);
    if (i >= 0) {
      extensions[static_cast<std::size_t>(i)] << f.Extensions;
    } else {
      names << f.FilterName;
      extensions.push_back(f.Extensions);
    }
  }
  QStringList entries{"All images (" + Patterns(all) + ")"};
  for (qsizetype i = 0; i < names.size(); ++i)
    entries << names[i] + " (" + Patterns(extensions[static_cast<std::size_t>(i)]) + ")";
  return entries.join(";;");
}

}  // namespace

// Distances count twice, and alpha that the picture does not ask for half a step more, so that
// an opaque picture never goes to a writer of transparency while another depth is as near.
DepthWriter ImageFormat::NearestWriter(Depth wanted) const {
  DepthWriter best = Writers.front();
  int bestDistance = 1000;
  for (const DepthWriter& w : Writers) {
    const int distance = 2 * std::abs(static_cast<int>(w.depth) - static_cast<int>(wanted)) +
                         (w.depth == Rgba32 && wanted != Rgba32 ? 1 : 0);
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

const ImageFormat* ByContent(const FileHead& head) {
  for (const ImageFormat& f : All())
    if (f.Readable() && f.Signature && f.Signature(head)) return &f;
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
