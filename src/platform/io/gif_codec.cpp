// GIF, read by our own decoder as a viewer shows the file: the picture is the logical screen,
// and the images of the first frame (those up to the first one with a delay) are composed onto
// it in order, each disposed of as it asks before the next is drawn. The area that no image
// covers is transparent when the frame uses transparency, else the background colour. An image
// of the first frame that reaches beyond the screen enlarges it, as browsers do.
//
// The file is mapped, not copied, and read in two passes: the first walks the blocks (checking
// every length against the end of the file) to find the first frame and the picture's size, so
// that the size is checked before anything is allocated; the second decodes the images.
#include <QImage>
#include <cstring>
#include <vector>

#include "platform/io/byte_reader.h"
#include "platform/io/codecs.h"

namespace {

constexpr int kTrailer = 0x3B;
constexpr int kExtension = 0x21;
constexpr int kImage = 0x2C;
constexpr int kGraphicControl = 0xF9;
constexpr int kMaxCodes = 4096;
// Beyond this many times the picture's area, further images of the first frame are left out,
// so that a file of countless overlapping images cannot keep the decoder busy.
constexpr qint64 kAreaBudget = 4;

enum Disposal { kToBackground = 2, kToPrevious = 3 };

struct Control {
  int disposal = 0;
  int delay = 0;
  int transparent = -1;  // the transparent colour index, -1: none
};

struct ImageBlock {
  QRect rect;  // on the screen
  bool interlaced;
  int localTable;  // its index among the frame's local tables; -1: the global table
  int tableBits;   // the colour table's size as bits a pixel
  Control control;
  qint64 data;  // where its LZW data starts
};

// The share of the first frame decoded, told every so many rows.
struct FrameProgress {
  const DecodeProgress& progress;
  double start;  // the share done before this image
  double span;   // this image's part of it
};

struct FirstFrame {
  QSize screen;
  std::vector<QRgb> global;
  int globalBits = 0;
  int background = 0;
  std::vector<std::vector<QRgb>> local;

  const std::vector<QRgb>& ColoursOf(const ImageBlock& image) const {
    return image.localTable < 0 ? global : local[static_cast<size_t>(image.localTable)];
  }
  std::vector<ImageBlock> images;
};

std::vector<QRgb> ReadColours(Bytes* in, int count) {
  const uchar* rgb = in->Take(3LL * count);
  std::vector<QRgb> colours(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    colours[static_cast<size_t>(i)] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return colours;
}

void SkipSubBlocks(Bytes* in) {
  for (int length = in->Byte(); length != 0; length = in->Byte()) in->Take(length);
}

// The same for image data, which may be cut short: false when the file ends first, and the
// reading then stands at its end.
bool SkipDataSubBlocks(Bytes* in) {
  while (in->Remaining() > 0) {
    const int length = in->Byte();
    if (length == 0) return true;
    if (length > in->Remaining()) break;
    in->Take(length);
  }
  in->Seek(in->Size());
  return false;
}

Control ReadExtension(Bytes* in, const Control& pending) {
  const int label = in->Byte();
  if (label != kGraphicControl) {
    SkipSubBlocks(in);
    return pending;
  }
  const int length = in->Byte();
  const uchar* d = in->Take(length);
  Control control = pending;
  if (length >= 4) {
    control.disposal = d[0] >> 2 & 7;
    control.delay = d[1] | d[2] << 8;
    control.transparent = d[0] & 1 ? d[3] : -1;
  }
  SkipSubBlocks(in);
  return control;
}

ImageBlock ReadImageBlock(Bytes* in, FirstFrame* frame, const Control& control) {
  const int left = in->U16LE();
  const int top = in->U16LE();
  const int width = in->U16LE();
  const int height = in->U16LE();
  const int flags = in->Byte();
  ImageBlock image{
      QRect(left, top, width, height), (flags & 0x40) != 0, -1, frame->globalBits, control, 0};
  if (flags & 0x80) {
    image.localTable = static_cast<int>(frame->local.size());
    frame->local.push_back(ReadColours(in, 2 << (flags & 7)));
    image.tableBits = (flags & 7) + 1;
  }
  image.data = in->Position();
  in->Byte();  // the LZW code size, checked when decoding
  SkipDataSubBlocks(in);
  return image;
}

// The blocks up to the end of the first frame.
FirstFrame ReadFirstFrame(Bytes* in) {
  const uchar* signature = in->Take(6);
  const bool version87 = std::memcmp(signature, "GIF87a", 6) == 0;
  if (!version87 && std::memcmp(signature, "GIF89a", 6) != 0)
    Refuse(QStringLiteral("not a GIF file"));
  FirstFrame frame;
  const int width = in->U16LE();
  const int height = in->U16LE();
  frame.screen = QSize(width, height);
  const int flags = in->Byte();
  frame.background = in->Byte();
  in->Byte();  // aspect ratio
  if (flags & 0x80) {
    frame.global = ReadColours(in, 2 << (flags & 7));
    frame.globalBits = (flags & 7) + 1;
  }
  Control pending;
  qint64 area = 0;
  QRect picture(0, 0, width, height);
  while (in->Remaining() > 0 || frame.images.empty()) {
    const int block = in->Byte();
    if (block == kTrailer) break;
    if (block == kExtension) {
      pending = ReadExtension(in, pending);
      continue;
    }
    if (block != kImage) {
      if (frame.images.empty()) Refuse(QStringLiteral("the file is damaged"));
      break;  // trailing garbage after the first frame
    }
    frame.images.push_back(ReadImageBlock(in, &frame, pending));
    const ImageBlock& last = frame.images.back();
    area += qint64{last.rect.width()} * last.rect.height();
    picture |= last.rect;
    // A GIF87a file has no delays to group its images: each is a frame of its own.
    if (version87 || last.control.delay != 0 ||
        area > kAreaBudget * picture.width() * picture.height())
      break;
    pending = Control();
  }
  if (frame.images.empty()) Refuse(QStringLiteral("the file holds no image"));
  return frame;
}

// The image's codes, bits taken low first from its data sub-blocks.
class CodeReader {
 public:
  explicit CodeReader(Bytes* in) : in_(in) {}
  // The next code of `bits` bits; -1 when the data ends first.
  int Next(int bits) {
    while (count_ < bits) {
      const int byte = NextByte();
      if (byte < 0) return -1;
      buffer_ |= static_cast<quint32>(byte) << count_;
      count_ += 8;
    }
    const int code = static_cast<int>(buffer_ & ((1u << bits) - 1));
    buffer_ >>= bits;
    count_ -= bits;
    return code;
  }

 private:
  int NextByte() {
    if (ended_ || in_->Remaining() == 0) return -1;
    if (left_ == 0) {
      left_ = in_->Byte();
      if (left_ == 0 || in_->Remaining() == 0) {
        ended_ = true;
        return -1;
      }
    }
    --left_;
    return in_->Byte();
  }

  Bytes* in_;
  int left_ = 0;
  bool ended_ = false;
  quint32 buffer_ = 0;
  int count_ = 0;
};

// Takes the image's colour indices in file order and writes its rows onto the picture; the
// transparent index and indices beyond the colour table leave the picture as it was.
class RowWriter {
 public:
  RowWriter(const ImageBlock& image, const std::vector<QRgb>& colours, Bitmap* out,
            const FrameProgress& progress)
      : image_(image),
        colours_(colours),
        out_(out),
        progress_(progress),
        visible_(image.rect & out->Rect()),
        indices_(static_cast<size_t>(image.rect.width())) {}

  bool Full() const { return row_ >= image_.rect.height(); }
  int RowsWritten() const { return row_; }
  void Put(int index) {
    indices_[static_cast<size_t>(column_)] = static_cast<quint16>(index);
    if (++column_ < image_.rect.width()) return;
    WriteRow(RowOnScreen());
    column_ = 0;
    ++row_;
    if (row_ % kRowsBetweenReports == 0) Report();
  }
  // The rows the data did not reach become transparent.
  void ClearRest() {
    for (; row_ < image_.rect.height(); ++row_)
      out_->FillRect(QRect(visible_.left(), RowOnScreen(), visible_.width(), 1), 0u);
  }

 private:
  // Interlaced images store every 8th row from 0, then from 4, every 4th from 2, every 2nd
  // from 1.
  int RowOnScreen() const {
    if (!image_.interlaced) return image_.rect.top() + row_;
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    const int height = image_.rect.height();
    int n = row_;
    for (int pass = 0; pass < 4; ++pass) {
      const int rows =
          height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
      if (n < rows) return image_.rect.top() + kStart[pass] + n * kStep[pass];
      n -= rows;
    }
    return -1;
  }

  void WriteRow(int y) {
    if (y < visible_.top() || y > visible_.bottom()) return;
    const QRect span(visible_.left(), y, visible_.width(), 1);
    QImage row = out_->ReadRegion(span);
    auto* pixels = reinterpret_cast<QRgb*>(row.scanLine(0));
    const int skip = visible_.left() - image_.rect.left();
    for (int x = 0; x < span.width(); ++x) {
      const int index = indices_[static_cast<size_t>(skip + x)];
      if (index == image_.control.transparent || index >= static_cast<int>(colours_.size()))
        continue;
      pixels[x] = colours_[static_cast<size_t>(index)];
    }
    out_->WriteRegion(span.topLeft(), row);
  }

  static constexpr int kRowsBetweenReports = 64;

  void Report() const {
    const double share = static_cast<double>(row_) / image_.rect.height();
    if (progress_.progress && !progress_.progress(progress_.start + progress_.span * share))
      Refuse(QStringLiteral("stopped"));
  }

  const ImageBlock& image_;
  const std::vector<QRgb>& colours_;
  Bitmap* out_;
  const FrameProgress& progress_;
  QRect visible_;
  std::vector<quint16> indices_;
  int column_ = 0;
  int row_ = 0;
};

// LZW as GIF uses it: codes grow from minimum size + 1 bits up to 12, a clear code restarts
// the table, the end code ends the data. Data that ends early, or a code the table does not
// hold yet, ends the image where it is, as viewers do.
void DecodeCodes(Bytes* in, RowWriter* writer) {
  RowWriter& rows = *writer;
  const int minimum = in->Remaining() > 0 ? in->Byte() : 0;
  if (minimum < 1 || minimum > 11) return;
  const int clear = 1 << minimum;
  const int end = clear + 1;
  std::vector<quint16> prefix(kMaxCodes);
  std::vector<quint16> suffix(kMaxCodes);
  std::vector<quint16> stack(kMaxCodes + 1);
  CodeReader codes(in);
  int bits = minimum + 1;
  int next = end + 1;
  int previous = -1;
  int first = 0;
  while (!rows.Full()) {
    const int code = codes.Next(bits);
    if (code < 0 || code == end) return;
    if (code == clear) {
      bits = minimum + 1;
      next = end + 1;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code > clear) return;
      rows.Put(code);
      previous = first = code;
      continue;
    }
    if (code > next) return;
    size_t depth = 0;
    int walk = code;
    if (code == next) {
      stack[depth++] = static_cast<quint16>(first);
      walk = previous;
    }
    while (walk > end) {
      stack[depth++] = suffix[static_cast<size_t>(walk)];
      walk = prefix[static_cast<size_t>(walk)];
    }
    first = walk;
    stack[depth++] = static_cast<quint16>(first);
    while (depth > 0 && !rows.Full()) rows.Put(stack[--depth]);
    if (next < kMaxCodes) {
      prefix[static_cast<size_t>(next)] = static_cast<quint16>(previous);
      suffix[static_cast<size_t>(next)] = static_cast<quint16>(first);
      if (++next == 1 << bits && bits < 12) ++bits;
    }
    previous = code;
  }
}

// The image's rows: all of them, or those its data reached.
struct RowsRead {
  int rows;
  bool whole;
};

// Decodes an image; the rows its data did not reach are left transparent.
RowsRead DecodeImage(Bytes* in, const ImageBlock& image, const std::vector<QRgb>& colours,
                     Bitmap* out, const FrameProgress& progress) {
  if (image.rect.isEmpty()) return {0, true};
  RowWriter rows(image, colours, out, progress);
  DecodeCodes(in, &rows);
  if (rows.Full()) return {rows.RowsWritten(), true};
  const RowsRead read{rows.RowsWritten(), false};
  rows.ClearRest();
  return read;
}

void Decode(Bytes* in, DecodedImage* out, const DecodeProgress& progress) {
  const FirstFrame frame = ReadFirstFrame(in);
  QRect picture(QPoint(0, 0), frame.screen);
  bool transparency = false;
  bool covered = false;
  int bits = frame.globalBits;
  for (const ImageBlock& image : frame.images) {
    picture |= image.rect;
    transparency |= image.control.transparent >= 0;
    bits = std::max(bits, image.tableBits);
  }
  for (const ImageBlock& image : frame.images) covered |= image.rect.contains(picture);
  QString tooLarge;
  if (!WithinSizeLimits(picture.size(), &tooLarge)) Refuse(tooLarge);
  const bool hasBackground = frame.background < static_cast<int>(frame.global.size());
  const QRgb fill = transparency || !hasBackground
                        ? 0x00000000u
                        : frame.global[static_cast<size_t>(frame.background)];
  out->Pixels = Bitmap(picture.width(), picture.height(), fill);
  Bitmap previous;
  bool partial = false;
  int rowsRead = 0;
  const double span = 1.0 / static_cast<double>(frame.images.size());
  for (size_t i = 0; i < frame.images.size(); ++i) {
    const ImageBlock& image = frame.images[i];
    if (i > 0) {
      const ImageBlock& before = frame.images[i - 1];
      if (before.control.disposal == kToBackground) out->Pixels.FillRect(before.rect, fill);
      if (before.control.disposal == kToPrevious) out->Pixels.RestoreFrom(previous, before.rect);
    }
    if (image.control.disposal == kToPrevious) previous = out->Pixels;
    Bytes data = *in;
    data.Seek(image.data);
    const RowsRead read = DecodeImage(&data, image, frame.ColoursOf(image), &out->Pixels,
                                      {progress, span * static_cast<double>(i), span});
    rowsRead += read.rows;
    partial |= !read.whole;
  }
  if (partial && rowsRead == 0) Refuse(QStringLiteral("the image data is damaged"));
  out->Partial = partial;
  const bool alpha = partial || transparency || (qAlpha(fill) == 0 && !covered);
  out->Pixels.SetHasAlphaChannel(alpha);
  out->FileDepth = alpha ? Depth::Rgba32 : DepthOfBits(bits);
  out->DecodedBy = Codec::OwnGif;
}

}  // namespace

namespace gifcodec {

bool Read(const QString& path, DecodedImage* out, QString* error, const DecodeProgress& progress) {
  return DecodeMapped(
      path, [&progress](Bytes* in, DecodedImage* decoded) { Decode(in, decoded, progress); }, out,
      error);
}

}  // namespace gifcodec
