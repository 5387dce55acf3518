// PNG writing from rows, with the image data compressed on every core.
//
// The filtered rows are cut into bands, and each band is deflated on its own, primed with the
// 32 KiB of filtered data before it (what a single deflate stream would still see), and ended
// with a sync flush, the last with the stream's end; joined, they are one valid zlib stream
// whose Adler-32 is combined from the bands'. Each row takes the filter that libpng's own
// heuristic picks (the smallest sum of the filtered bytes taken as signed), so the file is the
// size a plain libpng write gives. libpng writes the chunks.
//
// Bands of rows that are one colour throughout (the untouched parts of a new layer) come out
// the same wherever they lie, so each kind is compressed once a write. A write may record how
// its image data was cut in a private chunk of its own ("bnDS", after the image data, which
// other readers skip), so that a later write of the same picture read from the file takes
// over the bands whose rows have not changed.
//
// libpng reports errors by longjmp; every libpng call sits in a small function of its own
// that catches the jump and owns nothing with a destructor.
#include <png.h>
#include <zlib.h>

#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

#include "platform/io/codecs.h"
#include "platform/system/parallel_in_order.h"

namespace {

constexpr int kWindow = 32768;              // deflate's window, and so the dictionary of a band
constexpr qsizetype kChunkBytes = 1 << 20;  // IDAT chunks of up to 1 MiB
constexpr int kFilters = 5;                 // None, Sub, Up, Average, Paeth
// A band being made holds about this many copies of its filtered data: the rows read, their
// samples, the filter candidates, the filtered rows, deflate's state and its output.
constexpr int kBandCopies = 7;
constexpr char kBandsChunk[] = "bnDS";  // ancillary, private, not to be copied by editors
constexpr char kBandsVersion = 1;
constexpr qsizetype kBandRecordBytes = 12;
// The end of the empty stored block that a sync flush ends with.
constexpr uchar kSyncFlushEnd[] = {0, 0, 0xFF, 0xFF};

struct PngWriteSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ByteSink* sink = nullptr;
  char message[200] = {};

  PngWriteSession() = default;
  PngWriteSession(const PngWriteSession&) = delete;
  PngWriteSession& operator=(const PngWriteSession&) = delete;
  ~PngWriteSession() { png_destroy_write_struct(&png, &info); }
};

[[noreturn]] void JumpBack(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngWriteSession*>(png_get_error_ptr(png));
  std::snprintf(session->message, sizeof session->message, "%s", message);
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The sink keeps its first failure; the encoder is told at the next chunk.
void WriteToSink(png_structp png, png_bytep data, size_t length) {
  static_cast<PngWriteSession*>(png_get_io_ptr(png))
      ->sink->Write(data, static_cast<qint64>(length));
}

void FlushNothing(png_structp) {}

bool WriteHeader(PngWriteSession* s, int width, int height, bool alpha) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_write_fn(s->png, s, WriteToSink, FlushNothing);
  png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s->png, s->info);
  return true;
}

bool WriteChunk(PngWriteSession* s, const char* name, const QByteArray& data) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_write_chunk(s->png, reinterpret_cast<png_const_bytep>(name),
                  reinterpret_cast<png_const_bytep>(data.constData()),
                  static_cast<size_t>(data.size()));
  return true;
}

// One row of QRgb pixels as the file's samples: R, G, B (and A).
void ToSamples(const QRgb* pixels, int width, bool alpha, uchar* out) {
  for (int x = 0; x < width; ++x) {
    const QRgb p = pixels[x];
    *out++ = static_cast<uchar>(qRed(p));
    *out++ = static_cast<uchar>(qGreen(p));
    *out++ = static_cast<uchar>(qBlue(p));
    if (alpha) *out++ = static_cast<uchar>(qAlpha(p));
  }
}

uchar Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return static_cast<uchar>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The filtered bytes' sum as libpng weighs them: each byte taken as a signed value.
unsigned SignedSum(const uchar* bytes, int length) {
  unsigned sum = 0;
  for (int i = 0; i < length; ++i) sum += bytes[i] < 128 ? bytes[i] : 256u - bytes[i];
  return sum;
}

// Filters rows one after the other; `prior` is the row above (zeros above the first).
class RowFilter {
 public:
  RowFilter(int rowBytes, int pixelBytes)
      : length_(rowBytes),
        bpp_(pixelBytes),
        candidates_(static_cast<std::size_t>(rowBytes) * kFilters) {}

  // out gets the filter type and the filtered row: 1 + rowBytes bytes.
  void Filter(const uchar* row, const uchar* prior, uchar* out) {
    uchar* sub = Candidate(1);
    uchar* up = Candidate(2);
    uchar* average = Candidate(3);
    uchar* paeth = Candidate(4);
    for (int i = 0; i < length_; ++i) {
      const int a = i >= bpp_ ? row[i - bpp_] : 0;
      const int b = prior[i];
      const int c = i >= bpp_ ? prior[i - bpp_] : 0;
      sub[i] = static_cast<uchar>(row[i] - a);
      up[i] = static_cast<uchar>(row[i] - b);
      average[i] = static_cast<uchar>(row[i] - ((a + b) >> 1));
      paeth[i] = static_cast<uchar>(row[i] - Paeth(a, b, c));
    }
    int best = 0;
    unsigned bestSum = SignedSum(row, length_);
    for (int f = 1; f < kFilters; ++f) {
      const unsigned sum = SignedSum(Candidate(f), length_);
      if (sum < bestSum) {
        best = f;
        bestSum = sum;
      }
    }
    out[0] = static_cast<uchar>(best);
    std::memcpy(out + 1, best == 0 ? row : Candidate(best), static_cast<std::size_t>(length_));
  }

 private:
  uchar* Candidate(int filter) {
    return candidates_.data() + static_cast<std::size_t>(length_) * filter;
  }

  int length_;
  int bpp_;
  std::vector<uchar> candidates_;  // one row per filter; the first is unused
};

// How the picture is cut: bands of whole rows of about bandBytes filtered bytes each.
struct Layout {
  int width;
  int height;
  bool alpha;
  int rowBytes;     // samples of a row
  int bandRows;     // rows of a band (the last may have fewer)
  int primingRows;  // filtered rows before a band that fill deflate's window
  int bands;

  Layout(int w, int h, bool a, int bandBytes)
      : width(w),
        height(h),
        alpha(a),
        rowBytes(w * (a ? 4 : 3)),
        bandRows(std::clamp(bandBytes / (rowBytes + 1), 1, h)),
        primingRows((kWindow + rowBytes) / (rowBytes + 1)),
        bands((h + bandRows - 1) / bandRows) {}
};

struct Band {
  QByteArray deflated;
  uLong adler = 0;
  qint64 length = 0;  // of the filtered data
};

[[noreturn]] void ZlibFailed(const z_stream& stream) {
  throw std::runtime_error(stream.msg ? stream.msg : "the image data cannot be compressed");
}

// Deflates data as part of one stream: primed with the data before it, ended with a sync flush
// so that the next band starts on a byte, or with the stream's end.
QByteArray Deflate(const uchar* data, qint64 length, const uchar* dictionary, int dictionaryLength,
                   int level, bool last) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) throw std::bad_alloc();
  const auto end = [&stream] { deflateEnd(&stream); };
  if (dictionaryLength > 0 &&
      deflateSetDictionary(&stream, dictionary, static_cast<uInt>(dictionaryLength)) != Z_OK) {
    end();
    ZlibFailed(stream);
  }
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(length)) + 64),
                 Qt::Uninitialized);
  stream.next_in = const_cast<uchar*>(data);
  stream.avail_in = static_cast<uInt>(length);
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - static_cast<qsizetype>(stream.total_out));
    const int status = deflate(&stream, flush);
    const bool done = last ? status == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0;
    if (done) break;
    if (status != Z_OK && status != Z_BUF_ERROR) {
      end();
      ZlibFailed(stream);
    }
    out.resize(out.size() * 2);
  }
  out.resize(static_cast<qsizetype>(stream.total_out));
  end();
  return out;
}

// The rows a band is made from: its own, those before it that prime it, and the row the first
// of those is filtered against.
struct BandRows {
  int top;
  int count;
  int primed;
  int above;
  int Read() const { return top - primed - above; }
  int ReadCount() const { return above + primed + count; }
};

BandRows RowsOf(const Layout& layout, int index) {
  BandRows b{};
  b.top = index * layout.bandRows;
  b.count = std::min(layout.bandRows, layout.height - b.top);
  b.primed = std::min(layout.primingRows, b.top);
  b.above = b.top - b.primed > 0 ? 1 : 0;
  return b;
}

// Filters and deflates band `index`. The rows before it are filtered again for the priming,
// which costs a few rows and keeps the bands independent.
Band MakeBand(const RowSource& rows, const Layout& layout, int level, int index) {
  const BandRows b = RowsOf(layout, index);
  const int primed = b.primed;
  const int count = b.count;
  const int above = b.above;
  const QImage pixels = rows.Rows(b.Read(), b.ReadCount());
  if (pixels.height() != above + primed + count) throw std::bad_alloc();
  const std::size_t rowBytes = static_cast<std::size_t>(layout.rowBytes);
  // Row y of pixels is row y + 1 of samples, below a row of zeros: the prior row of each row is
  // the one above it in samples, zeros for the picture's first.
  std::vector<uchar> samples(rowBytes * static_cast<std::size_t>(pixels.height() + 1));
  std::vector<uchar> filtered((rowBytes + 1) * static_cast<std::size_t>(primed + count));
  RowFilter filter(layout.rowBytes, layout.alpha ? 4 : 3);
  for (int y = 0; y < pixels.height(); ++y) {
    uchar* row = samples.data() + rowBytes * static_cast<std::size_t>(y + 1);
    ToSamples(reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), layout.width, layout.alpha,
              row);
    if (y >= above)
      filter.Filter(row, row - rowBytes,
                    filtered.data() + (rowBytes + 1) * static_cast<std::size_t>(y - above));
  }
  const std::size_t dictionary = (rowBytes + 1) * static_cast<std::size_t>(primed);
  const uchar* own = filtered.data() + dictionary;
  const qint64 length = static_cast<qint64>(filtered.size() - dictionary);
  const int window = static_cast<int>(std::min<std::size_t>(dictionary, kWindow));
  Band band;
  band.deflated = Deflate(own, length, own - window, window, level, index == layout.bands - 1);
  band.adler = adler32(adler32(0, nullptr, 0), own, static_cast<uInt>(length));
  band.length = length;
  return band;
}

// The zlib header for deflate with a 32 KiB window at `level`, as zlib itself writes it.
QByteArray ZlibHeader(int level) {
  const int levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  int header = (0x78 << 8) | (levelFlags << 6);
  header += 31 - header % 31;
  const char bytes[] = {static_cast<char>(header >> 8), static_cast<char>(header & 0xFF)};
  return QByteArray(bytes, sizeof bytes);
}

QByteArray BigEndian32(uLong value) {
  const char bytes[] = {static_cast<char>(value >> 24 & 0xFF),
                        static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 8 & 0xFF),
                        static_cast<char>(value & 0xFF)};
  return QByteArray(bytes, sizeof bytes);
}

// Every core, as far as the memory of the bands being made stays within an eighth of the
// picture's own (or 16 MiB for a small one), so that a machine with many cores does not make
// the save much larger than the document.
int ThreadsFor(const Layout& layout, int bandBytes) {
  constexpr qint64 kSmallBudget = 16 << 20;
  const qint64 picture = qint64{layout.width} * layout.height * 4;
  const qint64 perThread = qint64{kBandCopies} * std::max(bandBytes, layout.rowBytes + 1);
  const qint64 budget = std::max(kSmallBudget, picture / 8);
  return static_cast<int>(std::clamp<qint64>(budget / perThread, 1, HardwareThreads()));
}

// The IDAT chunks: the zlib header, the bands in order, the combined Adler-32.
class IdatWriter {
 public:
  IdatWriter(PngWriteSession* session, int level)
      : session_(session), pending_(ZlibHeader(level)) {}

  bool Add(const Band& band) {
    adler_ = adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.length));
    pending_ += band.deflated;
    while (pending_.size() >= kChunkBytes) {
      if (!Emit(pending_.left(kChunkBytes))) return false;
      pending_.remove(0, kChunkBytes);
    }
    return session_->sink->Ok();
  }
  bool Finish() {
    pending_ += BigEndian32(adler_);
    return Emit(pending_);
  }

 private:
  bool Emit(const QByteArray& data) { return WriteChunk(session_, "IDAT", data); }

  PngWriteSession* session_;
  QByteArray pending_;
  uLong adler_ = adler32(0, nullptr, 0);
};

quint32 BigEndian32At(const uchar* p) {
  return quint32{p[0]} << 24 | quint32{p[1]} << 16 | quint32{p[2]} << 8 | p[3];
}

// The bands of an earlier write that a write may take over: those of the same layout whose
// rows have not changed since. (Bands deflated at another level join the stream as well.) The
// record must fit the data: every band the length of its rows, ending where a sync flush
// ends, the checksums combining into the stream's own.
class Earlier {
 public:
  Earlier(const pngcodec::BandReuse& options, const Layout& layout, int bandBytes) {
    const pngcodec::Bands* bands = options.earlier;
    if (!bands || !options.earlierData || !options.changed || bands->width != layout.width ||
        bands->height != layout.height || bands->alpha != layout.alpha ||
        bands->bandBytes != bandBytes ||
        bands->bands.size() != static_cast<std::size_t>(layout.bands))
      return;
    const QByteArray& data = *options.earlierData;
    // The earlier data is the whole zlib stream: its two bytes of header, then the bands.
    qint64 at = 2;
    uLong adler = adler32(0, nullptr, 0);
    for (int i = 0; i < layout.bands; ++i) {
      const pngcodec::BandRecord& band = bands->bands[static_cast<std::size_t>(i)];
      at += band.deflatedSize;
      const bool fits =
          band.deflatedSize > 0 && at + 4 <= data.size() &&
          band.length == qint64{layout.rowBytes + 1} * RowsOf(layout, i).count &&
          (i == layout.bands - 1 ||
           std::memcmp(data.constData() + at - 4, kSyncFlushEnd, sizeof kSyncFlushEnd) == 0);
      if (!fits) {
        offsets_.clear();
        return;
      }
      adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
      offsets_.push_back(at - band.deflatedSize);
    }
    const auto* end = reinterpret_cast<const uchar*>(data.constData()) + at;
    if (at + 4 != data.size() || BigEndian32At(end) != adler) offsets_.clear();
  }

  // Band i taken over into *out; false when it must be made again.
  bool Take(const pngcodec::BandReuse& options, const BandRows& rows, int i, Band* out) const {
    if (offsets_.empty() || options.changed(rows.Read(), rows.ReadCount())) return false;
    const pngcodec::BandRecord& band = options.earlier->bands[static_cast<std::size_t>(i)];
    out->deflated = options.earlierData->mid(offsets_[static_cast<std::size_t>(i)],
                                             static_cast<qsizetype>(band.deflatedSize));
    out->adler = band.adler;
    out->length = band.length;
    return true;
  }

 private:
  std::vector<qint64> offsets_;  // of each band in the earlier data; empty: none is taken
};

// Bands of one colour throughout, with the rows that prime them, keyed by what they are made
// of: such a band is the same wherever it lies.
class OneColourBands {
 public:
  Band Get(QRgb colour, const BandRows& rows, bool last, const std::function<Band()>& make) {
    const Key key{colour, rows.above, rows.primed, rows.count, last};
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto found = made_.find(key);
      if (found != made_.end()) return found->second;
    }
    Band band = make();
    const std::lock_guard<std::mutex> lock(mutex_);
    made_.emplace(key, band);
    return band;
  }

 private:
  using Key = std::tuple<QRgb, int, int, int, bool>;
  std::mutex mutex_;
  std::map<Key, Band> made_;
};

// The private chunk that records how the image data was cut: a version, the band size, then
// each band's filtered length, Adler-32 and deflated size, big-endian.
QByteArray BandsChunk(const pngcodec::Bands& bands) {
  QByteArray chunk(1, kBandsVersion);
  chunk += BigEndian32(static_cast<uLong>(bands.bandBytes));
  for (const pngcodec::BandRecord& band : bands.bands)
    chunk += BigEndian32(static_cast<uLong>(band.length)) + BigEndian32(band.adler) +
             BigEndian32(static_cast<uLong>(band.deflatedSize));
  return chunk;
}

// Calls fn(type, data, length) for each chunk of a PNG; false when the bytes are no PNG or a
// chunk runs past their end.
template <class Fn>
bool ForEachChunk(const QByteArray& png, Fn fn) {
  if (!png.startsWith("\x89PNG\r\n\x1a\n")) return false;
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
    const qint64 length = BigEndian32At(p);
    if (at + 12 + length > png.size()) return false;
    fn(QByteArrayView(png.constData() + at + 4, 4), p + 8, length);
    at += 12 + length;
  }
  return true;
}

}  // namespace

namespace pngcodec {

QByteArray ImageData(const QByteArray& png) {
  QByteArray data;
  const bool whole = ForEachChunk(png, [&](QByteArrayView type, const uchar* bytes, qint64 length) {
    if (type == "IDAT") data.append(reinterpret_cast<const char*>(bytes), length);
  });
  return whole ? data : QByteArray();
}

Bands RecordedBands(const QByteArray& png) {
  Bands bands;
  bool plain = false;  // 8-bit RGB or RGBA, not interlaced: what Write writes
  ForEachChunk(png, [&](QByteArrayView type, const uchar* p, qint64 length) {
    if (type == "IHDR" && length == 13) {
      bands.width = static_cast<int>(std::min<quint32>(BigEndian32At(p), INT_MAX));
      bands.height = static_cast<int>(std::min<quint32>(BigEndian32At(p + 4), INT_MAX));
      bands.alpha = p[9] == PNG_COLOR_TYPE_RGB_ALPHA;
      plain = p[8] == 8 && (p[9] == PNG_COLOR_TYPE_RGB || bands.alpha) && p[12] == 0;
    }
    // Every band holds a row at least: a record of more bands than rows is no record.
    if (type != kBandsChunk || length < 5 || p[0] != kBandsVersion ||
        (length - 5) % kBandRecordBytes != 0 || (length - 5) / kBandRecordBytes > bands.height)
      return;
    bands.bandBytes = static_cast<int>(std::min<quint32>(BigEndian32At(p + 1), INT_MAX));
    bands.bands.clear();
    for (const uchar* r = p + 5; r < p + length; r += kBandRecordBytes)
      bands.bands.push_back({BigEndian32At(r), BigEndian32At(r + 4), BigEndian32At(r + 8)});
  });
  return plain ? bands : Bands();
}

bool Write(const RowSource& rows, Depth depth, int compression, ByteSink* sink,
           const RowProgress& progress, QString* error, const WriteOptions& options,
           const BandReuse& reuse) {
  PngWriteSession session;
  session.sink = sink;
  session.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, JumpBack, IgnoreWarning);
  if (session.png) session.info = png_create_info_struct(session.png);
  if (!session.info) throw std::bad_alloc();
  const Layout layout(rows.Width(), rows.Height(), depth == Depth::Rgba32, options.bandBytes);
  const int level = std::clamp(compression, 0, 9);
  bool written = WriteHeader(&session, layout.width, layout.height, layout.alpha);
  IdatWriter idat(&session, level);
  std::vector<Band> bands(static_cast<std::size_t>(layout.bands));
  const int threads = options.threads > 0 ? options.threads : ThreadsFor(layout, options.bandBytes);
  const Earlier earlier(reuse, layout, options.bandBytes);
  OneColourBands oneColour;
  pngcodec::Bands record{layout.width, layout.height, layout.alpha, options.bandBytes, {}};
  written = written &&
            ParallelInOrder(
                layout.bands, threads, 2 * threads,
                [&](int i) {
                  Band& band = bands[static_cast<std::size_t>(i)];
                  const BandRows b = RowsOf(layout, i);
                  if (earlier.Take(reuse, b, i, &band)) return;
                  const auto make = [&] { return MakeBand(rows, layout, level, i); };
                  QRgb colour = 0;
                  band = rows.OneColour(b.Read(), b.ReadCount(), &colour)
                             ? oneColour.Get(colour, b, i == layout.bands - 1, make)
                             : make();
                },
                [&](int i) {
                  const Band& band = bands[static_cast<std::size_t>(i)];
                  record.bands.push_back(
                      {band.length, static_cast<quint32>(band.adler), band.deflated.size()});
                  const bool added = idat.Add(band);
                  bands[static_cast<std::size_t>(i)] = Band();
                  if (progress) progress(static_cast<double>(i + 1) / layout.bands);
                  return added;
                }) &&
            idat.Finish() &&
            (!options.recordBands || WriteChunk(&session, kBandsChunk, BandsChunk(record))) &&
            WriteChunk(&session, "IEND", QByteArray());
  if (written && reuse.written) *reuse.written = std::move(record);
  if (written) return true;
  *error = session.message[0] ? QString::fromLatin1(session.message)
                              : QStringLiteral("the image cannot be encoded");
  return false;
}

}  // namespace pngcodec
