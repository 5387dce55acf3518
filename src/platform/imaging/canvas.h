#pragma once
// A drawing surface on one channel of a Bitmap, with GDI-style pen and brush.
//
// Drawing calls are recorded and painted when the canvas is destroyed ("freeing the canvas
// commits"): the canvas then gathers just the area the recorded shapes can touch (clipped to
// the bitmap and to its region), paints it with QPainter and writes it back. A dab therefore
// costs in proportion to its own box, never to the size of the bitmap.
//
// Two kinds:
//  - the colour canvas (ColorCanvas) paints the bitmap's colour and never changes its alpha.
//    A brush or pen of transparency t blends its colour over the existing colour with weight
//    t / 255 (255 opaque, 0 leaves the pixels unchanged); over pixels of alpha 0, whose colour
//    is hidden, a painted pixel takes the painted colour itself, so no hidden colour tints the
//    edges or the translucent inside of a shape;
//  - the region canvas on the alpha channel (AlphaCanvas, "ROI canvas") paints grey levels
//    that are the alpha values, only inside its region, and never changes colour. A grey at
//    transparency 255 replaces what is under it; a lower transparency mixes by that weight
//    (grey 128 at 128: 64 over 0, 191 over 255); antialiased edges mix by coverage.
// Renderers: gdiPlus true is the antialiased renderer, which honours antialias on/off and
// transparency; gdiPlus false is the plain renderer: aliased and opaque, as plain GDI draws.
//
// Coordinates are those of the whole bitmap, in pixels; a rectangle (x1, y1, x2, y2) spans
// x1 <= x < x2 and y1 <= y < y2 for the shapes' boxes, and the corners may come in any order.
#include <QImage>
#include <QPointF>
#include <QRect>
#include <memory>
#include <vector>

#include "platform/imaging/color.h"

class Bitmap;

enum class PenStyle { Solid, Clear };
enum class BrushStyle { Solid, Clear };
enum class LineJoin { Miter, Round, Bevel };

struct CanvasPen {
  PenStyle Style = PenStyle::Solid;
  TColor Color = clBlack;
  double Width = 1.0;
  int Transparency = 255;  // 0..255, 255 opaque
  LineJoin Join = LineJoin::Miter;
};

struct CanvasBrush {
  BrushStyle Style = BrushStyle::Solid;
  TColor Color = clWhite;
  TColor BackColor = clWhite;
  int Transparency = 255;
  int BackTransparency = 255;
};

class Canvas {
 public:
  // Colour canvas on the whole bitmap.
  static Canvas ColorCanvas(Bitmap& bitmap, bool antialias, bool gdiPlus);
  // Region canvas on the alpha channel, limited to roi (x1, y1, x2, y2 as for the shapes).
  static Canvas AlphaCanvas(Bitmap& bitmap, const QRect& roi, bool antialias, bool gdiPlus);

  Canvas(Canvas&& other) noexcept;
  Canvas& operator=(Canvas&&) = delete;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();  // commits

  CanvasPen Pen;
  CanvasBrush Brush;

  void Ellipse(float x1, float y1, float x2, float y2);
  // r given by its corners: r.left(), r.top(), r.right() + 1, r.bottom() + 1.
  void Ellipse(const QRect& r);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  // Corner ellipses of width w and height h (Qt's radii w / 2 and h / 2), limited to the box.
  void RoundRect(int x1, int y1, int x2, int y2, int w, int h);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);

  // Paint what was recorded now instead of at destruction (further drawing starts afresh).
  void Commit();

 private:
  struct Op;
  enum class Target { Color, Alpha };
  // AsSet paints with the pens' and brushes' transparencies; Full paints them opaque.
  enum class Strength { AsSet, Full };
  Canvas(Bitmap& bitmap, Target target, const QRect& clip, bool antialias, bool gdiPlus);
  void paint(QImage& image, const QPoint& origin, const std::vector<Op>& ops,
             Strength strength) const;

  Bitmap* bitmap_;
  Target target_;
  QRect clip_;
  bool antialias_;
  bool gdi_plus_;
  QPointF pen_pos_;
  std::vector<Op> ops_;
};
