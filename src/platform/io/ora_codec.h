#pragma once
// OpenRaster, the layered format that paint programs share: a zip archive holding "mimetype"
// (the first entry, stored, so that the type shows in the file's first bytes), "stack.xml" (the
// layer stack, top layer first), one PNG per layer, "mergedimage.png" (what the stack shows)
// and "Thumbnails/thumbnail.png" (the same, at most 256 pixels a side).
//
// Coordinates: the canvas is the background's place in the document; a layer's x and y are
// its offset from the canvas's top left. Other programs know layers only as PNGs placed at
// an offset, so a layer whose display size or rotation differs from its bitmap is written as
// it shows (its turned, scaled pixels over their bounding box), and its bitmap, place, display
// size and rotation go into an entry and attributes of our own namespace, which other programs
// ignore and from which it is read back editable.
//
// Files are untrusted. Entry names are keys inside the archive, never paths on disk; every
// size is checked against ImageIO's limits and the table of limits below before anything is
// allocated; every entry's unpacked size is bounded before it is unpacked (so that a small
// archive cannot expand without end); stack.xml has bounds on its size, its layers and its
// nesting, and no document type declaration (so no entity expansion).
#include <QIODevice>
#include <QRect>
#include <QString>
#include <memory>

#include "platform/imaging/layer_stack.h"
#include "platform/io/image_io.h"
#include "platform/io/io_params.h"

namespace oracodec {

// What the reader accepts, and so what the writer writes: a file written here always opens
// again. Each bitmap and the canvas are also within ImageIO's own limits.
struct Limits {
  int MaxLayers = 1000;
  // The pixels of all bitmaps together (eight layers of 8192 x 8192).
  long long MaxBitmapPixels = 2 * ImageIO::kMaxPixels;
  // The work of composing them: the canvas and the part of it that each layer covers as it
  // shows (after its display size and rotation), together.
  long long MaxComposedPixels = 4 * ImageIO::kMaxPixels;
};
constexpr Limits kLimits{};
constexpr int kThumbnailSide = 256;

// What a write leaves for the next write of the same document, so that it encodes only what
// changed since: layers whose bitmap did not change are copied from the earlier file as they
// are, and of the others (and of the merged image) only the bands of rows that changed are
// compressed again. The earlier file is the last recovery write's, or the document's own file
// just saved or opened (Read keeps a record of it in LoadResult::FileRecord). An entry is
// copied only while the file is the size and age it was, and only when the archive states the
// CRC-32 it stated then (which reading the entry checks). Used by one thread at a time.
struct CacheState;
class WriteCache {
 public:
  WriteCache();
  ~WriteCache();
  WriteCache(const WriteCache&) = delete;
  WriteCache& operator=(const WriteCache&) = delete;

  // The last write is now the file at path.
  void Written(const QString& path);
  // The file moved to path (renamed, the same file).
  void Moved(const QString& path);
  // Forgets everything, releasing the bitmaps it holds.
  void Clear();
  // Clear when what it takes from is the file at path.
  void Gone(const QString& path);
  // Takes what other holds, leaving it empty.
  void TakeFrom(WriteCache& other);
  // The record of a file read, bound to the document made from it: its layers are found by
  // their bitmaps (those not changed since the file was read), and the merged image is kept
  // when the document shows what the file's layers show (its other layers all transparent).
  void Bind(const LayerStack& document);

  std::unique_ptr<CacheState> State;  // the last write's, then the one in progress's
};

// Reads the file: the layers bottom first in out->Layers, their composite in out->Image.
// False with the reason in *error when the file is broken or beyond the limits. Progress hears
// of each band of each layer's decode and of the composing; when it stops the read, false with
// out->Stopped set and nothing kept.
bool Read(const QString& path, LoadResult* out, QString* error, const Limits& limits = kLimits,
          const LoadProgress& progress = {});
// Writes layers (index 0 the background, whose place and size give the canvas) to device.
// Layer PNGs are deflated at params.PNG_Compression. Layers beyond the limits are refused.
// With a cache, takes what it can from the file of the last write and keeps this one's.
bool Write(QIODevice* device, const LayerStack& layers, const IOParams& params, QString* error,
           const Limits& limits = kLimits, WriteCache* cache = nullptr);
// What the visible layers show on canvas (document coordinates), over transparency.
Bitmap Composite(const LayerStack& layers, const QRect& canvas);

}  // namespace oracodec
