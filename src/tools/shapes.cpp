// Rubber-band shapes: each call puts the current layer back to the snapshot taken at the press
// and draws the shape anew, into the colours and, through a region canvas around the shape,
// into the alpha channel in the alpha greys of the pen and brush alphas.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <optional>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "platform/imaging/canvas.h"
#include "settings_panel/alpha_opacity.h"

namespace {

// Any pen wider than this covers or misses a bitmap of the largest size just the same; the
// limit keeps the corner arithmetic clear of integer overflow when an absurd size is typed.
constexpr int kMaxPenWidth = 1 << 17;

// Corners in bitmap pixels, x2 and y2 exclusive, as the canvas takes them.
struct Box {
  int x1, y1, x2, y2;
};

Box Normalised(const Box& b) {
  return {std::min(b.x1, b.x2), std::min(b.y1, b.y2), std::max(b.x1, b.x2), std::max(b.y1, b.y2)};
}

QRect Widened(const Box& b, int by) {
  return QRect(QPoint(b.x1 - by, b.y1 - by), QPoint(b.x2 + by - 1, b.y2 + by - 1));
}

int ReadPenWidth(const QLineEdit* edit) {
  return std::clamp(StrToInt(edit->text()), 0, kMaxPenWidth);
}

int PenWidthOr(const QLineEdit* edit, int fallback) {
  return std::clamp(StrToIntDef(edit->text(), fallback), 0, kMaxPenWidth);
}

int AlphaOr(const QLineEdit* edit, int fallback) {
  return ClampAlpha(StrToIntDef(edit->text(), fallback));
}

CanvasPen SolidPen(TColor color, int width, int transparency) {
  CanvasPen pen;
  pen.Style = PenStyle::Solid;
  pen.Color = color;
  pen.Width = width;
  pen.Transparency = transparency;
  pen.Join = LineJoin::Miter;
  return pen;
}

CanvasBrush MakeBrush(BrushStyle style, TColor color, int transparency) {
  CanvasBrush brush;
  brush.Style = style;
  brush.Color = color;
  brush.BackColor = color;
  brush.Transparency = transparency;
  brush.BackTransparency = transparency;
  return brush;
}

enum class Outline { Rectangle, RoundRect, Ellipse };

// One row of the box shapes: the outline, whether it is filled, and what it reads.
struct BoxShape {
  Outline outline;
  bool filled;
  bool readsBrush;                    // the outlined ellipse reads no brush settings
  std::optional<int> radiusFallback;  // round rectangles: none means a strict radius
};

constexpr BoxShape kRectangle{Outline::Rectangle, false, true, std::nullopt};
constexpr BoxShape kFilledRectangle{Outline::Rectangle, true, true, std::nullopt};
constexpr BoxShape kRoundRectangle{Outline::RoundRect, false, true, std::nullopt};
constexpr BoxShape kFilledRoundRectangle{Outline::RoundRect, true, true, 4};
constexpr BoxShape kEllipse{Outline::Ellipse, false, false, std::nullopt};
constexpr BoxShape kFilledEllipse{Outline::Ellipse, true, true, std::nullopt};

struct ShapeSettings {
  int width = 0;
  TColor penColor = clBlack;
  int penAlpha = 255;
  TColor brushColor = clWhite;
  int brushAlpha = 255;
  int radius = 0;
};

// Reads in the order the edits are checked, so that the first invalid one is reported.
ShapeSettings ReadBoxSettings(const TForm1& form, const BoxShape& shape) {
  ShapeSettings s;
  s.width = ReadPenWidth(form.BrushSize1);
  s.penColor = form.PenColor1->Selected();
  s.penAlpha = AlphaFromEdit(form.PenAlpha1);
  if (shape.readsBrush) {
    s.brushColor = form.BrushColor1->Selected();
    s.brushAlpha = AlphaFromEdit(form.BrushAlpha1);
  }
  if (shape.outline == Outline::RoundRect) {
    const QString text = form.RoundRectRadius1->text();
    s.radius = shape.radiusFallback ? StrToIntDef(text, *shape.radiusFallback) : StrToInt(text);
  }
  return s;
}

void DrawOutline(Canvas& canvas, Outline outline, const Box& b, int radius) {
  switch (outline) {
    case Outline::Rectangle:
      canvas.Rectangle(b.x1, b.y1, b.x2, b.y2);
      break;
    case Outline::RoundRect:
      canvas.RoundRect(b.x1, b.y1, b.x2, b.y2, radius, radius);
      break;
    case Outline::Ellipse:
      canvas.Ellipse(static_cast<float>(b.x1), static_cast<float>(b.y1), static_cast<float>(b.x2),
                     static_cast<float>(b.y2));
      break;
  }
}

void DrawBoxShape(TForm1& form, const BoxShape& shape) {
  form.RestoreShapePreview(form.ImageEnView1);
  const ShapeSettings s = ReadBoxSettings(form, shape);
  const bool antialias = form.AntiAlias1->isChecked();
  const bool gdiPlus = form.UseGDIPlus1->isChecked();
  const BrushStyle style = shape.filled ? BrushStyle::Solid : BrushStyle::Clear;
  // The start corner moves out by W and the end corner on by W, whichever way the drag went;
  // the canvas takes corners in any order, so the normalised box serves both canvases.
  const Box box = Normalised(
      {form.StartX - s.width, form.StartY - s.width, form.LastX + s.width, form.LastY + s.width});
  Bitmap& bitmap = form.ImageEnView1->IEBitmap();
  {
    Canvas colour = Canvas::ColorCanvas(bitmap, antialias, gdiPlus);
    colour.Pen = SolidPen(s.penColor, s.width, s.penAlpha);
    colour.Brush = MakeBrush(style, s.brushColor, s.brushAlpha);
    DrawOutline(colour, shape.outline, box, s.radius);
  }
  // Filled shapes write their alphas exactly; outlines mix theirs over the old alpha.
  const int penTransparency = shape.filled ? 255 : s.penAlpha;
  const int brushTransparency = shape.filled ? 255 : s.brushAlpha;
  Canvas alpha = Canvas::AlphaCanvas(bitmap, Widened(box, s.width), antialias, gdiPlus);
  alpha.Pen = SolidPen(AlphaGrey(s.penAlpha), s.width, penTransparency);
  alpha.Brush = MakeBrush(style, AlphaGrey(s.brushAlpha), brushTransparency);
  DrawOutline(alpha, shape.outline, box, s.radius);
  form.ADocument.Modified = true;
}

}  // namespace

void TForm1::RestoreShapePreview(ImageView* view) {
  const Bitmap& bitmap = view->IEBitmap();
  view->Proc().UndoRect(0, 0, bitmap.Width(), bitmap.Height());
}

void TForm1::DrawLineShape() {
  RestoreShapePreview(ImageEnView1);
  const int w = PenWidthOr(BrushSize1, 10);
  const TColor penColor = PenColor1->Selected();
  const int pa = AlphaOr(PenAlpha1, 255);
  const TColor brushColor = BrushColor1->Selected();
  const int ba = AlphaOr(BrushAlpha1, 255);
  const Box ends{StartX, StartY, LastX, LastY};
  Bitmap& bitmap = ImageEnView1->IEBitmap();
  // The line is always antialiased, and opaque in colour whatever the pen alpha.
  {
    Canvas colour = Canvas::ColorCanvas(bitmap, true, true);
    colour.Pen = SolidPen(penColor, w, 255);
    colour.Brush = MakeBrush(BrushStyle::Clear, brushColor, 0);
    colour.MoveTo(ends.x1, ends.y1);
    colour.LineTo(ends.x2, ends.y2);
  }
  {
    Canvas alpha = Canvas::AlphaCanvas(bitmap, Widened(Normalised(ends), 2 * w), true, true);
    alpha.Pen = SolidPen(AlphaGrey(pa), w, 255);
    alpha.Brush = MakeBrush(BrushStyle::Clear, AlphaGrey(ba), 255);
    alpha.MoveTo(ends.x1, ends.y1);
    alpha.LineTo(ends.x2, ends.y2);
  }
  ADocument.Modified = true;
  bitmap.SetFull(false);
}

void TForm1::DrawRectangleShape() {
  DrawBoxShape(*this, kRectangle);
}

void TForm1::DrawFilledRectangleShape() {
  DrawBoxShape(*this, kFilledRectangle);
}

void TForm1::DrawRoundRectangleShape() {
  DrawBoxShape(*this, kRoundRectangle);
}

void TForm1::DrawFilledRoundRectangleShape() {
  DrawBoxShape(*this, kFilledRoundRectangle);
}

void TForm1::DrawEllipseShape() {
  DrawBoxShape(*this, kEllipse);
}

void TForm1::DrawFilledEllipseShape() {
  DrawBoxShape(*this, kFilledEllipse);
}
