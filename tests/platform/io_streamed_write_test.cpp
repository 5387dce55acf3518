// The writers that take the picture's rows as they encode them: every band in its place, for
// ImageMagick as for us; and the PNG writer's bands, compressed apart on several threads and
// joined into one zlib stream that every reader takes, Python's zlib included.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "platform/io/codecs.h"
#include "platform/io/image_io.h"
#include "platform/io_test_support.h"

namespace {

// A picture whose rows differ in every way the filters care about: gradients, noise, flat
// runs and alpha.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  quint32 noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int grain = static_cast<int>(noise >> 28);
      const int alpha = (y / 3) % 5 == 0 ? 255 : (x * 3 + y) & 255;
      image.setPixel(
          x, y, qRgba((x * 2 + grain) & 255, (y * 3) & 255, x < width / 3 ? 40 : grain, alpha));
    }
  }
  return image;
}

QByteArray WrittenRows(const RowSource& rows, Depth depth, int level,
                       const pngcodec::WriteOptions& options,
                       const pngcodec::BandReuse& reuse = {}) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ByteSink sink(&buffer);
  QString error;
  EXPECT_TRUE(pngcodec::Write(rows, depth, level, &sink, {}, &error, options, reuse))
      << error.toStdString();
  return bytes;
}

QByteArray Written(const QImage& picture, Depth depth, int level,
                   const pngcodec::WriteOptions& options, const pngcodec::BandReuse& reuse = {}) {
  return WrittenRows(BitmapRows(Bitmap::FromImage(picture)), depth, level, options, reuse);
}

// Several bands of rows and a short last one, at both colour depths: read back by ImageMagick,
// every row is where it belongs (BMP stores them from the bottom up), and the file names its
// depth to our own reader.
TEST(StreamedWriters, PutEveryBandInItsPlace) {
  QImage picture(70, 150, QImage::Format_ARGB32);  // smooth, so that JPEG keeps it closely
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgba(x * 3, y * 17 / 10, 200 - y, (x + y) * 255 / 220));
  QTemporaryDir dir;
  for (const char* extension : {"png", "jpg", "bmp", "tga"}) {
    for (const int samples : {4, 3}) {
      SCOPED_TRACE(testing::Message() << extension << samples);
      const QString path = dir.filePath(QString("bands%1.").arg(samples) + extension);
      IOParams params;
      params.SamplesPerPixel = samples;
      params.JPEG_Quality = 100;
      QString error;
      ASSERT_TRUE(ImageIO::Save(path, Bitmap::FromImage(picture), params, &error))
          << error.toStdString();
      const bool jpeg = QString(extension) == "jpg";
      const bool alpha = samples == 4 && !jpeg;
      const QImage expected = alpha ? picture : picture.convertToFormat(QImage::Format_RGB32);
      EXPECT_LE(MaxChannelDifference(ReadBackWithImageMagick(path), expected), jpeg ? 12 : 0);
      const LoadResult back = ImageIO::Load(path, true);
      ASSERT_TRUE(back.Ok) << back.Error.toStdString();
      EXPECT_EQ(back.SamplesPerPixel, alpha ? 4 : 3);
    }
  }
}

// Python's own reading of the file: every chunk's CRC, the IDAT data inflated by zlib (which
// checks the Adler-32), a filter type at the start of every row of rowLength bytes, the
// inflated length and the first and last chunk names.
QString PythonReading(const QString& path, int rowLength) {
  const char* script =
      "import sys, struct, zlib\n"
      "d = open(sys.argv[1], 'rb').read()\n"
      "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
      "i, idat, names = 8, b'', []\n"
      "while i < len(d):\n"
      "    n, = struct.unpack('>I', d[i:i + 4])\n"
      "    kind, body = d[i + 4:i + 8], d[i + 8:i + 8 + n]\n"
      "    assert struct.unpack('>I', d[i + 8 + n:i + 12 + n])[0] == zlib.crc32(kind + body)\n"
      "    names.append(kind.decode())\n"
      "    idat += body if kind == b'IDAT' else b''\n"
      "    i += 12 + n\n"
      "raw = zlib.decompress(idat)\n"
      "assert all(f <= 4 for f in raw[::int(sys.argv[2])])\n"
      "print(len(raw), names[0], names[-1])\n";
  QProcess python;
  python.start("python3", {"-c", script, path, QString::number(rowLength)});
  python.waitForFinished(30000);
  return QString::fromLatin1(python.readAllStandardOutput()).trimmed() +
         QString::fromLatin1(python.readAllStandardError()).trimmed();
}

struct BandCase {
  const char* name;
  int width, height;
  Depth depth;
  int level, threads, bandBytes;
};

void PrintTo(const BandCase& c, std::ostream* os) {
  *os << c.name;
}

class PngWriterBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(PngWriterBands, JoinIntoOneStreamEveryReaderTakes) {
  const BandCase& c = GetParam();
  const QImage picture = Picture(c.width, c.height);
  const QByteArray bytes = Written(picture, c.depth, c.level, {c.threads, c.bandBytes});
  // The threads change nothing: the file is the one a single thread writes.
  EXPECT_EQ(bytes, Written(picture, c.depth, c.level, {1, c.bandBytes}));
  QTemporaryDir dir;
  const QString path = dir.filePath("bands.png");
  ASSERT_FALSE(WriteFile(path, bytes).isEmpty());
  const int samples = c.depth == Depth::Rgba32 ? 4 : 3;
  const int rowLength = 1 + c.width * samples;
  const QString reading = PythonReading(path, rowLength);
  EXPECT_EQ(reading, QString::number(c.height * rowLength) + " IHDR IEND");
  const QImage expected =
      c.depth == Depth::Rgba32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(MaxChannelDifference(ReadBackWithImageMagick(path), expected), 0);
}

// The band sizes give from one to hundreds of bands; the narrow picture's priming reaches back
// over many rows, the single band is the whole stream.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngWriterBands,
    ::testing::Values(BandCase{"many bands", 97, 61, Depth::Rgba32, 5, 3, 1000},
                      BandCase{"a row a band", 300, 7, Depth::Rgb24, 9, 2, 700},
                      BandCase{"narrow", 1, 300, Depth::Rgba32, 1, 4, 64},
                      BandCase{"stored", 50, 50, Depth::Rgb24, 0, 4, 500},
                      BandCase{"one band", 40, 30, Depth::Rgba32, 6, 8, 1 << 20},
                      BandCase{"more threads than bands", 130, 90, Depth::Rgba32, 6, 15, 20000}),
    [](const auto& param) { return std::to_string(param.index); });

// Compressed in bands, the file is about the size of one stream's: within a tenth of what
// Qt's writer (one libpng stream) makes at the same level, also with small bands.
TEST(PngWriter, BandsCostLittleOverOneStream) {
  QImage picture(400, 300, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb((x + y / 2) & 255, (y * 3 / 4) & 255, ((x * y) >> 9) & 255));
  QByteArray qt;
  QBuffer buffer(&qt);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(49);  // zlib level 5 in Qt's scale
  ASSERT_TRUE(writer.write(picture));
  for (const int bandBytes : {pngcodec::WriteOptions().bandBytes, 16 * 1024}) {
    const QByteArray ours = Written(picture, Depth::Rgb24, 5, {4, bandBytes});
    EXPECT_LE(ours.size(), qt.size() * 11 / 10) << bandBytes;
  }
}

// A sink that fails half-way fails the write, whatever the encoder does after it.
TEST(PngWriter, AFailingSinkFailsTheWrite) {
  QTemporaryDir dir;
  QFile file(dir.filePath("full.png"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ByteSink sink(&file);
  file.close();  // every write now fails
  QString error;
  EXPECT_FALSE(pngcodec::Write(BitmapRows(Bitmap::FromImage(Picture(60, 60))), Depth::Rgba32, 5,
                               &sink, {}, &error, {3, 500}));
  EXPECT_FALSE(sink.Ok());
}

}  // namespace

namespace {

// A write that takes over the unchanged bands of an earlier one gives the very bytes a fresh
// write gives, wherever the change lies (a band's own rows, the rows that prime it, the row
// above them). Bands of an earlier write at another level are taken over as well: the stream
// then mixes levels, and still reads as the picture.
TEST(PngWriter, TakingOverUnchangedBandsGivesTheBytesOfAFreshWrite) {
  const QImage before = Picture(120, 300);
  const pngcodec::WriteOptions options{2, 8 * 1024};  // bands of about 22 rows
  const struct {
    const char* what;
    QRect changed;
    int earlierLevel;
  } cases[] = {
      {"nothing", QRect(), 1},
      {"one row in the middle", QRect(0, 150, 120, 1), 1},
      {"the first row", QRect(0, 0, 120, 1), 1},
      {"the last row", QRect(0, 299, 120, 1), 1},
      {"a block across two bands", QRect(30, 40, 20, 30), 1},
      {"everything", QRect(0, 0, 120, 300), 1},
      {"rows, after a write at another level", QRect(0, 150, 120, 1), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pngcodec::Bands earlierBands;
    pngcodec::BandReuse record;
    record.written = &earlierBands;
    const QByteArray earlier = Written(before, Depth::Rgba32, c.earlierLevel, options, record);
    QImage after = before;
    for (int y = c.changed.top(); y <= c.changed.bottom(); ++y)
      for (int x = c.changed.left(); x <= c.changed.right(); ++x)
        after.setPixel(x, y, qRgba(x, 255 - y % 256, 7, 200));
    const QByteArray data = pngcodec::ImageData(earlier);
    pngcodec::BandReuse reuse;
    reuse.earlier = &earlierBands;
    reuse.earlierData = &data;
    reuse.changed = [&](int top, int count) {
      return !c.changed.isEmpty() && top <= c.changed.bottom() && top + count > c.changed.top();
    };
    const QByteArray taken = Written(after, Depth::Rgba32, 1, options, reuse);
    const QByteArray fresh = Written(after, Depth::Rgba32, 1, options);
    if (c.earlierLevel == 1) {
      EXPECT_EQ(taken, fresh);
      continue;
    }
    EXPECT_NE(taken, fresh);  // the level-6 bands are in it
    EXPECT_EQ(QImage::fromData(taken, "png").convertToFormat(QImage::Format_ARGB32), after);
  }
}

// Rows that do not say what they hold: every band is compressed from its pixels.
class PlainRows : public RowSource {
 public:
  explicit PlainRows(const Bitmap& image) : rows_(image) {}
  int Width() const override { return rows_.Width(); }
  int Height() const override { return rows_.Height(); }
  QImage Rows(int top, int count) const override { return rows_.Rows(top, count); }

 private:
  BitmapRows rows_;
};

// A layer that is mostly one fill compresses each kind of one-colour band once, and gives the
// very bytes of a write that compresses every band: transparent and opaque, with a stroke
// across bands, with one at the picture's last rows, and untouched.
TEST(PngWriter, BandsOfOneColourGiveTheBytesOfCompressedOnes) {
  const pngcodec::WriteOptions options{3, 4 * 1024};
  const struct {
    const char* what;
    QRgb fill;
    QRect stroke;
    Depth depth;
  } cases[] = {
      {"transparent, a stroke", 0x00FFFFFF, QRect(20, 100, 90, 70), Depth::Rgba32},
      {"transparent, untouched", 0x00000000, QRect(), Depth::Rgba32},
      {"opaque, a stroke at the end", 0xFF806040, QRect(0, 290, 50, 10), Depth::Rgb24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap layer(150, 300, c.fill);
    layer.FillRect(c.stroke, 0xC02040A0);
    const QByteArray compressed = WrittenRows(PlainRows(layer), c.depth, 1, options);
    EXPECT_EQ(WrittenRows(BitmapRows(layer), c.depth, 1, options), compressed);
    const QImage read = QImage::fromData(compressed, "png").convertToFormat(QImage::Format_ARGB32);
    QImage expected = layer.ToImage();
    if (c.depth == Depth::Rgb24) expected = expected.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(read, expected.convertToFormat(QImage::Format_ARGB32));
  }
}

// A file that records its bands gives them back, and a later write takes over from it the
// bytes a fresh write has; a record that does not fit the file's image data (a band's size or
// checksum changed) has nothing taken over, and the write is still the fresh one.
TEST(PngWriter, RecordedBandsAreTakenOverOnlyWhereTheyFitTheImageData) {
  const QImage before = Picture(100, 200);
  pngcodec::WriteOptions options{2, 6 * 1024};
  options.recordBands = true;
  pngcodec::Bands written;
  pngcodec::BandReuse record;
  record.written = &written;
  const QByteArray earlier = Written(before, Depth::Rgba32, 6, options, record);
  const pngcodec::Bands recorded = pngcodec::RecordedBands(earlier);
  ASSERT_EQ(recorded.bands.size(), written.bands.size());
  for (std::size_t i = 0; i < written.bands.size(); ++i) {
    EXPECT_EQ(recorded.bands[i].length, written.bands[i].length);
    EXPECT_EQ(recorded.bands[i].adler, written.bands[i].adler);
    EXPECT_EQ(recorded.bands[i].deflatedSize, written.bands[i].deflatedSize);
  }
  EXPECT_TRUE(
      pngcodec::RecordedBands(Written(before, Depth::Rgba32, 6, {2, 6 * 1024})).bands.empty());
  EXPECT_EQ(QImage::fromData(earlier, "png").convertToFormat(QImage::Format_ARGB32), before);

  // Written at level 1 over a level-6 file: what is taken over shows in the bytes.
  QImage after = before;
  after.setPixel(50, 120, qRgba(1, 2, 3, 4));
  const QByteArray data = pngcodec::ImageData(earlier);
  const QByteArray fresh = Written(after, Depth::Rgba32, 1, options);
  const struct {
    const char* what;
    std::function<void(pngcodec::Bands&)> spoil;
    bool takesOver;
  } cases[] = {
      {"as recorded", [](pngcodec::Bands&) {}, true},
      {"a checksum changed", [](pngcodec::Bands& b) { b.bands[1].adler ^= 1; }, false},
      {"sizes moved between bands",
       [](pngcodec::Bands& b) {
         ++b.bands[0].deflatedSize;
         --b.bands[1].deflatedSize;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pngcodec::Bands bands = recorded;
    c.spoil(bands);
    pngcodec::BandReuse reuse;
    reuse.earlier = &bands;
    reuse.earlierData = &data;
    reuse.changed = [](int top, int count) { return top <= 120 && top + count > 120; };
    const QByteArray taken = Written(after, Depth::Rgba32, 1, options, reuse);
    EXPECT_EQ(taken != fresh, c.takesOver);
    EXPECT_EQ(QImage::fromData(taken, "png").convertToFormat(QImage::Format_ARGB32), after);
  }
}

}  // namespace
