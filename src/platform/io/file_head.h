#pragma once
// The first and last bytes of a file, from which its real format and, for many formats, its
// size are told before any decoder runs. Internal to platform/io.
//
// Every accessor reads inside the bytes held and gives 0 beyond them, so that a short or
// hostile file can be probed without bounds checks at each call.
#include <QByteArray>
#include <QSize>
#include <QString>

struct FileHead {
  static constexpr int kHeadSize = 4096;
  static constexpr int kTailSize = 32;

  QByteArray bytes;  // the first kHeadSize bytes, fewer when the file is shorter
  QByteArray tail;   // the last kTailSize bytes, fewer when the file is shorter
  qint64 size = 0;   // the whole file

  // An empty head when the file cannot be read.
  static FileHead Of(const QString& path);

  bool StartsWith(const char* text, int length) const;
  int Byte(int at) const;
  quint32 U16LE(int at) const;
  quint32 U32LE(int at) const;
  quint32 U16BE(int at) const;
  quint32 U32BE(int at) const;
  quint32 U24LE(int at) const;
};

// Content tests, truncation tests and header sizes for the format table: each Is... is true
// when the head is that format's signature, each ...Size gives the size its header states
// (invalid when the head does not hold it).
namespace signatures {
bool IsPng(const FileHead& head);
bool IsJpeg(const FileHead& head);
bool IsGif(const FileHead& head);
bool IsBmp(const FileHead& head);
bool IsTiff(const FileHead& head);
bool IsIco(const FileHead& head);
bool IsCur(const FileHead& head);
bool IsPnm(const FileHead& head);
bool IsTga(const FileHead& head);  // by the footer of version 2 files; version 1 has none
bool IsWebp(const FileHead& head);
bool IsWbmp(const FileHead& head);
bool IsXpm(const FileHead& head);
bool IsPcx(const FileHead& head);
bool IsDcx(const FileHead& head);
// A zip archive whose first entry is the stored "mimetype" naming OpenRaster.
bool IsOra(const FileHead& head);
bool IsPsd(const FileHead& head);
bool IsJp2(const FileHead& head);
bool IsJ2k(const FileHead& head);

// True when the file is shorter than its header says: for the formats whose decoder shows the
// missing part blank instead of saying so.
bool BmpTruncated(const FileHead& head);
bool WebpTruncated(const FileHead& head);

QSize PngSize(const FileHead& head);
QSize GifSize(const FileHead& head);
QSize BmpSize(const FileHead& head);
QSize WebpSize(const FileHead& head);
QSize PsdSize(const FileHead& head);
QSize PcxSize(const FileHead& head);
QSize Jp2Size(const FileHead& head);
QSize J2kSize(const FileHead& head);
}  // namespace signatures
