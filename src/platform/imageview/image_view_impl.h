#pragma once
// The image view's private state, shared by its composition (image_view.cpp) and its mouse
// and gesture interactions (image_view_interaction.cpp).
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "platform/imageview/image_view.h"

// What places a layer on the screen: any change means a recomposite. Pixel changes, also
// those that switch the alpha channel on, come through the bitmap's damage instead.
struct Placement {
  int posX = 0;
  int posY = 0;
  int width = 0;
  int height = 0;
  int bitmapWidth = 0;
  int bitmapHeight = 0;
  double rotate = 0.0;
  double opacity = 1.0;
  bool visible = false;
  bool visibleBox = false;
  bool locked = false;
  std::uint64_t id = 0;
  bool operator==(const Placement&) const = default;
};

// The parts of the selection a press takes: one edge, two at a corner, or all four, which
// moves it whole.
enum SelectionEdge : unsigned { kLeftEdge = 1u, kTopEdge = 2u, kRightEdge = 4u, kBottomEdge = 8u };
constexpr unsigned kWholeSelection = kLeftEdge | kTopEdge | kRightEdge | kBottomEdge;

struct ImageView::Impl {
  enum class Drag { None, Scroll, Select, ChangeSelection, MoveLayer, ResizeLayer, TurnLayer };

  QImage back;  // the composite of the visible area, in view client pixels
  // What the back buffer was composed from; any difference means a full recomposite.
  int current = -1;
  std::vector<Placement> placements;
  bool grips = false;
  LayerGripStyle gripStyle;
  bool stale = true;
  bool refreshing = false;
  QRect overlay;             // the area the overlay covered at the last paint
  QRegion overlayUnpainted;  // the part of it that no paint has covered since it moved

  QTimer ants;        // moves the selection outline's dashes
  int antsPhase = 0;  // dash offset of the outline, in pixels

  Drag drag = Drag::None;
  QPoint dragStart;            // client position of the press
  QPointF pressDocument;       // document position of the press
  QPoint scrollStart;          // scroll bar values at the press
  LayerPlace placeStart;       // of the current layer at the press
  double rotateStart = 0;      // of the current layer at the press
  int grip = -1;               // index into GripsOf of the grip being dragged
  QPointF gripStart;           // its document position at the press
  QPointF turnCentre;          // document position of the layer's centre at the press
  QPoint selectionStart;       // document pixel of the press
  QRect selectionAtPress;      // the selection as the press found it
  unsigned selectionPart = 0;  // the SelectionEdge values the press took
  bool gripCursor = false;     // the cursor shows how a press there resizes or moves
  bool editRecorded = false;   // the drag or gesture under way has recorded its undo step
};
