#pragma once
// The Text tool: a click on the image opens a text box there; what is typed shows at once on
// the current layer, in the pen colour and alpha with the Text group's font. Esc drops the
// text; Commit (a click outside the box, another tool, Save or any command) keeps it in the
// layer as one undo step "Text N". Until then the box moves with a drag of its frame.
//
// The box lives in the view's client area; the text is laid out in document pixels from the
// box's place and drawn into the layer's bitmap through the layer's placement, so that on a
// scaled or turned layer it lands where the box is shown.
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "documents/command_context.h"
#include "platform/imaging/bitmap.h"
#include "platform/imaging/color.h"

class QPlainTextEdit;
class QWidget;
struct Layer;
class TextBox;

struct TextStyle {
  QString family;
  int pixelSize = 24;  // document pixels
  bool bold = false;
  bool italic = false;
  bool antialias = true;
  TColor color = clBlack;
  int alpha = 255;
};

class TextTool {
 public:
  // style is read whenever the text is drawn, so that a changed setting shows at once.
  TextTool(CommandContext context, std::function<TextStyle()> style);
  ~TextTool();
  TextTool(const TextTool&) = delete;
  TextTool& operator=(const TextTool&) = delete;

  // A press with the tool chosen at a view client point: commits an open box, else opens one
  // there.
  void Press(const QPoint& client);
  void Commit();
  void Cancel();
  bool IsOpen() const;
  // The box's editor while it is open (null otherwise), and its frame.
  QPlainTextEdit* Editor() const;
  QWidget* Box() const;
  // Draws the text again: after a change of the settings or of the view.
  void Refresh();

 private:
  friend class TextBox;
  void open(const QPoint& client);
  void close();
  void moveBy(const QPoint& clientDelta);
  void placeBox();
  // Draws text into the layer from the box's place; returns the bitmap area it touched.
  QRect draw(Layer& target, const QString& text) const;
  // The layer the box was opened on, while it is still the current one; else null.
  Layer* layer();
  // The layer the box was opened on, wherever it is now in the stack; null when it is gone.
  Layer* ownLayer();
  // Puts the layer's pixels back as they were at the open; returns the layer.
  Layer* takeBackText();

  CommandContext context_;
  std::function<TextStyle()> style_;
  QPointer<TextBox> box_;  // owned by the view's viewport, which may go first
  QPointF at_;             // the box's top left in document pixels
  std::uint64_t layerId_ = 0;
  Bitmap base_;  // the layer's bitmap at the open (copy-on-write, so cheap)
  QRect drawn_;  // where the text was drawn last, in the layer's bitmap
};
