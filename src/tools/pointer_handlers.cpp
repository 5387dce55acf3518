// The image view's press, move and release handlers: the chosen tool's actions run while the
// view holds the pointer capture; afterwards the view and the buttons are refreshed.
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "settings_panel/alpha_opacity.h"
#include "tools/brush_dab.h"
#include "tools/tool_table.h"

namespace {
// The pixels of the line from `from` (left out: it was set before) to `to`, each touching the
// one before it by a side or a corner.
std::vector<QPoint> PixelLine(QPoint from, QPoint to) {
  const QPoint step = to - from;
  return PointsAlong(from, to, std::max(std::abs(step.x()), std::abs(step.y())));
}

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

bool TForm1::TakesDrawing() const {
  return ImageEnView1->Layers().CurrentTakesDrawing();
}

int TForm1::BrushSize() const {
  return StrToInt(BrushSize1->text());
}

void TForm1::OnePixelPaint(int x, int y, bool continueStroke) {
  ImageView* v = ImageEnView1;
  // The alpha is read and clamped before anything is recorded or written, so a bad alpha
  // leaves the layer and the undo stack as they were.
  const int alpha = AlphaFromEdit(PenAlpha1);
  RecordUndo("Paint ", UndoCaption::None);
  Bitmap& bitmap = v->IEBitmap();
  const QRgb colour = ColorToQRgb(PenColor1->Selected());
  for (const QPoint p : continueStroke ? PixelLine(ALastDab, {x, y}) : std::vector{QPoint(x, y)}) {
    bitmap.SetColor(p.x(), p.y(), colour);
    bitmap.SetAlpha(p.x(), p.y(), alpha);
  }
  ALastDab = {x, y};
  v->Update();
  ADocument.Modified = true;
}

template <class F>
void TForm1::OncePerDrag(F&& step) {
  try {
    step();
  } catch (const AppError& e) {
    if (ADrag.errorShown) return;
    ADrag.errorShown = true;
    ShowError(e.Message());
  }
}

void TForm1::ImageEnView1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  ImageView* v = ImageEnView1;
  // Both axes at once, so that a turned layer is drawn on where the pointer is.
  const QPoint b = v->ConvScr2Bmp(v->LayersCurrent(), {x, y});
  const int bx = b.x();
  const int by = b.y();
  StartX = bx;
  StartY = by;
  mx = x;
  my = y;
  const Tool* tool = ActingTool();
  if (v->MouseCapture() && TakesDrawing() && tool && tool->press) {
    FinishStroke();
    ADrag = {};
    tool->press(*this, *tool, bx, by);
  }
  v->Update();
  SaveAs1->setEnabled(ADocument.Modified);
  SetUndoEnabled(v->Proc().CanUndo());
}

void TForm1::ImageEnView1MouseMove(Qt::KeyboardModifiers, int x, int y) {
  ImageView* v = ImageEnView1;
  mx = x;
  my = y;
  if (!v->MouseCapture() && AStroke.Active()) FinishStroke();
  const int layer = v->LayersCurrent();
  const QPoint b = v->ConvScr2Bmp(layer, {x, y});
  const int bx = b.x();
  const int by = b.y();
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
  const Tool* tool = ActingTool();
  if (v->MouseCapture() && TakesDrawing() && tool && tool->move)
    OncePerDrag([&] { tool->move(*this, *tool, bx, by); });
  v->Update();
  Save1->setEnabled(ADocument.Modified);
  SaveAs1->setEnabled(ADocument.Modified);
  EnableLayerButtons();
  SetUndoEnabled(v->Proc().CanUndo());
  // Through the current layer like the press point, so that a shape on a moved or turned
  // layer ends where it was dragged.
  LastX = bx;
  LastY = by;
}

void TForm1::ImageEnView1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  ImageView* v = ImageEnView1;
  const QPoint u = v->ConvScr2Bmp(v->LayersCurrent(), {x, y});
  FinishStroke();
  const Tool* tool = ActingTool();
  if (v->MouseCapture() && tool && tool->release) tool->release(*this, *tool, u.x(), u.y());
  v->Proc().PackNewestChange();
  v->Update();
}
