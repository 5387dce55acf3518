// The brush outline and its "Drawing" or "Erasing" label, drawn over the view's layers on every
// repaint while the brush or the eraser is in use, so that the footprint of the next dab shows
// on any background. Nothing here touches the document.
#include "tools/overlay.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <functional>
#include <utility>

#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/controls/radio_group.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"
#include "platform/imageview/paint_bounds.h"
#include "platform/system/rounding.h"

namespace {
enum BrushShape { kRound = 0, kSquare = 1 };
constexpr int kLabelGap = 10;  // screen pixels between the brush size and the label
// Sizes and zooms that put the outline beyond any screen are drawn as if just beyond it, which
// keeps the pixel arithmetic within int.
constexpr int kFarOff = 1 << 24;

bool Holds(const Bitmap& bitmap, int x, int y) {
  return x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height();
}

// The colour the label is read against at bitmap position (x, y): the drawing layer's where it
// is not transparent, else the background's. Only a layer whose bitmap holds the position is
// read; with neither, the label is taken to lie on white.
TColor LabelBackground(const LayerStack& layers, int x, int y) {
  if (layers.LayersCount() > 1) {
    const Bitmap& drawing = layers[1].Image;
    if (Holds(drawing, x, y) && drawing.Alpha(x, y) != 0) return QRgbToColor(drawing.Pixel(x, y));
  }
  const Bitmap& background = layers[0].Image;
  if (Holds(background, x, y)) return QRgbToColor(background.Pixel(x, y));
  return clWhite;
}

// The outline of the box from (left, top) to (right, bottom), the right and bottom edges left
// out, every pixel inverted.
void DrawInvertedOutline(QPainter& canvas, int shape, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  // A stroked QRect covers one pixel more than its size on each axis.
  const QRect box(left, top, right - left - 1, bottom - top - 1);
  canvas.setRenderHint(QPainter::Antialiasing, false);
  // XOR with white inverts each colour; every outline pixel is drawn once.
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setPen(QPen(Qt::white, 0));
  canvas.setBrush(Qt::NoBrush);
  if (shape == kRound) canvas.drawEllipse(box);
  if (shape == kSquare) canvas.drawRect(box);
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Asks the view to repaint the area the overlay covers now, so that it appears there even when
// nothing else on the view changed.
void RepaintOverlayPlace(TForm1& form) {
  QPicture overlay;
  {
    QPainter recorder(&overlay);
    form.ImageEnView1DrawBackBuffer(recorder);
  }
  const QRect place = PaintedBounds(overlay);
  if (!place.isEmpty()) form.ImageEnView1->viewport()->update(place);
}

// Tells when the pointer leaves the view, so that the outline does not stay behind it.
class PointerLeaves : public QObject {
 public:
  PointerLeaves(QObject* watched, std::function<void()> left)
      : QObject(watched), left_(std::move(left)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Leave) left_();
    return false;
  }

 private:
  std::function<void()> left_;
};

// Only the letters are drawn, with their cell's top-left corner at topLeft.
void DrawLabel(QPainter& canvas, const QPoint& topLeft, const QString& text) {
  canvas.drawText(topLeft + QPoint(0, canvas.fontMetrics().ascent()), text);
}
}  // namespace

TColor ContrastTextColor(TColor color) {
  const int luminance = RedOf(color) * 77 + GreenOf(color) * 150 + BlueOf(color) * 29;
  return luminance < 32513 ? clWhite : clBlack;
}

void TForm1::ImageEnView1DrawBackBuffer(QPainter& canvas) {
  // Runs inside the view's paint: a size that cannot be read draws nothing rather than raise.
  const int size = std::min(StrToIntDef(BrushSize1->text(), 0), kFarOff);
  if (size <= 1 || !ADrawing || APointerOutside) return;
  const ImageView* v = ImageEnView1;
  // The outline is drawn in device pixels, where the zoom counts: sharp on a scaled screen and
  // as large as the dab it stands for.
  const double k = v->DeviceRatio();
  const double r = std::min(size * (v->Zoom() / 100.0), double(kFarOff));
  canvas.save();
  canvas.scale(1 / k, 1 / k);
  DrawInvertedOutline(canvas, PenType1->ItemIndex(), RoundHalfEven(mx * k - r),
                      RoundHalfEven(my * k - r), RoundHalfEven(mx * k + r),
                      RoundHalfEven(my * k + r));
  canvas.restore();

  QFont font("Arial");
  font.setPointSize(12);
  canvas.setFont(font);
  // Through the layer's whole placement, so that a turned layer gives the pixel under the pointer.
  const QPoint pixel = v->ConvScr2Bmp(v->LayersCurrent(), QPoint(mx, my));
  const TColor under = LabelBackground(v->Layers(), pixel.x(), pixel.y());
  canvas.setPen(ColorToQColor(ContrastTextColor(under)));
  // The offset follows the size in screen pixels, not the zoomed outline.
  const int height = canvas.fontMetrics().height();
  const QPoint labelAt(mx + size + kLabelGap, my - (height + size));
  if (Draw1->Down()) DrawLabel(canvas, labelAt, "Drawing");
  if (Erase1->Down()) DrawLabel(canvas, labelAt, "Erasing");
}

void TForm1::ConnectOverlay() {
  ImageView* v = ImageEnView1;
  connect(v, &ImageView::DrawBackBuffer, this,
          [this](QPainter& canvas) { ImageEnView1DrawBackBuffer(canvas); });
  // The view repaints where the overlay was; where the pointer takes it is asked for here, after
  // the pointer handlers (connected before) have recorded the position.
  const auto showAtPointer = [this] {
    APointerOutside = false;
    RepaintOverlayPlace(*this);
  };
  connect(v, &ImageView::MouseDown, this, showAtPointer);
  connect(v, &ImageView::MouseMove, this, showAtPointer);
  new PointerLeaves(v->viewport(), [this] {
    RepaintOverlayPlace(*this);  // where it is now, before it goes
    APointerOutside = true;
  });
}
