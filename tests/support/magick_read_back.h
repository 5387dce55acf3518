#pragma once
// Reads a written image file back with ImageMagick rather than our own decoders, so that a test
// checks what every other program sees in the file.
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>

// The first image of path as ImageMagick's own "convert" decodes it (ARGB32), as raw samples that
// no decoder of ours touches; a null image when it cannot.
inline QImage ReadBackWithImageMagick(const QString& path) {
  QProcess identify;
  identify.start("identify", {"-format", "%w %h", path + "[0]"});
  if (!identify.waitForFinished(30000) || identify.exitCode() != 0) return {};
  const QStringList size = QString::fromLatin1(identify.readAllStandardOutput()).split(' ');
  if (size.size() != 2) return {};
  const int width = size[0].toInt();
  const int height = size[1].toInt();
  QProcess convert;
  convert.start("convert", {path + "[0]", "-depth", "8", "rgba:-"});
  if (!convert.waitForFinished(30000) || convert.exitCode() != 0) return {};
  const QByteArray rgba = convert.readAllStandardOutput();
  if (rgba.size() != qsizetype{width} * height * 4) return {};
  QImage image(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y)
    std::copy_n(rgba.constData() + qsizetype{y} * width * 4, width * 4, image.scanLine(y));
  return image.convertToFormat(QImage::Format_ARGB32);
}
