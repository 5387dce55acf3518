// JPEG and PNG files decoded band by band straight into the bitmap: the same pixels as Qt's
// reader for every kind of file, and broken or oversized files refused.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include "platform/io/codecs.h"
#include "platform/io/image_io.h"
#include "platform/io_test_support.h"

namespace {

using Reader = bool (*)(const QString&, DecodedImage*, QString*, const DecodeProgress&);

// Only a name ending in exactly ".png" goes to the PNG decoder; every other path goes to the JPEG
// decoder, so a fixture must be saved under the extension of what it holds.
Reader ReaderFor(const QString& path) {
  return path.endsWith(".png") ? pngcodec::Read : jpegcodec::Read;
}

// Splits paths as ReaderFor does, so the two must change together: the tests compare this value
// with DecodedBy to prove which decoder did the work.
Codec CodecFor(const QString& path) {
  return path.endsWith(".png") ? Codec::OwnPng : Codec::OwnJpeg;
}

// Qt's reading, turned upright by an EXIF orientation as ours is.
QImage QtReads(const QString& path) {
  QImageReader reader(path);
  // Without this QImageReader returns the pixels as stored, and a file with orientation 6 would
  // differ from ours in size already.
  reader.setAutoTransform(true);
  return reader.read();
}

// "" when both hold the same ARGB32 pixels, else where and how they first differ. Colours under
// alpha 0 in both do not count: ours keeps the file's, Qt drops them for some kinds of file.
std::string FirstDifference(const QImage& ours, const QImage& qt) {
  // One common format lets whole pixels be compared as integers. It also gives opaque images an
  // alpha of 255, so a missing or needless alpha channel does not show here; tests that care
  // compare HasAlphaChannel separately.
  const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
  const QImage b = qt.convertToFormat(QImage::Format_ARGB32);
  // Must come before the loops, which use a's size to read from b as well. Two null images would
  // count as equal, so callers first assert that our decoding succeeded.
  if (a.size() != b.size()) return "sizes differ";
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      // The OR of the alphas is 0 only when both are 0; alpha 0 against alpha 1 is still reported
      // as a difference.
      if (a.pixel(x, y) == b.pixel(x, y) || (qAlpha(a.pixel(x, y)) | qAlpha(b.pixel(x, y))) == 0)
        continue;
      return QString("(%1, %2): ours %3, Qt's %4")
          .arg(x)
          .arg(y)
          .arg(a.pixel(x, y), 8, 16, QChar('0'))
          .arg(b.pixel(x, y), 8, 16, QChar('0'))
          .toStdString();
    }
  }
  return "";
}

// Smooth ramps with some texture and, for alpha, every alpha value.
QImage Pattern(QSize size, QImage::Format format) {
  // Always painted with alpha, then converted at the end, so that RGB32 drops the alpha and
  // Grayscale8 reduces the colours to grey. The pixel at (10, 20), for example, is red 50, green
  // 100, blue 28, alpha 70.
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y,
                     qRgba((x * 3 + y) & 255, (y * 5) & 255, (x * y / 7) & 255, (x + y * 3) & 255));
  }
  return image.convertToFormat(format);
}

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // JPEG loses detail at this quality, so the tests compare two decodings of the same bytes and
  // not a decoding with the image passed in here.
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return bytes;
}

// How a fixture is written and what must come back. The extension picks the encoder and, through
// the file's name, the decoder and the codec that is expected.
struct Kind {
  const char* name;
  const char* extension;
  QImage::Format format;
  bool progressive;
  bool orientationTag;  // an EXIF orientation of 6: the picture opens turned upright
  Depth depth;
};

const Kind kKinds[] = {
    {"jpeg colour", "jpg", QImage::Format_RGB32, false, false, Depth::Rgb24},
    {"jpeg grey", "jpg", QImage::Format_Grayscale8, false, false, Depth::Palette8},
    {"jpeg progressive", "jpg", QImage::Format_RGB32, true, false, Depth::Rgb24},
    {"jpeg turned by its tag", "jpg", QImage::Format_RGB32, false, true, Depth::Rgb24},
    {"png colour", "png", QImage::Format_RGB32, false, false, Depth::Rgb24},
    {"png alpha", "png", QImage::Format_ARGB32, false, false, Depth::Rgba32},
    {"png grey", "png", QImage::Format_Grayscale8, false, false, Depth::Palette8},
};

// Band and tile boundaries: one pixel, one whole tile, and sizes off the 64-pixel grid.
const QSize kSizes[] = {{1, 1}, {64, 64}, {63, 130}, {200, 129}};

// The directory is a member so that the fixture file outlives Written and is removed when the test
// ends.
class IoDecodeBands : public ::testing::TestWithParam<std::tuple<Kind, QSize>> {
 protected:
  // The orientation tag is added to the bytes after encoding; the stored pixels are not turned,
  // which leaves the turning to the readers.
  QString Written(const Kind& kind, QSize size) {
    const QByteArray bytes =
        Encoded(Pattern(size, kind.format), QString(kind.extension) == "png" ? "png" : "jpeg",
                kind.progressive);
    return WriteFile(dir_.filePath(QString("fixture.") + kind.extension),
                     kind.orientationTag ? WithOrientationTag(bytes) : bytes);
  }
  QTemporaryDir dir_;
};

// Decodes the same file twice, first by the codec's own Read and then through ImageIO::Load, and
// holds both against one reading by Qt, so a failure in the second half alone points at the layer
// above the codec.
TEST_P(IoDecodeBands, GiveQtsPixelsAndTheFileDepth) {
  const auto [kind, size] = GetParam();
  SCOPED_TRACE(kind.name);
  const QString path = Written(kind, size);
  // Checks the fixture itself: if the tag had not been written, neither reader would turn the
  // picture and the case would pass without testing anything.
  ASSERT_EQ(QImageReader(path).transformation(), kind.orientationTag
                                                     ? QImageIOHandler::TransformationRotate90
                                                     : QImageIOHandler::TransformationNone);
  const QImage qt = QtReads(path);
  ASSERT_EQ(qt.size(), kind.orientationTag ? size.transposed() : size);

  DecodedImage decoded;
  QString error;
  ASSERT_TRUE(ReaderFor(path)(path, &decoded, &error, {})) << error.toStdString();
  // Equal pixels alone would not show whose decoder ran.
  EXPECT_EQ(decoded.DecodedBy, CodecFor(path));
  EXPECT_EQ(FirstDifference(decoded.Pixels.ToImage(), qt), "");
  EXPECT_EQ(decoded.Pixels.HasAlphaChannel(), qt.hasAlphaChannel());
  EXPECT_EQ(decoded.FileDepth, kind.depth);

  const LoadResult loaded = ImageIO::Load(path, false);
  ASSERT_TRUE(loaded.Ok) << loaded.Error.toStdString();
  EXPECT_EQ(FirstDifference(loaded.Image.ToImage(), qt), "");
  EXPECT_EQ(loaded.Image.HasAlphaChannel(), qt.hasAlphaChannel());
  EXPECT_EQ(loaded.FileType, QString(kind.extension) == "png" ? formats::kPng : formats::kJpeg);
  // Load reports bits and samples instead of a Depth, so the pair is turned back into one before
  // comparing.
  EXPECT_EQ(formats::DepthOf(loaded.BitsPerSample, loaded.SamplesPerPixel), kind.depth);
}

// Seven kinds by four sizes give 28 tests; a new kind adds four.
INSTANTIATE_TEST_SUITE_P(KindsAndSizes, IoDecodeBands,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(kSizes)));

// Qt ignores the transparent colour of 16-bit files; those are checked against the reference
// pixels of the suite instead (IoReadPngSuite).
bool QtIgnoresTheKey(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray start = file.read(1 << 16);
  // Byte 24 is the bit depth in the PNG header: 8 bytes of signature, 4 of length, 4 of type, 4 of
  // width and 4 of height come before it. The size test guards that index. The chunk name is
  // searched for as plain bytes in the first 64 KiB, without parsing chunks; a chance match would
  // only skip one comparison.
  return start.size() > 24 && start[24] == 16 && start.indexOf("tRNS") >= 0;
}

TEST(IoDecodePngSuite, EveryFileGivesQtsPixels) {
  const QDir dir(TestData("pngsuite/png"));
  int compared = 0;
  // Names starting with x are left out: in this suite they are the deliberately corrupt files,
  // which must not decode.
  for (const QString& name : dir.entryList({"[!x]*.png"}, QDir::Files)) {
    SCOPED_TRACE(name.toStdString());
    const QString path = dir.filePath(name);
    DecodedImage decoded;
    QString error;
    ASSERT_TRUE(pngcodec::Read(path, &decoded, &error)) << error.toStdString();
    // Comes after the decoding, so skipped files must still be readable; only the comparison with
    // Qt is left out and not counted.
    if (QtIgnoresTheKey(path)) continue;
    ++compared;
    const QImage qt = QImageReader(path).read();
    EXPECT_EQ(FirstDifference(decoded.Pixels.ToImage(), qt), "");
    EXPECT_EQ(decoded.Pixels.HasAlphaChannel(), qt.hasAlphaChannel());
  }
  // Keeps the test from passing on a missing directory, or when the skip above catches too many
  // files.
  EXPECT_GE(compared, 150);
}

// Returns the path so that the call can stand inside a list of files. EXPECT is used because
// ASSERT cannot be used in a function that returns a value.
QString CmykJpeg(const QString& path) {
  EXPECT_TRUE(Convert({"-size", "70x40", "xc:orange", "-colorspace", "CMYK", path}));
  return path;
}

// The kinds of file that once went to Qt's reader: ours gives the same pixels.
TEST(IoDecodeEveryKind, FilesOfEveryKindOpenAsQtReadsThem) {
  QTemporaryDir dir;
  const QString files[] = {CmykJpeg(dir.filePath("cmyk.jpg")),
                           TestData("pngsuite/png/basi2c08.png"),   // interlaced
                           TestData("pngsuite/png/basn3p08.png"),   // palette
                           TestData("pngsuite/png/basn2c16.png"),   // 16 bits
                           TestData("pngsuite/png/basn0g04.png"),   // 4-bit grey
                           TestData("pngsuite/png/tbrn2c08.png")};  // colour key
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    const LoadResult loaded = ImageIO::Load(path, false);
    ASSERT_TRUE(loaded.Ok) << loaded.Error.toStdString();
    // Without this check, a file handed to Qt's reader would match Qt's pixels trivially.
    EXPECT_EQ(loaded.DecodedBy, CodecFor(path));
    EXPECT_EQ(FirstDifference(loaded.Image.ToImage(), QImageReader(path).read()), "");
  }
}

// Every orientation, on sizes off the tile grid, so that bands filling the picture from its far
// end meet the tiles as well.
TEST(IoDecodeOrientation, EveryExifOrientationOpensUpright) {
  QTemporaryDir dir;
  for (const QSize size : {QSize(63, 130), QSize(200, 129)}) {
    const QByteArray jpeg = Encoded(Pattern(size, QImage::Format_RGB32), "jpeg");
    // 1 to 8 are all the orientations EXIF defines; 5 to 8 also swap width and height, so these
    // cover both shapes of result.
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(orientation);
      const QString path =
          WriteFile(dir.filePath("turned.jpg"), WithOrientationTag(jpeg, orientation));
      const LoadResult loaded = ImageIO::Load(path, false);
      ASSERT_TRUE(loaded.Ok) << loaded.Error.toStdString();
      // Needs QtReads, which applies the tag, and not a bare QImageReader.
      EXPECT_EQ(FirstDifference(loaded.Image.ToImage(), QtReads(path)), "");
    }
  }
}

// An EXIF block whose first directory (the picture's) and second (the thumbnail's) hold the
// given orientations; 0: no orientation tag in that directory.
QByteArray ExifWith(int pictureOrientation, int thumbnailOrientation) {
  // Builds a TIFF directory: a 2-byte entry count, 12 bytes per entry and a 4-byte offset of the
  // next directory. It takes 18 bytes with an orientation and 6 without.
  const auto directory = [](int orientation, quint32 next) {
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(orientation ? 1 : 0, bytes.data());
    // Little-endian entry: tag 0x0112 (orientation), type 3 (16-bit), count 1, value still 0.
    if (orientation) bytes += QByteArray::fromHex("120103000100000000000000");
    // Skips the 2 count bytes and the 8 bytes of tag, type and count to reach the value; its low
    // byte is enough for 1 to 8.
    if (orientation) bytes[2 + 8] = static_cast<char>(orientation);
    QByteArray link(4, '\0');
    qToLittleEndian<quint32>(next, link.data());
    return bytes + link;
  };
  const QByteArray first = directory(pictureOrientation, 0);
  QByteArray tiff = QByteArray::fromHex("49492a0008000000") + first;
  // The first directory's link is now the last 4 bytes. It is set to the current size, which is
  // where the second directory will start: 26 when the picture has a tag, 14 when it has none.
  // This has to happen before the second directory is appended.
  qToLittleEndian<quint32>(static_cast<quint32>(tiff.size()), tiff.data() + tiff.size() - 4);
  tiff += directory(thumbnailOrientation, 0);
  // The explicit length keeps both zero bytes; without it the text would end at the first.
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray marker = QByteArray::fromHex("ffe10000");
  // The segment length counts its own 2 bytes but not the marker. For orientations 0 and 6 the
  // payload is 38 bytes, so 40 is written.
  qToBigEndian<quint16>(static_cast<quint16>(payload.size() + 2), marker.data() + 2);
  return marker + payload;
}

// Some cameras state the orientation only for the thumbnail: it then holds for the picture;
// the picture's own tag comes first.
TEST(IoDecodeOrientation, TheThumbnailsOrientationHoldsWhenThePictureStatesNone) {
  struct Case {
    int picture;
    int thumbnail;
    bool turned;
  };
  // 6 and 8 both turn by a quarter, so the swapped sides are enough to tell which tag was used. In
  // {1, 6} the picture explicitly states upright, which must win over the thumbnail.
  const Case cases[] = {{0, 6, true}, {1, 6, false}, {0, 0, false}, {8, 1, true}};
  QTemporaryDir dir;
  const QByteArray jpeg = Encoded(Pattern(QSize(640, 428), QImage::Format_RGB32), "jpeg");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << " " << c.thumbnail);
    // The EXIF segment goes right after the 2-byte start marker, ahead of all other segments.
    const QString path = WriteFile(dir.filePath("thumbnail.jpg"),
                                   jpeg.left(2) + ExifWith(c.picture, c.thumbnail) + jpeg.mid(2));
    const LoadResult loaded = ImageIO::Load(path, false);
    ASSERT_TRUE(loaded.Ok) << loaded.Error.toStdString();
    const QSize upright = c.turned ? QSize(428, 640) : QSize(640, 428);
    EXPECT_EQ(QSize(loaded.Image.Width(), loaded.Image.Height()), upright);
  }
}

class IoDecodeFailures : public ::testing::Test {
 protected:
  // Hides the free function of the same name, hence the leading :: in the call. At 150 by 140 the
  // picture spans several 64-pixel tiles both ways.
  QByteArray Encoded(const char* format, bool progressive = false) {
    return ::Encoded(Pattern(QSize(150, 140), QImage::Format_RGB32), format, progressive);
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    return WriteFile(dir_.filePath(name), bytes);
  }
  QTemporaryDir dir_;
};

// The JPEG with its frame header claiming width x height.
QByteArray WithJpegSize(QByteArray jpeg, int width, int height) {
  // Looks for the baseline frame marker, so a progressive JPEG gives an empty result. After the
  // marker come 2 bytes of length and 1 of precision, then the height at 5 and the width at 7.
  const qsizetype frame = jpeg.indexOf("\xFF\xC0");
  if (frame < 0) return {};
  qToBigEndian<quint16>(static_cast<quint16>(height), jpeg.data() + frame + 5);
  qToBigEndian<quint16>(static_cast<quint16>(width), jpeg.data() + frame + 7);
  return jpeg;
}

// Width and height are the first two header fields, at bytes 16 and 20. The header's checksum is
// left as it was, and the refusal is still expected to name the size.
QByteArray WithPngSize(QByteArray png, quint32 width, quint32 height) {
  qToBigEndian<quint32>(width, png.data() + 16);
  qToBigEndian<quint32>(height, png.data() + 20);
  return png;
}

TEST_F(IoDecodeFailures, BrokenTruncatedAndOversizedFilesAreRefusedWithTheirPath) {
  const QByteArray jpeg = Encoded("jpeg");
  const QByteArray png = Encoded("png");
  // Makes sure the frame header was found; otherwise the JPEG size cases would be empty files.
  ASSERT_FALSE(WithJpegSize(jpeg, 1, 1).isEmpty());
  // The two limits are tested apart: 40000 x 2 is few pixels but too long a side, while 20000 x
  // 20000 has allowed sides but 400 million pixels.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"headers-only.jpg", jpeg.left(200), ""},
      {"garbage.jpg", QByteArray("\xFF\xD8\xFF") + QByteArray(500, 'z'), ""},
      {"wide.jpg", WithJpegSize(jpeg, 40000, 2), "at most 32768"},
      {"huge.jpg", WithJpegSize(jpeg, 20000, 20000), "256 megapixels"},
      {"wide.png", WithPngSize(png, 40000, 2), "at most 32768"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(c.name, c.bytes);
    const LoadResult r = ImageIO::Load(path, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.startsWith(QDir::toNativeSeparators(path) + ": ")) << r.Error.toStdString();
    // After the path and ": " at least three characters of reason must follow.
    EXPECT_GT(r.Error.size(), path.size() + 4);
    EXPECT_TRUE(r.Error.contains(c.reason)) << r.Error.toStdString();
    EXPECT_TRUE(r.Image.IsEmpty());
  }
}

TEST_F(IoDecodeFailures, AFileEndingRightAfterItsImageDataStillOpens) {
  const QByteArray jpeg = Encoded("jpeg");
  // Ensures that chopping 2 bytes removes exactly the end marker and no image data.
  ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
  const QString path = Write("no-end-marker.jpg", jpeg.chopped(2));
  const LoadResult r = ImageIO::Load(path, false);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(FirstDifference(r.Image.ToImage(), QImageReader(path).read()), "");
}

// Band writes into a bitmap that shares its tiles with a copy.
TEST(IoDecodeWriteRows, WritesRowsAcrossTilesAndLeavesCopiesAlone) {
  // The rows are 200 wide and 64 high against a bitmap of 150 x 130, so each case is cut at the
  // right edge, and those starting at 70 and 100 at the bottom too. Both of these also start
  // inside a tile.
  const struct {
    QImage::Format format;
    int top;
    bool alphaAfter;
  } cases[] = {{QImage::Format_RGB32, 0, false},
               {QImage::Format_RGB32, 70, false},
               {QImage::Format_ARGB32, 64, true},
               {QImage::Format_ARGB32, 100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    Bitmap bitmap(150, 130, 0xFF102030u);
    const Bitmap copy = bitmap;
    // Discards the damage recorded so far, so that the check at the end sees only what WriteRows
    // reports.
    bitmap.TakeDamage();
    const QImage rows = Pattern(QSize(200, 64), c.format);
    bitmap.WriteRows(c.top, rows);
    EXPECT_EQ(bitmap.HasAlphaChannel(), c.alphaAfter);
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) {
        const bool written = y >= c.top && y < c.top + rows.height();
        const QRgb expected = written ? rows.pixel(x, y - c.top) : 0xFF102030u;
        ASSERT_EQ(bitmap.Pixel(x, y), expected) << x << ", " << y;
        // Writing must detach the shared tiles first, or the copy would show the new rows.
        ASSERT_EQ(copy.Pixel(x, y), 0xFF102030u) << x << ", " << y;
      }
    }
    // The damage must be clipped to the bitmap: for rows starting at 100 it is 30 high, not 64.
    EXPECT_EQ(bitmap.TakeDamage(), QRect(0, c.top, 150, 64) & bitmap.Rect());
  }
}

}  // namespace
