#pragma once
// The Image menu's commands on the whole document: every layer's pixels, its placement and the
// canvas (the background's bitmap) turn, mirror, scale or change size together, each as one
// undo step captioned as its menu item. Placements are in document (background) pixels.
//
// The pixel work runs on a worker thread while the window keeps painting; the progress bar
// shows it when it lasts over half a second.
#include <QString>

#include "documents/command_context.h"
#include "platform/imaging/bitmap.h"
#include "platform/imaging/resample.h"

class ImageGeometry {
 public:
  explicit ImageGeometry(const CommandContext& context) : context_(context) {}

  // The undo caption (and menu text without its mnemonic) of an orientation.
  static QString CaptionOf(Bitmap::Orientation orientation);
  void Orient(Bitmap::Orientation orientation);
  // Scales every layer by width / canvas width and height / canvas height; raises the size
  // limit's error for a canvas (or a layer) that cannot be made.
  void ResizeImage(int width, int height, Resampling resampling);
  // The canvas becomes width x height; the old picture keeps its place at the anchor, the new
  // area is transparent and the upper layers move with the background.
  void CanvasSize(int width, int height, Bitmap::Anchor horizontal, Bitmap::Anchor vertical);

 private:
  CommandContext context_;
};
