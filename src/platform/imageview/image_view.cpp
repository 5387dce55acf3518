/*
 * Shows a stack of layers in a scrolling viewport by way of a back buffer held in device pixels. A
 * change either marks the buffer stale, to be composed whole at the next paint, or recomposes just
 * the rectangles it touches; paintEvent then copies the buffer out and lets the overlay's handler
 * draw on top. Positions pass from client pixels to device pixels (times the device ratio) to
 * document pixels (less the origin, over the zoom), and from there into a layer's own bitmap. The
 * partial paths need a buffer that matches the current layers and size, which needsFullRefresh
 * checks first.
 */
#include "platform/imageview/image_view.h"

#include <QGestureEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/imageview/image_view_impl.h"
#include "platform/imageview/layer_compositor.h"
#include "platform/imageview/outline_painter.h"
#include "platform/system/cursors.h"

namespace {
// Room around a repainted area for what is drawn just outside pixels: layer frames, the
// selection and the two rings of the highlighted pixel (grips may ask for more).
constexpr int kDecorationMargin = 3;
constexpr int kMarchingAntsMs = 120;
constexpr int kAntsDash = 4;  // pixels of each dash and of each gap of the selection outline

// Gathers what decides how a layer is shown, apart from its pixels. composeAll stores these and
// needsFullRefresh compares them, so a property missing here could change without a new composite.
Placement PlacementOf(const Layer& l) {
  return {l.PosX,   l.PosY,    l.Width,   l.Height,     l.Image.Width(), l.Image.Height(),
          l.Rotate, l.Opacity, l.Visible, l.VisibleBox, l.Locked,        l.Id};
}

std::vector<Placement> PlacementsOf(const LayerStack& layers) {
  std::vector<Placement> all;
  all.reserve(static_cast<std::size_t>(layers.LayersCount()));
  for (int i = 0; i < layers.LayersCount(); ++i) all.push_back(PlacementOf(layers[i]));
  return all;
}

// Rounds down where C++ division rounds towards zero: -1 / 8 gives 0, this gives -1. The
// chessboard needs it left of and above the document's origin, where two half rows of squares
// would otherwise merge into one.
int FloorDiv(int value, int divisor) {
  const int q = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? q - 1 : q;
}

// The second colour of the chessboard: grey beside very light backgrounds, else white.
QRgb ChessboardPartner(QRgb background) {
  return qGray(background) >= 224 ? qRgb(192, 192, 192) : qRgb(255, 255, 255);
}

// Layer frames show on any background: white under black dashes.
constexpr Dashes kFrameDashes{4, 2, 0};
constexpr QRgb kWhitePixel = 0xFFFFFFFF;
constexpr QRgb kBlackPixel = 0xFF000000;

// Qt numbers the transform types from none through translate and scale to rotate and beyond, so a
// layer turned by 90 degrees is not aligned here and is outlined as a polygon.
bool AxisAligned(const QTransform& t) {
  return t.type() <= QTransform::TxScale;
}

// Moves the image's content by (dx, dy) in place; what moves in from outside is left as it was.
void ShiftImage(QImage& image, int dx, int dy) {
  const int width = image.width();
  const int height = image.height();
  // Must stay positive, so callers keep |dx| below the width and |dy| below the height. With width
  // 100 and dx = -10, 90 columns move from column 10 to column 0. The factor 4 below is the bytes
  // of one RGB32 pixel.
  const int columns = width - std::abs(dx);
  const int fromX = std::max(0, -dx);
  const int toX = std::max(0, dx);
  const auto copyRow = [&](int y) {
    std::memmove(image.scanLine(y) + toX * 4, image.constScanLine(y - dy) + fromX * 4,
                 static_cast<std::size_t>(columns) * 4);
  };
  if (dy > 0) {
    // Moving down starts at the bottom, so that a row is read before it is overwritten: with dy =
    // 2, row 9 takes row 7 before row 7 takes row 5. Moving up runs the other way for the same
    // reason.
    for (int y = height - 1; y >= dy; --y) copyRow(y);
  } else {
    for (int y = 0; y < height + dy; ++y) copyRow(y);
  }
}

// The strips a shift by (dx, dy) leaves to be drawn anew.
QRegion ExposedByShift(const QRect& all, int dx, int dy) {
  // In an 800 by 600 buffer dx = -30 exposes columns 770 to 799. The strips of a diagonal shift
  // overlap in a corner; the region merges them, so that corner is composed once.
  QRegion exposed;
  if (dx > 0) exposed += QRect(0, 0, dx, all.height());
  if (dx < 0) exposed += QRect(all.width() + dx, 0, -dx, all.height());
  if (dy > 0) exposed += QRect(0, 0, all.width(), dy);
  if (dy < 0) exposed += QRect(0, all.height() + dy, all.width(), -dy);
  return exposed;
}
}  // namespace

InteractionSet& InteractionSet::operator=(unsigned flags) {
  flags_ = flags;
  // The counter belongs to the view, so among its interaction sets the one with the higher number
  // was written later.
  write_order_ = ++view_.interaction_writes_;
  view_.interactionWritten();
  return *this;
}

ImageView::ImageView(Document& document, QWidget* parent)
    : QAbstractScrollArea(parent),
      impl_(std::make_unique<Impl>()),
      document_(document),
      layers_(document.Layers()) {
  setAccessibleName("Image");
  viewport()->setMouseTracking(true);
  // Tells Qt not to clear the viewport before a paint, so paintEvent has to cover the whole area
  // it is asked for.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->grabGesture(Qt::PanGesture);
  viewport()->grabGesture(Qt::PinchGesture);
  Proc().OnProgress = [this](int percent) { emit Progress(percent); };
  Proc().OnFinishWork = [this] { emit FinishWork(); };
  impl_->ants.setInterval(kMarchingAntsMs);
  connect(&impl_->ants, &QTimer::timeout, this, [this] { advanceMarchingAnts(); });
}

ImageView::~ImageView() = default;

// ---- Document ---------------------------------------------------------------------------------

void ImageView::SetLayersCurrent(int index) {
  layers_.SetLayersCurrent(index);
}

void ImageView::LayersClear() {
  layers_.LayersClear(background_);
}

int ImageView::LayersAdd() {
  return layers_.LayersAdd(background_);
}

void ImageView::LayersRemove(int index) {
  layers_.LayersRemove(index);
}

bool ImageView::HasAlphaChannel() const {
  return layers_.Current().Image.HasAlphaChannel();
}

// ---- Display options ----------------------------------------------------------------------------

template <class T>
void ImageView::setDisplayOption(T& option, T value) {
  if (option == value) return;
  option = value;
  refreshAll();
}

void ImageView::SetBackground(TColor color) {
  setDisplayOption(background_, color);
}

void ImageView::SetBackgroundStyle(BackgroundStyle style) {
  setDisplayOption(background_style_, style);
}

void ImageView::SetChessboardSize(int pixels) {
  // Clamped before the comparison, so 0 and -5 both count as 1 and cost no refresh when the size
  // is 1 already.
  setDisplayOption(chessboard_size_, std::max(1, pixels));
}

void ImageView::SetLayersDrawBox(bool on) {
  setDisplayOption(layers_draw_box_, on);
}

void ImageView::SetEnableAlphaChannel(bool on) {
  setDisplayOption(enable_alpha_, on);
}

void ImageView::SetCenter(bool on) {
  setDisplayOption(center_, on);
}

void ImageView::SetDisplayGrid(bool on) {
  setDisplayOption(grid_, on);
}

void ImageView::SetZoom(double percent) {
  // Written as a negation so that NaN is turned away along with zero and negative values; it would
  // slip through the clamp.
  if (!(percent > 0)) return;
  percent = std::clamp(percent, MinZoom(), kMaxZoom);
  if (percent == zoom_) return;
  zoom_ = percent;
  refreshAll();
  // Sent after refreshAll has laid out the scroll bars, so a receiver can set scroll positions
  // within the new ranges.
  emit ViewChange(0);
}

// One percent, or more for a small document, so that its longest side still fills one device
// pixel: 50 pixels give 2 percent.
double ImageView::MinZoom() const {
  const QSize document = documentSize();
  const int longest = std::max(document.width(), document.height());
  return longest > 0 ? std::max(1.0, 100.0 / longest) : 1.0;
}

double ImageView::FittedZoom() const {
  const QSize document = documentSize();
  if (document.isEmpty()) return zoom_;
  // Measured as if no scroll bars were shown, so the result does not depend on whether they are. A
  // 2000 by 1000 document in 800 by 600 device pixels gives the lesser of 40 and 60 percent.
  const QSizeF room = QSizeF(maximumViewportSize()) * DeviceRatio();
  return 100.0 * std::min(static_cast<double>(room.width()) / document.width(),
                          static_cast<double>(room.height()) / document.height());
}

void ImageView::Fit() {
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  SetZoom(FittedZoom());
}

void ImageView::CenterImage() {
  horizontalScrollBar()->setValue(horizontalScrollBar()->maximum() / 2);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum() / 2);
}

void ImageView::SetHighlightedPixel(const QPoint& bitmapPixel) {
  if (bitmapPixel == highlighted_) return;
  const QRect before = highlightScreenRect();
  highlighted_ = bitmapPixel;
  if (needsFullRefresh()) return;  // the next Update or paint composes everything anyway
  repaintScreenRect(before);
  repaintScreenRect(highlightScreenRect());
}

void ImageView::Select(const QRect& area) {
  // An area wholly outside the document becomes empty, which ends the selection and stops the
  // ants.
  setSelection(area & QRect(QPoint(), documentSize()));
}

void ImageView::Deselect() {
  setSelection(QRect());
}

// Only the old and the new outline are drawn anew.
void ImageView::setSelection(const QRect& selection) {
  if (selection == selection_) return;
  // Taken before selection_ changes, since the old outline has to be composed away as well as the
  // new one drawn.
  const QRegion before = selectionOutline();
  selection_ = selection;
  if (selection_.isEmpty())
    impl_->ants.stop();
  else if (!impl_->ants.isActive())
    impl_->ants.start();
  if (needsFullRefresh()) {
    viewport()->update();
  } else {
    const QRegion changed = before + selectionOutline();
    composeRegion(changed);
    viewport()->update(clientRegion(changed));
  }
  emit SelectionChange();
}

void ImageView::advanceMarchingAnts() {
  // One dash and one gap make a period of 8 pixels, so the phase runs from 0 to 7 and the wrap
  // back to 0 is seamless.
  impl_->antsPhase = (impl_->antsPhase + 1) % (2 * kAntsDash);
  if (needsFullRefresh()) {
    viewport()->update();
    return;
  }
  const QRegion outline = selectionOutline();
  composeRegion(outline);
  viewport()->update(clientRegion(outline));
}

void ImageView::SetViewCursor(int cursorNumber) {
  cursor_number_ = cursorNumber;
  viewport()->setCursor(CursorFor(cursorNumber));
}

void ImageView::interactionWritten() {
  // The grips come and go with the layer interactions.
  if (needsFullRefresh()) viewport()->update();
}

// ---- Geometry and coordinates -------------------------------------------------------------------

QSize ImageView::documentSize() const {
  // The bottom layer's bitmap sets the document's size, so the stack must hold at least one layer.
  const Bitmap& background = layers_[0].Image;
  return {background.Width(), background.Height()};
}

double ImageView::DeviceRatio() const {
  return viewport()->devicePixelRatioF();
}

// Rounds up, so that a partly covered device pixel has content too. The tolerance absorbs
// floating-point noise: 100 * 1.1 comes out slightly above 110 and would otherwise become 111.
QSize ImageView::deviceSize() const {
  const QSizeF device = QSizeF(viewport()->size()) * DeviceRatio();
  return {static_cast<int>(std::ceil(device.width() - 1e-6)),
          static_cast<int>(std::ceil(device.height() - 1e-6))};
}

// The middle of a client pixel in device pixels: at ratio 2, client pixel 3 covers device pixels 6
// and 7, and its centre is 7.0.
QPointF ImageView::deviceCentre(const QPoint& client) const {
  const double k = DeviceRatio();
  return {(client.x() + 0.5) * k, (client.y() + 0.5) * k};
}

// Rounds outwards, so that a client pixel touched in part is repainted. At ratio 1.5, device
// pixels 4 to 7 become client pixels 2 to 5. The + 1 and - 1 are there because right() and
// bottom() are inclusive.
QRect ImageView::clientRect(const QRect& device) const {
  if (device.isEmpty()) return {};
  const double k = DeviceRatio();
  const auto down = [k](int d) { return static_cast<int>(std::floor(d / k)); };
  const auto up = [k](int d) { return static_cast<int>(std::ceil(d / k - 1e-6)); };
  return QRect(QPoint(down(device.left()), down(device.top())),
               QPoint(up(device.right() + 1) - 1, up(device.bottom() + 1) - 1));
}

QRegion ImageView::clientRegion(const QRegion& device) const {
  QRegion client;
  for (const QRect& r : device) client += clientRect(r);
  return client;
}

// The first device pixel whose centre is at or past the column's left edge. At 150 percent and
// origin 0, column 1 starts at 1.5 and gets pixel 1; column 2 starts at 3.0 and gets pixel 3.
int ImageView::deviceX(int documentX) const {
  return static_cast<int>(std::ceil(origin().x() + documentX * zoom_ / 100.0 - 0.5));
}

int ImageView::deviceY(int documentY) const {
  return static_cast<int>(std::ceil(origin().y() + documentY * zoom_ / 100.0 - 0.5));
}

QSize ImageView::scaledSize() const {
  const QSize document = documentSize();
  const double z = zoom_ / 100.0;
  // The tolerance keeps a fitted size from growing by one pixel through rounding.
  const auto scaled = [z](int side) { return static_cast<int>(std::ceil(side * z - 1e-6)); };
  return {scaled(document.width()), scaled(document.height())};
}

QPoint ImageView::origin() const {
  const QSize scaled = scaledSize();
  const QSize view = deviceSize();
  const auto axis = [this](int scaledSide, int viewSide, int scroll) {
    // Scroll values count device pixels, so the origin is a whole number and a scroll can move the
    // back buffer without resampling. A smaller image does not scroll: 500 in a view of 800 starts
    // at 150 when centred, else at 0.
    if (scaledSide > viewSide) return -scroll;
    return center_ ? (viewSide - scaledSide) / 2 : 0;
  };
  return {axis(scaled.width(), view.width(), horizontalScrollBar()->value()),
          axis(scaled.height(), view.height(), verticalScrollBar()->value())};
}

QPointF ImageView::documentPoint(const QPoint& client) const {
  const QPoint o = origin();
  const QPointF device = deviceCentre(client);
  const double z = zoom_ / 100.0;
  // Undoes documentToScreen for the client pixel's centre: at ratio 1, 200 percent and origin 0,
  // client x 5 gives 5.5 / 2 = 2.75, which lies in column 2.
  return {(device.x() - o.x()) / z, (device.y() - o.y()) / z};
}

QTransform ImageView::documentToScreen() const {
  const QPoint o = origin();
  const double z = zoom_ / 100.0;
  return QTransform(z, 0, 0, z, o.x(), o.y());
}

QTransform ImageView::bitmapToScreen(const Layer& layer) const {
  // Qt applies the left factor first: bitmap to document, then document to device pixels. Swapped,
  // the zoom and origin would act before the layer's own placement.
  return layer.BitmapToDocument() * documentToScreen();
}

QRect ImageView::layerScreenRect(const Layer& layer, const QRectF& bitmapArea) const {
  return ScreenPixels(bitmapToScreen(layer).mapRect(bitmapArea));
}

QRect ImageView::highlightScreenRect() const {
  const Layer& layer = layers_.Current();
  if (!layer.Image.Rect().contains(highlighted_)) return {};
  return layerScreenRect(layer, QRectF(QRect(highlighted_, QSize(1, 1))));
}

QRect ImageView::selectionScreenRect() const {
  return ScreenPixels(documentToScreen().mapRect(QRectF(selection_)));
}

QRegion ImageView::selectionOutline() const {
  if (selection_.isEmpty()) return {};
  // The ring lies one pixel outside; one more pixel on each side for safety.
  const QRect s = selectionScreenRect().adjusted(-2, -2, 2, 2);
  // Each band holds two pixels outside the selection and one inside. Returning bands instead of
  // the whole rectangle keeps the ants cheap: for a 1000 by 1000 selection they cover 12,012
  // pixels, not about a million.
  QRegion outline;
  outline += QRect(s.left(), s.top(), s.width(), 3);
  outline += QRect(s.left(), s.bottom() - 2, s.width(), 3);
  outline += QRect(s.left(), s.top(), 3, s.height());
  outline += QRect(s.right() - 2, s.top(), 3, s.height());
  return outline;
}

bool ImageView::gripsShown() const {
  const Layer& layer = layers_.Current();
  return (MouseInteractLayers & mlResizeLayers) && layers_draw_box_ && layer.VisibleBox &&
         layer.Visible && !layer.Locked;
}

int ImageView::gripSize() const {
  return std::max(1, static_cast<int>(std::lround(Grips.Size * DeviceRatio())));
}

int ImageView::decorationMargin() const {
  // A grip is centred on its point, so half of it can reach past the layer's edge: size 10 asks
  // for 10 / 2 + 2 = 7 pixels.
  return gripsShown() ? std::max(kDecorationMargin, gripSize() / 2 + 2) : kDecorationMargin;
}

int ImageView::XScr2Bmp(int x, bool currentLayer) const {
  if (currentLayer) return ConvXScr2Bmp(LayersCurrent(), x);
  return static_cast<int>(std::floor(documentPoint({x, 0}).x()));
}

int ImageView::YScr2Bmp(int y, bool currentLayer) const {
  if (currentLayer) return ConvYScr2Bmp(LayersCurrent(), y);
  return static_cast<int>(std::floor(documentPoint({0, y}).y()));
}

int ImageView::ConvXScr2Bmp(int layer, int x) const {
  return layers_[layer].ConvXLayer2Bmp(documentPoint({x, 0}).x());
}

int ImageView::ConvYScr2Bmp(int layer, int y) const {
  return layers_[layer].ConvYLayer2Bmp(documentPoint({0, y}).y());
}

QPoint ImageView::ConvScr2Bmp(int layer, const QPoint& client) const {
  const QPointF bitmap = layers_[layer].DocumentToBitmap(documentPoint(client));
  // floor, not a plain cast, so that a point just outside stays outside: -0.4 becomes -1, where a
  // cast would give pixel 0.
  return {static_cast<int>(std::floor(bitmap.x())), static_cast<int>(std::floor(bitmap.y()))};
}

int ImageView::XBmp2Scr(int x) const {
  // The first client pixel whose centre is at or past the column's left edge. At ratio 2, 100
  // percent and origin 0, column 5 gives client pixel 2, whose centre maps back to 5.0.
  return static_cast<int>(std::ceil((origin().x() + x * zoom_ / 100.0) / DeviceRatio() - 0.5));
}

int ImageView::YBmp2Scr(int y) const {
  return static_cast<int>(std::ceil((origin().y() + y * zoom_ / 100.0) / DeviceRatio() - 0.5));
}

// ---- Composition --------------------------------------------------------------------------------

bool ImageView::needsFullRefresh() const {
  // Compares the present state with what composeAll recorded, so changes made directly on a layer
  // are found without a notice. Changed pixels are not looked for here; Update gets those from the
  // bitmaps' damage. The cheap tests come first, as the last one builds a new list.
  return impl_->stale || impl_->back.size() != deviceSize() || impl_->current != LayersCurrent() ||
         impl_->grips != gripsShown() || !(impl_->gripStyle == Grips) ||
         impl_->placements != PlacementsOf(layers_);
}

void ImageView::shrinkToFit() {
  // Lowers the zoom and does not raise it again when the view grows. SetZoom still applies its
  // minimum, so a very small view can be left with scroll bars.
  if (AutoShrink && FittedZoom() < zoom_) SetZoom(FittedZoom());
}

void ImageView::Update() {
  // Comes first because a changed zoom marks the buffer stale, which sends this call down the full
  // path.
  shrinkToFit();
  if (needsFullRefresh()) {
    refreshAll();
    return;
  }
  for (int i = 0; i < layers_.LayersCount(); ++i) {
    Layer& layer = layers_[i];
    const QRect damage = layer.Image.TakeDamage();
    // The damage is in bitmap pixels; for a turned layer the mapped rectangle is the bounding box
    // of the changed area.
    if (!damage.isEmpty()) repaintScreenRect(layerScreenRect(layer, QRectF(damage)));
  }
  // The overlay is not in the back buffer, so its last area is asked for again to let the handler
  // draw its present state.
  if (!impl_->overlay.isEmpty()) viewport()->update(impl_->overlay);
}

void ImageView::ImageChange() {
  IEBitmap().AddDamage(IEBitmap().Rect());
  Update();
}

// The back buffer is composed at the next paint, so that several changes in a row (a zoom and
// the scroll that keeps the point under the pointer) cost one composite.
void ImageView::refreshAll() {
  // A scroll or resize raised while the scroll bars are laid out is covered by this call.
  if (impl_->refreshing) return;
  impl_->refreshing = true;
  // Showing or hiding a scroll bar resizes the viewport, which can change the other's range.
  for (int pass = 0; pass < 3; ++pass) {
    const QSize before = viewport()->size();
    layoutScrollBars();
    // An unchanged size means the ranges just set belong to it. The limit of three passes ends the
    // loop should the bars keep changing each other.
    if (viewport()->size() == before) break;
  }
  impl_->stale = true;
  impl_->refreshing = false;
  viewport()->update();
}

void ImageView::layoutScrollBars() {
  const QSize scaled = scaledSize();
  const QSize view = deviceSize();
  const auto layout = [](QScrollBar* bar, int scaledSide, int viewSide) {
    // 2000 scaled pixels in a view of 800 scroll from 0 to 1200. An image that fits gets the range
    // 0 to 0.
    bar->setRange(0, std::max(0, scaledSide - viewSide));
    bar->setPageStep(std::max(1, viewSide));
    bar->setSingleStep(std::max(1, viewSide / 20));
  };
  layout(horizontalScrollBar(), scaled.width(), view.width());
  layout(verticalScrollBar(), scaled.height(), view.height());
}

void ImageView::composeAll() {
  if (impl_->back.size() != deviceSize()) impl_->back = QImage(deviceSize(), QImage::Format_RGB32);
  // The whole buffer is about to be drawn, so pending damage is dropped; the next Update would
  // otherwise compose it again.
  for (int i = 0; i < layers_.LayersCount(); ++i) layers_[i].Image.TakeDamage();
  // Whatever needsFullRefresh compares has to be recorded here, or each later paint would compose
  // everything again.
  impl_->current = LayersCurrent();
  impl_->placements = PlacementsOf(layers_);
  impl_->grips = gripsShown();
  impl_->gripStyle = Grips;
  impl_->stale = false;
  composeRect(impl_->back.rect());
}

void ImageView::repaintScreenRect(const QRect& area) {
  const int m = decorationMargin();
  // Widened because composing wipes the decorations that lie just outside the changed pixels, and
  // they have to be redrawn with them.
  const QRect visible = area.adjusted(-m, -m, m, m) & impl_->back.rect();
  if (visible.isEmpty()) return;
  composeRect(visible);
  viewport()->update(clientRect(visible));
}

void ImageView::composeRegion(const QRegion& region) {
  for (const QRect& r : region) composeRect(r);
}

void ImageView::composeRect(const QRect& area) {
  const QRect visible = area & impl_->back.rect();
  if (visible.isEmpty()) return;
  // The area is rebuilt from the background up, with layer 0 lowest, so translucent layers do not
  // blend onto their own earlier result.
  fillBackground(visible);
  for (int i = 0; i < layers_.LayersCount(); ++i) {
    const Layer& layer = layers_[i];
    if (layer.Visible)
      CompositeLayer(impl_->back, visible, layer, bitmapToScreen(layer), enable_alpha_);
  }
  drawDecorations(visible);
}

// The chessboard is anchored to the document, so that it scrolls with the image.
void ImageView::fillBackground(const QRect& area) {
  const QRgb solid = ColorToQRgb(background_);
  const QRgb partner = ChessboardPartner(solid);
  const bool chessboard = background_style_ == BackgroundStyle::Chessboard;
  // Scaled by the device ratio but not by the zoom, so the squares keep their size on screen while
  // the image grows.
  const int square = std::max(1, static_cast<int>(std::lround(chessboard_size_ * DeviceRatio())));
  const QPoint o = origin();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(impl_->back.scanLine(y));
    if (!chessboard) {
      std::fill(line + area.left(), line + area.right() + 1, solid);
      continue;
    }
    // & 1 gives 1 for -1 too, so the squares go on alternating across the origin.
    const int rowParity = FloorDiv(y - o.y(), square) & 1;
    for (int x = area.left(); x <= area.right();) {
      const int cell = FloorDiv(x - o.x(), square);
      // Fills up to the next square's edge in one run: with squares of 8 and origin 0, x = 10 is
      // in cell 1 and the run covers 10 to 15.
      const int end = std::min(area.right() + 1, o.x() + (cell + 1) * square);
      std::fill(line + x, line + end, (cell & 1) != rowParity ? partner : solid);
      x = end;
    }
  }
}

void ImageView::drawDecorations(const QRect& area) {
  const bool highlight = layers_.Current().Image.Rect().contains(highlighted_);
  const bool grips = gripsShown();
  if (!grid_ && !layers_draw_box_ && selection_.isEmpty() && !highlight && !grips) return;
  // Only the grid and the grips need a painter; the outlines are set pixel by pixel, and
  // starting a painter on every small repaint of a stroke would cost more than they do.
  std::optional<QPainter> painter;
  const auto started = [&]() -> QPainter& {
    if (!painter) {
      painter.emplace(&impl_->back);
      painter->setClipRect(area);
    }
    return *painter;
  };
  // Later drawing covers earlier: the grid lies lowest, then frames, grips and selection, with the
  // highlighted pixel on top.
  if (grid_) drawGrid(started(), area);
  OutlinePainter outline(impl_->back, area);
  for (int i = 0; layers_draw_box_ && i < layers_.LayersCount(); ++i) {
    const Layer& layer = layers_[i];
    if (layer.Visible && layer.VisibleBox) drawFrame(outline, layer);
  }
  if (grips) drawGrips(started(), layers_.Current());
  drawSelection(outline);
  drawHighlight(outline);
}

void ImageView::drawFrame(OutlinePainter& outline, const Layer& layer) const {
  const QTransform t = bitmapToScreen(layer);
  const QRectF bitmap(layer.Image.Rect());
  if (AxisAligned(t)) {
    const QRect inner = ScreenPixels(t.mapRect(bitmap));
    outline.Ring(inner, 1, kWhitePixel);
    outline.Ring(inner, 1, kBlackPixel, kFrameDashes);
    return;
  }
  const QPolygonF corners = t.map(QPolygonF(bitmap));
  outline.Polygon(corners, kWhitePixel);
  outline.Polygon(corners, kBlackPixel, kFrameDashes);
}

void ImageView::drawGrips(QPainter& painter, const Layer& layer) const {
  const QTransform toScreen = documentToScreen();
  painter.setPen(QPen(QColor::fromRgb(ColorToQRgb(Grips.Border)), 0));
  painter.setBrush(QBrush(QColor::fromRgb(ColorToQRgb(Grips.Fill)), Grips.Brush));
  const int size = gripSize();
  for (const LayerGrip& grip : GripsOf(layer)) {
    const QPointF centre = toScreen.map(grip.document);
    // QPainter's outline adds one pixel to the width and height given, hence size - 1. For size 9
    // and centre 100 the box starts at 96 and covers 96 to 104.
    const QRect box(static_cast<int>(std::lround(centre.x() - size / 2.0)),
                    static_cast<int>(std::lround(centre.y() - size / 2.0)), size - 1, size - 1);
    const GripShape shape = IsCornerGrip(grip) ? Grips.Shape : Grips.AlternateShape;
    if (shape == GripShape::Ellipse)
      painter.drawEllipse(box);
    else
      painter.drawRect(box);
  }
}

void ImageView::drawSelection(OutlinePainter& outline) const {
  if (selection_.isEmpty()) return;
  const QRect inner = selectionScreenRect();
  outline.Ring(inner, 1, kWhitePixel);
  outline.Ring(inner, 1, kBlackPixel, Dashes{kAntsDash, kAntsDash, double(impl_->antsPhase)});
}

void ImageView::drawHighlight(OutlinePainter& outline) const {
  const Layer& layer = layers_.Current();
  if (!layer.Image.Rect().contains(highlighted_)) return;
  const QTransform t = bitmapToScreen(layer);
  const QRectF pixel(QRect(highlighted_, QSize(1, 1)));
  if (AxisAligned(t)) {
    const QRect inner = ScreenPixels(t.mapRect(pixel));
    // Both rings lie outside the pixel, so its own colour stays in view; black beside white shows
    // on light and dark images.
    outline.Ring(inner, 1, kBlackPixel);
    outline.Ring(inner, 2, kWhitePixel);
    return;
  }
  // One screen pixel in bitmap pixels, to set the white ring just outside the black one.
  const double grow = 1.0 / std::max(1e-9, std::hypot(t.m11(), t.m12()));
  // hypot(m11, m12) is the length on screen of one bitmap pixel's side. At 8 screen pixels grow is
  // 0.125, which puts the white polygon one screen pixel further out; the lower bound avoids a
  // division by zero.
  outline.Polygon(t.map(QPolygonF(pixel)), kBlackPixel);
  outline.Polygon(t.map(QPolygonF(pixel.adjusted(-grow, -grow, grow, grow))), kWhitePixel);
}

void ImageView::drawGrid(QPainter& painter, const QRect& area) const {
  if (!grid_ || zoom_ < kGridMinZoom) return;
  const QSize document = documentSize();
  const QRect onScreen =
      ScreenPixels(documentToScreen().mapRect(QRectF(QPointF(0, 0), QSizeF(document)))) & area;
  if (onScreen.isEmpty()) return;
  painter.setPen(QPen(QColor(128, 128, 128), 0));
  // Document columns and rows under the device pixels from `from` to `to`.
  const double z = zoom_ / 100.0;
  const QPoint o = origin();
  const auto under = [z](int device, int originAxis) {
    return static_cast<int>(std::floor((device + 0.5 - originAxis) / z));
  };
  // Visits just the columns under the area. At 800 percent and origin 0, pixels 20 to 40 give
  // columns 2 to 5; column 2 starts at pixel 16, left of the area, and the painter's clip cuts it
  // off.
  for (int x = std::max(0, under(onScreen.left(), o.x())); x <= under(onScreen.right(), o.x()); ++x)
    painter.drawLine(deviceX(x), onScreen.top(), deviceX(x), onScreen.bottom());
  for (int y = std::max(0, under(onScreen.top(), o.y())); y <= under(onScreen.bottom(), o.y()); ++y)
    painter.drawLine(onScreen.left(), deviceY(y), onScreen.right(), deviceY(y));
}

// ---- Painting -----------------------------------------------------------------------------------

void ImageView::paintEvent(QPaintEvent* event) {
  // Full composites put off by refreshAll are done here, before anything is copied from the
  // buffer.
  if (needsFullRefresh()) composeAll();
  QPainter painter(viewport());
  // The back buffer goes to the screen one device pixel to one.
  const double k = DeviceRatio();
  painter.save();
  // Cancels the painter's own device scaling, so that one unit is one device pixel and the buffer
  // is copied unscaled.
  painter.scale(1 / k, 1 / k);
  for (const QRect& r : event->region()) {
    const QRect device = QRect(QPoint(static_cast<int>(std::floor(r.left() * k)),
                                      static_cast<int>(std::floor(r.top() * k))),
                               QPoint(static_cast<int>(std::ceil((r.right() + 1) * k)) - 1,
                                      static_cast<int>(std::ceil((r.bottom() + 1) * k)) - 1)) &
                         impl_->back.rect();
    painter.drawImage(device.topLeft(), impl_->back, device);
  }
  // The overlay's handler gets the painter back in client coordinates.
  painter.restore();
  paintOverlay(painter, event->region());
}

// The overlay's handler tells its area, so that the next Update repaints that area, and a part
// that fell outside this paint is repainted at once. An overlay in the same place as before
// needs only what no paint has covered since it moved, so that two paints never keep asking for
// each other's area.
void ImageView::paintOverlay(QPainter& painter, const QRegion& region) {
  painter.setClipRegion(region);
  QRect covered;
  emit DrawBackBuffer(painter, covered);
  // Only the visible part counts: what lies outside can never be repainted.
  covered &= viewport()->rect();
  if (covered != impl_->overlay) {
    // A moved or resized overlay counts as wholly unpainted; the region of this paint is then
    // taken off, and what remains is asked for.
    impl_->overlay = covered;
    impl_->overlayUnpainted = covered;
  }
  impl_->overlayUnpainted -= region;
  if (impl_->overlayUnpainted.isEmpty()) return;
  QWidget* target = viewport();
  const QRegion missing = impl_->overlayUnpainted;
  // Queued, so that the request runs after this paint has returned. The viewport is the call's
  // context, so Qt drops the call if the viewport is destroyed first.
  QMetaObject::invokeMethod(
      target, [target, missing] { target->update(missing); }, Qt::QueuedConnection);
}

void ImageView::resizeEvent(QResizeEvent*) {
  shrinkToFit();
  refreshAll();
}

// A scroll moves what the back buffer holds and composes only the strips that come into view.
void ImageView::scrollContentsBy(int dx, int dy) {
  if (impl_->refreshing) return;
  const QRect all = impl_->back.rect();
  // A shift by the whole buffer or more leaves nothing to reuse and would break what ShiftImage
  // requires.
  if (needsFullRefresh() || std::abs(dx) >= all.width() || std::abs(dy) >= all.height()) {
    refreshAll();
    return;
  }
  ShiftImage(impl_->back, dx, dy);
  // The scroll bars hold their new values by now, so origin() already places the strips where the
  // moved content expects them.
  composeRegion(ExposedByShift(all, dx, dy));
  viewport()->update();
}

bool ImageView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Gesture) {
    gestureEvent(static_cast<QGestureEvent*>(event));
    return true;
  }
  switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      tabletEvent(static_cast<QTabletEvent*>(event));
      // Passes on the handler's choice: Qt can follow a tablet event that was not accepted with a
      // mouse event made from it.
      return event->isAccepted();
    default:
      return QAbstractScrollArea::viewportEvent(event);
  }
}
