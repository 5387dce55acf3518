// The image view's own mouse interactions and touch gestures: scrolling, zooming about a point,
// choosing a rectangle, and picking, moving, resizing and turning layers.
#include <QGestureEvent>
#include <QMouseEvent>
#include <QPanGesture>
#include <QPinchGesture>
#include <QScrollBar>
#include <QTabletEvent>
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
constexpr int kEdgeReach = 4;            // pixels either side of a selection edge that take it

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

Qt::CursorShape SelectionCursor(unsigned part) {
  switch (part) {
    case kWholeSelection:
      return Qt::SizeAllCursor;
    case kLeftEdge | kTopEdge:
    case kRightEdge | kBottomEdge:
      return Qt::SizeFDiagCursor;
    case kRightEdge | kTopEdge:
    case kLeftEdge | kBottomEdge:
      return Qt::SizeBDiagCursor;
    case kLeftEdge:
    case kRightEdge:
      return Qt::SizeHorCursor;
    default:
      return Qt::SizeVerCursor;
  }
}

// The edge of the two that is within reach of at, the nearer one when both are; 0 for none.
unsigned NearerEdge(int at, int low, int high, unsigned lowEdge, unsigned highEdge) {
  const int toLow = std::abs(at - low);
  const int toHigh = std::abs(at - high);
  if (std::min(toLow, toHigh) > kEdgeReach) return 0;
  return toLow <= toHigh ? lowEdge : highEdge;
}
}  // namespace

void ImageView::mousePressEvent(QMouseEvent* event) {
  pointer_ = {};
  pointerPressed(event->button(), event->modifiers(), event->position().toPoint());
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = {};
  pointerMoved(event->buttons(), event->modifiers(), event->position().toPoint());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  pointer_ = {};
  pointerReleased(event->button(), event->modifiers(), event->position().toPoint());
}

// The stylus acts as the mouse does, with its pressure and its end known meanwhile. Taken
// here, so that Qt does not raise the mouse events again from it.
void ImageView::tabletEvent(QTabletEvent* event) {
  pointer_ = {event->pressure(), event->pointerType() == QPointingDevice::PointerType::Eraser};
  const QPoint pos = event->position().toPoint();
  switch (event->type()) {
    case QEvent::TabletPress:
      pointerPressed(event->button(), event->modifiers(), pos);
      break;
    case QEvent::TabletMove:
      pointerMoved(event->buttons(), event->modifiers(), pos);
      break;
    case QEvent::TabletRelease:
      pointerReleased(event->button(), event->modifiers(), pos);
      break;
    default:
      return;
  }
  event->accept();
}

void ImageView::pointerPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                               const QPoint& pos) {
  if (button == Qt::LeftButton) {
    capture_ = true;
    beginInteraction(pos);
  }
  emit MouseDown(button, modifiers, pos.x(), pos.y());
}

void ImageView::pointerMoved(Qt::MouseButtons held, Qt::KeyboardModifiers modifiers,
                             const QPoint& pos) {
  // A release that went elsewhere (to an error box or a menu opened during the drag) must not
  // leave the view drawing on plain moves.
  if (capture_ && !(held & Qt::LeftButton)) releaseCapture();
  if (capture_)
    continueInteraction(pos);
  else
    showHoverCursor(pos);
  emit MouseMove(modifiers, pos.x(), pos.y());
}

void ImageView::pointerReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                const QPoint& pos) {
  if (button == Qt::LeftButton) releaseCapture();
  emit MouseUp(button, modifiers, pos.x(), pos.y());
}

void ImageView::releaseCapture() {
  capture_ = false;
  impl_->drag = Impl::Drag::None;
}

void ImageView::wheelEvent(QWheelEvent* event) {
  // Ctrl+wheel zooms about the pointer in every mode, as desktop programs do.
  const bool zooms = (MouseInteractGeneral & miZoom) || (event->modifiers() & Qt::ControlModifier);
  if (!zooms) {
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
  const QPointF device = deviceCentre(pixel);
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(anchor.x() * z - device.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(anchor.y() * z - device.y())));
}

// delta in client pixels; the scroll bars count device pixels.
void ImageView::scrollBy(const QPointF& delta) {
  const QPointF device = delta * DeviceRatio();
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                  static_cast<int>(std::lround(device.x())));
  verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                static_cast<int>(std::lround(device.y())));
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
    impl_->selectionAtPress = selection_;
    impl_->selectionPart = selectionPartAt(impl_->dragStart);
    impl_->drag = impl_->selectionPart ? Impl::Drag::ChangeSelection : Impl::Drag::Select;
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
      horizontalScrollBar()->setValue(impl_->scrollStart.x() -
                                      static_cast<int>(std::lround(moved.x() * DeviceRatio())));
      verticalScrollBar()->setValue(impl_->scrollStart.y() -
                                    static_cast<int>(std::lround(moved.y() * DeviceRatio())));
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
    case Impl::Drag::ChangeSelection:
      if (!moved.isNull()) dragSelection(document);
      return;
    case Impl::Drag::MoveLayer: {
      // Client pixels moved, in document pixels.
      const double z = zoom_ / 100.0 / DeviceRatio();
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

// The edges the press took follow the pointer in whole document pixels; moved whole, the
// selection keeps its size and stays inside the document.
void ImageView::dragSelection(const QPointF& document) {
  const QPointF delta = document - impl_->pressDocument;
  const int dx = static_cast<int>(std::lround(delta.x()));
  const int dy = static_cast<int>(std::lround(delta.y()));
  const QRect start = impl_->selectionAtPress;
  const QSize bounds = documentSize();
  const unsigned part = impl_->selectionPart;
  if (part == kWholeSelection) {
    const int x = std::clamp(start.x() + dx, 0, std::max(0, bounds.width() - start.width()));
    const int y = std::clamp(start.y() + dy, 0, std::max(0, bounds.height() - start.height()));
    Select(QRect(QPoint(x, y), start.size()));
    return;
  }
  const auto edge = [part](int at, unsigned which, int by, int side) {
    return std::clamp(at + ((part & which) ? by : 0), 0, side - 1);
  };
  const int left = edge(start.left(), kLeftEdge, dx, bounds.width());
  const int right = edge(start.right(), kRightEdge, dx, bounds.width());
  const int top = edge(start.top(), kTopEdge, dy, bounds.height());
  const int bottom = edge(start.bottom(), kBottomEdge, dy, bounds.height());
  Select(QRect(QPoint(std::min(left, right), std::min(top, bottom)),
               QPoint(std::max(left, right), std::max(top, bottom))));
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
  const double reach = gripSize() / 2.0 + kGripReach * DeviceRatio();
  const auto grips = GripsOf(layers_.Current());
  const QPointF at = deviceCentre(client);
  for (std::size_t i = 0; i < grips.size(); ++i) {
    const QPointF d = toScreen.map(grips[i].document) - at;
    if (std::abs(d.x()) <= reach && std::abs(d.y()) <= reach) return static_cast<int>(i);
  }
  return -1;
}

unsigned ImageView::selectionPartAt(const QPoint& client) const {
  if (selection_.isEmpty()) return 0;
  const QRect s = clientRect(selectionScreenRect());
  if (!s.adjusted(-kEdgeReach, -kEdgeReach, kEdgeReach, kEdgeReach).contains(client)) return 0;
  const unsigned edges = NearerEdge(client.x(), s.left(), s.right(), kLeftEdge, kRightEdge) |
                         NearerEdge(client.y(), s.top(), s.bottom(), kTopEdge, kBottomEdge);
  return edges ? edges : kWholeSelection;
}

// As a press would go: the general set is asked first when it was written last, or when the
// layer set is empty.
bool ImageView::selectionHandlesShown() const {
  if (!(MouseInteractGeneral & miSelect) || selection_.isEmpty()) return false;
  if (PointerClaimed && PointerClaimed()) return false;
  return MouseInteractLayers == 0u ||
         MouseInteractGeneral.WriteOrder() > MouseInteractLayers.WriteOrder();
}

// Over a grip the cursor shows the way it resizes, over the selection how a press there moves
// or resizes it; elsewhere the view's own cursor.
void ImageView::showHoverCursor(const QPoint& client) {
  const unsigned part = selectionHandlesShown() ? selectionPartAt(client) : 0;
  if (part) {
    viewport()->setCursor(SelectionCursor(part));
    impl_->gripCursor = true;
    return;
  }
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
