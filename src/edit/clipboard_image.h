#pragma once
// The picture a Copy puts on the clipboard. The copy itself makes nothing: it keeps a way to
// make the pixels (sharing the document's copy-on-write tiles), and the PNG other programs
// read, or the image from which Qt makes the other image types, is made only when one asks.
#include <QMimeData>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/imaging/bitmap.h"

class ClipboardImage : public QMimeData {
  Q_OBJECT

 public:
  using Maker = std::function<Bitmap()>;
  explicit ClipboardImage(Maker pixels);

  // The pixels, made at the first ask and kept.
  const Bitmap& Pixels() const;

  QStringList formats() const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  Maker maker_;
  mutable std::optional<Bitmap> pixels_;
  mutable QByteArray png_;
};
