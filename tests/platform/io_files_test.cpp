// Files a user meets, made in the test: GIF frames on their logical screen, icons of many
// entries, BMP headers of every size, oversized headers that a library's policy refuses, files
// of one format named as another, and files no decoder may see.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/io/codecs.h"
#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io_test_support.h"

namespace {

QByteArray U16(int v) {
  QByteArray b(2, '\0');
  qToLittleEndian<quint16>(static_cast<quint16>(v), b.data());
  return b;
}

QByteArray U32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian<quint32>(v, b.data());
  return b;
}

QByteArray U32BE(quint32 v) {
  QByteArray b(4, '\0');
  qToBigEndian<quint32>(v, b.data());
  return b;
}

class IoFiles : public ::testing::Test {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    return WriteFile(dir_.filePath(name), bytes);
  }
  // Loads with content detection, as the program does.
  LoadResult Load(const QString& name, const QByteArray& bytes) {
    return ImageIO::Load(Write(name, bytes), true);
  }
  QTemporaryDir dir_;
};

// ---- GIF ----

struct GifImage {
  QRect rect;
  std::vector<int> indices;  // row by row
  int transparent = -1;
  int delay = 0;
  int disposal = 0;
};

// The indices as LZW codes of the smallest width: the table gains an entry with every code but
// the first after a clear, and the width grows once it is full, so a clear code follows every
// clear - 2 literals.
QByteArray LzwData(const std::vector<int>& indices, int minimum) {
  const int clear = 1 << minimum;
  QByteArray bytes;
  quint32 buffer = 0;
  int count = 0;
  const auto put = [&](int code) {
    buffer |= static_cast<quint32>(code) << count;
    count += minimum + 1;
    while (count >= 8) {
      bytes.append(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      count -= 8;
    }
  };
  int sinceClear = 0;
  put(clear);
  for (int index : indices) {
    if (sinceClear == clear - 2) {
      put(clear);
      sinceClear = 0;
    }
    put(index);
    ++sinceClear;
  }
  if (sinceClear == clear - 2) put(clear);
  put(clear + 1);
  if (count > 0) bytes.append(static_cast<char>(buffer & 0xFF));
  QByteArray blocks(1, static_cast<char>(minimum));
  for (qsizetype at = 0; at < bytes.size(); at += 255) {
    const QByteArray block = bytes.mid(at, 255);
    blocks += static_cast<char>(block.size()) + block;
  }
  return blocks + '\0';
}

// A GIF89a with a four-colour global table: red, green, blue, white; or a GIF87a, whose images
// have no graphic control (no delay, disposal or transparency).
QByteArray Gif(QSize screen, int background, const std::vector<GifImage>& images,
               bool version87 = false) {
  QByteArray gif = (version87 ? "GIF87a" : "GIF89a") + U16(screen.width()) + U16(screen.height());
  gif += static_cast<char>(0x81);  // global table of 4 entries
  gif += static_cast<char>(background);
  gif += '\0';
  gif += QByteArray::fromHex(
      "ff0000"
      "00ff00"
      "0000ff"
      "ffffff");
  for (const GifImage& image : images) {
    const int flags = image.disposal << 2 | (image.transparent >= 0 ? 1 : 0);
    if (!version87)
      gif += QByteArray::fromHex("21f904") + static_cast<char>(flags) + U16(image.delay) +
             static_cast<char>(std::max(image.transparent, 0)) + '\0';
    gif += static_cast<char>(0x2C) + U16(image.rect.x()) + U16(image.rect.y()) +
           U16(image.rect.width()) + U16(image.rect.height()) + '\0';
    gif += LzwData(image.indices, 2);
  }
  return gif + static_cast<char>(0x3B);
}

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kWhite = 0xFFFFFFFF;

std::vector<int> Filled(QSize size, int index) {
  return std::vector<int>(static_cast<size_t>(size.width() * size.height()), index);
}

TEST_F(IoFiles, GifImageSmallerThanItsScreenWithTransparencyLeavesTheRestTransparent) {
  std::vector<int> indices = Filled(QSize(3, 2), 0);
  indices[1] = 3;  // the transparent index: shows what is below
  const LoadResult r = Load("small.gif", Gif(QSize(8, 5), 2, {{QRect(2, 1, 3, 2), indices, 3}}));
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.DecodedBy, Codec::OwnGif);
  ASSERT_EQ(r.Image.Rect().size(), QSize(8, 5));
  EXPECT_EQ(r.Image.Pixel(2, 1), kRed);
  EXPECT_EQ(r.Image.Alpha(3, 1), 0);
  EXPECT_EQ(r.Image.Alpha(0, 0), 0);
  EXPECT_EQ(r.Image.Alpha(7, 4), 0);
  EXPECT_EQ(r.BitsPerSample * r.SamplesPerPixel, 32);
}

TEST_F(IoFiles, GifWithoutTransparencyShowsTheBackgroundColourAroundItsImage) {
  const LoadResult r =
      Load("opaque.gif", Gif(QSize(6, 4), 2, {{QRect(1, 1, 2, 2), Filled(QSize(2, 2), 1)}}));
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.Image.Pixel(1, 1), kGreen);
  EXPECT_EQ(r.Image.Pixel(0, 0), kBlue);
  EXPECT_EQ(r.Image.Pixel(5, 3), kBlue);
  EXPECT_FALSE(r.Image.HasAlphaChannel());
}

// The first frame ends with the first image that has a delay; what follows is not shown.
TEST_F(IoFiles, GifFrameOfTwoImagesShowsBoth) {
  const QByteArray gif = Gif(QSize(4, 2), 3,
                             {{QRect(0, 0, 2, 2), Filled(QSize(2, 2), 0)},
                              {QRect(2, 0, 2, 2), Filled(QSize(2, 2), 1), -1, 10},
                              {QRect(0, 0, 4, 2), Filled(QSize(4, 2), 2), -1, 10}});
  const LoadResult r = Load("frame.gif", gif);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.Image.Pixel(0, 0), kRed);
  EXPECT_EQ(r.Image.Pixel(3, 1), kGreen);
}

// A GIF87a has no delays to group its images into frames: each image is a frame, and the
// picture is the first, as ImageMagick shows it.
TEST_F(IoFiles, Gif87aAnimationOpensOnItsFirstImage) {
  const std::vector<GifImage> images = {{QRect(0, 0, 3, 2), Filled(QSize(3, 2), 0)},
                                        {QRect(0, 0, 3, 2), Filled(QSize(3, 2), 2)}};
  const LoadResult r = Load("animation87.gif", Gif(QSize(3, 2), 3, images, true));
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.Image.Pixel(2, 1), kRed);
  EXPECT_EQ(MaxChannelDifference(r.Image.ToImage(),
                                 ReadBackWithImageMagick(dir_.filePath("animation87.gif"))),
            0);
}

TEST_F(IoFiles, GifImagesAreDisposedOfAsTheyAskWithinTheFirstFrame) {
  const QByteArray gif = Gif(QSize(4, 1), 3,
                             {{QRect(0, 0, 2, 1), Filled(QSize(2, 1), 0), -1, 0, 2},
                              {QRect(1, 0, 2, 1), Filled(QSize(2, 1), 1), -1, 0, 3},
                              {QRect(3, 0, 1, 1), Filled(QSize(1, 1), 2), -1, 5}});
  const LoadResult r = Load("disposal.gif", gif);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.Image.Pixel(0, 0), kWhite);  // red was restored to the background
  EXPECT_EQ(r.Image.Pixel(1, 0), kWhite);  // green was restored to what was before it
  EXPECT_EQ(r.Image.Pixel(2, 0), kWhite);
  EXPECT_EQ(r.Image.Pixel(3, 0), kBlue);
}

TEST_F(IoFiles, GifImageBeyondItsScreenEnlargesThePicture) {
  const LoadResult r =
      Load("beyond.gif", Gif(QSize(2, 2), 3, {{QRect(1, 1, 3, 2), Filled(QSize(3, 2), 0)}}));
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.Image.Rect().size(), QSize(4, 3));
  EXPECT_EQ(r.Image.Pixel(3, 2), kRed);
}

// GIFs as ImageMagick writes them, interlaced and animated: ours decodes the first frame as
// ImageMagick does.
TEST_F(IoFiles, GifAsImageMagickDecodesIt) {
  const QString photo = TestData("misc/hopper.png");
  const QString interlaced = dir_.filePath("interlaced.gif");
  const QString animated = dir_.filePath("animated.gif");
  ASSERT_TRUE(Convert({photo, "-interlace", "GIF", interlaced}));
  ASSERT_TRUE(Convert(
      {"-delay", "10", photo, "-delay", "10", "(", photo, "-negate", ")", "-loop", "0", animated}));
  for (const QString& path : {interlaced, animated}) {
    const LoadResult r = ImageIO::Load(path, true);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(MaxChannelDifference(r.Image.ToImage(), ReadBackWithImageMagick(path)), 0);
  }
}

// ---- Icons and cursors ----

// A device-independent bitmap entry of `bits` bits (4 or 32), every pixel one colour, with an
// all-opaque mask.
QByteArray BitmapEntry(int side, int bits, QRgb colour) {
  QByteArray dib = U32(40) + U32(static_cast<quint32>(side)) + U32(static_cast<quint32>(2 * side));
  dib += U16(1) + U16(bits) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0);
  const int stride = (side * bits + 31) / 32 * 4;
  if (bits == 4) {
    dib += QByteArray::fromHex("00000000");
    dib += static_cast<char>(qBlue(colour)) + QByteArray(1, static_cast<char>(qGreen(colour))) +
           QByteArray(1, static_cast<char>(qRed(colour))) + '\0';
    dib += QByteArray(14 * 4, '\0');
    dib += QByteArray(stride * side, '\x11');
  } else {
    QByteArray pixel(4, '\0');
    pixel[0] = static_cast<char>(qBlue(colour));
    pixel[1] = static_cast<char>(qGreen(colour));
    pixel[2] = static_cast<char>(qRed(colour));
    pixel[3] = static_cast<char>(qAlpha(colour));
    dib += pixel.repeated(side * side);
  }
  return dib + QByteArray((side + 31) / 32 * 4 * side, '\0');
}

QByteArray PngEntry(int side, QRgb colour) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes;
}

// An icon (type 1) or cursor (type 2) of the entries, in that order; the directory states each
// entry's size and depth, 0 for 256.
QByteArray Icon(int type, const std::vector<std::pair<int, QByteArray>>& entries) {
  QByteArray icon = U16(0) + U16(type) + U16(static_cast<int>(entries.size()));
  qint64 offset = 6 + 16 * static_cast<qint64>(entries.size());
  QByteArray data;
  for (const auto& [side, entry] : entries) {
    icon += static_cast<char>(side & 0xFF) + QByteArray(1, static_cast<char>(side & 0xFF)) +
            QByteArray(2, '\0') + U16(1) + U16(32) + U32(static_cast<quint32>(entry.size())) +
            U32(static_cast<quint32>(offset + data.size()));
    data += entry;
  }
  return icon + data;
}

TEST_F(IoFiles, IconOpensItsLargestEntryAtItsHighestDepth) {
  for (const int type : {1, 2}) {
    SCOPED_TRACE(type);
    const QByteArray icon = Icon(type, {{16, BitmapEntry(16, 4, kRed)},
                                        {48, BitmapEntry(48, 4, kGreen)},
                                        {128, BitmapEntry(128, 32, 0x80102030)},
                                        {256, PngEntry(256, 0xFF405060)},
                                        {48, BitmapEntry(48, 32, kBlue)}});
    const LoadResult r = Load(type == 1 ? "sizes.ico" : "sizes.cur", icon);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.FileType, type == 1 ? formats::kIco : formats::kCur);
    EXPECT_EQ(r.DecodedBy, Codec::OwnIcon);
    EXPECT_EQ(r.Image.Rect().size(), QSize(256, 256));
    EXPECT_EQ(r.Image.Pixel(100, 100), 0xFF405060u);
    const LoadResult smaller =
        Load("smaller.ico", Icon(type, {{48, BitmapEntry(48, 4, kGreen)},
                                        {128, BitmapEntry(128, 32, 0x80102030)},
                                        {48, BitmapEntry(48, 32, kBlue)}}));
    ASSERT_TRUE(smaller.Ok) << smaller.Error.toStdString();
    EXPECT_EQ(smaller.Image.Pixel(0, 0), 0x80102030u);
    const LoadResult deeper =
        Load("deeper.ico",
             Icon(type, {{48, BitmapEntry(48, 4, kGreen)}, {48, BitmapEntry(48, 32, kBlue)}}));
    ASSERT_TRUE(deeper.Ok) << deeper.Error.toStdString();
    EXPECT_EQ(deeper.Image.Pixel(0, 0), kBlue);
  }
}

// ---- BMP ----

// A 2 x 1 top-down BMP of 32 bits with bit fields (alpha in the top byte), with a header of
// headerSize bytes: the masks follow its first 40 bytes (the 52-byte header has no room for
// the alpha mask).
QByteArray Bmp32WithMasks(int headerSize) {
  QByteArray header = U32(static_cast<quint32>(headerSize)) + U32(2) +
                      U32(static_cast<quint32>(-1)) + U16(1) + U16(32) + U32(3) + U32(8) +
                      U32(2835) + U32(2835) + U32(0) + U32(0);
  const QByteArray masks = U32(0x00FF0000) + U32(0x0000FF00) + U32(0x000000FF) + U32(0xFF000000);
  header = (header + masks).leftJustified(headerSize, '\0', true);
  const QByteArray pixels = QByteArray::fromHex(
      "30201080"
      "605040ff");
  const quint32 offset = static_cast<quint32>(14 + header.size());
  return "BM" + U32(offset + static_cast<quint32>(pixels.size())) + U32(0) + U32(offset) + header +
         pixels;
}

TEST_F(IoFiles, BmpOfEveryHeaderSizeWithBitFieldsOpens) {
  for (const int size : {52, 56, 108, 124}) {
    SCOPED_TRACE(size);
    const LoadResult r = Load("masks.bmp", Bmp32WithMasks(size));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Image.Pixel(0, 0), qRgba(0x10, 0x20, 0x30, size == 52 ? 255 : 0x80));
    EXPECT_EQ(r.Image.Pixel(1, 0), qRgba(0x40, 0x50, 0x60, 255));
  }
}

TEST(IoFilesBmpSuite, HeadersOf52And56BytesMatchTheirReference) {
  const struct {
    const char* file;
    const char* reference;
  } cases[] = {{"bmpsuite/q/rgba32h56.bmp", "bmpsuite/html/rgba32.png"},
               {"bmpsuite/q/rgb32h52.bmp", "bmpsuite/html/rgb24.png"}};
  for (const auto& c : cases) {
    const LoadResult r = ImageIO::Load(TestData(c.file), true);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(MaxChannelDifference(r.Image.ToImage(), QImage(TestData(c.reference))), 0) << c.file;
  }
}

// ---- Size limits ----

// An RGB PSD without layers, its pixels raw and black.
QByteArray PsdHeader(int width, int height) {
  QByteArray psd = "8BPS" + QByteArray::fromHex("0001") + QByteArray(6, '\0');
  psd += QByteArray::fromHex("0003") + U32BE(static_cast<quint32>(height)) +
         U32BE(static_cast<quint32>(width)) + QByteArray::fromHex("00080003");
  return psd + U32BE(0) + U32BE(0) + U32BE(0) + QByteArray::fromHex("0000");
}

QByteArray Psd(int width, int height) {
  return PsdHeader(width, height) + QByteArray(qsizetype{width} * height * 3, '\0');
}

// Where the system's policy holds Magick's coders below our limits, the message names the size
// and the real limit; where it does not, the file opens (or, with its pixels left out, is
// refused as truncated).
TEST_F(IoFiles, PsdBeyondThePolicyOpensOrIsRefusedWithTheRealLimit) {
  const SizeLimits limits = magickcodec::Limits();
  const QString wide = Write("wide.psd", Psd(20000, 50));
  const LoadResult r = ImageIO::Load(wide, true);
  if (limits.maxSide >= 20000) {
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Image.Width(), 20000);
  } else {
    EXPECT_EQ(r.Error,
              QDir::toNativeSeparators(wide) +
                  QString(": the image is 20000 × 50 pixels; this format can be opened up to "
                          "%1 pixels a side")
                      .arg(limits.maxSide));
  }
  const QString large = Write("large.psd", PsdHeader(12000, 12000));
  const LoadResult l = ImageIO::Load(large, true);
  EXPECT_FALSE(l.Ok);
  if (limits.maxPixels < 12000LL * 12000) {
    EXPECT_EQ(l.Error,
              QDir::toNativeSeparators(large) +
                  QString(": the image is 12000 × 12000 pixels; this format can be opened up "
                          "to %1 megapixels")
                      .arg(limits.maxPixels / (1024 * 1024)));
  } else {
    EXPECT_TRUE(l.Error.endsWith(": the file is truncated")) << l.Error.toStdString();
  }
}

// A grey TIFF of one strip, with the GeoTIFF key directory that map makers add.
QByteArray GeoTiff(int width, int height) {
  struct Entry {
    int tag, type, count;
    quint32 value;
  };
  const quint32 pixelsAt = 8 + 2 + 10 * 12 + 4 + 8;
  const std::vector<Entry> entries = {{256, 4, 1, static_cast<quint32>(width)},
                                      {257, 4, 1, static_cast<quint32>(height)},
                                      {258, 3, 1, 8},
                                      {259, 3, 1, 1},
                                      {262, 3, 1, 1},
                                      {273, 4, 1, pixelsAt},
                                      {277, 3, 1, 1},
                                      {278, 4, 1, static_cast<quint32>(height)},
                                      {279, 4, 1, static_cast<quint32>(width * height)},
                                      {34735, 3, 4, pixelsAt - 8}};
  QByteArray tiff = "II*" + QByteArray(1, '\0') + U32(8) + U16(static_cast<int>(entries.size()));
  for (const Entry& e : entries)
    tiff += U16(e.tag) + U16(e.type) + U32(static_cast<quint32>(e.count)) +
            (e.type == 3 && e.count == 1 ? U16(static_cast<int>(e.value)) + U16(0) : U32(e.value));
  tiff += U32(0) + U16(1) + U16(1) + U16(0) + U16(0);  // the key directory: version 1, no keys
  return tiff + QByteArray(qsizetype{width} * height, '\x80');
}

// Very wide, and cut short: each opens or is refused with the reason, and the program goes on.
TEST_F(IoFiles, WideAndTruncatedGeoTiffsAreReadByOneLibraryOnly) {
  const QString wide = Write("wide.tif", GeoTiff(20000, 2));
  const LoadResult r = ImageIO::Load(wide, true);
  const SizeLimits limits = magickcodec::Limits();
  if (limits.maxSide >= 20000) {
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Image.Pixel(19999, 1), qRgb(0x80, 0x80, 0x80));
  } else {
    EXPECT_EQ(r.Error,
              QDir::toNativeSeparators(wide) +
                  QString(": the image is 20000 × 2 pixels; this format can be opened up to "
                          "%1 pixels a side")
                      .arg(limits.maxSide));
  }
  const QByteArray small = GeoTiff(300, 20);
  const QString cut = Write("cut.tif", small.left(small.size() / 2));
  const LoadResult truncated = ImageIO::Load(cut, true);
  EXPECT_FALSE(truncated.Ok);
  EXPECT_TRUE(truncated.Error.contains("truncated")) << truncated.Error.toStdString();
  const LoadResult whole = ImageIO::Load(Write("whole.tif", small), true);
  ASSERT_TRUE(whole.Ok) << whole.Error.toStdString();
  EXPECT_EQ(whole.DecodedBy, Codec::Magick);
  EXPECT_EQ(whole.Image.Pixel(299, 19), qRgb(0x80, 0x80, 0x80));
}

TEST_F(IoFiles, HeadersClaimingHugeSizesAreRefusedFromTheHeader) {
  // The extended WebP header: 24-bit width and height less one.
  const QByteArray webp = "RIFF" + U32(30) + "WEBPVP8X" + U32(10) + QByteArray(4, '\0') +
                          QByteArray::fromHex("f40000") + QByteArray::fromHex("ffffff");
  const QString path = Write("tall.webp", webp);
  const LoadResult r = ImageIO::Load(path, true);
  ASSERT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, QDir::toNativeSeparators(path) +
                         ": the image is 245 × 16777216 pixels; at most 32768 are allowed in "
                         "either direction");
}

// ---- Truncated files ----

// Half a download of each format: opened as far as it goes where the decoder keeps the rows it
// read (PNG, GIF, JPEG), else refused as truncated or damaged, never with a reason that blames
// something else (memory, an unknown format).
TEST_F(IoFiles, TruncatedFilesSayTheyAreTruncated) {
  // Noise, so that the compressed formats hold several pieces of image data.
  QImage image(128, 96, QImage::Format_ARGB32);
  quint32 noise = 1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      noise = noise * 1664525u + 1013904223u;
      image.setPixel(x, y, (noise & 0x00FFFFFFu) | static_cast<quint32>(128 + x) << 24);
    }
  IOParams params;
  for (const char* extension :
       {"tif", "psd", "png", "gif", "jpg", "tga", "pcx", "bmp", "ico", "webp", "jp2", "ppm"}) {
    SCOPED_TRACE(extension);
    const QString whole = dir_.filePath(QString("whole.") + extension);
    QString error;
    ASSERT_TRUE(ImageIO::Save(whole, Bitmap::FromImage(image), params, &error))
        << error.toStdString();
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString path = Write(QString("half.") + extension, bytes.left(bytes.size() * 6 / 10));
    const LoadResult r = ImageIO::Load(path, true);
    const bool partly = QStringList{"png", "gif", "jpg"}.contains(extension);
    ASSERT_EQ(r.Ok, partly) << r.Error.toStdString();
    if (partly) {
      EXPECT_TRUE(r.Damaged);
      EXPECT_GT(r.Image.Alpha(0, 0), 0);
      EXPECT_EQ(r.Image.Alpha(0, image.height() - 1), 0);
      continue;
    }
    EXPECT_TRUE(r.Error.contains("truncated") || r.Error.contains("damaged"))
        << r.Error.toStdString();
  }
}

// ---- Content and names ----

TEST_F(IoFiles, FilesOfNoKnownFormatSaySo) {
  const QStringList names = {"garbage.png", "garbage", "garbage.dat", "garbage.tga"};
  for (const QString& name : names) {
    const QString path = Write(name, QByteArray(300, 'z'));
    const LoadResult r = ImageIO::Load(path, true);
    EXPECT_FALSE(r.Ok);
    if (name.endsWith(".tga")) continue;  // Targa has no signature: its own reader says why
    EXPECT_EQ(r.Error, QDir::toNativeSeparators(path) + ": not an image file of a known format");
  }
  const QString metafile = Write("drawing.wmf", QByteArray::fromHex("d7cdc69a0000") + "zzzz");
  EXPECT_EQ(ImageIO::Load(metafile, true).Error,
            QDir::toNativeSeparators(metafile) + ": Windows Metafile files cannot be opened");
}

// A file of one format under another's extension opens as what it is.
TEST_F(IoFiles, ContentOfAnotherFormatWinsOverTheExtension) {
  QFile png(TestData("misc/hopper.png"));
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  const QByteArray bytes = png.readAll();
  for (const char* name : {"png.tif", "png.psd", "png.gif", "png.wmf", "png.tga"}) {
    const LoadResult r = Load(name, bytes);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.FileType, formats::kPng) << name;
    EXPECT_EQ(r.DecodedBy, Codec::OwnPng);
  }
}

// Watches a file for being opened while it lives.
class OpenWatch {
 public:
  explicit OpenWatch(const QString& path) : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch() { close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool Opened() const {
    char events[4096];
    return read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

// Vector, script and document formats never reach a decoder: an SVG named as a PNG that
// refers to a local file is refused, and the file it refers to is never opened.
TEST_F(IoFiles, SvgNamedAsAnImageReachesNoDecoder) {
  const QString secret = Write("secret.png", QByteArray(100, 's'));
  const QByteArray svg =
      "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">"
      "<image xlink:href=\"file://" +
      QFile::encodeName(secret) + "\" width=\"10\" height=\"10\"/></svg>";
  for (const char* name :
       {"drawing.png", "drawing.jpg", "drawing.tif", "drawing.psd", "drawing.svg", "drawing"}) {
    SCOPED_TRACE(name);
    const QString path = Write(name, svg);
    const OpenWatch watch(secret);
    const LoadResult r = ImageIO::Load(path, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, QDir::toNativeSeparators(path) + ": not an image file of a known format");
    EXPECT_FALSE(watch.Opened());
  }
}

// Even asked by name, Magick runs none of its coders outside the table: vector, script and
// text coders are closed, PNG (which only the icon writer needs) reads nothing, and the file an
// SVG refers to is never opened.
TEST_F(IoFiles, MagickRunsNoCoderOutsideTheTable) {
  const QString secret = Write("secret.png", QByteArray(100, 's'));
  const QString svg = Write("drawing.svg",
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" "
                            "height=\"4\"><image href=\"file://" +
                                QFile::encodeName(secret) + "\"/></svg>");
  for (const char* coder : {"SVG", "MSVG", "MVG", "MSL", "TXT", "XC", "PNG"}) {
    SCOPED_TRACE(coder);
    const OpenWatch watch(secret);
    DecodedImage decoded;
    QString error;
    EXPECT_FALSE(magickcodec::Read(svg, coder, QSize(), false, &decoded, &error));
    EXPECT_TRUE(error.contains("not allowed by the security policy")) << error.toStdString();
    EXPECT_FALSE(watch.Opened());
  }
}

}  // namespace

namespace {

// A format with a side limit of its own refuses a larger picture before encoding it, and
// writes the size as every message does.
TEST_F(IoFiles, AFormatsOwnSideLimitIsGivenAsASize) {
  const QString path = dir_.filePath("wide.ico");
  QString error;
  EXPECT_FALSE(ImageIO::Save(path, Bitmap(300, 10), IOParams(), &error));
  EXPECT_EQ(error,
            QDir::toNativeSeparators(path) + ": Windows Icon images are at most 256 × 256 pixels");
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
