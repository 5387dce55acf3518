/*
 * Takes one look at a file, its first 4096 and last 32 bytes and its length, and answers from that
 * alone which format it holds, what size its header states and whether it ends too early.
 * FileHead::Of does the reading, and the number accessors are all built on Byte. The signature
 * functions take the finished head and touch no file, so they can run in any order. The format
 * table holds them as pointers, and ByContent takes the first readable row whose test passes, so a
 * loose test can claim files meant for a later row.
 */
#include "platform/io/file_head.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A 32-bit header field may not fit an int: 0xFFFFFFFF becomes INT_MAX here, still a huge side,
// where a plain cast would make it -1.
int Clamped(qint64 value) {
  return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// '#' counts as well, because a comment may follow the magic number directly.
bool IsPnmSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#';
}

// ICO and CUR share a header (reserved 0, type, count) and 16-byte directory entries; the
// first entry must point at data inside the file, after the directory.
bool IsIconOfType(const FileHead& head, quint32 type) {
  const quint32 count = head.U16LE(4);
  if (head.U16LE(0) != 0 || head.U16LE(2) != type || count == 0) return false;
  // The first directory entry starts at 6 and holds its data's length at 8 and offset at 12. With
  // two entries the directory ends at 6 + 32 = 38, the lowest offset accepted.
  const qint64 bytes = head.U32LE(6 + 8);
  const qint64 offset = head.U32LE(6 + 12);
  return bytes > 0 && offset >= 6 + 16 * static_cast<qint64>(count) && offset < head.size;
}

// A WBMP "uintvar": 7 bits a byte, high bit set on all but the last; *at moves past it.
quint32 UintVar(const FileHead& head, int* at) {
  // The bytes 0x81 0x00 give 1 << 7 | 0 = 128. Beyond the head Byte gives 0, which has no high bit
  // and so ends the number.
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) {
    const int byte = head.Byte((*at)++);
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return value;
  }
  // Four bytes without an end are given up as 0, which IsWbmp refuses as a side.
  return 0;
}

}  // namespace

FileHead FileHead::Of(const QString& path) {
  FileHead head;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return head;
  head.size = file.size();
  head.bytes = file.read(kHeadSize);
  // A file of up to kHeadSize bytes is already held whole, so its tail is cut from the head
  // without a second read.
  if (head.size > kHeadSize && file.seek(head.size - kTailSize)) {
    head.tail = file.read(kTailSize);
  } else {
    head.tail = head.bytes.right(kTailSize);
  }
  return head;
}

// The length is passed because signatures such as "II*\0" contain zero bytes, where a string
// comparison would stop. It is checked first so that memcmp stays inside the bytes held.
bool FileHead::StartsWith(const char* text, int length) const {
  return bytes.size() >= length && std::memcmp(bytes.constData(), text, length) == 0;
}

// Through uchar, since a signed char would turn 0x89 negative and spread its sign bits over the
// numbers built from it.
int FileHead::Byte(int at) const {
  return at >= 0 && at < bytes.size() ? static_cast<uchar>(bytes[at]) : 0;
}

quint32 FileHead::U16LE(int at) const {
  return Byte(at) | Byte(at + 1) << 8;
}

quint32 FileHead::U16BE(int at) const {
  return Byte(at) << 8 | Byte(at + 1);
}

quint32 FileHead::U24LE(int at) const {
  return U16LE(at) | static_cast<quint32>(Byte(at + 2)) << 16;
}

// The halves are unsigned, so a top byte of 0x80 or more shifts without overflowing an int.
quint32 FileHead::U32LE(int at) const {
  return U16LE(at) | U16LE(at + 2) << 16;
}

quint32 FileHead::U32BE(int at) const {
  return U16BE(at) << 16 | U16BE(at + 2);
}

namespace signatures {

bool IsPng(const FileHead& head) {
  return head.StartsWith("\x89PNG\r\n\x1a\n", 8);
}

// The start-of-image marker alone: what follows it may be damaged, which the decoder then says.
bool IsJpeg(const FileHead& head) {
  return head.StartsWith("\xFF\xD8", 2);
}

bool IsGif(const FileHead& head) {
  return head.StartsWith("GIF87a", 6) || head.StartsWith("GIF89a", 6);
}

bool IsBmp(const FileHead& head) {
  // "BM" alone could open a text file, so the information header must also state a known length.
  static constexpr quint32 kHeaderSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
  return head.StartsWith("BM", 2) && std::find(std::begin(kHeaderSizes), std::end(kHeaderSizes),
                                               head.U32LE(14)) != std::end(kHeaderSizes);
}

// Both byte orders, each as classic TIFF ('*') and BigTIFF ('+').
bool IsTiff(const FileHead& head) {
  return head.StartsWith("II*\0", 4) || head.StartsWith("MM\0*", 4) ||
         head.StartsWith("II+\0", 4) || head.StartsWith("MM\0+", 4);
}

bool IsIco(const FileHead& head) {
  return IsIconOfType(head, 1);
}

bool IsCur(const FileHead& head) {
  return IsIconOfType(head, 2);
}

bool IsPnm(const FileHead& head) {
  return head.Byte(0) == 'P' && head.Byte(1) >= '1' && head.Byte(1) <= '6' &&
         IsPnmSpace(head.Byte(2));
}

bool IsTga(const FileHead& head) {
  static constexpr char kFooter[] = "TRUEVISION-XFILE.";  // with its '\0'
  // An 18-byte header and a 26-byte footer are the least a file can hold; sizeof counts the
  // closing '\0', which must match too.
  return head.size >= 18 + 26 && head.tail.endsWith(QByteArray(kFooter, sizeof kFooter));
}

bool IsWebp(const FileHead& head) {
  return head.StartsWith("RIFF", 4) && head.bytes.mid(8, 4) == "WEBP";
}

// WBMP has no signature; type 0 with its exact data size is as close as it comes.
bool IsWbmp(const FileHead& head) {
  if (head.Byte(0) != 0 || head.Byte(1) != 0) return false;
  int at = 2;
  const qint64 width = UintVar(head, &at);
  const qint64 height = UintVar(head, &at);
  // Width 10 and height 3 take one byte each, so at is 4; rows of 2 bytes make 6 more, and only a
  // file of exactly 10 bytes passes.
  return width > 0 && height > 0 && head.size == at + (width + 7) / 8 * height;
}

bool IsXpm(const FileHead& head) {
  return head.StartsWith("/* XPM */", 9);
}

bool IsPcx(const FileHead& head) {
  // One byte, 0x0A, is a weak signature, so version, encoding, bit depth and the order of the
  // window's corners must agree as well.
  const int version = head.Byte(1);
  const int bits = head.Byte(3);
  return head.Byte(0) == 0x0A && (version == 0 || (version >= 2 && version <= 5)) &&
         head.Byte(2) == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
         head.U16LE(8) >= head.U16LE(4) && head.U16LE(10) >= head.U16LE(6);
}

bool IsDcx(const FileHead& head) {
  return head.U32LE(0) == 987654321u && head.U32LE(4) != 0;
}

bool IsOra(const FileHead& head) {
  constexpr int kNameAt = 30;  // the local file header, up to the entry's name
  constexpr int kStored = 0;
  if (!head.StartsWith("PK\x03\x04", 4) || head.U16LE(8) != kStored || head.U16LE(26) != 8)
    return false;
  // The entry's data follows its name and an extra field of stated length: at 38 when that field
  // is empty.
  const int type = kNameAt + 8 + static_cast<int>(head.U16LE(28));
  return head.bytes.mid(kNameAt, 8) == "mimetype" && head.bytes.mid(type, 16) == "image/openraster";
}

bool IsPsd(const FileHead& head) {
  return head.StartsWith("8BPS", 4) && (head.U16BE(4) == 1 || head.U16BE(4) == 2);
}

bool IsJp2(const FileHead& head) {
  return head.StartsWith("\0\0\0\x0CjP  \r\n\x87\n", 12);
}

bool IsJ2k(const FileHead& head) {
  return head.StartsWith("\xFF\x4F\xFF\x51", 4);
}

// Uncompressed rows (plain or with bit fields) must all be there.
bool BmpTruncated(const FileHead& head) {
  const bool os2 = head.U32LE(14) == 12;
  const qint64 width = os2 ? head.U16LE(18) : static_cast<qint32>(head.U32LE(18));
  // Widened before std::abs, as the lowest 32-bit value has no positive counterpart in an int.
  const qint64 height =
      os2 ? head.U16LE(20) : std::abs(static_cast<qint64>(static_cast<qint32>(head.U32LE(22))));
  const qint64 bits = os2 ? head.U16LE(24) : head.U16LE(28);
  const quint32 compression = os2 ? 0 : head.U32LE(30);
  // Run-length rows have no length that follows from the width, so other compressions are never
  // reported as truncated.
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
  const qint64 rowBytes = (width * bits + 31) / 32 * 4;
  return uncompressed && width > 0 && head.U32LE(10) + rowBytes * height > head.size;
}

// The RIFF container states the length of what follows its first eight bytes.
bool WebpTruncated(const FileHead& head) {
  // 8LL makes the sum 64 bits wide; in 32 bits a length near 4 GiB would wrap to a small one and
  // pass.
  return head.U32LE(4) + 8LL > head.size;
}

QSize PngSize(const FileHead& head) {
  return head.bytes.size() >= 24 ? QSize(Clamped(head.U32BE(16)), Clamped(head.U32BE(20)))
                                 : QSize();
}

QSize GifSize(const FileHead& head) {
  return head.bytes.size() >= 10 ? QSize(Clamped(head.U16LE(6)), Clamped(head.U16LE(8))) : QSize();
}

QSize BmpSize(const FileHead& head) {
  if (head.U32LE(14) == 12)
    return head.bytes.size() >= 22 ? QSize(Clamped(head.U16LE(18)), Clamped(head.U16LE(20)))
                                   : QSize();
  if (head.bytes.size() < 26) return QSize();
  // A negative height marks rows stored top-down; only its amount is the size.
  const qint64 height = static_cast<qint32>(head.U32LE(22));
  return QSize(Clamped(static_cast<qint32>(head.U32LE(18))), Clamped(std::abs(height)));
}

// The lossy, lossless and extended forms each state the size in their own way.
QSize WebpSize(const FileHead& head) {
  const QByteArray chunk = head.bytes.mid(12, 4);
  // The extended form stores each side less one, in 24 bits.
  if (chunk == "VP8X" && head.bytes.size() >= 30)
    return QSize(Clamped(head.U24LE(24) + 1LL), Clamped(head.U24LE(27) + 1LL));
  if (chunk == "VP8L" && head.bytes.size() >= 25 && head.Byte(20) == 0x2F) {
    // Two 14-bit fields, each a side less one: 99 | 49 << 14 is 100 × 50.
    const quint32 bits = head.U32LE(21);
    return QSize(static_cast<int>((bits & 0x3FFF) + 1),
                 static_cast<int>((bits >> 14 & 0x3FFF) + 1));
  }
  // The start code must match before the sides are read; the two bits above each 14-bit side are a
  // scaling hint and are masked off.
  if (chunk == "VP8 " && head.bytes.size() >= 30 && head.Byte(23) == 0x9D &&
      head.Byte(24) == 0x01 && head.Byte(25) == 0x2A)
    return QSize(static_cast<int>(head.U16LE(26) & 0x3FFF),
                 static_cast<int>(head.U16LE(28) & 0x3FFF));
  return QSize();
}

// The height comes before the width in this header.
QSize PsdSize(const FileHead& head) {
  return head.bytes.size() >= 22 ? QSize(Clamped(head.U32BE(18)), Clamped(head.U32BE(14)))
                                 : QSize();
}

QSize PcxSize(const FileHead& head) {
  if (head.bytes.size() < 12) return QSize();
  // The corners are inclusive, so 0 to 639 is 640 wide. In 64 bits, swapped corners give a size of
  // zero or less instead of wrapping.
  return QSize(Clamped(head.U16LE(8) - static_cast<qint64>(head.U16LE(4)) + 1),
               Clamped(head.U16LE(10) - static_cast<qint64>(head.U16LE(6)) + 1));
}

// The image header box of the JP2 header box, near the start of every JP2 file.
QSize Jp2Size(const FileHead& head) {
  const qsizetype box = head.bytes.indexOf("ihdr");
  // The box's type is followed by height and then width, four bytes each, so twelve bytes from the
  // type must be held.
  if (box < 0 || box + 12 > head.bytes.size()) return QSize();
  const int at = static_cast<int>(box);
  return QSize(Clamped(head.U32BE(at + 8)), Clamped(head.U32BE(at + 4)));
}

// The SIZ marker segment right after the start of the code stream.
QSize J2kSize(const FileHead& head) {
  if (head.bytes.size() < 24) return QSize();
  // The picture is the grid's extent less its offset: 1000 with an offset of 40 is 960 wide.
  return QSize(Clamped(static_cast<qint64>(head.U32BE(8)) - head.U32BE(16)),
               Clamped(static_cast<qint64>(head.U32BE(12)) - head.U32BE(20)));
}

}  // namespace signatures
