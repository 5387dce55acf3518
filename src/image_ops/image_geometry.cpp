/*
 * Turns, mirrors, scales or re-frames all layers together, with the background's bitmap as the
 * canvas. Each command makes its new bitmaps first, then records the undo step, and only then
 * writes placements and pixels into the live layers and refreshes. A size refused by the limit
 * check therefore leaves neither a change nor an undo step behind. Orient and ResizeImage get
 * their bitmaps from MakeForEachLayer, one per layer in stack order; CanvasSize makes a new one
 * for the background alone.
 */
#include "image_ops/image_geometry.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "documents/image_size_limit.h"
#include "platform/controls/background_work.h"
#include "platform/imageview/image_view.h"
#include "platform/imageview/layer_grips.h"
#include "platform/imaging/document.h"
#include "platform/system/hour_glass.h"
#include "platform/system/rounding.h"

namespace {
// Work shorter than this leaves the progress bar alone, so quick commands do not flash it.
constexpr qint64 kQuietMilliseconds = 500;

// A layer's rectangle in the document: where it sits and the size it is shown at.
QRect RectOf(const Layer& layer) {
  const LayerPlace place = PlaceOf(layer);
  return QRect(place.PosX, place.PosY, place.Width, place.Height);
}

// Leaves the layer's bitmap and its own turn alone; callers change those themselves.
void SetPlace(Layer& layer, const QRect& place) {
  layer.PosX = place.x();
  layer.PosY = place.y();
  layer.Width = place.width();
  layer.Height = place.height();
}

// The rectangle r of a width x height canvas after the canvas is turned or mirrored.
QRect OrientedPlace(const QRect& r, Bitmap::Orientation orientation, QSize canvas) {
  // The gaps to the canvas's right and bottom edges become the left or top distance after a turn
  // or mirror. On a 100 x 80 canvas, a 30 x 40 rectangle at (10, 20) has right 60 and bottom 20;
  // Rotate90 puts it at (20, 10) as 40 x 30 on what is now an 80 x 100 canvas.
  const int right = canvas.width() - (r.x() + r.width());
  const int bottom = canvas.height() - (r.y() + r.height());
  using O = Bitmap::Orientation;
  switch (orientation) {
    case O::Rotate90:
      return QRect(bottom, r.x(), r.height(), r.width());
    case O::Rotate180:
      return QRect(right, bottom, r.width(), r.height());
    case O::Rotate270:
      return QRect(r.y(), right, r.height(), r.width());
    case O::FlipHorizontal:
      return QRect(right, r.y(), r.width(), r.height());
    case O::FlipVertical:
      return QRect(r.x(), bottom, r.width(), r.height());
  }
  // Reached only by a value no case names; the place then stays as it was.
  return r;
}

// Orient uses this to reverse a layer's own turn: 30 degrees becomes 330, while 0 is skipped so
// that it doesn't become 360.
bool Mirrors(Bitmap::Orientation orientation) {
  return orientation == Bitmap::Orientation::FlipHorizontal ||
         orientation == Bitmap::Orientation::FlipVertical;
}

// The result can be 0 for a small value, so callers scaling a size raise it to at least 1;
// positions may be 0 or negative.
int Scaled(int value, double factor) {
  return RoundHalfEven(value * factor);
}

// make(i) for every layer i on a worker thread, the window painted meanwhile; the results in
// layer order. The layers are read from a copy, which shares their tiles.
std::vector<Bitmap> MakeForEachLayer(ImageView& view,
                                     const std::function<Bitmap(int index, const Layer&)>& make) {
  const LayerStack layers = view.Layers();
  const int count = layers.LayersCount();
  // Sized in advance so that the worker fills slots by index. The worker's lambda refers to this
  // and other locals, so the call below must not return before the work is done.
  std::vector<Bitmap> made(static_cast<std::size_t>(count));
  const HourGlass hourGlass;
  QElapsedTimer clock;
  clock.start();
  RunWhilePainting(
      [&](const PercentReport& report) {
        for (int i = 0; i < count; ++i) {
          made[static_cast<std::size_t>(i)] = make(i, layers[i]);
          // Counts finished layers, not pixels: three layers report 33, 66 and 100, and a single
          // layer reports only 100.
          report(100 * (i + 1) / count);
        }
      },
      [&](int percent) {
        if (clock.elapsed() > kQuietMilliseconds) emit view.Progress(percent);
      });
  // Sent even when the work was too quick for any progress to be shown.
  emit view.FinishWork();
  return made;
}
}  // namespace

QString ImageGeometry::CaptionOf(Bitmap::Orientation orientation) {
  using O = Bitmap::Orientation;
  switch (orientation) {
    case O::Rotate90:
      return QStringLiteral("Rotate 90° Clockwise");
    case O::Rotate180:
      return QStringLiteral("Rotate 180°");
    case O::Rotate270:
      return QStringLiteral("Rotate 90° Counter-Clockwise");
    case O::FlipHorizontal:
      return QStringLiteral("Flip Horizontal");
    case O::FlipVertical:
      return QStringLiteral("Flip Vertical");
  }
  return {};
}

void ImageGeometry::Orient(Bitmap::Orientation orientation) {
  LayerStack& layers = context_.view.Layers();
  if (layers.IsEmpty()) return;
  // Taken before the loop, whose first pass replaces the background's bitmap; after a quarter turn
  // its width and height would be swapped for the remaining layers.
  const QSize canvas = layers[0].Image.Rect().size();
  std::vector<Bitmap> turned = MakeForEachLayer(
      context_.view,
      [orientation](int, const Layer& layer) { return layer.Image.Oriented(orientation); });
  context_.recordDocumentStep(CaptionOf(orientation));
  for (int i = 0; i < layers.LayersCount(); ++i) {
    Layer& layer = layers[i];
    SetPlace(layer, OrientedPlace(RectOf(layer), orientation, canvas));
    // A mirror turns the other way; a quarter turn of the whole leaves each layer's own turn.
    if (Mirrors(orientation) && layer.Rotate != 0) layer.Rotate = 360.0 - layer.Rotate;
    layer.Image = std::move(turned[static_cast<std::size_t>(i)]);
  }
  context_.refresh();
}

void ImageGeometry::ResizeImage(int width, int height, Resampling resampling) {
  LayerStack& layers = context_.view.Layers();
  if (layers.IsEmpty()) return;
  CheckImageSize(width, height);
  // Each axis has its own factor, from the bitmap's old size. Going from 800 x 600 to 400 x 450
  // gives 0.5 and 0.75, so an upper layer at (100, 40) shown at 200 x 100 ends at (50, 30) and 100
  // x 75.
  const double fx = static_cast<double>(width) / layers[0].Image.Width();
  const double fy = static_cast<double>(height) / layers[0].Image.Height();
  // The background takes the asked size exactly; the other layers' bitmaps scale with it.
  std::vector<QSize> sizes{QSize(width, height)};
  // Starts at 1 because the background's size is already in slot 0, which keeps sizes in step with
  // the layer index. An upper layer's bitmap can be larger than the canvas, so each is checked,
  // before any pixel work starts.
  for (int i = 1; i < layers.LayersCount(); ++i) {
    const Bitmap& image = layers[i].Image;
    sizes.emplace_back(std::max(1, Scaled(image.Width(), fx)),
                       std::max(1, Scaled(image.Height(), fy)));
    CheckImageSize(sizes.back().width(), sizes.back().height());
  }
  std::vector<Bitmap> scaled = MakeForEachLayer(context_.view, [&](int i, const Layer& layer) {
    const QSize size = sizes[static_cast<std::size_t>(i)];
    return Resampled(layer.Image, size.width(), size.height(), resampling);
  });
  context_.recordDocumentStep(QStringLiteral("Resize Image"));
  for (int i = 0; i < layers.LayersCount(); ++i) {
    Layer& layer = layers[i];
    const QRect place = RectOf(layer);
    // The shown size is scaled separately from the bitmap's size, since a layer may be shown
    // larger or smaller than its pixels. The background is pinned to the origin at the exact size
    // asked for.
    SetPlace(layer, i == 0 ? QRect(0, 0, width, height)
                           : QRect(Scaled(place.x(), fx), Scaled(place.y(), fy),
                                   std::max(1, Scaled(place.width(), fx)),
                                   std::max(1, Scaled(place.height(), fy))));
    layer.Image = std::move(scaled[static_cast<std::size_t>(i)]);
  }
  context_.refresh();
}

void ImageGeometry::CanvasSize(int width, int height, Bitmap::Anchor horizontal,
                               Bitmap::Anchor vertical) {
  LayerStack& layers = context_.view.Layers();
  if (layers.IsEmpty()) return;
  CheckImageSize(width, height);
  Bitmap& background = layers[0].Image;
  // Worked out while background still has its old size: it is a reference, and would give the new
  // size once the bitmap is replaced below.
  const QPoint shift(Bitmap::AnchorOffset(horizontal, background.Width(), width),
                     Bitmap::AnchorOffset(vertical, background.Height(), height));
  // Resizing a copy keeps the old picture in the document until the undo step has been recorded.
  Bitmap grown = background;
  grown.Resize(width, height, 0x00000000u, horizontal, vertical);
  context_.recordDocumentStep(QStringLiteral("Canvas Size"));
  layers[0].Image = std::move(grown);
  SetPlace(layers[0], QRect(0, 0, width, height));
  // The background is left out because its shift is already in its pixels. Upper layers only move;
  // their bitmaps stay whole even where they now reach outside the canvas.
  for (int i = 1; i < layers.LayersCount(); ++i)
    SetPlace(layers[i], RectOf(layers[i]).translated(shift));
  context_.refresh();
}
