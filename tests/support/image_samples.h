#pragma once
// Pictures and measures shared by the colour tests.
#include <QImage>
#include <QSize>
#include <set>

#include "platform/imaging/bitmap.h"

// The test data's photograph, scaled smoothly to size (opaque RGB32); a null image when the
// test data is missing.
inline QImage Photograph(QSize size) {
  const QImage hopper(QStringLiteral(TARNWICK_TESTDATA "/misc/hopper.png"));
  if (hopper.isNull()) return QImage();
  return hopper.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

// The distinct colours of a bitmap, alpha left out.
inline std::set<QRgb> ColorsOf(const Bitmap& bitmap) {
  std::set<QRgb> colors;
  const QImage image = bitmap.ToImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colors.insert(image.pixel(x, y) & 0x00FFFFFFu);
  }
  return colors;
}
