// Magick++ for the formats the table gives it (TIFF, PSD, PCX, DCX, JPEG 2000) and for the
// writers it names. Each file goes to the coder of its format only: the coder is stated, so
// Magick never decides by content, and a security policy of our own closes every other coder
// and every delegate program, so that nothing outside the table ever runs.
#include <Magick++.h>

#include <QFile>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "platform/io/codecs.h"
#include "platform/io/image_io.h"

namespace {

using MagickCore::MagickSizeType;

// The coders the table names, each with the rights it needs: reading for the readers, writing
// for the writers and for PNG, which the icon writer uses for its large entries.
std::map<std::string, std::string> CoderRights() {
  std::map<std::string, std::set<std::string>> rights{{"PNG", {"write"}}};
  for (const ImageFormat& f : formats::All()) {
    if (f.ReadCodec == Codec::Magick) rights[f.ReadName].insert("read");
    for (const DepthWriter& w : f.Writers)
      if (w.codec == Codec::Magick) rights[w.name].insert("write");
  }
  std::map<std::string, std::string> patterns;  // rights -> coders
  for (const auto& [coder, granted] : rights) {
    std::string& coders = patterns[granted.size() == 2 ? "read|write" : *granted.begin()];
    coders += (coders.empty() ? "" : ",") + coder;
  }
  return patterns;
}

// Added after the system's policy, whose resource limits stay as they are; for coders, the
// last matching rule decides, so every coder is closed first and ours opened after.
void RestrictToOurCoders() {
  std::string policy =
      "<policymap>"
      "<policy domain=\"delegate\" rights=\"none\" pattern=\"*\"/>"
      "<policy domain=\"filter\" rights=\"none\" pattern=\"*\"/>"
      "<policy domain=\"coder\" rights=\"none\" pattern=\"*\"/>";
  for (const auto& [rights, coders] : CoderRights())
    policy += "<policy domain=\"coder\" rights=\"" + rights + "\" pattern=\"{" + coders + "}\"/>";
  policy += "</policymap>";
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  MagickCore::SetMagickSecurityPolicy(policy.c_str(), exception);
  MagickCore::DestroyExceptionInfo(exception);
}

// Resource limits keep a hostile file from exhausting memory: beyond the memory and map
// limits the pixel cache goes to disk, and beyond the disk limit reading fails. The size
// limits refuse what ImageIO refuses anyway; a system policy may set lower ones, which hold.
// No time limit: ImageMagick measures it from the start of the process and ends the process
// when it runs out.
void InitializeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Magick::InitializeMagick(nullptr);
    constexpr MagickSizeType kMiB = 1024 * 1024;
    Magick::ResourceLimits::memory(1024 * kMiB);
    Magick::ResourceLimits::map(2048 * kMiB);
    Magick::ResourceLimits::disk(4096 * kMiB);
    Magick::ResourceLimits::width(ImageIO::kMaxSide);
    Magick::ResourceLimits::height(ImageIO::kMaxSide);
    Magick::ResourceLimits::listLength(4096);
    RestrictToOurCoders();
  });
}

// Of Magick's reports, the error itself rather than a warning that came with it (libtiff warns
// of tags it does not know before the real failure).
const std::exception& TheError(const std::exception& e) {
  const auto* report = dynamic_cast<const Magick::Exception*>(&e);
  if (!report || dynamic_cast<const Magick::Error*>(report)) return e;
  for (const Magick::Exception* n = report->nested(); n; n = n->nested())
    if (dynamic_cast<const Magick::Error*>(n)) return *n;
  return e;
}

// Magick's messages read "program: reason `file' @ location"; keep the reason.
QString MagickReason(const std::exception& report) {
  const std::exception& e = TheError(report);
  QString text = QString::fromLocal8Bit(e.what());
  const qsizetype colon = text.indexOf(": ");
  if (colon >= 0) text = text.mid(colon + 2);
  const qsizetype quote = text.indexOf(" `");
  if (quote >= 0) text = text.left(quote);
  return text.trimmed();
}

// A reason a user understands: Magick's own words where they are plain, ours where they are
// not; the size limits with the size and the limit.
QString Reason(const std::exception& e, QSize size, const char* action) {
  const QString reason = MagickReason(e);
  const auto says = [&reason](const char* words) {
    return reason.contains(QLatin1String(words), Qt::CaseInsensitive);
  };
  if (says("exceeds limit") || says("cache resources exhausted")) {
    QString limit;
    if (size.isValid() && !WithinSizeLimits(size, magickcodec::Limits(), action, &limit))
      return limit;
    return QStringLiteral("not enough memory for the image");
  }
  if (says("end-of-file") || says("insufficient image data") || says("Read error on"))
    return QStringLiteral("the file is truncated");
  if (says("can not read") || says("cannot read") || says("stream length") ||
      says("stream too short"))
    return QStringLiteral("the file is truncated or damaged (%1)").arg(reason);
  if (says("no image was loaded")) return QStringLiteral("the file is truncated or damaged");
  if (says("improper image header") || says("corrupt"))
    return QStringLiteral("the file is damaged (%1)").arg(reason);
  if (says("memory allocation failed")) return QStringLiteral("not enough memory for the image");
  return reason.isEmpty() ? QStringLiteral("the file cannot be decoded") : reason;
}

// Magick's PSD reader takes a file cut short without a word and shows what it makes of the
// rest, so the sections' lengths and the composite's data are checked first: true when they
// run past the end of the file.
bool PsdCutShort(const QByteArray& data) {
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  const qint64 size = data.size();
  const auto be = [&](qint64 at, int bytes) -> qint64 {
    qint64 value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | (at + i < size ? p[at + i] : 0);
    return value;
  };
  const bool large = be(4, 2) == 2;  // the large document format has wider fields
  const qint64 channels = be(12, 2);
  const qint64 height = be(14, 4);
  const qint64 rowBytes = (be(18, 4) * be(22, 2) + 7) / 8;
  qint64 at = 26;
  at += 4 + be(at, 4);                            // colour mode data
  at += 4 + be(at, 4);                            // image resources
  at += (large ? 8 : 4) + be(at, large ? 8 : 4);  // layers and masks
  if (at + 2 > size) return true;
  const qint64 compression = be(at, 2);
  at += 2;
  if (compression == 0) return at + channels * height * rowBytes > size;
  if (compression != 1) return false;  // zip: its length is not stated
  const int countBytes = large ? 4 : 2;
  const qint64 rows = channels * height;
  if (at + rows * countBytes > size) return true;
  qint64 packed = 0;
  for (qint64 row = 0; row < rows; ++row) packed += be(at + row * countBytes, countBytes);
  return at + rows * countBytes + packed > size;
}

// Magick++ throws warnings after the image is in place. A corrupt-image warning means the
// pixels are not all the file's, and "no image was loaded" that there are none; the others
// (unknown tags and the like) leave the image whole.
template <class Read>
void ReadTolerantly(Read read) {
  try {
    read();
  } catch (const Magick::WarningCorruptImage&) {
    throw;
  } catch (const Magick::Warning& warning) {
    if (MagickReason(warning).contains(QLatin1String("No image"), Qt::CaseInsensitive)) throw;
  }
}

// Hears a coder's progress as it reads: the share done for the caller, who may stop it, and
// how many rows of the image are in place, for a file that fails part of the way.
struct ReadMonitor {
  const DecodeProgress& progress;
  MagickCore::MagickOffsetType rows = 0;
  MagickSizeType span = 0;

  static MagickCore::MagickBooleanType Hear(const char* tag, MagickCore::MagickOffsetType done,
                                            MagickSizeType span, void* client) {
    auto* monitor = static_cast<ReadMonitor*>(client);
    if (span == 0) return MagickCore::MagickTrue;
    if (std::strncmp(tag, "Load/Image", 10) == 0) {
      monitor->rows = std::max(monitor->rows, done + 1);
      monitor->span = span;
    }
    const bool go = !monitor->progress ||
                    monitor->progress(static_cast<double>(done) / static_cast<double>(span));
    return go ? MagickCore::MagickTrue : MagickCore::MagickFalse;
  }
  void Watch(MagickCore::ImageInfo* info) {
    MagickCore::SetImageInfoProgressMonitor(info, Hear, this);
  }
  // The rows in place of an image that failed part of the way: 0 unless they are some but not
  // all of its rows, in order.
  int RowsOf(const Magick::Image& image) const {
    if (image.columns() == 0 || span != image.rows() || rows >= static_cast<qint64>(span)) return 0;
    return static_cast<int>(rows);
  }
};

// QImage ARGB32 is one 32-bit word per pixel; name its bytes in memory order.
const char* Argb32ByteMap() {
  return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
}

Depth FileDepthOf(Magick::Image& image) {
  if (image.matte()) return Depth::Rgba32;
  if (image.classType() == MagickCore::PseudoClass) {
    const std::size_t colors = image.colorMapSize();
    if (colors <= 2) return Depth::Mono1;
    return colors <= 16 ? Depth::Palette4 : Depth::Palette8;
  }
  if (image.depth() == 1) return Depth::Mono1;
  const auto space = image.colorSpace();
  if (space == MagickCore::GRAYColorspace || space == MagickCore::LinearGRAYColorspace)
    return Depth::Palette8;
  return Depth::Rgb24;
}

// Grey and RGB samples are taken as stored, as Qt's codecs do (no gamma conversion); CMYK,
// Lab and the like are converted.
bool HoldsRgbValues(const Magick::Image& image) {
  switch (image.colorSpace()) {
    case MagickCore::UndefinedColorspace:
    case MagickCore::sRGBColorspace:
    case MagickCore::RGBColorspace:
    case MagickCore::GRAYColorspace:
    case MagickCore::LinearGRAYColorspace:
      return true;
    default:
      return false;
  }
}

// ARGB32 with alpha, RGB32 without. An image without alpha may leave its opacity values
// unset, so the channel is switched on (opaque) before the pixels are taken.
QImage ToQImage(Magick::Image& image) {
  const auto width = image.columns();
  const auto height = image.rows();
  if (width == 0 || height == 0) throw std::runtime_error("no image was loaded");
  if (!HoldsRgbValues(image)) image.colorSpace(MagickCore::sRGBColorspace);
  const bool alpha = image.matte();
  if (!alpha) image.matte(true);
  QImage out(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
  if (out.isNull()) throw std::bad_alloc();
  image.write(0, 0, width, height, Argb32ByteMap(), Magick::CharPixel, out.bits());
  if (!alpha) out.reinterpretAsFormat(QImage::Format_RGB32);
  return out;
}

QSize SizeOf(const Magick::Image& image) {
  return QSize(static_cast<int>(std::min<std::size_t>(image.columns(), INT_MAX)),
               static_cast<int>(std::min<std::size_t>(image.rows(), INT_MAX)));
}

// The stated coder, also as the file name's prefix: Magick then never looks at the content
// to choose another.
void SetCoder(Magick::Image& image, const char* coder) {
  image.quiet(false);
  image.magick(coder);
}

QSize Ping(const Magick::Blob& blob, const char* coder) {
  Magick::Image probe;
  SetCoder(probe, coder);
  probe.subRange(1);
  ReadTolerantly([&] { probe.ping(blob); });
  return SizeOf(probe);
}

// The composite and, for a layered file, its layers (the frames after the first).
void ReadAllFrames(const Magick::Blob& blob, const char* coder, ReadMonitor* monitor,
                   DecodedImage* out) {
  Magick::ReadOptions options;
  options.quiet(false);
  MagickCore::ImageInfo* info = options.imageInfo();
  monitor->Watch(info);
  std::strncpy(info->magick, coder, MagickPathExtent - 1);
  std::snprintf(info->filename, MagickPathExtent, "%s:", coder);
  std::list<Magick::Image> frames;
  ReadTolerantly([&] { Magick::readImages(&frames, blob, options); });
  if (frames.empty()) throw std::runtime_error("no image was loaded");
  frames.front().autoOrient();
  out->FileDepth = FileDepthOf(frames.front());
  out->Image = ToQImage(frames.front());
  for (auto frame = std::next(frames.begin()); frame != frames.end(); ++frame) {
    QString error;
    if (!WithinSizeLimits(SizeOf(*frame), &error)) throw std::runtime_error(error.toStdString());
    const Magick::Geometry page = frame->page();
    DecodedLayer layer;
    layer.Name = QString::fromStdString(frame->label());
    layer.Pos = QPoint(static_cast<int>(page.xOff()) * (page.xNegative() ? -1 : 1),
                       static_cast<int>(page.yOff()) * (page.yNegative() ? -1 : 1));
    frame->autoOrient();
    layer.Image = ToQImage(*frame);
    out->Layers.push_back(std::move(layer));
  }
}

// A picture whose pixels fail part of the way keeps the rows in place, the rest transparent,
// when they lie as stored (no orientation turns them).
void ReadComposite(const Magick::Blob& blob, const char* coder, ReadMonitor* monitor,
                   DecodedImage* out) {
  Magick::Image image;
  SetCoder(image, coder);
  image.subRange(1);
  monitor->Watch(image.imageInfo());
  int rowsRead = 0;
  try {
    ReadTolerantly([&] { image.read(blob); });
  } catch (const Magick::Exception&) {
    const auto orientation = image.orientation();
    const bool asStored = orientation == MagickCore::UndefinedOrientation ||
                          orientation == MagickCore::TopLeftOrientation;
    rowsRead = asStored ? monitor->RowsOf(image) : 0;
    if (rowsRead == 0) throw;
  }
  image.autoOrient();
  out->FileDepth = FileDepthOf(image);
  out->Image = ToQImage(image);
  if (rowsRead == 0) return;
  out->Image = std::move(out->Image).convertToFormat(QImage::Format_ARGB32);
  for (int y = rowsRead; y < out->Image.height(); ++y)
    std::memset(out->Image.scanLine(y), 0, static_cast<size_t>(out->Image.bytesPerLine()));
  out->Partial = true;
}

// A file whose layers cannot be decoded still gives its composite.
void ReadWithLayers(const Magick::Blob& blob, const char* coder, ReadMonitor* monitor,
                    DecodedImage* out) {
  try {
    ReadAllFrames(blob, coder, monitor, out);
  } catch (const std::exception&) {
    out->Layers.clear();
    ReadComposite(blob, coder, monitor, out);
  }
}

Magick::Image FromQImage(const QImage& image, Depth depth) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  Magick::Image out(static_cast<std::size_t>(argb.width()), static_cast<std::size_t>(argb.height()),
                    Argb32ByteMap(), Magick::CharPixel, argb.constBits());
  if (depth != Depth::Rgba32) out.matte(false);
  // Stated, so that Targa files say their rows run top down (as they are written).
  out.orientation(MagickCore::TopLeftOrientation);
  // The image holds no more colours than the depth allows, so the palette is exact.
  if (depth == Depth::Palette8 || depth == Depth::Palette4 || depth == Depth::Mono1)
    out.type(MagickCore::PaletteType);
  return out;
}

// Jpeg2000 is written losslessly; a palette PNG at the asked depth and compression level.
void ApplyOptions(Magick::Image& image, const char* coder, Depth depth, const IOParams& params) {
  const std::string name(coder);
  if (name == "JP2" || name == "J2K") image.quality(100);
  if (name == "PNG8") {
    image.quality(static_cast<std::size_t>(std::clamp(params.PNG_Compression, 0, 9) * 10 + 5));
    if (depth == Depth::Palette4) image.defineValue("png", "bit-depth", "4");
  }
}

// A PSD's composite of a picture with transparency is matted with white, as readers expect
// (they take the white out again); its one layer holds the colours and alpha exactly.
QImage MattedWithWhite(const QImage& argb) {
  QImage matted = argb.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < matted.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(matted.scanLine(y));
    for (int x = 0; x < matted.width(); ++x) {
      const int a = qAlpha(line[x]);
      const auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      line[x] = qRgba(mix(qRed(line[x])), mix(qGreen(line[x])), mix(qBlue(line[x])), a);
    }
  }
  return matted;
}

void WriteLayeredPsd(const QImage& argb, const Magick::Image& layer, Magick::Blob* blob) {
  std::list<Magick::Image> images{FromQImage(MattedWithWhite(argb), Depth::Rgba32), layer};
  images.front().magick("PSD");
  images.back().label("Layer 1");
  Magick::writeImages(images.begin(), images.end(), blob, true);
}

// Magick writes its cursors as icons (type 1, with planes and bit count where a cursor has its
// hot spot); made a cursor of type 2 with the hot spot at the top left.
void MakeCursor(QByteArray* icon) {
  if (icon->size() < 6) return;
  qToLittleEndian<quint16>(2, icon->data() + 2);
  const int count = qFromLittleEndian<quint16>(icon->constData() + 4);
  for (int i = 0; i < count && 6 + 16 * (i + 1) <= icon->size(); ++i) {
    qToLittleEndian<quint16>(0, icon->data() + 6 + 16 * i + 4);
    qToLittleEndian<quint16>(0, icon->data() + 6 + 16 * i + 6);
  }
}

// The encoders report each row they write.
MagickCore::MagickBooleanType ReportProgress(const char*, MagickCore::MagickOffsetType done,
                                             MagickSizeType span, void* client) {
  if (span > 0)
    (*static_cast<std::function<void(double)>*>(client))(static_cast<double>(done) /
                                                         static_cast<double>(span));
  return MagickCore::MagickTrue;
}

}  // namespace

namespace magickcodec {
void Initialize() {
  InitializeOnce();
}

SizeLimits Limits() {
  InitializeOnce();
  const MagickSizeType side =
      std::min(MagickCore::GetMagickResourceLimit(MagickCore::WidthResource),
               MagickCore::GetMagickResourceLimit(MagickCore::HeightResource));
  // The pixel cache lives in memory or, beyond that, on disk; one of the two must hold it.
  const MagickSizeType cache =
      std::max(MagickCore::GetMagickResourceLimit(MagickCore::MemoryResource),
               MagickCore::GetMagickResourceLimit(MagickCore::DiskResource));
  const MagickSizeType pixels = cache / sizeof(MagickCore::PixelPacket);
  return {static_cast<int>(std::min<MagickSizeType>(side, ImageIO::kMaxSide)),
          static_cast<qint64>(std::min<MagickSizeType>(pixels, ImageIO::kMaxPixels))};
}

bool Read(const QString& path, const char* coder, QSize headerSize, bool psdLayers,
          DecodedImage* out, QString* error, const DecodeProgress& progress) {
  QSize size = headerSize;
  try {
    InitializeOnce();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      *error = file.errorString();
      return false;
    }
    const QByteArray data = file.readAll();
    if (qstrcmp(coder, "PSD") == 0 && PsdCutShort(data)) {
      *error = QStringLiteral("the file is truncated");
      return false;
    }
    const Magick::Blob blob(data.constData(), static_cast<std::size_t>(data.size()));
    size = Ping(blob, coder);
    if (!WithinSizeLimits(size, Limits(), "opened", error)) return false;
    ReadMonitor monitor{progress};
    if (psdLayers && qstrcmp(coder, "PSD") == 0)
      ReadWithLayers(blob, coder, &monitor, out);
    else
      ReadComposite(blob, coder, &monitor, out);
    out->DecodedBy = Codec::Magick;
    return WithinSizeLimits(out->Image.size(), error);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    *error = Reason(e, size, "opened");
    return false;
  }
}

bool Encode(const QImage& image, const char* coder, Depth depth, const IOParams& params,
            const std::function<void(double)>& progress, QByteArray* out, QString* error) {
  try {
    InitializeOnce();
    if (!WithinSizeLimits(image.size(), Limits(), "saved", error)) return false;
    Magick::Image encoded = FromQImage(image, depth);
    encoded.quiet(true);
    encoded.magick(coder);
    ApplyOptions(encoded, coder, depth, params);
    if (progress)
      MagickCore::SetImageProgressMonitor(encoded.image(), ReportProgress,
                                          const_cast<std::function<void(double)>*>(&progress));
    Magick::Blob blob;
    if (qstrcmp(coder, "PSD") == 0 && depth == Depth::Rgba32)
      WriteLayeredPsd(image, encoded, &blob);
    else
      encoded.write(&blob);
    *out = QByteArray(static_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.length()));
    if (qstrcmp(coder, "CUR") == 0) MakeCursor(out);
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    *error = Reason(e, image.size(), "saved");
    return false;
  }
}

}  // namespace magickcodec
