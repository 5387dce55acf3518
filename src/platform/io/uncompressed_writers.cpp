// BMP and Targa in colour, written by us row by row: both store plain rows of blue, green, red
// (and alpha), BMP from the bottom up, Targa here from the top down.
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/io/codecs.h"

namespace {

constexpr int kBandRows = Bitmap::kTileSize;

// A pixel row in the files' order: blue, green, red, alpha; the same bytes as QRgb on a
// little-endian machine.
void ToBgra(const QRgb* pixels, int width, uchar* out) {
  for (int x = 0; x < width; ++x, out += 4) qToLittleEndian<quint32>(pixels[x], out);
}

void ToBgr(const QRgb* pixels, int width, uchar* out) {
  for (int x = 0; x < width; ++x) {
    *out++ = static_cast<uchar>(qBlue(pixels[x]));
    *out++ = static_cast<uchar>(qGreen(pixels[x]));
    *out++ = static_cast<uchar>(qRed(pixels[x]));
  }
}

using RowConverter = void (*)(const QRgb*, int, uchar*);

// Every row, converted into rowBytes bytes (the padding after the pixels left zero), from the
// top or from the bottom; a band of rows is read at a time.
bool WriteRows(const RowSource& rows, bool bottomUp, int rowBytes, RowConverter convert,
               ByteSink* sink, const RowProgress& progress) {
  const int height = rows.Height();
  const int bands = (height + kBandRows - 1) / kBandRows;
  std::vector<uchar> out(static_cast<std::size_t>(rowBytes) * kBandRows, 0);
  for (int b = 0; b < bands; ++b) {
    const int top = (bottomUp ? bands - 1 - b : b) * kBandRows;
    const QImage band = rows.Rows(top, kBandRows);
    const int count = band.height();
    for (int i = 0; i < count; ++i) {
      const int y = bottomUp ? count - 1 - i : i;
      convert(reinterpret_cast<const QRgb*>(band.constScanLine(y)), band.width(),
              out.data() + static_cast<std::size_t>(rowBytes) * i);
    }
    if (!sink->Write(out.data(), static_cast<qint64>(rowBytes) * count)) return false;
    if (progress) progress(static_cast<double>(b + 1) / bands);
  }
  return true;
}

// Little-endian header fields, appended in order.
class Fields {
 public:
  Fields& U8(int value) { return Add(static_cast<quint8>(value)); }
  Fields& U16(int value) { return Add(static_cast<quint16>(value)); }
  Fields& U32(quint32 value) { return Add(value); }
  Fields& Bytes(const char* text, int count) {
    bytes_.append(text, count);
    return *this;
  }
  const QByteArray& Done() const { return bytes_; }

 private:
  template <class T>
  Fields& Add(T value) {
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes_.append(raw, sizeof raw);
    return *this;
  }
  QByteArray bytes_;
};

constexpr quint32 kBmpFileHeader = 14;
constexpr quint32 kBmpInfoHeader = 40;
constexpr quint32 kBmpV4Header = 108;      // with the colour masks, for the alpha channel
constexpr quint32 kPixelsPerMetre = 3780;  // 96 dots an inch
constexpr quint32 kBitFields = 3;
constexpr quint32 kSrgb = 0x73524742;  // 'sRGB'

QByteArray BmpHeaders(int width, int height, bool alpha, int rowBytes) {
  const quint32 info = alpha ? kBmpV4Header : kBmpInfoHeader;
  const quint32 pixels = static_cast<quint32>(rowBytes) * static_cast<quint32>(height);
  Fields f;
  f.Bytes("BM", 2).U32(kBmpFileHeader + info + pixels).U32(0).U32(kBmpFileHeader + info);
  f.U32(info).U32(static_cast<quint32>(width)).U32(static_cast<quint32>(height));
  f.U16(1).U16(alpha ? 32 : 24).U32(alpha ? kBitFields : 0).U32(pixels);
  f.U32(kPixelsPerMetre).U32(kPixelsPerMetre).U32(0).U32(0);
  if (alpha) {
    f.U32(0x00FF0000u).U32(0x0000FF00u).U32(0x000000FFu).U32(0xFF000000u).U32(kSrgb);
    for (int i = 0; i < 12; ++i) f.U32(0);  // end points and gamma: unused for sRGB
  }
  return f.Done();
}

constexpr int kTgaTrueColour = 2;
constexpr int kTgaTopDown = 0x20;

QByteArray TgaHeader(int width, int height, bool alpha) {
  Fields f;
  f.U8(0).U8(0).U8(kTgaTrueColour).U16(0).U16(0).U8(0);  // no id, no colour map
  f.U16(0).U16(0).U16(width).U16(height).U8(alpha ? 32 : 24);
  f.U8(kTgaTopDown | (alpha ? 8 : 0));  // and the alpha bits of a pixel
  return f.Done();
}

// The version 2 footer, without extension area or developer directory, so that readers tell
// the file by its signature.
QByteArray TgaFooter() {
  Fields f;
  f.U32(0).U32(0).Bytes("TRUEVISION-XFILE.", 18);
  return f.Done();
}

}  // namespace

namespace bmpcodec {

bool Write(const RowSource& rows, Depth depth, ByteSink* sink, const RowProgress& progress) {
  const bool alpha = depth == Depth::Rgba32;
  const int rowBytes = alpha ? rows.Width() * 4 : (rows.Width() * 3 + 3) / 4 * 4;
  const QByteArray headers = BmpHeaders(rows.Width(), rows.Height(), alpha, rowBytes);
  return sink->Write(headers.constData(), headers.size()) &&
         WriteRows(rows, true, rowBytes, alpha ? ToBgra : ToBgr, sink, progress);
}

}  // namespace bmpcodec

namespace tgacodec {

bool Write(const RowSource& rows, Depth depth, ByteSink* sink, const RowProgress& progress) {
  const bool alpha = depth == Depth::Rgba32;
  const QByteArray header = TgaHeader(rows.Width(), rows.Height(), alpha);
  const QByteArray footer = TgaFooter();
  return sink->Write(header.constData(), header.size()) &&
         WriteRows(rows, false, rows.Width() * (alpha ? 4 : 3), alpha ? ToBgra : ToBgr, sink,
                   progress) &&
         sink->Write(footer.constData(), footer.size());
}

}  // namespace tgacodec
