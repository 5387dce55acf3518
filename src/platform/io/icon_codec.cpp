// Icons and cursors, read by our own decoder: of the entries, the largest, at the highest depth
// for that size, as a viewer shows the file. An entry is a PNG (decoded by our PNG decoder) or a
// device-independent bitmap of 1, 4, 8, 24 or 32 bits: its fourth bytes are the alpha when any
// is set, else its transparency mask decides (set bits are transparent, colours kept).
//
// The file is mapped, not copied; each entry's header is read from its own data (the directory
// often states sizes and depths wrongly), and every length is checked before it is used.
#include <QImage>
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "platform/io/byte_reader.h"
#include "platform/io/codecs.h"

namespace {

constexpr int kIconHeader = 6;
constexpr int kDirectoryEntry = 16;
constexpr int kBitmapHeader = 40;

quint32 U16(const uchar* p) {
  return p[0] | p[1] << 8;
}
quint32 U32(const uchar* p) {
  return U16(p) | U16(p + 2) << 16;
}
qint32 I32(const uchar* p) {
  return static_cast<qint32>(U32(p));
}
quint32 U32BE(const uchar* p) {
  return static_cast<quint32>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool IsPng(const uchar* data, qint64 size) {
  return size >= 26 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
}

struct Entry {
  const uchar* data;
  qint64 size;
  qint64 pixels;
  int bits;
};

// What an entry holds, from its own header; nothing when it points outside the file or its
// data is neither a PNG nor a bitmap.
std::optional<Entry> Probe(const uchar* file, qint64 fileSize, const uchar* directory) {
  // The directory's size of the entry is often wrong; its data runs at most to the file's end.
  const qint64 offset = U32(directory + 12);
  if (offset >= fileSize) return std::nullopt;
  const qint64 size = fileSize - offset;
  const uchar* d = file + offset;
  if (IsPng(d, size)) {
    static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = d[25] <= 6 ? kChannels[d[25]] : 0;
    return Entry{d, size, qint64{U32BE(d + 16)} * U32BE(d + 20), d[24] * channels};
  }
  if (size < kBitmapHeader || U32(d) < kBitmapHeader) return std::nullopt;
  return Entry{d, size, qint64{I32(d + 4)} * (I32(d + 8) / 2), static_cast<int>(U16(d + 14))};
}

Entry BestEntry(Bytes* in, const uchar* file, qint64 fileSize) {
  const uchar* header = in->Take(kIconHeader);
  const int count = static_cast<int>(U16(header + 4));
  const uchar* directory = in->Take(qint64{count} * kDirectoryEntry);
  std::optional<Entry> best;
  for (int i = 0; i < count; ++i) {
    const std::optional<Entry> entry = Probe(file, fileSize, directory + i * kDirectoryEntry);
    if (entry && (!best || entry->pixels > best->pixels ||
                  (entry->pixels == best->pixels && entry->bits > best->bits)))
      best = entry;
  }
  if (!best) Refuse(QStringLiteral("the file holds no image"));
  return *best;
}

// One device-independent bitmap: header, colour table, colour rows and mask rows, both bottom
// up; the header's height counts both.
class BitmapEntry {
 public:
  explicit BitmapEntry(Bytes* in) {
    const uchar* h = in->Take(kBitmapHeader);
    in->Take(U32(h) - kBitmapHeader);
    width_ = I32(h + 4);
    height_ = I32(h + 8) / 2;
    bits_ = static_cast<int>(U16(h + 14));
    if (U32(h + 16) != 0) Refuse(QStringLiteral("compressed icon entries are not supported"));
    if (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 24 && bits_ != 32)
      Refuse(QStringLiteral("icon entries of %1 bits are not supported").arg(bits_));
    QString tooLarge;
    if (!WithinSizeLimits(QSize(width_, height_), &tooLarge)) Refuse(tooLarge);
    if (bits_ <= 8) ReadColours(in, U32(h + 32));
    const qint64 stride = (qint64{width_} * bits_ + 31) / 32 * 4;
    colours_ = in->Take(stride * height_);
    stride_ = stride;
    const qint64 maskStride = (qint64{width_} + 31) / 32 * 4;
    if (in->Remaining() >= maskStride * height_) mask_ = in->Take(maskStride * height_);
    maskStride_ = maskStride;
  }

  void Decode(DecodedImage* out, const DecodeProgress& progress) const {
    QImage image(width_, height_, QImage::Format_ARGB32);
    if (image.isNull()) throw std::bad_alloc();
    const bool alpha = bits_ == 32 && AnyAlpha();
    bool transparent = alpha;
    for (int y = 0; y < height_; ++y) {
      const uchar* row = colours_ + (height_ - 1 - y) * stride_;
      const uchar* mask = mask_ ? mask_ + (height_ - 1 - y) * maskStride_ : nullptr;
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < width_; ++x) {
        QRgb c = Colour(row, x, alpha);
        if (!alpha && mask && (mask[x >> 3] >> (7 - (x & 7)) & 1)) {
          c &= 0x00FFFFFFu;
          transparent = true;
        }
        line[x] = c;
      }
      if ((y + 1) % Bitmap::kTileSize == 0 || y + 1 == height_)
        ReportOrStop(progress, static_cast<double>(y + 1) / height_);
    }
    out->FileDepth = transparent ? Depth::Rgba32 : DepthOfBits(bits_);
    if (!transparent) image.reinterpretAsFormat(QImage::Format_RGB32);
    out->Image = std::move(image);
  }

 private:
  void ReadColours(Bytes* in, quint32 used) {
    const quint32 count = used ? used : 1u << bits_;
    if (count > 256) Refuse(QStringLiteral("the colour table is damaged"));
    const uchar* table = in->Take(qint64{count} * 4);
    for (quint32 i = 0; i < count; ++i)
      table_.push_back(qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]));
  }

  bool AnyAlpha() const {
    for (int y = 0; y < height_; ++y) {
      const uchar* row = colours_ + y * stride_;
      for (int x = 0; x < width_; ++x)
        if (row[4 * x + 3]) return true;
    }
    return false;
  }

  // Indices outside the colour table show black.
  QRgb Colour(const uchar* row, int x, bool alpha) const {
    switch (bits_) {
      case 32:
        return qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], alpha ? row[4 * x + 3] : 255);
      case 24:
        return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      default: {
        const int perByte = 8 / bits_;
        const int shift = (perByte - 1 - x % perByte) * bits_;
        const size_t index = row[x / perByte] >> shift & ((1 << bits_) - 1);
        return index < table_.size() ? table_[index] : qRgb(0, 0, 0);
      }
    }
  }

  int width_;
  int height_;
  int bits_;
  std::vector<QRgb> table_;
  const uchar* colours_ = nullptr;
  qint64 stride_ = 0;
  const uchar* mask_ = nullptr;
  qint64 maskStride_ = 0;
};

void Decode(Bytes* in, DecodedImage* out, const DecodeProgress& progress) {
  const Entry entry = BestEntry(in, in->Data(), in->Size());
  if (IsPng(entry.data, entry.size)) {
    QString error;
    if (!pngcodec::ReadBytes(entry.data, entry.size, out, &error, progress)) Refuse(error);
  } else {
    Bytes data(entry.data, entry.size);
    BitmapEntry(&data).Decode(out, progress);
  }
  out->DecodedBy = Codec::OwnIcon;
}

}  // namespace

namespace iconcodec {

bool Read(const QString& path, DecodedImage* out, QString* error, const DecodeProgress& progress) {
  return DecodeMapped(path, Decode, progress, out, error);
}

}  // namespace iconcodec
