/*
 * Shows text being typed as a live preview in a layer's own pixels, and keeps or drops it when the
 * box closes. Opening stores a copy of the layer's bitmap; each refresh restores the area drawn
 * last from that copy, then draws the whole text anew. The box reports typing, frame drags and Esc
 * to the tool, which holds the place in document pixels and derives the box's geometry from it.
 * Drawing turns the text into a path, maps it into the layer's bitmap and blends it through a
 * coverage mask. Both ways of closing take the preview out first, so an undo step is recorded
 * against the untouched pixels.
 */
#include "tools/text_tool.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <algorithm>
#include <cmath>

#include "platform/imageview/image_view.h"
#include "platform/imaging/document.h"

namespace {
constexpr int kFrame = 6;  // the box's frame around its editor, in client pixels: the grip

// The drawing passes scale 1 and the box passes the zoom, so 24 pixels at 50% gives the editor a
// 12 pixel font. Qt needs a pixel size above zero, hence the floor: size 1 at 25% rounds to 0 and
// becomes 1.
QFont FontOf(const TextStyle& style, double scale) {
  QFont font(style.family);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.pixelSize * scale))));
  font.setBold(style.bold);
  font.setItalic(style.italic);
  // Unhinted outlines scale evenly with the zoom, so the box's caret keeps to the letters.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// The editor's own letters stay invisible: the text the user sees is the one drawn on the
// layer. Its caret and the input method's composition stay visible.
class InvisibleLetters : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  void highlightBlock(const QString& text) override {
    QTextCharFormat hidden;
    hidden.setForeground(Qt::transparent);
    setFormat(0, static_cast<int>(text.size()), hidden);
  }
};

// Each covered pixel takes the colour blended by coverage and alpha, and its alpha moves to
// the text's alpha by coverage, as the shapes' canvases paint them.
void BlendMask(Bitmap& bitmap, const QRect& rect, const QImage& mask, TColor color, int alpha) {
  // Region and mask are walked with the same x and y, so the mask must have exactly the size of
  // rect.
  QImage region = bitmap.ReadRegion(rect);
  const QRgb pen = ColorToQRgb(color);
  for (int y = 0; y < region.height(); ++y) {
    const uchar* cover = mask.constScanLine(y);
    auto* row = reinterpret_cast<QRgb*>(region.scanLine(y));
    for (int x = 0; x < region.width(); ++x) {
      const int c = cover[x];
      if (c == 0) continue;
      const QRgb old = row[x];
      const int oldAlpha = qAlpha(old);
      // A fully transparent pixel takes the pen colour whole, or its unseen old colour would tint
      // the letters' edges. Otherwise coverage 128 with alpha 255 gives w of about 0.5, and a
      // channel going from 255 to 0 lands on 127.
      const double w = oldAlpha == 0 ? 1.0 : c / 255.0 * alpha / 255.0;
      const auto mix = [w](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * w));
      };
      // The alpha can also fall: text of alpha 100 on an opaque pixel leaves 100 at full coverage,
      // and 224 at coverage 51.
      const int newAlpha = static_cast<int>(std::lround(oldAlpha + (alpha - oldAlpha) * c / 255.0));
      row[x] = qRgba(mix(qRed(old), qRed(pen)), mix(qGreen(old), qGreen(pen)),
                     mix(qBlue(old), qBlue(pen)), newAlpha);
    }
  }
  bitmap.WriteRegion(rect.topLeft(), region);
}
}  // namespace

// The box on the view: a dashed frame, which a drag moves, around the editor.
class TextBox : public QFrame {
 public:
  TextBox(TextTool& tool, QWidget* parent) : QFrame(parent), tool_(tool) {
    setAccessibleName("Text box");
    setCursor(Qt::SizeAllCursor);
    editor_ = new QPlainTextEdit(this);
    editor_->setAccessibleName("Text");
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a margin the first letter starts at the editor's corner, the point that Fit places
    // over the text's origin.
    editor_->document()->setDocumentMargin(0);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setStyleSheet("background: transparent");
    editor_->viewport()->setCursor(Qt::IBeamCursor);
    // The document is the highlighter's parent and deletes it.
    new InvisibleLetters(editor_->document());
    // The editor has the keyboard focus, so Esc has to be caught on its way there.
    editor_->installEventFilter(this);
    QObject::connect(editor_, &QPlainTextEdit::textChanged, this, [this] { tool_.Refresh(); });
  }
  QPlainTextEdit* Editor() const { return editor_; }

  // Sized to the text in the editor's font, placed with the editor's top left at client.
  void Fit(const QPoint& client, const QFont& font) {
    editor_->setFont(font);
    const QFontMetrics metrics(font);
    // Two spaces are the least width, so that an empty box can still be seen and clicked.
    int width = metrics.horizontalAdvance(' ') * 2;
    const QStringList lines = editor_->toPlainText().split('\n');
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    const int height = metrics.lineSpacing() * static_cast<int>(lines.size());
    editor_->setGeometry(kFrame, kFrame, width + metrics.averageCharWidth() * 2, height + 2);
    setGeometry(client.x() - kFrame, client.y() - kFrame, editor_->width() + 2 * kFrame,
                editor_->height() + 2 * kFrame);
    // The editor may have scrolled to follow its caret before the box grew; any offset left would
    // part the caret from the letters on the layer.
    editor_->verticalScrollBar()->setValue(0);
    editor_->horizontalScrollBar()->setValue(0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1, Qt::DashLine));
    painter.drawRect(rect().adjusted(kFrame / 2, kFrame / 2, -kFrame / 2 - 1, -kFrame / 2 - 1));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Global positions are used because the box moves under the pointer, which would distort
    // positions relative to the box.
    if (event->button() == Qt::LeftButton) dragFrom_ = event->globalPosition().toPoint();
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint now = event->globalPosition().toPoint();
    tool_.moveBy(now - dragFrom_);
    dragFrom_ = now;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == editor_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      tool_.Cancel();
      return true;
    }
    return false;
  }

 private:
  TextTool& tool_;
  QPlainTextEdit* editor_;
  QPoint dragFrom_;
};

TextTool::TextTool(CommandContext context, std::function<TextStyle()> style)
    : context_(std::move(context)), style_(std::move(style)) {
  // Scrolling changes only where the image is shown, so the box is moved and the layer's pixels
  // are left alone.
  for (QScrollBar* bar : {context_.view.horizontalScrollBar(), context_.view.verticalScrollBar()})
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this] { placeBox(); });
}

TextTool::~TextTool() {
  // If the viewport has already deleted the box, the QPointer is null and this does nothing.
  delete box_;
}

bool TextTool::IsOpen() const {
  return box_ != nullptr;
}

QPlainTextEdit* TextTool::Editor() const {
  return box_ ? box_->Editor() : nullptr;
}

QWidget* TextTool::Box() const {
  return box_;
}

void TextTool::Press(const QPoint& client) {
  if (IsOpen()) {
    Commit();
    return;
  }
  open(client);
}

void TextTool::open(const QPoint& client) {
  ImageView& view = context_.view;
  if (view.Layers().IsEmpty()) return;
  const Layer& current = view.Layers().Current();
  // The Id is kept rather than a pointer, so that the layer can be found again after the stack has
  // changed.
  layerId_ = current.Id;
  base_ = current.Image;
  drawn_ = {};
  at_ = QPointF(view.ConvScr2Bmp(0, client));
  box_ = new TextBox(*this, view.viewport());
  placeBox();
  box_->show();
  box_->Editor()->setFocus();
}

Layer* TextTool::ownLayer() {
  LayerStack& layers = context_.view.Layers();
  for (int i = 0; i < layers.LayersCount(); ++i) {
    if (layers[i].Id == layerId_) return &layers[i];
  }
  return nullptr;
}

Layer* TextTool::layer() {
  Layer* own = ownLayer();
  // Current is asked only when the layer was found, so never on an empty stack.
  return own && own == &context_.view.Layers().Current() ? own : nullptr;
}

Layer* TextTool::takeBackText() {
  Layer* own = ownLayer();
  if (own) own->Image.RestoreFrom(base_, drawn_);
  // Dropping the copy and the area together ends the preview; callers that still need drawn_ must
  // copy it first.
  base_ = {};
  drawn_ = {};
  return own;
}

void TextTool::close() {
  box_->hide();
  // Esc reaches here from the box's own event filter, so deleting the box at once would destroy an
  // object whose code is still running. Clearing box_ makes IsOpen false straight away.
  box_->deleteLater();
  box_ = nullptr;
}

void TextTool::Cancel() {
  if (!IsOpen()) return;
  close();
  takeBackText();
  context_.refresh();
}

void TextTool::Commit() {
  if (!IsOpen()) return;
  // The text is read before close, which lets go of the editor.
  const QString text = box_->Editor()->toPlainText();
  close();
  // Only the current layer can be recorded: text on a layer that is no longer current goes.
  const bool current = layer() != nullptr;
  const QRect drawn = drawn_;
  Layer* l = ownLayer();
  // The layer as shown, so that what is kept is exactly what was seen (copy-on-write: cheap).
  const Bitmap shown = l ? l->Image : Bitmap();
  takeBackText();
  if (l && current && !text.isEmpty()) {
    // Recorded while the layer is without the text, so that undo returns to that state; only then
    // are the shown pixels put back. With two steps in the undo list the name is "Text 3".
    context_.recordLayerStep("Text " + QString::number(context_.document.Proc().UndoCount() + 1));
    l->Image.RestoreFrom(shown, drawn);
    context_.document.Modified = true;
  }
  context_.refresh();
}

void TextTool::Refresh() {
  if (!IsOpen()) return;
  placeBox();
  Layer* l = layer();
  if (!l) return;
  // Restoring first keeps translucent text from building up with every key, and removes letters
  // that were deleted.
  l->Image.RestoreFrom(base_, drawn_);
  drawn_ = draw(*l, box_->Editor()->toPlainText());
  context_.view.Update();
}

void TextTool::moveBy(const QPoint& clientDelta) {
  // At 400% a drag of one client pixel moves the text by 0.25 document pixels; at_ keeps the
  // fraction, so slow drags add up.
  at_ += QPointF(clientDelta) / (context_.view.Zoom() / 100.0);
  Refresh();
}

void TextTool::placeBox() {
  if (!box_) return;
  const ImageView& view = context_.view;
  const double zoom = view.Zoom() / 100.0;
  const QPoint client(view.XBmp2Scr(0) + static_cast<int>(std::lround(at_.x() * zoom)),
                      view.YBmp2Scr(0) + static_cast<int>(std::lround(at_.y() * zoom)));
  box_->Fit(client, FontOf(style_(), zoom));
}

QRect TextTool::draw(Layer& target, const QString& text) const {
  if (text.isEmpty()) return {};
  const TextStyle style = style_();
  const QFont font = FontOf(style, 1.0);
  const QFontMetricsF metrics(font);
  QPainterPath path;
  const QStringList lines = text.split('\n');
  // addText places the baseline, not the top, so the ascent is added: with ascent 20 and line
  // spacing 28 the third line sits 76 below at_.
  for (qsizetype i = 0; i < lines.size(); ++i)
    path.addText(
        at_ + QPointF(0, metrics.ascent() + static_cast<double>(i) * metrics.lineSpacing()), font,
        lines[i]);
  // Document pixels to the layer's bitmap pixels, through its scale and turn.
  const QPainterPath inBitmap = target.BitmapToDocument().inverted().map(path);
  Bitmap& bitmap = target.Image;
  // The extra pixel on each side leaves room for antialiased edges; the clip keeps the later read
  // and write inside the bitmap, and text wholly outside it draws nothing.
  const QRect rect = inBitmap.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & bitmap.Rect();
  if (rect.isEmpty()) return {};
  QImage mask(rect.size(), QImage::Format_Alpha8);
  mask.fill(0);
  {
    // The painter has to end before the mask is read. Black serves only as an opaque fill, since
    // the mask stores nothing but alpha.
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, style.antialias);
    painter.translate(-rect.topLeft());
    painter.fillPath(inBitmap, Qt::black);
  }
  BlendMask(bitmap, rect, mask, style.color, style.alpha);
  return rect;
}
