#pragma once
// The image view: shows a document's layers bottom to top with alpha over a solid or chessboard
// background, each placed, scaled and turned as its Layer geometry says, at any zoom, with
// scroll bars, centring, layer frames and the current layer's grips, the pixel grid, the
// highlighted pixel, the selection with its moving outline, and a back-buffer paint event in
// which the application draws its overlay after the layers. It runs its own mouse
// interactions (scrolling, zooming, choosing a rectangle, picking, moving, resizing and turning
// layers) and the touch gestures.
//
// Coordinate spaces: view client pixels (of the viewport widget, (0,0) top left), document
// pixels (the background layer's bitmap, in which layers are placed) and each layer's own
// bitmap pixels. Inside, the view composes and draws in device pixels (DeviceRatio of them to
// a client pixel on a scaled screen), so that at 100 % one document pixel is one device pixel
// and frames, grips and the grid are sharp; the zoom counts device pixels, and the scroll bars
// move in device pixels. Repaints are proportional to what changed: the view keeps a back buffer of
// the visible area only, recomposites the screen rectangles of the bitmaps' damage, and on a
// scroll moves the buffer and composes only what comes into view.
#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/imageview/layer_grips.h"
#include "platform/imaging/color.h"
#include "platform/imaging/document.h"

class QGestureEvent;
class QTabletEvent;
class QPainter;
class ImageView;
class OutlinePainter;

enum class BackgroundStyle { Solid, Chessboard };

// The view's own mouse interactions (the set MouseInteractGeneral): the wheel zooms about the
// pointer, a drag scrolls, a drag chooses a rectangle.
enum MouseInteractFlag : unsigned {
  miZoom = 1u << 0,
  miScroll = 1u << 1,
  miSelect = 1u << 2,
};

// The view's layer interactions (the set MouseInteractLayers), kept apart from the general
// set so that choosing a general mode leaves them as they were: a press picks the layer under
// the pointer and a drag moves it; the current layer's grips resize it; a drag turns the
// current layer about its centre.
enum MouseInteractLayerFlag : unsigned {
  mlMoveLayers = 1u << 0,
  mlResizeLayers = 1u << 1,
  mlRotateLayers = 1u << 2,
};

// One of the two interaction sets of a view. It reads and is written as a plain set of flags;
// the view learns of every write, so that it shows the frames and grips that go with the
// layer interactions, and so that it knows which of its two sets was written last.
class InteractionSet {
 public:
  explicit InteractionSet(ImageView& view) : view_(view) {}
  InteractionSet& operator=(unsigned flags);
  InteractionSet& operator=(const InteractionSet& other) { return *this = other.flags_; }
  operator unsigned() const { return flags_; }
  // Increases with every write to any set of the view.
  std::uint64_t WriteOrder() const { return write_order_; }

 private:
  ImageView& view_;
  unsigned flags_ = 0;
  std::uint64_t write_order_ = 0;
};

// The touch gestures the view follows: two-finger pan scrolls, a pinch zooms about its centre,
// turning the fingers turns the current layer.
struct ViewGestures {
  bool Pan = false;
  bool Zoom = false;
  bool LayerRotate = false;
};

// The device behind the latest press, move or release: a stylus's pressure (0..1) and whether
// its eraser end touches; a mouse reads as full pressure and no eraser.
struct PointerDevice {
  double pressure = 1.0;
  bool eraser = false;
};

enum class GripShape { Square, Ellipse };

// How the grips of the current layer's frame look. Shape is that of the corner grips,
// AlternateShape that of the grips in the middle of the edges. Size is the side (or diameter)
// in screen pixels.
struct LayerGripStyle {
  TColor Border = clBlack;
  TColor Fill = clWhite;
  Qt::BrushStyle Brush = Qt::SolidPattern;
  int Size = 7;
  GripShape Shape = GripShape::Square;
  GripShape AlternateShape = GripShape::Square;
  bool operator==(const LayerGripStyle&) const = default;
};

class ImageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Shows `document`, which must outlive the view; the view reports the progress of its
  // processor's long operations.
  explicit ImageView(Document& document, QWidget* parent = nullptr);
  ~ImageView() override;

  // ---- Document -----------------------------------------------------------------------------
  Document& Doc() { return document_; }
  const Document& Doc() const { return document_; }
  LayerStack& Layers() { return layers_; }
  const LayerStack& Layers() const { return layers_; }
  Processor& Proc() { return document_.Proc(); }
  IOParams& Params() { return document_.Params(); }
  Bitmap& IEBitmap() { return layers_.Current().Image; }  // the current layer's bitmap
  int LayersCount() const { return layers_.LayersCount(); }
  int LayersCurrent() const { return layers_.LayersCurrent(); }
  void SetLayersCurrent(int index);

  void LayersClear();  // with the view background colour
  int LayersAdd();     // image layer filled with the view background colour
  void LayersRemove(int index);

  // ---- Display ------------------------------------------------------------------------------
  TColor Background() const { return background_; }
  void SetBackground(TColor color);
  BackgroundStyle GetBackgroundStyle() const { return background_style_; }
  void SetBackgroundStyle(BackgroundStyle style);
  void SetChessboardSize(int pixels);  // side of one chessboard square, in screen pixels
  int ChessboardSize() const { return chessboard_size_; }
  bool LayersDrawBox() const { return layers_draw_box_; }
  void SetLayersDrawBox(bool on);
  bool EnableAlphaChannel() const { return enable_alpha_; }
  void SetEnableAlphaChannel(bool on);
  // Alpha channel of the current layer's bitmap (HasAlphaChannel with Validate = False).
  bool HasAlphaChannel() const;

  // Device pixels per view client pixel: 1, or the screen's scale (1.5, 2, ...).
  double DeviceRatio() const;
  double Zoom() const { return zoom_; }
  // Accepts 0 < percent, held between MinZoom and kMaxZoom; raises ViewChange on an effective
  // change only, before it returns.
  void SetZoom(double percent);
  static constexpr double kMaxZoom = 100000.0;
  // The larger of 1 % and the zoom at which the whole document is one screen pixel.
  double MinZoom() const;
  void Fit();  // zoom so that the whole document fits, smaller documents enlarged
  // The zoom at which the whole document fits the view without scroll bars.
  double FittedZoom() const;
  void CenterImage();  // scroll so that the middle of the document is in the middle
  // Whether a document smaller than the viewport is centred in it (else it sits top left).
  bool Center() const { return center_; }
  void SetCenter(bool on);
  // While true, every Update and every resize zooms a document that does not fit down until
  // it fits.
  bool AutoShrink = false;
  // Lines between document pixels, drawn only while the zoom makes a pixel at least
  // kGridMinZoom / 100 screen pixels wide.
  void SetDisplayGrid(bool on);
  bool DisplayGrid() const { return grid_; }
  static constexpr double kGridMinZoom = 400.0;

  // Marks one pixel of the current layer's bitmap; (-1, -1) removes the mark.
  void SetHighlightedPixel(const QPoint& bitmapPixel);
  QPoint HighlightedPixel() const { return highlighted_; }

  // Recompute the display from the layers' damage (or everything after structural changes or
  // changes of a layer's placement, size or flags) and repaint what changed.
  void Update();
  // The current layer's image changed as a whole: repaint all of it.
  void ImageChange();

  // ---- Coordinates --------------------------------------------------------------------------
  // View client coordinate to bitmap coordinate: of the current layer when currentLayer is
  // true, else of the background's mapping (document pixels). May lie outside the bitmap.
  int XScr2Bmp(int x, bool currentLayer = false) const;
  int YScr2Bmp(int y, bool currentLayer = false) const;
  // The same conversion for the layer at index layer, one axis at a time: they ignore the
  // layer's turn.
  int ConvXScr2Bmp(int layer, int x) const;
  int ConvYScr2Bmp(int layer, int y) const;
  // Both axes at once through the layer's whole placement, its turn included: the bitmap pixel
  // shown under the client pixel. May lie outside the bitmap.
  QPoint ConvScr2Bmp(int layer, const QPoint& client) const;
  int XBmp2Scr(int x) const;  // document pixel to view client coordinate
  int YBmp2Scr(int y) const;

  // True while the primary button, pressed over the view, is held: taken before MouseDown
  // of a left press is raised, given up before MouseUp of the left release.
  bool MouseCapture() const { return capture_; }
  // A stylus on a graphics tablet raises the same mouse events as a mouse; this tells them
  // apart while they are raised.
  const PointerDevice& Pointer() const { return pointer_; }

  // ---- Interaction --------------------------------------------------------------------------
  // A press starts at most one interaction. Of the two sets, the one written last is asked
  // first, and the other one only when the first has nothing to do there (no layer under the
  // pointer, no grip, an empty set). Layers that are locked are picked but never moved,
  // resized or turned.
  InteractionSet MouseInteractGeneral{*this};
  InteractionSet MouseInteractLayers{*this};
  ViewGestures Gestures;
  LayerGripStyle Grips;  // takes effect at the next Update
  // While this answers true (the application's own tool has the pointer), a press starts none
  // of the view's interactions.
  std::function<bool()> PointerClaimed;
  // The rectangle chosen with miSelect, in document pixels; empty when nothing is selected.
  // Its outline is animated while it is shown. With miSelect a press inside it moves it and a
  // press on its edges or corners resizes it; a press elsewhere chooses a new one.
  QRect Selection() const { return selection_; }
  // Selects the part of area (document pixels) inside the document.
  void Select(const QRect& area);
  void Deselect();
  // A cursor of the cursor table (see platform/system/cursors.h) or a Qt::CursorShape value.
  void SetViewCursor(int cursorNumber);
  int ViewCursor() const { return cursor_number_; }

 signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void ViewChange(int change);
  // Raised with the layer's index when the user makes a layer current with the mouse (Layers
  // mode), and at every step of resizing it by its grips; never for changes made by code.
  void LayerNotify(int layer);
  // Raised when a move, resize or turn of a layer by the mouse or a gesture has recorded its
  // undo step (one per drag or gesture, before its first change), with the step's caption.
  void LayerEditRecorded(const QString& caption);
  void Progress(int percent);
  void FinishWork();
  // Raised after every change of the selection, by the mouse or by code.
  void SelectionChange();
  // Raised at the end of every paint, after the layers. The painter draws in view client
  // coordinates, clipped to the repainted area; the handler adds to `covered` the area its
  // drawing can touch, so that the view repaints the overlay's old place when it moves. A
  // drawing that changes within the same area shows there at the next Update, which always
  // repaints the overlay.
  void DrawBackBuffer(QPainter& painter, QRect& covered);

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void tabletEvent(QTabletEvent* event) override;

 private:
  friend class InteractionSet;
  struct Impl;

  QSize documentSize() const;                        // the background's bitmap
  QSize deviceSize() const;                          // of the viewport, in device pixels
  QPointF deviceCentre(const QPoint& client) const;  // of the client pixel, in device pixels
  QRect clientRect(const QRect& device) const;       // the client pixels that cover it
  QRegion clientRegion(const QRegion& device) const;
  int deviceX(int documentX) const;  // device column of the document pixel's left edge
  int deviceY(int documentY) const;
  QSize scaledSize() const;  // the document on screen
  QPoint origin() const;     // view client position of document pixel (0, 0)
  QPointF documentPoint(const QPoint& client) const;  // of the client pixel's centre
  QTransform documentToScreen() const;
  QTransform bitmapToScreen(const Layer& layer) const;
  QRect layerScreenRect(const Layer& layer, const QRectF& bitmapArea) const;
  QRect highlightScreenRect() const;
  QRect selectionScreenRect() const;
  QRegion selectionOutline() const;  // the screen area of the animated outline
  bool gripsShown() const;           // of the current layer
  int gripSize() const;              // in device pixels
  int decorationMargin() const;

  bool needsFullRefresh() const;
  void refreshAll();
  void layoutScrollBars();
  void composeAll();
  void composeRect(const QRect& area);
  void composeRegion(const QRegion& region);
  void fillBackground(const QRect& area);
  void drawDecorations(const QRect& area);
  void drawGrid(QPainter& painter, const QRect& area) const;
  void drawFrame(OutlinePainter& outline, const Layer& layer) const;
  void drawGrips(QPainter& painter, const Layer& layer) const;
  void drawHighlight(OutlinePainter& outline) const;
  void drawSelection(OutlinePainter& outline) const;
  void repaintScreenRect(const QRect& area);
  void paintOverlay(QPainter& painter, const QRegion& region);
  template <class T>
  void setDisplayOption(T& option, T value);
  void interactionWritten();
  void shrinkToFit();  // when AutoShrink asks for it
  void setSelection(const QRect& selection);
  void advanceMarchingAnts();

  // Interactions (image_view_interaction.cpp).
  void releaseCapture();
  // What a mouse or a stylus does, with the button that changed and the buttons held.
  void pointerPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
  void pointerMoved(Qt::MouseButtons held, Qt::KeyboardModifiers modifiers, const QPoint& pos);
  void pointerReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
  void zoomAround(const QPointF& client, double percent);
  void scrollBy(const QPointF& delta);
  void turnCurrentLayer(double degrees);
  // The drag's or gesture's undo step, recorded once before its first change.
  void recordLayerEdit(const QString& caption);
  void beginInteraction(const QPoint& client);
  bool beginLayerInteraction(const QPoint& client);
  bool beginGeneralInteraction(const QPoint& client);
  void continueInteraction(const QPoint& client);
  // False when it was there already; caption names the undo step of the drag.
  bool changeCurrentLayer(const LayerPlace& place, const QString& caption);
  int selectableLayerAt(const QPointF& document) const;
  int gripAt(const QPoint& client) const;  // index into GripsOf, or -1
  // Which edges of the selection a press at client takes (an OR of SelectionEdge values, all
  // four inside it); 0 when it misses the selection.
  unsigned selectionPartAt(const QPoint& client) const;
  bool selectionHandlesShown() const;  // a press would move or resize the selection
  void dragSelection(const QPointF& document);
  void showHoverCursor(const QPoint& client);
  void gestureEvent(QGestureEvent* event);

  std::unique_ptr<Impl> impl_;
  std::uint64_t interaction_writes_ = 0;
  Document& document_;
  LayerStack& layers_;
  TColor background_ = clBtnFace;
  BackgroundStyle background_style_ = BackgroundStyle::Solid;
  bool layers_draw_box_ = false;
  bool enable_alpha_ = true;
  double zoom_ = 100.0;
  QPoint highlighted_{-1, -1};
  bool capture_ = false;
  PointerDevice pointer_;
  int cursor_number_ = 0;
  int chessboard_size_ = 16;
  bool center_ = true;
  bool grid_ = false;
  QRect selection_;
};
