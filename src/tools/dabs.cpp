// Brush and eraser dabs: a circle of the brush size, painted into the current layer's colours
// and, through a region canvas limited to the dab's box, into its alpha channel.
#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "platform/imaging/canvas.h"

void TForm1::DrawBrushDab(int x, int y) {
  PaintDab(x, y, TrackBarBrushAlpha1->value());
}

void TForm1::EraseBrushDab(int x, int y) {
  PaintDab(x, y, 0);
}

void TForm1::PaintDab(int x, int y, int alpha) {
  Bitmap& bitmap = ImageEnView1->IEBitmap();
  const bool antialias = AntiAlias1->isChecked();
  const int r = StrToInt(BrushSize1->text());
  {
    Canvas colour = Canvas::ColorCanvas(bitmap, antialias, UseGDIPlus1->isChecked());
    colour.Pen.Style = PenStyle::Clear;
    colour.Brush.Color = BrushColor1->Selected();
    colour.Brush.Style = BrushStyle::Solid;
    colour.Brush.Transparency = alpha;
    colour.Brush.BackTransparency = alpha;
    colour.Ellipse(float(x - r), float(y - r), float(x + r), float(y + r));
  }
  {
    // The alpha channel always goes through the antialiased renderer, whatever the colour
    // canvas uses, so that it receives exactly the brush alpha.
    Canvas channel =
        Canvas::AlphaCanvas(bitmap, QRect(x - r, y - r, 2 * r, 2 * r), antialias, true);
    channel.Pen.Style = PenStyle::Clear;
    channel.Pen.Color = AlphaGrey(alpha);
    channel.Brush.Style = BrushStyle::Solid;
    channel.Brush.Color = AlphaGrey(alpha);
    channel.Ellipse(x - r, y - r, x + r, y + r);
  }
  ADocument.Modified = true;
}
