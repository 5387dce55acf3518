// The interaction modes: the table, the ten menu handlers, and the rule that keeps each item's
// twin in the other menu marked alike.
#include "view/interaction_modes.h"

#include <QActionGroup>

#include "app/uMain.h"
#include "platform/system/cursors.h"

// The id is used directly as an index, so the rows must stand in the order of ModeId: PanZoom is 3
// and gets the fourth row. The table is built on the first call and lasts until the program ends,
// so callers may keep the reference.
const InteractionMode& Mode(ModeId id) {
  using S = ModeStep;
  // A setting reaches the view only if the row lists the step that applies it. The cursor 0 of the
  // Layers and Rotate rows, for instance, is never used, as neither row has a cursor step.
  static const InteractionMode kModes[] = {
      {&TForm1::SelectNone1,
       &TForm1::None1,
       {S::Deselect, S::General, S::Cursor},
       0,
       0,
       {},
       crThinCross},
      {&TForm1::SelectRectangle1,
       &TForm1::Rectangle2,
       {S::General, S::PopUpCursor},
       miSelect,
       0,
       {},
       crThinCross},
      // The grips come with moving: a user of a layered editor resizes by the frame's grips.
      {&TForm1::SelectLayers1,
       &TForm1::Layers1,
       {S::Deselect, S::Layers, S::Gestures, S::LayerFrames},
       0,
       mlMoveLayers | mlResizeLayers,
       {.Pan = false, .Zoom = false, .LayerRotate = false},
       0},
      {&TForm1::SelectPanZoom1,
       &TForm1::PanZoom1,
       {S::ReleaseToolButtons, S::Gestures, S::General, S::Cursor},
       miZoom | miScroll,
       0,
       {.Pan = true, .Zoom = true, .LayerRotate = false},
       crSizeAll},
      {&TForm1::SelectRotate1,
       &TForm1::Rotate1,
       {S::Gestures, S::Layers},
       0,
       mlRotateLayers,
       {.Pan = false, .Zoom = false, .LayerRotate = true},
       0},
  };
  return kModes[static_cast<int>(id)];
}

namespace {
// Carries out a single step; the order comes from the mode's row.
void ApplyStep(TForm1& f, const InteractionMode& mode, ModeStep step, bool fromPopUp) {
  ImageView* v = f.ImageEnView1;
  switch (step) {
    case ModeStep::ReleaseToolButtons:
      f.ReleaseToolButtons();
      return;
    case ModeStep::Deselect:
      v->Deselect();
      return;
    case ModeStep::General:
      v->MouseInteractGeneral = mode.general;
      return;
    case ModeStep::Layers:
      v->MouseInteractLayers = mode.layers;
      return;
    case ModeStep::Gestures:
      v->Gestures = mode.gestures;
      return;
    case ModeStep::Cursor:
      v->SetViewCursor(mode.cursor);
      return;
    case ModeStep::PopUpCursor:
      if (fromPopUp) v->SetViewCursor(mode.cursor);
      return;
    case ModeStep::LayerFrames: {
      // The buttons are put up below through the group box and not through ReleaseToolButtons, so
      // ADrawing has to be cleared here.
      f.ADrawing = false;
      v->Update();
      v->SetLayersDrawBox(true);
      Layer& current = v->Layers().Current();
      current.VisibleBox = true;
      current.Selectable = true;
      // A tool button left down would keep claiming the pointer through PointerClaimed, and the
      // view's own layer dragging would wait for it.
      f.SetGroupSpeedButtonsDown(f.DrawingTools1, false);
      return;
    }
  }
}
}  // namespace

// The chosen item's mark was inverted before its handler ran (a checkable item marks itself;
// its radio group clears the others when the mark is set).
void TForm1::ChooseInteractionMode(const InteractionMode& mode, QAction* chosen, QAction* twin) {
  // The mark copied may be a cleared one: the groups of the two None items allow no mark at all,
  // so choosing a marked None again clears it in both menus. The steps below run either way.
  twin->setChecked(chosen->isChecked());
  // Tells the two menus apart by the item itself: Rectangle2 is the popUp of its row, so the cross
  // cursor is set, while SelectRectangle1 is not and leaves the cursor alone.
  const bool fromPopUp = chosen == this->*mode.popUp;
  for (const ModeStep step : mode.steps) ApplyStep(*this, mode, step, fromPopUp);
}

// The drop-down's handlers pass their own item first and the pop-up's twin second. Swapped, the
// twin's old mark would overwrite the new one and the choice would count as made in the pop-up.
void TForm1::SelectNone1Click() {
  ChooseInteractionMode(Mode(ModeId::None), SelectNone1, None1);
}
void TForm1::SelectRectangle1Click() {
  ChooseInteractionMode(Mode(ModeId::Rectangle), SelectRectangle1, Rectangle2);
}
void TForm1::SelectLayers1Click() {
  ChooseInteractionMode(Mode(ModeId::Layers), SelectLayers1, Layers1);
}
void TForm1::SelectPanZoom1Click() {
  ChooseInteractionMode(Mode(ModeId::PanZoom), SelectPanZoom1, PanZoom1);
}
void TForm1::SelectRotate1Click() {
  ChooseInteractionMode(Mode(ModeId::Rotate), SelectRotate1, Rotate1);
}
// From here on the pop-up's items are the chosen ones and the drop-down's the twins.
void TForm1::None1Click() {
  ChooseInteractionMode(Mode(ModeId::None), None1, SelectNone1);
}
void TForm1::Rectangle2Click() {
  ChooseInteractionMode(Mode(ModeId::Rectangle), Rectangle2, SelectRectangle1);
}
void TForm1::Layers1Click() {
  ChooseInteractionMode(Mode(ModeId::Layers), Layers1, SelectLayers1);
}
void TForm1::PanZoom1Click() {
  ChooseInteractionMode(Mode(ModeId::PanZoom), PanZoom1, SelectPanZoom1);
}
void TForm1::Rotate1Click() {
  ChooseInteractionMode(Mode(ModeId::Rotate), Rotate1, SelectRotate1);
}
