#pragma once
// The document's ordered stack of layers, index 0 ("Background") at the bottom, one current.
#include <cstdint>
#include <vector>

#include "platform/imaging/color.h"
#include "platform/imaging/layer.h"
#include "platform/imaging/row_source.h"

class LayerStack {
 public:
  LayerStack();

  int LayersCount() const { return static_cast<int>(layers_.size()); }
  int LayersCurrent() const { return current_; }
  void SetLayersCurrent(int index);  // clamped to the existing layers

  Layer& operator[](int index) { return layers_.at(static_cast<std::size_t>(index)); }
  const Layer& operator[](int index) const { return layers_.at(static_cast<std::size_t>(index)); }
  Layer& Current() { return (*this)[current_]; }
  const Layer& Current() const { return (*this)[current_]; }
  // Whether the current layer's pixels may be changed by hand: the background is always locked
  // in place and still drawn on; an upper layer the user locked takes no drawing or clearing.
  bool CurrentTakesDrawing() const { return current_ == 0 || !Current().Locked; }

  // One layer left (index 0, current) with default properties, Locked true, VisibleBox false,
  // its image cleared to background (keeping its size) without an alpha channel.
  void LayersClear(TColor background);
  // Empties the document: one layer left (index 0, current) with default properties and no
  // pixels. Every operation accepts such a stack; see IsEmpty.
  void Clear();
  // Whether the document has no pixels at all: one layer whose image is empty.
  bool IsEmpty() const { return LayersCount() == 1 && layers_.front().Image.IsEmpty(); }
  // Appends an opaque image layer of the current layer's bitmap size, filled with background,
  // at (0, 0) and shown at that size, above all others; it becomes current. Returns its index.
  int LayersAdd(TColor background);
  // A copy of layer `index` (its pixels shared copy-on-write, a new Id) just above it; the
  // copy becomes current. Returns its index, -1 for no such layer.
  int LayersDuplicate(int index);
  // Moves layer `from` to index `to`, the others keeping their order; it becomes current.
  void LayersMove(int from, int to);
  // Removes a layer; the only remaining layer stays and its image is cleared to white.
  void LayersRemove(int index);
  // Merges compose what the view shows: each upper layer through its placement (position,
  // display size, rotation) and its opacity into the lower layer's bitmap pixels, source-over
  // for colour and alpha. A hidden upper layer adds nothing; a hidden lower layer counts as
  // transparent and is shown afterwards. With keepAlpha false the result is opaque.
  //
  // Every layer into layer 0, lowest first; leaves one layer, current.
  void LayersMergeAll(bool keepAlpha = true);
  // The visible layers into layer 0, lowest first; the hidden ones stay above it in their
  // order, untouched. Layer 0 becomes current.
  void LayersMergeVisible(bool keepAlpha = true);
  // Layer `upper` onto `lower`; `upper` is removed, `lower` becomes current.
  void LayersMerge(int lower, int upper, bool keepAlpha = true);

  // The document version: a hash of the layer set and order and of every layer's pixels
  // (bitmap Version()), placement, visibility and name (a layered file keeps the names). Any such
  // change gives another value and putting everything back gives the old one, so comparing it with
  // a value taken earlier tells whether the document differs from that moment. Nothing needs to be
  // flagged by hand. Costs one step per layer.
  std::uint64_t ContentVersion() const;

 private:
  std::vector<Layer> layers_;
  int current_ = 0;
};

// The picture that merging every layer into the background (LayersMergeAll) would give, row by
// row and without merging, composed by the same code: the background's size, the visible
// layers source-over through their placement and opacity, with their alpha when keepAlpha,
// else opaque. Each band is composed when it is asked for, from the copy of the stack taken at
// construction, so that no whole flattened copy is ever made.
class FlattenedRows : public RowSource {
 public:
  FlattenedRows(LayerStack layers, bool keepAlpha);
  ~FlattenedRows() override;
  FlattenedRows(const FlattenedRows&) = delete;
  FlattenedRows& operator=(const FlattenedRows&) = delete;

  int Width() const override { return layers_[0].Image.Width(); }
  int Height() const override { return layers_[0].Image.Height(); }
  QImage Rows(int top, int count) const override;

  struct Placement;  // where an upper layer lands on the background (layer_stack.cpp)

 private:
  const LayerStack layers_;
  const bool keep_alpha_;
  std::vector<Placement> placements_;  // of the visible upper layers, bottom first
};
