#pragma once
// What a command beyond the window's own handlers needs, and nothing more: the document it
// edits, the view that shows it, the undo recorder and the window's refresh. The window builds
// one and hands it to each command class, which never sees the window itself; a test builds
// one around a bare document and view.
#include <QString>
#include <functional>

class Document;
class ImageView;

struct CommandContext {
  Document& document;
  ImageView& view;
  // Before a change of the layer set, the canvas, placement or the output depth: records the
  // whole document (layers by copy-on-write reference, their placement and properties, the
  // current layer, the output depth) as one undo step under this caption.
  std::function<void(const QString& caption)> recordDocumentStep;
  // Before a change of the current layer's pixels only: records that layer as one undo step.
  std::function<void(const QString& caption)> recordLayerStep;
  // After any change: the layer list and its selected row, the Undo and Redo controls, the
  // Save buttons and Modified, the view and the status bar.
  std::function<void()> refresh;
};
