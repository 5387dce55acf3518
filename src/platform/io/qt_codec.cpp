#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <mutex>

#include "platform/io/codecs.h"

namespace {

// Qt refuses images above its allocation limit (in MiB); ours is 256 megapixels of 4 bytes.
void RaiseAllocationLimitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { QImageReader::setAllocationLimit(1024); });
}

struct FileHead {
  QByteArray bytes;

  quint32 U32(int at) const { return qFromLittleEndian<quint32>(bytes.constData() + at); }
  qint32 I32(int at) const { return qFromLittleEndian<qint32>(bytes.constData() + at); }
  quint16 U16(int at) const { return qFromLittleEndian<quint16>(bytes.constData() + at); }
  int Byte(int at) const { return static_cast<uchar>(bytes.at(at)); }
  bool IsPng() const { return bytes.size() >= 26 && bytes.startsWith("\x89PNG\r\n\x1a\n"); }
  bool IsJpeg() const { return bytes.startsWith("\xFF\xD8\xFF"); }
  bool IsGif() const { return bytes.size() >= 13 && bytes.startsWith("GIF8"); }
  bool IsBmp() const { return bytes.size() >= 54 && bytes.startsWith("BM") && U32(14) >= 40; }
  // The size the header claims (PNG and BMP), so that it is checked before Qt's own checks
  // give a less telling reason; invalid for other formats.
  QSize ClaimedSize() const {
    if (IsPng()) {
      return QSize(static_cast<int>(
                       std::min<quint32>(qFromBigEndian<quint32>(bytes.constData() + 16), INT_MAX)),
                   static_cast<int>(std::min<quint32>(
                       qFromBigEndian<quint32>(bytes.constData() + 20), INT_MAX)));
    }
    if (IsBmp()) {
      const qint64 height = std::abs(static_cast<qint64>(I32(22)));
      return QSize(I32(18), static_cast<int>(std::min<qint64>(height, INT_MAX)));
    }
    return QSize();
  }
};

FileHead ReadHead(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return {file.read(64)};
}

Depth DepthOfImage(const QImage& image) {
  if (image.hasAlphaChannel()) return Depth::Rgba32;
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return Depth::Mono1;
    case QImage::Format_Indexed8:
      if (image.colorCount() <= 2) return Depth::Mono1;
      return image.colorCount() <= 16 ? Depth::Palette4 : Depth::Palette8;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
      return Depth::Palette8;
    default:
      return Depth::Rgb24;
  }
}

Depth DepthOfBits(int bits) {
  if (bits >= 8) return Depth::Palette8;
  return bits == 1 ? Depth::Mono1 : Depth::Palette4;
}

// PNG and BMP headers tell the stored depth exactly; for the others the decoded image does.
Depth FileDepth(const FileHead& head, const QImage& image) {
  if (image.hasAlphaChannel()) return Depth::Rgba32;
  if (head.IsPng()) {
    const int bits = head.Byte(24);
    const int colorType = head.Byte(25);
    if (colorType == 0 || colorType == 3) return DepthOfBits(bits);
    return colorType == 2 ? Depth::Rgb24 : Depth::Rgba32;
  }
  if (head.IsBmp()) {
    const int bits = head.U16(28);
    return bits > 8 ? Depth::Rgb24 : DepthOfBits(bits);
  }
  if (head.IsGif()) return DepthOfBits((head.Byte(10) & 0x07) + 1);
  return DepthOfImage(image);
}

// Qt reads a 32-bit BMP without bit fields as opaque; its fourth byte is the alpha, unless it
// is 0 everywhere, which is how most writers leave that byte unused.
void ApplyBmpAlpha(const QString& path, const FileHead& head, QImage* image) {
  if (!head.IsBmp() || head.U16(28) != 32 || head.U32(30) != 0 || image->hasAlphaChannel()) return;
  const qint64 width = head.I32(18);
  const qint64 height = head.I32(22);
  if (width != image->width() || std::abs(height) != image->height()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const qint64 offset = head.U32(10);
  const qint64 bytes = width * std::abs(height) * 4;
  if (offset + bytes > file.size()) return;
  const uchar* data = file.map(offset, bytes);
  if (!data) return;
  bool anyAlpha = false;
  for (qint64 i = 3; i < bytes && !anyAlpha; i += 4) anyAlpha = data[i] != 0;
  if (!anyAlpha) return;
  *image = std::move(*image).convertToFormat(QImage::Format_ARGB32);
  for (int row = 0; row < image->height(); ++row) {
    const int y = height > 0 ? image->height() - 1 - row : row;
    auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
    const uchar* in = data + static_cast<qint64>(row) * width * 4;
    for (int x = 0; x < image->width(); ++x)
      line[x] = (line[x] & 0x00FFFFFFu) | (in[x * 4 + 3] << 24);
  }
}

// Qt's PNG writer turns quality q into zlib level (100 - q) * 9 / 91; this is its inverse.
int PngQualityFor(int compression) {
  const int level = std::clamp(compression, 0, 9);
  return 100 - (91 * level + 8) / 9;
}

int QualityFor(const QByteArray& format, const IOParams& params) {
  if (format == "jpeg") return std::clamp(params.JPEG_Quality, 1, 100);
  if (format == "png") return PngQualityFor(params.PNG_Compression);
  if (format == "webp") return 100;  // lossless
  return -1;
}

// JPEG and PNG files, asked for by that name or by content, go to the band decoders first;
// Targa files, asked for by name or told by their footer, to our own decoder only.
BandRead ReadInBands(const QString& path, const FileHead& head, const char* format,
                     DecodedImage* out, QString* error) {
  const QByteArray name(format ? format : "");
  if (head.IsJpeg() && (name.isEmpty() || name == "jpeg")) return jpegcodec::Read(path, out, error);
  if (head.IsPng() && (name.isEmpty() || name == "png")) return pngcodec::Read(path, out, error);
  if (name == "tga" || (name.isEmpty() && tgacodec::HasFooter(path)))
    return tgacodec::Read(path, out, error) ? BandRead::Done : BandRead::Failed;
  return BandRead::NotHandled;
}

// Qt says "Unknown error" for files its handler gives up on without a reason.
QString ReasonOf(const QImageReader& reader) {
  const QString reason = reader.errorString();
  return reason == QLatin1String("Unknown error")
             ? QStringLiteral("the image data cannot be decoded")
             : reason;
}

}  // namespace

namespace qtcodec {

bool Misreads(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray start = file.read(1 << 16);
  const FileHead head{start};
  if (!head.IsPng() || head.Byte(24) != 16 || (head.Byte(25) != 0 && head.Byte(25) != 2))
    return false;
  const qsizetype key = start.indexOf("tRNS");
  return key >= 0 && (start.indexOf("IDAT") < 0 || key < start.indexOf("IDAT"));
}

bool Read(const QString& path, const char* format, const IOParams& params, DecodedImage* out,
          QString* error) {
  RaiseAllocationLimitOnce();
  const FileHead head = ReadHead(path);
  if (head.ClaimedSize().isValid() && !WithinSizeLimits(head.ClaimedSize(), error)) return false;
  const BandRead banded = ReadInBands(path, head, format, out, error);
  if (banded != BandRead::NotHandled) return banded == BandRead::Done;
  QImageReader reader(path, format ? QByteArray(format) : QByteArray());
  reader.setAutoDetectImageFormat(format == nullptr);
  if (!reader.canRead()) {
    *error = ReasonOf(reader);
    return false;
  }
  const QSize size = reader.size();
  if (size.isValid() && !WithinSizeLimits(size, error)) return false;
  const QByteArray name = format ? QByteArray(format) : reader.format();
  // Qt's Targa reader takes broken files that ours refuses, and misreads others.
  if (name == "tga") return tgacodec::Read(path, out, error);
  out->Format = formats::ByCodecName(Codec::Qt, QString::fromLatin1(name));
  if (!out->Format) out->Format = formats::ByExtension(QString::fromLatin1(name));
  if (!out->Format || out->Format->ReadCodec != Codec::Qt) {
    *error = QStringLiteral("unknown image format");
    return false;
  }
  QImage image;
  if (!reader.read(&image)) {
    *error = ReasonOf(reader);
    return false;
  }
  if (!WithinSizeLimits(image.size(), error)) return false;
  if (out->Format->FileType == formats::kBmp && params.BMP_HandleTransparency)
    ApplyBmpAlpha(path, head, &image);
  out->FileDepth = FileDepth(head, image);
  out->Image = std::move(image);
  return true;
}

bool Write(QIODevice* device, const QImage& image, const char* format, const IOParams& params,
           QString* error) {
  QImageWriter writer(device, format);
  writer.setQuality(QualityFor(format, params));
  if (writer.write(image)) return true;
  *error = writer.errorString();
  return false;
}

}  // namespace qtcodec
