#pragma once
// The image view: shows a LayerStack bottom to top with alpha over a solid or chessboard
// background, at any zoom, with scroll bars, centring, layer frames, the highlighted pixel and
// a back-buffer paint event in which the application draws its overlay after the layers.
//
// Coordinate spaces: view client pixels (of the viewport widget, (0,0) top left), document
// pixels (the background layer's bitmap, in which layers are placed) and each layer's own
// bitmap pixels. Repaints are proportional to what changed: the view keeps a back buffer of
// the visible area only and recomposites the screen rectangles of the bitmaps' damage.
#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <memory>

#include "platform/imaging/color.h"
#include "platform/imaging/layer_stack.h"
#include "platform/imaging/processor.h"
#include "platform/io/io_params.h"

class QPainter;

enum class BackgroundStyle { Solid, Chessboard };

// The view's own mouse interactions (the set MouseInteractGeneral).
enum MouseInteractFlag : unsigned {
  miZoom = 1u << 0,
  miScroll = 1u << 1,
  miSelect = 1u << 2,
  miMoveLayers = 1u << 3,
  miResizeLayers = 1u << 4,
  miRotateLayers = 1u << 5,
};

// The view's layer interactions (the set MouseInteractLayers), kept apart from the general
// set so that choosing a general mode leaves them as they were.
enum MouseInteractLayerFlag : unsigned {
  mlMoveLayers = 1u << 0,
  mlResizeLayers = 1u << 1,
  mlRotateLayers = 1u << 2,
};

struct ViewGestures {
  bool Pan = false;
  bool Zoom = false;
  bool LayerRotate = false;
};

class ImageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ImageView(QWidget* parent = nullptr);
  ~ImageView() override;

  // ---- Document -----------------------------------------------------------------------------
  LayerStack& Layers() { return layers_; }
  const LayerStack& Layers() const { return layers_; }
  Processor& Proc() { return proc_; }
  IOParams& Params() { return params_; }
  Bitmap& IEBitmap() { return layers_.Current().Image; }  // the current layer's bitmap
  int LayersCount() const { return layers_.LayersCount(); }
  int LayersCurrent() const { return layers_.LayersCurrent(); }
  void SetLayersCurrent(int index);

  void LayersClear();  // with the view background colour
  int LayersAdd();     // image layer filled with the view background colour
  void LayersRemove(int index);
  // Reads a file into the current layer and sets Params() from it. On failure nothing
  // changes and *error (when given) receives the path and the codec's reason.
  bool LoadFromFile(const QString& path, bool checkUnknown, QString* error = nullptr);

  // The document's modified flag.
  bool Modified = false;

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

  double Zoom() const { return zoom_; }
  // Accepts 0 < percent (at most kMaxZoom); raises ViewChange on an effective change only.
  void SetZoom(double percent);
  static constexpr double kMaxZoom = 100000.0;
  void Fit();          // zoom so that the whole document fits, smaller documents enlarged
  void CenterImage();  // scroll so that the middle of the document is in the middle
  // Whether a document smaller than the viewport is centred in it (else it sits top left).
  bool Center() const { return center_; }
  void SetCenter(bool on);
  // While true, every Update zooms a document that does not fit down until it fits.
  bool AutoShrink = false;
  // Lines between document pixels, drawn once the zoom makes a pixel kGridMinZoom / 100
  // screen pixels wide.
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
  // The same conversion for the layer at index layer.
  int ConvXScr2Bmp(int layer, int x) const;
  int ConvYScr2Bmp(int layer, int y) const;
  int XBmp2Scr(int x) const;  // document pixel to view client coordinate
  int YBmp2Scr(int y) const;

  // True while the primary button, pressed over the view, is held: taken before MouseDown
  // of a left press is raised, given up before MouseUp of the left release.
  bool MouseCapture() const { return capture_; }

  // ---- Interaction --------------------------------------------------------------------------
  unsigned MouseInteractGeneral = 0;
  unsigned MouseInteractLayers = 0;
  ViewGestures Gestures;
  // The rectangle chosen with miSelect, in document pixels; empty when nothing is selected.
  QRect Selection() const { return selection_; }
  void Deselect();
  // A cursor of the cursor table (see platform/system/cursors.h) or a Qt::CursorShape value.
  void SetViewCursor(int cursorNumber);
  int ViewCursor() const { return cursor_number_; }

 signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void ViewChange(int change);
  void Progress(int percent);
  void FinishWork();
  // Raised at the end of every paint, after the layers. The painter draws in view client
  // coordinates and is recorded, so that the view knows the overlay's extent and repaints
  // its old place when it moves; painter.device() is therefore not the viewport.
  void DrawBackBuffer(QPainter& painter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void releaseCapture();
  struct Impl;

  QSize documentSize() const;  // the background's bitmap
  QSize scaledSize() const;    // the document on screen
  QPoint origin() const;       // view client position of document pixel (0, 0)
  QPointF documentPoint(const QPoint& client) const;  // of the client pixel's centre
  QRectF documentToScreen(const QRectF& document) const;
  QRect layerScreenRect(const Layer& layer, const QRect& bitmapArea) const;
  QRect highlightScreenRect() const;
  double fittedZoom() const;

  bool needsFullRefresh() const;
  void refreshAll();
  void layoutScrollBars();
  void composeAll();
  void composeRect(const QRect& area);
  void fillBackground(const QRect& area);
  void composeLayer(const Layer& layer, const QRect& area);
  void drawDecorations(const QRect& area);
  void drawGrid(QPainter& painter, const QRect& area) const;
  void repaintScreenRect(const QRect& area);
  void paintOverlay(QPainter& painter, const QRegion& region);
  template <class T>
  void setDisplayOption(T& option, T value);

  void zoomAround(const QPoint& client, double percent);
  void beginInteraction(const QPoint& client);
  void continueInteraction(const QPoint& client);
  int selectableLayerAt(const QPointF& document) const;

  std::unique_ptr<Impl> impl_;
  LayerStack layers_;
  Processor proc_;
  IOParams params_;
  TColor background_ = clBtnFace;
  BackgroundStyle background_style_ = BackgroundStyle::Solid;
  bool layers_draw_box_ = false;
  bool enable_alpha_ = true;
  double zoom_ = 100.0;
  QPoint highlighted_{-1, -1};
  bool capture_ = false;
  int cursor_number_ = 0;
  int chessboard_size_ = 16;
  bool center_ = true;
  bool grid_ = false;
  QRect selection_;
};
