// Opening and saving large images through ImageIO against the bare codecs on the same file.
// Each benchmark times both sides in the same iterations and reports the ratio of their
// fastest runs: other work on a shared machine only ever adds time.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "peak_memory.h"
#include "photo.h"
#include "platform/controls/background_work.h"
#include "platform/io/codecs.h"
#include "platform/io/file_head.h"
#include "platform/io/image_io.h"
#include "platform/system/parallel_in_order.h"

// After <cstdio>: jpeglib.h needs FILE and size_t.
#include <jpeglib.h>

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

const QImage& Picture() {
  static const QImage picture = PhotoRows(kWidth, 0, kHeight);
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

// Pushes what the last open wrote out of the processor caches. The window opens a file into
// memory that a document freed long before; here the memory an open reuses was written and
// freed by the open timed just before, on the GUI thread, whose processor still holds much of
// it: an open on that thread found it at hand (its allocator's records, the last bands), the
// worker fetched it from another processor.
void EvictCaches() {
  static std::vector<char> sweep(std::size_t{64} << 20);  // past a processor's last-level cache
  for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<char>(i);
  benchmark::ClobberMemory();
}

// The open as the window runs it (content detection, the read on a worker thread with its
// progress reports and stop checks, the GUI thread waiting in its event loop, the Cancel
// button shown in a window) against the open read straight on the calling thread, as it was
// before; and against our JPEG decoder alone. Every open starts from cold caches, and the two
// opens compared take turns at going first: bare, always timed right after the decoder and on
// its thread, inherited warm memory that ours never did.
void BM_OpenJpegInTheBackground(benchmark::State& state) {
  const QString path = Written("jpg");
  Fastest fastest;
  double decoder = std::numeric_limits<double>::infinity();
  QWidget window;
  QPushButton cancel("Cancel", &window);
  cancel.hide();
  window.show();
  const auto openBare = [&] {
    LoadResult result = ImageIO::Load(path, true);
    if (!result.Ok) state.SkipWithError(result.Error.toStdString().c_str());
    benchmark::DoNotOptimize(result.Image.Width());
  };
  const auto openOurs = [&] {
    std::atomic<bool> stop{false};
    LoadResult result;
    RunStoppable(
        [&](const PercentReport& report) {
          result = ImageIO::Load(path, true, IOParams(), [&](int percent) {
            report(percent);
            return !stop.load();
          });
        },
        [](int percent) { benchmark::DoNotOptimize(percent); }, &cancel, &stop);
    if (!result.Ok) state.SkipWithError(result.Error.toStdString().c_str());
    benchmark::DoNotOptimize(result.Image.Width());
  };
  bool bareFirst = true;
  for (auto _ : state) {
    EvictCaches();
    decoder = std::min(decoder, Seconds([&] {
                         DecodedImage decoded;
                         QString error;
                         jpegcodec::Read(path, &decoded, &error);
                         benchmark::DoNotOptimize(decoded.Pixels.Width());
                       }));
    for (const bool bare : {bareFirst, !bareFirst}) {
      EvictCaches();
      if (bare)
        fastest.TimeBare(openBare);
      else
        fastest.TimeOurs(openOurs);
    }
    bareFirst = !bareFirst;
  }
  fastest.Report(state);
  state.counters["ours_over_decoder"] = fastest.ours / decoder;
}

// A file in the benchmarks' folder written through a sink, as ImageIO's streamed writers write.
template <class Write>
qint64 WrittenThroughSink(const QString& name, Write write) {
  QFile file(Folder().filePath(name));
  file.open(QIODevice::WriteOnly);
  ByteSink sink(&file);
  write(&sink);
  return file.size();
}

// Saving the photo as PNG through ImageIO, its bands compressed on every core, against the same
// writer on one thread (the single-threaded time), and against Qt's writer at the same zlib
// level; the file sizes too. Two threads, as a small machine has them, are timed as well.
void BM_SavePng(benchmark::State& state) {
  const Bitmap bitmap = Bitmap::FromImage(Picture());
  const BitmapRows rows(bitmap);
  const QString path = Folder().filePath("saved.png");
  IOParams params;
  params.SamplesPerPixel = 3;
  double ours = std::numeric_limits<double>::infinity();
  double oneThread = ours;
  double twoThreads = ours;
  double qt = ours;
  qint64 oneThreadSize = 0;
  const auto writeWith = [&](int threads, const QString& name) {
    return WrittenThroughSink(name, [&](ByteSink* sink) {
      QString error;
      pngcodec::Write(rows, Depth::Rgb24, params.PNG_Compression, sink, {}, &error, {threads});
    });
  };
  for (auto _ : state) {
    qt = std::min(
        qt, Seconds([&] {
          QImageWriter writer(Folder().filePath("qt.png"), "png");
          writer.setQuality(100 - (91 * params.PNG_Compression + 8) / 9);  // the same zlib level
          writer.write(Picture());
        }));
    oneThread =
        std::min(oneThread, Seconds([&] { oneThreadSize = writeWith(1, "one-thread.png"); }));
    twoThreads = std::min(twoThreads, Seconds([&] { writeWith(2, "two-threads.png"); }));
    ours = std::min(ours, Seconds([&] {
                      QString error;
                      if (!ImageIO::Save(path, bitmap, params, &error))
                        state.SkipWithError(error.toStdString().c_str());
                    }));
  }
  state.counters["ratio"] = ours / oneThread;
  state.counters["ratio_to_qimagewriter"] = ours / qt;
  state.counters["ours_s"] = ours;
  state.counters["one_thread_s"] = oneThread;
  state.counters["two_threads_to_one"] = twoThreads / oneThread;
  state.counters["qimagewriter_s"] = qt;
  state.counters["cores"] = HardwareThreads();
  const double qtSize = static_cast<double>(QFileInfo(Folder().filePath("qt.png")).size());
  state.counters["size_to_qimagewriter"] = static_cast<double>(QFileInfo(path).size()) / qtSize;
  state.counters["one_thread_size_to_qimagewriter"] = static_cast<double>(oneThreadSize) / qtSize;
}

// libjpeg-turbo on its own: the picture in memory straight to a file, at the quality and with
// the settings ImageIO uses.
void WriteJpegBare(const QImage& picture, const QString& path, int quality) {
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(picture.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// Saving the photo as JPEG through ImageIO against a bare libjpeg-turbo write of it.
void BM_SaveJpeg(benchmark::State& state) {
  const Bitmap bitmap = Bitmap::FromImage(Picture());
  const QString path = Folder().filePath("saved.jpg");
  const IOParams params;
  Fastest fastest;
  for (auto _ : state) {
    fastest.TimeBare(
        [&] { WriteJpegBare(Picture(), Folder().filePath("bare.jpg"), params.JPEG_Quality); });
    fastest.TimeOurs([&] {
      QString error;
      if (!ImageIO::Save(path, bitmap, params, &error))
        state.SkipWithError(error.toStdString().c_str());
    });
  }
  fastest.Report(state);
}

// The peak memory of saving the photo as PNG, measured in this process from a fresh start: the
// document's own memory (the bitmap), and the peak while it is saved, both above the footprint
// before the document was made.
void BM_SavePngPeakMemory(benchmark::State& state) {
  const QString path = Folder().filePath("peak.png");
  IOParams params;
  params.SamplesPerPixel = 3;
  const QImage& picture = Picture();  // made before: it is not the document's
  for (auto _ : state) {
    const long idle = ResetPeak();
    Bitmap document = Bitmap::FromImage(picture);
    const long withDocument = ResetPeak();
    QString error;
    if (!ImageIO::Save(path, document, params, &error))
      state.SkipWithError(error.toStdString().c_str());
    const long peak = StatusKilobytes("VmHWM");
    state.counters["peak_to_document"] =
        static_cast<double>(peak - idle) / static_cast<double>(withDocument - idle);
    state.counters["document_mib"] = static_cast<double>(withDocument - idle) / 1024.0;
  }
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
BENCHMARK(BM_OpenJpegInTheBackground)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePng)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJpeg)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePngPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenJpegPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
