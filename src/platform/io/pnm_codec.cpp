// Portable bit, grey and pixel maps, read by our own decoder: plain (P1, P2, P3) and raw (P4,
// P5, P6), samples of up to 16 bits scaled to 8. Qt's reader refuses plain bit maps.
//
// The file is mapped, not copied; the size and the bytes the pixels need are checked before
// anything is allocated, and rows are decoded in bands of tile rows into the bitmap.
#include <QImage>
#include <algorithm>
#include <climits>
#include <new>

#include "platform/io/byte_reader.h"
#include "platform/io/codecs.h"

namespace {

enum Kind { kBits = 1, kGrey = 2, kColour = 3 };

struct Header {
  int kind;
  bool raw;
  int width;
  int height;
  int maxValue;

  int Samples() const { return kind == kColour ? 3 : 1; }
  int SampleBytes() const { return maxValue > 255 ? 2 : 1; }
};

bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whitespace and comments (from '#' to the end of the line) between header fields and plain
// samples.
void SkipSpace(Bytes* in) {
  for (int c = in->Peek(); c >= 0; c = in->Peek()) {
    if (c == '#') {
      while (in->Peek() >= 0 && in->Peek() != '\n') in->Byte();
    } else if (IsSpace(c)) {
      in->Byte();
    } else {
      return;
    }
  }
}

int Number(Bytes* in) {
  SkipSpace(in);
  if (in->Peek() < '0' || in->Peek() > '9') {
    if (in->Peek() < 0) Refuse(QStringLiteral("the file is truncated"));
    Refuse(QStringLiteral("the file is damaged"));
  }
  qint64 value = 0;
  while (in->Peek() >= '0' && in->Peek() <= '9') {
    value = value * 10 + (in->Byte() - '0');
    if (value > INT_MAX) Refuse(QStringLiteral("the file is damaged"));
  }
  return static_cast<int>(value);
}

Header ReadHeader(Bytes* in) {
  const uchar* magic = in->Take(2);
  if (magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
    Refuse(QStringLiteral("not a portable any-map file"));
  const int type = magic[1] - '0';
  Header h{(type - 1) % 3 + 1, type > 3, 0, 0, 1};
  h.width = Number(in);
  h.height = Number(in);
  if (h.kind != kBits) h.maxValue = Number(in);
  if (h.maxValue < 1 || h.maxValue > 65535)
    Refuse(QStringLiteral("the maximum sample value %1 is not supported").arg(h.maxValue));
  // One whitespace character ends the header of a raw file; its pixels follow at once.
  if (h.raw && !IsSpace(in->Byte())) Refuse(QStringLiteral("the file is damaged"));
  return h;
}

// The least number of bytes the pixels take, so that a header claiming a huge image without
// the data for it is refused before anything is allocated.
qint64 LeastDataBytes(const Header& h) {
  const qint64 pixels = static_cast<qint64>(h.width) * h.height;
  if (!h.raw) return pixels * h.Samples();  // at least one character each
  if (h.kind == kBits) return (h.width + 7) / 8 * static_cast<qint64>(h.height);
  return pixels * h.Samples() * h.SampleBytes();
}

class SampleReader {
 public:
  SampleReader(Bytes* in, const Header& h) : in_(in), h_(h) {}

  // The next sample scaled to 0..255.
  int Next() {
    int value;
    if (h_.raw) {
      value = in_->Byte();
      if (h_.SampleBytes() == 2) value = value << 8 | in_->Byte();
    } else {
      value = Number(in_);
    }
    value = std::min(value, h_.maxValue);
    return (value * 255 + h_.maxValue / 2) / h_.maxValue;
  }
  // The next bit of a bit map: 1 is black.
  bool NextBit(int column) {
    if (!h_.raw) {
      SkipSpace(in_);
      const int c = in_->Byte();
      if (c != '0' && c != '1') Refuse(QStringLiteral("the file is damaged"));
      return c == '1';
    }
    if (column % 8 == 0) bits_ = in_->Byte();
    return (bits_ >> (7 - column % 8) & 1) != 0;
  }

 private:
  Bytes* in_;
  const Header& h_;
  int bits_ = 0;
};

void ReadRow(const Header& h, SampleReader* samples, QRgb* line) {
  for (int x = 0; x < h.width; ++x) {
    if (h.kind == kBits) {
      line[x] = samples->NextBit(x) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    } else if (h.kind == kGrey) {
      const int v = samples->Next();
      line[x] = qRgb(v, v, v);
    } else {
      const int r = samples->Next();
      const int g = samples->Next();
      line[x] = qRgb(r, g, samples->Next());
    }
  }
}

Depth FileDepthOf(const Header& h) {
  if (h.kind == kBits) return Depth::Mono1;
  return h.kind == kGrey ? Depth::Palette8 : Depth::Rgb24;
}

void Decode(Bytes* in, DecodedImage* out, const DecodeProgress& progress) {
  const Header h = ReadHeader(in);
  QString tooLarge;
  if (!WithinSizeLimits(QSize(h.width, h.height), &tooLarge)) Refuse(tooLarge);
  in->Require(LeastDataBytes(h));
  QImage band(h.width, Bitmap::kTileSize, QImage::Format_RGB32);
  if (band.isNull()) throw std::bad_alloc();
  out->Pixels = Bitmap(h.width, h.height, 0xFF000000u);
  SampleReader samples(in, h);
  for (int top = 0; top < h.height; top += Bitmap::kTileSize) {
    const int count = std::min(Bitmap::kTileSize, h.height - top);
    for (int i = 0; i < count; ++i) ReadRow(h, &samples, reinterpret_cast<QRgb*>(band.scanLine(i)));
    out->Pixels.WriteRows(top, band);
    ReportOrStop(progress, static_cast<double>(top + count) / h.height);
  }
  out->FileDepth = FileDepthOf(h);
  out->DecodedBy = Codec::OwnPnm;
}

}  // namespace

namespace pnmcodec {

bool Read(const QString& path, DecodedImage* out, QString* error, const DecodeProgress& progress) {
  return DecodeMapped(path, Decode, progress, out, error);
}

}  // namespace pnmcodec
