// Targa files of every common kind, read by our own decoder: Qt's reader refuses grey files
// and Magick's misreads grey with alpha.
//
// Targa has no magic number and little redundancy, so every field is checked before it is
// used, the size before anything is allocated, and every read against the end of the file.
// The file is mapped, not copied; rows are decoded in bands of tile rows into the bitmap.
#include <algorithm>
#include <new>
#include <vector>

#include "platform/io/byte_reader.h"
#include "platform/io/codecs.h"

namespace {

constexpr int kHeaderSize = 18;

enum ImageKind { kMapped = 1, kTrueColour = 2, kGrey = 3 };

struct Header {
  int idLength;
  int mapType;
  int imageType;
  int mapFirst;
  int mapLength;
  int mapBits;
  int width;
  int height;
  int pixelBits;
  int descriptor;

  int Kind() const { return imageType & 7; }
  bool Rle() const { return (imageType & 8) != 0; }
  int AlphaBits() const { return descriptor & 0x0F; }
  bool RightToLeft() const { return (descriptor & 0x10) != 0; }
  bool TopDown() const { return (descriptor & 0x20) != 0; }
};

Header ReadHeader(Bytes* in) {
  const uchar* h = in->Take(kHeaderSize);
  const auto u16 = [h](int at) { return h[at] | h[at + 1] << 8; };
  return {h[0], h[1], h[2], u16(3), u16(5), h[7], u16(12), u16(14), h[16], h[17]};
}

int BytesPer(int bits) {
  return (bits + 7) / 8;
}

bool IsColourDepth(int bits) {
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// The first problem of the header, or an empty text when it describes a readable image.
QString HeaderProblem(const Header& h) {
  const bool knownType = h.imageType == 1 || h.imageType == 2 || h.imageType == 3 ||
                         h.imageType == 9 || h.imageType == 10 || h.imageType == 11;
  if (!knownType)
    return QStringLiteral("the Targa image type %1 is not supported").arg(h.imageType);
  if (h.mapType > 1)
    return QStringLiteral("the colour map type %1 is not supported").arg(h.mapType);
  if (h.Kind() == kMapped && (h.mapType != 1 || h.mapLength == 0))
    return QStringLiteral("the colour-mapped image has no colour map");
  if (h.mapType == 1 && h.mapLength > 0 && !IsColourDepth(h.mapBits))
    return QStringLiteral("colour map entries of %1 bits are not supported").arg(h.mapBits);
  const bool depthFits = h.Kind() == kMapped ? h.pixelBits == 8
                         : h.Kind() == kGrey ? h.pixelBits == 8 || h.pixelBits == 16
                                             : IsColourDepth(h.pixelBits);
  if (!depthFits) return QStringLiteral("pixels of %1 bits are not supported").arg(h.pixelBits);
  if (h.descriptor & 0xC0) return QStringLiteral("interleaved rows are not supported");
  return QString();
}

// Whether the pixels (or, for a colour-mapped file, the map's entries) carry alpha: only
// when the header gives alpha bits and the values have room for them.
bool HoldsAlpha(const Header& h) {
  if (h.AlphaBits() == 0) return false;
  if (h.Kind() == kGrey) return h.pixelBits == 16;
  const int bits = h.Kind() == kMapped ? h.mapBits : h.pixelBits;
  return bits == 16 || bits == 32;
}

int Expand5(int value) {
  return value << 3 | value >> 2;
}

// A 15, 16, 24 or 32-bit colour (pixel or colour-map entry) in BGR order, the attribute bit
// or fourth byte as alpha when withAlpha.
QRgb ColourOf(const uchar* p, int bits, bool withAlpha) {
  if (bits <= 16) {
    const int v = p[0] | p[1] << 8;
    const int alpha = withAlpha && !(v & 0x8000) ? 0 : 255;
    return qRgba(Expand5(v >> 10 & 31), Expand5(v >> 5 & 31), Expand5(v & 31), alpha);
  }
  return qRgba(p[2], p[1], p[0], withAlpha ? p[3] : 255);
}

std::vector<QRgb> ReadColourMap(const Header& h, Bytes* in) {
  const int entryBytes = BytesPer(h.mapBits);
  const uchar* entries = in->Take(static_cast<qint64>(h.mapLength) * entryBytes);
  std::vector<QRgb> map;
  if (h.Kind() != kMapped) return map;  // allowed in other files, but of no use
  map.reserve(static_cast<size_t>(h.mapLength));
  for (int i = 0; i < h.mapLength; ++i)
    map.push_back(ColourOf(entries + i * entryBytes, h.mapBits, HoldsAlpha(h)));
  return map;
}

// Turns one pixel's bytes into its colour.
class PixelDecoder {
 public:
  PixelDecoder(const Header& h, std::vector<QRgb> map)
      : kind_(h.Kind()),
        bits_(h.pixelBits),
        alpha_(HoldsAlpha(h)),
        mapFirst_(h.mapFirst),
        map_(std::move(map)) {}

  QRgb operator()(const uchar* p) const {
    switch (kind_) {
      case kMapped:
        return MapEntry(p[0]);
      case kGrey:
        return qRgba(p[0], p[0], p[0], alpha_ ? p[1] : 255);
      default:
        return ColourOf(p, bits_, alpha_);
    }
  }

 private:
  // The map holds the entries from index mapFirst on.
  QRgb MapEntry(int index) const {
    const int entry = index - mapFirst_;
    if (entry < 0 || entry >= static_cast<int>(map_.size()))
      Refuse(QStringLiteral("the colour index %1 is outside the colour map").arg(index));
    return map_[static_cast<size_t>(entry)];
  }

  int kind_;
  int bits_;
  bool alpha_;
  int mapFirst_;
  std::vector<QRgb> map_;
};

// The pixels in file order, each as its bytes. RLE packets may run on from one row to the
// next, but never past the last pixel of the image.
class PixelStream {
 public:
  PixelStream(Bytes* in, const Header& h)
      : in_(in),
        bytes_(BytesPer(h.pixelBits)),
        rle_(h.Rle()),
        unclaimed_(static_cast<qint64>(h.width) * h.height) {}

  const uchar* Next() {
    if (!rle_) return in_->Take(bytes_);
    if (left_ == 0) StartPacket();
    --left_;
    return repeated_ ? repeated_ : in_->Take(bytes_);
  }

 private:
  void StartPacket() {
    const int head = in_->Byte();
    left_ = (head & 0x7F) + 1;
    if (left_ > unclaimed_) Refuse(QStringLiteral("an RLE packet runs past the end of the image"));
    unclaimed_ -= left_;
    repeated_ = head & 0x80 ? in_->Take(bytes_) : nullptr;
  }

  Bytes* in_;
  int bytes_;
  bool rle_;
  qint64 unclaimed_;  // pixels no packet has claimed yet
  int left_ = 0;      // pixels left in the current packet
  const uchar* repeated_ = nullptr;
};

// Rows go into bands of tile rows, aligned to the bitmap's tiles whichever way the file runs.
void DecodeRows(const Header& h, PixelStream* pixels, const PixelDecoder& decode, bool alpha,
                Bitmap* out, const DecodeProgress& progress) {
  QImage band(h.width, Bitmap::kTileSize, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (band.isNull()) throw std::bad_alloc();
  *out = Bitmap(h.width, h.height, 0xFF000000u);
  const int lastTop = (h.height - 1) / Bitmap::kTileSize * Bitmap::kTileSize;
  int done = 0;
  for (int top = h.TopDown() ? 0 : lastTop; top >= 0 && top < h.height;
       top += h.TopDown() ? Bitmap::kTileSize : -Bitmap::kTileSize) {
    const int count = std::min(Bitmap::kTileSize, h.height - top);
    for (int i = 0; i < count; ++i) {
      auto* line = reinterpret_cast<QRgb*>(band.scanLine(h.TopDown() ? i : count - 1 - i));
      for (int col = 0; col < h.width; ++col)
        line[h.RightToLeft() ? h.width - 1 - col : col] = decode(pixels->Next());
    }
    out->WriteRows(top, band);
    done += count;
    ReportOrStop(progress, static_cast<double>(done) / h.height);
  }
}

Depth FileDepthOf(const Header& h) {
  if (HoldsAlpha(h)) return Depth::Rgba32;
  return h.Kind() == kTrueColour ? Depth::Rgb24 : Depth::Palette8;
}

void Decode(Bytes* in, DecodedImage* out, const DecodeProgress& progress) {
  const Header h = ReadHeader(in);
  const QString problem = HeaderProblem(h);
  if (!problem.isEmpty()) Refuse(problem);
  QString tooLarge;
  if (!WithinSizeLimits(QSize(h.width, h.height), &tooLarge)) Refuse(tooLarge);
  in->Take(h.idLength);
  PixelDecoder decode(h, ReadColourMap(h, in));
  // Plain pixels must all be there before anything is allocated for them.
  if (!h.Rle()) in->Require(static_cast<qint64>(h.width) * h.height * BytesPer(h.pixelBits));
  PixelStream pixels(in, h);
  DecodeRows(h, &pixels, decode, HoldsAlpha(h), &out->Pixels, progress);
  out->FileDepth = FileDepthOf(h);
  out->DecodedBy = Codec::OwnTga;
}

}  // namespace

namespace tgacodec {

bool Read(const QString& path, DecodedImage* out, QString* error, const DecodeProgress& progress) {
  return DecodeMapped(path, Decode, progress, out, error);
}

}  // namespace tgacodec
