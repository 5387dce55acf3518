#pragma once
// Helpers shared by the image file tests: test-data paths, pixel comparison, and reading a file
// back with ImageMagick's command-line tools, a decoder that is not ours.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "support/magick_read_back.h"

inline QString TestData(const QString& relative) {
  return QStringLiteral(TARNWICK_TESTDATA "/") + relative;
}

// The largest difference of any channel between two images, INT_MAX when the sizes differ.
// Colours under alpha 0 in both images do not count: decoders leave them as they please.
inline int MaxChannelDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return INT_MAX;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int worst = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      worst = std::max(worst, std::abs(qAlpha(p[col]) - qAlpha(q[col])));
      if (qAlpha(p[col]) == 0 && qAlpha(q[col]) == 0) continue;
      worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])),
                        std::abs(qGreen(p[col]) - qGreen(q[col])),
                        std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
  }
  return worst;
}

// Entries of a zip archive as Python's zipfile reads them (their checksums checked), in the
// order of names; empty ones when the archive cannot be read.
inline QList<QByteArray> ZipEntries(const QString& archive, const QStringList& names) {
  QProcess p;
  p.start("python3", QStringList{"-c",
                                 "import base64, sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "for name in sys.argv[2:]:\n"
                                 "    print(base64.b64encode(z.read(name)).decode())\n",
                                 archive} +
                         names);
  QList<QByteArray> entries(names.size());
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return entries;
  const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
  for (qsizetype i = 0; i < names.size() && i < lines.size(); ++i)
    entries[i] = QByteArray::fromBase64(lines[i]);
  return entries;
}

inline QByteArray ZipEntry(const QString& archive, const QString& name) {
  return ZipEntries(archive, {name}).front();
}

// The JPEG with an EXIF block giving the orientation (6: "turn by 90 degrees to view").
inline QByteArray WithOrientationTag(const QByteArray& jpeg, int orientation = 6) {
  QByteArray exif = QByteArray::fromHex(
      "ffe10022457869660000"          // APP1, 34 bytes, "Exif"
      "49492a0008000000"              // little-endian TIFF header, first directory at 8
      "0100120103000100000006000000"  // one entry: orientation, one short, 6
      "00000000");
  exif[10 + 8 + 2 + 8] = static_cast<char>(orientation);
  return jpeg.left(2) + exif + jpeg.mid(2);
}

// Writes bytes to path; the path, or an empty text when the file cannot be written.
inline QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
  return path;
}

// Runs ImageMagick's "convert" with args; true when it succeeded.
inline bool Convert(const QStringList& args) {
  QProcess convert;
  convert.start("convert", args);
  return convert.waitForFinished(30000) && convert.exitStatus() == QProcess::NormalExit &&
         convert.exitCode() == 0;
}
