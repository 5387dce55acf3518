// The image view's press, move and release handlers: which tool acts on which pointer event.
#include <QLineEdit>
#include <QPushButton>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"
#include "platform/system/cursors.h"
#include "settings_panel/alpha_opacity.h"

namespace {
// Runs a step whose failure must not raise an error box: during pointer moves a box would
// appear on every move and lock the user out.
template <class F>
void Quietly(F&& step) {
  try {
    step();
  } catch (const AppError&) {
  }
}
}  // namespace

int TForm1::BrushSize() const {
  return StrToInt(BrushSize1->text());
}

void TForm1::OnePixelPaint(int x, int y) {
  ImageView* v = ImageEnView1;
  // The alpha is read and clamped before anything is recorded or written, so a bad alpha
  // leaves the layer and the undo stack as they were.
  const int alpha = AlphaFromEdit(PenAlpha1);
  v->Proc().SaveUndo();
  Undo1->setToolTip(QString("Paint %1").arg(v->Proc().UndoCount() + 1));
  Bitmap& bitmap = v->IEBitmap();
  bitmap.SetColor(x, y, ColorToQRgb(PenColor1->Selected()));
  bitmap.SetAlpha(x, y, alpha);
  v->Update();
  v->Modified = true;
}

void TForm1::ImageEnView1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  ImageView* v = ImageEnView1;
  const int layer = v->LayersCurrent();
  const int bx = v->ConvXScr2Bmp(layer, x);
  const int by = v->ConvYScr2Bmp(layer, y);
  StartX = bx;
  StartY = by;
  mx = x;
  my = y;
  if (v->MouseCapture()) PressAction(bx, by);
  v->Update();
  SaveAs1->setEnabled(v->Modified);
  SetUndoEnabled(v->Proc().CanUndo());
}

void TForm1::PressAction(int bx, int by) {
  if (Draw1->Down() && BrushSize() > 1) {
    RecordUndo("Draw ");
    ADrawing = true;
    DrawBrushDab(bx, by);
    ImageEnView1->Update();
  } else if (Draw1->Down()) {
    if (BrushSize() == 1) OnePixelPaint(bx, by);
  } else if (Erase1->Down()) {
    // Recorded like a brush stroke, so that an erase can be taken back.
    RecordUndo("Erase ");
    ADrawing = true;
    EraseBrushDab(bx, by);
  } else if (Line1->Down()) {
    StartShape("Draw Line ");
  } else if (Rectangle1->Down()) {
    StartShape("Draw Rectangle ");
    DrawRectangleShape();
  } else if (RoundRectangle1->Down()) {
    StartShape("Draw Round Rectangle ");
  } else if (Ellipse1->Down()) {
    StartShape("Draw Ellipse ");
  } else if (FilledRectangle1->Down()) {
    StartShape("Draw Filled Rectangle ");
  } else if (FilledEllipse1->Down()) {
    StartShape("Draw Filled Ellipse ");
  } else if (FilledRoundRectangle1->Down()) {
    StartShape("Draw Filled Round Rectangle ");
  } else if (Fill1->Down()) {
    RunFill("Fill ", [this, bx, by] { FillColorAt(bx, by); });
  } else if (FillAlpha1->Down()) {
    RunFill("Fill Alpha", [this, bx, by] { FillAlphaAt(bx, by); });
  } else if (PickColor1->Down()) {
    PickBrushColorAt(bx, by);
  } else if (PickFillColor1->Down()) {
    PickFillColorAt(bx, by);
  }
}

void TForm1::StartShape(const QString& word) {
  RecordUndo(word);
  ADrawing = false;
}

void TForm1::RunFill(const QString& word, const std::function<void()>& fill) {
  SetScreenCursor(crHourGlass);
  try {
    RecordUndo(word);
    ADrawing = false;
    fill();
  } catch (...) {
    SetScreenCursor(crDefault);
    throw;
  }
  SetScreenCursor(crDefault);
}

void TForm1::ImageEnView1MouseMove(Qt::KeyboardModifiers, int x, int y) {
  ImageView* v = ImageEnView1;
  mx = x;
  my = y;
  const int layer = v->LayersCurrent();
  const int bx = v->ConvXScr2Bmp(layer, x);
  const int by = v->ConvYScr2Bmp(layer, y);
  DeleteLayer1->setEnabled(layer != 0);
  DeleteLayer2->setEnabled(layer != 0);
  const Bitmap& bitmap = v->IEBitmap();
  if (bx < 0 || bx > bitmap.Width() - 1 || by < 0 || by > bitmap.Height() - 1) {
    v->SetHighlightedPixel({-1, -1});
    v->Update();
    return;
  }
  v->Update();
  UpdatePointerReadouts(bx, by);
  Quietly([&] {
    if (BrushSize() == 1) v->SetHighlightedPixel(ADrawing ? QPoint(bx, by) : QPoint(-1, -1));
  });
  if (v->MouseCapture()) Quietly([&] { MoveAction(bx, by); });
  v->Update();
  Save1->setEnabled(v->Modified);
  SaveAs1->setEnabled(v->Modified);
  EnableLayerButtons();
  SetUndoEnabled(v->Proc().CanUndo());
  LastX = v->XScr2Bmp(x, false);
  LastY = v->YScr2Bmp(y, false);
}

void TForm1::MoveAction(int bx, int by) {
  if (Draw1->Down() && BrushSize() > 1) {
    ADrawing = true;
    DrawBrushDab(bx, by);
  } else if (Draw1->Down()) {
    if (BrushSize() == 1) OnePixelPaint(bx, by);
  } else if (Erase1->Down()) {
    ADrawing = true;
    EraseBrushDab(bx, by);
  } else {
    MoveShape();
  }
}

void TForm1::MoveShape() {
  struct ShapeTool {
    SpeedButton* button;
    void (TForm1::*draw)();
  };
  const ShapeTool shapes[] = {
      {Line1, &TForm1::DrawLineShape},
      {Rectangle1, &TForm1::DrawRectangleShape},
      {RoundRectangle1, &TForm1::DrawRoundRectangleShape},
      {FilledRoundRectangle1, &TForm1::DrawFilledRoundRectangleShape},
      {Ellipse1, &TForm1::DrawEllipseShape},
      {FilledRectangle1, &TForm1::DrawFilledRectangleShape},
      {FilledEllipse1, &TForm1::DrawFilledEllipseShape},
  };
  for (const ShapeTool& shape : shapes) {
    if (!shape.button->Down()) continue;
    ADrawing = false;
    (this->*shape.draw)();
    return;
  }
}

void TForm1::ImageEnView1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  ImageView* v = ImageEnView1;
  const int ux = v->XScr2Bmp(x, false);
  const int uy = v->YScr2Bmp(y, false);
  if (Draw1->Down() && v->MouseCapture() && BrushSize() > 1) {
    RecordUndo("Draw ");
    ADrawing = true;
    DrawBrushDab(ux, uy);
  }
  v->Update();
}
