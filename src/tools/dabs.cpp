// The brush and eraser dabs of the pointer handlers, painted into the current layer with the
// brush settings as they stand at this moment.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "tools/brush_dab.h"

void TForm1::DrawBrushDab(int x, int y) {
  PaintDab({x, y}, DabKind::Brush, false);
}

void TForm1::EraseBrushDab(int x, int y) {
  PaintDab({x, y}, DabKind::Eraser, false);
}

void TForm1::DrawBrushStroke(int x, int y) {
  PaintDab({x, y}, DabKind::Brush, true);
}

void TForm1::EraseBrushStroke(int x, int y) {
  PaintDab({x, y}, DabKind::Eraser, true);
}

PressureUse TForm1::BrushPressure() const {
  return static_cast<PressureUse>(BrushPressure1->currentIndex());
}

void TForm1::PaintDab(QPoint to, DabKind kind, bool continueStroke) {
  Bitmap& bitmap = ImageEnView1->IEBitmap();
  BrushDab& dab = AStrokeDab;
  dab.antialias = AntiAlias1->isChecked();
  dab.size = StrToInt(BrushSize1->text());
  dab.gdiPlus = UseGDIPlus1->isChecked();
  dab.color = BrushColor1->Selected();
  dab.erase = kind == DabKind::Eraser;
  dab.alpha = dab.erase ? 0 : TrackBarBrushAlpha1->value();
  // Pressure comes only from a stylus; a mouse reads as full pressure.
  dab.pressure = BrushPressure();
  const StrokePoint point{to, ImageEnView1->Pointer().pressure};
  if (continueStroke) {
    PaintBrushDabs(bitmap, AStroke.Add(point), dab);
  } else {
    AStroke.Start(point, [this](double pressure) { return DabSpacing(AStrokeDab, pressure); });
    PaintBrushDabs(bitmap, std::vector{StrokeDab{to, point.pressure}}, dab);
  }
  ALastDab = to;
  ADocument.Modified = true;
}

void TForm1::FinishStroke() {
  if (!AStroke.Pending()) {
    AStroke.Finish();
    return;
  }
  PaintBrushDabs(ImageEnView1->IEBitmap(), AStroke.Finish(), AStrokeDab);
  ADocument.Modified = true;
}
