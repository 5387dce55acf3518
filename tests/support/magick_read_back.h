#pragma once
// Reads a written image file back with ImageMagick rather than our own decoders, so that a test
// checks what every other program sees in the file.
#include <QImage>
#include <QProcess>
#include <QString>

// The first image of the file as 8-bit RGBA, through ImageMagick's `convert`; a null image
// when ImageMagick cannot read it.
inline QImage ReadBackWithImageMagick(const QString& path) {
  QProcess convert;
  convert.start("convert", {path + "[0]", "-depth", "8", "PNG32:-"});
  if (!convert.waitForFinished(30000) || convert.exitCode() != 0) return {};
  QImage image;
  image.loadFromData(convert.readAllStandardOutput(), "PNG");
  return image.convertToFormat(QImage::Format_ARGB32);
}
