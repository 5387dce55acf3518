#include "platform/imaging/canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <utility>

#include "platform/imaging/bitmap.h"

namespace {
// Antialiased edges reach a little beyond the geometry.
constexpr int kAntialiasMargin = 2;

QRectF Normalised(float x1, float y1, float x2, float y2) {
  return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)),
                QPointF(std::max(x1, x2), std::max(y1, y2)));
}

Qt::PenJoinStyle QtJoin(LineJoin join) {
  switch (join) {
    case LineJoin::Miter:
      return Qt::MiterJoin;
    case LineJoin::Round:
      return Qt::RoundJoin;
    case LineJoin::Bevel:
      return Qt::BevelJoin;
  }
  return Qt::MiterJoin;
}

bool HasOutline(const CanvasPen& pen) {
  return pen.Style != PenStyle::Clear;
}

// The colour is painted as opaque pixels, so that alpha takes no part in the blend; the alpha
// is not written back anyway.
void MakeOpaque(QImage& argb) {
  for (int y = 0; y < argb.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) line[x] |= 0xFF000000u;
  }
  argb.reinterpretAsFormat(QImage::Format_RGB32);
}

bool HasTransparentPixel(const QImage& argb) {
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(line[x]) == 0) return true;
    }
  }
  return false;
}

// Where the layer is fully transparent the colour under it is hidden, so it must not tint what
// is painted there: a painted pixel over alpha 0 takes the painted colour itself (as `pure`
// holds it), instead of its blend with the hidden colour. Elsewhere the blend stands.
void TakePureColourOverTransparency(QImage& painted, const QImage& original, const QImage& pure) {
  for (int y = 0; y < painted.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(painted.scanLine(y));
    const auto* in = reinterpret_cast<const QRgb*>(original.constScanLine(y));
    const auto* paint = reinterpret_cast<const QRgb*>(pure.constScanLine(y));
    for (int x = 0; x < painted.width(); ++x) {
      if (qAlpha(in[x]) != 0 || qAlpha(paint[x]) == 0) continue;
      if ((out[x] & 0x00FFFFFFu) == (in[x] & 0x00FFFFFFu)) continue;
      out[x] = qUnpremultiply(paint[x]) | 0xFF000000u;
    }
  }
}

// GDI draws a pen of width 0 one pixel wide.
double OutlineWidth(const CanvasPen& pen) {
  return std::max(1.0, pen.Width);
}
}  // namespace

// One recorded drawing call with the pen and brush it was made with. Fill paths follow the
// pixel edges of the box; outlines run through the centres of the box's border pixels, as GDI
// places a pen on the border pixels of a shape.
struct Canvas::Op {
  QPainterPath fill;  // empty for lines
  QPainterPath outline;
  CanvasPen pen;
  CanvasBrush brush;
  QRectF bounds;  // the geometry before the pen is added
};

namespace {
QPainterPath RoundedPath(const QRectF& r, double w, double h) {
  QPainterPath path;
  path.addRoundedRect(r, std::min(w / 2, r.width() / 2), std::min(h / 2, r.height() / 2));
  return path;
}

QPainterPath EllipsePath(const QRectF& r) {
  QPainterPath path;
  path.addEllipse(r);
  return path;
}

QPainterPath RectPath(const QRectF& r) {
  QPainterPath path;
  path.addRect(r);
  return path;
}

// The box through the centres of its border pixels.
QRectF CentreLine(const QRectF& box) {
  if (box.width() < 1 || box.height() < 1) return box;
  return box.adjusted(0.5, 0.5, -0.5, -0.5);
}
}  // namespace

Canvas::Canvas(Bitmap& bitmap, Target target, const QRect& clip, bool antialias, bool gdiPlus)
    : bitmap_(&bitmap), target_(target), clip_(clip), antialias_(antialias), gdi_plus_(gdiPlus) {}

Canvas Canvas::ColorCanvas(Bitmap& bitmap, bool antialias, bool gdiPlus) {
  return Canvas(bitmap, Target::Color, bitmap.Rect(), antialias, gdiPlus);
}

Canvas Canvas::AlphaCanvas(Bitmap& bitmap, const QRect& roi, bool antialias, bool gdiPlus) {
  return Canvas(bitmap, Target::Alpha, roi.normalized() & bitmap.Rect(), antialias, gdiPlus);
}

Canvas::Canvas(Canvas&& other) noexcept
    : Pen(other.Pen),
      Brush(other.Brush),
      bitmap_(std::exchange(other.bitmap_, nullptr)),
      target_(other.target_),
      clip_(other.clip_),
      antialias_(other.antialias_),
      gdi_plus_(other.gdi_plus_),
      pen_pos_(other.pen_pos_),
      ops_(std::move(other.ops_)) {}

Canvas::~Canvas() {
  if (bitmap_) Commit();
}

void Canvas::Ellipse(float x1, float y1, float x2, float y2) {
  const QRectF box = Normalised(x1, y1, x2, y2);
  ops_.push_back({EllipsePath(box), EllipsePath(CentreLine(box)), Pen, Brush, box});
}

void Canvas::Ellipse(const QRect& r) {
  Ellipse(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  Ellipse(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
          static_cast<float>(y2));
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  const QRectF box = Normalised(x1, y1, x2, y2);
  ops_.push_back({RectPath(box), RectPath(CentreLine(box)), Pen, Brush, box});
}

void Canvas::RoundRect(int x1, int y1, int x2, int y2, int w, int h) {
  const QRectF box = Normalised(x1, y1, x2, y2);
  const double cw = std::max(0, w);
  const double ch = std::max(0, h);
  ops_.push_back({RoundedPath(box, cw, ch), RoundedPath(CentreLine(box), cw, ch), Pen, Brush, box});
}

void Canvas::MoveTo(int x, int y) {
  pen_pos_ = QPointF(x, y);
}

void Canvas::LineTo(int x, int y) {
  const QPointF to(x, y);
  const QPointF half(0.5, 0.5);
  QPainterPath line;
  line.moveTo(pen_pos_ + half);
  line.lineTo(to + half);
  ops_.push_back({QPainterPath(), line, Pen, Brush, QRectF(pen_pos_, to).normalized()});
  pen_pos_ = to;
}

void Canvas::Commit() {
  std::vector<Op> ops = std::move(ops_);
  ops_.clear();
  QRectF reach;
  for (const Op& op : ops) {
    const double pad = (HasOutline(op.pen) ? OutlineWidth(op.pen) : 0.0) + kAntialiasMargin;
    reach |= op.bounds.adjusted(-pad, -pad, pad, pad);
  }
  const QRect area = reach.toAlignedRect() & clip_;
  if (ops.empty() || area.isEmpty()) return;
  if (target_ == Target::Alpha) {
    QImage grey = bitmap_->ReadAlphaRegion(area);
    paint(grey, area.topLeft(), ops, Strength::AsSet);
    bitmap_->WriteAlphaRegion(area.topLeft(), grey);
    return;
  }
  const QImage original = bitmap_->ReadRegion(area);
  QImage image = original.copy();
  MakeOpaque(image);
  paint(image, area.topLeft(), ops, Strength::AsSet);
  if (HasTransparentPixel(original)) {
    QImage pure(area.size(), QImage::Format_ARGB32_Premultiplied);
    pure.fill(Qt::transparent);
    paint(pure, area.topLeft(), ops, Strength::Full);
    TakePureColourOverTransparency(image, original, pure);
  }
  bitmap_->WriteColorRegion(area.topLeft(), image);
}

void Canvas::paint(QImage& image, const QPoint& origin, const std::vector<Op>& ops,
                   Strength strength) const {
  QPainter painter(&image);
  painter.translate(-origin);
  painter.setRenderHint(QPainter::Antialiasing, antialias_ && gdi_plus_);
  // The plain renderer draws opaque, as GDI does.
  const auto weight = [this, strength](int transparency) {
    return gdi_plus_ && strength == Strength::AsSet ? std::clamp(transparency, 0, 255) : 255;
  };
  for (const Op& op : ops) {
    if (op.brush.Style == BrushStyle::Solid && !op.fill.isEmpty()) {
      painter.fillPath(op.fill, ColorToQColor(op.brush.Color, weight(op.brush.Transparency)));
    }
    if (HasOutline(op.pen)) {
      // The outline is filled as one area, so that a translucent pen blends once even where
      // its strokes overlap; this also keeps the miter corners of thin pens exact.
      QPainterPathStroker stroker;
      stroker.setWidth(OutlineWidth(op.pen));
      stroker.setJoinStyle(QtJoin(op.pen.Join));
      stroker.setCapStyle(Qt::FlatCap);
      painter.fillPath(stroker.createStroke(op.outline),
                       ColorToQColor(op.pen.Color, weight(op.pen.Transparency)));
    }
  }
}
