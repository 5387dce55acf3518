#include "platform/io/ora_codec.h"

#include <zip.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <deque>
#include <new>
#include <vector>

#include "platform/io/codecs.h"

namespace {

constexpr char kMimeType[] = "image/openraster";
constexpr char kStackName[] = "stack.xml";
// Our own layer attributes: the display size and the rotation.
constexpr char kOwnNamespace[] = "urn:x-tarnwick:openraster";
constexpr int kMaxStackDepth = 32;
constexpr qint64 kMaxStackBytes = 8 << 20;
constexpr qint64 kMaxMimeTypeBytes = 256;
constexpr qint64 kPngHeadBytes = 24;  // signature and the IHDR chunk up to the height
constexpr qint64 kCopyChunk = 1 << 20;

// The most a sound PNG of that size takes: 16-bit RGBA rows with their filter bytes, stored
// without compression, with room for the chunks' own bytes and for ancillary chunks (colour
// profiles, text). An entry beyond it is refused before it is unpacked.
qint64 PngSizeBound(const QSize& size) {
  const qint64 raw =
      static_cast<qint64>(size.height()) * (1 + static_cast<qint64>(size.width()) * 8);
  return raw + raw / 8 + (64 << 20);
}

// The size in a PNG's header; invalid when head is not the start of a PNG.
QSize PngSize(const QByteArray& head) {
  if (head.size() < kPngHeadBytes || !head.startsWith("\x89PNG\r\n\x1a\n") ||
      head.mid(12, 4) != "IHDR")
    return QSize();
  const auto side = [&](int at) {
    return static_cast<int>(
        std::min<quint32>(qFromBigEndian<quint32>(head.constData() + at), INT_MAX));
  };
  return QSize(side(16), side(20));
}

QString ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

// An archive opened for reading; entries are found by their exact names.
class ZipReader {
 public:
  ZipReader() = default;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader() {
    if (zip_) zip_discard(zip_);
  }

  bool Open(const QString& path, QString* error) {
    int code = ZIP_ER_OK;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip_) return true;
    *error = "not an OpenRaster file: the zip archive cannot be read (" + ZipErrorText(code) + ")";
    return false;
  }
  // The entry's index, or -1 when the archive has no entry of that name.
  zip_int64_t Find(const QString& name) const {
    return zip_name_locate(zip_, name.toUtf8().constData(), 0);
  }
  // The first count bytes of the entry (fewer when it is shorter).
  bool ReadHead(zip_int64_t index, qint64 count, QByteArray* out, QString* error) {
    return ReadBytes(index, count, false, out, error);
  }
  // The whole entry, refused when it says or turns out to be larger than limit.
  bool ReadWhole(zip_int64_t index, qint64 limit, QByteArray* out, QString* error) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
      *error = "the zip archive is damaged (" + QString::fromLocal8Bit(zip_strerror(zip_)) + ")";
      return false;
    }
    if (stat.size > static_cast<zip_uint64_t>(limit)) {
      *error = QStringLiteral("%1 is too large (%2 bytes unpacked)")
                   .arg(QString::fromUtf8(stat.name))
                   .arg(stat.size);
      return false;
    }
    return ReadBytes(index, static_cast<qint64>(stat.size), true, out, error);
  }

 private:
  // Reads count bytes; with toEnd, the entry must end there, at the size the archive states.
  bool ReadBytes(zip_int64_t index, qint64 count, bool toEnd, QByteArray* out, QString* error) {
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) return Unpackable(QString::fromLocal8Bit(zip_strerror(zip_)), error);
    out->resize(count);
    qint64 done = 0;
    zip_int64_t n = 1;
    while (done < count &&
           (n = zip_fread(file, out->data() + done, static_cast<zip_uint64_t>(count - done))) > 0)
      done += n;
    // Reading on past the end also has the checksum checked.
    char beyond = 0;
    if (n >= 0 && toEnd) n = zip_fread(file, &beyond, 1);
    const QString reason = n < 0 ? QString::fromLocal8Bit(zip_file_strerror(file)) : QString();
    zip_fclose(file);
    out->resize(done);
    if (n < 0) return Unpackable(reason, error);
    if (toEnd && (n > 0 || done < count)) {
      *error = QStringLiteral("an entry of the zip archive is not the size it states");
      return false;
    }
    return true;
  }

  static bool Unpackable(const QString& reason, QString* error) {
    *error = "an entry of the zip archive cannot be unpacked (" + reason + ")";
    return false;
  }

  zip_t* zip_ = nullptr;
};

// An archive built in memory, then copied to the device in one pass.
class ZipWriter {
 public:
  ZipWriter() = default;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter() {
    if (zip_) zip_discard(zip_);
    if (buffer_) zip_source_free(buffer_);
  }

  bool Open(QString* error) {
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &e);
    if (buffer) zip_ = zip_open_from_source(buffer, ZIP_TRUNCATE, &e);
    if (!zip_) {
      *error = QString::fromLocal8Bit(zip_error_strerror(&e));
      zip_error_fini(&e);
      zip_source_free(buffer);
      return false;
    }
    zip_error_fini(&e);
    // The archive gives the buffer up when it closes; we keep it to copy it out.
    zip_source_keep(buffer);
    buffer_ = buffer;
    return true;
  }

  // The data must live until the archive is closed, so the writer keeps it.
  bool Add(const QString& name, QByteArray data, bool deflate, QString* error) {
    data_.push_back(std::move(data));
    const QByteArray& bytes = data_.back();
    zip_source_t* source =
        zip_source_buffer(zip_, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
    const zip_int64_t index =
        source ? zip_file_add(zip_, name.toUtf8().constData(), source, 0) : -1;
    if (index < 0) {
      zip_source_free(source);
      return Failed(error);
    }
    const zip_int32_t method = deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), method, 0) != 0)
      return Failed(error);
    return true;
  }

  bool Finish(QIODevice* device, QString* error) {
    if (zip_close(zip_) != 0) return Failed(error);
    zip_ = nullptr;
    data_.clear();
    if (zip_source_open(buffer_) != 0) {
      *error = QString::fromLocal8Bit(zip_error_strerror(zip_source_error(buffer_)));
      return false;
    }
    std::vector<char> chunk(kCopyChunk);
    bool ok = true;
    for (zip_int64_t n; ok && (n = zip_source_read(buffer_, chunk.data(), chunk.size())) != 0;) {
      ok = n > 0 && device->write(chunk.data(), n) == n;
      if (!ok)
        *error = n < 0 ? QStringLiteral("the archive cannot be built") : device->errorString();
    }
    zip_source_close(buffer_);
    return ok;
  }

 private:
  bool Failed(QString* error) {
    *error = QString::fromLocal8Bit(zip_strerror(zip_));
    return false;
  }

  zip_source_t* buffer_ = nullptr;
  zip_t* zip_ = nullptr;
  std::deque<QByteArray> data_;
};

// ---- stack.xml ----------------------------------------------------------------------------

struct StackLayer {
  QString Name;
  QString Source;
  int X = 0;
  int Y = 0;
  double Opacity = 1.0;
  bool Visible = true;
  int Width = 0;  // display size; 0: the bitmap's
  int Height = 0;
  double Rotate = 0.0;
};

// What a nested stack passes on to its layers.
struct Group {
  int X = 0;
  int Y = 0;
  double Opacity = 1.0;
  bool Visible = true;
};

struct Stack {
  QSize Canvas;
  std::vector<StackLayer> Layers;  // top first, as the file lists them
};

class StackParser {
 public:
  explicit StackParser(const QByteArray& xml) : reader_(xml) {}

  bool Parse(Stack* out, QString* error) {
    out_ = out;
    if (!ParseImage() || reader_.hasError()) {
      *error = "stack.xml: " + (error_.isEmpty() ? reader_.errorString() : error_);
      return false;
    }
    return true;
  }

 private:
  bool Fail(const QString& reason) {
    error_ = reason;
    return false;
  }

  // The prolog, refusing a document type declaration, up to the root element.
  bool ReachRoot() {
    while (!reader_.atEnd()) {
      const QXmlStreamReader::TokenType token = reader_.readNext();
      if (token == QXmlStreamReader::DTD)
        return Fail(QStringLiteral("a document type declaration is not allowed"));
      if (token == QXmlStreamReader::StartElement) return true;
    }
    return false;
  }

  bool ParseImage() {
    if (!ReachRoot()) return false;
    if (reader_.name() != QLatin1String("image"))
      return Fail(QStringLiteral("the root element is not <image>"));
    const QXmlStreamAttributes a = reader_.attributes();
    int w = 0;
    int h = 0;
    if (!Number(a, {}, "w", "image", 0, INT_MAX, &w) ||
        !Number(a, {}, "h", "image", 0, INT_MAX, &h))
      return false;
    out_->Canvas = QSize(w, h);
    QString sizeError;
    if (!WithinSizeLimits(out_->Canvas, &sizeError)) return Fail(sizeError);
    bool stackSeen = false;
    while (reader_.readNextStartElement()) {
      if (reader_.name() == QLatin1String("stack") && !stackSeen) {
        stackSeen = true;
        if (!ParseStack(0, Group())) return false;
      } else {
        reader_.skipCurrentElement();
      }
    }
    return stackSeen || Fail(QStringLiteral("the image has no <stack>"));
  }

  // The stack element is current; its children are read up to its end.
  bool ParseStack(int depth, const Group& outer) {
    if (depth > kMaxStackDepth)
      return Fail(QStringLiteral("stacks are nested more than %1 deep").arg(kMaxStackDepth));
    Group group;
    if (!ReadGroup(outer, "stack", &group)) return false;
    while (reader_.readNextStartElement()) {
      const bool ok = reader_.name() == QLatin1String("stack")   ? ParseStack(depth + 1, group)
                      : reader_.name() == QLatin1String("layer") ? ParseLayer(group)
                                                                 : Skip();
      if (!ok) return false;
    }
    return !reader_.hasError();
  }

  bool Skip() {
    reader_.skipCurrentElement();
    return true;
  }

  // Position, opacity and visibility of the current stack or layer, within outer's.
  bool ReadGroup(const Group& outer, const char* what, Group* out) {
    const QXmlStreamAttributes a = reader_.attributes();
    int x = 0;
    int y = 0;
    double opacity = 1.0;
    if (!Number(a, {}, "x", what, -ImageIO::kMaxSide, ImageIO::kMaxSide, &x) ||
        !Number(a, {}, "y", what, -ImageIO::kMaxSide, ImageIO::kMaxSide, &y) ||
        !Real(a, {}, "opacity", what, &opacity))
      return false;
    out->X = std::clamp(outer.X + x, -ImageIO::kMaxSide, ImageIO::kMaxSide);
    out->Y = std::clamp(outer.Y + y, -ImageIO::kMaxSide, ImageIO::kMaxSide);
    out->Opacity = outer.Opacity * std::clamp(opacity, 0.0, 1.0);
    out->Visible = outer.Visible && a.value(QLatin1String("visibility")) != QLatin1String("hidden");
    return true;
  }

  // The layer element is current; it is read up to its end.
  bool ParseLayer(const Group& outer) {
    if (out_->Layers.size() >= static_cast<std::size_t>(oracodec::kMaxLayers))
      return Fail(QStringLiteral("more than %1 layers").arg(oracodec::kMaxLayers));
    const QXmlStreamAttributes a = reader_.attributes();
    StackLayer layer;
    layer.Name = a.value(QLatin1String("name")).toString();
    layer.Source = a.value(QLatin1String("src")).toString();
    if (layer.Source.isEmpty()) return Fail(QStringLiteral("a layer has no src"));
    Group placed;
    const QLatin1String own(kOwnNamespace);
    if (!ReadGroup(outer, "layer", &placed) ||
        !Number(a, own, "width", "layer", 0, ImageIO::kMaxSide, &layer.Width) ||
        !Number(a, own, "height", "layer", 0, ImageIO::kMaxSide, &layer.Height) ||
        !Real(a, own, "rotate", "layer", &layer.Rotate))
      return false;
    layer.X = placed.X;
    layer.Y = placed.Y;
    layer.Opacity = placed.Opacity;
    layer.Visible = placed.Visible;
    layer.Rotate = std::fmod(layer.Rotate, 360.0);
    out_->Layers.push_back(std::move(layer));
    return Skip();
  }

  static QStringView Attribute(const QXmlStreamAttributes& a, QLatin1String ns,
                               QLatin1String name) {
    return ns.isEmpty() ? a.value(name) : a.value(ns, name);
  }

  bool Invalid(const char* what, QLatin1String name, QStringView text) {
    return Fail(QStringLiteral("the %1 attribute %2 is not valid: \"%3\"")
                    .arg(QLatin1String(what), name, text.left(40)));
  }

  // An integer attribute in [low, high]; a missing one leaves *value as it is.
  bool Number(const QXmlStreamAttributes& a, QLatin1String ns, const char* name, const char* what,
              int low, int high, int* value) {
    const QStringView text = Attribute(a, ns, QLatin1String(name));
    if (text.isEmpty()) return true;
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < low || number > high) return Invalid(what, QLatin1String(name), text);
    *value = number;
    return true;
  }

  // A finite real attribute; a missing one leaves *value as it is.
  bool Real(const QXmlStreamAttributes& a, QLatin1String ns, const char* name, const char* what,
            double* value) {
    const QStringView text = Attribute(a, ns, QLatin1String(name));
    if (text.isEmpty()) return true;
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number)) return Invalid(what, QLatin1String(name), text);
    *value = number;
    return true;
  }

  QXmlStreamReader reader_;
  QString error_;
  Stack* out_ = nullptr;
};

// The size the view shows the layer at.
QSize DisplaySize(const Layer& layer) {
  return QSize(layer.Width > 0 ? layer.Width : layer.Image.Width(),
               layer.Height > 0 ? layer.Height : layer.Image.Height());
}

QString DecimalText(double value) {
  return QString::number(value, 'g', 6);
}

QByteArray StackXml(const LayerStack& layers, const QRect& canvas,
                    const std::vector<QString>& sources) {
  QByteArray xml;
  QXmlStreamWriter w(&xml);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement("image");
  w.writeNamespace(kOwnNamespace, "tarnwick");
  w.writeAttribute("version", "0.0.5");
  w.writeAttribute("w", QString::number(canvas.width()));
  w.writeAttribute("h", QString::number(canvas.height()));
  w.writeStartElement("stack");
  for (int i = layers.LayersCount() - 1; i >= 0; --i) {
    const std::size_t index = static_cast<std::size_t>(i);
    if (sources[index].isEmpty()) continue;
    const Layer& layer = layers[i];
    w.writeEmptyElement("layer");
    w.writeAttribute("name", layer.Name);
    w.writeAttribute("src", sources[index]);
    w.writeAttribute("x", QString::number(layer.PosX - canvas.x()));
    w.writeAttribute("y", QString::number(layer.PosY - canvas.y()));
    w.writeAttribute("opacity", DecimalText(std::clamp(layer.Opacity, 0.0, 1.0)));
    w.writeAttribute("visibility", layer.Visible ? "visible" : "hidden");
    w.writeAttribute("composite-op", "svg:src-over");
    const QSize display = DisplaySize(layer);
    if (display != layer.Image.Rect().size()) {
      w.writeAttribute(kOwnNamespace, "width", QString::number(display.width()));
      w.writeAttribute(kOwnNamespace, "height", QString::number(display.height()));
    }
    if (layer.Rotate != 0.0) w.writeAttribute(kOwnNamespace, "rotate", DecimalText(layer.Rotate));
  }
  w.writeEndDocument();
  return xml;
}

// ---- Pixels -------------------------------------------------------------------------------

// The document area the background covers.
QRect CanvasOf(const LayerStack& layers) {
  const Layer& background = layers[0];
  return QRect(QPoint(background.PosX, background.PosY), DisplaySize(background));
}

// Layers without an alpha channel are written, and so read back, as RGB.
QImage PixelsOf(const Bitmap& image) {
  QImage pixels = image.ToImage();
  if (image.HasAlphaChannel()) return pixels;
  return std::move(pixels).convertToFormat(QImage::Format_RGB32);
}

Bitmap BitmapOf(QImage image) {
  const bool alpha = image.hasAlphaChannel();
  Bitmap bitmap = Bitmap::FromImage(std::move(image).convertToFormat(QImage::Format_ARGB32));
  if (!alpha) bitmap.SetHasAlphaChannel(false);
  return bitmap;
}

bool EncodePng(const QImage& image, const IOParams& params, QByteArray* out, QString* error) {
  QBuffer buffer(out);
  buffer.open(QIODevice::WriteOnly);
  return qtcodec::Write(&buffer, image, "png", params, error);
}

QImage Thumbnail(const QImage& merged) {
  const int side = oracodec::kThumbnailSide;
  if (merged.width() <= side && merged.height() <= side) return merged;
  return merged.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Qt refuses images above its allocation limit (in MiB); ours is 256 megapixels of 4 bytes.
void AllowLargestImages() {
  if (QImageReader::allocationLimit() < 1024) QImageReader::setAllocationLimit(1024);
}

// ---- Reading ------------------------------------------------------------------------------

bool CheckMimeType(ZipReader& zip, QString* error) {
  const zip_int64_t index = zip.Find("mimetype");
  if (index < 0) return true;  // some writers leave it out; stack.xml decides
  QByteArray type;
  if (!zip.ReadWhole(index, kMaxMimeTypeBytes, &type, error)) return false;
  if (type.trimmed() == kMimeType) return true;
  *error = QStringLiteral("not an OpenRaster file: its type is \"%1\"")
               .arg(QString::fromUtf8(type.trimmed().left(64)));
  return false;
}

bool ReadStack(ZipReader& zip, Stack* stack, QString* error) {
  const zip_int64_t index = zip.Find(kStackName);
  if (index < 0) {
    *error = QStringLiteral("not an OpenRaster file: stack.xml is missing");
    return false;
  }
  QByteArray xml;
  return zip.ReadWhole(index, kMaxStackBytes, &xml, error) && StackParser(xml).Parse(stack, error);
}

// Where a layer's PNG lies in the archive and the size its header states.
struct LayerSource {
  zip_int64_t Index = -1;
  QSize Size;
};

bool LocateLayer(ZipReader& zip, const StackLayer& entry, LayerSource* out, QString* error) {
  out->Index = zip.Find(entry.Source);
  if (out->Index < 0) {
    *error = entry.Source + " is missing";
    return false;
  }
  QByteArray head;
  if (!zip.ReadHead(out->Index, kPngHeadBytes, &head, error)) return false;
  out->Size = PngSize(head);
  if (!out->Size.isValid()) {
    *error = entry.Source + " is not a PNG image";
    return false;
  }
  if (WithinSizeLimits(out->Size, error)) return true;
  *error = entry.Source + ": " + *error;
  return false;
}

// Every layer's PNG found and its size checked, alone and with the others, before any is
// decoded. Sources are in the order of the stack's layers.
bool LocateLayers(ZipReader& zip, const Stack& stack, std::vector<LayerSource>* out,
                  QString* error) {
  long long pixels = 0;
  for (const StackLayer& entry : stack.Layers) {
    LayerSource source;
    if (!LocateLayer(zip, entry, &source, error)) return false;
    pixels += static_cast<long long>(source.Size.width()) * source.Size.height();
    if (pixels > oracodec::kMaxTotalPixels) {
      *error = QStringLiteral("the layers hold more than %1 megapixels together")
                   .arg(oracodec::kMaxTotalPixels >> 20);
      return false;
    }
    out->push_back(source);
  }
  return true;
}

bool DecodeLayer(ZipReader& zip, const StackLayer& entry, const LayerSource& source, Layer* out,
                 QString* error) {
  QByteArray png;
  if (!zip.ReadWhole(source.Index, PngSizeBound(source.Size), &png, error)) return false;
  QBuffer buffer(&png);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  QImage image;
  if (reader.size() != source.Size || !reader.read(&image) || image.size() != source.Size) {
    *error = entry.Source + " cannot be decoded (" + reader.errorString() + ")";
    return false;
  }
  out->Name = entry.Name;
  out->PosX = entry.X;
  out->PosY = entry.Y;
  out->Width = entry.Width;
  out->Height = entry.Height;
  out->Rotate = entry.Rotate;
  out->Opacity = entry.Opacity;
  out->Visible = entry.Visible;
  out->Image = BitmapOf(std::move(image));
  return true;
}

// Appends layer above the others; the first one takes the place of the stack's own.
void Append(LayerStack& stack, bool first, const Layer& layer) {
  stack[first ? 0 : stack.LayersAdd(clBlack)] = layer;
}

LoadedLayer Loaded(const Layer& layer) {
  LoadedLayer loaded;
  loaded.Name = layer.Name;
  loaded.PosX = layer.PosX;
  loaded.PosY = layer.PosY;
  loaded.Image = layer.Image;
  loaded.Visible = layer.Visible;
  loaded.Opacity = layer.Opacity;
  loaded.Width = layer.Width;
  loaded.Height = layer.Height;
  loaded.Rotate = layer.Rotate;
  return loaded;
}

bool ReadFile(const QString& path, LoadResult* out, QString* error) {
  AllowLargestImages();
  ZipReader zip;
  Stack stack;
  if (!zip.Open(path, error) || !CheckMimeType(zip, error) || !ReadStack(zip, &stack, error))
    return false;
  std::vector<LayerSource> sources;
  if (!LocateLayers(zip, stack, &sources, error)) return false;
  LayerStack layers;
  for (std::size_t i = stack.Layers.size(); i-- > 0;) {
    Layer layer;
    if (!DecodeLayer(zip, stack.Layers[i], sources[i], &layer, error)) return false;
    Append(layers, i + 1 == stack.Layers.size(), layer);
  }
  *out = LoadResult();
  out->Ok = true;
  out->FileType = formats::kOra;
  out->BitsPerSample = 8;
  out->SamplesPerPixel = 4;
  if (!stack.Layers.empty()) {
    for (int i = 0; i < layers.LayersCount(); ++i) out->Layers.push_back(Loaded(layers[i]));
    out->Image = oracodec::Composite(layers, QRect(QPoint(0, 0), stack.Canvas));
  } else {
    out->Image = Bitmap(stack.Canvas.width(), stack.Canvas.height(), 0x00000000u);
  }
  return true;
}

// ---- Writing ------------------------------------------------------------------------------

// The archive names of the layers' PNGs; empty for a layer without pixels, which is left out.
std::vector<QString> SourceNames(const LayerStack& layers) {
  std::vector<QString> names;
  for (int i = 0; i < layers.LayersCount(); ++i)
    names.push_back(layers[i].Image.IsEmpty() ? QString()
                                              : QStringLiteral("data/layer%1.png").arg(i));
  return names;
}

bool AddPng(ZipWriter& zip, const QString& name, const QImage& image, const IOParams& params,
            QString* error) {
  QByteArray png;
  return EncodePng(image, params, &png, error) && zip.Add(name, std::move(png), false, error);
}

bool WriteFile(QIODevice* device, const LayerStack& layers, const IOParams& params,
               QString* error) {
  const QRect canvas = CanvasOf(layers);
  if (canvas.isEmpty()) {
    *error = QStringLiteral("the image is empty");
    return false;
  }
  const std::vector<QString> sources = SourceNames(layers);
  ZipWriter zip;
  if (!zip.Open(error) || !zip.Add("mimetype", kMimeType, false, error) ||
      !zip.Add(kStackName, StackXml(layers, canvas, sources), true, error))
    return false;
  for (int i = 0; i < layers.LayersCount(); ++i) {
    const QString& source = sources[static_cast<std::size_t>(i)];
    if (!source.isEmpty() && !AddPng(zip, source, PixelsOf(layers[i].Image), params, error))
      return false;
  }
  const QImage merged = oracodec::Composite(layers, canvas).ToImage();
  return AddPng(zip, "mergedimage.png", merged, params, error) &&
         AddPng(zip, "Thumbnails/thumbnail.png", Thumbnail(merged), params, error) &&
         zip.Finish(device, error);
}

// Failures inside the libraries' own code end as a reason, never as an exception.
template <class F>
bool Guarded(QString* error, F&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    *error = QStringLiteral("not enough memory");
  } catch (const std::exception& e) {
    *error = QString::fromLocal8Bit(e.what());
  }
  return false;
}

}  // namespace

namespace oracodec {

bool Read(const QString& path, LoadResult* out, QString* error) {
  return Guarded(error, [&] { return ReadFile(path, out, error); });
}

bool Write(QIODevice* device, const LayerStack& layers, const IOParams& params, QString* error) {
  return Guarded(error, [&] { return WriteFile(device, layers, params, error); });
}

Bitmap Composite(const LayerStack& layers, const QRect& canvas) {
  // The layers go over a canvas of their own, so that the merge writes only into pixels that
  // this function owns: the layers' tiles are only read, as a snapshot's must be.
  LayerStack merged;
  Layer& base = merged[0];
  base.Image = Bitmap(canvas.width(), canvas.height(), 0x00000000u);
  base.PosX = canvas.x();
  base.PosY = canvas.y();
  base.Width = canvas.width();
  base.Height = canvas.height();
  for (int i = 0; i < layers.LayersCount(); ++i) Append(merged, false, layers[i]);
  merged.LayersMergeAll();
  return merged[0].Image;
}

}  // namespace oracodec
