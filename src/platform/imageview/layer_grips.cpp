#include "platform/imageview/layer_grips.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
double DisplayWidth(const Layer& l) {
  return l.Width > 0 ? l.Width : l.Image.Width();
}
double DisplayHeight(const Layer& l) {
  return l.Height > 0 ? l.Height : l.Image.Height();
}

// A point of the layer's display rectangle (0..width, 0..height, before the turn) in the
// document.
QPointF DisplayToDocument(const Layer& l, double x, double y) {
  const double sx = l.Image.Width() > 0 ? DisplayWidth(l) / l.Image.Width() : 1.0;
  const double sy = l.Image.Height() > 0 ? DisplayHeight(l) / l.Image.Height() : 1.0;
  return l.BitmapToDocument().map(QPointF(x / sx, y / sy));
}

// The layer's turn alone, for vectors.
QTransform Turn(const Layer& l) {
  return QTransform().rotate(-l.Rotate);
}

// Where along one axis of the display rectangle an edge selector puts a grip: -1 the start,
// 1 the end, 0 the middle.
double AlongAxis(int side, double size) {
  return (side + 1) * size / 2;
}
}  // namespace

std::array<LayerGrip, 8> GripsOf(const Layer& layer) {
  static constexpr int kSides[8][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1},
                                       {0, -1},  {1, 0},  {0, 1}, {-1, 0}};
  const double w = DisplayWidth(layer);
  const double h = DisplayHeight(layer);
  std::array<LayerGrip, 8> grips;
  for (std::size_t i = 0; i < grips.size(); ++i) {
    const int sx = kSides[i][0];
    const int sy = kSides[i][1];
    grips[i] = {DisplayToDocument(layer, AlongAxis(sx, w), AlongAxis(sy, h)), sx, sy};
  }
  return grips;
}

LayerPlace ResizedByGrip(const Layer& layer, const LayerGrip& grip, const QPointF& target) {
  const double w = DisplayWidth(layer);
  const double h = DisplayHeight(layer);
  const QPointF anchor = DisplayToDocument(layer, AlongAxis(-grip.sx, w), AlongAxis(-grip.sy, h));
  const QTransform turn = Turn(layer);
  // The target seen from the anchor, in the layer's unturned axes.
  const QPointF reach = turn.inverted().map(target - anchor);
  const auto side = [](int selector, double reached, double size) {
    if (selector == 0) return static_cast<int>(std::lround(size));
    return std::max(1, static_cast<int>(std::lround(selector * reached)));
  };
  const int width = side(grip.sx, reach.x(), w);
  const int height = side(grip.sy, reach.y(), h);
  // An edge selector of 0 keeps the anchor on the centre line of that axis.
  const QPointF centre = anchor + turn.map(QPointF(grip.sx * width / 2.0, grip.sy * height / 2.0));
  return {static_cast<int>(std::lround(centre.x() - width / 2.0)),
          static_cast<int>(std::lround(centre.y() - height / 2.0)), width, height};
}

LayerPlace PlaceOf(const Layer& layer) {
  return {layer.PosX, layer.PosY, static_cast<int>(DisplayWidth(layer)),
          static_cast<int>(DisplayHeight(layer))};
}

LayerPlace KeptInside(const Layer& layer, LayerPlace place, const QRectF& image, double margin) {
  Layer placed = layer;
  placed.PosX = place.PosX;
  placed.PosY = place.PosY;
  placed.Width = place.Width;
  placed.Height = place.Height;
  const QRectF bounds = placed.DocumentBounds();
  // How far the bounds must move along one axis; whole pixels, towards the image.
  const auto shift = [margin](double low, double high, double imageLow, double imageHigh) {
    const double keep = std::min({margin, high - low, imageHigh - imageLow});
    if (high < imageLow + keep) return static_cast<int>(std::ceil(imageLow + keep - high));
    if (low > imageHigh - keep) return -static_cast<int>(std::ceil(low - (imageHigh - keep)));
    return 0;
  };
  place.PosX += shift(bounds.left(), bounds.right(), image.left(), image.right());
  place.PosY += shift(bounds.top(), bounds.bottom(), image.top(), image.bottom());
  return place;
}

QPointF LayerCentre(const Layer& layer) {
  return DisplayToDocument(layer, DisplayWidth(layer) / 2, DisplayHeight(layer) / 2);
}

double TurnAngle(const QPointF& centre, const QPointF& from, const QPointF& to) {
  // Screen y points down: negate it for angles that grow anticlockwise on the screen.
  const double a = std::atan2(-(from.y() - centre.y()), from.x() - centre.x());
  const double b = std::atan2(-(to.y() - centre.y()), to.x() - centre.x());
  double degrees = (b - a) * 180.0 / std::numbers::pi;
  if (degrees <= -180.0) degrees += 360.0;
  if (degrees > 180.0) degrees -= 360.0;
  return degrees;
}

double NormalizedDegrees(double degrees) {
  const double turned = std::fmod(degrees, 360.0);
  return turned < 0 ? turned + 360.0 : turned;
}
