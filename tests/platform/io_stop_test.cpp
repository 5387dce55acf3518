// Opens of the readers that report per band (Targa, portable any-maps, icons, OpenRaster) and of
// Qt's readers stop at the report that asks them to, and without a stop give the picture.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <vector>

#include "platform/imaging/layer_stack.h"
#include "platform/imaging/row_source.h"
#include "platform/io/image_io.h"

namespace {

// Several bands of 64 rows, every pixel its own.
QImage Pattern() {
  QImage image(150, 300, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
  return image;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

void Saved(const QString& path, const QImage& image) {
  QString error;
  ASSERT_TRUE(ImageIO::Save(path, Bitmap::FromImage(image), IOParams(), &error))
      << error.toStdString();
}

QByteArray LittleEndian32(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

// An icon of one entry at offset 22.
QByteArray Icon(const QByteArray& entry) {
  QByteArray icon = QByteArray::fromHex("000001000100");
  icon +=
      QByteArray::fromHex("0000000001002000") + LittleEndian32(entry.size()) + LittleEndian32(22);
  return icon + entry;
}

// A 32-bit device-independent bitmap entry: rows bottom up, then an empty mask.
QByteArray BitmapEntry(const QImage& image) {
  QByteArray header = LittleEndian32(40) + LittleEndian32(image.width()) +
                      LittleEndian32(image.height() * 2) + QByteArray::fromHex("01002000") +
                      QByteArray(24, '\0');
  QByteArray rows;
  for (int y = image.height() - 1; y >= 0; --y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      rows += static_cast<char>(qBlue(c));
      rows += static_cast<char>(qGreen(c));
      rows += static_cast<char>(qRed(c));
      rows += static_cast<char>(qAlpha(c));
    }
  const int maskStride = (image.width() + 31) / 32 * 4;
  return header + rows + QByteArray(maskStride * image.height(), '\0');
}

QByteArray PngEntry(const QImage& image) {
  QByteArray png;
  QString error;
  EXPECT_TRUE(ImageIO::EncodePng(BitmapRows(Bitmap::FromImage(image)), &png, &error));
  return png;
}

// The pattern as the background, and a second layer turned over part of it; what the file shows
// is the two composed.
QImage SavedLayers(const QString& path, const QImage& image) {
  LayerStack layers;
  layers[0].Image = Bitmap::FromImage(image);
  Layer& top = layers[layers.LayersAdd(clBlack)];
  top.Image = Bitmap(40, 90, qRgba(200, 30, 60, 255));
  top.PosX = 20;
  top.PosY = 100;
  top.Rotate = 30;
  QString error;
  EXPECT_TRUE(ImageIO::SaveLayers(path, layers, IOParams(), &error)) << error.toStdString();
  LayerStack merged = layers;
  merged.LayersMergeAll();
  return merged[0].Image.ReadRegion(merged[0].Image.Rect());
}

struct Case {
  const char* name;
  // Writes the file at path and gives the picture it holds.
  std::function<QImage(const QString& path)> write;
  // Reports every band of 64 rows; else (Qt's readers) before and after the decode only.
  bool banded = true;
};

std::vector<Case> Cases() {
  const auto saved = [](const QString& path) {
    Saved(path, Pattern());
    return Pattern();
  };
  return {
      {"p.tga", saved},
      {"p.ppm", saved},
      // Qt's reader.
      {"p.bmp", saved, false},
      {"bitmap.ico",
       [](const QString& path) {
         WriteFile(path, Icon(BitmapEntry(Pattern())));
         return Pattern();
       }},
      {"png.ico",
       [](const QString& path) {
         WriteFile(path, Icon(PngEntry(Pattern())));
         return Pattern();
       }},
      {"p.ora", [](const QString& path) { return SavedLayers(path, Pattern()); }},
  };
}

int ReportsOfAnOpen(const QString& path) {
  int reports = 0;
  ImageIO::Load(path, true, IOParams(), [&](int) { return ++reports > 0; });
  return reports;
}

// Stopped at its first report, at its second (with part of the picture decoded) or at the last
// before the end (of an OpenRaster file, in the composing), the open ends there, reporting a
// stop with nothing read.
TEST(IoStopEveryReader, EndsAtTheReportThatStopsIt) {
  QTemporaryDir dir;
  for (const Case& c : Cases()) {
    const QString path = dir.filePath(c.name);
    c.write(path);
    for (const int stopAt : {1, 2, ReportsOfAnOpen(path) - 1}) {
      SCOPED_TRACE(std::string(c.name) + " stopped at report " + std::to_string(stopAt));
      int reports = 0;
      const LoadResult r =
          ImageIO::Load(path, true, IOParams(), [&](int) { return ++reports < stopAt; });
      EXPECT_TRUE(r.Stopped);
      EXPECT_FALSE(r.Ok);
      EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
      EXPECT_TRUE(r.Image.IsEmpty());
      EXPECT_TRUE(r.Layers.empty());
      EXPECT_EQ(reports, stopAt);
    }
  }
}

// Not stopped, the open reports its bands in order up to the end and gives the picture.
TEST(IoStopEveryReader, ReportsItsBandsAndGivesThePictureWhenNotStopped) {
  QTemporaryDir dir;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    const QImage expected = c.write(path);
    std::vector<int> reports;
    const LoadResult r = ImageIO::Load(path, true, IOParams(), [&](int percent) {
      reports.push_back(percent);
      return true;
    });
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_FALSE(r.Stopped);
    EXPECT_GE(reports.size(), 3u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 100);
    if (c.banded)
      for (std::size_t i = 0; i < reports.size(); ++i)
        EXPECT_LE(reports[i] - (i ? reports[i - 1] : 0), 25) << "no report for a band";
    const QImage loaded = r.Image.ReadRegion(r.Image.Rect());
    EXPECT_EQ(loaded, expected.convertToFormat(QImage::Format_ARGB32));
    const LoadResult plain = ImageIO::Load(path, true);
    ASSERT_TRUE(plain.Ok) << plain.Error.toStdString();
    EXPECT_EQ(plain.Image.ReadRegion(plain.Image.Rect()), loaded);
  }
}

}  // namespace
