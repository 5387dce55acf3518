#include "platform/imageview/image_view.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/imageview/paint_bounds.h"
#include "platform/io/image_io.h"
#include "platform/system/cursors.h"

namespace {
// Room around a repainted area for what is drawn just outside pixels: layer frames, the
// selection and the two rings of the highlighted pixel.
constexpr int kDecorationMargin = 3;
constexpr double kWheelZoomStep = 1.25;  // per notch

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
  bool visible = false;
  bool visibleBox = false;
  std::uint64_t id = 0;
  bool operator==(const Placement&) const = default;
};

Placement PlacementOf(const Layer& l) {
  return {l.PosX,           l.PosY,   l.Width,   l.Height,     l.Image.Width(),
          l.Image.Height(), l.Rotate, l.Visible, l.VisibleBox, l.Id};
}

std::vector<Placement> PlacementsOf(const LayerStack& layers) {
  std::vector<Placement> all;
  all.reserve(static_cast<std::size_t>(layers.LayersCount()));
  for (int i = 0; i < layers.LayersCount(); ++i) all.push_back(PlacementOf(layers[i]));
  return all;
}

// A layer's size in document pixels; a layer whose display size was never set shows its
// bitmap unscaled.
int DisplayWidth(const Layer& l) {
  return l.Width > 0 ? l.Width : l.Image.Width();
}
int DisplayHeight(const Layer& l) {
  return l.Height > 0 ? l.Height : l.Image.Height();
}

// The screen pixels whose centres lie inside an area given in fractional screen coordinates.
QRect ScreenPixels(const QRectF& area) {
  const int left = static_cast<int>(std::ceil(area.left() - 0.5));
  const int top = static_cast<int>(std::ceil(area.top() - 0.5));
  const int right = static_cast<int>(std::ceil(area.right() - 0.5));
  const int bottom = static_cast<int>(std::ceil(area.bottom() - 0.5));
  return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

// For each screen position first..last along one axis, the bitmap pixel whose area holds
// the position's centre, or -1 where the layer does not cover it. Sampling the screen keeps
// a zoomed-out repaint from reading every bitmap pixel.
std::vector<int> SampleMap(int first, int last, double origin, double scale, int layerPos,
                           int displaySize, int bitmapSize) {
  std::vector<int> map;
  map.reserve(static_cast<std::size_t>(std::max(0, last - first + 1)));
  const double toBitmap = static_cast<double>(bitmapSize) / displaySize;
  for (int s = first; s <= last; ++s) {
    const double offset = (s + 0.5 - origin) / scale - layerPos;
    if (offset < 0 || offset >= displaySize) {
      map.push_back(-1);
      continue;
    }
    map.push_back(std::min(bitmapSize - 1, static_cast<int>(offset * toBitmap)));
  }
  return map;
}

// First and last covered entry of a SampleMap (both -1 when none is covered).
std::pair<int, int> CoveredSpan(const std::vector<int>& map) {
  const auto first = std::find_if(map.begin(), map.end(), [](int v) { return v >= 0; });
  if (first == map.end()) return {-1, -1};
  const auto last = std::find_if(map.rbegin(), map.rend(), [](int v) { return v >= 0; });
  return {*first, *last};
}

// A non-premultiplied colour with weight alpha over an opaque one.
QRgb Over(QRgb source, int alpha, QRgb below) {
  if (alpha >= 255) return source | 0xFF000000u;
  const auto mix = [alpha](int s, int d) { return (s * alpha + d * (255 - alpha) + 127) / 255; };
  return qRgb(mix(qRed(source), qRed(below)), mix(qGreen(source), qGreen(below)),
              mix(qBlue(source), qBlue(below)));
}

// The second colour of the chessboard: grey beside very light backgrounds, else white.
QRgb ChessboardPartner(QRgb background) {
  return qGray(background) >= 224 ? qRgb(192, 192, 192) : qRgb(255, 255, 255);
}

// A one-pixel ring `distance` pixels outside the rectangle.
void DrawRing(QPainter& painter, const QRect& inner, int distance, const QPen& pen) {
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(inner.adjusted(-distance, -distance, distance - 1, distance - 1));
}

// A frame that shows on any background: white under black dashes.
void DrawDashedRing(QPainter& painter, const QRect& inner) {
  DrawRing(painter, inner, 1, QPen(Qt::white, 0));
  DrawRing(painter, inner, 1, QPen(Qt::black, 0, Qt::DashLine));
}
}  // namespace

struct ImageView::Impl {
  enum class Drag { None, Scroll, Select, MoveLayer };

  QImage back;  // the composite of the visible area, in view client pixels
  // What the back buffer was composed from; any difference means a full recomposite.
  unsigned generation = 0;
  int current = -1;
  std::vector<Placement> placements;
  bool stale = true;
  bool refreshing = false;
  QRect overlay;  // where the overlay was drawn by the last paint

  Drag drag = Drag::None;
  QPoint dragStart;       // client position of the press
  QPoint scrollStart;     // scroll bar values at the press
  QPoint layerStart;      // PosX, PosY of the dragged layer at the press
  QPoint selectionStart;  // document pixel of the press
};

ImageView::ImageView(QWidget* parent)
    : QAbstractScrollArea(parent), impl_(std::make_unique<Impl>()), proc_(layers_) {
  setAccessibleName("Image");
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  proc_.OnProgress = [this](int percent) { emit Progress(percent); };
  proc_.OnFinishWork = [this] { emit FinishWork(); };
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

bool ImageView::LoadFromFile(const QString& path, bool checkUnknown, QString* error) {
  LoadResult loaded = ImageIO::Load(path, checkUnknown, params_);
  if (!loaded.Ok) {
    if (error) *error = loaded.Error;
    return false;
  }
  Layer& layer = layers_.Current();
  layer.Image = std::move(loaded.Image);
  layer.Width = layer.Image.Width();
  layer.Height = layer.Image.Height();
  params_.FileName = path;
  params_.FileType = loaded.FileType;
  params_.BitsPerSample = loaded.BitsPerSample;
  params_.SamplesPerPixel = loaded.SamplesPerPixel;
  layers_.MarkChanged();
  Update();
  return true;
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
  if (!(percent > 0)) return;
  percent = std::min(percent, kMaxZoom);
  if (percent == zoom_) return;
  zoom_ = percent;
  refreshAll();
  emit ViewChange(0);
}

double ImageView::fittedZoom() const {
  const QSize document = documentSize();
  if (document.isEmpty()) return zoom_;
  const QSize room = maximumViewportSize();
  return 100.0 * std::min(static_cast<double>(room.width()) / document.width(),
                          static_cast<double>(room.height()) / document.height());
}

void ImageView::Fit() {
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  SetZoom(fittedZoom());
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

void ImageView::Deselect() {
  if (selection_.isEmpty()) return;
  selection_ = QRect();
  refreshAll();
}

void ImageView::SetViewCursor(int cursorNumber) {
  cursor_number_ = cursorNumber;
  viewport()->setCursor(CursorFor(cursorNumber));
}

// ---- Geometry and coordinates -------------------------------------------------------------------

QSize ImageView::documentSize() const {
  const Bitmap& background = layers_[0].Image;
  return {background.Width(), background.Height()};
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
  const QSize view = viewport()->size();
  const auto axis = [this](int scaledSide, int viewSide, int scroll) {
    if (scaledSide > viewSide) return -scroll;
    return center_ ? (viewSide - scaledSide) / 2 : 0;
  };
  return {axis(scaled.width(), view.width(), horizontalScrollBar()->value()),
          axis(scaled.height(), view.height(), verticalScrollBar()->value())};
}

QPointF ImageView::documentPoint(const QPoint& client) const {
  const QPoint o = origin();
  const double z = zoom_ / 100.0;
  return {(client.x() + 0.5 - o.x()) / z, (client.y() + 0.5 - o.y()) / z};
}

QRectF ImageView::documentToScreen(const QRectF& document) const {
  const QPoint o = origin();
  const double z = zoom_ / 100.0;
  return {o.x() + document.x() * z, o.y() + document.y() * z, document.width() * z,
          document.height() * z};
}

QRect ImageView::layerScreenRect(const Layer& layer, const QRect& bitmapArea) const {
  const double sx = static_cast<double>(DisplayWidth(layer)) / std::max(1, layer.Image.Width());
  const double sy = static_cast<double>(DisplayHeight(layer)) / std::max(1, layer.Image.Height());
  const QRectF document(layer.PosX + bitmapArea.x() * sx, layer.PosY + bitmapArea.y() * sy,
                        bitmapArea.width() * sx, bitmapArea.height() * sy);
  return ScreenPixels(documentToScreen(document));
}

QRect ImageView::highlightScreenRect() const {
  const Layer& layer = layers_.Current();
  if (!layer.Image.Rect().contains(highlighted_)) return {};
  return layerScreenRect(layer, QRect(highlighted_, QSize(1, 1)));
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

int ImageView::XBmp2Scr(int x) const {
  return static_cast<int>(std::ceil(origin().x() + x * zoom_ / 100.0 - 0.5));
}

int ImageView::YBmp2Scr(int y) const {
  return static_cast<int>(std::ceil(origin().y() + y * zoom_ / 100.0 - 0.5));
}

// ---- Composition --------------------------------------------------------------------------------

bool ImageView::needsFullRefresh() const {
  return impl_->stale || impl_->back.size() != viewport()->size() ||
         impl_->generation != layers_.Generation() || impl_->current != LayersCurrent() ||
         impl_->placements != PlacementsOf(layers_);
}

void ImageView::Update() {
  if (AutoShrink && fittedZoom() < zoom_) SetZoom(fittedZoom());
  if (needsFullRefresh()) {
    refreshAll();
    return;
  }
  for (int i = 0; i < layers_.LayersCount(); ++i) {
    Layer& layer = layers_[i];
    const QRect damage = layer.Image.TakeDamage();
    if (!damage.isEmpty()) repaintScreenRect(layerScreenRect(layer, damage));
  }
  if (!impl_->overlay.isEmpty()) viewport()->update(impl_->overlay);
}

void ImageView::ImageChange() {
  IEBitmap().AddDamage(IEBitmap().Rect());
  Update();
}

void ImageView::refreshAll() {
  // A scroll or resize raised while the scroll bars are laid out is covered by this call.
  if (impl_->refreshing) return;
  impl_->refreshing = true;
  // Showing or hiding a scroll bar resizes the viewport, which can change the other's range.
  for (int pass = 0; pass < 3; ++pass) {
    const QSize before = viewport()->size();
    layoutScrollBars();
    if (viewport()->size() == before) break;
  }
  composeAll();
  impl_->refreshing = false;
  viewport()->update();
}

void ImageView::layoutScrollBars() {
  const QSize scaled = scaledSize();
  const QSize view = viewport()->size();
  const auto layout = [](QScrollBar* bar, int scaledSide, int viewSide) {
    bar->setRange(0, std::max(0, scaledSide - viewSide));
    bar->setPageStep(std::max(1, viewSide));
    bar->setSingleStep(std::max(1, viewSide / 20));
  };
  layout(horizontalScrollBar(), scaled.width(), view.width());
  layout(verticalScrollBar(), scaled.height(), view.height());
}

void ImageView::composeAll() {
  if (impl_->back.size() != viewport()->size())
    impl_->back = QImage(viewport()->size(), QImage::Format_RGB32);
  for (int i = 0; i < layers_.LayersCount(); ++i) layers_[i].Image.TakeDamage();
  impl_->generation = layers_.Generation();
  impl_->current = LayersCurrent();
  impl_->placements = PlacementsOf(layers_);
  impl_->stale = false;
  composeRect(impl_->back.rect());
}

void ImageView::repaintScreenRect(const QRect& area) {
  const QRect grown =
      area.adjusted(-kDecorationMargin, -kDecorationMargin, kDecorationMargin, kDecorationMargin);
  const QRect visible = grown & impl_->back.rect();
  if (visible.isEmpty()) return;
  composeRect(visible);
  viewport()->update(visible);
}

void ImageView::composeRect(const QRect& area) {
  const QRect visible = area & impl_->back.rect();
  if (visible.isEmpty()) return;
  fillBackground(visible);
  for (int i = 0; i < layers_.LayersCount(); ++i) {
    if (layers_[i].Visible) composeLayer(layers_[i], visible);
  }
  drawDecorations(visible);
}

void ImageView::fillBackground(const QRect& area) {
  const QRgb solid = ColorToQRgb(background_);
  const QRgb partner = ChessboardPartner(solid);
  const bool chessboard = background_style_ == BackgroundStyle::Chessboard;
  const int square = chessboard_size_;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(impl_->back.scanLine(y));
    const int rowParity = (y / square) & 1;
    for (int x = area.left(); x <= area.right(); ++x) {
      const bool odd = chessboard && (((x / square) & 1) != rowParity);
      line[x] = odd ? partner : solid;
    }
  }
}

void ImageView::composeLayer(const Layer& layer, const QRect& area) {
  const Bitmap& bitmap = layer.Image;
  if (bitmap.IsEmpty() || DisplayWidth(layer) <= 0 || DisplayHeight(layer) <= 0) return;
  const QPoint o = origin();
  const double z = zoom_ / 100.0;
  const std::vector<int> columns = SampleMap(area.left(), area.right(), o.x(), z, layer.PosX,
                                             DisplayWidth(layer), bitmap.Width());
  const std::vector<int> rows = SampleMap(area.top(), area.bottom(), o.y(), z, layer.PosY,
                                          DisplayHeight(layer), bitmap.Height());
  const auto [x0, x1] = CoveredSpan(columns);
  const auto [y0, y1] = CoveredSpan(rows);
  if (x0 < 0 || y0 < 0) return;

  // Read the covered bitmap area at once unless that is much more than the screen shows
  // (zoomed out): then sample single pixels.
  const QRect source(QPoint(x0, y0), QPoint(x1, y1));
  const long long sourcePixels = 1LL * source.width() * source.height();
  const long long screenPixels = 1LL * area.width() * area.height();
  const QImage region = sourcePixels <= 4 * screenPixels ? bitmap.ReadRegion(source) : QImage();

  for (std::size_t j = 0; j < rows.size(); ++j) {
    const int by = rows[j];
    if (by < 0) continue;
    QRgb* line = reinterpret_cast<QRgb*>(impl_->back.scanLine(area.top() + static_cast<int>(j)));
    const QRgb* sourceLine =
        region.isNull() ? nullptr : reinterpret_cast<const QRgb*>(region.constScanLine(by - y0));
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int bx = columns[i];
      if (bx < 0) continue;
      const QRgb pixel = sourceLine ? sourceLine[bx - x0] : bitmap.Pixel(bx, by);
      const int alpha = enable_alpha_ ? qAlpha(pixel) : 255;
      if (alpha == 0) continue;
      QRgb& target = line[area.left() + static_cast<int>(i)];
      target = Over(pixel, alpha, target);
    }
  }
}

void ImageView::drawDecorations(const QRect& area) {
  const QRect highlight = highlightScreenRect();
  const bool frames = layers_draw_box_;
  if (!grid_ && !frames && selection_.isEmpty() && highlight.isEmpty()) return;
  QPainter painter(&impl_->back);
  painter.setClipRect(area);
  drawGrid(painter, area);
  for (int i = 0; frames && i < layers_.LayersCount(); ++i) {
    const Layer& layer = layers_[i];
    if (layer.Visible && layer.VisibleBox)
      DrawDashedRing(painter, layerScreenRect(layer, layer.Image.Rect()));
  }
  if (!selection_.isEmpty())
    DrawDashedRing(painter, ScreenPixels(documentToScreen(QRectF(selection_))));
  if (!highlight.isEmpty()) {
    DrawRing(painter, highlight, 1, QPen(Qt::black, 0));
    DrawRing(painter, highlight, 2, QPen(Qt::white, 0));
  }
}

void ImageView::drawGrid(QPainter& painter, const QRect& area) const {
  if (!grid_ || zoom_ < kGridMinZoom) return;
  const QSize document = documentSize();
  const QRect onScreen =
      ScreenPixels(documentToScreen(QRectF(QPointF(0, 0), QSizeF(document)))) & area;
  if (onScreen.isEmpty()) return;
  painter.setPen(QPen(QColor(128, 128, 128), 0));
  for (int x = std::max(0, XScr2Bmp(onScreen.left())); x <= XScr2Bmp(onScreen.right()); ++x)
    painter.drawLine(XBmp2Scr(x), onScreen.top(), XBmp2Scr(x), onScreen.bottom());
  for (int y = std::max(0, YScr2Bmp(onScreen.top())); y <= YScr2Bmp(onScreen.bottom()); ++y)
    painter.drawLine(onScreen.left(), YBmp2Scr(y), onScreen.right(), YBmp2Scr(y));
}

// ---- Painting -----------------------------------------------------------------------------------

void ImageView::paintEvent(QPaintEvent* event) {
  if (needsFullRefresh()) composeAll();
  QPainter painter(viewport());
  for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), impl_->back, r);
  paintOverlay(painter, event->region());
}

// The overlay is recorded before it reaches the screen, so that its extent is known: the next
// Update repaints that area, and a part that fell outside this paint is repainted at once.
void ImageView::paintOverlay(QPainter& painter, const QRegion& region) {
  QPicture overlay;
  {
    QPainter recorder(&overlay);
    emit DrawBackBuffer(recorder);
  }
  painter.setClipRegion(region);
  painter.drawPicture(0, 0, overlay);
  // Only the visible part counts: what lies outside can never be repainted.
  impl_->overlay = PaintedBounds(overlay) & viewport()->rect();
  const QRegion missing = QRegion(impl_->overlay) - region;
  if (missing.isEmpty()) return;
  QWidget* target = viewport();
  QMetaObject::invokeMethod(
      target, [target, missing] { target->update(missing); }, Qt::QueuedConnection);
}

void ImageView::resizeEvent(QResizeEvent*) {
  refreshAll();
}

void ImageView::scrollContentsBy(int, int) {
  refreshAll();
}

// ---- Mouse
// ----------------------------------------------------------------------------------------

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
  if (capture_) continueInteraction(pos);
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
  if (notches != 0)
    zoomAround(event->position().toPoint(), zoom_ * std::pow(kWheelZoomStep, notches));
  event->accept();
}

// Keeps the document point under the pointer in place.
void ImageView::zoomAround(const QPoint& client, double percent) {
  const QPointF anchor = documentPoint(client);
  SetZoom(percent);
  const double z = zoom_ / 100.0;
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(anchor.x() * z - client.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(anchor.y() * z - client.y())));
}

int ImageView::selectableLayerAt(const QPointF& document) const {
  for (int i = layers_.LayersCount() - 1; i >= 0; --i) {
    const Layer& l = layers_[i];
    const QRectF area(l.PosX, l.PosY, DisplayWidth(l), DisplayHeight(l));
    if (l.Visible && l.Selectable && !l.Locked && area.contains(document)) return i;
  }
  return -1;
}

void ImageView::beginInteraction(const QPoint& client) {
  impl_->drag = Impl::Drag::None;
  impl_->dragStart = client;
  const QPointF document = documentPoint(client);
  const bool moveLayers =
      (MouseInteractLayers & mlMoveLayers) || (MouseInteractGeneral & miMoveLayers);
  const int layer = moveLayers ? selectableLayerAt(document) : -1;
  if (layer >= 0) {
    SetLayersCurrent(layer);
    impl_->layerStart = {layers_[layer].PosX, layers_[layer].PosY};
    impl_->drag = Impl::Drag::MoveLayer;
  } else if (MouseInteractGeneral & miSelect) {
    impl_->selectionStart = {static_cast<int>(std::floor(document.x())),
                             static_cast<int>(std::floor(document.y()))};
    impl_->drag = Impl::Drag::Select;
  } else if (MouseInteractGeneral & miScroll) {
    impl_->scrollStart = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
    impl_->drag = Impl::Drag::Scroll;
  }
}

void ImageView::continueInteraction(const QPoint& client) {
  const QPoint moved = client - impl_->dragStart;
  switch (impl_->drag) {
    case Impl::Drag::None:
      return;
    case Impl::Drag::Scroll:
      horizontalScrollBar()->setValue(impl_->scrollStart.x() - moved.x());
      verticalScrollBar()->setValue(impl_->scrollStart.y() - moved.y());
      return;
    case Impl::Drag::Select: {
      const QPointF document = documentPoint(client);
      const QPoint end(static_cast<int>(std::floor(document.x())),
                       static_cast<int>(std::floor(document.y())));
      const QPoint& start = impl_->selectionStart;
      const QRect chosen(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                         QPoint(std::max(start.x(), end.x()), std::max(start.y(), end.y())));
      selection_ = chosen & QRect(QPoint(), documentSize());
      refreshAll();
      return;
    }
    case Impl::Drag::MoveLayer: {
      const double z = zoom_ / 100.0;
      Layer& layer = layers_.Current();
      layer.PosX = impl_->layerStart.x() + static_cast<int>(std::lround(moved.x() / z));
      layer.PosY = impl_->layerStart.y() + static_cast<int>(std::lround(moved.y() / z));
      layers_.MarkChanged();  // a moved layer changes the document as it will be saved
      Update();
      return;
    }
  }
}
