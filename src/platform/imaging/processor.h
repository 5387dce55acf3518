#pragma once
// Image processing on the current layer of a LayerStack: the undo stack, flood fills,
// transparency keying, colour reduction, the soft shadow, and the progress of long operations.
//
// Undo snapshots are Bitmap copies, so they share the layer's copy-on-write tiles: SaveUndo
// costs a copy of tile references and memory grows only with the tiles later changes touch.
// Once a newer state of the layer is recorded, a step keeps only the old pixels of its change;
// Undo and Redo of such a step exchange those pixels with the layer's.
// Beside the 99-entry limit there is a memory budget; beyond it the oldest entries go first.
//
// An entry is one of two kinds. A layer step holds a snapshot of one layer (strokes, shapes,
// fills). A document step holds the whole document: the layer stack (each layer's bitmap by
// copy-on-write reference, its placement, size, rotation, opacity, visibility, lock and name),
// the current layer and the output depth. Both come back through the same Undo and Redo.
#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/color.h"
#include "platform/imaging/color_reduction.h"
#include "platform/imaging/soft_shadow.h"
#include "platform/io/io_params.h"

class LayerStack;
struct Layer;

class Processor {
 public:
  // params: the document's output depth (BitsPerSample, SamplesPerPixel), which document
  // steps record and restore.
  Processor(LayerStack& layers, IOParams& params);
  // A processor of bare layers (tests, benchmarks): document steps keep a depth of its own.
  explicit Processor(LayerStack& layers) : Processor(layers, own_params_) {}

  // ---- Undo -------------------------------------------------------------------------------
  int UndoLimit = 99;
  // A step keeps only the pixels its change replaced, instead of the tiles they lie in, when
  // the change touched at most this many tiles (4 MiB of them): comparing more would slow the
  // next step. 0 keeps whole tiles.
  int MostTilesKeptAsPixels = 256;
  void SetUndoMemoryBudget(std::size_t bytes) { budget_ = bytes; }
  std::size_t UndoMemoryBudget() const { return budget_; }
  // Bytes held only by the undo stack (tiles no longer shared with any layer or newer entry).
  std::size_t UndoMemoryBytes() const;

  // Snapshot of the current layer, with its index and id, and the caption (may be empty). A new
  // snapshot means a new change, so the redo stack is emptied.
  void SaveUndo(const QString& caption = QString());
  // Snapshot of the whole document under the caption, for a change of the layer set, the
  // canvas, a layer's placement or the output depth. Empties the redo stack as SaveUndo does.
  void SaveDocumentUndo(const QString& caption);
  int UndoCount() const { return static_cast<int>(undo_.size()); }
  bool CanUndo() const { return !undo_.empty(); }
  // Index 0 is the newest entry; an index out of range gives an empty text.
  QString UndoCaptions(int index) const;
  // Restore the newest snapshot into the layer it was taken from; the entry stays. When that
  // layer no longer exists (removed, or the stack was rebuilt) the entry is dropped instead.
  // With saveRedo the layer's present image first goes on the redo stack under the entry's
  // caption, so that Redo can put it back. A document step always comes back
  // (DocumentRestored): the layer stack and the output depth are put back as they were.
  enum class UndoResult { Restored, DocumentRestored, LayerGone, Empty };
  UndoResult Undo(bool saveRedo = false);
  void ClearUndo();  // drop the newest entry
  // Once a change is over (a stroke released), packs the tiles the newest layer step changed
  // where their pixels allow (Bitmap::PackTilesChangedSince), so that strokes on a transparent
  // layer take little memory.
  void PackNewestChange();
  void ClearAllUndo();

  // Redo entries are valid only while the document is as the last Undo or Redo left it: any
  // other change empties the redo stack (the next call that looks at it finds it empty).
  int RedoCount() const;
  bool CanRedo() const { return RedoCount() > 0; }
  QString RedoCaptions(int index) const;  // index 0 is the next entry Redo puts back
  // Puts the newest redo entry back into its layer (or the document) and records what it
  // replaced as an undo entry under the same caption. False when there is nothing to redo or
  // its layer is gone.
  bool Redo();
  void ClearAllRedo();
  // Copy the rectangle (x1, y1)-(x2, y2), x2 and y2 exclusive, of the newest snapshot back
  // into the current layer, colour and alpha; the entry stays. Nothing without a snapshot (an
  // entry holds one from its saving until a newer one is saved, and again once undone).
  void UndoRect(int x1, int y1, int x2, int y2);

  // ---- Fills (scanline flood fill, 4-connected, work proportional to the region) ----------
  // Region: the pixels connected to the seed whose red, green and blue each differ from the
  // seed pixel's by at most tolerance; alpha does not count. A seed outside the bitmap gives
  // an empty region. sampleSize and maxFilter are accepted for the callers' sake (1, false).
  // CastColor: region pixels get newColor (resolved to RGB); newAlpha -1 keeps their alpha,
  // else sets it. CastAlpha: region pixels get newAlpha; colorFill clNone keeps the colours.
  void CastColor(int x, int y, TColor newColor, int tolerance, int sampleSize = 1,
                 bool maxFilter = false, int newAlpha = -1);
  void CastAlpha(int x, int y, int newAlpha, int tolerance, int sampleSize = 1,
                 bool maxFilter = false, TColor colorFill = clNone);

  // Alpha 0 for every pixel of the current layer whose colour is within tolerance of
  // `color` (per channel); the others keep their alpha.
  void SetTransparentColors(TColor color, int tolerance = 0);

  // ---- Whole-image operations (color_reduction.h, soft_shadow.h) ---------------------------
  // At most numColors colours (clamped to 2..256) remain in the current layer: libimagequant's
  // palette for its colours, each pixel remapped to it with the dither asked for. Alpha stays.
  void ConvertTo(int numColors, DitherMethod ditherMethod);
  // A blurred shadow of the current layer's content (alpha >= bgAlphaThreshold) behind it,
  // offset towards position; intensity 0..100. With adaptSize the bitmap grows so that the
  // shadow fits, and the layer moves so that its content keeps its place in the document.
  void AddSoftShadow(double radius, int offset, ShadowPosition position, bool adaptSize,
                     TColor shadowColor, int intensity, int bgAlphaThreshold);
  // The current layer loses its alpha channel: every pixel opaque, the stored colours shown
  // as they are (not merged against any background).
  void RemoveAlphaChannel();

  // Progress of long operations, in percent; FinishWork when one ends.
  std::function<void(int)> OnProgress;
  std::function<void()> OnFinishWork;

 private:
  struct DocumentState;  // the layer stack and the output depth (processor.cpp)
  struct Entry {
    QString caption;
    int layerIndex = 0;
    std::uint64_t layerId = 0;
    Bitmap snapshot;
    // Instead of the snapshot, once the layer's next entry holds the state after this change
    // (or the layer itself does, after an Undo): the old pixels where that state differs. Undo
    // and Redo exchange them with the layer's, so that each moves the changed pixels only.
    std::shared_ptr<Bitmap::PixelChanges> changes;
    // Bytes not shared with the next newer entry of the same layer; meaningful once there is
    // one (the newest entry of a layer is measured against the live layer instead).
    std::size_t bytes = 0;
    // The layer's PosX, PosY, Width and Height when saved: a snapshot of another size than the
    // layer's comes back with the placement it had (an enlarged shadow moved the layer).
    QRect placement;
    // Set for a document step, which restores this instead of one layer.
    std::shared_ptr<const DocumentState> document;
  };
  void enforceLimits();
  Layer* layerWithId(std::uint64_t id) const;
  // Makes the layer's image the snapshot again, marking what changed for repaints.
  static Entry EntryOf(const QString& caption, int layerIndex, const Layer& layer);
  static void restore(Layer& layer, const Entry& entry);
  Entry DocumentEntryOf(const QString& caption) const;
  void restoreDocument(const DocumentState& state);
  // What an entry of either kind would restore now: the entry to push on the other stack. For
  // a layer step the pixels where the layer differs from the entry's snapshot when few do.
  Entry PresentStateFor(const Entry& entry) const;
  void push(std::deque<Entry>& stack, Entry entry);
  // Makes a layer entry hold only its snapshot's pixels where `newer` differs, when that is
  // smaller than the tiles they lie in; whether it does.
  bool keepOnlyChangesTo(Entry& entry, const Bitmap& newer) const;
  // Whether an entry can come back into the layers as they are now.
  bool canRestore(const Entry& entry) const;
  // Brings an entry back; with saveRedo the state it replaces goes on the redo stack.
  void restoreNewestUndo(bool saveRedo);
  // Memory an entry holds that the live layers do not share.
  std::size_t bytesNotLive(const Entry& entry) const;
  // Fills the region of (x, y) with color (when given) and alpha (when not -1).
  void fillRegion(int x, int y, int tolerance, const QRgb* color, int alpha);

  LayerStack& layers_;
  IOParams own_params_;
  IOParams& params_;
  std::deque<Entry> undo_;
  std::deque<Entry> redo_;
  std::uint64_t redo_version_ = 0;  // the document version the redo entries belong to
  std::uint64_t packed_version_ = 0;  // the bitmap version PackNewestChange last packed
  std::size_t budget_;
};
