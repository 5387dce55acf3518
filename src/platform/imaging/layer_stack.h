#pragma once
// The document's ordered stack of layers, index 0 ("Background") at the bottom, one current.
#include <cstdint>
#include <vector>

#include "platform/imaging/color.h"
#include "platform/imaging/layer.h"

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

  // One layer left (index 0, current) with default properties, Locked true, VisibleBox false,
  // its image cleared to background (keeping its size) without an alpha channel.
  void LayersClear(TColor background);
  // Appends an opaque image layer of the current layer's size, filled with background, at the
  // current layer's position, above all others; it becomes current. Returns its index.
  int LayersAdd(TColor background);
  // Removes a layer; the only remaining layer stays and its image is cleared to white.
  void LayersRemove(int index);
  // Merge every layer into layer 0, lowest first, each over what is below with its own alpha
  // (source-over for colour and alpha); leaves one layer, current. Layers that are hidden are
  // dropped. With keepAlpha false the result is opaque.
  void LayersMergeAll(bool keepAlpha = true);
  // Merge layers `upper` onto `lower` (source-over); `upper` is removed, `lower` becomes current.
  void LayersMerge(int lower, int upper, bool keepAlpha = true);

  // The document version: a hash of the layer set and order and of every layer's pixels
  // (bitmap Version()), placement and visibility. Any such change gives another value and
  // putting everything back gives the old one, so comparing it with a value taken earlier tells
  // whether the document differs from that moment. Nothing needs to be flagged by hand. Costs
  // one step per layer.
  std::uint64_t ContentVersion() const;

 private:
  std::vector<Layer> layers_;
  int current_ = 0;
};
