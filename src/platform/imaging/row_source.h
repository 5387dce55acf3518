#pragma once
// Rows of a picture for the writers, a band at a time: a bitmap's own rows, or a document's
// layers composed as the view shows them (FlattenedRows, layer_stack.h). Writers take the
// rows as their encoder asks for them, so that no copy of the whole picture is made.
//
// Rows may be asked for in any order, more than once, and from several threads at once:
// asking changes nothing, and a source holds its own copy of the bitmaps it reads (a copy of
// tile references), so later changes to the document do not reach it.
#include <QImage>

#include "platform/imaging/bitmap.h"

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Rows [top, top + count) clipped to the picture, as Format_ARGB32 (non-premultiplied);
  // an empty image when none of them lies inside.
  virtual QImage Rows(int top, int count) const = 0;
  // Whether rows [top, top + count) are known, without reading them, to be one colour; and
  // which. A source that cannot tell cheaply says no.
  virtual bool OneColour(int /*top*/, int /*count*/, QRgb* /*colour*/) const { return false; }
};

// A bitmap's pixels as they are.
class BitmapRows : public RowSource {
 public:
  explicit BitmapRows(Bitmap image) : image_(std::move(image)) {}
  int Width() const override { return image_.Width(); }
  int Height() const override { return image_.Height(); }
  QImage Rows(int top, int count) const override {
    return image_.ReadRegion(QRect(0, top, image_.Width(), count));
  }
  bool OneColour(int top, int count, QRgb* colour) const override {
    return image_.OneSharedColour(QRect(0, top, image_.Width(), count), colour);
  }

 private:
  Bitmap image_;
};
