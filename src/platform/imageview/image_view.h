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

  void LayersClear();          // with the view background colour
  int LayersAdd();             // image layer filled with the view background colour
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
  void SetChessboardSize(int pixels);
  bool LayersDrawBox() const { return layers_draw_box_; }
  void SetLayersDrawBox(bool on);
  bool EnableAlphaChannel() const { return enable_alpha_; }
  void SetEnableAlphaChannel(bool on);
  // Alpha channel of the current layer's bitmap (HasAlphaChannel with Validate = False).
  bool HasAlphaChannel() const;

  double Zoom() const { return zoom_; }
  void SetZoom(double percent);  // raises ViewChange on an effective change
  void Fit();                    // zoom so that the whole document fits, centred
  void CenterImage();

  // Marks one pixel of the current layer's bitmap; (-1, -1) removes the mark.
  void SetHighlightedPixel(const QPoint& bitmapPixel);
  QPoint HighlightedPixel() const { return highlighted_; }

  // Recompute the display from the layers' damage (or everything after structural changes)
  // and repaint what changed.
  void Update();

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

  // True while the primary button, pressed over the view, is held.
  bool MouseCapture() const { return capture_; }

  // ---- Interaction --------------------------------------------------------------------------
  unsigned MouseInteractGeneral = 0;
  ViewGestures Gestures;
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
  // Raised at the end of every paint, after the layers, on the viewport's painter.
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
  struct Impl;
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
};
