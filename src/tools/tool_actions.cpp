/*
 * Carries out what choosing a tool and pressing, moving or releasing the mouse do to the window.
 * The handlers share one form and a Tool entry that supplies the cursor, the undo word and, for
 * shapes, fills and picks, the form's method to call. Handlers that record an undo entry do so
 * before they change pixels. Shapes also keep two flags in ADrag, which tie the entry made at the
 * press to whether the drag has drawn.
 */
#include "tools/tool_actions.h"

#include <QAction>

#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"
#include "platform/system/cursors.h"
#include "platform/system/hour_glass.h"
#include "tools/text_tool.h"

namespace tool_actions {

void BrushChosen(TForm1& form, const Tool& tool, bool down) {
  ImageView* v = form.ImageEnView1;
  form.ADrawing = down;
  if (down) {
    v->Deselect();
    v->MouseInteractGeneral = 0;
    v->Gestures = ViewGestures{};
    form.SelectNone1->setChecked(true);
    v->SetViewCursor(tool.cursor);
  } else {
    // Turning the brush off puts the view into its Pan/Zoom mode.
    v->Gestures = ViewGestures{.Pan = true, .Zoom = true, .LayerRotate = false};
    v->MouseInteractGeneral = miZoom | miScroll;
    form.SelectPanZoom1->setChecked(true);
    v->SetViewCursor(crSizeAll);
  }
  v->Update();
}

// Unlike the brush, this leaves the view's gestures as they are, and turning it off changes only
// the cursor and ADrawing, not the mouse mode.
void EraserChosen(TForm1& form, const Tool& tool, bool down) {
  ImageView* v = form.ImageEnView1;
  form.ADrawing = down;
  if (down) {
    v->SetViewCursor(tool.cursor);
    v->Update();
    v->Deselect();
    v->MouseInteractGeneral = 0;
    form.SelectNone1->setChecked(true);
  } else {
    v->SetViewCursor(crThinCross);
  }
  v->Update();
}

void OtherChosen(TForm1& form, const Tool& tool, bool down) {
  ImageView* v = form.ImageEnView1;
  // Tools that keep the cursor end drawing mode whether their button goes down or up; for the
  // others only going down does.
  if (tool.cursor == kKeepCursor) {
    form.ADrawing = false;
    return;
  }
  if (!down) {
    v->SetViewCursor(crThinCross);
    return;
  }
  form.ADrawing = false;
  v->SetViewCursor(tool.cursor);
  v->Update();
}

void BrushPress(TForm1& form, const Tool& tool, int x, int y) {
  // Sizes above 1 paint dabs, size 1 goes through OnePixelPaint without an undo entry made here,
  // and size 0 paints nothing.
  if (form.BrushSize() > 1) {
    form.RecordUndo(tool.undoWord);
    form.ADrawing = true;
    form.DrawBrushDab(x, y);
    form.ImageEnView1->Update();
  } else if (form.BrushSize() == 1) {
    form.OnePixelPaint(x, y);
  }
}

void BrushMove(TForm1& form, const Tool&, int x, int y) {
  if (form.BrushSize() > 1) {
    form.ADrawing = true;
    form.DrawBrushStroke(x, y);
  } else if (form.BrushSize() == 1) {
    form.OnePixelPaint(x, y, true);
  }
}

void BrushRelease(TForm1& form, const Tool& tool, int x, int y) {
  if (form.BrushSize() <= 1) return;
  form.RecordUndo(tool.undoWord);
  form.ADrawing = true;
  form.DrawBrushDab(x, y);
}

void EraserPress(TForm1& form, const Tool& tool, int x, int y) {
  // Recorded like a brush stroke, so that an erase can be taken back.
  form.RecordUndo(tool.undoWord);
  form.ADrawing = true;
  form.EraseBrushDab(x, y);
}

void EraserMove(TForm1& form, const Tool&, int x, int y) {
  form.ADrawing = true;
  form.EraseBrushStroke(x, y);
}

// A shape that fails before it ever drew in this drag takes the press's undo entry with it,
// so that a drag that drew nothing leaves nothing to undo.
void DrawShape(TForm1& form, const Tool& tool) {
  // The flag is set only after the shape returns, so a throw on the first draw still finds it
  // false. Clearing shapeRecorded then keeps a second failure in the same drag from removing an
  // older entry. Once a draw has succeeded, later failures keep the entry. The error is passed on
  // in each case.
  try {
    (form.*tool.shape)();
    form.ADrag.shapeDrawn = true;
  } catch (const AppError&) {
    if (form.ADrag.shapeRecorded && !form.ADrag.shapeDrawn) {
      form.ADocument.Proc().ClearUndo();
      form.ADrag.shapeRecorded = false;
      form.UpdateUndoButton();
    }
    throw;
  }
}

void ShapePress(TForm1& form, const Tool& tool, int, int) {
  // Must come before the first draw, because every redraw begins by restoring the pixels from this
  // snapshot.
  form.RecordUndo(tool.undoWord);
  form.ADrag.shapeRecorded = true;
  form.ADrawing = false;
  if (tool.drawsOnPress) DrawShape(form, tool);
}

// The point is unused here: the shape methods read the drag's two ends from the form.
void ShapeMove(TForm1& form, const Tool& tool, int, int) {
  form.ADrawing = false;
  DrawShape(form, tool);
}

void FillPress(TForm1& form, const Tool& tool, int x, int y) {
  const HourGlass hourGlass;
  form.RecordUndo(tool.undoWord);
  form.ADrawing = false;
  (form.*tool.atPoint)(x, y);
}

// Takes no undo entry and leaves ADrawing alone, unlike the fill.
void PickPress(TForm1& form, const Tool& tool, int x, int y) {
  (form.*tool.atPoint)(x, y);
}

// Records nothing itself, since the text tool makes its undo step when the text is committed.
void TextPress(TForm1& form, const Tool&, int, int) {
  form.ATextTool->Press({form.mx, form.my});
}

}  // namespace tool_actions
