// Broken files of every readable format, made from a good one: cut short at many points, with
// the fields of the header set to 0, 65535 and 2^31, and with bytes spread over the file set to
// 0 and 255. Each is refused with a message that
// names the path, or decoded within bounds; none ends the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <set>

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

}  // namespace
