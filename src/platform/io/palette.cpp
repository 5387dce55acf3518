/*
 * Turns an image into indices by settling on a palette, then looking up each pixel in it. Few
 * enough colours are kept exactly; otherwise the rows are first dithered onto a chosen palette.
 * The two-colour form repacks that result.
 */
#include "platform/io/palette.h"

#include <QHash>
#include <optional>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/color_reduction.h"

namespace {

// The image as indices into palette, which holds every colour of it (opaque RGB32).
QImage Indexed(const QImage& rgb, const Palette& palette) {
  QHash<QRgb, uchar> index;
  QList<QRgb> table;
  for (const QRgb colour : palette) {
    // A repeated palette entry keeps its first index, so the table can be shorter than the
    // palette.
    if (index.contains(colour)) continue;
    index.insert(colour, static_cast<uchar>(table.size()));
    table << colour;
  }
  QImage out(rgb.size(), QImage::Format_Indexed8);
  out.setColorTable(table);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* line = out.scanLine(y);
    // Forcing the top byte to 0xFF matches the opaque keys; a colour not found would become index
    // 0.
    for (int x = 0; x < rgb.width(); ++x) line[x] = index.value(in[x] | 0xFF000000u);
  }
  return out;
}

}  // namespace

// Reduced as the colour-depth conversion reduces a layer: libimagequant's palette and the
// ordered-dither remap onto it.
QImage ToPalette(const QImage& image, int maxColors) {
  QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const Bitmap bitmap = Bitmap::FromImage(rgb);
  if (const std::optional<Palette> exact = DistinctColors(bitmap, maxColors))
    return Indexed(rgb, *exact);
  const Palette palette = ChoosePalette(bitmap, maxColors);
  PaletteRemap remap(palette, DitherMethod::Ordered);
  // Overwrites rgb in place, so that Indexed then finds each pixel in the palette.
  for (int y = 0; y < rgb.height(); ++y)
    remap.Row(reinterpret_cast<QRgb*>(rgb.scanLine(y)), rgb.width(), 0, y);
  return Indexed(rgb, palette);
}

QImage ToMono(const QImage& image) {
  const QImage indexed = ToPalette(image, 2);
  QList<QRgb> table = indexed.colorTable();
  // Pads a one-colour table: white gains black, any other colour gains white.
  const QRgb white = qRgb(255, 255, 255);
  while (table.size() < 2) table << (table.value(0) == white ? qRgb(0, 0, 0) : white);
  QImage out(indexed.size(), QImage::Format_Mono);
  out.setColorTable(table);
  for (int y = 0; y < indexed.height(); ++y) {
    const uchar* in = indexed.constScanLine(y);
    for (int x = 0; x < indexed.width(); ++x) out.setPixel(x, y, in[x]);
  }
  return out;
}
