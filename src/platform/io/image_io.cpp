#include "platform/io/image_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <functional>

#include "platform/io/codecs.h"
#include "platform/io/ora_codec.h"
#include "platform/io/palette.h"

namespace {

QString WithPath(const QString& path, const QString& reason) {
  return QDir::toNativeSeparators(path) + ": " + reason;
}

LoadResult Failed(const QString& path, const QString& reason) {
  LoadResult result;
  result.Error = WithPath(path, reason);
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

bool ReadWithMagick(const QString& path, const char* coder, const IOParams& params,
                    DecodedImage* out, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return false;
  }
  return magickcodec::Read(file.readAll(), coder, params.PSD_LoadLayers, out, error);
}

bool ReadAs(const ImageFormat& format, const QString& path, const IOParams& params,
            DecodedImage* out, QString* error) {
  if (format.ReadCodec == Codec::Qt) {
    const bool misread = qtcodec::Misreads(path);
    if (!misread && qtcodec::Read(path, format.ReadName, params, out, error)) return true;
    if (!format.MagickFallback) return false;
    *out = DecodedImage();
    QString fallbackError;
    if (!ReadWithMagick(path, format.MagickFallback, params, out, misread ? error : &fallbackError))
      return false;
  } else if (!ReadWithMagick(path, format.ReadName, params, out, error)) {
    return false;
  }
  out->Format = &format;
  return true;
}

// Qt's codecs first; Magick's only for the formats it serves in the registry.
bool ReadByContent(const QString& path, const IOParams& params, DecodedImage* out, QString* error) {
  if (qtcodec::Read(path, nullptr, params, out, error)) return true;
  *out = DecodedImage();
  return ReadWithMagick(path, nullptr, params, out, error);
}

// Converted in place (a decoded RGB32 image is ARGB32 with alpha 255 already), so that no
// second full-size copy is made; an opaque image then drops the bitmap's alpha channel.
Bitmap ToBitmap(QImage image) {
  const bool alpha = image.hasAlphaChannel();
  Bitmap bitmap = Bitmap::FromImage(std::move(image).convertToFormat(QImage::Format_ARGB32));
  if (!alpha) bitmap.SetHasAlphaChannel(false);
  return bitmap;
}

LoadResult Loaded(DecodedImage decoded) {
  LoadResult result;
  result.Ok = true;
  result.FileType = decoded.Format->FileType;
  result.BitsPerSample = formats::BitsPerSampleOf(decoded.FileDepth);
  result.SamplesPerPixel = formats::SamplesPerPixelOf(decoded.FileDepth);
  result.Image =
      decoded.Image.isNull() ? std::move(decoded.Pixels) : ToBitmap(std::move(decoded.Image));
  for (DecodedLayer& layer : decoded.Layers)
    result.Layers.push_back(
        {layer.Name, layer.Pos.x(), layer.Pos.y(), ToBitmap(std::move(layer.Image))});
  return result;
}

// OpenRaster files, by their name or their first bytes, go to their own reader only.
LoadResult LoadLayered(const QString& path) {
  LoadResult result;
  QString error;
  if (!oracodec::Read(path, &result, &error)) return Failed(path, error);
  return result;
}

LoadResult LoadChecked(const QString& path, bool checkUnknown, const IOParams& params) {
  const QString problem = AccessProblem(path);
  if (!problem.isEmpty()) return Failed(path, problem);
  const ImageFormat* format = formats::ByFileName(path);
  if ((format && format->Layered()) || (checkUnknown && oracodec::HasSignature(path)))
    return LoadLayered(path);
  DecodedImage decoded;
  QString error = QStringLiteral("unknown image format");
  if (format && format->Readable() && ReadAs(*format, path, params, &decoded, &error))
    return Loaded(std::move(decoded));
  if (!checkUnknown) return Failed(path, error);
  DecodedImage sniffed;
  QString contentError;
  if (ReadByContent(path, params, &sniffed, &contentError)) return Loaded(std::move(sniffed));
  return Failed(path, format ? error : contentError);
}

// The pixels at the depth being written. Palettes keep their full size, so that a writer never
// chooses a smaller depth from a short colour table.
QImage AtDepth(const QImage& argb, Depth depth) {
  switch (depth) {
    case Depth::Rgba32:
      return argb;
    case Depth::Rgb24:
      return argb.convertToFormat(QImage::Format_RGB32);
    case Depth::Palette8:
    case Depth::Palette4: {
      const int colors = depth == Depth::Palette8 ? 256 : 16;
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

bool WriteAtomically(const QString& path, const std::function<bool(QIODevice*, QString*)>& write,
                     QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  if (!write(&file, error)) {
    file.cancelWriting();
    return false;
  }
  if (file.commit()) return true;
  *error = file.errorString();
  return false;
}

bool SaveLayersChecked(const QString& path, const LayerStack& layers, const IOParams& params,
                       QString* error) {
  return WriteAtomically(
      path,
      [&](QIODevice* device, QString* e) { return oracodec::Write(device, layers, params, e); },
      error);
}

LayerStack OneLayer(const Bitmap& image) {
  LayerStack layers;
  layers[0].Image = image;
  layers[0].Width = image.Width();
  layers[0].Height = image.Height();
  return layers;
}

bool SaveChecked(const QString& path, const Bitmap& image, const IOParams& params, QString* error) {
  const ImageFormat* format = formats::ByFileName(path);
  if (!format) format = formats::ByFileType(params.FileType);
  if (!format || !format->Writable()) {
    *error = QStringLiteral("this image format cannot be written");
    return false;
  }
  if (image.IsEmpty()) {
    *error = QStringLiteral("the image is empty");
    return false;
  }
  if (format->MaxSide > 0 && std::max(image.Width(), image.Height()) > format->MaxSide) {
    *error = QStringLiteral("%1 images are at most %2 x %2 pixels")
                 .arg(format->Description)
                 .arg(format->MaxSide);
    return false;
  }
  const DepthWriter writer =
      format->NearestWriter(formats::DepthOf(params.BitsPerSample, params.SamplesPerPixel));
  if (writer.codec == Codec::Ora) return SaveLayersChecked(path, OneLayer(image), params, error);
  const QImage pixels = AtDepth(image.ToImage(), writer.depth);
  if (writer.codec == Codec::Qt) {
    return WriteAtomically(
        path,
        [&](QIODevice* device, QString* e) {
          return qtcodec::Write(device, pixels, writer.name, params, e);
        },
        error);
  }
  QByteArray bytes;
  if (!magickcodec::Encode(pixels, writer.name, writer.depth, params, &bytes, error)) return false;
  return WriteAtomically(
      path,
      [&](QIODevice* device, QString* e) {
        if (device->write(bytes) == bytes.size()) return true;
        *e = device->errorString();
        return false;
      },
      error);
}

}  // namespace

bool WithinSizeLimits(const QSize& size, QString* error) {
  const QLocale c = QLocale::c();
  if (size.width() <= 0 || size.height() <= 0) {
    *error = QStringLiteral("the image has no pixels");
    return false;
  }
  if (size.width() > ImageIO::kMaxSide || size.height() > ImageIO::kMaxSide) {
    *error =
        QStringLiteral("the image is %1 x %2 pixels; at most %3 are allowed in either direction")
            .arg(c.toString(size.width()), c.toString(size.height()),
                 c.toString(ImageIO::kMaxSide));
    return false;
  }
  if (static_cast<long long>(size.width()) * size.height() > ImageIO::kMaxPixels) {
    *error = QStringLiteral("the image is %1 x %2 pixels; at most 256 megapixels are allowed")
                 .arg(c.toString(size.width()), c.toString(size.height()));
    return false;
  }
  return true;
}

LoadResult ImageIO::Load(const QString& path, bool checkUnknown, const IOParams& params) {
  try {
    return LoadChecked(path, checkUnknown, params);
  } catch (const std::bad_alloc&) {
    return Failed(path, QStringLiteral("not enough memory"));
  } catch (const std::exception& e) {
    return Failed(path, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    return Failed(path, QStringLiteral("the file cannot be decoded"));
  }
}

bool ImageIO::Save(const QString& path, const Bitmap& image, const IOParams& params,
                   QString* error) {
  QString reason;
  bool ok = false;
  try {
    ok = SaveChecked(path, image, params, &reason);
  } catch (const std::bad_alloc&) {
    reason = QStringLiteral("not enough memory");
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
                         QString* error) {
  QString reason;
  const bool ok = SaveLayersChecked(path, layers, params, &reason);
  if (!ok && error) *error = WithPath(path, reason);
  return ok;
}
