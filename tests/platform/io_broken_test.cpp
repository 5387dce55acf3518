// Broken files of every readable format, made from a good one: cut short at many points, with
// the fields of the header set to 0, 65535 and 2^31, and with bytes spread over the file set to
// 0 and 255. Each is refused with a message that
// names the path, or decoded within bounds; none ends the program.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <set>

#include "platform/io/codecs.h"
#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io_test_support.h"

namespace {

// The header region whose fields are overwritten, and the points where files are cut.
constexpr int kHeaderBytes = 48;

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small picture with colours and alpha, as the format writes it at its richest depth.
QByteArray GoodFile(const ImageFormat& format, const QTemporaryDir& dir) {
  QImage image(24, 17, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgba(x * 10, y * 15, (x * y) & 255, x < 12 ? 255 : y * 15));
  const DepthWriter writer = format.Writers.front();
  IOParams params;
  params.BitsPerSample = formats::BitsPerSampleOf(writer.depth);
  params.SamplesPerPixel = formats::SamplesPerPixelOf(writer.depth);
  const QString path = dir.filePath("good." + format.Extensions.front());
  QString error;
  EXPECT_TRUE(ImageIO::Save(path, Bitmap::FromImage(image), params, &error)) << error.toStdString();
  return Contents(path);
}

std::vector<QByteArray> Truncations(const QByteArray& good) {
  const qsizetype n = good.size();
  std::set<qsizetype> lengths = {0,  1,  2,     4,     8,         12,     16,   24,
                                 32, 64, n / 4, n / 2, 3 * n / 4, n - 16, n - 1};
  std::vector<QByteArray> files;
  for (qsizetype length : lengths)
    if (length >= 0 && length < n) files.push_back(good.left(length));
  return files;
}

std::vector<QByteArray> HeaderFields(const QByteArray& good) {
  std::vector<QByteArray> files;
  const auto with = [&](int at, const QByteArray& field) {
    if (at + field.size() > good.size()) return;
    QByteArray file = good;
    file.replace(at, field.size(), field);
    if (file != good) files.push_back(file);
  };
  QByteArray big(4, '\0');
  qToLittleEndian<quint32>(1u << 31, big.data());
  QByteArray bigEndian(4, '\0');
  qToBigEndian<quint32>(1u << 31, bigEndian.data());
  for (int at = 0; at < kHeaderBytes; at += 2) {
    with(at, QByteArray(2, '\0'));
    with(at, QByteArray(2, '\xFF'));
    with(at, big);
    with(at, bigEndian);
  }
  return files;
}

// Bytes set to 0 and 255 at points spread over the whole file, into the pixel data and the
// structures after the header.
std::vector<QByteArray> ScatteredBytes(const QByteArray& good) {
  std::vector<QByteArray> files;
  constexpr int kPoints = 32;
  for (int k = 1; k <= kPoints; ++k) {
    const qsizetype at = good.size() * k / (kPoints + 1);
    for (const char value : {'\0', '\xFF'}) {
      QByteArray file = good;
      file[at] = value;
      if (file != good) files.push_back(file);
    }
  }
  return files;
}

struct BrokenCase {
  QString extension;
  QString source;  // a file of the test data; empty: written by our own writer
};

class IoBrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(IoBrokenFiles, AreRefusedWithTheirPathOrDecoded) {
  QTemporaryDir dir;
  const ImageFormat* format = formats::ByExtension(GetParam().extension);
  ASSERT_NE(format, nullptr);
  const QByteArray good =
      GetParam().source.isEmpty() ? GoodFile(*format, dir) : Contents(TestData(GetParam().source));
  ASSERT_FALSE(good.isEmpty());
  std::vector<QByteArray> broken = Truncations(good);
  for (QByteArray& file : HeaderFields(good)) broken.push_back(std::move(file));
  for (QByteArray& file : ScatteredBytes(good)) broken.push_back(std::move(file));
  const QString path = dir.filePath("broken." + GetParam().extension);
  int refused = 0;
  for (std::size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(broken[i]);
    file.close();
    const LoadResult r = ImageIO::Load(path, true);
    if (r.Ok) {
      EXPECT_LE(qint64{r.Image.Width()} * r.Image.Height(), ImageIO::kMaxPixels);
      continue;
    }
    ++refused;
    EXPECT_TRUE(r.Error.startsWith(QDir::toNativeSeparators(path) + ": ")) << r.Error.toStdString();
    EXPECT_GT(r.Error.size(), path.size() + 6) << r.Error.toStdString();
    const QString reason = r.Error.mid(QDir::toNativeSeparators(path).size() + 2);
    EXPECT_FALSE(reason.startsWith(':') || reason.contains("Unknown error"))
        << r.Error.toStdString();
    EXPECT_TRUE(r.Image.IsEmpty());
  }
  EXPECT_GT(refused, 0);
}

std::vector<BrokenCase> EveryReadableFormat() {
  std::vector<BrokenCase> cases;
  for (const ImageFormat& format : formats::All())
    if (format.Readable() && format.Writable()) cases.push_back({format.Extensions.front(), ""});
  cases.push_back({"dcx", "misc/hopper.dcx"});
  cases.push_back({"ppm", "misc/hopper_8bit_plain.ppm"});
  cases.push_back({"gif", "misc/hopper.gif"});
  cases.push_back({"jpg", "misc/hopper.jpg"});
  cases.push_back({"ico", "misc/pillow.ico"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, IoBrokenFiles, ::testing::ValuesIn(EveryReadableFormat()),
                         [](const ::testing::TestParamInfo<BrokenCase>& c) {
                           return c.param.extension.toStdString() +
                                  (c.param.source.isEmpty() ? "_ours" : "_theirs");
                         });

// ---- Damaged files that open as far as they can be read ----

// Colours with texture, opaque, so that the rows a decoder could not read show as alpha 0.
QImage Textured(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  quint32 noise = 7;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      noise = noise * 1664525u + 1013904223u;
      image.setPixel(x, y, qRgb((x * 3 + y) & 255, (y * 2) & 255, (x + (noise >> 28)) & 255));
    }
  return image;
}

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<uchar>(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray length(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(data.size()), length.data());
  const QByteArray body = QByteArray(type, 4) + data;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(Crc32(body), crc.data());
  return length + body + crc;
}

// An 8-bit RGB PNG of image, its image data in `pieces` IDAT chunks; the row badFilterRow (when
// not negative) has a filter type that does not exist.
QByteArray PlainPng(const QImage& image, int pieces, int badFilterRow = -1) {
  QByteArray raw;
  for (int y = 0; y < image.height(); ++y) {
    raw += y == badFilterRow ? '\x07' : '\0';
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      raw += static_cast<char>(qRed(p));
      raw += static_cast<char>(qGreen(p));
      raw += static_cast<char>(qBlue(p));
    }
  }
  const QByteArray data = qCompress(raw, 9).mid(4);  // without Qt's length: a zlib stream
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(image.width()), header.data());
  qToBigEndian<quint32>(static_cast<quint32>(image.height()), header.data() + 4);
  header[8] = 8;
  header[9] = 2;
  QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
  const qsizetype piece = (data.size() + pieces - 1) / pieces;
  for (qsizetype at = 0; at < data.size(); at += piece)
    png += PngChunk("IDAT", data.mid(at, piece));
  return png + PngChunk("IEND", {});
}

// The PNG with the checksum of its n-th IDAT chunk (from 0) spoiled.
QByteArray WithBadIdatChecksum(QByteArray png, int n) {
  qsizetype at = 8;
  for (int seen = 0; at + 8 <= png.size();
       at += 12 + qFromBigEndian<quint32>(png.constData() + at)) {
    if (png.mid(at + 4, 4) != "IDAT" || seen++ < n) continue;
    const qsizetype crc = at + 8 + qFromBigEndian<quint32>(png.constData() + at);
    png[crc] = static_cast<char>(png[crc] ^ 0x55);
    break;
  }
  return png;
}

// A file whole and damaged.
struct Damage {
  QByteArray whole;
  QByteArray damaged;
};

Damage TruncatedToHalf(const QByteArray& bytes) {
  return {bytes, bytes.left(bytes.size() / 2)};
}

// A zip-compressed TIFF of 8-row strips, bytes in the middle of its image data overwritten.
Damage DamagedTiff(const QTemporaryDir& dir) {
  const QString path = dir.filePath("strips.tif");
  QProcess convert;
  convert.start("convert", {"-size", "200x300", "gradient:red-blue", "-compress", "zip", "-define",
                            "tiff:rows-per-strip=8", path});
  EXPECT_TRUE(convert.waitForFinished(30000));
  const QByteArray tiff = Contents(path);
  QByteArray damaged = tiff;
  for (qsizetype i = tiff.size() / 2; i < tiff.size() / 2 + 200 && i < tiff.size(); ++i)
    damaged[i] = '\x55';
  return {tiff, damaged};
}

// What ImageMagick makes of the file, as 8-bit samples.
QImage ImageMagickReads(const QByteArray& bytes, const QString& name, const QTemporaryDir& dir) {
  const QString in = dir.filePath("reference_" + name);
  QFile file(in);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  const QString out = dir.filePath("magick.png");
  QFile::remove(out);
  QProcess convert;
  convert.start("convert", {in + "[0]", "-depth", "8", out});
  convert.waitForFinished(30000);
  return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

struct DamagedCase {
  const char* name;
  std::function<Damage(const QTemporaryDir&)> make;
  int firstRows;  // at least this many rows decode
  // The rows are compared with ImageMagick's decode of the damaged file (which it gives for
  // JPEG and TIFF), else of the whole one.
  bool magickReadsTheDamage;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

class IoDamagedFiles : public ::testing::TestWithParam<DamagedCase> {};

// Opened with the rows that decode, as ImageMagick decodes them, and the rest transparent.
TEST_P(IoDamagedFiles, OpenWithTheRowsThatDecode) {
  QTemporaryDir dir;
  const DamagedCase& c = GetParam();
  const Damage damage = c.make(dir);
  const QString path = dir.filePath(c.name);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(damage.damaged);
  file.close();
  const LoadResult r = ImageIO::Load(path, true);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_TRUE(r.Damaged);
  const QImage ours = r.Image.ToImage();
  int rows = 0;
  while (rows < ours.height() && qAlpha(ours.pixel(0, rows)) == 255) ++rows;
  EXPECT_GE(rows, c.firstRows);
  for (int y = rows; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) ASSERT_EQ(qAlpha(ours.pixel(x, y)), 0) << x << ", " << y;
  const QImage magick =
      ImageMagickReads(c.magickReadsTheDamage ? damage.damaged : damage.whole, c.name, dir);
  ASSERT_EQ(magick.size(), ours.size());
  const QRect decoded(0, 0, ours.width(), rows);
  // TIFF's 16-bit samples round to 8 bits by one level either way.
  EXPECT_LE(MaxChannelDifference(ours.copy(decoded), magick.copy(decoded)), 1);
}

const QImage& Photo() {
  static const QImage photo = Textured(QSize(160, 120));
  return photo;
}

Damage HalfGif(const QTemporaryDir& dir) {
  const QString gif = dir.filePath("whole.gif");
  QString error;
  EXPECT_TRUE(ImageIO::Save(gif, Bitmap::FromImage(Photo()), IOParams(), &error));
  return TruncatedToHalf(Contents(gif));
}

INSTANTIATE_TEST_SUITE_P(
    Files, IoDamagedFiles,
    ::testing::Values(
        DamagedCase{"half.jpg",
                    [](const QTemporaryDir&) { return TruncatedToHalf(Encoded(Photo(), "jpeg")); },
                    16, true},
        DamagedCase{"end_marker_inside.jpg",
                    [](const QTemporaryDir&) {
                      const QByteArray jpeg = Encoded(Photo(), "jpeg");
                      QByteArray damaged = jpeg;
                      damaged.replace(jpeg.size() / 2, 2, "\xFF\xD9");
                      return Damage{jpeg, damaged};
                    },
                    16, true},
        DamagedCase{
            "half_progressive.jpg",
            [](const QTemporaryDir&) { return TruncatedToHalf(Encoded(Photo(), "jpeg", true)); },
            120, true},
        DamagedCase{"half.png",
                    [](const QTemporaryDir&) { return TruncatedToHalf(PlainPng(Photo(), 1)); }, 30,
                    false},
        DamagedCase{"bad_filter.png",
                    [](const QTemporaryDir&) {
                      return Damage{PlainPng(Photo(), 1), PlainPng(Photo(), 1, 70)};
                    },
                    70, false},
        DamagedCase{"bad_checksum.png",
                    [](const QTemporaryDir&) {
                      const QByteArray png = PlainPng(Photo(), 4);
                      return Damage{png, WithBadIdatChecksum(png, 2)};
                    },
                    30, false},
        DamagedCase{"short.gif", HalfGif, 20, false},
        DamagedCase{"damaged.tif", DamagedTiff, 100, true}),
    [](const ::testing::TestParamInfo<DamagedCase>& c) {
      return QString(c.param.name).replace('.', '_').toStdString();
    });

// A TIFF whose directory holds a tag libtiff does not know (a warning) and whose LZW data is
// not LZW (the error): the reason is the error.
TEST(IoBrokenReasons, ATiffRefusalGivesTheDecodersErrorNotAWarning) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.tif");
  QProcess convert;
  convert.start("convert", {"-size", "20x10", "gradient:red-blue", "-compress", "none", plain});
  ASSERT_TRUE(convert.waitForFinished(30000));
  QByteArray tiff = Contents(plain);
  const quint32 first = qFromLittleEndian<quint32>(tiff.constData() + 4);
  const int entries = qFromLittleEndian<quint16>(tiff.constData() + first);
  QByteArray directory(2, '\0');
  qToLittleEndian<quint16>(static_cast<quint16>(entries + 1), directory.data());
  for (int i = 0; i < entries; ++i) {
    QByteArray entry = tiff.mid(first + 2 + 12 * i, 12);
    if (qFromLittleEndian<quint16>(entry.constData()) == 259)  // compression: LZW
      qToLittleEndian<quint16>(5, entry.data() + 8);
    directory += entry;
  }
  directory += QByteArray::fromHex("e8fd0d000100000000000000");  // tag 65000, unknown
  directory += QByteArray(4, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(tiff.size()), tiff.data() + 4);
  tiff += directory;
  const QString path = dir.filePath("unknown_tag.tif");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(tiff);
  file.close();
  const LoadResult r = ImageIO::Load(path, true);
  ASSERT_FALSE(r.Ok);
  EXPECT_FALSE(r.Error.contains("65000")) << r.Error.toStdString();
  EXPECT_TRUE(r.Error.contains("Using code not yet in table")) << r.Error.toStdString();
}

// Stopped at its first report, every decoder ends there.
TEST(IoStoppedOpen, EveryDecoderEndsAtTheFirstReportThatStopsIt) {
  QTemporaryDir dir;
  const QImage photo = Textured(QSize(300, 400));
  const auto saved = [&](const char* name) {
    const QString path = dir.filePath(name);
    QString error;
    EXPECT_TRUE(ImageIO::Save(path, Bitmap::FromImage(photo), IOParams(), &error));
    return path;
  };
  for (const QString& path : {saved("p.jpg"), saved("p.png"), saved("p.gif"), saved("p.tif")}) {
    SCOPED_TRACE(path.toStdString());
    int reports = 0;
    const LoadResult r = ImageIO::Load(path, true, IOParams(), [&](int) {
      ++reports;
      return false;
    });
    EXPECT_TRUE(r.Stopped);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Image.IsEmpty());
    EXPECT_LE(reports, 2);
  }
}

}  // namespace
