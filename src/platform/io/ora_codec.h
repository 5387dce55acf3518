#pragma once
// OpenRaster, the layered format that paint programs share: a zip archive holding "mimetype"
// (the first entry, stored, so that the type shows in the file's first bytes), "stack.xml" (the
// layer stack, top layer first), one PNG per layer, "mergedimage.png" (what the stack shows)
// and "Thumbnails/thumbnail.png" (the same, at most 256 pixels a side).
//
// Coordinates: the canvas is the background's place in the document; a layer's x and y are
// its offset from the canvas's top left. A layer whose display size or rotation differs from
// its bitmap keeps them in attributes of our own namespace, which other programs ignore.
//
// Files are untrusted. Entry names are keys inside the archive, never paths on disk; every
// size is checked against ImageIO's limits before anything is allocated; every entry is read
// with a bound on its uncompressed size (so that a small archive cannot expand without end);
// stack.xml has bounds on its size, its layers and its nesting, and no document type
// declaration (so no entity expansion).
#include <QIODevice>
#include <QRect>
#include <QString>

#include "platform/imaging/layer_stack.h"
#include "platform/io/image_io.h"
#include "platform/io/io_params.h"

namespace oracodec {

constexpr int kMaxLayers = 1000;
// The pixels of all layers together (eight layers of 8192 x 8192), so that many layers of the
// largest size are refused too.
constexpr long long kMaxTotalPixels = 2 * ImageIO::kMaxPixels;
constexpr int kThumbnailSide = 256;

// Reads the file: the layers bottom first in out->Layers, their composite in out->Image.
// False with the reason in *error when the file is broken or beyond the limits.
bool Read(const QString& path, LoadResult* out, QString* error);
// Writes layers (index 0 the background, whose place and size give the canvas) to device.
// Layer PNGs are deflated at params.PNG_Compression.
bool Write(QIODevice* device, const LayerStack& layers, const IOParams& params, QString* error);
// What the visible layers show on canvas (document coordinates), over transparency.
Bitmap Composite(const LayerStack& layers, const QRect& canvas);

}  // namespace oracodec
