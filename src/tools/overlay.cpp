// The brush outline and its "Drawing" or "Erasing" label, drawn over the view's layers on every
// repaint while the brush or the eraser is in use, so that the footprint of the next dab shows
// on any background. Nothing here touches the document.
#include "tools/overlay.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QStaticText>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <utility>

#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/controls/radio_group.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"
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

// The brush size the outline is drawn for, or 0 when no outline is drawn.
int OutlineSize(const TForm1& form) {
  // Read inside the view's paint: a size that cannot be read draws nothing rather than raise.
  const int size = std::min(StrToIntDef(form.BrushSize1->text(), 0), kFarOff);
  return size > 1 && form.ADrawing && !form.APointerOutside ? size : 0;
}

const QFont& LabelFont() {
  static const QFont font = [] {
    QFont f("Arial");
    f.setPointSize(12);
    return f;
  }();
  return font;
}

// The font's metrics do not change while the program runs: the label's measures are taken once.
int LabelHeight() {
  static const int height = QFontMetrics(LabelFont()).height();
  return height;
}

// A label's extent from its cell's top-left corner: the cell and the glyphs' ink.
QRect LabelExtent(const QString& label) {
  static QHash<QString, QRect> measured;
  if (const auto found = measured.constFind(label); found != measured.cend()) return *found;
  const QFontMetrics metrics(LabelFont());
  const QRect extent = QRect(0, 0, metrics.horizontalAdvance(label), metrics.height()) |
                       metrics.boundingRect(label).translated(0, metrics.ascent());
  measured.insert(label, extent);
  return extent;
}

// Where the overlay goes for the pointer where the form last saw it: the outline's box in
// device pixels (its right and bottom edges left out; ratio device pixels to a view pixel) and
// the label's texts with their cell's top-left corner in view pixels.
struct OverlayPlace {
  double ratio = 1.0;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  QPoint labelAt;
  QStringList labels;
};

OverlayPlace PlaceOverlay(const TForm1& form, int size) {
  const double k = form.ImageEnView1->DeviceRatio();
  const double r = std::min(size * (form.ImageEnView1->Zoom() / 100.0), double(kFarOff));
  // The label's offset follows the size in screen pixels, not the zoomed outline.
  const int height = LabelHeight();
  OverlayPlace place;
  place.ratio = k;
  place.left = RoundHalfEven(form.mx * k - r);
  place.top = RoundHalfEven(form.my * k - r);
  place.right = RoundHalfEven(form.mx * k + r);
  place.bottom = RoundHalfEven(form.my * k + r);
  place.labelAt = QPoint(form.mx + size + kLabelGap, form.my - (height + size));
  if (form.Draw1->Down()) place.labels << "Drawing";
  if (form.Erase1->Down()) place.labels << "Erasing";
  return place;
}

// The screen area the overlay at `place` covers, from the outline's box and the labels' glyph
// metrics, so that finding it costs no drawing.
QRect CoveredArea(const OverlayPlace& place) {
  QRect area;
  if (place.right > place.left && place.bottom > place.top) {
    const double k = place.ratio;
    area = QRectF(place.left / k, place.top / k, (place.right - place.left) / k,
                  (place.bottom - place.top) / k)
               .toAlignedRect();
  }
  for (const QString& label : place.labels) area |= LabelExtent(label).translated(place.labelAt);
  // Two pixels beyond, for the glyphs' antialiased edges and for rounding.
  return area.adjusted(-2, -2, 2, 2);
}

// Asks the view to repaint the area the overlay covers now, so that it appears there even when
// nothing else on the view changed.
void RepaintOverlayPlace(TForm1& form) {
  const int size = OutlineSize(form);
  if (size == 0) return;
  form.ImageEnView1->viewport()->update(CoveredArea(PlaceOverlay(form, size)));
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

// Only the letters are drawn, with their cell's top-left corner at topLeft. The label is laid
// out once a text: shaping it again on every repaint of a stroke would cost more than the rest
// of the overlay.
void DrawLabel(QPainter& canvas, const QPoint& topLeft, const QString& text) {
  static QHash<QString, QStaticText> laidOut;
  auto found = laidOut.find(text);
  if (found == laidOut.end()) found = laidOut.insert(text, QStaticText(text));
  canvas.drawStaticText(topLeft, *found);
}
}  // namespace

TColor ContrastTextColor(TColor color) {
  const int luminance = RedOf(color) * 77 + GreenOf(color) * 150 + BlueOf(color) * 29;
  return luminance < 32513 ? clWhite : clBlack;
}

void TForm1::ImageEnView1DrawBackBuffer(QPainter& canvas, QRect& covered) {
  const int size = OutlineSize(*this);
  if (size == 0) return;
  const OverlayPlace place = PlaceOverlay(*this, size);
  covered |= CoveredArea(place);
  // The outline is drawn in device pixels, where the zoom counts: sharp on a scaled screen and
  // as large as the dab it stands for.
  canvas.save();
  canvas.scale(1 / place.ratio, 1 / place.ratio);
  DrawInvertedOutline(canvas, PenType1->ItemIndex(), place.left, place.top, place.right,
                      place.bottom);
  canvas.restore();
  canvas.setFont(LabelFont());
  const ImageView* v = ImageEnView1;
  // Through the layer's whole placement, so that a turned layer gives the pixel under the pointer.
  const QPoint pixel = v->ConvScr2Bmp(v->LayersCurrent(), QPoint(mx, my));
  const TColor under = LabelBackground(v->Layers(), pixel.x(), pixel.y());
  canvas.setPen(ColorToQColor(ContrastTextColor(under)));
  for (const QString& label : place.labels) DrawLabel(canvas, place.labelAt, label);
}

void TForm1::ConnectOverlay() {
  ImageView* v = ImageEnView1;
  connect(v, &ImageView::DrawBackBuffer, this, [this](QPainter& canvas, QRect& covered) {
    ImageEnView1DrawBackBuffer(canvas, covered);
  });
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
