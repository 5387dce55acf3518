// The image view's own mouse interactions and touch gestures: scrolling, zooming about a point,
// choosing a rectangle, and picking, moving, resizing and turning layers.
#include <QGestureEvent>
#include <QMouseEvent>
#include <QPanGesture>
#include <QPinchGesture>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <numbers>

#include "platform/imageview/image_view.h"
#include "platform/imageview/image_view_impl.h"
#include "platform/system/cursors.h"

namespace {
constexpr double kWheelZoomStep = 1.25;  // per notch
constexpr int kGripReach = 2;            // pixels around a grip that still grab it
constexpr int kKeptInside = 8;           // screen pixels of a dragged layer kept in the image

QPoint FloorPoint(const QPointF& p) {
  return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// A resize cursor along the direction from the layer's centre to the grip, as seen on screen.
Qt::CursorShape GripCursor(const QPointF& centre, const QPointF& grip) {
  const double radians = std::atan2(-(grip.y() - centre.y()), grip.x() - centre.x());
  const double degrees = NormalizedDegrees(radians * 180.0 / std::numbers::pi);
  static constexpr Qt::CursorShape kByOctant[4] = {Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                                   Qt::SizeVerCursor, Qt::SizeFDiagCursor};
  const int octant = static_cast<int>(std::lround(degrees / 45.0)) % 4;
  return kByOctant[octant];
}
}  // namespace

void ImageView::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    capture_ = true;
    beginInteraction(pos);
  }
  emit MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // A release that went elsewhere (to an error box or a menu opened during the drag) must not
  // leave the view drawing on plain moves.
  if (capture_ && !(event->buttons() & Qt::LeftButton)) releaseCapture();
  if (capture_)
    continueInteraction(pos);
  else
    showHoverCursor(pos);
  emit MouseMove(event->modifiers(), pos.x(), pos.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton) releaseCapture();
  emit MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void ImageView::releaseCapture() {
  capture_ = false;
  impl_->drag = Impl::Drag::None;
}

void ImageView::wheelEvent(QWheelEvent* event) {
  if (!(MouseInteractGeneral & miZoom)) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) zoomAround(event->position(), zoom_ * std::pow(kWheelZoomStep, notches));
  event->accept();
}

// Keeps the document point under the client position in place, as far as scrolling allows.
void ImageView::zoomAround(const QPointF& client, double percent) {
  const QPoint pixel = client.toPoint();
  const QPointF anchor = documentPoint(pixel);
  SetZoom(percent);
  // The zoom now in force: the view-change handlers may have set another one.
  const double z = zoom_ / 100.0;
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(anchor.x() * z - pixel.x() - 0.5)));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(anchor.y() * z - pixel.y() - 0.5)));
}

void ImageView::scrollBy(const QPointF& delta) {
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                  static_cast<int>(std::lround(delta.x())));
  verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                static_cast<int>(std::lround(delta.y())));
}

void ImageView::recordLayerEdit(const QString& caption) {
  if (impl_->editRecorded) return;
  impl_->editRecorded = true;
  document_.Proc().SaveDocumentUndo(caption);
  emit LayerEditRecorded(caption);
}

void ImageView::turnCurrentLayer(double degrees) {
  Layer& layer = layers_.Current();
  if (layer.Locked || !layer.Visible || degrees == 0) return;
  recordLayerEdit("Rotate Layer");
  layer.Rotate = NormalizedDegrees(layer.Rotate + degrees);
  document_.Modified = true;
  Update();
}

// ---- Pressing, dragging -------------------------------------------------------------------------

void ImageView::beginInteraction(const QPoint& client) {
  impl_->drag = Impl::Drag::None;
  impl_->editRecorded = false;
  impl_->dragStart = client;
  impl_->pressDocument = documentPoint(client);
  if (PointerClaimed && PointerClaimed()) return;
  if (MouseInteractLayers.WriteOrder() > MouseInteractGeneral.WriteOrder()) {
    if (!beginLayerInteraction(client)) beginGeneralInteraction(client);
  } else if (!beginGeneralInteraction(client)) {
    beginLayerInteraction(client);
  }
}

bool ImageView::beginLayerInteraction(const QPoint& client) {
  const unsigned wanted = MouseInteractLayers;
  const Layer& current = layers_.Current();
  if ((wanted & mlResizeLayers) && gripsShown()) {
    const int grip = gripAt(client);
    if (grip >= 0) {
      impl_->grip = grip;
      impl_->gripStart = GripsOf(current)[static_cast<std::size_t>(grip)].document;
      impl_->placeStart = PlaceOf(current);
      impl_->drag = Impl::Drag::ResizeLayer;
      return true;
    }
  }
  if ((wanted & mlRotateLayers) && current.Visible && !current.Locked) {
    impl_->turnCentre = LayerCentre(current);
    impl_->rotateStart = current.Rotate;
    impl_->drag = Impl::Drag::TurnLayer;
    return true;
  }
  if (!(wanted & mlMoveLayers)) return false;
  const int picked = selectableLayerAt(impl_->pressDocument);
  if (picked < 0) return false;
  SetLayersCurrent(picked);
  emit LayerNotify(picked);
  // The notification's handlers may have changed the stack: move what is current now.
  const Layer& chosen = layers_.Current();
  if (!chosen.Locked) {
    impl_->placeStart = PlaceOf(chosen);
    impl_->drag = Impl::Drag::MoveLayer;
  }
  Update();
  return true;
}

bool ImageView::beginGeneralInteraction(const QPoint&) {
  const unsigned wanted = MouseInteractGeneral;
  if (wanted & miSelect) {
    // The selection changes only once the pointer moves, so that a click keeps it.
    impl_->selectionStart = FloorPoint(impl_->pressDocument);
    impl_->drag = Impl::Drag::Select;
    return true;
  }
  if (wanted & miScroll) {
    impl_->scrollStart = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
    impl_->drag = Impl::Drag::Scroll;
    return true;
  }
  return false;
}

void ImageView::continueInteraction(const QPoint& client) {
  const QPoint moved = client - impl_->dragStart;
  const QPointF document = documentPoint(client);
  switch (impl_->drag) {
    case Impl::Drag::None:
      return;
    case Impl::Drag::Scroll:
      horizontalScrollBar()->setValue(impl_->scrollStart.x() - moved.x());
      verticalScrollBar()->setValue(impl_->scrollStart.y() - moved.y());
      return;
    case Impl::Drag::Select: {
      if (moved.isNull()) return;
      const QPoint end = FloorPoint(document);
      const QPoint& start = impl_->selectionStart;
      const QRect chosen(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                         QPoint(std::max(start.x(), end.x()), std::max(start.y(), end.y())));
      setSelection(chosen & QRect(QPoint(), documentSize()));
      return;
    }
    case Impl::Drag::MoveLayer: {
      const double z = zoom_ / 100.0;
      LayerPlace place = impl_->placeStart;
      place.PosX += static_cast<int>(std::lround(moved.x() / z));
      place.PosY += static_cast<int>(std::lround(moved.y() / z));
      changeCurrentLayer(
          KeptInside(layers_.Current(), place, QRectF(QPoint(), documentSize()), kKeptInside / z),
          "Move Layer");
      return;
    }
    case Impl::Drag::ResizeLayer: {
      // Measured from the layer's frame as it was at the press, so that rounding never
      // accumulates; a layer without a bitmap carries the frame alone.
      Layer start;
      start.PosX = impl_->placeStart.PosX;
      start.PosY = impl_->placeStart.PosY;
      start.Width = impl_->placeStart.Width;
      start.Height = impl_->placeStart.Height;
      start.Rotate = layers_.Current().Rotate;
      const LayerGrip grip = GripsOf(start)[static_cast<std::size_t>(impl_->grip)];
      if (changeCurrentLayer(
              ResizedByGrip(start, grip, impl_->gripStart + (document - impl_->pressDocument)),
              "Resize Layer"))
        emit LayerNotify(LayersCurrent());
      return;
    }
    case Impl::Drag::TurnLayer: {
      Layer& layer = layers_.Current();
      const double turned = NormalizedDegrees(
          impl_->rotateStart + TurnAngle(impl_->turnCentre, impl_->pressDocument, document));
      if (turned == layer.Rotate) return;
      recordLayerEdit("Rotate Layer");
      layer.Rotate = turned;
      document_.Modified = true;
      Update();
      return;
    }
  }
}

bool ImageView::changeCurrentLayer(const LayerPlace& place, const QString& caption) {
  Layer& layer = layers_.Current();
  if (PlaceOf(layer) == place) return false;
  recordLayerEdit(caption);
  layer.PosX = place.PosX;
  layer.PosY = place.PosY;
  layer.Width = place.Width;
  layer.Height = place.Height;
  document_.Modified = true;
  Update();
  return true;
}

// ---- Hit tests ----------------------------------------------------------------------------------

// The topmost layer that shows at the point and may be picked.
int ImageView::selectableLayerAt(const QPointF& document) const {
  for (int i = layers_.LayersCount() - 1; i >= 0; --i) {
    const Layer& l = layers_[i];
    if (!l.Visible || !l.Selectable) continue;
    if (QRectF(l.Image.Rect()).contains(l.DocumentToBitmap(document))) return i;
  }
  return -1;
}

int ImageView::gripAt(const QPoint& client) const {
  const QTransform toScreen = documentToScreen();
  const double reach = std::max(1, Grips.Size) / 2.0 + kGripReach;
  const auto grips = GripsOf(layers_.Current());
  const QPointF at(client.x() + 0.5, client.y() + 0.5);
  for (std::size_t i = 0; i < grips.size(); ++i) {
    const QPointF d = toScreen.map(grips[i].document) - at;
    if (std::abs(d.x()) <= reach && std::abs(d.y()) <= reach) return static_cast<int>(i);
  }
  return -1;
}

// Over a grip the cursor shows the way it resizes; elsewhere the view's own cursor.
void ImageView::showHoverCursor(const QPoint& client) {
  const int grip = gripsShown() ? gripAt(client) : -1;
  if (grip < 0) {
    if (impl_->gripCursor) viewport()->setCursor(CursorFor(cursor_number_));
    impl_->gripCursor = false;
    return;
  }
  const Layer& layer = layers_.Current();
  const QPointF document = GripsOf(layer)[static_cast<std::size_t>(grip)].document;
  viewport()->setCursor(GripCursor(LayerCentre(layer), document));
  impl_->gripCursor = true;
}

// ---- Gestures -----------------------------------------------------------------------------------

void ImageView::gestureEvent(QGestureEvent* event) {
  if (auto* pan = static_cast<QPanGesture*>(event->gesture(Qt::PanGesture))) {
    if (Gestures.Pan) scrollBy(pan->delta());
    event->accept(pan);
  }
  if (auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture))) {
    // A gesture's turn is one undo step, as a drag's is.
    if (pinch->state() == Qt::GestureStarted) impl_->editRecorded = false;
    const QPinchGesture::ChangeFlags changed = pinch->changeFlags();
    if (Gestures.Zoom && (changed & QPinchGesture::ScaleFactorChanged))
      zoomAround(viewport()->mapFromGlobal(pinch->centerPoint()), zoom_ * pinch->scaleFactor());
    // Qt counts the fingers' turn clockwise; layers turn anticlockwise.
    if (Gestures.LayerRotate && (changed & QPinchGesture::RotationAngleChanged))
      turnCurrentLayer(-(pinch->rotationAngle() - pinch->lastRotationAngle()));
    event->accept(pinch);
  }
}
