#pragma once
// The image file formats this program reads and writes: one table, from which the codec
// choice, the output depth and the file dialogs' filters all come.
//
// File-type numbers are those of the New Image dialog's table; WebP and XPM, which that table
// lacks, get numbers of their own above it, and so does OpenRaster, the layered format.
#include <QString>
#include <QStringList>
#include <vector>

enum class Codec { None, Qt, Magick, Ora };

// Output depths, from the richest to the poorest.
enum class Depth { Rgba32, Rgb24, Palette8, Palette4, Mono1 };

// One depth a format holds, and the codec (with its name for the format) that writes it.
struct DepthWriter {
  Depth depth;
  Codec codec;
  const char* name;
};

struct ImageFormat {
  int FileType;
  QString Description;
  QStringList Extensions;            // lower case, without the dot; the first is the usual one
  Codec ReadCodec;                   // Codec::None: not readable
  const char* ReadName;              // Qt's format name or Magick's coder name
  std::vector<DepthWriter> Writers;  // the depths the format holds; empty: not writable
  int MaxSide = 0;                   // the format's own limit on width and height; 0: none
  // Magick's coder for the files of this format that Qt's reader refuses or misreads (plain
  // any-maps, keyed 16-bit PNGs); null: none. Targa files have our own decoder instead.
  const char* MagickFallback = nullptr;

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
// The readable format served by that codec under that name (case-insensitive).
const ImageFormat* ByCodecName(Codec codec, const QString& name);

// Depth from BitsPerSample x SamplesPerPixel: 8x4, 8x3, 8x1, 4x1 and 1x1; anything else
// counts as the nearest of those (more than one sample: colour, else by bits).
Depth DepthOf(int bitsPerSample, int samplesPerPixel);
int BitsPerSampleOf(Depth depth);
int SamplesPerPixelOf(Depth depth);

}  // namespace formats

// File dialog filters: "All images (...)" first, then one entry per format.
QString OpenFilter();
QString SaveFilter();
