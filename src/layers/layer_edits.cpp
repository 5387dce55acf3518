/*
 * Runs the layer edits on the document's layer stack. A command first checks that it applies, then
 * records the undo step, changes the stack and calls refresh, in that order. One that does not
 * apply, or a rename or opacity that changes nothing, stops before the recording and leaves no
 * step.
 */
#include "layers/layer_edits.h"

#include <cmath>

#include "platform/controls/errors.h"
#include "platform/imaging/document.h"
#include "platform/system/rounding.h"

namespace {
LayerStack& LayersOf(const CommandContext& context) {
  return context.document.Layers();
}
}  // namespace

// The background and the top layer stay put: of three layers only layer 1 can move up.
bool LayerEdits::CanMoveUp() const {
  const LayerStack& layers = LayersOf(context_);
  return layers.LayersCurrent() >= 1 && layers.LayersCurrent() < layers.LayersCount() - 1;
}

// Starts at 2, because layer 1 would otherwise take the background's place.
bool LayerEdits::CanMoveDown() const {
  return LayersOf(context_).LayersCurrent() >= 2;
}

// Layer 1 qualifies here, since merging into the background leaves it at the bottom.
bool LayerEdits::CanMergeDown() const {
  return LayersOf(context_).LayersCurrent() >= 1;
}

void LayerEdits::DuplicateLayer() {
  LayerStack& layers = LayersOf(context_);
  if (layers.IsEmpty()) return;
  context_.recordDocumentStep(QStringLiteral("Duplicate Layer"));
  const int copy = layers.LayersDuplicate(layers.LayersCurrent());
  layers[copy].Name += QStringLiteral(" Copy");
  context_.refresh();
}

// Checks nothing itself; the callers have tested CanMoveUp or CanMoveDown, so index is valid.
void LayerEdits::MoveCurrentTo(int index, const QString& caption) {
  LayerStack& layers = LayersOf(context_);
  context_.recordDocumentStep(caption);
  layers.LayersMove(layers.LayersCurrent(), index);
  context_.refresh();
}

void LayerEdits::MoveLayerUp() {
  if (CanMoveUp())
    MoveCurrentTo(LayersOf(context_).LayersCurrent() + 1, QStringLiteral("Move Layer Up"));
}

void LayerEdits::MoveLayerDown() {
  if (CanMoveDown())
    MoveCurrentTo(LayersOf(context_).LayersCurrent() - 1, QStringLiteral("Move Layer Down"));
}

void LayerEdits::MergeDown() {
  if (!CanMergeDown()) return;
  LayerStack& layers = LayersOf(context_);
  context_.recordDocumentStep(QStringLiteral("Merge Down"));
  const int upper = layers.LayersCurrent();
  layers.LayersMerge(upper - 1, upper);
  context_.refresh();
}

void LayerEdits::RenameLayer(int index, const QString& name) {
  LayerStack& layers = LayersOf(context_);
  if (index < 0 || index >= layers.LayersCount()) return;
  if (name.trimmed().isEmpty()) throw AppError(QStringLiteral("A layer needs a name."));
  if (layers[index].Name == name) return;
  context_.recordDocumentStep(QStringLiteral("Rename Layer"));
  layers[index].Name = name;
  context_.refresh();
}

int LayerEdits::LayerOpacity() const {
  return RoundHalfEven(LayersOf(context_).Current().Opacity * 100.0);
}

void LayerEdits::SetLayerOpacity(int percent) {
  RangeCheck(percent, 0, 100);
  // Compared in whole percent: an opacity of 0.502 reads as 50, so setting 50 leaves it untouched.
  if (percent == LayerOpacity()) return;
  context_.recordDocumentStep(QStringLiteral("Layer Opacity"));
  LayersOf(context_).Current().Opacity = percent / 100.0;
  context_.refresh();
}
