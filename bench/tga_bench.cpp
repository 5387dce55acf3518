// Opening a large Targa file through ImageIO (our own decoder) against Qt's Targa reader on
// the same file, as the ratio of the fastest runs of each in one benchmark.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <limits>

#include "platform/io/image_io.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A 32-bit top-down Targa 2 file of a gradient with alpha: the kind both readers take.
QString WrittenTga(const QTemporaryDir& dir) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  for (int y = 0; y < kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x)
      line[x] = qRgba(x & 255, y & 255, (x ^ y) & 255, 255 - (x & 255));
  }
  // Zero bytes stand for no image ID, no colour map and an origin of 0, 0, so the pixels follow
  // directly after these 18 bytes.
  QByteArray header(18, '\0');
  header[2] = 2;
  qToLittleEndian<quint16>(kWidth, header.data() + 12);
  qToLittleEndian<quint16>(kHeight, header.data() + 14);
  header[16] = 32;
  header[17] = 0x28;  // 8 alpha bits, top-down
  const QString path = dir.filePath("picture.tga");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(header);
  for (int y = 0; y < kHeight; ++y) {
    QByteArray row(kWidth * 4, '\0');
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const QRgb c = line[x];
      // Targa keeps blue first. Bytes are placed one by one, so the host's byte order doesn't
      // matter: the pixel at x = 300, y = 2 is written as 46, 2, 44, 211.
      const char bgra[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), char(qAlpha(c))};
      row.replace(x * 4, 4, bgra, 4);
    }
    file.write(row);
  }
  // The 26-byte footer: two zero offsets, then a signature of 17 characters whose length of 18
  // takes in the terminating zero.
  file.write(QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18));  // Qt needs it
  return path;
}

template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenTgaAgainstQt(benchmark::State& state) {
  const QTemporaryDir dir;
  const QString path = WrittenTga(dir);
  // In megabytes and for the whole process; the decoded picture takes 4000 * 3000 * 4 = 48,000,000
  // bytes.
  QImageReader::setAllocationLimit(1024);
  // Infinity lets the first run of each reader replace it in std::min.
  double ours = std::numeric_limits<double>::infinity();
  double qt = ours;
  for (auto _ : state) {
    // Opening, decoding and freeing the image all count, for both readers. SkipWithError doesn't
    // leave the lambda, so the rest of the round still runs after a failure.
    qt = std::min(qt, Seconds([&] {
                    QImage image = QImageReader(path, "tga").read();
                    if (image.isNull()) state.SkipWithError("Qt cannot read the file");
                    benchmark::DoNotOptimize(image.constBits());
                  }));
    ours = std::min(ours, Seconds([&] {
                      const LoadResult result = ImageIO::Load(path, false);
                      if (!result.Ok) state.SkipWithError(result.Error.toStdString().c_str());
                      benchmark::DoNotOptimize(result.Image.Width());
                    }));
  }
  // Below 1 means ImageIO was faster; the two minima may come from different rounds.
  state.counters["ratio"] = ours / qt;
  state.counters["ours_s"] = ours;
  state.counters["qt_s"] = qt;
}

}  // namespace

BENCHMARK(BM_OpenTgaAgainstQt)->Iterations(3)->Unit(benchmark::kMillisecond);
