// Opening and saving large images through ImageIO against Qt's bare codecs on the same file.
// Each benchmark times both sides in the same iterations and reports the ratio of their
// fastest runs: other work on a shared machine only ever adds time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <limits>

#include "platform/io/codecs.h"
#include "platform/io/file_head.h"
#include "platform/io/image_io.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

// A photo-like picture: smooth gradients with a little texture, so that the codecs work as
// they do on real images.
const QImage& Picture() {
  static const QImage picture = [] {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < kWidth; ++x)
        line[x] = qRgb((x / 32 + y / 50) & 255, (y / 24) & 255, ((x * y) >> 12 ^ x) & 255);
    }
    return image;
  }();
  return picture;
}

const QTemporaryDir& Folder() {
  static const QTemporaryDir dir;
  return dir;
}

QString Written(const char* format) {
  const QString path = Folder().filePath(QString("picture.") + format);
  if (!QFile::exists(path)) QImageWriter(path, format).write(Picture());
  return path;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Fastest {
  double ours = std::numeric_limits<double>::infinity();
  double bare = std::numeric_limits<double>::infinity();

  void TimeBare(const std::function<void()>& work) { bare = std::min(bare, Seconds(work)); }
  void TimeOurs(const std::function<void()>& work) { ours = std::min(ours, Seconds(work)); }
  void Report(benchmark::State& state) const {
    state.counters["ratio"] = ours / bare;
    state.counters["ours_s"] = ours;
    state.counters["bare_s"] = bare;
  }
};

void OpenAgainstQImageReader(benchmark::State& state, const char* format) {
  const QString path = Written(format);
  QImageReader::setAllocationLimit(1024);  // as ImageIO does, so that Qt reads the picture
  Fastest fastest;
  for (auto _ : state) {
    fastest.TimeBare([&] {
      QImage image = QImageReader(path).read();
      benchmark::DoNotOptimize(image.constBits());
    });
    fastest.TimeOurs([&] {
      LoadResult result = ImageIO::Load(path, true);
      if (!result.Ok) state.SkipWithError(result.Error.toStdString().c_str());
      benchmark::DoNotOptimize(result.Image.Width());
    });
  }
  fastest.Report(state);
}

void BM_OpenJpeg(benchmark::State& state) {
  OpenAgainstQImageReader(state, "jpg");
}
void BM_OpenPng(benchmark::State& state) {
  OpenAgainstQImageReader(state, "png");
}

// Telling the format by content: opening the JPEG under a name without extension (its format
// found among all of the table's signatures) against our JPEG decoder alone on the same file.
// The detection alone is timed too, as a share of the decode: the whole-open ratio moves with
// the machine's noise by more than the detection costs.
void BM_SniffJpeg(benchmark::State& state) {
  const QString path = Written("jpg");
  const QString unnamed = Folder().filePath("picture");
  if (!QFile::exists(unnamed)) QFile::copy(path, unnamed);
  Fastest fastest;
  double detection = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      detection = std::min(detection, Seconds([&] {
                             benchmark::DoNotOptimize(formats::ByContent(FileHead::Of(unnamed)));
                           }));
    }
    fastest.TimeBare([&] {
      DecodedImage decoded;
      QString error;
      if (!jpegcodec::Read(path, &decoded, &error))
        state.SkipWithError(error.toStdString().c_str());
      benchmark::DoNotOptimize(decoded.Pixels.Width());
    });
    fastest.TimeOurs([&] {
      LoadResult result = ImageIO::Load(unnamed, true);
      if (!result.Ok) state.SkipWithError(result.Error.toStdString().c_str());
      benchmark::DoNotOptimize(result.Image.Width());
    });
  }
  fastest.Report(state);
  state.counters["detection_share"] = detection / fastest.bare;
}

void BM_SavePng(benchmark::State& state) {
  const Bitmap bitmap = Bitmap::FromImage(Picture());
  const QString path = Folder().filePath("saved.png");
  IOParams params;
  params.SamplesPerPixel = 3;
  Fastest fastest;
  for (auto _ : state) {
    fastest.TimeBare([&] {
      QImageWriter writer(Folder().filePath("bare.png"), "png");
      writer.setQuality(100 - (91 * params.PNG_Compression + 8) / 9);  // the same zlib level
      writer.write(Picture());
    });
    fastest.TimeOurs([&] {
      QString error;
      if (!ImageIO::Save(path, bitmap, params, &error))
        state.SkipWithError(error.toStdString().c_str());
    });
  }
  fastest.Report(state);
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKilobytes(const QByteArray& field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field + ":"))
      return line.mid(field.size() + 1).trimmed().split(' ')[0].toLong();
  return -1;
}

// Starts a new peak: freed heap goes back to the system (so that new allocations show), and
// the kernel resets the high-water mark of the resident set to its size.
void ResetPeak() {
  malloc_trim(0);
  QFile clear("/proc/self/clear_refs");
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// The peak memory of opening the JPEG, above the footprint before it, in decoded images
// (width x height x 4 bytes); measured in a child process so that nothing else counts.
void BM_OpenJpegPeakMemory(benchmark::State& state) {
  const QString path = Written("jpg");
  double ratio = 0;
  for (auto _ : state) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) state.SkipWithError("no pipe");
    const pid_t child = fork();
    if (child == 0) {
      ResetPeak();
      const long idle = StatusKilobytes("VmRSS");
      const LoadResult result = ImageIO::Load(path, true);
      const double peak = static_cast<double>(StatusKilobytes("VmHWM") - idle) * 1024.0;
      const double measured = result.Ok ? peak / (4.0 * kWidth * kHeight) : -1.0;
      if (write(pipeEnds[1], &measured, sizeof measured) != sizeof measured) _exit(1);
      _exit(0);
    }
    double measured = -1;
    if (read(pipeEnds[0], &measured, sizeof measured) != sizeof measured) measured = -1;
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ratio = measured;
  }
  state.counters["peak_over_decoded"] = ratio;
}

}  // namespace

BENCHMARK(BM_OpenJpeg)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPng)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SniffJpeg)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePng)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenJpegPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
