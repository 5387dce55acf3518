#include "edit/edit_area.h"

#include <cmath>

#include "documents/command_context.h"
#include "platform/imageview/image_view.h"

namespace {
// Every pixel the area touches.
QRect PixelsTouched(const QRectF& area) {
  constexpr double kSlack = 1e-6;  // a turned or scaled edge that lands on a pixel boundary
  const QPoint topLeft(static_cast<int>(std::floor(area.left() + kSlack)),
                       static_cast<int>(std::floor(area.top() + kSlack)));
  const QPoint bottomRight(static_cast<int>(std::ceil(area.right() - kSlack)) - 1,
                           static_cast<int>(std::ceil(area.bottom() - kSlack)) - 1);
  return QRect(topLeft, bottomRight);
}

QRect PictureRect(const ImageView& view) {
  return view.Layers()[0].Image.Rect();
}
}  // namespace

QRect SelectedLayerArea(const ImageView& view) {
  const Layer& layer = view.Layers().Current();
  const QRect selection = view.Selection();
  if (selection.isEmpty()) return layer.Image.Rect();
  const QRectF mapped = layer.BitmapToDocument().inverted().mapRect(QRectF(selection));
  return PixelsTouched(mapped) & layer.Image.Rect();
}

QRect SelectedPictureArea(const ImageView& view) {
  const QRect selection = view.Selection();
  if (!selection.isEmpty()) return selection;
  return PixelsTouched(view.Layers().Current().DocumentBounds()) & PictureRect(view);
}

Bitmap AreaOf(const Bitmap& source, const QRect& area) {
  if (area == source.Rect()) return source;
  Bitmap part = Bitmap::FromImage(source.ReadRegion(area));
  part.SetHasAlphaChannel(source.HasAlphaChannel());
  return part;
}

void ClearLayerArea(const CommandContext& context, const QRect& area, const QString& caption) {
  // A locked upper layer is left alone, as the drawing tools leave it.
  if (!context.view.Layers().CurrentTakesDrawing()) return;
  context.recordLayerStep(caption);
  Bitmap& image = context.view.Layers().Current().Image;
  // A whole-bitmap fill shares one tile among all positions.
  if (area == image.Rect())
    image.Fill(0x00000000u);
  else
    image.FillRect(area, 0x00000000u);
  context.refresh();
}
