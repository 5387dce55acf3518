#include "platform/io/palette.h"

#include <libimagequant.h>

#include <QHash>
#include <memory>
#include <optional>

namespace {

// The distinct colours of an opaque RGB32 image, or nothing when there are more than limit.
std::optional<QList<QRgb>> DistinctColors(const QImage& rgb, int limit) {
  QHash<QRgb, int> index;
  QList<QRgb> table;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if (index.contains(line[x])) continue;
      if (table.size() == limit) return std::nullopt;
      index.insert(line[x], static_cast<int>(table.size()));
      table << line[x];
    }
  }
  return table;
}

QImage IndexedExactly(const QImage& rgb, const QList<QRgb>& table) {
  QHash<QRgb, uchar> index;
  for (qsizetype i = 0; i < table.size(); ++i) index.insert(table[i], static_cast<uchar>(i));
  QImage out(rgb.size(), QImage::Format_Indexed8);
  out.setColorTable(table);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* line = out.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) line[x] = index.value(in[x]);
  }
  return out;
}

struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

QImage IndexedByQuantizer(const QImage& rgb, int maxColors) {
  const QImage rgba = rgb.convertToFormat(QImage::Format_RGBX8888);
  std::vector<const unsigned char*> rows(static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y) rows[static_cast<std::size_t>(y)] = rgba.constScanLine(y);
  std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), maxColors);
  std::unique_ptr<liq_image, LiqDeleter> image(liq_image_create_rgba_rows(
      attr.get(), const_cast<void**>(reinterpret_cast<const void* const*>(rows.data())),
      rgba.width(), rgba.height(), 0));
  liq_result* raw = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK)
    throw std::runtime_error("the colours cannot be reduced");
  std::unique_ptr<liq_result, LiqDeleter> result(raw);
  liq_set_dithering_level(result.get(), 1.0f);
  QImage out(rgb.size(), QImage::Format_Indexed8);
  std::vector<unsigned char*> outRows(static_cast<std::size_t>(out.height()));
  for (int y = 0; y < out.height(); ++y) outRows[static_cast<std::size_t>(y)] = out.scanLine(y);
  if (liq_write_remapped_image_rows(result.get(), image.get(), outRows.data()) != LIQ_OK)
    throw std::runtime_error("the colours cannot be reduced");
  const liq_palette* palette = liq_get_palette(result.get());
  QList<QRgb> table;
  for (unsigned i = 0; i < palette->count; ++i)
    table << qRgb(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b);
  out.setColorTable(table);
  return out;
}

}  // namespace

QImage ToPalette(const QImage& image, int maxColors) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const auto exact = DistinctColors(rgb, maxColors);
  return exact ? IndexedExactly(rgb, *exact) : IndexedByQuantizer(rgb, maxColors);
}

QImage ToMono(const QImage& image) {
  const QImage indexed = ToPalette(image, 2);
  QList<QRgb> table = indexed.colorTable();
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
