#pragma once
// A photo-like picture of any size, made a band of rows at a time: smooth shading in every
// channel with a little grain, so that the codecs work as they do on real photos (a PNG of it
// is about half the raw size).
#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

inline QImage PhotoRows(int width, int top, int rows) {
  QImage image(width, rows, QImage::Format_RGB32);
  const auto wave = [](int i, double period, double phase) { return std::sin(i / period + phase); };
  std::vector<double> columns(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    double* column = &columns[static_cast<std::size_t>(x) * 3];
    column[0] = wave(x, 400, 0);
    column[1] = wave(x, 170, 1.5);
    column[2] = wave(x, 900, 1);
  }
  for (int row = 0; row < rows; ++row) {
    const int y = top + row;
    const double b = wave(y, 300, 1.5), d = wave(y, 230, 0), f = wave(y, 650, 1.5);
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int x = 0; x < width; ++x) {
      const double* column = &columns[static_cast<std::size_t>(x) * 3];
      const double a = column[0], c = column[1], e = column[2];
      const int grain =
          static_cast<int>(
              (static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u) >> 13) %
              9 -
          4;
      const auto level = [grain](double v) {
        return std::clamp(static_cast<int>(v) + grain, 0, 255);
      };
      line[x] = qRgb(level(128 + 70 * a * b + 30 * d), level(120 + 60 * c * d + 40 * e),
                     level(110 + 50 * e * f + 40 * b * c));
    }
  }
  return image;
}
