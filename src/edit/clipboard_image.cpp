#include "edit/clipboard_image.h"

#include <QImage>

#include "platform/imaging/row_source.h"
#include "platform/io/image_io.h"

namespace {
const QString kPng = QStringLiteral("image/png");
// Qt's own image type: offered, Qt's clipboard offers every image type it can write as well.
const QString kQtImage = QStringLiteral("application/x-qt-image");
}  // namespace

ClipboardImage::ClipboardImage(Maker pixels) : maker_(std::move(pixels)) {}

const Bitmap& ClipboardImage::Pixels() const {
  if (!pixels_) pixels_ = maker_();
  return *pixels_;
}

QStringList ClipboardImage::formats() const {
  return {kPng, kQtImage};
}

QVariant ClipboardImage::retrieveData(const QString& mimeType, QMetaType) const {
  if (mimeType == kQtImage) return Pixels().ToImage();
  if (mimeType != kPng) return {};
  QString error;
  if (png_.isEmpty() && !ImageIO::EncodePng(BitmapRows(Pixels()), &png_, &error)) return {};
  return png_;
}
