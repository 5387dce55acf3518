#include "edit/selection_commands.h"

#include "edit/edit_area.h"
#include "platform/imageview/image_view.h"

namespace {
// Whether the layer shows its bitmap as it is: neither scaled nor turned.
bool ShownAsItIs(const Layer& layer) {
  return layer.Rotate == 0.0 && layer.Width == layer.Image.Width() &&
         layer.Height == layer.Image.Height();
}

// The layer moves so that area's top left becomes the picture's; one shown as it is also
// keeps only its pixels inside area (all of them when none is inside, so that it is never
// left without pixels).
void CropLayer(Layer& layer, const QRect& area) {
  const QRect covered(layer.PosX, layer.PosY, layer.Width, layer.Height);
  const QRect kept = covered & area;
  if (ShownAsItIs(layer) && !kept.isEmpty()) {
    layer.Image = AreaOf(layer.Image, kept.translated(-covered.topLeft()));
    layer.Width = kept.width();
    layer.Height = kept.height();
    layer.PosX = kept.x();
    layer.PosY = kept.y();
  }
  layer.PosX -= area.x();
  layer.PosY -= area.y();
}
}  // namespace

SelectionCommands::SelectionCommands(CommandContext context) : context_(std::move(context)) {}

void SelectionCommands::SelectAll() {
  context_.view.Select(context_.view.Layers()[0].Image.Rect());
  context_.refresh();
}

void SelectionCommands::Deselect() {
  context_.view.Deselect();
  context_.refresh();
}

void SelectionCommands::Delete() {
  if (context_.view.Selection().isEmpty()) return;
  const QRect area = SelectedLayerArea(context_.view);
  if (!area.isEmpty()) ClearLayerArea(context_, area, "Delete");
}

void SelectionCommands::CropToSelection() {
  ImageView& view = context_.view;
  const QRect area = view.Selection();
  if (area.isEmpty()) return;
  context_.recordDocumentStep("Crop to Selection");
  LayerStack& layers = view.Layers();
  for (int i = 0; i < layers.LayersCount(); ++i) CropLayer(layers[i], area);
  view.Deselect();
  context_.refresh();
}
