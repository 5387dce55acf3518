#pragma once
// The geometry of changing a layer with the mouse: the grips on its frame, resizing by a grip
// and turning about its centre. Everything is in document pixels and follows the layer's own
// placement (Layer::BitmapToDocument), so that a turned or scaled layer is changed as shown.
#include <QPointF>
#include <array>

#include "platform/imaging/layer.h"

// One grip: its place on the frame, and which edges it moves (-1 the left or top edge, 1 the
// right or bottom edge, 0 neither).
struct LayerGrip {
  QPointF document;
  int sx = 0;
  int sy = 0;
};

// The four corners first, then the four edge middles.
std::array<LayerGrip, 8> GripsOf(const Layer& layer);
inline bool IsCornerGrip(const LayerGrip& grip) {
  return grip.sx != 0 && grip.sy != 0;
}

struct LayerPlace {
  int PosX = 0;
  int PosY = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const LayerPlace&) const = default;
};

// The layer's place with its display size (the bitmap's size where none was set).
LayerPlace PlaceOf(const Layer& layer);

// Where the layer goes when the grip's edges are dragged so that the grip lies at target; the
// opposite grip stays where it is and the turn is kept. Sizes are at least one pixel.
LayerPlace ResizedByGrip(const Layer& layer, const LayerGrip& grip, const QPointF& target);

// The place moved, if need be, so that at least `margin` document pixels of the layer's bounds
// (or all of them, when it is smaller) stay inside `image` along each axis: a layer dragged
// away can always be caught again.
LayerPlace KeptInside(const Layer& layer, LayerPlace place, const QRectF& image, double margin);

QPointF LayerCentre(const Layer& layer);

// The angle, in degrees anticlockwise as seen on the screen, from `from` to `to` about centre,
// in (-180, 180].
double TurnAngle(const QPointF& centre, const QPointF& from, const QPointF& to);

// An angle brought into [0, 360).
double NormalizedDegrees(double degrees);
