#include <Magick++.h>

#include <QtEndian>
#include <cstring>
#include <list>
#include <mutex>

#include "platform/io/codecs.h"

namespace {

// Resource limits keep a hostile file from exhausting memory: beyond the memory and map
// limits the pixel cache goes to disk, and beyond the disk limit reading fails. The size
// limits refuse what ImageIO refuses anyway. No time limit: ImageMagick measures it from
// the start of the process and ends the process when it runs out.
void InitializeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Magick::InitializeMagick(nullptr);
    constexpr MagickCore::MagickSizeType kMiB = 1024 * 1024;
    Magick::ResourceLimits::memory(1024 * kMiB);
    Magick::ResourceLimits::map(2048 * kMiB);
    Magick::ResourceLimits::disk(4096 * kMiB);
    Magick::ResourceLimits::width(32768);
    Magick::ResourceLimits::height(32768);
    Magick::ResourceLimits::listLength(4096);
  });
}

// Magick's messages read "program: reason `file' @ location"; keep the reason.
QString Reason(const std::exception& e) {
  QString text = QString::fromLocal8Bit(e.what());
  const qsizetype colon = text.indexOf(": ");
  if (colon >= 0) text = text.mid(colon + 2);
  const qsizetype quote = text.indexOf(" `");
  if (quote >= 0) text = text.left(quote);
  return text.trimmed().isEmpty() ? QStringLiteral("the file cannot be decoded") : text.trimmed();
}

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
  if (!HoldsRgbValues(image)) image.colorSpace(MagickCore::sRGBColorspace);
  const bool alpha = image.matte();
  if (!alpha) image.matte(true);
  const auto width = image.columns();
  const auto height = image.rows();
  QImage out(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
  if (out.isNull()) throw std::runtime_error("not enough memory for the image");
  image.write(0, 0, width, height, Argb32ByteMap(), Magick::CharPixel, out.bits());
  if (!alpha) out.reinterpretAsFormat(QImage::Format_RGB32);
  return out;
}

void SetCoder(Magick::Image& image, const char* coder) {
  if (coder) image.magick(coder);
}

// The size of the first image, and the coder that reads it (found by content without coder).
std::string Ping(const Magick::Blob& blob, const char* coder, QSize* size) {
  Magick::Image probe;
  probe.quiet(true);
  probe.subRange(1);
  SetCoder(probe, coder);
  probe.ping(blob);
  *size = QSize(static_cast<int>(std::min<std::size_t>(probe.columns(), INT_MAX)),
                static_cast<int>(std::min<std::size_t>(probe.rows(), INT_MAX)));
  return probe.magick();
}

// The composite and, for a layered file, its layers (the frames after the first).
void ReadAllFrames(const Magick::Blob& blob, const char* coder, DecodedImage* out) {
  Magick::ReadOptions options;
  options.quiet(true);
  std::strncpy(options.imageInfo()->magick, coder, MagickPathExtent - 1);
  std::list<Magick::Image> frames;
  Magick::readImages(&frames, blob, options);
  if (frames.empty()) throw std::runtime_error("the file holds no image");
  frames.front().autoOrient();
  out->FileDepth = FileDepthOf(frames.front());
  out->Image = ToQImage(frames.front());
  for (auto frame = std::next(frames.begin()); frame != frames.end(); ++frame) {
    QString error;
    if (!WithinSizeLimits(
            QSize(static_cast<int>(frame->columns()), static_cast<int>(frame->rows())), &error))
      throw std::runtime_error(error.toStdString());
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

void ReadComposite(const Magick::Blob& blob, const char* coder, DecodedImage* out) {
  Magick::Image image;
  image.quiet(true);
  image.subRange(1);
  SetCoder(image, coder);
  image.read(blob);
  image.autoOrient();
  out->FileDepth = FileDepthOf(image);
  out->Image = ToQImage(image);
}

// A file whose layers cannot be decoded still gives its composite.
void ReadWithLayers(const Magick::Blob& blob, const char* coder, DecodedImage* out) {
  try {
    ReadAllFrames(blob, coder, out);
  } catch (const std::exception&) {
    out->Layers.clear();
    ReadComposite(blob, coder, out);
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

}  // namespace

namespace magickcodec {

bool Read(const QByteArray& data, const char* coder, bool psdLayers, DecodedImage* out,
          QString* error) {
  try {
    InitializeOnce();
    const Magick::Blob blob(data.constData(), static_cast<std::size_t>(data.size()));
    QSize size;
    const std::string found = Ping(blob, coder, &size);
    if (!coder) {
      out->Format = formats::ByCodecName(Codec::Magick, QString::fromStdString(found));
      if (!out->Format) {
        *error = QStringLiteral("unknown image format");
        return false;
      }
    }
    if (!WithinSizeLimits(size, error)) return false;
    const std::string name = coder ? coder : out->Format->ReadName;
    if (psdLayers && name == "PSD")
      ReadWithLayers(blob, name.c_str(), out);
    else
      ReadComposite(blob, name.c_str(), out);
    return WithinSizeLimits(out->Image.size(), error);
  } catch (const std::exception& e) {
    *error = Reason(e);
    return false;
  }
}

bool Encode(const QImage& image, const char* coder, Depth depth, const IOParams& params,
            QByteArray* out, QString* error) {
  try {
    InitializeOnce();
    Magick::Image encoded = FromQImage(image, depth);
    encoded.quiet(true);
    encoded.magick(coder);
    ApplyOptions(encoded, coder, depth, params);
    Magick::Blob blob;
    encoded.write(&blob);
    *out = QByteArray(static_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.length()));
    return true;
  } catch (const std::exception& e) {
    *error = Reason(e);
    return false;
  }
}

}  // namespace magickcodec
