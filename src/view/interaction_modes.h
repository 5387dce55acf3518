#pragma once
// The view's five interaction modes, one row each: the two menu items that choose it, the
// settings it gives the view and the order in which it gives them.
#include <QAction>
#include <vector>

#include "platform/imageview/image_view.h"

class TForm1;

// One step of choosing a mode; each mode lists its own steps in its own order.
enum class ModeStep {
  ReleaseToolButtons,  // every tool button up, ADrawing cleared
  Deselect,
  General,      // MouseInteractGeneral := the mode's set
  Layers,       // MouseInteractLayers := the mode's set
  Gestures,     // pan, zoom and layer turn switched as the mode says
  Cursor,       // the view's cursor := the mode's cursor
  PopUpCursor,  // the same, when the mode was chosen from the view's pop-up menu only
  LayerFrames,  // frames drawn, the current layer framed and pickable, the tool buttons up
};

struct InteractionMode {
  QAction* TForm1::*dropDown;  // its item in the Select drop-down
  QAction* TForm1::*popUp;     // its item in the view's pop-up menu
  std::vector<ModeStep> steps;
  unsigned general = 0;
  unsigned layers = 0;
  ViewGestures gestures;
  int cursor = 0;
};

enum class ModeId { None, Rectangle, Layers, PanZoom, Rotate };
const InteractionMode& Mode(ModeId id);
