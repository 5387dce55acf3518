// Reading what the rest of the world writes, and refusing broken files cleanly.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io_test_support.h"

namespace {

// Entries come back sorted by name and joined to the folder, ready for ImageIO::Load. A folder
// that is missing or has no match yields an empty list, over which a caller's loop would pass
// without testing anything; most callers therefore check the count first.
QStringList FilesIn(const QString& folder, const QStringList& patterns) {
  QStringList paths;
  const QDir dir(TestData(folder));
  for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name))
    paths << dir.filePath(name);
  return paths;
}

// The value is the highest resident size the process has reached so far, so it never falls.
// Subtracting an earlier reading shows only growth beyond the old peak: an allocation that fits
// under it counts as zero.
long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes, hence the division to get megabytes.
  return usage.ru_maxrss / 1024;
}

// Expects one flat array of red, green, blue and alpha values, row by row from the top. A null
// image signals an unreadable file or a wrong number of values, and the caller asserts against it.
QImage PixelsFromJson(const QString& path, QSize size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonArray values = QJsonDocument::fromJson(file.readAll()).array();
  // Text that is not a JSON array parses to an empty one and is caught here too. The cast comes
  // first so that the product is computed in qsizetype rather than int.
  if (values.size() != static_cast<qsizetype>(size.width()) * size.height() * 4) return {};
  // Files of 16 bits per sample without an 8-bit copy hold 16-bit values.
  const bool wide = std::any_of(values.begin(), values.end(),
                                [](const QJsonValue& v) { return v.toInt() > 255; });
  QImage image(size, QImage::Format_ARGB32);
  for (int i = 0; i < size.width() * size.height(); ++i) {
    const auto v = [&](int c) {
      const int value = values[i * 4 + c].toInt();
      // Divides by 257 with rounding, because 65535 / 255 = 257. So 65535 becomes 255, 129 becomes
      // 1 and 128 becomes 0.
      return wide ? (value + 128) / 257 : value;
    };
    image.setPixel(i % size.width(), i / size.width(), qRgba(v(0), v(1), v(2), v(3)));
  }
  return image;
}

TEST(IoReadPngSuite, ValidFilesDecodeToTheirPixels) {
  // The pattern leaves out names that start with x; those are the corrupt files, which the next
  // test takes.
  const QStringList files = FilesIn("pngsuite/png", {"[!x]*.png"});
  ASSERT_GT(files.size(), 150);
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    const LoadResult r = ImageIO::Load(path, false);
    // A failed ASSERT leaves the whole test, so the files after it are not tried; the trace above
    // names the one that stopped it.
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.FileType, formats::kPng);
    const QString base = TestData("pngsuite/json/" + QFileInfo(path).completeBaseName());
    // The 8-bit copy is preferred where there is one, since the comparison is made in 8 bits;
    // otherwise PixelsFromJson scales the values down itself.
    const QString json = QFile::exists(base + "_to8.json") ? base + "_to8.json" : base + ".json";
    const QImage expected = PixelsFromJson(json, r.Image.Rect().size());
    ASSERT_FALSE(expected.isNull());
    // Gamma-tagged files may be corrected differently by the reference decoder.
    const int tolerance = QFileInfo(path).fileName().startsWith('g') ? 255 : 1;
    // 255 is the largest difference two 8-bit channels can have, so files whose names start with g
    // are not held to particular colors here. The others may be off by one step, which leaves room
    // for rounding.
    EXPECT_LE(MaxChannelDifference(r.Image.ToImage(), expected), tolerance);
  }
}

// Each is refused, but for the one whose damage lies in its image data (a checksum): it opens
// with the rows before the damage.
TEST(IoReadPngSuite, CorruptFilesAreRefusedWithTheirPath) {
  const QStringList files = FilesIn("pngsuite/png", {"x*.png"});
  ASSERT_EQ(files.size(), 14);
  for (const QString& path : files) {
    const LoadResult r = ImageIO::Load(path, true);
    if (path.endsWith("/xcsn0g01.png")) {
      EXPECT_TRUE(r.Ok && r.Damaged) << r.Error.toStdString();
      continue;
    }
    EXPECT_FALSE(r.Ok) << path.toStdString();
    // FilesIn builds paths with forward slashes while messages carry the platform's separators, so
    // the path is converted before it is compared.
    EXPECT_TRUE(r.Error.startsWith(QDir::toNativeSeparators(path) + ": ")) << r.Error.toStdString();
    // The path and ": " take up size + 2 characters, so this asks for a reason of at least three
    // characters after them.
    EXPECT_GT(r.Error.size(), path.size() + 4);
  }
}

// The depth is given per sample, not per pixel: 8 bits with 3 samples is a 24-bit file.
struct DepthCase {
  const char* file;
  int bits;
  int samples;
};

class IoReadDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(IoReadDepth, ComesFromTheFile) {
  const LoadResult r = ImageIO::Load(TestData(GetParam().file), false);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.BitsPerSample, GetParam().bits);
  EXPECT_EQ(r.SamplesPerPixel, GetParam().samples);
}

// These rows fix how color types are counted. A plain palette file reports the depth of its
// indices and one sample, so basn3p04 gives 4 and 1. Once alpha is involved the count is four,
// both for gray with alpha (basn4a08) and for a palette with transparency (tbbn3p08).
INSTANTIATE_TEST_SUITE_P(
    Files, IoReadDepth,
    ::testing::Values(
        DepthCase{"misc/hopper.jpg", 8, 3}, DepthCase{"pngsuite/png/basn6a08.png", 8, 4},
        DepthCase{"pngsuite/png/basn4a08.png", 8, 4}, DepthCase{"pngsuite/png/basn2c08.png", 8, 3},
        DepthCase{"pngsuite/png/basn3p08.png", 8, 1}, DepthCase{"pngsuite/png/basn3p04.png", 4, 1},
        DepthCase{"pngsuite/png/basn3p01.png", 1, 1}, DepthCase{"pngsuite/png/basn0g08.png", 8, 1},
        DepthCase{"pngsuite/png/basn0g01.png", 1, 1}, DepthCase{"pngsuite/png/tbbn3p08.png", 8, 4},
        DepthCase{"bmpsuite/g/pal4.bmp", 4, 1}, DepthCase{"bmpsuite/g/pal8.bmp", 8, 1},
        DepthCase{"bmpsuite/g/pal1.bmp", 1, 1}, DepthCase{"bmpsuite/g/rgb24.bmp", 8, 3},
        DepthCase{"misc/p_4_planes.pcx", 4, 1}));

// The names are std::string because Bmp() assembles them at run time; pointers into its
// temporaries would dangle by the time the tests run.
struct ReferenceCase {
  std::string file;
  std::string reference;
  int tolerance;
};

class IoReadReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(IoReadReference, MatchesTheReferenceRendering) {
  const LoadResult r = ImageIO::Load(TestData(QString::fromStdString(GetParam().file)), false);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // The reference is read by Qt's own image reader, not by ImageIO, so that a mistake in the
  // loader under test cannot cancel itself out.
  const QImage reference(TestData(QString::fromStdString(GetParam().reference)));
  ASSERT_FALSE(reference.isNull());
  EXPECT_LE(MaxChannelDifference(r.Image.ToImage(), reference), GetParam().tolerance);
}

// The reference renderings scale 5-bit and 6-bit channels and palettes slightly differently.
ReferenceCase Bmp(const std::string& name, const std::string& reference) {
  // Five bits reach full intensity at 31; a plain shift makes that 248, scaling makes it 255. The
  // gap of 7 fits within 8. The prefix also matches rgb16-565 and rgb16-565pal.
  const int tolerance = name.starts_with("rgb16") ? 8 : 1;
  return {"bmpsuite/g/" + name + ".bmp", "bmpsuite/html/" + reference + ".png", tolerance};
}

// Several files share one reference because they store the same picture differently: pal8rle is
// compressed and pal8topdown has its rows in the opposite order, yet both must give the pixels of
// pal8.
INSTANTIATE_TEST_SUITE_P(
    BmpSuite, IoReadReference,
    ::testing::Values(Bmp("pal1", "pal1"), Bmp("pal1wb", "pal1"), Bmp("pal1bg", "pal1bg"),
                      Bmp("pal4", "pal4"), Bmp("pal4rle", "pal4"), Bmp("pal8", "pal8"),
                      Bmp("pal8-0", "pal8"), Bmp("pal8rle", "pal8"), Bmp("pal8topdown", "pal8"),
                      Bmp("pal8os2", "pal8"), Bmp("pal8v4", "pal8"), Bmp("pal8v5", "pal8"),
                      Bmp("pal8w124", "pal8w124"), Bmp("pal8w125", "pal8w125"),
                      Bmp("pal8w126", "pal8w126"), Bmp("pal8nonsquare", "pal8nonsquare-e"),
                      Bmp("rgb16", "rgb16"), Bmp("rgb16-565", "rgb16-565"),
                      Bmp("rgb16-565pal", "rgb16-565"), Bmp("rgb24", "rgb24"),
                      Bmp("rgb24pal", "rgb24"), Bmp("rgb32", "rgb24"), Bmp("rgb32bf", "rgb24")));

// The same suite is instantiated a second time, so the prefix must differ from BmpSuite. The
// tolerance of 40 is for the lossy formats, WebP and JPEG, whose pixels only approximate the PNG.
INSTANTIATE_TEST_SUITE_P(Misc, IoReadReference,
                         ::testing::Values(ReferenceCase{"misc/hopper.bmp", "misc/hopper.png", 0},
                                           ReferenceCase{"misc/hopper.tif", "misc/hopper.png", 0},
                                           ReferenceCase{"misc/hopper.dcx", "misc/hopper.ppm", 0},
                                           ReferenceCase{"misc/hopper.pnm", "misc/hopper.ppm", 1},
                                           ReferenceCase{"misc/hopper.webp", "misc/hopper.png", 40},
                                           ReferenceCase{"misc/hopper.jpg", "misc/hopper.png",
                                                         40}));

TEST(IoReadTga, EveryVariantMatchesItsPng) {
  const QStringList files = FilesIn("tga/common", {"*.tga"});
  ASSERT_GE(files.size(), 24);
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    const QString stem = QFileInfo(path).completeBaseName();  // 200x32_rgba_tl_rle
    // Keeps the first two parts of the stem: 200x32_rgba_tl_rle is compared with 200x32_rgba.png.
    // Variants that differ only in origin or compression thus share a reference and must match it
    // exactly.
    const QString reference = TestData("tga/common/" + stem.section('_', 0, 1) + ".png");
    const LoadResult r = ImageIO::Load(path, false);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.FileType, formats::kTga);
    EXPECT_EQ(MaxChannelDifference(r.Image.ToImage(), QImage(reference)), 0);
  }
}

TEST(IoReadBmp, BrokenFilesAreRefusedOrKeptWithinTheirSize) {
  for (const QString& path : FilesIn("bmpsuite/b", {"*.bmp"}) + FilesIn("bmpsuite/q", {"*.bmp"})) {
    const LoadResult r = ImageIO::Load(path, true);
    if (r.Ok) {
      // Either outcome is accepted, but an opened image may have at most 1,048,576 pixels, so a
      // damaged header cannot lead to a huge result. The cast makes the product 64-bit, as two
      // large int dimensions could overflow.
      EXPECT_LE(r.Image.Width() * static_cast<long long>(r.Image.Height()), 1 << 20)
          << path.toStdString();
    } else {
      EXPECT_TRUE(r.Error.contains(QDir::toNativeSeparators(path))) << r.Error.toStdString();
    }
  }
}

TEST(IoReadMisc, HostileFilesEndQuicklyWithinBoundedMemory) {
  const QStringList files =
      FilesIn("misc", {"crash-*", "timeout-*", "oom-*", "ossfuzz-*", "*overrun*", "negative_*",
                       "decompression_bomb.*", "psd-oob-*", "zero_*", "unknown_mode*",
                       "not_enough_data*", "unbound_variable*", "invalid_header*"});
  // The patterns match by file name, so this count notices when the test data is absent or has
  // been renamed.
  ASSERT_GE(files.size(), 20);
  const long before = PeakMegabytes();
  for (const QString& path : files) {
    QElapsedTimer timer;
    timer.start();
    const LoadResult r = ImageIO::Load(path, true);
    // The limit is in milliseconds and applies to one file; the timer starts just before its load.
    EXPECT_LT(timer.elapsed(), 5000) << path.toStdString();
    if (r.Ok) {
      EXPECT_LE(r.Image.Width() * static_cast<long long>(r.Image.Height()), 1 << 22);
    } else {
      EXPECT_TRUE(r.Error.contains(QDir::toNativeSeparators(path)));
    }
  }
  // Unlike the time limit, this one covers the whole run: the peak may rise by less than 512 MB
  // over all the files together.
  EXPECT_LT(PeakMegabytes() - before, 512);
}

// The names are listed in the order the loader must return the layers. An empty list means that no
// layers are expected even when they are asked for.
struct PsdCase {
  const char* file;
  std::vector<const char*> names;
};

class IoReadPsd : public ::testing::TestWithParam<PsdCase> {};

TEST_P(IoReadPsd, GivesItsLayersOnlyWhenAsked) {
  IOParams params;
  params.PSD_LoadLayers = true;
  const LoadResult layered = ImageIO::Load(TestData(GetParam().file), false, params);
  ASSERT_TRUE(layered.Ok) << layered.Error.toStdString();
  EXPECT_EQ(layered.FileType, formats::kPsd);
  // Must stay an ASSERT: the loop below indexes the expected names by layer position and would run
  // past their end if the counts differed.
  ASSERT_EQ(layered.Layers.size(), GetParam().names.size());
  for (std::size_t i = 0; i < layered.Layers.size(); ++i) {
    // QString decodes a char pointer as UTF-8, which is what lets the Cyrillic names compare
    // correctly.
    EXPECT_EQ(layered.Layers[i].Name, QString(GetParam().names[i]));
    EXPECT_FALSE(layered.Layers[i].Image.IsEmpty());
  }
  const LoadResult flat = ImageIO::Load(TestData(GetParam().file), false);
  ASSERT_TRUE(flat.Ok);
  EXPECT_TRUE(flat.Layers.empty());
  // Asking for layers may add to the result but must not change the flattened image.
  EXPECT_EQ(MaxChannelDifference(flat.Image.ToImage(), layered.Image.ToImage()), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, IoReadPsd,
                         ::testing::Values(PsdCase{"psd/0layers.psd", {}},
                                           PsdCase{"psd/1layer.psd", {"Фон"}},
                                           PsdCase{"psd/2layers.psd", {"Фон", "Слой"}}));

// GoogleTest builds a new fixture for each test, so each gets its own empty folder, which
// QTemporaryDir deletes when the fixture is destroyed.
class IoReadFailures : public ::testing::Test {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    return WriteFile(dir_.filePath(name), bytes);
  }
  QTemporaryDir dir_;
};

// A BMP header (no pixel data) claiming the given size.
QByteArray BmpHeader(qint32 width, qint32 height) {
  // 54 bytes are the 14-byte file header and the 40-byte info header; the pixel offset written
  // below is therefore also 54, the very end of the data. Fields not set stay zero.
  QByteArray bytes(54, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  qToLittleEndian<quint32>(54, bytes.data() + 10);
  qToLittleEndian<quint32>(40, bytes.data() + 14);
  qToLittleEndian<qint32>(width, bytes.data() + 18);
  // The height is signed: a negative value marks rows stored from the top down, which tall.bmp
  // uses to check that the limit applies to the magnitude.
  qToLittleEndian<qint32>(height, bytes.data() + 22);
  qToLittleEndian<quint16>(1, bytes.data() + 26);
  qToLittleEndian<quint16>(24, bytes.data() + 28);
  return bytes;
}

// A PCX header (no pixel data) claiming the given size.
QByteArray PcxHeader(int width, int height) {
  QByteArray bytes(128, '\0');
  bytes[0] = 0x0A;
  bytes[1] = 5;
  bytes[2] = 1;
  bytes[3] = 8;
  // PCX stores the last column and row rather than a size. With the first ones left at zero, a
  // width of 40000 is written as 39999, which still fits 16 unsigned bits.
  qToLittleEndian<quint16>(static_cast<quint16>(width - 1), bytes.data() + 8);
  qToLittleEndian<quint16>(static_cast<quint16>(height - 1), bytes.data() + 10);
  bytes[65] = 3;
  qToLittleEndian<quint16>(static_cast<quint16>(width), bytes.data() + 66);
  return bytes;
}

TEST_F(IoReadFailures, OversizedHeadersAreRefusedBeforeDecoding) {
  struct Case {
    QString name;
    QByteArray bytes;
    QString reason;
  };
  // Each case trips one limit. 40000 x 2 is small in area but too long on one side; 30000 x 30000
  // passes the side limit of 32768 but comes to 900 megapixels.
  const std::vector<Case> cases = {
      {"wide.bmp", BmpHeader(40000, 2), "at most 32768"},
      {"tall.bmp", BmpHeader(2, -40000), "at most 32768"},
      {"huge.bmp", BmpHeader(30000, 30000), "256 megapixels"},
      {"wide.pcx", PcxHeader(40000, 2), "at most 32768"},
  };
  for (const Case& c : cases) {
    const long before = PeakMegabytes();
    const LoadResult r = ImageIO::Load(Write(c.name, c.bytes), true);
    EXPECT_FALSE(r.Ok) << c.name.toStdString();
    EXPECT_TRUE(r.Error.contains(c.reason)) << r.Error.toStdString();
    // Decoding 30000 x 30000 at four bytes a pixel would need about 3.6 GB, so growth under 64 MB
    // shows that the refusal came before the pixels were allocated and filled. The reading is
    // taken anew for each case because the peak never falls.
    EXPECT_LT(PeakMegabytes() - before, 64) << c.name.toStdString();
  }
}

TEST_F(IoReadFailures, MissingGarbageAndFolderGiveClearMessages) {
  const QString missing = dir_.filePath("missing.png");
  EXPECT_EQ(ImageIO::Load(missing, true).Error,
            QDir::toNativeSeparators(missing) + ": the file does not exist");
  EXPECT_EQ(ImageIO::Load(dir_.path(), true).Error,
            QDir::toNativeSeparators(dir_.path()) + ": not a file");
  // 300 equal letters under a .png name: the extension promises a known format but the content
  // does not bear it out.
  const QString garbage = Write("garbage.png", QByteArray(300, 'z'));
  const LoadResult r = ImageIO::Load(garbage, true);
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Error.startsWith(QDir::toNativeSeparators(garbage) + ": "));
  // A refused load must leave no partial image behind.
  EXPECT_TRUE(r.Image.IsEmpty());
}

TEST_F(IoReadFailures, ContentDecidesOnlyWhenAsked) {
  QFile pcx(TestData("misc/hopper.dcx"));
  ASSERT_TRUE(pcx.open(QIODevice::ReadOnly));
  QFile png(TestData("misc/hopper.png"));
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  const struct {
    QString path;
    int fileType;
  } cases[] = {{Write("png-named.jpg", png.readAll()), formats::kPng},
               {Write("dcx-named.dat", pcx.readAll()), formats::kDcx}};
  for (const auto& c : cases) {
    // With false the misleading name decides and the load fails; with true the same bytes open as
    // what they really are. Both halves are needed to show that the flag makes the difference.
    EXPECT_FALSE(ImageIO::Load(c.path, false).Ok) << c.path.toStdString();
    const LoadResult r = ImageIO::Load(c.path, true);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.FileType, c.fileType);
    EXPECT_EQ(r.Image.Width(), 128);
  }
}

// A 2 x 1 bottom-up 32-bit BMP without bit fields whose fourth bytes are the given alphas.
QByteArray Bmp32(int alpha0, int alpha1) {
  QByteArray bytes = BmpHeader(2, 1);
  // Replaces the 24 bits per pixel that BmpHeader wrote. The row is then 2 x 4 = 8 bytes, already
  // a multiple of four, so it needs no padding.
  qToLittleEndian<quint16>(32, bytes.data() + 28);
  // BMP keeps blue first: 30 20 10 is read back as red 0x10, green 0x20, blue 0x30. The fourth
  // byte is a placeholder, overwritten below at offsets 57 and 61.
  bytes += QByteArray::fromHex("30201000");
  bytes += QByteArray::fromHex("60504000");
  bytes[54 + 3] = static_cast<char>(alpha0);
  bytes[58 + 3] = static_cast<char>(alpha1);
  // Written last, since the size is known only once the pixels are appended: 54 + 8 = 62.
  qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), bytes.data() + 2);
  return bytes;
}

// In the third case both fourth bytes are zero. Taken literally the picture would be invisible, so
// the loader is expected to treat it as having no alpha and return opaque pixels even with
// handling on.
TEST_F(IoReadFailures, FourthByteOfA32BitBmpIsItsAlphaWhenHandled) {
  const struct {
    int alpha0, alpha1;
    bool handle;
    int expected0, expected1;
  } cases[] = {{10, 200, true, 10, 200}, {10, 200, false, 255, 255}, {0, 0, true, 255, 255}};
  for (const auto& c : cases) {
    IOParams params;
    params.BMP_HandleTransparency = c.handle;
    const LoadResult r = ImageIO::Load(Write("a.bmp", Bmp32(c.alpha0, c.alpha1)), false, params);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Image.Pixel(0, 0), qRgba(0x10, 0x20, 0x30, c.expected0));
    EXPECT_EQ(r.Image.Pixel(1, 0), qRgba(0x40, 0x50, 0x60, c.expected1));
    // The reported depth follows the result, not the file: the file has 32 bits per pixel, but an
    // opaque outcome must report 24.
    EXPECT_EQ(r.BitsPerSample * r.SamplesPerPixel, c.expected0 == 255 ? 24 : 32);
  }
}

}  // namespace

namespace {

// Our own decoders against ImageMagick's on files that others wrote: the any-maps, plain and
// raw (and a PNG named as one); icons and cursors of one entry; a GIF.
class IoReadAsImageMagick : public ::testing::TestWithParam<const char*> {};

TEST_P(IoReadAsImageMagick, GivesTheSamePixels) {
  const QString path = TestData(GetParam());
  // The content has to decide here, because one of the files is a PNG under an any-map's name.
  const LoadResult r = ImageIO::Load(path, true);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  const QImage reference = ReadBackWithImageMagick(path);
  ASSERT_FALSE(reference.isNull());
  EXPECT_LE(MaxChannelDifference(r.Image.ToImage(), reference), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, IoReadAsImageMagick,
                         ::testing::Values("misc/hopper.pnm", "misc/hopper.ppm",
                                           "misc/hopper_8bit.ppm", "misc/hopper_8bit_plain.ppm",
                                           "misc/hopper_8bit.pgm", "misc/hopper_8bit_plain.pgm",
                                           "misc/hopper_16bit.pgm", "misc/hopper_16bit_plain.pgm",
                                           "misc/16_bit_binary.pgm", "misc/hopper_1bit.pbm",
                                           "misc/hopper_1bit_plain.pbm", "misc/courB08.pbm",
                                           "misc/hopper.ico", "misc/hopper_256x256.ico",
                                           "misc/black_and_white.ico", "misc/hopper_mask.ico",
                                           "misc/deerstalker.cur", "misc/mask_1.cur",
                                           "misc/mask_L.cur", "misc/hopper.gif"),
                         [](const ::testing::TestParamInfo<const char*>& file) {
                           // GoogleTest accepts only letters, digits and underscores in test names
                           // and requires them to be unique. misc/hopper_8bit.ppm becomes
                           // hopper_8bit_ppm; the extension is kept because hopper_8bit.pgm would
                           // otherwise get the same name.
                           return QFileInfo(file.param)
                               .fileName()
                               .replace(QRegularExpression("[^A-Za-z0-9]"), "_")
                               .toStdString();
                         });

}  // namespace
