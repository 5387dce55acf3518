#include "platform/io/image_io.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "platform/io/codecs.h"
#include "platform/io/file_head.h"
#include "platform/io/ora_codec.h"
#include "platform/io/palette.h"

namespace {

const char kUnknownFormat[] = "not an image file of a known format";

QString WithPath(const QString& path, const QString& reason) {
  return QDir::toNativeSeparators(path) + ": " + reason;
}

// A library that gives no text of its own ("Unknown error", nothing, or its punctuation alone)
// leaves what was being done as the reason.
QString ReadingReason(const QString& reason) {
  QString text = reason.trimmed();
  while (text.startsWith(':')) text = text.mid(1).trimmed();
  if (text.isEmpty() || text.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("the file cannot be decoded");
  return text;
}

LoadResult Failed(const QString& path, const QString& reason) {
  LoadResult result;
  result.Error = WithPath(path, ReadingReason(reason));
  return result;
}

// Why a file cannot be opened for reading at all, or an empty text when it can.
QString AccessProblem(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("the file does not exist");
  if (!info.isFile()) return QStringLiteral("not a file");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  return QString();
}

// The format the file is read as: the extension's, unless content detection is asked for and
// the first bytes are not that format's; then the format they show, if any of the table's. A
// format that may lack a signature keeps the extension's word when nothing else matches.
const ImageFormat* FormatOf(const QString& path, const FileHead& head, bool checkUnknown,
                            QString* reason) {
  const ImageFormat* named = formats::ByFileName(path);
  const bool readable = named && named->Readable();
  if (readable && (!checkUnknown || (named->Signature && named->Signature(head)))) return named;
  if (checkUnknown) {
    if (const ImageFormat* found = formats::ByContent(head)) return found;
    if (readable && named->SignatureOptional) return named;
  }
  *reason = named && !readable ? named->Description + " files cannot be opened"
                               : QString::fromLatin1(kUnknownFormat);
  return nullptr;
}

SizeLimits OurLimits() {
  return {ImageIO::kMaxSide, ImageIO::kMaxPixels};
}

SizeLimits LimitsOf(Codec codec) {
  return codec == Codec::Magick ? magickcodec::Limits() : OurLimits();
}

// The one decoder the table names for the format, once; the size the header states, and that
// the file holds what it states, are checked before it starts.
bool Decode(const ImageFormat& format, const QString& path, const FileHead& head,
            const IOParams& params, const DecodeProgress& progress, DecodedImage* out,
            QString* error) {
  const QSize stated = format.HeaderSize ? format.HeaderSize(head) : QSize();
  if (stated.isValid() && !WithinSizeLimits(stated, LimitsOf(format.ReadCodec), "opened", error))
    return false;
  if (format.Truncated && format.Truncated(head)) {
    *error = QStringLiteral("the file is truncated");
    return false;
  }
  switch (format.ReadCodec) {
    case Codec::OwnJpeg:
      return jpegcodec::Read(path, out, error, progress);
    case Codec::OwnPng:
      return pngcodec::Read(path, out, error, progress);
    case Codec::OwnTga:
      return tgacodec::Read(path, out, error, progress);
    case Codec::OwnGif:
      return gifcodec::Read(path, out, error, progress);
    case Codec::OwnIcon:
      return iconcodec::Read(path, out, error, progress);
    case Codec::OwnPnm:
      return pnmcodec::Read(path, out, error, progress);
    case Codec::Qt:
      return qtcodec::Read(path, format.ReadName, head, params, out, error, progress);
    case Codec::Magick:
      return magickcodec::Read(path, format.ReadName, stated, params.PSD_LoadLayers, out, error,
                               progress);
    case Codec::OwnBmp:  // a writer only
    case Codec::Ora:     // layered: LoadLayered reads it, with its layers
    case Codec::None:
      break;
  }
  *error = QString::fromLatin1(kUnknownFormat);
  return false;
}

// Converted in place (a decoded RGB32 image is ARGB32 with alpha 255 already), so that no
// second full-size copy is made; an opaque image then drops the bitmap's alpha channel.
Bitmap ToBitmap(QImage image) {
  const bool alpha = image.hasAlphaChannel();
  Bitmap bitmap = Bitmap::FromImage(std::move(image).convertToFormat(QImage::Format_ARGB32));
  if (!alpha) bitmap.SetHasAlphaChannel(false);
  return bitmap;
}

LoadResult Loaded(const ImageFormat& format, DecodedImage decoded) {
  LoadResult result;
  result.Ok = true;
  result.FileType = format.FileType;
  result.DecodedBy = decoded.DecodedBy;
  result.Damaged = decoded.Partial;
  result.BitsPerSample = formats::BitsPerSampleOf(decoded.FileDepth);
  result.SamplesPerPixel = formats::SamplesPerPixelOf(decoded.FileDepth);
  result.Image =
      decoded.Image.isNull() ? std::move(decoded.Pixels) : ToBitmap(std::move(decoded.Image));
  for (DecodedLayer& layer : decoded.Layers)
    result.Layers.push_back(
        {layer.Name, layer.Pos.x(), layer.Pos.y(), ToBitmap(std::move(layer.Image))});
  return result;
}

LoadResult Stopped() {
  LoadResult result;
  result.Stopped = true;
  return result;
}

// OpenRaster files, by their name or their first bytes, go to their own reader only.
LoadResult LoadLayered(const QString& path, const QString& shown, const LoadProgress& progress) {
  LoadResult result;
  QString error;
  const bool ok = oracodec::Read(path, &result, &error, oracodec::kLimits, progress);
  if (result.Stopped || (progress && !progress(100))) return Stopped();
  if (!ok) return Failed(shown, error);
  result.DecodedBy = Codec::Ora;
  return result;
}

// Reads path; its failures name `shown`.
LoadResult LoadChecked(const QString& path, const QString& shown, bool checkUnknown,
                       const IOParams& params, const LoadProgress& progress) {
  const QString problem = AccessProblem(path);
  if (!problem.isEmpty()) return Failed(shown, problem);
  const FileHead head = FileHead::Of(path);
  QString reason;
  const ImageFormat* format = FormatOf(path, head, checkUnknown, &reason);
  if (!format) return Failed(shown, reason);
  if (format->ReadCodec == Codec::Ora) return LoadLayered(path, shown, progress);
  bool stopped = false;
  const DecodeProgress decoding = [&](double share) {
    stopped = stopped || !progress(static_cast<int>(share * 100));
    return !stopped;
  };
  DecodedImage decoded;
  const bool ok =
      Decode(*format, path, head, params, progress ? decoding : nullptr, &decoded, &reason);
  // A decoder that ends just as it is stopped still gives way: the user asked for nothing.
  if (stopped || (progress && !progress(100))) return Stopped();
  if (!ok) return Failed(shown, reason);
  return Loaded(*format, std::move(decoded));
}

LoadResult LoadGuarded(const QString& path, const QString& shown, bool checkUnknown,
                       const IOParams& params, const LoadProgress& progress = {}) {
  try {
    return LoadChecked(path, shown, checkUnknown, params, progress);
  } catch (const std::bad_alloc&) {
    return Failed(shown, QStringLiteral("not enough memory for the image"));
  } catch (const std::exception& e) {
    return Failed(shown, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    return Failed(shown, QStringLiteral("the file cannot be decoded"));
  }
}

// The format a file is written in: its extension's; a name without one takes the document's
// file type.
const ImageFormat* WriteFormat(const QString& path, int fileType, QString* reason) {
  const QString suffix = QFileInfo(path).suffix();
  const ImageFormat* format =
      suffix.isEmpty() ? formats::ByFileType(fileType) : formats::ByExtension(suffix);
  if (format && format->Writable()) return format;
  if (format)
    *reason = format->Description + " files cannot be written";
  else if (!suffix.isEmpty())
    *reason = suffix.toUpper() + " files cannot be written";
  else
    *reason = QStringLiteral("files of type %1 cannot be written").arg(fileType);
  return nullptr;
}

// Alpha below 128 becomes transparent, the rest opaque; every transparent pixel gets the same
// colour, so that they all take one colour entry.
QImage WithBinaryAlpha(const QImage& argb) {
  QImage out = argb.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      line[x] = qAlpha(line[x]) < 128 ? 0x00000000u : line[x] | 0xFF000000u;
  }
  return out;
}

// Binary alpha with the visible colours reduced to 255, leaving one palette index for the
// transparent pixels (which take a visible colour meanwhile, so that they add none).
QImage WithTransparentIndex(const QImage& argb) {
  QImage binary = WithBinaryAlpha(argb);
  QRgb visible = 0xFF000000u;
  for (int y = 0; y < binary.height() && visible == 0xFF000000u; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(binary.constScanLine(y));
    for (int x = 0; x < binary.width(); ++x)
      if (qAlpha(line[x]) == 255) {
        visible = line[x];
        break;
      }
  }
  QImage opaque = binary.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < opaque.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(opaque.scanLine(y));
    const auto* alpha = reinterpret_cast<const QRgb*>(binary.constScanLine(y));
    for (int x = 0; x < opaque.width(); ++x)
      if (qAlpha(alpha[x]) == 0) line[x] = visible;
  }
  const QImage indexed = ToPalette(opaque, 255).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < binary.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(binary.scanLine(y));
    const auto* colour = reinterpret_cast<const QRgb*>(indexed.constScanLine(y));
    for (int x = 0; x < binary.width(); ++x)
      if (qAlpha(line[x]) != 0) line[x] = colour[x];
  }
  return binary;
}

// The pixels at the depth being written. Palettes keep their full size, so that a writer never
// chooses a smaller depth from a short colour table.
QImage AtDepth(const QImage& argb, const DepthWriter& writer) {
  switch (writer.depth) {
    case Depth::Rgba32:
      if (writer.transparency == Transparency::Binary) return WithBinaryAlpha(argb);
      if (writer.transparency == Transparency::Indexed) return WithTransparentIndex(argb);
      return argb;
    case Depth::Rgb24:
      return argb.convertToFormat(QImage::Format_RGB32);
    case Depth::Palette8:
    case Depth::Palette4: {
      const int colors = writer.depth == Depth::Palette8 ? 256 : 16;
      QImage indexed = ToPalette(argb, colors);
      QList<QRgb> table = indexed.colorTable();
      table.resize(colors, qRgb(0, 0, 0));
      indexed.setColorTable(table);
      return indexed;
    }
    case Depth::Mono1:
      return ToMono(argb);
  }
  return argb;
}

// The file is written whole, under a temporary name in the target's folder, and takes the
// target's name only then. The whole-picture encoders write into memory first: some ignore a
// short write.
bool WriteAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    *error = file.errorString();
    return false;
  }
  ByteSink sink(&file);
  if (!sink.Write(bytes.constData(), bytes.size())) {
    *error = sink.Error();
    file.cancelWriting();
    return false;
  }
  if (file.commit()) return true;
  *error = file.errorString();
  return false;
}

// Every layer as it is, encoded into memory first and then written whole, as every save is.
bool SaveLayersChecked(const QString& path, const LayerStack& layers, const IOParams& params,
                       QString* error, oracodec::WriteCache* cache = nullptr) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!oracodec::Write(&buffer, layers, params, error, oracodec::kLimits, cache) ||
      !WriteAtomically(path, bytes, error))
    return false;
  if (cache) cache->Written(path);
  return true;
}

LayerStack OneLayer(const Bitmap& image) {
  LayerStack layers;
  layers[0].Image = image;
  layers[0].Width = image.Width();
  layers[0].Height = image.Height();
  return layers;
}

// Shares of a whole-picture save: preparing the pixels, encoding them, writing the file.
constexpr int kPrepared = 10;
constexpr int kEncoded = 90;
// A streamed save writes as it encodes; the last share is the file taking its name.
constexpr int kStreamed = 99;

bool Encode(const QImage& pixels, const DepthWriter& writer, const IOParams& params,
            const SaveProgress& progress, QByteArray* bytes, QString* error) {
  if (writer.codec == Codec::Qt) {
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    return qtcodec::Write(&buffer, pixels, writer.name, params, error);
  }
  const auto encoding = [&progress](double share) {
    progress(kPrepared + static_cast<int>(share * (kEncoded - kPrepared)));
  };
  return magickcodec::Encode(pixels, writer.name, writer.depth, params,
                             progress ? std::function<void(double)>(encoding) : nullptr, bytes,
                             error);
}

bool SaveWhole(const QString& path, const RowSource& rows, const DepthWriter& writer,
               const IOParams& params, const SaveProgress& progress, QString* error) {
  const QImage pixels = AtDepth(rows.Rows(0, rows.Height()), writer);
  progress(kPrepared);
  QByteArray bytes;
  if (!Encode(pixels, writer, params, progress, &bytes, error)) return false;
  progress(kEncoded);
  return WriteAtomically(path, bytes, error);
}

bool IsStreamed(Codec codec) {
  return codec == Codec::OwnPng || codec == Codec::OwnJpeg || codec == Codec::OwnBmp ||
         codec == Codec::OwnTga;
}

bool Stream(const RowSource& rows, const DepthWriter& writer, const IOParams& params,
            ByteSink* sink, const RowProgress& progress, QString* error) {
  switch (writer.codec) {
    case Codec::OwnPng:
      return pngcodec::Write(rows, writer.depth, params.PNG_Compression, sink, progress, error);
    case Codec::OwnJpeg:
      return jpegcodec::Write(rows, params.JPEG_Quality, sink, progress, error);
    case Codec::OwnBmp:
      return bmpcodec::Write(rows, writer.depth, sink, progress);
    case Codec::OwnTga:
      return tgacodec::Write(rows, writer.depth, sink, progress);
    default:
      break;
  }
  *error = QStringLiteral("the image cannot be encoded");
  return false;
}

// Straight into the temporary file; a failure of the file is the reason, whatever the encoder
// made of it.
bool SaveStreamed(const QString& path, const RowSource& rows, const DepthWriter& writer,
                  const IOParams& params, const SaveProgress& progress, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    *error = file.errorString();
    return false;
  }
  ByteSink sink(&file);
  const auto rowsDone = [&progress](double share) {
    progress(static_cast<int>(share * kStreamed));
  };
  const bool encoded = Stream(rows, writer, params, &sink, rowsDone, error);
  if (!sink.Ok() || !encoded) {
    if (!sink.Ok()) *error = sink.Error();
    file.cancelWriting();
    return false;
  }
  if (file.commit()) return true;
  *error = file.errorString();
  return false;
}

bool SaveChecked(const QString& path, const RowSource& rows, const IOParams& params,
                 const SaveProgress& progress, QString* error) {
  const ImageFormat* format = WriteFormat(path, params.FileType, error);
  if (!format) return false;
  if (rows.Width() <= 0 || rows.Height() <= 0) {
    *error = QStringLiteral("the image is empty");
    return false;
  }
  if (format->MaxSide > 0 && std::max(rows.Width(), rows.Height()) > format->MaxSide) {
    *error = QStringLiteral("%1 images are at most %2")
                 .arg(format->Description, SizeText(QSize(format->MaxSide, format->MaxSide)));
    return false;
  }
  const SaveProgress report = progress ? progress : [](int) {};
  report(0);
  const DepthWriter writer =
      format->NearestWriter(formats::DepthOf(params.BitsPerSample, params.SamplesPerPixel));
  if (writer.codec == Codec::Ora)
    return SaveLayersChecked(path, OneLayer(Bitmap::FromImage(rows.Rows(0, rows.Height()))), params,
                             error);
  const bool saved = IsStreamed(writer.codec)
                         ? SaveStreamed(path, rows, writer, params, report, error)
                         : SaveWhole(path, rows, writer, params, report, error);
  if (saved) report(100);
  return saved;
}

}  // namespace

QString SizeText(const QSize& size) {
  return QStringLiteral("%1 × %2 pixels").arg(size.width()).arg(size.height());
}

Depth DepthOfBits(int bitsPerPixel) {
  if (bitsPerPixel <= 1) return Depth::Mono1;
  if (bitsPerPixel <= 4) return Depth::Palette4;
  return bitsPerPixel <= 8 ? Depth::Palette8 : Depth::Rgb24;
}

bool WithinSizeLimits(const QSize& size, QString* error) {
  if (size.width() <= 0 || size.height() <= 0) {
    *error = QStringLiteral("the image has no pixels");
    return false;
  }
  if (size.width() > ImageIO::kMaxSide || size.height() > ImageIO::kMaxSide) {
    *error = QStringLiteral("the image is %1; at most %2 are allowed in either direction")
                 .arg(SizeText(size))
                 .arg(ImageIO::kMaxSide);
    return false;
  }
  if (static_cast<long long>(size.width()) * size.height() > ImageIO::kMaxPixels) {
    *error = QStringLiteral("the image is %1; at most %2 megapixels are allowed")
                 .arg(SizeText(size))
                 .arg(ImageIO::kMaxPixels >> 20);
    return false;
  }
  return true;
}

bool WithinSizeLimits(const QSize& size, const SizeLimits& limits, const char* action,
                      QString* error) {
  if (!WithinSizeLimits(size, error)) return false;
  if (size.width() > limits.maxSide || size.height() > limits.maxSide) {
    *error = QStringLiteral("the image is %1; this format can be %2 up to %3 pixels a side")
                 .arg(SizeText(size), QLatin1String(action))
                 .arg(limits.maxSide);
    return false;
  }
  if (static_cast<qint64>(size.width()) * size.height() > limits.maxPixels) {
    *error = QStringLiteral("the image is %1; this format can be %2 up to %3 megapixels")
                 .arg(SizeText(size), QLatin1String(action))
                 .arg(limits.maxPixels / (1024 * 1024));
    return false;
  }
  return true;
}

LoadResult ImageIO::Load(const QString& path, bool checkUnknown, const IOParams& params,
                         const LoadProgress& progress) {
  return LoadGuarded(path, path, checkUnknown, params, progress);
}

// Every decoder reads a file, so the bytes become one for the read: a name without an
// extension leaves the choice of format to the content alone.
LoadResult ImageIO::LoadData(const QByteArray& data, const QString& source) {
  QTemporaryFile file(QDir::temp().filePath(QStringLiteral("tarnwick-data-XXXXXX")));
  if (!file.open()) return Failed(source, file.errorString());
  if (file.write(data) != data.size() || !file.flush()) return Failed(source, file.errorString());
  return LoadGuarded(file.fileName(), source, true, {});
}

bool ImageIO::EncodePng(const RowSource& rows, QByteArray* out, QString* error) {
  out->clear();
  QBuffer buffer(out);
  buffer.open(QIODevice::WriteOnly);
  ByteSink sink(&buffer);
  try {
    return pngcodec::Write(rows, Depth::Rgba32, IOParams().PNG_Compression, &sink, {}, error);
  } catch (const std::bad_alloc&) {
    *error = QStringLiteral("not enough memory for the image");
  }
  return false;
}

bool ImageIO::Save(const QString& path, const Bitmap& image, const IOParams& params, QString* error,
                   const SaveProgress& progress) {
  return Save(path, BitmapRows(image), params, error, progress);
}

bool ImageIO::Save(const QString& path, const RowSource& rows, const IOParams& params,
                   QString* error, const SaveProgress& progress) {
  QString reason;
  bool ok = false;
  try {
    ok = SaveChecked(path, rows, params, progress, &reason);
  } catch (const std::bad_alloc&) {
    reason = QStringLiteral("not enough memory for the image");
  } catch (const std::exception& e) {
    reason = QString::fromLocal8Bit(e.what());
  } catch (...) {
    reason = QStringLiteral("the image cannot be encoded");
  }
  if (!ok && error) *error = WithPath(path, reason);
  return ok;
}

bool ImageIO::KeepsLayers(const QString& path, const IOParams& params) {
  const ImageFormat* format = formats::ByFileName(path);
  if (!format) format = formats::ByFileType(params.FileType);
  return format && format->Layered();
}

bool ImageIO::SaveLayers(const QString& path, const LayerStack& layers, const IOParams& params,
                         QString* error, oracodec::WriteCache* cache) {
  QString reason;
  const bool ok = SaveLayersChecked(path, layers, params, &reason, cache);
  if (!ok && error) *error = WithPath(path, reason);
  return ok;
}
