#pragma once
// The image file formats this program reads and writes: one table, from which the choice of
// decoder and encoder, the content detection, the output depth and the file dialogs' filters
// all come.
//
// File-type numbers are those of the New Image dialog's table; WebP and XPM, which that table
// lacks, get numbers of their own above it, and so does OpenRaster, the layered format. The
// types of that table that are not raster images (metafiles, video, documents, raw camera files,
// ...) are listed too, so that they have their names, but they are neither read nor written.
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

struct FileHead;  // the first and last bytes of a file (platform/io/file_head.h)

// Who decodes or encodes a format: one of our own decoders (OpenRaster's included) or writers,
// Qt's image plugins, or ImageMagick.
enum class Codec {
  None,
  OwnJpeg,
  OwnPng,
  OwnTga,
  OwnGif,
  OwnIcon,
  OwnPnm,
  OwnBmp,
  Ora,
  Qt,
  Magick
};

// Output depths, from the richest to the poorest.
enum class Depth { Rgba32, Rgb24, Palette8, Palette4, Mono1 };

// How a writer keeps the alpha of a 32-bit image: all 256 levels; or transparent below 128 and
// opaque from 128 on, with the colours as they are (a "None" colour) or reduced to 255 so that
// one index of the palette is left for the transparent pixels.
enum class Transparency { Full, Binary, Indexed };

// One depth a format holds, and the codec (with its name for the format) that writes it.
struct DepthWriter {
  Depth depth;
  Codec codec;
  const char* name;
  Transparency transparency = Transparency::Full;
};

struct ImageFormat {
  int FileType;
  QString Description;               // the file type's name, as IOParams::FileTypeStr gives it
  QString FilterName;                // the file dialogs' entry
  QStringList Extensions;            // lower case, without the dot; the first is the usual one
  Codec ReadCodec;                   // Codec::None: not readable
  const char* ReadName;              // Qt's format name or Magick's coder name; null for ours
  std::vector<DepthWriter> Writers;  // the depths the format holds; empty: not writable
  int MaxSide = 0;                   // the format's own limit on width and height; 0: none
  // True when a file's first bytes are this format's signature; null when it has none.
  bool (*Signature)(const FileHead&) = nullptr;
  // Files of the format may lack the signature (Targa before version 2 has no footer).
  bool SignatureOptional = false;
  // The size a file's header states, where the first bytes tell it; invalid otherwise.
  QSize (*HeaderSize)(const FileHead&) = nullptr;
  // True when a file is shorter than its header states, for formats whose decoder would show
  // the missing part blank; null when the decoder tells it itself.
  bool (*Truncated)(const FileHead&) = nullptr;

  bool Readable() const { return ReadCodec != Codec::None; }
  bool Writable() const { return !Writers.empty(); }
  // The format holds the document's layers as they are; the others hold one flattened image.
  bool Layered() const { return ReadCodec == Codec::Ora; }
  // The depth the format holds that is nearest to `wanted` (ties go to the richer one).
  DepthWriter NearestWriter(Depth wanted) const;
};

namespace formats {

constexpr int kTiff = 1;
constexpr int kGif = 2;
constexpr int kJpeg = 3;
constexpr int kPcx = 4;
constexpr int kBmp = 5;
constexpr int kIco = 6;
constexpr int kCur = 7;
constexpr int kPng = 8;
constexpr int kWmf = 9;
constexpr int kTga = 11;
constexpr int kPxm = 12;
constexpr int kJp2 = 13;
constexpr int kJ2k = 14;
constexpr int kWbmp = 16;
constexpr int kDcx = 19;
constexpr int kPsd = 24;
constexpr int kWebp = 10001;
constexpr int kXpm = 10002;
constexpr int kOra = 10003;

const std::vector<ImageFormat>& All();
// By extension, with or without the dot, in any case; nullptr when unknown.
const ImageFormat* ByExtension(const QString& extension);
// The format of a file name's extension; nullptr when it has none or an unknown one.
const ImageFormat* ByFileName(const QString& fileName);
// The first format of that type number; nullptr when none.
const ImageFormat* ByFileType(int fileType);
// The first readable format whose signature the head shows; nullptr when none does.
const ImageFormat* ByContent(const FileHead& head);

// Depth from BitsPerSample x SamplesPerPixel: 8x4, 8x3, 8x1, 4x1 and 1x1; anything else
// counts as the nearest of those (more than one sample: colour, else by bits).
Depth DepthOf(int bitsPerSample, int samplesPerPixel);
int BitsPerSampleOf(Depth depth);
int SamplesPerPixelOf(Depth depth);

}  // namespace formats

// File dialog filters: "All images (...)" first, then one entry per format.
QString OpenFilter();
QString SaveFilter();
