#pragma once
// Helpers shared by the image file tests: test-data paths and pixel comparison.
#include <QImage>
#include <QString>
#include <algorithm>
#include <climits>
#include <cstdlib>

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
