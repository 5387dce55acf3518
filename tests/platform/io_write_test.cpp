// Writing every format at every depth it holds, and never damaging a file on failure.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>

#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io_test_support.h"

namespace {

// A fixture that the writer holds exactly: varied alpha for 32 bits (transparent or opaque for
// writers of binary transparency, with 200 colours where a palette carries it), many colours
// for 24, 200 colours (200 greys for grey-only formats) for 8, 12 colours for 4, black and
// white for 1.
Bitmap Fixture(const DepthWriter& writer, bool grey) {
  const Depth depth = writer.depth;
  QImage image(37, 23, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int i = y * image.width() + x;
      const int alpha = (i * 37) & 255;
      QRgb c = qRgb(x * 7, y * 11, (x + y) * 4);
      const QRgb palette = qRgb(i % 200, 255 - i % 200, (i % 200) / 2);
      if (depth == Depth::Rgba32) {
        switch (writer.transparency) {
          case Transparency::Full:
            c = qRgba(x * 7, y * 11, 200 - x, alpha);
            break;
          case Transparency::Binary:
            c = alpha < 128 ? 0u : c;
            break;
          case Transparency::Indexed:
            c = alpha < 128 ? 0u : palette;
            break;
        }
      }
      if (depth == Depth::Palette8) c = grey ? qRgb(i % 200, i % 200, i % 200) : palette;
      if (depth == Depth::Palette4) c = qRgb((i % 12) * 20, 240 - (i % 12) * 20, (i % 3) * 100);
      if (depth == Depth::Mono1) c = ((x + y) % 3 == 0) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      image.setPixel(x, y, c);
    }
  }
  if (depth != Depth::Rgba32) image = image.convertToFormat(QImage::Format_RGB32);
  return Bitmap::FromImage(image);
}

Bitmap Fixture(Depth depth, bool grey) {
  return Fixture(DepthWriter{depth, Codec::None, ""}, grey);
}

IOParams ParamsFor(Depth depth) {
  IOParams params;
  params.BitsPerSample = formats::BitsPerSampleOf(depth);
  params.SamplesPerPixel = formats::SamplesPerPixelOf(depth);
  params.JPEG_Quality = 95;
  return params;
}

// A PSD's composite of a transparent picture is matted with white, so its colours come back
// exactly only where the white does not show; compared matted, they agree within a level.
QImage MattedWithWhite(const QImage& image) {
  QImage matted = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < matted.height(); ++y) {
    for (int x = 0; x < matted.width(); ++x) {
      const QRgb c = matted.pixel(x, y);
      const auto mix = [a = qAlpha(c)](int v) { return (v * a + 255 * (255 - a)) / 255; };
      matted.setPixel(x, y, qRgba(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)), qAlpha(c)));
    }
  }
  return matted;
}

struct RoundTrip {
  QString extension;
  DepthWriter writer;
};

std::vector<RoundTrip> EveryWritableDepth() {
  std::vector<RoundTrip> cases;
  for (const ImageFormat& format : formats::All())
    for (const DepthWriter& writer : format.Writers)
      for (const QString& extension : format.Extensions) cases.push_back({extension, writer});
  return cases;
}

// The largest difference between what was written and what came back: colours within the
// lossy format's error, PSD composites compared matted, the rest exactly.
int Difference(const QString& extension, const Depth depth, const QImage& back,
               const QImage& image) {
  const int type = formats::ByExtension(extension)->FileType;
  if (type == formats::kPsd && depth == Depth::Rgba32)
    return std::max(0, MaxChannelDifference(MattedWithWhite(back), MattedWithWhite(image)) - 1);
  return std::max(0, MaxChannelDifference(back, image) - (type == formats::kJpeg ? 12 : 0));
}

class IoWriteRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(IoWriteRoundTrip, GivesThePixelsAndTheDepthBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("image." + GetParam().extension);
  const Depth depth = GetParam().writer.depth;
  const ImageFormat* format = formats::ByExtension(GetParam().extension);
  const Bitmap image = Fixture(GetParam().writer, GetParam().extension == "pgm");
  QString error;
  ASSERT_TRUE(ImageIO::Save(path, image, ParamsFor(depth), &error)) << error.toStdString();
  const LoadResult back = ImageIO::Load(path, false);
  ASSERT_TRUE(back.Ok) << back.Error.toStdString();
  EXPECT_EQ(back.FileType, format->FileType);
  EXPECT_EQ(back.DecodedBy, format->ReadCodec);
  EXPECT_EQ(back.BitsPerSample, formats::BitsPerSampleOf(depth));
  EXPECT_EQ(back.SamplesPerPixel, formats::SamplesPerPixelOf(depth));
  EXPECT_EQ(Difference(GetParam().extension, depth, back.Image.ToImage(), image.ToImage()), 0);
}

std::string CaseName(const ::testing::TestParamInfo<RoundTrip>& info) {
  static const char* const kDepths[] = {"Rgba32", "Rgb24", "Palette8", "Palette4", "Mono1"};
  return info.param.extension.toStdString() + "_" +
         kDepths[static_cast<int>(info.param.writer.depth)];
}

INSTANTIATE_TEST_SUITE_P(Formats, IoWriteRoundTrip, ::testing::ValuesIn(EveryWritableDepth()),
                         CaseName);

// Alpha as the writer holds it: every level, or transparent below 128.
QImage AlphaAsHeld(const QImage& image, Transparency transparency) {
  QImage held = image.convertToFormat(QImage::Format_ARGB32);
  if (transparency == Transparency::Full) return held;
  for (int y = 0; y < held.height(); ++y)
    for (int x = 0; x < held.width(); ++x)
      held.setPixel(x, y, qAlpha(held.pixel(x, y)) < 128 ? 0u : held.pixel(x, y) | 0xFF000000u);
  return held;
}

// Every format that holds transparency, saved at 32 bits and read back by ImageMagick: the
// alpha of every pixel as the format holds it, and the colours of the visible pixels.
class IoWriteTransparency : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(IoWriteTransparency, SurvivesForAnotherDecoder) {
  QTemporaryDir dir;
  const QString path = dir.filePath("image." + GetParam().extension);
  const Bitmap image = Fixture(GetParam().writer, false);
  QString error;
  ASSERT_TRUE(ImageIO::Save(path, image, ParamsFor(Depth::Rgba32), &error)) << error.toStdString();
  const QImage back = ReadBackWithImageMagick(path);
  ASSERT_FALSE(back.isNull());
  const QImage expected = AlphaAsHeld(image.ToImage(), GetParam().writer.transparency);
  EXPECT_EQ(Difference(GetParam().extension, Depth::Rgba32, back, expected), 0);
}

// ImageMagick 6 has no OpenRaster reader; the layered format is read back through its zip and
// its PNGs by the OpenRaster tests instead.
std::vector<RoundTrip> EveryAlphaWriter() {
  std::vector<RoundTrip> cases;
  for (const ImageFormat& format : formats::All()) {
    if (format.Layered()) continue;
    for (const DepthWriter& writer : format.Writers)
      if (writer.depth == Depth::Rgba32) cases.push_back({format.Extensions.front(), writer});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, IoWriteTransparency, ::testing::ValuesIn(EveryAlphaWriter()),
                         CaseName);

// Header fields that say the depth, for the formats whose depth several codecs decide.
struct HeaderCase {
  const char* extension;
  Depth asked;
  int offset;
  int mask;
  int expected;
};

class IoWriteHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(IoWriteHeader, StatesTheDepthWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QString("image.") + GetParam().extension);
  QString error;
  ASSERT_TRUE(
      ImageIO::Save(path, Fixture(GetParam().asked, false), ParamsFor(GetParam().asked), &error))
      << error.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GT(bytes.size(), GetParam().offset);
  EXPECT_EQ(static_cast<uchar>(bytes[GetParam().offset]) & GetParam().mask, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, IoWriteHeader,
                         ::testing::Values(HeaderCase{"png", Depth::Rgba32, 25, 0xFF, 6},
                                           HeaderCase{"png", Depth::Rgb24, 25, 0xFF, 2},
                                           HeaderCase{"png", Depth::Palette8, 24, 0xFF, 8},
                                           HeaderCase{"png", Depth::Palette4, 24, 0xFF, 4},
                                           HeaderCase{"png", Depth::Palette4, 25, 0xFF, 3},
                                           HeaderCase{"png", Depth::Mono1, 24, 0xFF, 1},
                                           HeaderCase{"bmp", Depth::Rgba32, 28, 0xFF, 32},
                                           HeaderCase{"bmp", Depth::Rgb24, 28, 0xFF, 24},
                                           HeaderCase{"bmp", Depth::Palette8, 28, 0xFF, 8},
                                           HeaderCase{"bmp", Depth::Palette4, 28, 0xFF, 4},
                                           HeaderCase{"bmp", Depth::Mono1, 28, 0xFF, 1},
                                           HeaderCase{"tga", Depth::Rgba32, 16, 0xFF, 32},
                                           HeaderCase{"tga", Depth::Rgb24, 16, 0xFF, 24},
                                           HeaderCase{"tga", Depth::Palette8, 1, 0xFF, 1},
                                           HeaderCase{"pcx", Depth::Rgb24, 65, 0xFF, 3},
                                           HeaderCase{"pcx", Depth::Palette8, 65, 0xFF, 1},
                                           HeaderCase{"gif", Depth::Palette8, 10, 0x07, 7},
                                           HeaderCase{"gif", Depth::Palette4, 10, 0x07, 3},
                                           HeaderCase{"gif", Depth::Mono1, 10, 0x07, 0},
                                           // depths a format cannot hold get the nearest it can
                                           HeaderCase{"gif", Depth::Rgb24, 10, 0x07, 7},
                                           HeaderCase{"tga", Depth::Palette4, 1, 0xFF, 1}));

TEST(IoWriteNearest, AlphaIsDroppedWhereTheFormatHasNone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("image.jpg");
  QString error;
  ASSERT_TRUE(ImageIO::Save(path, Fixture(Depth::Rgba32, false), ParamsFor(Depth::Rgba32), &error));
  const LoadResult back = ImageIO::Load(path, false);
  ASSERT_TRUE(back.Ok);
  EXPECT_EQ(back.BitsPerSample * back.SamplesPerPixel, 24);
  EXPECT_FALSE(back.Image.HasAlphaChannel());
}

// A photo opened upright from its EXIF orientation is saved upright, with no orientation tag
// that would turn it again.
TEST(IoWriteNearest, TurnedPhotoIsSavedUprightWithoutOrientation) {
  QTemporaryDir dir;
  const QString turned = dir.filePath("turned.jpg");
  QImage upright(40, 20, QImage::Format_RGB32);
  upright.fill(qRgb(200, 100, 50));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(upright));
  QFile file(turned);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(WithOrientationTag(jpeg));
  file.close();
  const LoadResult photo = ImageIO::Load(turned, true);
  ASSERT_TRUE(photo.Ok) << photo.Error.toStdString();
  ASSERT_EQ(photo.Image.Rect().size(), QSize(20, 40));
  for (const char* extension : {"jpg", "tif", "png", "psd"}) {
    const QString path = dir.filePath(QString("saved.") + extension);
    QString error;
    ASSERT_TRUE(ImageIO::Save(path, photo.Image, ParamsFor(Depth::Rgb24), &error))
        << error.toStdString();
    QProcess identify;
    identify.start("identify", {"-format", "%[orientation] %w %h", path + "[0]"});
    ASSERT_TRUE(identify.waitForFinished(30000));
    const QString answer = QString::fromLatin1(identify.readAllStandardOutput());
    EXPECT_TRUE(answer == "Undefined 20 40" || answer == "TopLeft 20 40")
        << extension << ": " << answer.toStdString();
  }
}

// A save tells its progress from 0 to 100, never going back; the encoders that report their
// rows add the steps between.
TEST(IoWriteProgress, RisesFromNoneToAll) {
  QTemporaryDir dir;
  const Bitmap image = Fixture(Depth::Rgb24, false);
  for (const char* extension : {"png", "tif", "psd"}) {
    SCOPED_TRACE(extension);
    std::vector<int> reported;
    QString error;
    ASSERT_TRUE(ImageIO::Save(dir.filePath(QString("image.") + extension), image,
                              ParamsFor(Depth::Rgb24), &error,
                              [&reported](int percent) { reported.push_back(percent); }))
        << error.toStdString();
    ASSERT_GE(reported.size(), 3u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 100);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    if (QString(extension) == "tif") {
      EXPECT_GT(reported.size(), 10u);
    }
  }
  std::vector<int> failed;
  QString error;
  EXPECT_FALSE(ImageIO::Save(dir.filePath("image.wmf"), image, ParamsFor(Depth::Rgb24), &error,
                             [&failed](int percent) { failed.push_back(percent); }));
  EXPECT_TRUE(failed.empty() || failed.back() != 100);
}

// Icons of the largest size hold a PNG, which the icon writer makes through the PNG coder.
TEST(IoWriteNearest, LargestIconsHoldTheirPixels) {
  QTemporaryDir dir;
  QImage image(256, 256, QImage::Format_ARGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) image.setPixel(x, y, qRgba(x, y, 255 - x, (x + y) / 2));
  for (const char* extension : {"ico", "cur"}) {
    const QString path = dir.filePath(QString("large.") + extension);
    QString error;
    ASSERT_TRUE(ImageIO::Save(path, Bitmap::FromImage(image), ParamsFor(Depth::Rgba32), &error))
        << error.toStdString();
    const LoadResult back = ImageIO::Load(path, true);
    ASSERT_TRUE(back.Ok) << back.Error.toStdString();
    EXPECT_EQ(MaxChannelDifference(back.Image.ToImage(), image), 0) << extension;
  }
}

TEST(IoWriteNearest, NameWithoutExtensionUsesTheFileType) {
  QTemporaryDir dir;
  const QString path = dir.filePath("noextension");
  IOParams params = ParamsFor(Depth::Rgb24);
  params.FileType = formats::kJpeg;
  QString error;
  ASSERT_TRUE(ImageIO::Save(path, Fixture(Depth::Rgb24, false), params, &error))
      << error.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xD8"));
}

class IoWriteFailure : public ::testing::Test {
 protected:
  QString Existing(const QString& name) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kOriginal);
    return path;
  }
  static QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Fails with an error naming the path, and leaves the folder holding just the original.
  void ExpectFailureKeepsOriginal(const QString& path, const Bitmap& image,
                                  const IOParams& params) {
    QString error;
    EXPECT_FALSE(ImageIO::Save(path, image, params, &error));
    EXPECT_TRUE(error.startsWith(QDir::toNativeSeparators(path) + ": ")) << error.toStdString();
    EXPECT_EQ(Contents(path), kOriginal);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
  const QByteArray kOriginal = "the user's own file";
  QTemporaryDir dir_;
};

TEST_F(IoWriteFailure, UnwritableFolderIsReported) {
  // root may write into any folder it owns, so it gets one that nobody may create files in
  const bool root = geteuid() == 0;
  const QString folder = root ? QStringLiteral("/proc") : dir_.filePath("locked");
  if (!root) {
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  }
  const QString path = folder + "/image.png";
  QString error;
  EXPECT_FALSE(ImageIO::Save(path, Fixture(Depth::Rgb24, false), ParamsFor(Depth::Rgb24), &error));
  EXPECT_TRUE(error.startsWith(QDir::toNativeSeparators(path) + ": ")) << error.toStdString();
  EXPECT_FALSE(QFile::exists(path));
  if (!root)
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Root passes every permission check of files and folders; for the length of this object the
// calling thread gives that up and is held to the permissions like any user (it may take it
// back, as the capability stays permitted).
class HeldToPermissions {
 public:
  HeldToPermissions() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
    held[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER);
    dropped_ = syscall(SYS_capset, &header_, held) == 0;
  }
  ~HeldToPermissions() {
    if (dropped_) syscall(SYS_capset, &header_, saved_);
  }
  HeldToPermissions(const HeldToPermissions&) = delete;
  HeldToPermissions& operator=(const HeldToPermissions&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool dropped_ = false;
};

// A folder that may not be written: the save is refused with the reason and the old file in
// it stays byte for byte as it was, with nothing beside it.
TEST_F(IoWriteFailure, ReadOnlyFolderKeepsTheOldFile) {
  const QString folder = dir_.filePath("read-only");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString path = folder + "/photo.png";
  ASSERT_FALSE(WriteFile(path, kOriginal).isEmpty());
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  QString error;
  {
    const HeldToPermissions held;
    EXPECT_FALSE(
        ImageIO::Save(path, Fixture(Depth::Rgb24, false), ParamsFor(Depth::Rgb24), &error));
  }
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(error.startsWith(QDir::toNativeSeparators(path) + ": ")) << error.toStdString();
  EXPECT_GT(error.size(), path.size() + 6);
  EXPECT_EQ(Contents(path), kOriginal);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.png"});
}

TEST_F(IoWriteFailure, RefusedImagesKeepTheOriginal) {
  ExpectFailureKeepsOriginal(Existing("big.ico"), Bitmap(300, 20), ParamsFor(Depth::Rgba32));
}

// An extension that names no format we write is refused, whatever the document's file type;
// nothing is written under that name.
TEST_F(IoWriteFailure, ExtensionsWeCannotWriteAreRefused) {
  const struct {
    QString name;
    Bitmap image;
    QString reason;
  } cases[] = {{"pages.dcx", Bitmap(4, 4), "Multipage PCX files cannot be written"},
               {"drawing.wmf", Bitmap(4, 4), "Windows Metafile files cannot be written"},
               {"clip.avi", Bitmap(4, 4), "AVI video files cannot be written"},
               {"page.pdf", Bitmap(4, 4), "Adobe PDF files cannot be written"},
               {"notes.xyz", Bitmap(4, 4), "XYZ files cannot be written"},
               {"empty.png", Bitmap(), "the image is empty"}};
  for (const auto& c : cases) {
    const QString path = dir_.filePath(c.name);
    QString error;
    EXPECT_FALSE(ImageIO::Save(path, c.image, ParamsFor(Depth::Rgb24), &error));
    EXPECT_EQ(error, QDir::toNativeSeparators(path) + ": " + c.reason);
    EXPECT_FALSE(QFile::exists(path));
  }
}

// A file size limit stops every write half-way, as a full disk does; each format's writer
// reports it, and the old file stays as it was.
TEST_F(IoWriteFailure, FullDiskKeepsTheOriginal) {
  QImage noise(300, 300, QImage::Format_ARGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x)
      noise.setPixel(x, y, qRgba(x * y % 251, (x ^ y) & 255, (x * 7 + y * 13) & 255, x & 255));
  std::vector<QString> paths;
  for (const ImageFormat& format : formats::All())
    if (format.Writable()) paths.push_back(Existing("old." + format.Extensions.front()));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  for (const QString& path : paths) {
    QString error;
    const bool saved32 =
        ImageIO::Save(path, Bitmap::FromImage(noise), ParamsFor(Depth::Rgba32), &error);
    EXPECT_FALSE(saved32) << path.toStdString();
    EXPECT_TRUE(error.startsWith(QDir::toNativeSeparators(path) + ": ")) << error.toStdString();
    EXPECT_GT(error.size(), path.size() + 6) << error.toStdString();
    EXPECT_EQ(Contents(path), kOriginal) << path.toStdString();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(),
            static_cast<qsizetype>(paths.size()));
}

}  // namespace
