#include "platform/io/ora_codec.h"

#include <zip.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "platform/io/codecs.h"

// ---- What a write keeps for the next ------------------------------------------------------

namespace oracodec {

// One PNG entry of the earlier file: what it was made from and how its image data was cut.
struct KeptEntry {
  QString Name;  // in the earlier file
  enum class Kind { Bitmap, Shown, Merged } Of = Kind::Bitmap;
  Layer From;             // the layer (with its bitmap) it was made from; none for the merged image
  pngcodec::Bands Bands;  // none: those the PNG records, if any
  std::optional<quint32> Crc;  // as the earlier file's archive states it
};

// A file's size and age, taken when asked (QFileInfo would look when first asked for them).
struct FileStamp {
  qint64 Size;
  QDateTime Modified;
  explicit FileStamp(const QString& path) {
    const QFileInfo file(path);
    Size = file.size();
    Modified = file.lastModified();
  }
  bool operator==(const FileStamp& other) const {
    return Size == other.Size && Modified == other.Modified;
  }
};

struct CacheState {
  QString Path;                    // of the earlier file
  std::optional<FileStamp> Stamp;  // and what it was like when written or read
  std::vector<KeptEntry> Entries;
  std::vector<Layer> Composed;  // the layers of the earlier merged image
  QRect Canvas;
  // The write in progress, which becomes the last once its file is in place.
  std::vector<KeptEntry> NewEntries;
  std::vector<Layer> NewComposed;
};

}  // namespace oracodec

namespace {

constexpr char kMimeType[] = "image/openraster";
constexpr char kStackName[] = "stack.xml";
// Our own layer attributes: the display size and the rotation.
constexpr char kOwnNamespace[] = "urn:x-tarnwick:openraster";
constexpr int kMaxStackDepth = 32;
constexpr qint64 kMaxStackBytes = 8 << 20;
constexpr qint64 kMaxMimeTypeBytes = 256;
constexpr qint64 kPngHeadBytes = 26;  // signature and the IHDR chunk up to the colour type
constexpr qint64 kCopyChunk = 1 << 20;
constexpr char kOwnPrefix[] = "tarnwick/";  // our own entries, which other readers ignore

// What a PNG's header states.
struct PngHead {
  QSize Size;  // invalid when the bytes are not the start of a PNG
  int BitDepth = 0;
  int ColourType = 0;
};

PngHead PngHeadOf(const QByteArray& head) {
  PngHead png;
  if (head.size() < kPngHeadBytes || !head.startsWith("\x89PNG\r\n\x1a\n") ||
      head.mid(12, 4) != "IHDR")
    return png;
  const auto side = [&](int at) {
    return static_cast<int>(
        std::min<quint32>(qFromBigEndian<quint32>(head.constData() + at), INT_MAX));
  };
  png.Size = QSize(side(16), side(20));
  png.BitDepth = static_cast<uchar>(head[24]);
  png.ColourType = static_cast<uchar>(head[25]);
  return png;
}

// The most a sound PNG of that header takes unpacked: its rows with their filter bytes (twice
// over for interlacing at the smallest widths), stored without compression, with room for the
// chunks' own bytes and for ancillary chunks (colour profiles, text). An entry that states more
// is refused before it is unpacked.
qint64 PngSizeBound(const PngHead& png) {
  const int channels = png.ColourType == 2   ? 3
                       : png.ColourType == 4 ? 2
                       : png.ColourType == 6 ? 4
                                             : 1;
  const qint64 bitsPerPixel = std::clamp(png.BitDepth, 1, 16) * channels;
  const qint64 rowBytes = (png.Size.width() * bitsPerPixel + 7) / 8;
  const qint64 raw = png.Size.height() * (2 + rowBytes);
  return raw + raw / 64 + (16 << 20);
}

// What was being done, with the library's reason when it gives one worth reading.
QString WithReason(const QString& what, const QString& reason) {
  const QString text = reason.trimmed();
  if (text.isEmpty() || text == QLatin1String("Unknown error") || text == QLatin1String("No error"))
    return what;
  return what + " (" + text + ")";
}

QString WithReason(const QString& what, const char* reason) {
  return WithReason(what, QString::fromLocal8Bit(reason));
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
    *error = WithReason(QStringLiteral("not an OpenRaster file: the zip archive cannot be read"),
                        ZipErrorText(code));
    return false;
  }
  // An archive in memory that another keeps: the source stays the caller's.
  bool Open(zip_source_t* source) {
    zip_source_keep(source);
    zip_ = zip_open_from_source(source, ZIP_RDONLY, nullptr);
    if (!zip_) zip_source_free(source);
    return zip_ != nullptr;
  }
  // The entry's index, or -1 when the archive has no entry of that name.
  zip_int64_t Find(const QString& name) const {
    return zip_name_locate(zip_, name.toUtf8().constData(), 0);
  }
  // The first count bytes of the entry (fewer when it is shorter).
  bool ReadHead(zip_int64_t index, qint64 count, QByteArray* out, QString* error) {
    return ReadBytes(index, count, false, out, error);
  }
  // The unpacked size the archive states for the entry; -1 when it states none.
  qint64 StatedSize(zip_int64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size > static_cast<zip_uint64_t>(LLONG_MAX))
      return -1;
    return static_cast<qint64>(stat.size);
  }
  // The CRC-32 the archive states for the entry's data, which reading it to its end checks.
  std::optional<quint32> StatedCrc(zip_int64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_CRC))
      return std::nullopt;
    return stat.crc;
  }
  // The whole entry, refused before it is unpacked when it states more than limit, and
  // refused when it turns out not to be the size it states.
  bool ReadWhole(zip_int64_t index, qint64 limit, QByteArray* out, QString* error) {
    const qint64 size = StatedSize(index);
    if (size < 0) {
      *error = WithReason(QStringLiteral("the zip archive is damaged"), zip_strerror(zip_));
      return false;
    }
    if (size > limit) {
      *error = QStringLiteral("%1 is too large (%2 bytes unpacked)")
                   .arg(QString::fromUtf8(zip_get_name(zip_, static_cast<zip_uint64_t>(index), 0)))
                   .arg(size);
      return false;
    }
    return ReadBytes(index, size, true, out, error);
  }

 private:
  // Reads count bytes; with toEnd, the entry must end there, at the size the archive states.
  bool ReadBytes(zip_int64_t index, qint64 count, bool toEnd, QByteArray* out, QString* error) {
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) return Unpackable(zip_strerror(zip_), error);
    out->resize(count);
    qint64 done = 0;
    zip_int64_t n = 1;
    while (done < count &&
           (n = zip_fread(file, out->data() + done, static_cast<zip_uint64_t>(count - done))) > 0)
      done += n;
    // Reading on past the end also has the checksum checked.
    char beyond = 0;
    if (n >= 0 && toEnd) n = zip_fread(file, &beyond, 1);
    const QByteArray reason = n < 0 ? QByteArray(zip_file_strerror(file)) : QByteArray();
    zip_fclose(file);
    out->resize(done);
    if (n < 0) return Unpackable(reason.constData(), error);
    if (toEnd && (n > 0 || done < count)) {
      *error = QStringLiteral("an entry of the zip archive is not the size it states");
      return false;
    }
    return true;
  }

  static bool Unpackable(const char* reason, QString* error) {
    *error = WithReason(QStringLiteral("an entry of the zip archive cannot be unpacked"), reason);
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
      *error = WithReason(QStringLiteral("the archive cannot be built"), zip_error_strerror(&e));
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

  // Closes the archive and copies it to the device; `written`, when set, is first shown the
  // archive as it was built (the checksums it states, say).
  bool Finish(QIODevice* device, QString* error,
              const std::function<void(const ZipReader& archive)>& written = {}) {
    if (zip_close(zip_) != 0) return Failed(error);
    zip_ = nullptr;
    data_.clear();
    if (written) {
      ZipReader archive;
      if (archive.Open(buffer_)) written(archive);
    }
    if (zip_source_open(buffer_) != 0) {
      *error = WithReason(QStringLiteral("the archive cannot be built"),
                          zip_error_strerror(zip_source_error(buffer_)));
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
    *error = WithReason(QStringLiteral("the archive cannot be built"), zip_strerror(zip_));
    return false;
  }

  zip_source_t* buffer_ = nullptr;
  zip_t* zip_ = nullptr;
  std::deque<QByteArray> data_;
};

// ---- Limits -------------------------------------------------------------------------------

QString TooManyLayers(const oracodec::Limits& limits) {
  return QStringLiteral("more than %1 layers").arg(limits.MaxLayers);
}

// One layer as the limits see it: its bitmap, and the part of the document it covers as it
// shows, in canvas coordinates.
struct Extent {
  QSize Bitmap;
  QRect Shown;
};

// Where a layer of that display size and rotation, its top left at pos, shows.
QRect ShownArea(QPoint pos, QSize display, double rotate) {
  Layer placed;  // without a bitmap: the placement of the display rectangle itself
  placed.PosX = pos.x();
  placed.PosY = pos.y();
  placed.Width = display.width();
  placed.Height = display.height();
  placed.Rotate = rotate;
  return placed.BitmapToDocument().mapRect(QRectF(QPointF(), QSizeF(display))).toAlignedRect();
}

long long PixelsOf(const QSize& size) {
  return static_cast<long long>(std::max(size.width(), 0)) * std::max(size.height(), 0);
}

// The limits on the layers together, which the reader applies and the writer keeps to.
bool WithinLimits(const QSize& canvas, const std::vector<Extent>& layers,
                  const oracodec::Limits& limits, QString* error) {
  if (layers.size() > static_cast<std::size_t>(limits.MaxLayers)) {
    *error = TooManyLayers(limits);
    return false;
  }
  const QRect area(QPoint(), canvas);
  long long bitmaps = 0;
  long long composed = PixelsOf(canvas);
  for (const Extent& layer : layers) {
    bitmaps += PixelsOf(layer.Bitmap);
    composed += PixelsOf((layer.Shown & area).size());
  }
  if (bitmaps <= limits.MaxBitmapPixels && composed <= limits.MaxComposedPixels) return true;
  *error = QStringLiteral(
               "the layers are too large together: at most %1 megapixels of layers and %2 "
               "megapixels composed on the canvas are allowed")
               .arg(limits.MaxBitmapPixels >> 20)
               .arg(limits.MaxComposedPixels >> 20);
  return false;
}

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
  // Our own entry holding the bitmap of a layer that Source shows turned or scaled, and the
  // bitmap's place; empty for a layer that Source holds as it is.
  QString OwnSource;
  int OwnX = 0;
  int OwnY = 0;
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
  StackParser(const QByteArray& xml, const oracodec::Limits& limits)
      : reader_(xml), limits_(limits) {}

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
    if (out_->Layers.size() >= static_cast<std::size_t>(limits_.MaxLayers))
      return Fail(TooManyLayers(limits_));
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
    int ownX = 0;
    int ownY = 0;
    if (!Number(a, own, "x", "layer", -ImageIO::kMaxSide, ImageIO::kMaxSide, &ownX) ||
        !Number(a, own, "y", "layer", -ImageIO::kMaxSide, ImageIO::kMaxSide, &ownY))
      return false;
    layer.OwnSource = a.value(own, QLatin1String("src")).toString();
    layer.OwnX = std::clamp(outer.X + ownX, -ImageIO::kMaxSide, ImageIO::kMaxSide);
    layer.OwnY = std::clamp(outer.Y + ownY, -ImageIO::kMaxSide, ImageIO::kMaxSide);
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
  const oracodec::Limits& limits_;
  QString error_;
  Stack* out_ = nullptr;
};

// The size the view shows the layer at.
QSize DisplaySize(const Layer& layer) {
  return QSize(layer.Width > 0 ? layer.Width : layer.Image.Width(),
               layer.Height > 0 ? layer.Height : layer.Image.Height());
}

// Whether the view shows the layer other than as its bitmap, one pixel for one.
bool Transformed(const Layer& layer) {
  return DisplaySize(layer) != layer.Image.Rect().size() || layer.Rotate != 0.0;
}

QString DecimalText(double value) {
  return QString::number(value, 'g', 6);
}

// ---- Pixels -------------------------------------------------------------------------------

// The document area the background covers.
QRect CanvasOf(const LayerStack& layers) {
  const Layer& background = layers[0];
  return QRect(QPoint(background.PosX, background.PosY), DisplaySize(background));
}

// The layers over a transparent canvas of their own, so that composing them writes only into
// pixels that the copy owns: the layers' tiles are only read, as a snapshot's must be.
LayerStack OverTransparency(const LayerStack& layers, const QRect& canvas) {
  LayerStack stack;
  Layer& base = stack[0];
  base.Image = Bitmap(canvas.width(), canvas.height(), 0x00000000u);
  base.PosX = canvas.x();
  base.PosY = canvas.y();
  base.Width = canvas.width();
  base.Height = canvas.height();
  for (int i = 0; i < layers.LayersCount(); ++i) stack[stack.LayersAdd(clBlack)] = layers[i];
  return stack;
}

// A few samples for each pixel of the thumbnail, then a smooth reduction: close to scaling the
// whole picture down, for the cost of composing a thousand rows of it.
QImage Thumbnail(const RowSource& merged) {
  constexpr int kSamples = 4;
  const QSize size(merged.Width(), merged.Height());
  const int side = oracodec::kThumbnailSide;
  if (size.width() <= side && size.height() <= side) return merged.Rows(0, size.height());
  const QSize target = size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  const QSize sampled = (target * kSamples).boundedTo(size);
  QImage samples(sampled, QImage::Format_ARGB32);
  for (int y = 0; y < sampled.height(); ++y) {
    const QImage row =
        merged.Rows(static_cast<int>((y + 0.5) * size.height() / sampled.height()), 1);
    const auto* from = reinterpret_cast<const QRgb*>(row.constScanLine(0));
    auto* to = reinterpret_cast<QRgb*>(samples.scanLine(y));
    for (int x = 0; x < sampled.width(); ++x)
      to[x] = from[static_cast<int>((x + 0.5) * size.width() / sampled.width())];
  }
  return samples.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

bool ReadStack(ZipReader& zip, const oracodec::Limits& limits, Stack* stack, QString* error) {
  const zip_int64_t index = zip.Find(kStackName);
  if (index < 0) {
    *error = QStringLiteral("not an OpenRaster file: stack.xml is missing");
    return false;
  }
  QByteArray xml;
  return zip.ReadWhole(index, kMaxStackBytes, &xml, error) &&
         StackParser(xml, limits).Parse(stack, error);
}

// The entry that holds a layer's bitmap: our own where there is one, else the standard one.
QString BitmapSource(const StackLayer& entry) {
  return entry.OwnSource.isEmpty() ? entry.Source : entry.OwnSource;
}

QPoint BitmapPlace(const StackLayer& entry) {
  return entry.OwnSource.isEmpty() ? QPoint(entry.X, entry.Y) : QPoint(entry.OwnX, entry.OwnY);
}

// Where a layer's PNG lies in the archive and what its header states.
struct LayerSource {
  zip_int64_t Index = -1;
  PngHead Head;
};

bool LocateLayer(ZipReader& zip, const StackLayer& entry, LayerSource* out, QString* error) {
  const QString name = BitmapSource(entry);
  out->Index = zip.Find(name);
  if (out->Index < 0) {
    *error = name + " is missing";
    return false;
  }
  QByteArray head;
  if (!zip.ReadHead(out->Index, kPngHeadBytes, &head, error)) return false;
  out->Head = PngHeadOf(head);
  if (!out->Head.Size.isValid()) {
    *error = name + " is not a PNG image";
    return false;
  }
  if (!WithinSizeLimits(out->Head.Size, error)) {
    *error = name + ": " + *error;
    return false;
  }
  if (zip.StatedSize(out->Index) <= PngSizeBound(out->Head)) return true;
  *error = QStringLiteral("%1 is too large (%2 bytes unpacked for an image of %3)")
               .arg(name)
               .arg(zip.StatedSize(out->Index))
               .arg(SizeText(out->Head.Size));
  return false;
}

QSize DisplaySizeOf(const StackLayer& entry, const QSize& bitmap) {
  return QSize(entry.Width > 0 ? entry.Width : bitmap.width(),
               entry.Height > 0 ? entry.Height : bitmap.height());
}

// Every layer's PNG found and its size checked, alone and with the others, before any is
// decoded. Sources are in the order of the stack's layers.
bool LocateLayers(ZipReader& zip, const Stack& stack, const oracodec::Limits& limits,
                  std::vector<LayerSource>* out, QString* error) {
  std::vector<Extent> extents;
  for (const StackLayer& entry : stack.Layers) {
    LayerSource source;
    if (!LocateLayer(zip, entry, &source, error)) return false;
    const QSize bitmap = source.Head.Size;
    extents.push_back(
        {bitmap, ShownArea(BitmapPlace(entry), DisplaySizeOf(entry, bitmap), entry.Rotate)});
    out->push_back(source);
  }
  return WithinLimits(stack.Canvas, extents, limits, error);
}

// The reports of a read: each layer's decode, then the composing, takes its share of the
// open by its pixels. A stop is kept, so that the read ends stopped whichever step heard it.
class ReadProgress {
 public:
  ReadProgress(const LoadProgress& progress, const std::vector<long long>& weights)
      : progress_(progress) {
    for (const long long weight : weights) {
      starts_.push_back(total_);
      weights_.push_back(static_cast<double>(std::max(weight, 1LL)));
      total_ += weights_.back();
    }
  }

  // False once stopped.
  bool Report(std::size_t step, double share) {
    if (progress_ && !stopped_)
      stopped_ =
          !progress_(static_cast<int>(100 * (starts_[step] + share * weights_[step]) / total_));
    return !stopped_;
  }
  DecodeProgress Of(std::size_t step) {
    if (!progress_) return {};
    return [this, step](double share) { return Report(step, share); };
  }
  bool Stopped() const { return stopped_; }

 private:
  const LoadProgress& progress_;
  std::vector<double> starts_;
  std::vector<double> weights_;
  double total_ = 0;
  bool stopped_ = false;
};

// Decoded by our own PNG decoder, band by band with progress: false when stopped, with
// nothing kept. A layer that decodes only in part is refused: the file is damaged.
bool DecodeLayer(ZipReader& zip, const StackLayer& entry, const LayerSource& source, Layer* out,
                 const DecodeProgress& progress, QString* error) {
  const QString name = BitmapSource(entry);
  QByteArray png;
  if (!zip.ReadWhole(source.Index, PngSizeBound(source.Head), &png, error)) return false;
  DecodedImage image;
  QString reason;
  const bool decoded = pngcodec::ReadBytes(reinterpret_cast<const uchar*>(png.constData()),
                                           png.size(), &image, &reason, progress);
  if (!decoded || image.Partial ||
      QSize(image.Pixels.Width(), image.Pixels.Height()) != source.Head.Size) {
    *error = WithReason("the layer " + name + " of the OpenRaster file cannot be decoded",
                        image.Partial ? QString() : reason);
    return false;
  }
  const QPoint place = BitmapPlace(entry);
  out->Name = entry.Name;
  out->PosX = place.x();
  out->PosY = place.y();
  out->Width = entry.Width;
  out->Height = entry.Height;
  out->Rotate = entry.Rotate;
  out->Opacity = entry.Opacity;
  out->Visible = entry.Visible;
  out->Image = std::move(image.Pixels);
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

using oracodec::KeptEntry;

// What the file holds, for the recovery writes of the document made from it: each layer's
// entries with the layer read from them, and the merged image with the layers it shows.
std::shared_ptr<oracodec::WriteCache> RecordOf(const QString& path,
                                               const oracodec::FileStamp& stamp,
                                               const ZipReader& zip, const Stack& stack,
                                               const LayerStack& layers) {
  auto record = std::make_shared<oracodec::WriteCache>();
  oracodec::CacheState& state = *record->State;
  state.Path = path;
  state.Stamp = stamp;
  const auto keep = [&](const QString& name, KeptEntry::Kind kind, const Layer& from) {
    const zip_int64_t index = zip.Find(name);
    if (index < 0) return;
    KeptEntry kept;
    kept.Name = name;
    kept.Of = kind;
    kept.From = from;
    kept.Crc = zip.StatedCrc(index);
    state.Entries.push_back(std::move(kept));
  };
  const int count = static_cast<int>(stack.Layers.size());
  for (int i = 0; i < count; ++i) {
    const StackLayer& entry = stack.Layers[static_cast<std::size_t>(i)];
    const Layer& layer = layers[count - 1 - i];  // the stack lists the top layer first
    keep(BitmapSource(entry), KeptEntry::Kind::Bitmap, layer);
    if (!entry.OwnSource.isEmpty()) keep(entry.Source, KeptEntry::Kind::Shown, layer);
  }
  keep(QStringLiteral("mergedimage.png"), KeptEntry::Kind::Merged, Layer());
  for (int i = 0; i < layers.LayersCount(); ++i) state.Composed.push_back(layers[i]);
  state.Canvas = QRect(QPoint(), stack.Canvas);
  return record;
}

// What the layers show on canvas, band by band with progress: empty when stopped.
Bitmap ComposeBands(const LayerStack& layers, const QRect& canvas, const DecodeProgress& progress) {
  const FlattenedRows rows(OverTransparency(layers, canvas), true);
  Bitmap composed(canvas.width(), canvas.height(), 0x00000000u);
  for (int top = 0; top < rows.Height(); top += Bitmap::kTileSize) {
    const int count = std::min(Bitmap::kTileSize, rows.Height() - top);
    composed.WriteRows(top, rows.Rows(top, count));
    if (progress && !progress(static_cast<double>(top + count) / rows.Height())) return Bitmap();
  }
  return composed;
}

// Ends a read that failed or was stopped; a stopped one says so in out, with nothing read.
bool Ended(const ReadProgress& report, LoadResult* out) {
  *out = LoadResult();
  out->Stopped = report.Stopped();
  return false;
}

// Each layer's decode in the order the read decodes them (bottom first), then the composing.
std::vector<long long> StepWeights(const Stack& stack, const std::vector<LayerSource>& sources) {
  std::vector<long long> weights;
  for (std::size_t i = sources.size(); i-- > 0;) weights.push_back(PixelsOf(sources[i].Head.Size));
  weights.push_back(PixelsOf(stack.Canvas));
  return weights;
}

bool ReadFile(const QString& path, const oracodec::Limits& limits, const LoadProgress& progress,
              LoadResult* out, QString* error) {
  const oracodec::FileStamp before(path);
  ZipReader zip;
  Stack stack;
  if (!zip.Open(path, error) || !CheckMimeType(zip, error) ||
      !ReadStack(zip, limits, &stack, error))
    return false;
  std::vector<LayerSource> sources;
  if (!LocateLayers(zip, stack, limits, &sources, error)) return false;
  ReadProgress report(progress, StepWeights(stack, sources));
  LayerStack layers;
  for (std::size_t i = stack.Layers.size(); i-- > 0;) {
    Layer layer;
    const std::size_t step = stack.Layers.size() - 1 - i;
    if (!DecodeLayer(zip, stack.Layers[i], sources[i], &layer, report.Of(step), error) ||
        !report.Report(step, 1))
      return Ended(report, out);
    Append(layers, i + 1 == stack.Layers.size(), layer);
  }
  Bitmap composed;
  if (!stack.Layers.empty()) {
    composed =
        ComposeBands(layers, QRect(QPoint(0, 0), stack.Canvas), report.Of(stack.Layers.size()));
    if (report.Stopped()) return Ended(report, out);
  }
  *out = LoadResult();
  out->Ok = true;
  out->FileType = formats::kOra;
  out->BitsPerSample = 8;
  out->SamplesPerPixel = 4;
  if (!stack.Layers.empty()) {
    for (int i = 0; i < layers.LayersCount(); ++i) out->Layers.push_back(Loaded(layers[i]));
    out->Image = std::move(composed);
    // Only a file that stayed as it was while it was read is what the layers hold.
    if (before == oracodec::FileStamp(path))
      out->FileRecord = RecordOf(path, before, zip, stack, layers);
  } else {
    out->Image = Bitmap(stack.Canvas.width(), stack.Canvas.height(), 0x00000000u);
  }
  return true;
}

// ---- Writing ------------------------------------------------------------------------------

// One layer as it is written: the standard entry holds it as it shows, at box; a layer shown
// turned or scaled also has its bitmap in our own entry.
struct Planned {
  const Layer* Source = nullptr;
  QString Standard;
  QString Own;  // empty: the standard entry holds the bitmap itself
  QRect Box;    // in the document
};

// The layers with pixels, bottom first; a layer without pixels is left out.
std::vector<Planned> Plan(const LayerStack& layers) {
  std::vector<Planned> planned;
  for (int i = 0; i < layers.LayersCount(); ++i) {
    const Layer& layer = layers[i];
    if (layer.Image.IsEmpty()) continue;
    Planned p;
    p.Source = &layer;
    p.Standard = QStringLiteral("data/layer%1.png").arg(i);
    if (Transformed(layer)) {
      p.Own = QStringLiteral("%1layer%2.png").arg(QLatin1String(kOwnPrefix)).arg(i);
      p.Box = layer.DocumentBounds().toAlignedRect();
    } else {
      p.Box = QRect(QPoint(layer.PosX, layer.PosY), layer.Image.Rect().size());
    }
    planned.push_back(p);
  }
  return planned;
}

bool WithinAttributeRange(int value, int low) {
  return value >= low && value <= ImageIO::kMaxSide;
}

// What the reader checks of each layer alone: the sizes of its PNGs and the numbers of its
// attributes.
bool LayerWritable(const Planned& p, const QRect& canvas, QString* error) {
  const Layer& layer = *p.Source;
  const QPoint offset = p.Box.topLeft() - canvas.topLeft();
  const QSize display = DisplaySize(layer);
  const bool inRange = WithinAttributeRange(offset.x(), -ImageIO::kMaxSide) &&
                       WithinAttributeRange(offset.y(), -ImageIO::kMaxSide) &&
                       WithinAttributeRange(layer.PosX - canvas.x(), -ImageIO::kMaxSide) &&
                       WithinAttributeRange(layer.PosY - canvas.y(), -ImageIO::kMaxSide) &&
                       WithinAttributeRange(display.width(), 0) &&
                       WithinAttributeRange(display.height(), 0);
  if (!inRange) {
    *error = QStringLiteral("the layer \"%1\" lies more than %2 pixels away from the canvas")
                 .arg(layer.Name)
                 .arg(ImageIO::kMaxSide);
    return false;
  }
  if (WithinSizeLimits(layer.Image.Rect().size(), error) && WithinSizeLimits(p.Box.size(), error))
    return true;
  *error = QStringLiteral("the layer \"%1\": %2").arg(layer.Name, *error);
  return false;
}

bool Writable(const std::vector<Planned>& planned, const QRect& canvas,
              const oracodec::Limits& limits, QString* error) {
  if (!WithinSizeLimits(canvas.size(), error)) return false;
  if (planned.size() > static_cast<std::size_t>(limits.MaxLayers)) {
    *error = QStringLiteral(
                 "the picture has %1 layers, more than the %2 layers an OpenRaster "
                 "file may hold")
                 .arg(planned.size())
                 .arg(limits.MaxLayers);
    return false;
  }
  std::vector<Extent> extents;
  for (const Planned& p : planned) {
    if (!LayerWritable(p, canvas, error)) return false;
    const Layer& layer = *p.Source;
    const QPoint place = QPoint(layer.PosX, layer.PosY) - canvas.topLeft();
    extents.push_back(
        {layer.Image.Rect().size(), ShownArea(place, DisplaySize(layer), layer.Rotate)});
  }
  return WithinLimits(canvas.size(), extents, limits, error);
}

QByteArray StackXml(const std::vector<Planned>& planned, const QRect& canvas) {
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
  for (auto p = planned.rbegin(); p != planned.rend(); ++p) {
    const Layer& layer = *p->Source;
    w.writeEmptyElement("layer");
    w.writeAttribute("name", layer.Name);
    w.writeAttribute("src", p->Standard);
    w.writeAttribute("x", QString::number(p->Box.x() - canvas.x()));
    w.writeAttribute("y", QString::number(p->Box.y() - canvas.y()));
    w.writeAttribute("opacity", DecimalText(std::clamp(layer.Opacity, 0.0, 1.0)));
    w.writeAttribute("visibility", layer.Visible ? "visible" : "hidden");
    w.writeAttribute("composite-op", "svg:src-over");
    if (p->Own.isEmpty()) continue;
    const QSize display = DisplaySize(layer);
    w.writeAttribute(kOwnNamespace, "src", p->Own);
    w.writeAttribute(kOwnNamespace, "x", QString::number(layer.PosX - canvas.x()));
    w.writeAttribute(kOwnNamespace, "y", QString::number(layer.PosY - canvas.y()));
    w.writeAttribute(kOwnNamespace, "width", QString::number(display.width()));
    w.writeAttribute(kOwnNamespace, "height", QString::number(display.height()));
    if (layer.Rotate != 0.0) w.writeAttribute(kOwnNamespace, "rotate", DecimalText(layer.Rotate));
  }
  w.writeEndDocument();
  return xml;
}

// The layer alone as it shows, at full opacity, over the transparent box it covers.
Bitmap Shown(const Layer& layer, const QRect& box) {
  LayerStack alone;
  alone[0] = layer;
  alone[0].Opacity = 1.0;
  alone[0].Visible = true;
  return oracodec::Composite(alone, box);
}

// A layer as it shows, rendered when its rows are first asked for: a write that takes its
// entry over from the last one never asks.
class ShownRows : public RowSource {
 public:
  ShownRows(const Layer& layer, const QRect& box) : layer_(layer), box_(box) {}
  int Width() const override { return box_.width(); }
  int Height() const override { return box_.height(); }
  QImage Rows(int top, int count) const override {
    std::call_once(rendered_, [this] { pixels_ = Shown(layer_, box_); });
    return pixels_.ReadRegion(QRect(0, top, box_.width(), count));
  }

 private:
  const Layer& layer_;
  const QRect box_;
  mutable std::once_flag rendered_;
  mutable Bitmap pixels_;
};

}  // namespace

// ---- What a write keeps for the next ------------------------------------------------------

namespace oracodec {

WriteCache::WriteCache() : State(std::make_unique<CacheState>()) {}
WriteCache::~WriteCache() = default;

void WriteCache::Written(const QString& path) {
  State->Path = path;
  State->Stamp = FileStamp(path);
  State->Entries = std::move(State->NewEntries);
  State->Composed = std::move(State->NewComposed);
  State->NewEntries.clear();
  State->NewComposed.clear();
}

void WriteCache::Moved(const QString& path) {
  State->Path = path;
}

void WriteCache::Clear() {
  *State = CacheState();
}

void WriteCache::Gone(const QString& path) {
  if (State->Path == path) Clear();
}

void WriteCache::TakeFrom(WriteCache& other) {
  State.swap(other.State);
  other.Clear();
}

}  // namespace oracodec

namespace {

// Whether two layers show alike: at the same place, size and rotation, as opaque and as visible.
bool SameShowing(const Layer& a, const Layer& b) {
  return a.PosX == b.PosX && a.PosY == b.PosY && DisplaySize(a) == DisplaySize(b) &&
         a.Rotate == b.Rotate && a.Opacity == b.Opacity && a.Visible == b.Visible;
}

bool SameBitmap(const Layer& a, const Layer& b) {
  return a.Image.Version() == b.Image.Version() && a.Image.Rect() == b.Image.Rect() &&
         a.Image.HasAlphaChannel() == b.Image.HasAlphaChannel();
}

// The document's layer whose bitmap is still the one that `read` was read with.
const Layer* Unchanged(const LayerStack& document, const Layer& read) {
  for (int i = 0; i < document.LayersCount(); ++i)
    if (SameBitmap(document[i], read)) return &document[i];
  return nullptr;
}

bool ShowsNothing(const Layer& layer) {
  QRgb colour = 0;
  return !layer.Visible || layer.Opacity <= 0.0 ||
         (layer.Image.HasAlphaChannel() &&
          layer.Image.OneSharedColour(layer.Image.Rect(), &colour) && qAlpha(colour) == 0);
}

// Whether the document composes to what the layers read did: those layers in their order,
// shown alike on the same canvas, and between them only layers that show nothing.
bool ComposesAsRead(const LayerStack& document, const oracodec::CacheState& read) {
  if (CanvasOf(document) != read.Canvas) return false;
  std::size_t next = 0;
  for (int i = 0; i < document.LayersCount(); ++i) {
    const Layer& layer = document[i];
    if (next < read.Composed.size() && SameBitmap(layer, read.Composed[next]) &&
        SameShowing(layer, read.Composed[next])) {
      ++next;
    } else if (!ShowsNothing(layer)) {
      return false;
    }
  }
  return next == read.Composed.size();
}

}  // namespace

namespace oracodec {

void WriteCache::Bind(const LayerStack& document) {
  CacheState& state = *State;
  const bool composes = ComposesAsRead(document, state);
  std::vector<KeptEntry> bound;
  for (KeptEntry& kept : state.Entries) {
    if (kept.Of == KeptEntry::Kind::Merged) {
      if (composes) bound.push_back(std::move(kept));
      continue;
    }
    const Layer* layer = Unchanged(document, kept.From);
    if (!layer || (kept.Of == KeptEntry::Kind::Shown && !SameShowing(*layer, kept.From))) continue;
    kept.From = *layer;
    bound.push_back(std::move(kept));
  }
  state.Entries = std::move(bound);
  state.Composed.clear();
  for (int i = 0; i < document.LayersCount(); ++i) state.Composed.push_back(document[i]);
  state.Canvas = CanvasOf(document);
}

}  // namespace oracodec

namespace {

using oracodec::CacheState;

// Whether a layer shows the same way: the same layer at the same place, size, rotation,
// opacity and visibility, with a bitmap of the same size and alpha channel.
bool SamePlacement(const Layer& a, const Layer& b) {
  return a.Id == b.Id && a.PosX == b.PosX && a.PosY == b.PosY && a.Width == b.Width &&
         a.Height == b.Height && a.Rotate == b.Rotate && a.Opacity == b.Opacity &&
         a.Visible == b.Visible && a.Image.Rect() == b.Image.Rect() &&
         a.Image.HasAlphaChannel() == b.Image.HasAlphaChannel();
}

// Rows [top, top + count) meet the area.
std::function<bool(int, int)> RowsMeeting(const QRect& area) {
  return [area](int top, int count) {
    return !area.isEmpty() && top <= area.bottom() && top + count > area.top();
  };
}

// How a PNG entry may be made from the last write's: taken over whole, or its unchanged bands.
struct Reuse {
  const KeptEntry* Kept = nullptr;
  bool Same = false;                          // the kept entry's pixels are the same
  std::function<bool(int, int)> RowsChanged;  // else the rows that differ; null: all may
};

// Adds the PNG entries of a write, taking from the last write's file what has not changed.
class EntryWriter {
 public:
  EntryWriter(ZipWriter& zip, int level, CacheState* cache)
      : zip_(zip), level_(level), cache_(cache) {
    if (!cache_) return;
    cache_->NewEntries.clear();
    const bool unchanged = !cache_->Path.isEmpty() && cache_->Stamp &&
                           *cache_->Stamp == oracodec::FileStamp(cache_->Path);
    QString ignored;
    if (unchanged && earlier_.Open(cache_->Path, &ignored)) return;
    cache_->Entries.clear();  // the file is gone or another: nothing can be taken from it
    cache_->Composed.clear();
  }

  const KeptEntry* Find(KeptEntry::Kind kind, std::uint64_t id) const {
    if (!cache_) return nullptr;
    for (const KeptEntry& kept : cache_->Entries)
      if (kept.Of == kind && kept.From.Id == id) return &kept;
    return nullptr;
  }

  // Adds rows as the PNG `name`; with a cache, keeps what it was made of.
  bool Add(const QString& name, const RowSource& rows, bool alpha, const Reuse& reuse,
           KeptEntry kept, QString* error) {
    kept.Name = name;
    QByteArray png;
    if (!(reuse.Kept && reuse.Same && TakeOver(*reuse.Kept, &png, &kept.Bands)) &&
        !Encode(rows, alpha, reuse, &png, &kept.Bands, error))
      return false;
    if (cache_) cache_->NewEntries.push_back(std::move(kept));
    return zip_.Add(name, std::move(png), false, error);
  }

 private:
  // The entry's bytes, when the archive still states the checksum it did (reading checks it).
  bool ReadKept(const KeptEntry& kept, QByteArray* png) {
    const zip_int64_t index = earlier_.Find(kept.Name);
    QString ignored;
    return index >= 0 && kept.Crc && earlier_.StatedCrc(index) == kept.Crc &&
           earlier_.ReadWhole(index, earlier_.StatedSize(index), png, &ignored);
  }

  bool TakeOver(const KeptEntry& kept, QByteArray* png, pngcodec::Bands* bands) {
    if (!ReadKept(kept, png)) return false;
    *bands = kept.Bands;
    return true;
  }

  bool Encode(const RowSource& rows, bool alpha, const Reuse& reuse, QByteArray* png,
              pngcodec::Bands* bands, QString* error) {
    pngcodec::BandReuse options;
    QByteArray earlierPng;
    QByteArray earlierData;
    pngcodec::Bands earlierBands;
    if (reuse.Kept && reuse.RowsChanged && ReadKept(*reuse.Kept, &earlierPng)) {
      earlierData = pngcodec::ImageData(earlierPng);
      // An entry of a file read has the bands its PNG records.
      const bool fromFile = reuse.Kept->Bands.bands.empty();
      earlierBands = fromFile ? pngcodec::RecordedBands(earlierPng) : reuse.Kept->Bands;
      earlierPng.clear();
      options.earlier = &earlierBands;
      options.earlierData = &earlierData;
      options.changed = reuse.RowsChanged;
    }
    options.written = bands;
    png->clear();
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    ByteSink sink(&buffer);
    const Depth depth = alpha ? Depth::Rgba32 : Depth::Rgb24;
    pngcodec::WriteOptions cut;
    cut.recordBands = true;  // for the writes that follow an Open of this file
    if (pngcodec::Write(rows, depth, level_, &sink, {}, error, cut, options) && sink.Ok())
      return true;
    if (!sink.Ok()) *error = sink.Error();
    return false;
  }

  ZipWriter& zip_;
  int level_;
  CacheState* cache_;
  ZipReader earlier_;
};

// A layer's bitmap entry: taken over when the bitmap is the same, else its unchanged rows.
Reuse BitmapReuse(const EntryWriter& entries, const Layer& layer) {
  Reuse reuse;
  reuse.Kept = entries.Find(KeptEntry::Kind::Bitmap, layer.Id);
  if (!reuse.Kept) return reuse;
  const Bitmap& before = reuse.Kept->From.Image;
  const Bitmap& now = layer.Image;
  reuse.Same = before.Version() == now.Version();
  if (before.Rect() == now.Rect() && before.HasAlphaChannel() == now.HasAlphaChannel())
    reuse.RowsChanged = RowsMeeting(now.AreaDifferingFrom(before));
  return reuse;
}

// A turned or scaled layer's standard entry: taken over when nothing of it changed.
Reuse ShownReuse(const EntryWriter& entries, const Layer& layer) {
  Reuse reuse;
  reuse.Kept = entries.Find(KeptEntry::Kind::Shown, layer.Id);
  reuse.Same = reuse.Kept && SamePlacement(reuse.Kept->From, layer) &&
               reuse.Kept->From.Image.Version() == layer.Image.Version();
  return reuse;
}

// The merged image: the rows under what changed in the layers, when they are the same layers,
// placed as before, on the same canvas.
Reuse MergedReuse(const EntryWriter& entries, const CacheState* cache, const LayerStack& layers,
                  const QRect& canvas) {
  Reuse reuse;
  reuse.Kept = entries.Find(KeptEntry::Kind::Merged, 0);
  if (!reuse.Kept || cache->Canvas != canvas ||
      cache->Composed.size() != static_cast<std::size_t>(layers.LayersCount()))
    return reuse;
  QRect changed;
  for (int i = 0; i < layers.LayersCount(); ++i) {
    const Layer& before = cache->Composed[static_cast<std::size_t>(i)];
    const Layer& now = layers[i];
    if (!SamePlacement(before, now)) return reuse;
    const QRect area = now.Image.AreaDifferingFrom(before.Image);
    if (area.isEmpty()) continue;
    // A pixel more on each side for the resampling of scaled and turned layers.
    changed |= now.BitmapToDocument().mapRect(QRectF(area)).toAlignedRect().adjusted(-1, -1, 1, 1);
  }
  reuse.Same = changed.isEmpty();
  reuse.RowsChanged = RowsMeeting(changed.translated(-canvas.topLeft()));
  return reuse;
}

bool AddLayers(EntryWriter& entries, const std::vector<Planned>& planned, QString* error) {
  for (const Planned& p : planned) {
    const Layer& layer = *p.Source;
    const bool alpha = layer.Image.HasAlphaChannel();
    KeptEntry kept;
    kept.From = layer;
    if (p.Own.isEmpty()) {
      if (!entries.Add(p.Standard, BitmapRows(layer.Image), alpha, BitmapReuse(entries, layer),
                       kept, error))
        return false;
      continue;
    }
    kept.Of = KeptEntry::Kind::Shown;
    if (!entries.Add(p.Standard, ShownRows(layer, p.Box), true, ShownReuse(entries, layer), kept,
                     error))
      return false;
    kept.Of = KeptEntry::Kind::Bitmap;
    if (!entries.Add(p.Own, BitmapRows(layer.Image), alpha, BitmapReuse(entries, layer), kept,
                     error))
      return false;
  }
  return true;
}

bool AddPng(ZipWriter& zip, const QString& name, const QImage& image, const IOParams& params,
            QString* error) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  return qtcodec::Write(&buffer, image, "png", params, error) &&
         zip.Add(name, std::move(png), false, error);
}

bool WriteFile(QIODevice* device, const LayerStack& layers, const IOParams& params,
               const oracodec::Limits& limits, oracodec::WriteCache* cache, QString* error) {
  const QRect canvas = CanvasOf(layers);
  if (canvas.isEmpty()) {
    *error = QStringLiteral("the image is empty");
    return false;
  }
  const std::vector<Planned> planned = Plan(layers);
  if (!Writable(planned, canvas, limits, error)) return false;
  ZipWriter zip;
  if (!zip.Open(error) || !zip.Add("mimetype", kMimeType, false, error) ||
      !zip.Add(kStackName, StackXml(planned, canvas), true, error))
    return false;
  CacheState* state = cache ? cache->State.get() : nullptr;
  EntryWriter entries(zip, std::clamp(params.PNG_Compression, 0, 9), state);
  if (!AddLayers(entries, planned, error)) return false;
  const FlattenedRows merged(OverTransparency(layers, canvas), true);
  KeptEntry kept;
  kept.Of = KeptEntry::Kind::Merged;
  const Reuse reuse = state ? MergedReuse(entries, state, layers, canvas) : Reuse();
  if (!entries.Add("mergedimage.png", merged, true, reuse, kept, error) ||
      !AddPng(zip, "Thumbnails/thumbnail.png", Thumbnail(merged), params, error))
    return false;
  const auto checksums = [state](const ZipReader& archive) {
    for (KeptEntry& entry : state->NewEntries)
      entry.Crc = archive.StatedCrc(archive.Find(entry.Name));
  };
  if (!zip.Finish(device, error, state ? checksums : std::function<void(const ZipReader&)>()))
    return false;
  if (state) {
    state->Canvas = canvas;
    state->NewComposed.clear();
    for (int i = 0; i < layers.LayersCount(); ++i) state->NewComposed.push_back(layers[i]);
  }
  return true;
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

bool Read(const QString& path, LoadResult* out, QString* error, const Limits& limits,
          const LoadProgress& progress) {
  return Guarded(error, [&] { return ReadFile(path, limits, progress, out, error); });
}

bool Write(QIODevice* device, const LayerStack& layers, const IOParams& params, QString* error,
           const Limits& limits, WriteCache* cache) {
  return Guarded(error, [&] { return WriteFile(device, layers, params, limits, cache, error); });
}

Bitmap Composite(const LayerStack& layers, const QRect& canvas) {
  return ComposeBands(layers, canvas, {});
}

}  // namespace oracodec
