// Qt's image plugins for the formats the table gives them (BMP, WebP, WBMP, XPM) and for the
// writers it names. Each file goes to the plugin of its format only: no other plugin ever sees it.
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <memory>
#include <mutex>

#include "platform/io/codecs.h"

namespace {

constexpr int kBmpFileHeader = 14;
constexpr quint32 kBmpV4Header = 108;

// Qt refuses images above its allocation limit (in MiB); ours is 256 megapixels of 4 bytes.
void RaiseAllocationLimitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { QImageReader::setAllocationLimit(1024); });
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

bool IsBmp(const char* format) {
  return qstrcmp(format, "bmp") == 0;
}

// A BMP header tells the stored depth exactly; for the others the decoded image does.
Depth FileDepth(const char* format, const FileHead& head, const QImage& image) {
  if (image.hasAlphaChannel() || !IsBmp(format)) return DepthOfImage(image);
  return DepthOfBits(static_cast<int>(head.U16LE(28)));
}

// Qt's decode is one call without a hook: the share of the open it stands for in the reports.
constexpr double kDecodedShare = 0.9;

bool StopAsked(const DecodeProgress& progress, double share) {
  return progress && !progress(share);
}

// Qt reads a 32-bit BMP without bit fields as opaque; its fourth byte is the alpha, unless it
// is 0 everywhere, which is how most writers leave that byte unused. False when stopped.
bool ApplyBmpAlpha(const QString& path, const FileHead& head, QImage* image,
                   const DecodeProgress& progress) {
  if (head.U16LE(28) != 32 || head.U32LE(30) != 0 || image->hasAlphaChannel()) return true;
  const qint64 width = static_cast<qint32>(head.U32LE(18));
  const qint64 height = static_cast<qint32>(head.U32LE(22));
  if (width != image->width() || std::abs(height) != image->height()) return true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  const qint64 offset = head.U32LE(10);
  const qint64 bytes = width * std::abs(height) * 4;
  if (offset + bytes > file.size()) return true;
  const uchar* data = file.map(offset, bytes);
  if (!data) return true;
  bool anyAlpha = false;
  for (qint64 i = 3; i < bytes && !anyAlpha; i += 4) anyAlpha = data[i] != 0;
  if (!anyAlpha) return true;
  *image = std::move(*image).convertToFormat(QImage::Format_ARGB32);
  const double rowShare = (1 - kDecodedShare) / image->height();
  for (int row = 0; row < image->height(); ++row) {
    const int y = height > 0 ? image->height() - 1 - row : row;
    auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
    const uchar* in = data + static_cast<qint64>(row) * width * 4;
    for (int x = 0; x < image->width(); ++x)
      line[x] = (line[x] & 0x00FFFFFFu) | (in[x * 4 + 3] << 24);
    if ((row + 1) % Bitmap::kTileSize == 0 && StopAsked(progress, kDecodedShare + row * rowShare))
      return false;
  }
  return true;
}

// Qt's reader knows the 40, 108 and 124-byte BMP headers but not the 52 and 56-byte ones,
// which carry the colour masks (and the alpha mask) after the first 40 bytes just as the
// 108-byte header does; padded to 108 bytes they read as they should.
QByteArray WithLongBmpHeader(QByteArray file) {
  const quint32 size = qFromLittleEndian<quint32>(file.constData() + kBmpFileHeader);
  const int padding = static_cast<int>(kBmpV4Header - size);
  file.insert(kBmpFileHeader + static_cast<int>(size), QByteArray(padding, '\0'));
  const auto add = [&file](int at, quint32 value) {
    qToLittleEndian(qFromLittleEndian<quint32>(file.constData() + at) + value, file.data() + at);
  };
  add(2, static_cast<quint32>(padding));   // file size
  add(10, static_cast<quint32>(padding));  // offset of the pixels
  qToLittleEndian(kBmpV4Header, file.data() + kBmpFileHeader);
  return file;
}

std::unique_ptr<QIODevice> OpenForQt(const QString& path, const char* format,
                                     const FileHead& head) {
  const quint32 header = head.U32LE(kBmpFileHeader);
  if (IsBmp(format) && (header == 52 || header == 56)) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      auto buffer = std::make_unique<QBuffer>();
      buffer->setData(WithLongBmpHeader(file.readAll()));
      buffer->open(QIODevice::ReadOnly);
      return buffer;
    }
  }
  return std::make_unique<QFile>(path);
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

// Qt says "Unknown error" for files its handler gives up on without a reason.
QString ReasonOf(const QImageReader& reader) {
  const QString reason = reader.errorString();
  return reason == QLatin1String("Unknown error")
             ? QStringLiteral("the image data cannot be decoded")
             : reason;
}

}  // namespace

namespace qtcodec {

bool Read(const QString& path, const char* format, const FileHead& head, const IOParams& params,
          DecodedImage* out, QString* error, const DecodeProgress& progress) {
  RaiseAllocationLimitOnce();
  const std::unique_ptr<QIODevice> device = OpenForQt(path, format, head);
  QImageReader reader(device.get(), format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  if (!reader.canRead()) {
    *error = ReasonOf(reader);
    return false;
  }
  const QSize size = reader.size();
  if (size.isValid() && !WithinSizeLimits(size, error)) return false;
  if (StopAsked(progress, 0)) return false;
  QImage image;
  if (!reader.read(&image)) {
    *error = ReasonOf(reader);
    return false;
  }
  if (!WithinSizeLimits(image.size(), error) || StopAsked(progress, kDecodedShare)) return false;
  if (IsBmp(format) && params.BMP_HandleTransparency &&
      !ApplyBmpAlpha(path, head, &image, progress))
    return false;
  out->FileDepth = FileDepth(format, head, image);
  out->Image = std::move(image);
  out->DecodedBy = Codec::Qt;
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
